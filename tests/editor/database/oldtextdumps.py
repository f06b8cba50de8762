#!/usr/bin/env python3
"""Compares the dumps of a database in the old text model with those of the database written after
it was opened (and upgraded) and saved elsewhere: every entry's texts must be equal, and so must
everything else of the entry trees.

Each folder holds two CSV files with a header line, as psql's \\copy ... (FORMAT csv, HEADER) or
sqlite3 -csv -header writes them:
  entries.csv  node_id,section_id,name,number,deleted
  tree.csv     node_id,entry_id,type_id,data,sortorder

Before, an element's text is the tree row of attribute ID 0 (type_id 0, sortorder 0); after, it is
the text child rows (type_id 13, sortorder below 0) of the same node, joined in their order.
Prints the figures; exit status 0 when everything is equal, 1 when anything differs, 2 on bad use.
"""
import csv
import sys
from collections import defaultdict
from pathlib import Path

TEXT_ATTRIBUTE = 0
TEXT_CHILD = 13


def read(folder, name):
    with open(Path(folder) / name, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def entries(folder):
    return {
        row["node_id"]: (row["section_id"], row["name"], row["number"])
        for row in read(folder, "entries.csv")
        if row["deleted"] == "0"
    }


def trees(folder, before):
    """Per entry: its texts by node, and the rest of its rows in a comparable form."""
    texts = defaultdict(dict)
    pieces = defaultdict(lambda: defaultdict(list))
    rest = defaultdict(list)
    children = defaultdict(lambda: defaultdict(list))
    for row in read(folder, "tree.csv"):
        entry, node, kind = row["entry_id"], row["node_id"], int(row["type_id"])
        order, data = int(row["sortorder"]), row["data"]
        if before and order == 0 and kind == TEXT_ATTRIBUTE:
            texts[entry][node] = data
        elif not before and order < 0 and kind == TEXT_CHILD:
            pieces[entry][node].append((order, data))
        elif order < 0:
            children[entry][node].append((order, kind, data))
        else:
            rest[entry].append((node, kind, data, order))
    for entry, nodes in pieces.items():
        for node, parts in nodes.items():
            texts[entry][node] = "".join(data for _, data in sorted(parts))
    shapes = defaultdict(list)
    for entry in set(rest) | set(children):
        kids = {node: [(k, d) for _, k, d in sorted(rows)] for node, rows in children[entry].items()}
        shapes[entry] = (sorted(rest[entry]), sorted(kids.items()))
    return texts, shapes


def main(argv):
    if len(argv) != 3:
        print("usage: oldtextdumps.py <dump folder before> <dump folder after>", file=sys.stderr)
        return 2
    before, after = argv[1], argv[2]
    old_entries, new_entries = entries(before), entries(after)
    old_texts, old_shapes = trees(before, True)
    new_texts, new_shapes = trees(after, False)
    problems = []
    if old_entries != new_entries:
        gone = sorted(set(old_entries) - set(new_entries))
        added = sorted(set(new_entries) - set(old_entries))
        changed = sorted(e for e in set(old_entries) & set(new_entries) if old_entries[e] != new_entries[e])
        problems.append(f"entry lists differ: {len(gone)} gone, {len(added)} added, {len(changed)} changed")
    texts = equal = with_text = 0
    for entry in sorted(old_entries, key=int):
        was, now = old_texts.get(entry, {}), new_texts.get(entry, {})
        with_text += bool(was)
        for node in sorted(set(was) | set(now), key=int):
            texts += 1
            if was.get(node) == now.get(node):
                equal += 1
            elif len(problems) < 20:
                problems.append(f"entry {entry} node {node}: {was.get(node)!r} became {now.get(node)!r}")
        if old_shapes.get(entry) != new_shapes.get(entry) and len(problems) < 20:
            problems.append(f"entry {entry}: rows other than its texts differ")
    other_rows = sum(len(rows) + sum(len(k) for _, k in kids) for rows, kids in old_shapes.values())
    same_shapes = sum(1 for e in old_entries if old_shapes.get(e) == new_shapes.get(e))
    print(f"entries compared: {len(old_entries)} (after: {len(new_entries)})")
    print(f"entries with text: {with_text}")
    print(f"texts compared: {texts}, equal: {equal}, different: {texts - equal}")
    print(f"other tree rows before: {other_rows}; entries whose other rows are equal: {same_shapes}")
    for problem in problems:
        print("DIFFERENCE: " + problem)
    return 0 if not problems and texts == equal and same_shapes == len(old_entries) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
