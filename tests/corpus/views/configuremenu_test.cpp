// The texts list's context-menu rules: selection by pattern, folder and tree, what the open
// commands hand to the desktop, the copied texts, and the names read from the clipboard.
#include "corpus/views/configuremenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// Checks the functions behind the texts list's context menu, which take a corpus and a set of row
// numbers and give back rows, joined text or lists of things to open. A row is the position at
// which a text was added, counted from 0, so the order of the AddText calls decides the expected
// numbers. The fixture points the global program folder into a temporary folder, because relative
// stored names are completed from it. Most tests walk a table of cases with EXPECT, so one failing
// case does not hide the next.
std::wstring W(const fs::path& p) { return zFromUTF8(p.string()); }

/// A corpus of texts whose names need not exist (selection by name and folder never looks).
class ConfigureMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder is a global shared by all tests in the process, so its old value is
        // kept here and put back in TearDown.
        m_saved = g_sAppPath;
        g_sAppPath = W(m_tmp.Path() / "app");
        fs::create_directories(m_tmp.Path() / "app");
    }
    void TearDown() override { g_sAppPath = m_saved; }

    // Creates the parent folders first, so names such as "t/0.txt" work without preparation. The
    // stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned.
    fs::path Write(const std::string& name, const std::string& bytes = "words")
    {
        const auto p = m_tmp.Path() / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Sets only the path and the address; the empty strings leave the other fields blank.
    CText* Add(const std::wstring& path, const std::wstring& url = L"")
    {
        return m_corpus.AddText(path, L"", L"", false, L"", L"", L"", L"", url);
    }

    TempFolder m_tmp;
    std::wstring m_saved;
    CCorpus m_corpus{nullptr, 0, L"c"};
};

// Selects the whole corpus: three texts give {0, 1, 2}, an empty corpus the empty set.
std::set<int> All(const CCorpus& corpus)
{
    std::set<int> rows;
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
        rows.insert(int(i));
    return rows;
}

}  // namespace

TEST(ConfigureMenuPattern, WildcardsKeepTheirMeaningAndEverythingElseMatchesItself)
{
    CCorpus corpus(nullptr, 0, L"c");
    // The index in this array is the row number expected below, so a new name belongs at the end.
    const wchar_t* names[] = {L"/c/x.txt",    L"/c/x.txt.bak", L"/c/xtxt",  L"/c/a+b(1).txt", L"/c/aab1.txt",
                              L"/c/a|b",      L"/c/a",         L"/c/[x]",   L"/c/x",          L"/c/a.html.txt",
                              L"/c/q^r$s",    L"/c/a{2}",      L"/c/aa",    L"/c/X.TXT"};
    for (auto n : names)
        corpus.AddText(n, L"", L"", false);
    // Several names are there to catch a pattern read as a regular expression: "a+b(1).txt" would
    // then take row 4, "aab1.txt", and "a{2}" row 12, "aa". Row 13, "X.TXT", shows that case is
    // ignored.
    struct Case
    {
        const wchar_t* pattern;
        std::set<int> rows;
    } cases[] = {
        {L"*.txt", {0, 1, 3, 4, 9, 13}},  // not anchored; "xtxt" has no full stop
        {L"a+b(1).txt", {3}},          // plus and parentheses are literal
        {L"a|b", {5}},                 // not an alternative
        {L"[x]", {7}},                 // not a class
        {L"q^r$s", {10}},
        {L"a{2}", {11}},               // not a repetition of "a"
        {L"*", All(corpus)},
        {L"x.t?t", {0, 1, 13}},        // the question mark is any one character
        {L"nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zRowsMatchingPattern(corpus, c.pattern), c.rows) << zToUTF8(c.pattern);
}

TEST(ConfigureMenuFolders, TreeTakesSubfoldersButNotFoldersSharingAPrefix)
{
    // Comparing only the beginnings of the strings would put "/c/ab" into "/c/a", so the match has
    // to end at a separator. The root "/" already ends with one and must still take in "/c/a/b".
    struct Case
    {
        const wchar_t* folder;
        const wchar_t* root;
        bool in;
    } cases[] = {
        {L"/c/a", L"/c/a", true},  {L"/c/a/b", L"/c/a", true}, {L"/c/ab", L"/c/a", false},
        {L"/c", L"/c/a", false},   {L"/c/a/b", L"/", true},    {L"/c/ab/c", L"/c/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zFolderInTree(c.folder, c.root), c.in) << zToUTF8(c.folder) << " in " << zToUTF8(c.root);
}

TEST_F(ConfigureMenu, SameFolderAndSameTreeAddTheTextsOfEverySelectedFolder)
{
    const wchar_t* names[] = {L"/c/a/1.txt", L"/c/ab/2.txt", L"/c/a/b/3.txt", L"/c/a/4.txt",
                              L"/d/5.txt",   L"/d/e/6.txt",  L"/c/7.txt"};
    for (auto n : names)
        Add(n);
    // Rows 0 and 4 lie in "/c/a" and "/d". With the tree, the first folder brings rows 0, 2 and 3
    // and the second rows 4 and 5, and the result is their union.
    struct Case
    {
        std::set<int> selected;
        bool tree;
        std::set<int> rows;
    } cases[] = {
        {{0}, false, {0, 3}},
        {{0}, true, {0, 2, 3}},           // "/c/ab" is not below "/c/a"
        {{0, 4}, false, {0, 3, 4}},       // two folders, both taken
        {{0, 4}, true, {0, 2, 3, 4, 5}},
        {{6}, true, {0, 1, 2, 3, 6}},
        {{99}, true, {}},                 // a row without a text selects nothing
        {{}, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zRowsInSameFolder(m_corpus, c.selected, c.tree), c.rows)
            << c.selected.size() << " " << c.tree;
}

TEST_F(ConfigureMenu, TextFolderOfStoredNamesIsAbsoluteFromTheProgramFolder)
{
    // Neither "texts" nor "b" exists below the program folder, so the expected folders cannot
    // depend on a look at the disk; ".." is resolved all the same. A file directly in the root
    // keeps "/" as its folder, not an empty string.
    const std::wstring app = g_sAppPath;
    struct Case
    {
        std::wstring stored, folder;
    } cases[] = {
        {L"texts/a.txt", app + L"/texts"},
        {L"a.txt", app},
        {L"texts/../b/a.txt", app + L"/b"},
        {L"/abs/dir/a.txt", L"/abs/dir"},
        {L"/a.txt", L"/"},
    };
    for (const auto& c : cases) {
        CText* text = Add(c.stored);
        ASSERT_NE(text, nullptr) << zToUTF8(c.stored);
        // Filled beforehand, so a call that returned true without writing the folder would be
        // noticed.
        std::wstring folder = L"left over";
        EXPECT_TRUE(zGetTextFolder(text, folder));
        EXPECT_EQ(folder, c.folder) << zToUTF8(c.stored);
    }
    std::wstring folder = L"left over";
    // Without a text the call fails and also empties the output, so no earlier folder stays
    // behind.
    EXPECT_FALSE(zGetTextFolder(nullptr, folder));
    EXPECT_EQ(folder, L"");
}

TEST_F(ConfigureMenu, CopiedPathsAndFoldersAreJoinedByCrLfWithoutATrailingSeparator)
{
    Add(L"/c/a/1.txt", L"http://one.example/");
    Add(L"/c/b/2.txt");
    Add(L"/c/a/3.txt", L"https://three.example/x");
    Add(L"rel/4.txt", L"http://one.example/");
    EXPECT_EQ(zSelectedPathsText(m_corpus, {0, 1, 2}), L"/c/a/1.txt\r\n/c/b/2.txt\r\n/c/a/3.txt");
    EXPECT_EQ(zSelectedPathsText(m_corpus, {3}), g_sAppPath + L"/rel/4.txt");
    // A std::set iterates in ascending order, so {2, 1, 0} is the same selection as {0, 1, 2}.
    // Rows 0 and 2 share "/c/a", which appears once.
    EXPECT_EQ(zSelectedFoldersText(m_corpus, {2, 1, 0}), L"/c/a\r\n/c/b");  // each folder once
    // The second text has no address; the repeated address of the fourth is kept, in row order.
    EXPECT_EQ(zSelectedURLsText(m_corpus, {0, 1, 2, 3}),
              L"http://one.example/\r\nhttps://three.example/x\r\nhttp://one.example/");
    // An empty selection and a row beyond the four texts both give an empty string, with no stray
    // separator.
    for (const std::set<int>& none : {std::set<int>{}, std::set<int>{42}}) {
        EXPECT_EQ(zSelectedPathsText(m_corpus, none), L"");
        EXPECT_EQ(zSelectedFoldersText(m_corpus, none), L"");
        EXPECT_EQ(zSelectedURLsText(m_corpus, none), L"");
    }
}

TEST_F(ConfigureMenu, OnlyWebAddressesAreOpenedAndEachOnce)
{
    const wchar_t* urls[] = {L"http://a.example/", L"https://b.example/p?q=1", L"http://a.example/",
                             L"file:///etc/passwd", L"/home/u/x.html",   L"javascript:alert(1)",
                             L"HTTPS://C.EXAMPLE/", L"http://",          L"http:///x",
                             L"http://a b.example/"};
    int i = 0;
    for (auto u : urls)
        Add(L"/c/" + std::to_wstring(i++) + L".txt", u);
    const zsOpenList list = zSelectedURLsToOpen(m_corpus, All(m_corpus));
    // The expected order is that of the character codes, not of the rows: "H" sorts before "h", so
    // the address added seventh comes first. The scheme is recognised in capitals and the spelling
    // is kept.
    EXPECT_EQ(list.asOpen, (std::vector<std::wstring>{L"HTTPS://C.EXAMPLE/", L"http://a.example/",
                                                       L"https://b.example/p?q=1"}));
    // Of ten addresses, four are accepted, one of them a repeat. The six refused are the file
    // address, the bare path, the script, the two without a host and the one with a blank in its
    // host.
    EXPECT_EQ(list.asRefused.size(), 6u);
    EXPECT_NE(std::find(list.asRefused.begin(), list.asRefused.end(), L"file:///etc/passwd"), list.asRefused.end());
}

TEST_F(ConfigureMenu, TwentyAndTwentyOneDistinctAddressesAreCountedOnceEach)
{
    // The remainder gives text 20 the host "h0" again, so 21 texts carry 20 different addresses.
    for (int i = 0; i < 21; ++i)
        Add(L"/c/" + std::to_wstring(i) + L".txt", L"http://h" + std::to_wstring(i % 20) + L".example/");
    EXPECT_EQ(zSelectedURLsToOpen(m_corpus, All(m_corpus)).asOpen.size(), 20u);  // one repeated
    Add(L"/c/x.txt", L"http://h20.example/");
    // The function sets no limit of its own here: the twenty-first address is returned like the
    // others.
    EXPECT_EQ(zSelectedURLsToOpen(m_corpus, All(m_corpus)).asOpen.size(), 21u);
}

TEST_F(ConfigureMenu, OpeningTakesExistingRegularFilesUpToTheLimitAndRefusesPrograms)
{
    std::vector<fs::path> files;
    for (int i = 0; i < 15; ++i)
        files.push_back(Write("t/" + std::to_string(i) + ".txt"));
    const fs::path script = Write("t/run.sh", "#!/bin/sh\n");
    fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
    // This file gets no execute permission, unlike the script, so it has to be refused on other
    // grounds.
    const fs::path launcher = Write("t/go.desktop", "[Desktop Entry]\n");
    fs::create_directories(m_tmp.Path() / "t/dir.txt");
    // The four rows that cannot be opened come first, so they would use up part of the limit of 12
    // if they were counted.
    Add(W(script));                        // row 0
    Add(W(launcher));                      // row 1
    Add(W(m_tmp.Path() / "t/gone.txt"));   // row 2
    Add(W(m_tmp.Path() / "t/dir.txt"));    // row 3
    for (const auto& f : files)
        Add(W(f));
    const zsOpenList list = zSelectedFilesToOpen(m_corpus, All(m_corpus), false, 12);
    ASSERT_EQ(list.asOpen.size(), 12u);
    // Files 0 to 11 are expected in row order; sorting by name would put "10.txt" before "2.txt".
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(list.asOpen[i], W(files[i]));
    // Only the programs are reported as refused. The missing file, the folder and the three files
    // beyond the limit appear in neither list.
    EXPECT_EQ(list.asRefused, (std::vector<std::wstring>{W(script), W(launcher)}));
}

TEST_F(ConfigureMenu, OpeningTheTextFileTakesTheConvertedCopyOfADocument)
{
    const fs::path html = Write("d/a.html", "<p>x</p>");
    const fs::path copy = Write("cache/a.txt");
    const fs::path plain = Write("d/b.txt");
    CText* converted = Add(W(html));
    Add(W(Write("d/c.html", "<p>y</p>")));  // not converted yet: nothing to open
    Add(W(plain));
    converted->SetConvertedFilename(W(copy));
    // With true, the first document is replaced by its copy, the second is left out and the plain
    // text stands for itself. With false, all three sources are taken.
    EXPECT_EQ(zSelectedFilesToOpen(m_corpus, All(m_corpus), true, 12).asOpen,
              (std::vector<std::wstring>{W(copy), W(plain)}));
    EXPECT_EQ(zSelectedFilesToOpen(m_corpus, All(m_corpus), false, 12).asOpen.size(), 3u);
}

TEST(ConfigureMenuClipboard, NamesAreSplitAtEveryLineEndAndBlankLinesDropped)
{
    // CR and LF each end a line, and the empty piece between the two of a pair is dropped, so
    // either order of them gives the same names. A line of two blanks also counts as blank, while
    // a blank inside a path is kept.
    struct Case
    {
        const wchar_t* text;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"a\r\nb", {L"a", L"b"}},
        {L"a\n\rb", {L"a", L"b"}},
        {L"a\nb\rc", {L"a", L"b", L"c"}},
        {L"\r\n\r\na\r\n\r\n  \r\nb\n\n", {L"a", L"b"}},
        {L"/with space/x.txt", {L"/with space/x.txt"}},
        {L"", {}},
        {L"\n\r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSplitClipboardNames(c.text), c.names) << zToUTF8(c.text);
}
