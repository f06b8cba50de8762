#!/usr/bin/env python3
"""Compares what the script functions gave (references.lua's records) with outside references:
perl for the regular expressions, Python's csv, html, xml.sax.saxutils, uuid, datetime and str,
ICU's transliterator for the diacritics, and reference implementations of Levenshtein and Soundex
(the documented rules). Prints every mismatch; exit status 1 when there is one not listed."""
import csv
import datetime
import html
import io
import os
import subprocess
import sys
import uuid
import xml.sax.saxutils

import icu

PERL = r'''
use strict; use warnings;
while (my $line = <STDIN>) {
  chomp $line;
  my ($flag, $p, $t) = map { pack("H*", $_) } split(/\t/, $line, -1);
  utf8::decode($p); utf8::decode($t);
  my $re = $flag eq "i" ? qr/$p/i : qr/$p/;
  my $contains = $t =~ $re ? 1 : 0;
  my $whole = $t =~ /\A(?:$re)\z/ ? 1 : 0;
  my @found;
  while ($t =~ /$re/g) { push @found, $-[0] . ":" . ($+[0] - $-[0]); }
  (my $r = $t) =~ s/($re)/<$1>/g;
  my $out = join("\t", $contains, $whole, join(",", @found), $r);
  print $out, "\n";
}
'''



def unhex(field):
    return bytes.fromhex(field).decode("utf-8")


def levenshtein(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def soundex_documented(word):
    """The rules distance.h documents: the first character upper-cased and kept as it is, then the
    digits of A to Z ("0" and a repeat of the code's last character not appended, so vowels never
    separate equal digits), other characters ignored, a comma ending the word."""
    table = "01230120022455012623010202"
    word = word.split(",")[0]
    if not word:
        return ""
    chars = [c.upper() if len(c.upper()) == 1 else c for c in word]
    code, previous = chars[0], chars[0]
    for c in chars[1:]:
        if len(code) == 4:
            break
        if not "A" <= c <= "Z" or c == previous:
            continue
        previous = c
        digit = table[ord(c) - ord("A")]
        if digit != "0" and digit != code[-1]:
            code += digit
    return (code + "000")[:4]


def soundex(word):
    codes = {}
    for letters, digit in (("BFPV", "1"), ("CGJKQSXZ", "2"), ("DT", "3"), ("L", "4"), ("MN", "5"), ("R", "6")):
        for c in letters:
            codes[c] = digit
    letters = [c for c in word.upper() if "A" <= c <= "Z"]
    if not letters:
        return ""
    out = letters[0]
    last = codes.get(letters[0], "")
    for c in letters[1:]:
        d = codes.get(c, "")
        if d and d != last:
            out += d
        if c not in "HW":
            last = d
    return (out + "000")[:4]


def postgres(state, pairs, words):
    """levenshtein() and soundex() of fuzzystrmatch on the run's throwaway server (the env file
    tests/Shared/database/pgserver.sh writes); None when there is no server."""
    env = {}
    try:
        for line in open(os.path.join(state, "env")):
            key, _, value = line.strip().partition("=")
            env[key] = value
    except OSError:
        return None
    def q(text):
        return "'" + text.replace("'", "''") + "'"
    sql = ["CREATE EXTENSION IF NOT EXISTS fuzzystrmatch;"]
    sql += ["SELECT 'lev', levenshtein(%s, %s);" % (q(a), q(b)) for a, b in pairs]
    sql += ["SELECT 'sx', soundex(%s);" % q(w) for w in words]
    run = subprocess.run([os.path.join(env["PGTEST_BIN"], "psql"), "-X", "-q", "-A", "-t", "-F", "\t",
                          "-h", "127.0.0.1", "-p", env["PGTEST_PORT"], "-U", "postgres", "-d", "postgres",
                          "-v", "ON_ERROR_STOP=1"],
                         input="\n".join(sql).encode(), capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("psql: " + run.stderr.decode(errors="replace"))
    rows = [line.split("\t") for line in run.stdout.decode().splitlines() if line]
    return [int(r[1]) for r in rows if r[0] == "lev"], [r[1] if len(r) > 1 else "" for r in rows if r[0] == "sx"]


def main(path):
    records = [[unhex(f) for f in line.rstrip("\n").split("\t")] for line in open(path, encoding="ascii")]
    problems, listed = [], []
    re_rows = [r for r in records if r[0] == "re"]
    perl_in = "".join("\t".join(x.encode().hex() for x in r[1:4]) + "\n" for r in re_rows)
    perl = subprocess.run(["perl", "-CSA", "-e", PERL], input=perl_in.encode(), capture_output=True, check=True)
    perl_out = perl.stdout.decode().split("\n")
    for r, ref in zip(re_rows, perl_out):
        ours = "\t".join(r[4:8])
        if ours != ref:
            problems.append("regex %r on %r: ours %r, perl %r" % (r[2], r[3], ours, ref))
    if len(re_rows) < 40:
        problems.append("only %d pattern pairs" % len(re_rows))
    strip = icu.Transliterator.createInstance("NFD; [:Nonspacing Mark:] Remove; NFC")
    for r in records:
        kind = r[0]
        if kind == "csv":
            back = next(csv.reader(io.StringIO(r[2], newline="")), [""])
            if back != [r[1]]:
                problems.append("csv %r: %r read back as %r" % (r[1], r[2], back))
        elif kind == "html":
            # the apostrophe: &#39; here, &#x27; there (the same character reference)
            ref = html.escape(r[1], quote=True).replace("&#x27;", "&#39;")
            if r[2] != ref:
                problems.append("html %r: ours %r, html.escape %r" % (r[1], r[2], ref))
            xml_ref = xml.sax.saxutils.escape(r[1], {'"': "&quot;", "'": "&#39;"})
            if r[3] != xml_ref:
                problems.append("xml %r: ours %r, saxutils %r" % (r[1], r[3], xml_ref))
        elif kind == "case":
            # listed: the core maps one character to one (ß stays, İ lowers to i), where Python's
            # full mappings change the length
            if any(len(c.upper()) != 1 or len(c.lower()) != 1 for c in r[1]):
                listed.append("case %r: ours %r/%r, str %r/%r" % (r[1], r[2], r[3], r[1].lower(), r[1].upper()))
                continue
            if r[2] != r[1].lower() or r[3] != r[1].upper():
                problems.append("case %r: ours %r/%r, str %r/%r" % (r[1], r[2], r[3], r[1].lower(), r[1].upper()))
        elif kind == "strip":
            if r[2] != strip.transliterate(r[1]):
                problems.append("strip %r: ours %r, ICU %r" % (r[1], r[2], strip.transliterate(r[1])))
        elif kind == "soundex":
            if r[2] != soundex_documented(r[1]):
                problems.append("soundex %r: ours %r, documented rules %r" % (r[1], r[2], soundex_documented(r[1])))
            elif r[2] != soundex(r[1]):
                listed.append("soundex %r: ours %r, American Soundex %r (the documented rules)" % (r[1], r[2], soundex(r[1])))
        elif kind == "lev":
            if int(r[3]) != levenshtein(r[1], r[2]):
                problems.append("levenshtein %r %r: ours %s, reference %d" % (r[1], r[2], r[3], levenshtein(r[1], r[2])))
        elif kind == "guid":
            # zGUIDToString: the 16 bytes as they lie in memory; zGUIDToString2: the braced form,
            # whose first three fields are stored little-endian
            first, braced, back = r[1], uuid.UUID(r[2]), uuid.UUID(r[3])
            same = uuid.UUID(first) == braced if first.startswith("{") else uuid.UUID(hex=first).bytes == braced.bytes_le
            if not same or back != braced or str(braced) not in r[2].lower():
                problems.append("guid %r %r %r: not the same bytes" % tuple(r[1:4]))
        elif kind == "date":
            text = r[1].replace(" ", "T")
            when = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
            if when.tzinfo is None:
                when = when.replace(tzinfo=datetime.timezone.utc)
            ref = when.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
            if r[2] != ref:
                problems.append("date %r: ours %r, datetime %r" % (r[1], r[2], ref))
    state = os.environ.get("ZD_PGTEST_STATE")
    if state:
        lev = [r for r in records if r[0] == "lev"]
        sx = [r for r in records if r[0] == "soundex"]
        found = postgres(state, [(r[1], r[2]) for r in lev], [r[1] for r in sx])
        if found is None:
            problems.append("no PostgreSQL test server in " + state)
        else:
            for r, theirs in zip(lev, found[0]):
                if int(r[3]) != theirs:
                    problems.append("levenshtein %r %r: ours %s, PostgreSQL %d" % (r[1], r[2], r[3], theirs))
            for r, theirs in zip(sx, found[1]):
                if r[2] != theirs:
                    # the documented rules were checked above; where they differ, listed
                    listed.append("soundex %r: ours %r, PostgreSQL %r" % (r[1], r[2], theirs))
            print("PostgreSQL: %d distances, %d codes compared" % (len(found[0]), len(found[1])))
    for p in listed:
        print("listed difference:", p)
    for p in problems:
        print(p)
    print("%d records, %d mismatches" % (len(records), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
