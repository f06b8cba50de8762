#!/usr/bin/env python3
"""Reads each preview page given with a real HTML5 parser (html5lib, strict: any parse error
fails) and checks that it has one entry table, that every element id is unique on its page, and
that it holds no frame, embedded object or event attribute. Prints what it found; exits 1 on
the first fault."""
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
    # Strict: any parse error raises.
    tree = parser.parse(data)
    ids = {}
    for el in tree.iter():
        if not isinstance(el.tag, str):
            continue
        tag = el.tag.replace(NS, "")
        assert tag not in ("iframe", "object", "embed"), f"{path}: <{tag}>"
        for name in el.attrib:
            assert not name.lower().startswith("on"), f"{path}: event attribute {name} on <{tag}>"
        i = el.get("id")
        if i:
            ids[i] = ids.get(i, 0) + 1
    twice = sorted(i for i, n in ids.items() if n > 1)
    assert not twice, f"{path}: ids used more than once: {twice[:10]}"
    tables = [t for t in tree.iter(NS + "table") if t.get("class") == "EntryTable"]
    assert len(tables) == 1, f"{path}: {len(tables)} entry tables"
    print(f"ok: {path}: {len(ids)} ids")


def main():
    for path in sys.argv[1:]:
        check(path)


if __name__ == "__main__":
    main()
