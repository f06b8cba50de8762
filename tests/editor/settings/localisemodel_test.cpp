/*
 * Checks the logic behind a list of translations that can be filtered, sorted and edited. Each
 * test loads a small catalogue into its own engine, and the filter returns entry indices in
 * catalogue order. Sorting rearranges only that list of indices, so an entry keeps its number
 * while its row changes, and a lookup leads from one to the other. Further tests cover the text of
 * a list cell, the protected default catalogue and the copying of translations into another
 * engine.
 */
#include "editor/settings/localisemodel.h"

#include "quendle/loc/locengine.h"

#include <gtest/gtest.h>

namespace
{
/// A catalogue of keys, originals and translations in this order.
void Fill(zcLocalisationEngine& catalogue, const std::string& text)
{
    // The header line is added here so that the tests supply only entries. A failed load ends this
    // helper, not the test that called it.
    ASSERT_TRUE(catalogue.LoadLocStringsFromText("ZDLANG 1\n" + text, true, true));
}

// Expected results use the positions 0 to 4 in this order. A backslash followed by t or n is two
// characters here and becomes a real tab or line break on loading.
const char* const kCatalogue =
    "MENU_FILE\tFile\tDatei\n"
    "MENU_EDIT\tEdit\t\n"
    "MENU_FIND\tFind\tFinden\\tSuchen\n"
    "DIALOG_OK\tOK\tOK\n"
    "MENU_FILE_NEW\tNew file\tNeu\\nDatei\n";
} // namespace

TEST(LocaliseModel, ListCellsShowTabsAndLineBreaksEscaped)
{
    EXPECT_EQ(zMakeLocListText(L"a\tb\nc"), L"a\\tb\\nc");
    // A backslash is not escaped itself, so this text and a real tab look alike in the list.
    EXPECT_EQ(zMakeLocListText(L"\\t stays"), L"\\t stays");
    EXPECT_EQ(zMakeLocListText(L""), L"");
}

TEST(LocaliseModel, SortingPutsEmptyTranslationsAndPrefixesFirst)
{
    zcLocalisationEngine c;
    Fill(c, kCatalogue);
    std::vector<size_t> shown = zFilterLocEntries(c, L"");
    ASSERT_EQ(shown, (std::vector<size_t>{0, 1, 2, 3, 4}));
    zSortLocEntries(c, shown, LOCCOL_TRANSLATION);
    EXPECT_EQ(shown.front(), 1u) << "the empty translation first";
    EXPECT_EQ(shown, (std::vector<size_t>{1, 0, 2, 4, 3}));
    zSortLocEntries(c, shown, LOCCOL_KEY);
    EXPECT_EQ(shown, (std::vector<size_t>{3, 1, 0, 4, 2})) << "MENU_FILE before MENU_FILE_NEW: the prefix first";
    std::vector<size_t> again = shown;
    zSortLocEntries(c, again, LOCCOL_KEY);
    EXPECT_EQ(again, shown) << "sorting twice stays ascending";
    EXPECT_EQ(zCompareLocEntries(c, 0, 0, LOCCOL_ORIGINAL), 0);
    EXPECT_EQ(zCompareLocEntries(c, 0, 1, LOCCOL_ORIGINAL), 1) << "\"File\" after \"Edit\"";
    EXPECT_EQ(zCompareLocEntries(c, 1, 0, LOCCOL_ORIGINAL), -1);
}

TEST(LocaliseModel, TextsCompareAsUTF16UnitsSoASupplementaryCharacterSortsBeforeTheTopOfTheBasicPlane)
{
    zcLocalisationEngine c;
    Fill(c, "A\t\xF0\x9F\x98\x80\nB\t\xEF\xBD\x81\n");  // U+1F600 (two units, D83D ...) and U+FF41
    // By code point the order would be the reverse, 1F600 after FF41, and so would a plain
    // comparison where wchar_t has 32 bits.
    EXPECT_EQ(zCompareLocEntries(c, 0, 1, LOCCOL_ORIGINAL), -1) << "D83D comes before FF41 as UTF-16 units";
}

TEST(LocaliseModel, TheFilterLooksInKeysOriginalsAndTranslations)
{
    zcLocalisationEngine c;
    Fill(c, kCatalogue);
    struct Case { const wchar_t* filter; std::vector<size_t> shown; };
    // Upper and lower case differ, so "datei" finds nothing. The tab finds entry 2 because the
    // search runs on the loaded text and not on its escaped form.
    const Case cases[] = {
        {L"", {0, 1, 2, 3, 4}},  {L"MENU_FILE", {0, 4}}, {L"Find", {2}},
        {L"Datei", {0, 4}},      {L"\t", {2}},           {L"datei", {}},
        {L"nothing", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(zFilterLocEntries(c, k.filter), k.shown) << "filter \"" << k.filter << "\"";
}

TEST(LocaliseModel, AnEditedEntryIsFoundInItsRowAfterSortingAndFiltering)
{
    zcLocalisationEngine c;
    Fill(c, kCatalogue);
    std::vector<size_t> shown = zFilterLocEntries(c, L"MENU");
    zSortLocEntries(c, shown, LOCCOL_TRANSLATION);
    ASSERT_EQ(shown, (std::vector<size_t>{1, 0, 2, 4}));
    EXPECT_EQ(zRowOfLocEntry(shown, 2), 2);
    EXPECT_EQ(zRowOfLocEntry(shown, 1), 0);
    EXPECT_EQ(zRowOfLocEntry(shown, 3), -1) << "an entry the filter hides has no row";
}

// Only the file name counts, in any case and with or without its extension. A folder called
// English does not protect the file inside it.
TEST(LocaliseModel, TheDefaultCatalogueIsNeverSavedOver)
{
    for (const wchar_t* name : {L"English", L"english", L"ENGLISH", L"/home/u/English.lang", L"english.LANG"})
        EXPECT_TRUE(zIsDefaultCatalogueName(name)) << name;
    for (const wchar_t* name : {L"", L"French", L"/home/u/Englishx.lang", L"/home/English/Test.lang"})
        EXPECT_FALSE(zIsDefaultCatalogueName(name)) << name;
}

TEST(LocaliseModel, ApplyingSetsOnlyTranslatedKeysSoUntranslatedOnesStayEnglish)
{
    zcLocalisationEngine program;
    Fill(program, "MENU_FILE\tFile\nMENU_EDIT\tEdit\nMENU_FIND\tFind\n");
    zcLocalisationEngine catalogue;
    Fill(catalogue, kCatalogue);
    // Four entries have a translation and all are counted, although the program knows only two of
    // those keys.
    EXPECT_EQ(zApplyLocTranslations(catalogue, program), 4u);
    EXPECT_EQ(program.FindTranslation("MENU_FILE"), L"Datei");
    EXPECT_EQ(program.FindTranslation("MENU_EDIT"), L"Edit") << "an empty translation does not blank the text";
    EXPECT_EQ(program.FindTranslation("MENU_FIND"), L"Finden\tSuchen");
}
