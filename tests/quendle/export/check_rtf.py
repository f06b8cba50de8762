#!/usr/bin/env python3
"""Exports the sample dictionary to RTF and reads it back with a real RTF reader (unrtf): the
reader must accept the file, and its text must hold every headword of the sample file (counted
from the file's own text) and the added non-Latin, right-to-left and non-BMP headwords."""
import html
import os
import re
import subprocess
import sys


def main():
    tool, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, "sample.rtf")
    subprocess.run([tool, sample, "rtf", target], check=True)
    raw = open(target, "rb").read()
    assert raw.startswith(b"{\\rtf1"), raw[:20]
    assert all(b < 0x80 for b in raw), "RTF must be 7-bit: other characters go as \\uN?"
    assert raw.count(b"{") == raw.count(b"}") + raw.count(b"\\{") - raw.count(b"\\}"), "unbalanced groups"
    # unrtf writes characters beyond ASCII as numeric references in its HTML output; UTF-16
    # surrogate pairs come as two references and are joined here.
    out = subprocess.run(["unrtf", "--html", target], check=True, capture_output=True).stdout.decode("utf-8", "replace")
    text = re.sub(r"<[^>]+>", "", out)
    text = re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), text)  # html.unescape would drop surrogates
    text = html.unescape(text)
    text = text.encode("utf-16", "surrogatepass").decode("utf-16")
    sample_text = open(sample, encoding="utf-8").read()
    lemmas = [html.unescape(m) for m in re.findall(r'<Lemma [^>]*LemmaSign="([^"]*)"', sample_text)]
    assert len(lemmas) > 300
    added = ["\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "\u043a\u043d\u0438\u0433\u0430", "\u4e2d\u6587",
             "\u0643\u062a\u0627\u0628", "\u05e9\u05dc\u05d5\u05dd", "\U0001d518\U0001d52b\U0001d526",
             '<script>alert("x")</script>']
    missing = [w for w in lemmas + added if w not in text]
    assert not missing, f"missing headwords: {missing[:10]}"
    print(f"ok: {len(lemmas)} sample headwords and {len(added)} added ones read back")


if __name__ == "__main__":
    main()
