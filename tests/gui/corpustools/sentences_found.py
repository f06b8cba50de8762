#!/usr/bin/env python3
"""Checks a random-sentences output file against the texts it was drawn from, independently of the
program: every line must occur in one of the texts once that text is read line by line (each line
followed by CR LF) and cleaned as a chosen sentence is cleaned (CR LF, CR and LF become blanks,
double blanks one blank in one pass from the left). Lines must be distinct and not empty.

usage: sentences_found.py OUTPUT DEBIAN_DIR [--count N]
Exit status 0 when every line is found; otherwise the lines not found are printed."""
import argparse
import os
import re
import sys


def cleaned_text(path, encoding):
    with open(path, "rb") as f:
        data = f.read()
    for bom, enc in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(bom):
            data, encoding = data[len(bom):], enc
            break
    text = data.decode(encoding, errors="replace")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    joined = "".join(line + "\r\n" for line in lines)
    for a in ("\r\n", "\r", "\n"):
        joined = joined.replace(a, " ")
    return joined.replace("  ", " ")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("output")
    ap.add_argument("debian")
    ap.add_argument("--count", type=int)
    args = ap.parse_args()
    texts = []
    with open(os.path.join(args.debian, "manifest.tsv"), encoding="utf-8") as m:
        for row in m:
            rel, enc = row.rstrip("\n").split("\t")
            texts.append(cleaned_text(os.path.join(args.debian, rel), enc))
    with open(args.output, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\n"):
        print("the file does not end with a complete line")
        return 1
    lines = data.decode("utf-8").split("\n")[:-1] if data else []
    bad = [l for l in lines if not l or not any(l in t for t in texts)]
    if len(set(lines)) != len(lines):
        print("repeated lines:", len(lines) - len(set(lines)))
        return 1
    if args.count is not None and len(lines) != args.count:
        print("lines:", len(lines), "expected:", args.count)
        return 1
    for l in bad[:10]:
        print("not found:", repr(l[:200]))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
