#include "Shared/rayt/rayt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

SRAYTEntry Rec(const std::wstring& line)
{
    SRAYTEntry e;
    EXPECT_TRUE(zParseRAYTLine(line, e)) << std::string(line.begin(), line.end());
    return e;
}

struct MatchCase {
    const char* name;
    std::vector<std::wstring> lines;
    std::wstring text;
    wchar_t ch;
    bool result;
    long positionDelta;
    std::wstring replacement;
};

TEST(RaytMatcher, TableOfCases)
{
    const MatchCase cases[] = {
        {"longer suffix wins", {L"1,b", L"x1,c"}, L"x", L'1', true, -1, L"c"},
        {"short record when longer does not fit", {L"1,b", L"x1,c"}, L"y", L'1', true, 0, L"b"},
        {"first of equal records wins", {L"e:,ë", L"e:,ē"}, L"e", L':', true, -1, L"ë"},
        {"letters-only not tried immediately", {L"teh,the"}, L"t", L'h', false, 0, L""},
        {"letters-only no fire mid-word", {L"teh,the"}, L"th", L'e', false, 0, L""},
        {"letters-only fires on space", {L"teh,the"}, L"teh", L' ', false, -3, L"the"},
        {"letters-only fires on comma", {L"teh,the"}, L"teh", L',', false, -3, L"the"},
        {"letters-only fires on full stop", {L"teh,the"}, L"teh", L'.', false, -3, L"the"},
        {"letters-only fires on semicolon", {L"teh,the"}, L"teh", L';', false, -3, L"the"},
        {"letters-only ignores other ends", {L"teh,the"}, L"teh", L'!', false, 0, L""},
        {"longest letters-only wins", {L"eh,X", L"teh,the"}, L"teh", L' ', false, -3, L"the"},
        {"case-sensitive", {L"a\",á"}, L"A", L'"', false, 0, L""},
        {"sFrom with comma", {L"x,y,z"}, L"x,", L'y', true, -2, L"z"},
        {"empty sFrom never matches", {L",q"}, L"abc", L' ', false, 0, L""},
        {"empty table", {}, L"abc", L'd', false, 0, L""},
    };
    for (const MatchCase& c : cases) {
        std::vector<SRAYTEntry> table;
        for (const auto& l : c.lines)
            table.push_back(Rec(l));
        long pos = static_cast<long>(c.text.size());
        std::wstring repl = L"stale";
        EXPECT_EQ(zRAYT(table, c.text, c.ch, pos, repl), c.result) << c.name;
        EXPECT_EQ(pos, static_cast<long>(c.text.size()) + c.positionDelta) << c.name;
        EXPECT_EQ(repl, c.replacement) << c.name;
    }
}

TEST(RaytParse, LineForms)
{
    struct {
        std::wstring line;
        std::wstring from, to, description;
        bool lettersOnly;
    } cases[] = {
        {L"x,y,z", L"x,y", L"z", L"latin small letter z", false},
        {L"teh,the    //common typo", L"teh", L"the", L"common typo", true},
        {L" a , b ", L" a ", L" b ", L"", true},
        {L"it's;,its", L"it's;", L"its", L"", true},
        {L"o\",ö", L"o\"", L"ö", L"latin small letter o with diaeresis", false},
        {L"gothic,\U00010330", L"gothic", L"\U00010330", L"gothic letter ahsa", true},
        {L"ab,xy", L"ab", L"xy", L"", true},
        {L",x", L"", L"x", L"latin small letter x", true},
    };
    for (const auto& c : cases) {
        SRAYTEntry e;
        ASSERT_TRUE(zParseRAYTLine(c.line, e));
        EXPECT_EQ(e.sFrom, c.from);
        EXPECT_EQ(e.sTo, c.to);
        EXPECT_EQ(e.sDescription, c.description);
        EXPECT_EQ(e.bLettersOnly, c.lettersOnly);
    }
    SRAYTEntry e;
    EXPECT_FALSE(zParseRAYTLine(L"no comma here", e));
}

class RaytFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = std::filesystem::temp_directory_path() /
                ("rayt-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    void Write(const std::filesystem::path& rel, const std::string& utf8)
    {
        std::filesystem::create_directories((m_Dir / rel).parent_path());
        std::ofstream(m_Dir / rel, std::ios::binary) << utf8;
    }
    std::filesystem::path m_Dir;
};

TEST_F(RaytFiles, SectionsOrderAndSkippedLines)
{
    Write("a.rayt", "first,1\r\n\r\n[Greek]\r\na:,\xce\xb1\r\nno comma\r\n[]\r\nlast,2");
    std::vector<SRAYTEntry> table;
    zLoadRAYTFile(table, (m_Dir / "a.rayt").wstring());
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].sSection, L"");
    EXPECT_EQ(table[1].sFrom, L"a:");
    EXPECT_EQ(table[1].sTo, L"\u03b1");
    EXPECT_EQ(table[1].sSection, L"Greek");
    EXPECT_EQ(table[1].sDescription, L"greek small letter alpha");
    EXPECT_EQ(table[2].sSection, L"");
    EXPECT_EQ(table[2].sTo, L"2");
}

TEST_F(RaytFiles, MissingFileAddsNothingAndKeepsTable)
{
    std::vector<SRAYTEntry> table{Rec(L"a,b")};
    zLoadRAYTFile(table, (m_Dir / "absent.rayt").wstring());
    zLoadRAYTFile(table, L"");
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(RaytFiles, TableLoadsFoldersInOrder)
{
    Write("data/d.rayt", "k1,data");
    Write("data/chardata/replace/r.txt", "k1,replace-txt");
    Write("data/chardata/replace/r.rayt", "k1,replace-rayt");
    Write("docs/custom-replace/u.rayt", "k1,user");
    Write("docs/custom-replace/other.doc", "k1,never");
    Write("prog/p.rayt", "k1,program");
    std::vector<SRAYTEntry> table{Rec(L"old,gone")};
    zLoadRAYTTable(table, (m_Dir / "data").wstring(), (m_Dir / "docs").wstring(), (m_Dir / "prog").wstring());
    std::vector<std::wstring> got;
    for (const auto& e : table)
        got.push_back(e.sTo);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"data", L"replace-rayt", L"replace-txt", L"user", L"program"}));
    long pos = 1;
    std::wstring repl;
    EXPECT_TRUE(zRAYT(table, L"k", L'1', pos, repl));
    EXPECT_EQ(repl, L"data");  // the first loaded wins
}

}  // namespace
