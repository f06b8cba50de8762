#!/usr/bin/env python3
"""The options page's outside fixture and a reading of the packages it gives, made without the
editor's code.

  options_package.py fixture <sample.xml> <fixture.xml>
      Writes the sample's native XML with a structure that has every kind of field the page
      unticks at first: integers and an automatic number (as in the sample), Lemma/Etymology made
      a date-changed field, an "xml:lang" attribute on Example (given a value on the first
      example), and Example/Source a notes field of both sections.
  options_package.py words <fixture.xml> <package folder> <table prefix> present|absent
      Reads the package's batch files (db*_utf8.sql) and looks for the words that occur only in
      Example/Sentence values of the fixture (every other value and text of the file, styles and
      lists included, holds none of them) among the words of the main index rows ("<prefix>i")
      and the full texts ("<prefix>f"). "present": each table holds some; "absent": neither holds
      any. Prints what it found; exit status 1 when the expectation fails.
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET


def fixture(sample, out):
    with open(sample, encoding="utf-8") as f:
        text = f.read()

    def replace(old, new):
        nonlocal text
        if old not in text:
            sys.exit("the sample has no " + old)
        text = text.replace(old, new, 1)

    replace("<!-- ATTDATA CDATA,NONE,#IMPLIED,ltr -->\n<!ATTLIST Lemma Etymology",
            "<!-- ATTDATA CDATA,NONE,#DATECHANGED,ltr -->\n<!ATTLIST Lemma Etymology")
    replace("<!ATTLIST Example Source CDATA #IMPLIED>\n",
            "<!ATTLIST Example Source CDATA #IMPLIED>\n<!-- ATTDATA CDATA,NONE,#IMPLIED,ltr -->\n"
            "<!ATTLIST Example xml:lang CDATA #IMPLIED>\n")
    replace('<attributetype name="Source" id="3" flags="0"/>',
            '<attributetype name="Source" id="3" flags="0"/><attributetype name="xml:lang" id="4" flags="0"/>')
    replace("<specialtypes>\n",
            '<specialtypes>\n<special type="4" section="2" attr="Source" elem="Example"/>\n'
            '<special type="4" section="3" attr="Source" elem="Example"/>\n')
    replace(" Sentence=", ' xml:lang="en" Sentence=')
    # Each style set gets the new attribute's style and place, as the editor would give them.
    lines = []
    for line in text.split("\n"):
        lines.append(line)
        if line.startswith('<style type="attribute" elementname="Example" attributename="Source" '):
            lines.append(line.replace('attributename="Source"', 'attributename="xml:lang"'))
    text = "\n".join(lines)
    source = '<order_item type="attribute" name="Source" visible="1"/></order_element>'
    if text.count(source) != text.count('elementname="Example" attributename="xml:lang"') or source not in text:
        sys.exit("the sample's style sets are not as expected")
    text = text.replace(source, source.replace("</order_element>", "") +
                        '<order_item type="attribute" name="xml:lang" visible="1"/></order_element>')
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def tokens(text):
    return re.findall(r"\w+", text.lower())


def sentence_words(path):
    """The words of Example/@Sentence that no other value or text of the file holds."""
    sentences, others = set(), set()
    for node in ET.parse(path).iter():
        for name, value in node.attrib.items():
            (sentences if node.tag == "Example" and name == "Sentence" else others).update(tokens(value))
        for text in (node.text, node.tail):
            if text:
                others.update(tokens(text))
    return sentences - others


def sql_tuples(statement):
    """The value tuples of one INSERT statement: strings unescaped, numbers as text."""
    rows, row, i = [], None, statement.index(" VALUES") + len(" VALUES")
    while i < len(statement):
        c = statement[i]
        if c == "(":
            row = []
        elif c == ")":
            rows.append(row)
            row = None
        elif c == "'":
            value, i = [], i + 1
            while True:
                c = statement[i]
                if c == "\\":
                    value.append({"n": "\n", "r": "\r", "0": "\0", "Z": "\x1a"}.get(statement[i + 1], statement[i + 1]))
                    i += 2
                elif c == "'" and statement[i + 1:i + 2] == "'":
                    value.append("'")
                    i += 2
                elif c == "'":
                    break
                else:
                    value.append(c)
                    i += 1
            row.append("".join(value))
        elif row is not None and (c.isdigit() or c == "-"):
            j = i
            while statement[j + 1].isdigit():
                j += 1
            row.append(statement[i:j + 1])
            i = j
        i += 1
    return rows


def package_rows(folder, prefix):
    tables = {"i": [], "f": []}
    files = sorted(glob.glob(os.path.join(folder, "db*_utf8.sql")))
    if not files:
        sys.exit("no batch files in " + folder)
    for name in files:
        with open(name, encoding="utf-8") as f:
            for line in f:
                for table in tables:
                    if line.startswith("INSERT INTO `%s%s` VALUES" % (prefix, table)):
                        tables[table] += sql_tuples(line.rstrip("\n"))
    return tables


def words(path, folder, prefix, expect):
    only = sentence_words(path)
    if len(only) < 3:
        sys.exit("the fixture's sentences hold too few words of their own: %s" % sorted(only))
    tables = package_rows(folder, prefix)
    if not tables["i"] or not tables["f"]:
        sys.exit("the package has %d index rows and %d full texts" % (len(tables["i"]), len(tables["f"])))
    indexed = {row[0].lower() for row in tables["i"]}
    # Full texts are padded to four characters with underscores.
    full = {w.rstrip("_") for row in tables["f"] for w in row[1].split()}
    found = {"i": sorted(only & indexed), "f": sorted(only & full)}
    print("sentence-only words %s; in %si: %s; in %sf: %s (%d index rows, %d full texts)" %
          (sorted(only), prefix, found["i"], prefix, found["f"], len(tables["i"]), len(tables["f"])))
    ok = all(found.values()) if expect == "present" else not any(found.values())
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "fixture":
        fixture(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 6 and sys.argv[1] == "words" and sys.argv[5] in ("present", "absent"):
        sys.exit(words(*sys.argv[2:]))
    else:
        sys.exit(__doc__)
