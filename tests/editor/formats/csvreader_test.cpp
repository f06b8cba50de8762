// Reading CSV records: splitting (quoted separators, doubled quotes, line breaks in values,
// separators of several characters), files written by Python's csv module read back value by
// value, and files the import must refuse with the line that is wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/formats/csvreader.h"
#include "editor/formats/csvsettings.h"
#include "quendle/text/encoding.h"
#include "quendle/text/utf.h"

namespace {

using Values = std::vector<std::wstring>;

struct SplitCase
{
    const wchar_t* record;
    const wchar_t* separator;
    wchar_t qualifier;
    Values expected;
    bool complete;
};

TEST(CSVSplit, RecordsSplitAsRFC4180SaysWithTheSeparatorGiven)
{
    const SplitCase cases[] = {
        {L"a,b,c", L",", L'"', {L"a", L"b", L"c"}, true},
        {L"a,,b,", L",", L'"', {L"a", L"", L"b", L""}, true},
        {L"", L",", L'"', {L""}, true},
        {L"\"a,b\",c", L",", L'"', {L"a,b", L"c"}, true},
        {L"\"say \"\"hi\"\"\",x", L",", L'"', {L"say \"hi\"", L"x"}, true},
        {L"\"one\ntwo\",x", L",", L'"', {L"one\ntwo", L"x"}, true},
        {L"\"open,x", L",", L'"', {}, false},
        // Blanks belong to the value, quoted or not.
        {L"  a  ,\"  b  \"", L",", L'"', {L"  a  ", L"  b  "}, true},
        {L"\ta \t, b\t", L",", L'"', {L"\ta \t", L" b\t"}, true},
        {L"a||b|c||", L"||", L'"', {L"a", L"b|c", L""}, true},
        {L"a\tb", L"\t", L'"', {L"a", L"b"}, true},
        {L"'a;b';c", L";", L'\'', {L"a;b", L"c"}, true},
        {L"\"a,b\",c", L",", 0, {L"\"a", L"b\"", L"c"}, true},
        {L"x\"y\",z", L",", L'"', {L"x\"y\"", L"z"}, true},
        {L"\"a\"b,c", L",", L'"', {L"ab", L"c"}, true},
        {L"a\nb", L",", L'"', {}, false},
    };
    for (const SplitCase& c : cases) {
        Values got;
        const bool complete = CSVSplitRecord(c.record, c.separator, c.qualifier, got);
        EXPECT_EQ(complete, c.complete) << c.record;
        if (c.complete) {
            EXPECT_EQ(got, c.expected) << c.record;
        }
    }
}

TEST(CSVSplit, TypedSeparatorsKnowTabAndBackslash)
{
    EXPECT_EQ(CSVConvertSeparator(L"\\t"), L"\t");
    EXPECT_EQ(CSVConvertSeparator(L"\\\\"), L"\\");
    EXPECT_EQ(CSVConvertSeparator(L"\\\\t"), L"\\t");
    EXPECT_EQ(CSVConvertSeparator(L";"), L";");
    EXPECT_EQ(CSVConvertSeparator(L"\\"), L"\\");
}

std::wstring Data(const char* name)
{
    return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/tests/editor/formats/data/" + name);
}

struct FileRead
{
    std::vector<Values> records;
    std::vector<bool> empty;
    std::wstring error;
};

FileRead ReadAll(const std::wstring& path, const std::wstring& sep, bool columnMode = true)
{
    FileRead r;
    int bom = 0;
    zTEXT_HANDLE f = zOpenTextFile(path, bom, zENCODING_UTF8);
    EXPECT_TRUE(f) << zToUTF8(path);
    if (!f)
        return r;
    CSVRecordReader reader(f, bom, zENCODING_UTF8, sep, L'"', columnMode);
    for (CSVRecordReader::zeRead x; (x = reader.Next()) != CSVRecordReader::zeRead::End;) {
        if (x == CSVRecordReader::zeRead::Error) {
            r.error = reader.GetError();
            break;
        }
        r.records.push_back(reader.Values());
        r.empty.push_back(reader.IsEmpty());
    }
    zCloseTextFile(f);
    return r;
}

// The rows make_csv_fixtures.py writes; line breaks inside values come back as "\n", and blanks
// around a value stay, whether the file quotes it or not.
std::vector<Values> PythonRows()
{
    return {
        {L"headword", L"gloss", L"note"},
        {L"cat", L"a small, furry animal", L"said \"meow\""},
        {L"dog", L"line one\nline two", L""},
        {L"  spaced  ", L"", L"trailing"},
        {L"Katze", L"\u0436\u0438\u0432\u043e\u0442\u043d\u043e\u0435", L"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"},
        {L"\u732b", L"\u3044\u306c", L"a\nb"},
    };
}

TEST(CSVReader, FilesWrittenByPythonComeBackValueByValue)
{
    struct F
    {
        const char* name;
        const wchar_t* sep;
    };
    for (const F& f : {F{"python_quoted.csv", L","}, F{"python_bom.csv", L","}, F{"python_tabs.tsv", L"\t"}}) {
        FileRead r = ReadAll(Data(f.name), f.sep);
        EXPECT_EQ(r.error, L"") << f.name;
        EXPECT_EQ(r.records, PythonRows()) << f.name;
    }
}

TEST(CSVReader, RecordsAreCountedNotPhysicalLines)
{
    int bom = 0;
    zTEXT_HANDLE f = zOpenTextFile(Data("python_quoted.csv"), bom, zENCODING_UTF8);
    ASSERT_TRUE(f);
    CSVFileCount c = CSVCountRecords(f, bom, zENCODING_UTF8, L",", L'"', true);
    zCloseTextFile(f);
    EXPECT_TRUE(c.bOK);
    EXPECT_EQ(c.nRecords, 6u);
}

std::wstring Write(const std::string& name, const std::string& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return zFromUTF8(path);
}

TEST(CSVReader, BadFilesAreRefusedWithTheLine)
{
    struct Bad
    {
        const char* name;
        std::string bytes;
        const wchar_t* error;
    };
    const Bad cases[] = {
        {"open.csv", "a,b\n\"c,d\ne\n", L"A quoted value is not closed before the end of the file; it starts at line 2"},
        {"nul.csv", std::string("a,b\nc,d\n\ne\0f\n", 14), L"The file holds a NUL character at line 4"},
        {"invalid.csv", "a,b\nc,\xff\xfe" "d\n", L"The file holds bytes that are not valid in its encoding at line 2"},
    };
    for (const Bad& b : cases) {
        FileRead r = ReadAll(Write(b.name, b.bytes), L",");
        EXPECT_EQ(r.error, b.error) << b.name;
        int bom = 0;
        zTEXT_HANDLE f = zOpenTextFile(Write(b.name, b.bytes), bom, zENCODING_UTF8);
        ASSERT_TRUE(f);
        CSVFileCount c = CSVCountRecords(f, bom, zENCODING_UTF8, L",", L'"', true);
        zCloseTextFile(f);
        EXPECT_FALSE(c.bOK) << b.name;
        EXPECT_EQ(c.sError, b.error) << b.name;
    }
    FileRead open = ReadAll(Data("open_quote.csv"), L",");
    EXPECT_EQ(open.error, L"A quoted value is not closed before the end of the file; it starts at line 9");
}

TEST(CSVReader, AnOverlongRecordIsRefusedNotHeld)
{
    // A quote opened on line 1 and never closed on a file larger than a record may be.
    std::string bytes = "\"";
    const std::string line(1 << 20, 'x');
    for (int i = 0; i < 17; ++i)
        bytes += line + "\n";
    FileRead r = ReadAll(Write("long.csv", bytes), L",");
    EXPECT_NE(r.error.find(L"A record is longer than"), std::wstring::npos) << zToUTF8(r.error);
    EXPECT_NE(r.error.find(L"it starts at line 1"), std::wstring::npos);
    std::string oneLine(CSVRecordReader::kMaxRecordChars + 10, 'y');
    FileRead l = ReadAll(Write("longline.csv", "a\n" + oneLine + "\n"), L",", false);
    EXPECT_NE(l.error.find(L"A line is longer than"), std::wstring::npos);
    EXPECT_NE(l.error.find(L"at line 2"), std::wstring::npos);
}

TEST(CSVReader, WordListModeTakesWholeLinesAndKeepsEmptyOnesApart)
{
    FileRead r = ReadAll(Write("words.txt", "  cat , dog\n\n\"emu\n"), L",", false);
    ASSERT_EQ(r.error, L"");
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0], Values{L"  cat , dog"});
    EXPECT_TRUE(r.empty[1]);
    EXPECT_EQ(r.records[2], Values{L"\"emu"});
}

}  // namespace
