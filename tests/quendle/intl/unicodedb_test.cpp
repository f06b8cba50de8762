// The Unicode database, checked against the Unicode data files the system installs.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "quendle/intl/datafiles.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "tests/quendle/text/temp_dir.h"

namespace {

// Gives the UTF-8 path of an installed data file. Tests parse that file themselves and compare the
// result with what the database loaded.
std::string SystemFile(const char* name)
{
    return zToUTF8(g_szSystemUnicodeFolder) + "/" + name;
}

// Loads the installed data once for the whole suite, as reading it for each test would be slow.
// The tests share the global database, so they must only query it.
class UnicodeDatabase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A folder that does not exist forces the fallback to the installed data, so these calls
        // test that path as well.
        ASSERT_TRUE(LoadUnicodeDB(L"/nonexistent-folder"));  // falls back to the installed data
        ASSERT_TRUE(LoadUnicodeBlocks(L"/nonexistent-folder"));
        ASSERT_TRUE(LoadUnihanDB(L"/nonexistent-folder"));
    }
    // The database is global to the process. It is emptied here because the CharacterData tests
    // expect to start with nothing loaded.
    static void TearDownTestSuite()
    {
        UnloadUnicodeDB();
        UnloadUnihanDB();
    }
};

TEST_F(UnicodeDatabase, NamesByCodePoint)
{
    // Ideograph and Hangul names are derived from the code point. For U+D4DB the offset from
    // U+AC00 is 10459 = 17 * 588 + 16 * 28 + 15, which selects the parts P, WI and LH, hence
    // PWILH.
    const std::pair<char32_t, const wchar_t*> cases[] = {
        {0x41, L"LATIN CAPITAL LETTER A"},
        {0x0A, L"LINE FEED (LF)"},            // a control character: its old name
        {0x80, L""},                          // a control character without one
        {0x1F600, L"GRINNING FACE"},
        {0x4E00, L"CJK UNIFIED IDEOGRAPH-4E00"},  // inside a range of the file
        {0x2A6DF, L"CJK UNIFIED IDEOGRAPH-2A6DF"},
        {0xAC00, L"HANGUL SYLLABLE GA"},
        {0xD4DB, L"HANGUL SYLLABLE PWILH"},
        {0x17000, L"TANGUT IDEOGRAPH-17000"},
        {0xE000, L""},                        // private use
        {0xD800, L""},                        // surrogate
        {0x0378, L""},                        // unassigned
    };
    for (const auto& [cp, name] : cases)
        EXPECT_EQ(g_UnicodeDB.GetCharName(cp), name) << std::hex << static_cast<unsigned>(cp);
}

TEST_F(UnicodeDatabase, EveryNamedLineOfTheFileIsFound)
{
    std::ifstream file(SystemFile("UnicodeData.txt"));
    ASSERT_TRUE(file);
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        // Splitting with getline drops an empty field after the last semicolon, so a line of 15
        // fields may give 14. The check below therefore asks only for 11, as index 10 is the
        // highest one used.
        for (std::string field; std::getline(split, field, ';');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 11u) << line;
        if (fields[1].front() == '<' && fields[1] != "<control>")
            continue;  // range ends
        // Control characters have no real name in field 1, so the old name in field 10 is
        // expected. It may be empty, as for U+0080.
        const std::string& want = fields[1] == "<control>" ? fields[10] : fields[1];
        const char32_t cp = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
        // ASSERT stops at the first wrong name; otherwise one fault in the lookup could print
        // thousands of failures.
        ASSERT_EQ(zToUTF8(g_UnicodeDB.GetCharName(cp)), want) << line;
        ++checked;
    }
    // Proves that the loop really compared names; a file without usable lines would otherwise
    // pass.
    EXPECT_GT(checked, 30000);
}

TEST_F(UnicodeDatabase, BlocksMatchTheBlocksFile)
{
    std::ifstream file(SystemFile("Blocks.txt"));
    ASSERT_TRUE(file);
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // For "0000..007F; Basic Latin" dots is 4 and semi is 10, so the last code point is the 4
        // characters from position 6 and the name starts at position 12.
        const size_t dots = line.find(".."), semi = line.find("; ");
        const char32_t first = static_cast<char32_t>(std::stoul(line.substr(0, dots), nullptr, 16));
        const char32_t last = static_cast<char32_t>(std::stoul(line.substr(dots + 2, semi - dots - 2), nullptr, 16));
        const std::string name = line.substr(semi + 2);
        // Both ends of the block are looked up, which catches a bound that is off by one on either
        // side.
        for (char32_t cp : {first, last}) {
            const zsUnicodeBlock* block = g_UnicodeDB.GetBlockInfo(cp);
            ASSERT_NE(block, nullptr) << line;
            EXPECT_EQ(zToUTF8(block->sName), name);
        }
        ++checked;
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(g_UnicodeDB.GetBlockInfo(0x41)->sName, L"Basic Latin");
    EXPECT_EQ(g_UnicodeDB.GetBlockInfo(0x1F600)->sName, L"Emoticons");
    EXPECT_EQ(g_UnicodeDB.GetBlockInfo(0x2FE0), nullptr);  // between blocks
    // The first value above U+10FFFF, the end of the Unicode range.
    EXPECT_EQ(g_UnicodeDB.GetBlockInfo(0x110000), nullptr);
}

TEST_F(UnicodeDatabase, SearchByNameWords)
{
    std::vector<int> found;
    // The search returns indexes into the database, not code points; GetCharByIndex turns them
    // into characters.
    g_UnicodeDB.CharNameSearch(L"GRINNING FACE", found);
    ASSERT_FALSE(found.empty());
    std::vector<char32_t> chars;
    for (int i : found)
        chars.push_back(g_UnicodeDB.GetCharByIndex(i));
    EXPECT_NE(std::find(chars.begin(), chars.end(), U'\U0001F600'), chars.end());
    // Hits come in code point order, which the check of found[0] further down relies on.
    EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
    for (char32_t c : chars) {
        const std::wstring name = g_UnicodeDB.GetCharName(c);
        EXPECT_NE(name.find(L"GRINNING"), std::wstring::npos);
        EXPECT_NE(name.find(L"FACE"), std::wstring::npos);
    }
    // Word order does not matter.
    std::vector<int> reversed;
    // The double space must not count as an empty search word that changes the result.
    g_UnicodeDB.CharNameSearch(L"FACE  GRINNING", reversed);
    EXPECT_EQ(reversed, found);

    // The same vector is reused from here on; each search replaces its content, as the empty
    // results below show.
    g_UnicodeDB.CharNameSearch(L"CJK UNIFIED", found);
    EXPECT_GT(found.size(), 90000u);  // the derived names of the ideograph ranges are searched
    g_UnicodeDB.CharNameSearch(L"LATIN SMALL LETTER A WITH ACUTE", found);
    ASSERT_FALSE(found.empty());
    // Names with further words, such as A WITH CIRCUMFLEX AND ACUTE, also contain all the words,
    // but their characters come later.
    EXPECT_EQ(g_UnicodeDB.GetCharByIndex(found[0]), U'\u00E1');
    g_UnicodeDB.CharNameSearch(L"", found);
    EXPECT_TRUE(found.empty());
    g_UnicodeDB.CharNameSearch(L"\u00C4", found);
    EXPECT_TRUE(found.empty());
    // An index outside the list, negative or too large, gives 0 and not an error.
    EXPECT_EQ(g_UnicodeDB.GetCharByIndex(-1), 0u);
    EXPECT_EQ(g_UnicodeDB.GetCharByIndex(1 << 30), 0u);
}

TEST_F(UnicodeDatabase, UnihanRadicalStrokesAndPinyin)
{
    struct Case
    {
        char32_t cp;
        int radical, strokes;
        const wchar_t* pinyin;
    };
    // Values of kRSUnicode, kTotalStrokes and kMandarin in the installed Unihan files.
    const Case cases[] = {{0x4E00, 1, 1, L"y\u012B"}, {0x6C34, 85, 4, L"shu\u01D0"}, {0x20000, 1, 2, L"h\u0113"}};
    for (const auto& c : cases) {
        const zsUnihanChar* han = zFindUnihanChar(c.cp);
        ASSERT_NE(han, nullptr);
        EXPECT_EQ(han->radical, c.radical);
        EXPECT_EQ(han->strokes, c.strokes);
        EXPECT_EQ(han->GetPinyin(), c.pinyin);
    }
    EXPECT_EQ(zFindUnihanChar(0x41), nullptr);
}

TEST(CharacterData, IsReadOnFirstUseNotWhenItsSourceIsNamed)
{
    // Tiny files with one entry each stand in for the real data. The bytes C7 90 are the UTF-8
    // form of U+01D0, the letter expected in the reading later.
    TempDir dir;
    std::ofstream(zToUTF8(dir.File(L"UnicodeData.txt"))) << "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n";
    std::ofstream(zToUTF8(dir.File(L"Blocks.txt"))) << "0000..007F; Basic Latin\n";
    std::ofstream(zToUTF8(dir.File(L"Unihan_Readings.txt"))) << "U+6C34\tkMandarin\tshu\xC7\x90\n";

    // The second argument asks for names and blocks too. With false, as further down, only the
    // Unihan tables are read.
    zSetCharacterDataSource(dir.Path(), true);
    EXPECT_FALSE(g_UnicodeDB.IsLoaded());
    // A lookup does not start the reading; only zWaitCharacterData or zStartCharacterDataLoad
    // does.
    EXPECT_EQ(zFindUnihanChar(0x6C34), nullptr);
    UnloadUnicodeDB();  // waits for a reading, begins none
    EXPECT_FALSE(g_UnicodeDB.IsLoaded());

    zWaitCharacterData();  // the first user reads it
    EXPECT_EQ(g_UnicodeDB.GetCharName(0x41), L"LATIN CAPITAL LETTER A");
    ASSERT_NE(g_UnicodeDB.GetBlockInfo(0x41), nullptr);
    EXPECT_EQ(g_UnicodeDB.GetBlockInfo(0x41)->sName, L"Basic Latin");
    ASSERT_NE(zFindUnihanChar(0x6C34), nullptr);
    EXPECT_EQ(zFindUnihanChar(0x6C34)->GetPinyin(), L"shu\u01D0");
    // Both parts are unloaded so that the next step starts empty and cannot pass on data left from
    // this one.
    UnloadUnicodeDB();
    UnloadUnihanDB();

    // Begun ahead of the first use, without the names (the reader's start): the Unihan tables only.
    zSetCharacterDataSource(dir.Path(), false);
    zStartCharacterDataLoad();
    zStartCharacterDataLoad();  // once begun, not begun again
    zWaitCharacterData();
    EXPECT_FALSE(g_UnicodeDB.IsLoaded());
    EXPECT_NE(zFindUnihanChar(0x6C34), nullptr);
    UnloadUnihanDB();
    EXPECT_EQ(zFindUnihanChar(0x6C34), nullptr);

    // Unloaded while the worker may still read (the program's exit): the reading is stopped or
    // done, nothing stays loaded, and the next user reads the data again, whole.
    zSetCharacterDataSource(dir.Path(), true);
    zStartCharacterDataLoad();
    // How far the worker has got is unknown here, so the checks below hold whether it was stopped
    // or had finished.
    UnloadUnicodeDB();
    UnloadUnihanDB();
    EXPECT_FALSE(g_UnicodeDB.IsLoaded());
    EXPECT_EQ(zFindUnihanChar(0x6C34), nullptr);
    // Unloading keeps the named source, so waiting again reads the files anew.
    zWaitCharacterData();
    EXPECT_EQ(g_UnicodeDB.GetCharName(0x41), L"LATIN CAPITAL LETTER A");
    EXPECT_NE(zFindUnihanChar(0x6C34), nullptr);
    UnloadUnicodeDB();
    UnloadUnihanDB();
}

// Users on several threads at once (a report on a worker beside a window): one reads, the others
// wait for it, and every one then sees the whole data.
TEST(CharacterData, UsersOnSeveralThreadsAtOnceAllSeeTheWholeData)
{
    TempDir dir;
    std::ofstream(zToUTF8(dir.File(L"UnicodeData.txt"))) << "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n";
    std::ofstream(zToUTF8(dir.File(L"Blocks.txt"))) << "0000..007F; Basic Latin\n";
    std::ofstream(zToUTF8(dir.File(L"Unihan_Readings.txt"))) << "U+6C34\tkMandarin\tshu\xC7\x90\n";
    for (bool aheadOnAWorker : {false, true}) {
        SCOPED_TRACE(aheadOnAWorker ? "begun on the worker first" : "read by the first user");
        zSetCharacterDataSource(dir.Path(), true);
        if (aheadOnAWorker)
            zStartCharacterDataLoad();
        // Counts the threads that saw everything; it is atomic because they increment it at the
        // same time.
        std::atomic<int> whole{0};
        std::vector<std::thread> users;
        for (int i = 0; i < 8; ++i)
            users.emplace_back([&whole] {
                zWaitCharacterData();
                const zsUnihanChar* han = zFindUnihanChar(0x6C34);
                // A thread counts only if name, block and Unihan entry are all there, so a wait
                // that returned too early shows as a total below 8.
                if (g_UnicodeDB.GetCharName(0x41) == L"LATIN CAPITAL LETTER A" && g_UnicodeDB.GetBlockInfo(0x41) &&
                    han && han->GetPinyin() == L"shu\u01D0")
                    ++whole;
            });
        // All threads must end before the total is read and the data they look at is unloaded.
        for (std::thread& t : users)
            t.join();
        EXPECT_EQ(whole, 8);
        UnloadUnicodeDB();
        UnloadUnihanDB();
    }
}

TEST(UnicodeDataFiles, CompressedCopiesAreReadAndDamagedOnesRefused)
{
    TempDir dir;
    const std::string text = "0000..007F; Basic Latin\n0080..00FF; Latin-1 Supplement\n";
    std::string packed(1024, '\0');
    // Goes in as the capacity of the buffer and comes back as the compressed length, to which the
    // buffer is then cut. For 55 bytes of text, 1024 leave ample room.
    unsigned size = static_cast<unsigned>(packed.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char*>(text.data()),
                                       static_cast<unsigned>(text.size()), 9, 0, 0), BZ_OK);
    packed.resize(size);
    std::ofstream(zToUTF8(dir.File(L"Blocks.txt.bz2")), std::ios::binary) << packed;
    // The folder is found under the plain file name although it holds only the .bz2 copy.
    EXPECT_EQ(zFindDataFolder(dir.Path(), L"/nonexistent", L"Blocks.txt"), dir.Path());
    zcUnicodeDatabase db;
    ASSERT_TRUE(db.LoadUnicodeBlocks(dir.Path()));
    EXPECT_EQ(db.GetBlockInfo(0xE9)->sName, L"Latin-1 Supplement");

    // Half of a compressed stream stands for a damaged file: the read must fail and not deliver
    // the part that could be unpacked.
    std::ofstream(zToUTF8(dir.File(L"UnicodeData.txt.bz2")), std::ios::binary) << packed.substr(0, packed.size() / 2);
    std::string bytes;
    EXPECT_FALSE(zReadDataFile(dir.Path(), L"UnicodeData.txt", bytes));
    EXPECT_FALSE(db.LoadUnicodeDB(dir.Path()));

    // A read told to stop ends without the data, plain or compressed.
    std::ofstream(zToUTF8(dir.File(L"Plain.txt")), std::ios::binary) << text;
    const std::atomic<bool> stop{true};
    // This same file loaded correctly above, so only the stop flag can make the read fail.
    EXPECT_FALSE(zReadDataFile(dir.Path(), L"Blocks.txt", bytes, &stop));
    EXPECT_FALSE(zReadDataFile(dir.Path(), L"Plain.txt", bytes, &stop));
    EXPECT_TRUE(zReadDataFile(dir.Path(), L"Plain.txt", bytes));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(zFindDataFolder(L"/nonexistent", L"/nonexistent2", L"Blocks.txt"), L"");
}

}  // namespace
