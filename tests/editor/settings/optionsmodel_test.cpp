/*
 * Checks the conversions between stored settings and what an options dialog shows: the backup
 * interval, the choice of language, the list of font items, and the font size and face. The
 * functions take plain values and return plain values, so no fixture or settings are needed. Where
 * a function returns a position in a list, -1 means that nothing is selected.
 */
#include "editor/settings/optionsmodel.h"

#include <gtest/gtest.h>

TEST(OptionsModel, TheIntervalIsTypedInWholeMinutesFromOneToADay)
{
    struct Case { const wchar_t* text; bool accepted; uint32_t seconds; };
    const Case cases[] = {
        {L"15", true, 900},   {L"1", true, 60},     {L"1440", true, 86400}, {L" 60 ", true, 3600},
        {L"abc", false, 0},   {L"0", false, 0},     {L"1441", false, 0},    {L"", false, 0},
        {L"-5", false, 0},    {L"1.5", false, 0},   {L"15m", false, 0},     {L"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 7, which no accepted text produces, so the check can tell a value left alone
        // from one that was written. The longest number does not fit into 32 bits and must be
        // refused, not wrapped round into the range.
        uint32_t seconds = 7;
        EXPECT_EQ(zParseBackupIntervalMinutes(c.text, seconds), c.accepted) << "text \"" << c.text << "\"";
        EXPECT_EQ(seconds, c.accepted ? c.seconds : 7u) << "a refused text leaves the value: \"" << c.text << "\"";
    }
    EXPECT_EQ(zBackupIntervalText(900), L"15");
    EXPECT_EQ(zBackupIntervalText(3600), L"60");
}

TEST(OptionsModel, TheLanguageChoiceListsProgramCataloguesThenTheUsersSortedAndSelectsTheLastMatch)
{
    const std::vector<std::wstring> program{L"Welsh", L"English", L"French"};
    const std::set<std::wstring> user{L"/home/u/z.lang", L"/home/u/a.lang"};
    zsCatalogueChoice choice = zBuildCatalogueChoice(program, user, L"French");
    // The program's catalogues keep the order given, with Welsh first, while the user's come
    // sorted because they arrive in a std::set.
    EXPECT_EQ(choice.asItems,
              (std::vector<std::wstring>{L"Welsh", L"English", L"French", L"/home/u/a.lang", L"/home/u/z.lang"}));
    EXPECT_EQ(choice.nProgramCatalogues, 3u);
    EXPECT_EQ(choice.nSelected, 2);
    // Three program catalogues take positions 0 to 2, so 3 is the first of the user's. Positions
    // outside the list give an empty name.
    EXPECT_EQ(zCatalogueOfChoice(choice, 3), L"/home/u/a.lang");
    EXPECT_EQ(zCatalogueOfChoice(choice, -1), L"");
    EXPECT_EQ(zCatalogueOfChoice(choice, 9), L"");

    EXPECT_EQ(zBuildCatalogueChoice(program, user, L"french").nSelected, -1) << "case counts";
    EXPECT_EQ(zBuildCatalogueChoice(program, user, L"").nSelected, 1) << "the built-in English is the English item";
    // Only an item named English stands for the built-in language. A user's path that ends in that
    // word does not.
    EXPECT_EQ(zBuildCatalogueChoice({L"French"}, {L"/u/English"}, L"").nSelected, -1);
    EXPECT_EQ(zBuildCatalogueChoice(program, user, L"Basque").nSelected, -1);
    EXPECT_EQ(zBuildCatalogueChoice(program, user, L"/home/u/z.lang").nSelected, 4);
    // A user catalogue named like a program catalogue: the last of the matches.
    EXPECT_EQ(zBuildCatalogueChoice({L"French", L"X"}, {L"French"}, L"French").nSelected, 2);
}

namespace
{
SUIConfigItem Item(const wchar_t* group, const wchar_t* name)
{
    SUIConfigItem item;
    item.sCategory = group;
    item.sName = name;
    return item;
}
} // namespace

TEST(OptionsModel, FontRowsPutItemsWithoutGroupFirstThenEachGroupWithIndentedItems)
{
    const std::vector<SUIConfigItem> startup{Item(L"", L"Default"), Item(L"Section window", L"Tree view"),
                                             Item(L"Section window", L"Entry list")};
    const std::vector<zsFontListRow> rows = zBuildFontListRows(startup);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sText, L"Default");
    EXPECT_EQ(rows[0].nItem, 0);
    EXPECT_EQ(rows[1].sText, L"Section window");
    // A heading has no item behind it, hence -1. In the other rows nItem is the position in the
    // input, not the row, so a click can be traced back after regrouping.
    EXPECT_EQ(rows[1].nItem, -1);
    EXPECT_EQ(rows[2].sText, L"    Tree view");
    EXPECT_EQ(rows[2].nItem, 1);
    EXPECT_EQ(rows[3].sText, L"    Entry list");
    EXPECT_EQ(rows[3].nItem, 2);

    // Groups in order of first appearance; an item without a group late in the list still comes first.
    const std::vector<SUIConfigItem> mixed{Item(L"B", L"b1"), Item(L"A", L"a1"), Item(L"", L"free"),
                                           Item(L"B", L"b2"), Item(L"b", L"other case")};
    std::vector<std::wstring> texts;
    std::vector<int> items;
    for (const zsFontListRow& row : zBuildFontListRows(mixed)) {
        texts.push_back(row.sText);
        items.push_back(row.nItem);
    }
    // "free" stands third in the input but comes first, and b2 joins b1 under the one heading B.
    // Group names differ by case, so "b" gets a heading of its own.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"free", L"B", L"    b1", L"    b2", L"A", L"    a1", L"b",
                                                L"    other case"}));
    EXPECT_EQ(items, (std::vector<int>{2, -1, 0, 3, -1, 1, -1, 4}));
    EXPECT_TRUE(zBuildFontListRows({}).empty());
}

TEST(OptionsModel, TheSizeChoiceShowsWholePointsAndNothingForASizeItLacks)
{
    const std::vector<std::wstring>& entries = zFontSizeEntries();
    // One empty entry and the whole sizes from 6 to 24 make 20.
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.front(), L"");
    EXPECT_EQ(entries[1], L"6");
    EXPECT_EQ(entries.back(), L"24");
    struct Case { float size; const wchar_t* shown; };
    // Sizes are cut to whole points and not rounded, so 24.9 shows 24. 0.5 becomes 0 and selects
    // the empty entry, whereas 3, 25 and 30 are whole sizes missing from the list.
    const Case cases[] = {{8.5f, L"8"}, {6.0f, L"6"}, {24.9f, L"24"}, {0.0f, L""}, {0.5f, L""},
                          {30.0f, nullptr}, {25.0f, nullptr}, {3.0f, nullptr}};
    for (const Case& c : cases) {
        const int index = zFontSizeEntryIndex(c.size);
        if (!c.shown)
            EXPECT_EQ(index, -1) << "size " << c.size << " selects no entry";
        else {
            // Stops the test before a negative index is cast to size_t and used on the vector.
            ASSERT_GE(index, 0) << "size " << c.size;
            EXPECT_EQ(entries[static_cast<size_t>(index)], c.shown) << "size " << c.size;
        }
    }
    EXPECT_EQ(zFontSizeOfEntry(L"14"), 14.0f);
    EXPECT_EQ(zFontSizeOfEntry(L""), 0.0f);
}

TEST(OptionsModel, AFaceThatIsNotInstalledSelectsNoEntry)
{
    const std::vector<std::wstring> faces{L"DejaVu Sans", L"Liberation Serif"};
    EXPECT_EQ(zFontFaceEntryIndex(L"", faces), 0);
    // The empty entry takes position 0, so each face sits one place further down than in the
    // vector.
    EXPECT_EQ(zFontFaceEntryIndex(L"Liberation Serif", faces), 2);
    EXPECT_EQ(zFontFaceEntryIndex(L"Arial", faces), -1);
    EXPECT_EQ(zFontFaceEntryIndex(L"dejavu sans", faces), -1) << "faces compare exactly";
}

TEST(OptionsModel, TheBuiltInEnglishAndTheEnglishCatalogueAreOneLanguage)
{
    struct Case { const wchar_t* a; const wchar_t* b; bool same; };
    // English matches in any case and equals the empty name, but other names are compared exactly.
    // A path to an English file is a separate catalogue here.
    const Case cases[] = {{L"", L"English", true}, {L"english", L"", true}, {L"French", L"French", true},
                          {L"French", L"french", false}, {L"", L"French", false}, {L"/u/English.lang", L"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(zSameCatalogue(c.a, c.b), c.same) << "\"" << c.a << "\" and \"" << c.b << "\"";
}
