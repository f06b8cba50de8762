#!/usr/bin/env python3
"""The numbering dialog's samples named by the Unicode database: each scheme's three sample
characters are the series its name describes (circled, parenthesized, Greek ...).
usage: numbering_samples.py <test_editor_structure>"""
import os
import subprocess
import sys
import tempfile
import unicodedata

EXPECTED = {
    1: ["DIGIT ONE", "DIGIT TWO", "DIGIT THREE"],
    2: ["LATIN SMALL LETTER A", "LATIN SMALL LETTER B", "LATIN SMALL LETTER C"],
    3: ["LATIN CAPITAL LETTER A", "LATIN CAPITAL LETTER B", "LATIN CAPITAL LETTER C"],
    6: ["CIRCLED DIGIT ONE", "CIRCLED DIGIT TWO", "CIRCLED DIGIT THREE"],
    7: ["PARENTHESIZED DIGIT ONE", "PARENTHESIZED DIGIT TWO", "PARENTHESIZED DIGIT THREE"],
    8: ["DIGIT ONE FULL STOP", "DIGIT TWO FULL STOP", "DIGIT THREE FULL STOP"],
    9: ["PARENTHESIZED LATIN SMALL LETTER A", "PARENTHESIZED LATIN SMALL LETTER B",
        "PARENTHESIZED LATIN SMALL LETTER C"],
    10: ["CIRCLED LATIN SMALL LETTER A", "CIRCLED LATIN SMALL LETTER B", "CIRCLED LATIN SMALL LETTER C"],
    11: ["CIRCLED LATIN CAPITAL LETTER A", "CIRCLED LATIN CAPITAL LETTER B", "CIRCLED LATIN CAPITAL LETTER C"],
    12: ["DOUBLE CIRCLED DIGIT ONE", "DOUBLE CIRCLED DIGIT TWO", "DOUBLE CIRCLED DIGIT THREE"],
    13: ["DINGBAT NEGATIVE CIRCLED DIGIT ONE", "DINGBAT NEGATIVE CIRCLED DIGIT TWO",
         "DINGBAT NEGATIVE CIRCLED DIGIT THREE"],
    14: ["DINGBAT CIRCLED SANS-SERIF DIGIT ONE", "DINGBAT CIRCLED SANS-SERIF DIGIT TWO",
         "DINGBAT CIRCLED SANS-SERIF DIGIT THREE"],
    15: ["DINGBAT NEGATIVE CIRCLED SANS-SERIF DIGIT ONE", "DINGBAT NEGATIVE CIRCLED SANS-SERIF DIGIT TWO",
         "DINGBAT NEGATIVE CIRCLED SANS-SERIF DIGIT THREE"],
    16: ["GREEK SMALL LETTER ALPHA", "GREEK SMALL LETTER BETA", "GREEK SMALL LETTER GAMMA"],
}
ROMAN = {4: "i ii iii", 5: "I II III"}


def main():
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "samples.txt")
        env = dict(os.environ, ZD_NUMBERING_SAMPLES=out)
        subprocess.run([sys.argv[1], "--gtest_filter=StyleEdit.NumberingSchemesHaveDescriptionsAndSamples"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        with open(out, encoding="utf-8") as f:
            samples = dict(line.rstrip("\n").split("\t", 1) for line in f)
    failures = 0
    if len(samples) != 17 or samples.get("0") != "":
        print("FAIL: 17 schemes, the hiding one without a sample:", samples)
        failures += 1
    for scheme, names in EXPECTED.items():
        got = [unicodedata.name(c, "?") for c in samples[str(scheme)].split(" ")]
        if got != names:
            print(f"FAIL: scheme {scheme}: {got} instead of {names}")
            failures += 1
    for scheme, text in ROMAN.items():
        if samples[str(scheme)] != text:
            print(f"FAIL: scheme {scheme}: {samples[str(scheme)]!r}")
            failures += 1
    print("numbering samples:", "all named as their schemes" if not failures else f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
