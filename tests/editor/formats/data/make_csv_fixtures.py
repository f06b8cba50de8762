#!/usr/bin/env python3
"""Writes the CSV import test files with Python's csv module (run from this folder).

The rows here are the ones csvreader_test.cpp expects back, value by value.
"""
import csv

ROWS = [
    ["headword", "gloss", "note"],
    ["cat", "a small, furry animal", 'said "meow"'],
    ["dog", "line one\nline two", ""],
    ["  spaced  ", "", "trailing"],
    ["Katze", "\u0436\u0438\u0432\u043e\u0442\u043d\u043e\u0435", "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"],
    ["\u732b", "\u3044\u306c", "a\r\nb"],
]

with open("python_quoted.csv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(ROWS)

with open("python_bom.csv", "w", newline="", encoding="utf-8-sig") as f:
    csv.writer(f, quoting=csv.QUOTE_ALL).writerows(ROWS)

with open("python_tabs.tsv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f, delimiter="\t", lineterminator="\n").writerows(ROWS)

# The same file with its last value's closing quote removed: a quote left open to the end.
with open("python_quoted.csv", encoding="utf-8", newline="") as f:
    text = f.read()
with open("open_quote.csv", "w", encoding="utf-8", newline="") as f:
    f.write(text + 'emu,"never closed\r\nmore text\r\n')
