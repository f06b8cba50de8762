// Workbooks into CSV text: files written by openpyxl, xlsxwriter and xlwt compared with xlsx2csv's
// conversion and with their known cells; damaged workbooks refused whole; number and date texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

std::wstring Data(const char* name)
{
    return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/tests/platform/data/" + name);
}

/// xlsx2csv -a output as one CSV text: its sheet heading lines dropped, "\r\n" record ends as "\n".
/// xlsx2csv truncates a date serial's seconds (45356.604166666664 gives 14:29:59); the workbook
/// holds 14:30:00, which is what we write, so that one reference value is corrected here.
std::string Reference(const char* name)
{
    std::string bytes;
    EXPECT_TRUE(zReadFileBytes(Data(name), bytes));
    std::string out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        std::string line = bytes.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
        start = nl == std::string::npos ? bytes.size() : nl + 1;
        if (line.rfind("-------- ", 0) == 0)
            continue;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            line.replace(line.size() - 2, 2, "\n");
        out += line;
    }
    for (size_t p; (p = out.find("14:29:59")) != std::string::npos;)
        out.replace(p, 8, "14:30:00");
    return out;
}

TEST(Spreadsheet, XLSXFilesMatchTheReferenceConversion)
{
    for (const char* book : {"words.xlsx", "words_shared.xlsx"}) {
        std::string csv;
        std::wstring error;
        ASSERT_TRUE(zcControlExcel::ConvertToCSV(Data(book), csv, error)) << book << ": " << zToUTF8(error);
        const std::string ref = Reference(std::string(book).replace(std::string(book).find(".xlsx"), 5, ".xlsx2csv.csv").c_str());
        EXPECT_EQ(csv, ref) << book;
    }
    // What the cells hold, spelled out: 7 and 1999 without decimals, 3.5 and 0.1 as written, the
    // formula by its cached value (none in openpyxl's file), both sheets one after the other.
    std::string csv;
    std::wstring error;
    ASSERT_TRUE(zcControlExcel::ConvertToCSV(Data("words.xlsx"), csv, error));
    EXPECT_EQ(csv,
              "headword,number,year,when,\n"
              "cat,7,1999,2024-03-05 14:30:00,\n"
              "dog,3.5,,1999-12-31 00:00:00,\n"
              "\"Katze, die\",0.1,2000,,\n"
              "emu,\"line one\nline two\"\n"
              ",\"say \"\"hi\"\"\"\n");
}

TEST(Spreadsheet, XLSFilesGiveTheSameCells)
{
    std::string csv;
    std::wstring error;
    ASSERT_TRUE(zcControlExcel::ConvertToCSV(Data("words.xls"), csv, error)) << zToUTF8(error);
    EXPECT_EQ(csv,
              "headword,number,year,when\n"
              "cat,7,1999,2024-03-05\n"
              "dog,3.5,,1999-12-31\n"
              "\"Katze, die\",0.1,2000,\n"
              "emu,\"line one\nline two\"\n"
              ",\"say \"\"hi\"\"\"\n");
}

TEST(Spreadsheet, DamagedWorkbooksAreRefusedWhole)
{
    struct Bad
    {
        const char* name;
        const char* reason;
    };
    for (const Bad& b : {Bad{"damaged_truncated.xlsx", "zip container"}, Bad{"damaged_sheetxml.xlsx", "malformed XML"},
                         Bad{"damaged_sharedstring.xlsx", "shared string 994 does not exist"},
                         Bad{"damaged_bomb.xlsx", "larger than the limit"}, Bad{"damaged_text.xlsx", "not a workbook"},
                         Bad{"no such file.xlsx", "cannot be read"}}) {
        std::string csv = "left over";
        std::wstring error;
        EXPECT_FALSE(zcControlExcel::ConvertToCSV(Data(b.name), csv, error)) << b.name;
        EXPECT_TRUE(csv.empty()) << b.name;
        EXPECT_NE(zToUTF8(error).find(b.reason), std::string::npos) << b.name << ": " << zToUTF8(error);
    }
}

TEST(Spreadsheet, NumbersAndDatesAreWrittenAsTheyRead)
{
    struct N
    {
        double v;
        const char* text;
    };
    for (const N& n : {N{7, "7"}, N{3.5, "3.5"}, N{1999, "1999"}, N{0.1, "0.1"}, N{1e-7, "1e-07"}, N{-2, "-2"},
                       N{0, "0"}, N{123456789012, "123456789012"}})
        EXPECT_EQ(zFormatSpreadsheetNumber(n.v), n.text) << n.text;
    struct D
    {
        double serial;
        bool date1904;
        const char* text;
    };
    for (const D& d : {D{1, false, "1900-01-01 00:00:00"}, D{59, false, "1900-02-28 00:00:00"},
                       D{60, false, "1900-02-29 00:00:00"}, D{61, false, "1900-03-01 00:00:00"},
                       D{36525, false, "1999-12-31 00:00:00"}, D{45356.604166666664, false, "2024-03-05 14:30:00"},
                       D{0.5, false, "1899-12-31 12:00:00"}, D{0, true, "1904-01-01 00:00:00"},
                       D{-1, false, ""}, D{1e12, false, ""}})
        EXPECT_EQ(zFormatSpreadsheetDate(d.serial, d.date1904), d.text) << d.serial;
}

}  // namespace
