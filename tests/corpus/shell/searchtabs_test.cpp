// The frame's search texts, tab labels, plug-in items, toolbar sizes and the automatic word
// search's tick.
#include <gtest/gtest.h>

#include <map>

#include "corpus/shell/autowordsearch.h"
#include "corpus/shell/searchtabs.h"

namespace {

using Strings = std::vector<std::wstring>;

// Feeds fixed inputs to the functions that split a search text, label the search tabs and plug-in
// items and size the toolbar boxes, then drives the automatic word search through recorded
// callbacks. The splitting, label and size tests are tables whose rows fix the edge values, so a
// changed limit shows up as a failing row. The word search tests hold state: each Tick is compared
// with the word kept from earlier ones, and FakeSearches records which searches that started or
// cleared, so the order of the calls matters.
TEST(SearchText, SplitsAtEveryHashAndSkipsEmptyParts)
{
    struct Case
    {
        const wchar_t* text;
        Strings queries;
        size_t parts;
    } cases[] = {
        {L"a#b", {L"a", L"b"}, 2},
        {L"a##b", {L"a", L"b"}, 3},
        {L"#", {}, 2},
        {L"", {}, 0},
        {L"house", {L"house"}, 1},
        {L"#house#", {L"house"}, 3},
        {L"a b#c.*d", {L"a b", L"c.*d"}, 2},
    };
    for (const Case& c : cases)
    {
        const zsSearchSplit split = zSplitSearchText(c.text, 0);
        EXPECT_EQ(split.queries, c.queries) << c.text;
        EXPECT_EQ(split.partCount, c.parts) << c.text;
        EXPECT_TRUE(split.leftOut.empty()) << c.text;
    }
}

TEST(SearchText, IsCutToTwoThousandCharacters)
{
    const std::wstring text = std::wstring(1999, L'x') + L"#" + std::wstring(100, L'y');
    ASSERT_EQ(text.size(), 2100u);
    const zsSearchSplit split = zSplitSearchText(text, 0);
    ASSERT_EQ(split.queries.size(), 1u);  // the hash at 2,000 ends the kept text
    EXPECT_EQ(split.queries[0], std::wstring(1999, L'x'));

    // Without a hash near the limit the cut falls inside a word, and the shortened word is still
    // searched for.
    const zsSearchSplit whole = zSplitSearchText(std::wstring(2100, L'z'), 0);
    ASSERT_EQ(whole.queries.size(), 1u);
    EXPECT_EQ(whole.queries[0].size(), 2000u);
}

TEST(SearchText, PartsBeyondTheHeldSearchesCapAreLeftOutAndNamed)
{
    std::wstring text;
    // The joined text has 795 digits and 300 hashes, 1,095 characters in all, so the cut at 2,000
    // plays no part and only the cap of 300 can drop the last number.
    for (int i = 1; i <= 301; ++i)
        text += (i > 1 ? L"#" : L"") + std::to_wstring(i);
    const zsSearchSplit fresh = zSplitSearchText(text, 0);
    EXPECT_EQ(fresh.queries.size(), 300u);
    EXPECT_EQ(fresh.queries.back(), L"300");
    EXPECT_EQ(fresh.leftOut, Strings{L"301"});

    // With 298 searches held there is room for two. The empty part between the hashes takes none
    // of it, so a and b fit and c is left out.
    const zsSearchSplit nearlyFull = zSplitSearchText(L"a##b#c", 298);
    EXPECT_EQ(nearlyFull.queries, (Strings{L"a", L"b"}));
    EXPECT_EQ(nearlyFull.leftOut, Strings{L"c"});

    const zsSearchSplit full = zSplitSearchText(L"a#b", 300);
    EXPECT_TRUE(full.queries.empty());
    EXPECT_EQ(full.leftOut, (Strings{L"a", L"b"}));
}

TEST(SearchTabLabel, CutsEscapesAndNumbersTheFirstTenTabs)
{
    // 39 characters stay whole. From 40 on a name is cut to 37 plus three dots, so it never shows
    // more than 40 before escaping.
    const std::wstring n39(39, L'n'), n40(40, L'n');
    struct Case
    {
        std::wstring name;
        size_t index;
        std::wstring expect;
    } cases[] = {
        {n39, 0, n39 + L" (Alt+F1)"},
        {n40, 1, std::wstring(37, L'n') + L"... (Alt+F2)"},
        {L"", 2, L"- (Alt+F3)"},
        {L"R&D", 3, L"R&&D (Alt+F4)"},
        {L"Haus", 9, L"Haus (Alt+F10)"},
        {L"Haus", 10, L"Haus"},
        {L"Haus", 11, L"Haus"},
        // the cut counts the name's own characters, before "&" is doubled
        {std::wstring(36, L'a') + L"&bcd", 0, std::wstring(36, L'a') + L"&&... (Alt+F1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSearchTabLabel(c.name, c.index), c.expect) << c.index;
}

TEST(ToolsPluginLabel, NumbersTheFirstTenAndListsAtMostThirtyTwo)
{
    // The key is the item's zero-based place: 0 to 8 get the digits 1 to 9, place 9 gets 0, and 10
    // to 31 have no digit. Outside 0 to 31 there is no label at all.
    const std::map<int, std::optional<std::wstring>> cases = {
        {0, L"&1. Tool"},   {8, L"&9. Tool"}, {9, L"&0. Tool"}, {10, L"Tool"},
        {31, L"Tool"},      {32, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [listed, expect] : cases)
        EXPECT_EQ(zToolsPluginLabel(L"Tool", listed), expect) << listed;
    EXPECT_EQ(zToolsPluginLabel(L"Find & replace", 1), L"&2. Find && replace");
}

TEST(SearchBoxSizes, ClampsWidthAndHeight)
{
    // The search box is held to 120 to 200. The word box gets half the requested width, not half
    // the clamped one, within 60 to 700: 1000 gives 200 and 500. Heights from 0 up are held to 12
    // to 100, while negative ones pass unchanged.
    struct Case
    {
        int width, height;
        int search, word, h;
    } cases[] = {
        {50, -1, 120, 60, -1},  {1000, 5, 200, 500, 12}, {5000, 500, 200, 700, 100},
        {250, 0, 200, 125, 12}, {250, 11, 200, 125, 12}, {250, 12, 200, 125, 12},
        {250, 100, 200, 125, 100}, {250, -7, 200, 125, -7}, {121, 30, 121, 60, 30},
    };
    for (const Case& c : cases)
    {
        const zsSearchBoxSize s = zSearchBoxSizes(c.width, c.height);
        EXPECT_EQ(s.searchWidth, c.search) << c.width;
        EXPECT_EQ(s.wordWidth, c.word) << c.width;
        EXPECT_EQ(s.height, c.h) << c.height;
    }
}

// A fake corpus: the searches asked for and cleared, in order.
struct FakeSearches
{
    // Ids count up from 100, so the first search is 100 and its successor 101.
    int next = 100;
    std::vector<std::wstring> asked;
    std::vector<int> cleared;
    // Both callbacks hold this object's address, so a copy of the struct would go on recording
    // into the original.
    zcAutoWordSearch tick{[this](int id) { cleared.push_back(id); },
                          [this](const std::wstring& text) {
                              asked.push_back(text);
                              return next++;
                          }};
};

TEST(AutoWordSearch, TheSameWordStartsOneSearch)
{
    FakeSearches f;
    EXPECT_EQ(f.tick.Tick(L"house"), L"house");
    // Surrounding blanks and line ends are trimmed before the comparison, so this is still the
    // same word.
    EXPECT_EQ(f.tick.Tick(L" house\n"), L"house");
    EXPECT_EQ(f.tick.Tick(L"house"), L"house");
    EXPECT_EQ(f.asked, Strings{L"house"});
    EXPECT_TRUE(f.cleared.empty());
    EXPECT_EQ(f.tick.GetSearchIds(), std::vector<int>{100});
}

TEST(AutoWordSearch, AChangedWordClearsTheSearchAndStartsAnother)
{
    FakeSearches f;
    f.tick.Tick(L"house");
    f.tick.Tick(L"Haus");
    EXPECT_EQ(f.asked, (Strings{L"house", L"Haus"}));
    EXPECT_EQ(f.cleared, std::vector<int>{100});
    EXPECT_EQ(f.tick.GetSearchIds(), std::vector<int>{101});
    f.tick.Tick(L"haus");  // case counts
    EXPECT_EQ(f.cleared, (std::vector<int>{100, 101}));
    EXPECT_EQ(f.asked.back(), L"haus");
}

TEST(AutoWordSearch, AnEmptyWordClearsAndAsksWithEmptyText)
{
    FakeSearches f;
    f.tick.Tick(L"house");
    // Blanks trim to an empty word, which differs from "house" and so counts as a change: search
    // 100 goes and one with empty text is asked for.
    EXPECT_EQ(f.tick.Tick(L"   "), L"");
    EXPECT_EQ(f.cleared, std::vector<int>{100});
    EXPECT_EQ(f.asked, (Strings{L"house", L""}));
}

TEST(AutoWordSearch, AFailedReadingChangesNothing)
{
    FakeSearches f;
    f.tick.Tick(L"house");
    // nullopt means that no word could be read, unlike an empty word, so the running search and
    // the remembered word both stay.
    EXPECT_EQ(f.tick.Tick(std::nullopt), std::nullopt);
    EXPECT_EQ(f.tick.GetLastWord(), L"house");
    // Had the failed reading wiped the remembered word, this tick would start a second search.
    f.tick.Tick(L"house");
    EXPECT_EQ(f.asked, Strings{L"house"});
    EXPECT_TRUE(f.cleared.empty());
}

} // namespace
