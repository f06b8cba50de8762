#!/usr/bin/env python3
"""Orders shared objects for a program's link line by the symbol lookups each one serves.

The dynamic loader looks every symbol up along the program's list of loaded objects, object by
object, until one defines it. Given the objects in the order they would load (the first --fixed
of them kept in place), this prints them one a line in the order that passes the fewest objects:
an object serving more lookups comes earlier. A symbol that more than one of them defines still
binds to the object it bound to before: that object stays ahead of the others defining it.

The lookups are counted from each object's own dynamic relocations (one lookup per run of
relocations against the same symbol, as the loader caches the last one), each served by the
first object in the given order that defines the symbol. Symbol versions are not told apart,
which only keeps more objects in their order than needed.

usage: loadorder.py [--objdump PROG] [--nm PROG] [--fixed N] OBJECT...
"""
import argparse
import concurrent.futures
import heapq
import subprocess
import sys


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout


def defined(nm, path):
    names = set()
    for line in run([nm, '-D', '--defined-only', path]).splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.add(parts[2].split('@')[0])
    return names


def lookups(objdump, path):
    """The symbols the loader looks up for the object's relocations, in order, runs merged."""
    out = []
    last = None
    for line in run([objdump, '-R', path]).splitlines():
        parts = line.split()
        if len(parts) < 3 or not parts[1].startswith('R_'):
            continue
        sym = parts[2]
        if sym.startswith('*ABS*'):
            continue
        sym = sym.split('+')[0].split('@')[0]
        if sym != last:
            out.append(sym)
        last = sym
    return out


def order(objects, fixed, definitions, wanted):
    """`wanted[i]`: the symbols object i looks up. Returns the objects in their new order."""
    definers = {}
    for i, names in enumerate(definitions):
        for name in names:
            definers.setdefault(name, []).append(i)
    served = [0] * len(objects)
    after = [set() for _ in objects]  # after[w]: objects that must follow w
    constrained = set()
    for syms in wanted:
        for sym in syms:
            owners = definers.get(sym)
            if not owners:
                continue
            served[owners[0]] += 1
            if len(owners) > 1 and sym not in constrained:
                constrained.add(sym)
                for other in owners[1:]:
                    after[owners[0]].add(other)
    before = [0] * len(objects)
    for w in range(len(objects)):
        for other in after[w]:
            before[other] += 1
    # The fixed objects first, in their order; each counts as placed for the constraints.
    result = []
    ready = []
    placed = set()
    for i in range(fixed):
        result.append(i)
        placed.add(i)
    for i in range(fixed):
        for other in after[i]:
            before[other] -= 1
    for i in range(fixed, len(objects)):
        if before[i] == 0:
            heapq.heappush(ready, (-served[i], i))
    while ready:
        _, i = heapq.heappop(ready)
        result.append(i)
        for other in after[i]:
            before[other] -= 1
            if before[other] == 0 and other not in placed and other >= fixed:
                heapq.heappush(ready, (-served[other], other))
    if len(result) != len(objects):  # cannot happen: the constraints follow the given order
        return list(objects)
    return [objects[i] for i in result]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--objdump', default='objdump')
    parser.add_argument('--nm', default='nm')
    parser.add_argument('--fixed', type=int, default=0)
    parser.add_argument('objects', nargs='*')
    args = parser.parse_args()
    objects = list(dict.fromkeys(args.objects))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        definitions = list(pool.map(lambda o: defined(args.nm, o), objects))
        wanted = list(pool.map(lambda o: lookups(args.objdump, o), objects))
    for o in order(objects, min(args.fixed, len(objects)), definitions, wanted):
        print(o)
    return 0


if __name__ == '__main__':
    sys.exit(main())
