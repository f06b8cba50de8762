#!/usr/bin/python3
# Prints the lemma sign of each entry of a native XML file that `xmllint --valid` rejects. The
# structure blocks (everything in the root but the dictionary) are removed, and each entry is
# validated alone against the file's own document type declaration.
# usage: xmllint_entries.py <native.xml> <work folder>
import os
import subprocess
import sys

from lxml import etree

path, work = sys.argv[1], sys.argv[2]
raw = open(path, encoding="utf-8").read()
start = raw.index("<!DOCTYPE")
end = raw.index("]>", start) + 2
doctype = raw[start:end]
parser = etree.XMLParser(load_dtd=False, no_network=True, resolve_entities=False, remove_comments=False)


def fresh():
    """The dictionary element of a new parse, the structure blocks removed, and its entries."""
    root = etree.fromstring(raw.encode("utf-8"), parser)
    dictionary = root[-1]
    for child in list(root):
        if child is not dictionary:
            root.remove(child)
    return root, dictionary, [e for section in dictionary for e in section]


count = len(fresh()[2])
for n in range(count):
    root, dictionary, entries = fresh()
    entry = entries[n]
    for section in dictionary:
        for e in list(section):
            if e is not entry:
                section.remove(e)
    target = os.path.join(work, "entry%d.xml" % n)
    with open(target, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + doctype + "\n")
        f.write(etree.tostring(root, encoding="unicode"))
    done = subprocess.run(["xmllint", "--valid", "--noout", target], capture_output=True)
    if done.returncode != 0:
        print(entry.get("LemmaSign", ""))
