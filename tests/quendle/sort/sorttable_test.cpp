// The table-driven comparator: custom alphabet order, diacritic and case levels,
// punctuation, ignored characters, and sort keys that agree with comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quendle/sort/sorttable.h"

namespace {

// A small alphabet in which "b" comes before "a" and "c" has the variant "ç"; lower case
// sorts before upper case; "-" and "'" are punctuation.
zcSortTable MakeTable()
{
    zcSortTable::SSortTable primary(L"Primary"), secondary(L"Secondary"),
        punctuation(L"Punctuation"), caseLevel(L"Case");
    // The index is the rank within the level. All members of an entry share that rank, so "A",
    // "a", "Á" and "á" tie here and are told apart by later levels.
    EXPECT_TRUE(primary.InsertCharacter(0, L"b", {L"B", L"b"}));
    EXPECT_TRUE(primary.InsertCharacter(1, L"a", {L"A", L"a", L"Á", L"á"}));
    EXPECT_TRUE(primary.InsertCharacter(2, L"c", {L"C", L"c", L"Ç", L"ç"}));
    EXPECT_TRUE(primary.InsertCharacter(3, L"d", {L"D", L"d"}));
    // An entry without members takes rank 0, so the accented letters start at 1 and plain ones can
    // sort before them.
    secondary.InsertCharacter(0, L"+", {});
    secondary.InsertCharacter(1, L"á", {L"Á", L"á"});
    secondary.InsertCharacter(2, L"ç", {L"Ç", L"ç"});
    punctuation.InsertCharacter(0, L"+", {});
    punctuation.InsertCharacter(1, L"-", {L"-"});
    punctuation.InsertCharacter(2, L"'", {L"'"});
    caseLevel.InsertCharacter(0, L"+", {});
    caseLevel.InsertCharacter(1, L"L", {});
    caseLevel.InsertCharacter(2, L"U", {});
    // The 2 is the index of the "U" entry and the 1 below that of "L", which puts lower case
    // first. Inserting the entries in another order would make these numbers point elsewhere.
    for (const wchar_t* up : {L"B", L"A", L"Á", L"C", L"Ç", L"D"})
        caseLevel.AddCharacterForm(up, 2);
    for (const wchar_t* low : {L"b", L"a", L"á", L"c", L"ç", L"d"})
        caseLevel.AddCharacterForm(low, 1);

    zcSortTable table;
    // The order of these calls is the order in which levels are compared: a later level counts
    // only when the earlier ones tie.
    table.AddTable(primary);
    table.AddTable(secondary);
    table.AddTable(punctuation);
    table.AddTable(caseLevel);
    table.AddIgnoredCharacter(U'\u00B7');  // middle dot
    return table;
}

int Sign(int v) { return (v > 0) - (v < 0); }

struct PairCase {
    const wchar_t* a;
    const wchar_t* b;
    int expected;  // sign of Cmp(a, b)
    const char* why;
};

TEST(SortTable, DecidesEachLevelInTurn)
{
    const zcSortTable table = MakeTable();
    // For "ác" and "aç" the letters tie, then the accents are compared from the left: á against
    // plain a decides for a positive result before ç is reached. For "a-c" and "ad" the hyphen is
    // skipped at the letter level, so c before d settles it and punctuation is not consulted.
    const PairCase cases[] = {
        {L"b", L"a", -1, "custom alphabet: b before a"},
        {L"ba", L"ab", -1, "first letter decides"},
        {L"ad", L"ác", 1, "letters outrank diacritics"},
        {L"ac", L"ác", -1, "plain before accented"},
        {L"ác", L"aç", 1, "diacritics compared left to right: the first accent decides"},
        {L"a-c", L"ac", 1, "punctuation ignored at the letter levels, then decides"},
        {L"a-c", L"ad", -1, "punctuation does not outrank letters"},
        {L"a'c", L"a-c", 1, "punctuation order: - before '"},
        {L"Ac", L"ac", 1, "lower case first"},
        {L"Ac", L"ad", -1, "case does not outrank letters"},
        {L"a\u00B7c", L"ac", 1, "ignored character only breaks the final tie"},
        {L"a\u00B7c", L"ad", -1, "ignored character invisible to every level"},
        {L"ax", L"ad", 1, "unknown characters sort after the alphabet"},
        {L"ax", L"ay", -1, "unknown characters by code point"},
        {L"", L"b", -1, "empty first"},
        {nullptr, L"", 0, "null is empty"},
        {L"abc", L"abc", 0, "identical"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(table.Cmp(c.a, c.b)), c.expected) << c.why;
        // Swapping the arguments must flip the sign, as sorting algorithms require; equal pairs
        // stay 0.
        EXPECT_EQ(Sign(table.Cmp(c.b, c.a)), -c.expected) << c.why << " (reversed)";
    }
}

TEST(SortTable, SortKeysOrderLikeComparison)
{
    const zcSortTable table = MakeTable();
    // The words cover each level, an ignored character, unknown characters and the empty string.
    // All 17 are paired with one another and themselves, 289 pairs in total.
    const std::vector<std::wstring> words = {L"", L"a", L"A", L"á", L"b", L"ba", L"ab", L"a-b",
                                             L"a'b", L"ab\u00B7", L"abx", L"aç", L"Ç", L"dd",
                                             L"x", L"\U0001F600", L"bb-"};
    for (const auto& a : words)
        for (const auto& b : words) {
            // Keys are compared with no reference to the table, so every level and the final
            // tie-break must already be encoded in them.
            int byKey = table.GetSortKey(a.c_str()).compare(table.GetSortKey(b.c_str()));
            EXPECT_EQ(Sign(byKey), Sign(table.Cmp(a.c_str(), b.c_str())))
                << "keys disagree for a pair of " << words.size() << " words";
        }
}

TEST(SortTable, InsertShiftsLaterEntriesAndRefusesMultiCharacterMembers)
{
    zcSortTable::SSortTable level(L"Primary");
    level.InsertCharacter(0, L"a", {L"a"});
    level.InsertCharacter(0, L"z", {L"z"});     // z now first
    level.InsertCharacter(99, L"m", {L"m"});    // clamped to the end
    // A member must be exactly one character: "ch" has two and the empty string none. Both are
    // refused without taking a rank, so the count below stays at 3.
    EXPECT_FALSE(level.InsertCharacter(0, L"ch", {L"ch"}));
    EXPECT_FALSE(level.InsertCharacter(0, L"?", {L""}));
    ASSERT_EQ(level.GetNumEntries(), 3u);

    zcSortTable table;
    table.AddTable(level);
    // The ranks are now z 0, a 1, m 2, the reverse of the alphabet for z and a.
    EXPECT_LT(table.Cmp(L"z", L"a"), 0);
    EXPECT_LT(table.Cmp(L"a", L"m"), 0);
}

TEST(SortTable, WithoutLevelsItIsCodePointOrder)
{
    zcSortTable table;
    // B is U+0042 and a is U+0061, so without a case level upper case comes first.
    EXPECT_LT(table.Cmp(L"B", L"a"), 0);
    EXPECT_GT(table.Cmp(L"\U0001F600", L"\uFFFF"), 0);
}

}  // namespace
