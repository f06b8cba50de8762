#!/usr/bin/env python3
"""Clients of a served dictionary, each in its own process: every round reads the entry list, one
entry and a search, and (in the phase with edits) edits one entry's headword with EditEntry. The
same clients run a phase with edits and then one of reads only; per phase and method the p50 and
p95 of the answers are printed, then whether every edit arrived: each edit gives a different entry
a headword of its own, and the database's entry table is read back with psql.

  editclients.py URL ACCOUNT PASSWORD ATTRIBUTE --clients 20 --seconds 60 \
      --psql 'psql -h 127.0.0.1 -p 5432 -U postgres -d postgres' --table eb_entries

The last line is "edits: <made> made, <arrived> arrived, <failed> refused"; the exit status is 0
when every edit was answered as made and arrived.
"""
import argparse
import json
import multiprocessing
import random
import re
import subprocess
import sys
import time
import urllib.request

READS = ("EntryList", "io.LoadEntry", "Search")
COUNT = re.compile(rb'"numentries"\s*:\s*"?(\d+)')


def call(url, method, params, parse=True):
    """The method's result; unparsed (the answer's bytes) with parse=False."""
    request = urllib.request.Request(url + method + "/", data=json.dumps(params).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=300) as answer:
        body = answer.read()
    return json.loads(body).get("result", {}) if parse else body


def client(args, number, edits, start, out):
    """One client's rounds until the phase ends: latencies per method, the edits made and refused."""
    session = call(args.url, "Auth", {"username": args.account, "password": args.password})["authsessionid"]
    ids = sorted(int(i) for i in call(args.url, "EntryList", {"authsessionid": session})["entries"])
    rnd = random.Random(number)
    times = {m: [] for m in READS + ("EditEntry",)}
    made, refused = [], []
    start.wait()
    end = time.monotonic() + args.seconds
    rounds = 0
    while time.monotonic() < end:
        def timed(method, params, parse=True):
            t = time.monotonic()
            result = call(args.url, method, dict(params, authsessionid=session), parse)
            times[method].append(time.monotonic() - t)
            return result

        # The whole list is read but not parsed: the clients share the machine with the server.
        listed = COUNT.search(timed("EntryList", {}, False))
        if not listed or int(listed.group(1)) != len(ids):
            refused.append(("EntryList", listed.group(1) if listed else "no count"))
        if "entry" not in timed("io.LoadEntry", {"entryid": str(rnd.choice(ids))}):
            refused.append(("io.LoadEntry", ""))
        timed("Search", {"SearchQuery": "word%d" % rnd.randrange(len(ids))})
        if edits:
            # Entry (client + clients * round): no two edits of the run share an entry.
            entry = ids[(number + args.clients * rounds) % len(ids)]
            value = "edited %d.%d" % (number, rounds)
            answer = timed("EditEntry", {"entryid": str(entry), "fieldlist": [
                {"idNode": str(entry), "AttrName": args.attribute, "AttrValue": value}]})
            if answer.get("succeeded") == "y":
                made.append((entry, value))
            else:
                refused.append(("EditEntry", answer.get("ErrorInfo", "")))
        rounds += 1
    out.put((times, made, refused, rounds))


def phase(args, edits):
    out = multiprocessing.Queue()
    start = multiprocessing.Event()
    workers = [multiprocessing.Process(target=client, args=(args, n, edits, start, out)) for n in range(args.clients)]
    for w in workers:
        w.start()
    start.set()
    results = [out.get() for _ in workers]
    for w in workers:
        w.join()
    times = {}
    made, refused, rounds = [], [], 0
    for t, m, r, n in results:
        for method, values in t.items():
            times.setdefault(method, []).extend(values)
        made += m
        refused += r
        rounds += n
    return times, made, refused, rounds


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100.0 * len(ordered)))]


def arrived(args, made):
    """How many of the edits the database holds: the entry's name is the edit's value."""
    if not made:
        return 0
    wanted = dict(made)
    sql = "SELECT node_id, name FROM %s WHERE node_id IN (%s)" % (args.table, ",".join(str(i) for i in wanted))
    rows = subprocess.run(args.psql.split() + ["-X", "-A", "-t", "-F", "\t", "-c", sql], check=True,
                          capture_output=True, text=True).stdout
    found = dict(line.split("\t", 1) for line in rows.splitlines() if "\t" in line)
    return sum(1 for entry, value in wanted.items() if found.get(str(entry)) == value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("account")
    parser.add_argument("password")
    parser.add_argument("attribute", help="the entry's headword attribute")
    parser.add_argument("--clients", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--psql", required=True)
    parser.add_argument("--table", required=True)
    args = parser.parse_args()

    summary = {}
    made, refused = [], []
    for name, edits in (("with edits", True), ("reads only", False)):
        times, m, r, rounds = phase(args, edits)
        made += m
        refused += r
        print("%s: %d clients, %d rounds in %.0f s" % (name, args.clients, rounds, args.seconds), flush=True)
        for method in READS + (("EditEntry",) if edits else ()):
            values = times.get(method, [])
            summary[(name, method)] = percentile(values, 95)
            print("  %-13s n=%-6d p50 %7.1f ms  p95 %7.1f ms" % (
                method, len(values), percentile(values, 50) * 1000, percentile(values, 95) * 1000), flush=True)
    for method in READS:
        ratio = summary[("with edits", method)] / summary[("reads only", method)]
        print("p95 of %s with edits over reads only: %.2f (goal at most 2)" % (method, ratio), flush=True)
    for what, why in refused[:10]:
        print("refused: %s %s" % (what, why))
    unique = len(set(e for e, _ in made))
    got = arrived(args, made)
    edits_refused = sum(1 for what, _ in refused if what == "EditEntry")
    print("edits: %d made, %d arrived, %d refused" % (len(made), got, edits_refused), flush=True)
    return 0 if got == len(made) == unique and not refused else 1


if __name__ == "__main__":
    sys.exit(main())
