#!/usr/bin/python3
"""Writes the spreadsheet import's test workbooks: words.xlsx with openpyxl (inline strings),
words_shared.xlsx with xlsxwriter (shared strings), words.xls with xlwt, and the reference
conversions of both .xlsx files by xlsx2csv (run from this folder with /usr/bin/python3; needs
python3-openpyxl, python3-xlsxwriter, python3-xlwt and xlsx2csv)."""
import datetime
import subprocess

import openpyxl
import xlsxwriter
import xlwt

WORDS = [
    ["headword", "number", "year", "when"],
    ["cat", 7, 1999, datetime.datetime(2024, 3, 5, 14, 30, 0)],
    ["dog", 3.5, None, datetime.date(1999, 12, 31)],
    ["Katze, die", 0.1, 2000, None],
]
MORE = [
    ["emu", "line one\nline two"],
    [None, 'say "hi"'],
]

wb = openpyxl.Workbook()
first = wb.active
first.title = "Words"
for row in WORDS:
    first.append(row)
first["E2"] = "=B2*2"
second = wb.create_sheet("More")
for row in MORE:
    second.append(row)
wb.save("words.xlsx")

book = xlwt.Workbook()
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
s1 = book.add_sheet("Words")
for r, row in enumerate(WORDS):
    for c, v in enumerate(row):
        if v is None:
            continue
        if isinstance(v, (datetime.date, datetime.datetime)):
            s1.write(r, c, v, date_style)
        else:
            s1.write(r, c, v)
s2 = book.add_sheet("More")
for r, row in enumerate(MORE):
    for c, v in enumerate(row):
        if v is not None:
            s2.write(r, c, v)
book.save("words.xls")

shared = xlsxwriter.Workbook("words_shared.xlsx")
when = shared.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
for name, rows in (("Words", WORDS), ("More", MORE)):
    sheet = shared.add_worksheet(name)
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, (datetime.date, datetime.datetime)):
                sheet.write_datetime(r, c, v if isinstance(v, datetime.datetime)
                                     else datetime.datetime(v.year, v.month, v.day), when)
            else:
                sheet.write(r, c, v)
    if name == "Words":
        sheet.write_formula("E2", "=B2*2", None, 14)
shared.close()

for book in ("words.xlsx", "words_shared.xlsx"):
    with open(book.replace(".xlsx", ".xlsx2csv.csv"), "wb") as f:
        f.write(subprocess.run(["xlsx2csv", "-a", "-d", ",", "-f", "%Y-%m-%d %H:%M:%S", book],
                               check=True, capture_output=True).stdout)

# Damaged workbooks, derived here from words.xlsx: a container cut in half, a sheet whose XML is
# cut off, a shared string index that does not exist, a sheet part far larger unpacked than the
# reader's limit (a zip bomb), and a text file named .xlsx.
import zipfile

with open("words.xlsx", "rb") as f:
    whole = f.read()
with open("damaged_truncated.xlsx", "wb") as f:
    f.write(whole[: len(whole) // 2])


def rewrite(src, dst, change):
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = change(item.filename, zin.read(item.filename))
            if data is not None:
                zout.writestr(item, data)


rewrite("words.xlsx", "damaged_sheetxml.xlsx",
        lambda n, d: d[: len(d) // 2] if n == "xl/worksheets/sheet1.xml" else d)
rewrite("words_shared.xlsx", "damaged_sharedstring.xlsx",
        lambda n, d: d.replace(b'<c r="A2" t="s"><v>', b'<c r="A2" t="s"><v>99') if n == "xl/worksheets/sheet1.xml" else d)


def bomb(n, d):
    if n == "xl/worksheets/sheet1.xml":
        return d.replace(b"<sheetData>", b"<sheetData>" + b" " * (300 << 20))
    return d


rewrite("words.xlsx", "damaged_bomb.xlsx", bomb)
with open("damaged_text.xlsx", "w") as f:
    f.write("headword,gloss\ncat,Katze\n")
