// A text file's figures measured by the statistics work item, against counts made by hand.
#include "corpus/views/filestatistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace {

std::wstring Write(const TempFolder& tmp, const std::string& name, const std::string& bytes)
{
    const auto p = tmp.Path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return zFromUTF8(p.string());
}

} // namespace

TEST(FileStatistics, CountsBytesWordsAndCharactersOfTextFiles)
{
    TempFolder tmp;
    // A block of 4096 characters ends inside a word: it still counts once, whole.
    std::string longText(4094, ' ');
    longText += "splitword splitword";
    struct Case
    {
        std::string bytes;
        const wchar_t* encoding;
        std::array<uint64_t, 5> counts;  // size, types, tokens, characters, character types
    } cases[] = {
        {"", L"utf-8", {0, 0, 0, 0, 0}},
        {"the cat saw the dog", L"utf-8", {19, 4, 5, 19, 11}},
        // "é" is two bytes in UTF-8 and one character; the hyphen and apostrophe join.
        {"caf\xc3\xa9 well-known don't caf\xc3\xa9.", L"utf-8", {29, 3, 4, 27, 16}},
        // Read with the text's encoding: one byte per character in windows-1252.
        {"caf\xe9 caf\xe9", L"windows-1252", {9, 1, 2, 9, 5}},
        {longText, L"utf-8", {4113, 1, 2, 4113, 10}},
    };
    int n = 0;
    for (const auto& c : cases) {
        zcWorkFileStatistics work(7, Write(tmp, "t" + std::to_string(n++) + ".txt", c.bytes), c.encoding, L"en");
        EXPECT_TRUE(work.DoWork()) << c.bytes.substr(0, 30);
        EXPECT_EQ(work.m_Stats.counts, c.counts) << c.bytes.substr(0, 30);
        EXPECT_EQ(work.m_hText, 7u);
    }
}

TEST(FileStatistics, AMissingFileFailsWithEveryCounterZero)
{
    TempFolder tmp;
    zcWorkFileStatistics work(1, zFromUTF8((tmp.Path() / "none.txt").string()), L"utf-8", L"");
    work.m_Stats.counts = {1, 2, 3, 4, 5};
    EXPECT_FALSE(work.DoWork());
    EXPECT_FALSE(work.m_Stats.HasStats());
}

TEST(FileStatistics, AFileThatCannotBeReadKeepsItsSizeOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFolder tmp;
    const std::wstring path = Write(tmp, "locked.txt", "some words here");
    std::filesystem::permissions(zToUTF8(path), std::filesystem::perms::none);
    zcWorkFileStatistics work(1, path, L"utf-8", L"");
    EXPECT_TRUE(work.DoWork());
    EXPECT_EQ(work.m_Stats.counts, (std::array<uint64_t, 5>{15, 0, 0, 0, 0}));
}
