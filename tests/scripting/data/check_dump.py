#!/usr/bin/env python3
"""Compares a program's listing of its script package (dump.lua) and the generator's manifest
with the tables of constants, classes and variables transcribed here (constants.txt,
classes.txt, variables.txt). Prints every difference; exit status 1 when there is one.

    check_dump.py <dump> <manifest>
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def rows(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def table_constants():
    return [tuple(r.split()) for r in rows("constants.txt")]


def table_classes():
    out = {}
    for r in rows("classes.txt"):
        lua, typ, base, collector, ctors, delete, _ = [c.strip() for c in r.split("|")]
        out[typ] = (lua, base, collector == "yes", ctors != "-", delete == "yes")
    return out


def manifest_type(text):
    """The table's type words as the manifest spells them."""
    m = re.match(r"vector of (.*)$", text)
    if m:
        inner = m.group(1)
        return "vector<%s>" % inner
    return {"number": "number", "boolean": "boolean", "string": "string",
            "narrow string": "narrowstring"}.get(text, text)


def table_variables():
    """{(owner type, name): type}; the table names an owner by its Lua name or its type."""
    by_lua = {}
    for typ, row in table_classes().items():
        by_lua.setdefault(row[0], []).append(typ)
    out = {}
    for r in rows("variables.txt"):
        owner, name, typ = [c.strip() for c in r.split("|")]
        if owner != "-" and len(by_lua.get(owner, [])) == 1:
            owner = by_lua[owner][0]
        out[(owner, name)] = manifest_type(typ)
    return out


def read_dump(path):
    consts, classes, variables = {}, {}, set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "constant":
                consts[parts[1]] = parts[2]
            elif parts[0] == "class":
                fields = dict(p.split("=", 1) for p in parts[2:])
                classes[fields["type"]] = (parts[1], fields["base"], fields["collector"] == "yes",
                                           fields["new"] == "yes", fields["delete"] == "yes")
            elif parts[0] == "variable":
                variables.add((parts[1], parts[2]))
    return consts, classes, variables


def read_manifest(path):
    types = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*variable (\S+) (\S+) (\S+)", line)
            if m:
                types[(m.group(1), m.group(2))] = m.group(3)
    return types


def compare(dump, manifest):
    problems = []
    consts, classes, variables = read_dump(dump)
    want = table_constants()
    for name, value in want:
        if name not in consts:
            problems.append("constant %s missing" % name)
        elif int(float(consts[name])) != int(value) or float(consts[name]) != float(value):
            problems.append("constant %s is %s, the table says %s" % (name, consts[name], value))
    for name in sorted(set(consts) - {n for n, _ in want}):
        problems.append("constant %s is not in the table" % name)
    nodes = [int(consts[n]) for n in consts if n.startswith("NODE_")]
    for v in (3, 11):
        if v in nodes:
            problems.append("a NODE_ constant has the value %d" % v)
    pairs = [("ELEMENTFLAG_DIRECTION_RTL", "ELEMENTFLAG_DIRECTION_LO"), ("ELEMENTFLAG_DIRECTION_LTR", "ELEMENTFLAG_DIRECTION_HI")]
    for a, b in pairs:
        if consts.get(a) is None or consts.get(a) != consts.get(b):
            problems.append("%s is not %s" % (a, b))
    for n in ("SPECIAL_UNDEFINED", "STYLE_INHERIT"):
        if consts.get(n) != "-1":
            problems.append("%s is not -1" % n)
    if "PARSEERROR_UNSECAPEDGT" not in consts or "PARSEERROR_UNESCAPEDGT" in consts:
        problems.append("PARSEERROR_UNSECAPEDGT is not spelt so")

    want_classes = table_classes()
    what = ("Lua name", "base", "collector", "constructors", "delete")
    for typ, row in want_classes.items():
        got = classes.get(typ)
        if got is None:
            problems.append("class %s missing" % typ)
            continue
        for i, label in enumerate(what):
            expected = row[i]
            if i == 1 and expected == "-":
                expected = "-"
            if got[i] != expected:
                problems.append("class %s: %s is %s, the table says %s" % (typ, label, got[i], expected))
    for typ in sorted(set(classes) - set(want_classes)):
        problems.append("class %s is not in the table" % typ)

    want_vars = table_variables()
    for key in want_vars:
        if key not in variables:
            problems.append("variable %s.%s missing" % key)
    for key in sorted(variables - set(want_vars)):
        problems.append("variable %s.%s is not in the table" % key)
    types = read_manifest(manifest)
    for key, typ in want_vars.items():
        got = types.get(key)
        if got is not None and got != typ:
            problems.append("variable %s.%s is declared %s, the table says %s" % (key[0], key[1], got, typ))
        if got is None and key in variables:
            problems.append("variable %s.%s is not in the manifest" % key)
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = compare(argv[1], argv[2])
    for p in problems:
        print(p)
    print("%d difference(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
