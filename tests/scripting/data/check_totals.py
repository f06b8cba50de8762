#!/usr/bin/env python3
"""Compares the generator's manifest with the package's totals (totals.txt) and with the classes,
per-class registrations and global function names transcribed here (classes.txt,
classregistrations.txt, globalfunctions.txt). Prints the
figures seen and, by name, what is in excess or missing.

Fails when a class or a global function name is in excess, a class is missing, or a class
registers more than its row gives;
registrations still missing (families bound in parallel) are listed by class and counted, so
the gap stays visible without pinning a wrong total.

    check_totals.py <manifest>
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def rows(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def main(manifest_path):
    with open(manifest_path, encoding="utf-8") as f:
        manifest = f.read().splitlines()
    counts = dict(kv.split("=") for kv in next(l for l in manifest if l.startswith("counts ")).split()[1:])
    stated = dict((r.split()[0], int(r.split()[1])) for r in rows("totals.txt"))
    print("figure            bound  stated")
    for key in ("classes", "functions", "global_functions", "variables", "constants"):
        print("%-16s %6s  %6d" % (key, counts[key], stated[key]))

    bound = {}  # bound type -> member registrations
    current = None
    for line in manifest:
        m = re.match(r"class \S+ type=(\S+) ", line)
        if m:
            current = m.group(1)
            bound.setdefault(current, 0)
        elif line.startswith("  function ") and current:
            bound[current] += 1
        elif not line.startswith("  "):
            current = None
    tabled = [c.split("|")[1].strip() for c in rows("classes.txt")]
    failed = False
    excess = sorted(set(bound) - set(tabled))
    missing = sorted(set(tabled) - set(bound))
    if excess or missing:
        failed = True
        print("classes in excess: %s" % (", ".join(excess) or "none"))
        print("classes missing: %s" % (", ".join(missing) or "none"))
    if len(tabled) != stated["classes"]:
        print("note: the class table has %d rows, the stated total is %d" % (len(tabled), stated["classes"]))

    expected = dict((r.split("|")[0].strip(), int(r.split("|")[1])) for r in rows("classregistrations.txt"))
    short, over = [], []
    for cls, n in sorted(expected.items()):
        have = bound.get(cls, 0)
        if have < n:
            short.append("%s %d of %d" % (cls, have, n))
        elif have > n:
            over.append("%s %d, row %d" % (cls, have, n))
    if over:
        failed = True
        print("classes registering more than their row: " + "; ".join(over))
    print("classes still short of their row (%d registrations): %s" % (
        sum(expected[c] - bound.get(c, 0) for c in expected if bound.get(c, 0) < expected[c]), "; ".join(short) or "none"))
    # Global functions by name (a name with variants counts once here).
    names = set(rows("globalfunctions.txt"))
    bound_names = set(re.match(r"function (\S+)", l).group(1) for l in manifest if l.startswith("function "))
    extra = sorted(bound_names - names)
    if extra:
        failed = True
        print("global functions in excess: " + ", ".join(extra))
    lacking = sorted(names - bound_names)
    print("global function names bound: %d of %d; missing (%d): %s" % (
        len(bound_names & names), len(names), len(lacking), ", ".join(lacking) or "none"))
    print("function registrations missing against the stated total: %d" % (stated["functions"] - int(counts["functions"])))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
