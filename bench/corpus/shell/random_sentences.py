#!/usr/bin/env python3
"""The peer of the random sentence selector's benchmark: draws COUNT distinct sentences from the
files listed in LIST ("<path>\t<size>" lines) the way the corpus program does -- a file with a
chance proportional to its size, read and cut into sentences once when first drawn, one piece at
random, cleaned, kept when new -- and writes them to OUTPUT, one a line, flushed after each.

usage: random_sentences.py LIST COUNT OUTPUT SEED"""
import random
import re
import sys

BREAKS = re.compile("[.!?\u3002\uFF01\uFF1F\uFF61\u061F\u06D4\u0964\u0965\u1362\u2026\u203C\u2047\u2048\u2049]")


def read_pieces(path):
    with open(path, "rb") as f:
        data = f.read()
    encoding = "utf-8"
    for bom, enc in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(bom):
            data, encoding = data[len(bom):], enc
            break
    text = data.decode(encoding, errors="replace")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    text = "".join(line + "\r\n" for line in lines)
    pieces, start = [], 0
    for m in BREAKS.finditer(text):
        pieces.append(text[start:m.end()])
        start = m.end()
    if start < len(text):
        pieces.append(text[start:])
    out = []
    for p in pieces:
        for a in ("\r\n", "\r", "\n"):
            p = p.replace(a, " ")
        out.append(p.replace("  ", " ").strip())
    return out


def main():
    listing, count, output, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    files = []
    with open(listing, encoding="utf-8") as f:
        for row in f:
            path, size = row.rstrip("\n").split("\t")
            files.append((path, int(size)))
    total = sum(size for _, size in files)
    rng = random.Random(seed)

    def fraction():
        return sum(rng.getrandbits(8) << (8 * i) for i in range(6)) / 2.0 ** 48

    cache, chosen = {}, set()
    attempts = 0
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        while len(chosen) < count and attempts < 20 * count:
            attempts += 1
            j = int((total - 1) * fraction()) + 1
            index = 0
            for i, (_, size) in enumerate(files):
                if size >= j:
                    index = i
                    break
                j -= size
            if index not in cache:
                cache[index] = read_pieces(files[index][0])
            pieces = cache[index]
            if not pieces:
                continue
            s = pieces[int(len(pieces) * fraction())]
            if s and s not in chosen:
                chosen.add(s)
                out.write(s + "\n")
                out.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
