// The section search and its results page on a dictionary built in code: counting, duplicates
// through sorted rows, cancelling, bad expressions, the field breakdown, the page's links and its
// marked matches.
#include "editor/section/sectionsearch.h"

#include <gtest/gtest.h>

#include "Shared/htmlview/entryhtml.h"
#include "editor/shell/formattedexports.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Fixture with six entries: rows 0 to 4 are apple, apricot, bread, cherry and grape, each with the
// translation "vrug", and row 5 is stone with "klip". The counts and marks expected below rest on
// these words, so another entry or translation changes them.
class SectionSearch : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        zRegisterFormattedExporters();  // the program's formatted walk renders the result entries
        for (const wchar_t* w : {L"apple", L"apricot", L"bread", L"cherry", L"grape"})
            rows.push_back(EntryWithTEs(en, w, {L"vrug"}));
        rows.push_back(EntryWithTEs(en, L"stone", {L"klip"}));
    }
    // nCount is fixed when Source() is called, while entryAt reads rows later through this. A test
    // therefore changes rows first and asks for a source afterwards, and the source must not
    // outlive the fixture.
    zsSearchSource Source()
    {
        zsSearchSource source;
        source.nCount = rows.size();
        source.entryAt = [this](size_t i) { return rows[i]; };
        return source;
    }
    std::vector<zcEntry*> rows;
};

// Seven rows hold six entries, as apple is there twice. The repeated row may add neither an entry
// nor a match, so both counts for "^ap" stay at 2: apple and apricot.
TEST_F(SectionSearch, RegularExpressionCountsEntriesAndMatchesOnce)
{
    zsSectionSearchOptions options;
    options.bRegEx = true;
    rows.push_back(rows[0]);  // a second row of the same entry (sorted by an attribute)
    zsSectionSearchResults hits;
    std::wstring error;
    EXPECT_EQ(zRunSectionSearch(L"^ap", options, zsSearchFields(), false, doc->GetDTD(), Source(), hits, error),
              SECTIONSEARCH_DONE);
    ASSERT_EQ(hits.nMatchedEntries, 2);
    EXPECT_EQ(hits.aItems[0].first, rows[0]->GetID());
    EXPECT_EQ(hits.aItems[1].first, rows[1]->GetID());
    EXPECT_EQ(hits.nMatches, 2);
    EXPECT_EQ(hits.sSearchText, L"^ap");
    // Every place in an entry counts: "vrug" once in each of five entries.
    EXPECT_EQ(zRunSectionSearch(L"vrug", zsSectionSearchOptions(), zsSearchFields(), false, doc->GetDTD(), Source(),
                                hits, error),
              SECTIONSEARCH_DONE);
    // Five and not seven: a run starts the results afresh instead of adding to the two entries
    // found before.
    EXPECT_EQ(hits.nMatchedEntries, 5);
}

TEST_F(SectionSearch, BadExpressionSearchesNothingAndSaysWhy)
{
    zsSectionSearchOptions options;
    options.bRegEx = true;
    zsSectionSearchResults hits;
    // Stands for the count of an earlier search; the failed run has to set it back to 0, so that
    // old hits do not pass for hits of the new expression.
    hits.nMatchedEntries = 9;
    std::wstring error;
    EXPECT_EQ(zRunSectionSearch(L"a[", options, zsSearchFields(), false, doc->GetDTD(), Source(), hits, error),
              SECTIONSEARCH_BAD_EXPRESSION);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(hits.nMatchedEntries, 0);
    // The same text without the expression option is plain text and fine.
    EXPECT_TRUE(zCheckSearchExpression(L"a[", zsSectionSearchOptions(), error));
    int matched = 0;
    // The walk that hands matches to a callback must also reject the expression before its first
    // match.
    EXPECT_EQ(zForEachSearchMatch(L"a[", options, zsSearchFields(), false, Source(),
                                  [&](zcEntry*, std::vector<zsSearchResult>&) { ++matched; }, error),
              SECTIONSEARCH_BAD_EXPRESSION);
    EXPECT_EQ(matched, 0);
}

TEST_F(SectionSearch, CancelStopsAndEmptyTextDoesNothing)
{
    zsSearchSource source = Source();
    // Returning false stops the search. The letter "a" is in apple, apricot, bread and grape, so a
    // full run would find at least four entries, and the bound of 2 below tells a stopped run from
    // a full one.
    source.progress = [](size_t done, size_t) { return done < 2; };
    zsSectionSearchResults hits;
    std::wstring error;
    EXPECT_EQ(zRunSectionSearch(L"a", zsSectionSearchOptions(), zsSearchFields(), false, doc->GetDTD(), source, hits,
                                error),
              SECTIONSEARCH_CANCELLED);
    EXPECT_LE(hits.nMatchedEntries, 2);
    // Empty text has a result of its own, so it cannot be taken for a finished search without
    // hits.
    EXPECT_EQ(zRunSectionSearch(L"", zsSectionSearchOptions(), zsSearchFields(), false, doc->GetDTD(), Source(), hits,
                                error),
              SECTIONSEARCH_NOTHING);
}

TEST_F(SectionSearch, BreakdownCountsTextPerElementAndFieldRowsRestrict)
{
    zsSectionSearchResults hits;
    std::wstring error;
    // The fourth argument asks for the breakdown; "klip" stands in one TE, hence the counts of 1.
    zRunSectionSearch(L"klip", zsSectionSearchOptions(), zsSearchFields(), true, doc->GetDTD(), Source(), hits, error);
    EXPECT_EQ(hits.nTextMatches, 1);
    EXPECT_EQ(hits.mapElementTextCounts[Elem(L"TE")], 1);
    EXPECT_FALSE(hits.mapAttributeCounts.empty());  // every attribute set up with 0

    // Only the lemma sign's field: the translation text is no longer searched.
    std::vector<zsFieldListItem> rows;
    zsFieldListItem general;
    general.m_nType = zsFieldListItem::TEXT;
    // The unchecked TEXT row is what switches bTextNodes off. The lemma sign stays searched
    // without a row here, so "stone" is still found below while "klip" is not.
    general.m_bChecked = false;
    // This local rows hides the fixture's member, but Source() is a member function and still
    // reads the entries.
    rows.push_back(general);
    const zsSearchFields fields = zFieldsFromFieldRows(rows);
    EXPECT_FALSE(fields.bTextNodes);
    zRunSectionSearch(L"klip", zsSectionSearchOptions(), fields, false, doc->GetDTD(), Source(), hits, error);
    EXPECT_EQ(hits.nMatchedEntries, 0);
    EXPECT_EQ(zRunSectionSearch(L"stone", zsSectionSearchOptions(), fields, false, doc->GetDTD(), Source(), hits, error),
              SECTIONSEARCH_DONE);
    EXPECT_EQ(hits.nMatchedEntries, 1);
}

// A start before or behind the 40 hits leads back to the first page instead of to an empty one.
// The page size is held between 1 and 50000, so a page has room for at least one entry.
TEST(SectionSearchPage, StartFromLinkAndPerPage)
{
    EXPECT_EQ(zResultsStartFromLink(99, 40), 0);
    EXPECT_EQ(zResultsStartFromLink(20, 40), 20);
    EXPECT_EQ(zResultsStartFromLink(-1, 40), 0);
    EXPECT_EQ(zClampResultsPerPage(0), 1);
    EXPECT_EQ(zClampResultsPerPage(-5), 1);
    EXPECT_EQ(zClampResultsPerPage(100000), 50000);
}

// The arguments after the string are the first hit shown, the hits per page and the total. At 200
// a page, 250 hits make two pages. A link carries the offset of its page's first hit, not the page
// number, so page 2 is SEARCH_RESULTS_PAGE:200.
TEST(SectionSearchPage, NavigationBar)
{
    std::string out;
    zAppendResultsPageNav(out, 0, 200, 200, L"/data");
    EXPECT_TRUE(out.empty());  // one page: no bar

    zAppendResultsPageNav(out, 0, 200, 250, L"/data");
    EXPECT_NE(out.find("Showing 1 - 200"), std::string::npos);
    EXPECT_NE(out.find(" &nbsp;1&nbsp;"), std::string::npos);
    EXPECT_NE(out.find("SEARCH_RESULTS_PAGE:200\">&nbsp;2&nbsp;</a>"), std::string::npos);
    EXPECT_EQ(out.find("SEARCH_RESULTS_PAGE:0\""), std::string::npos);  // no first or previous link

    // 1000 pages: 1..16, tens up to 60, then hundreds, and the last.
    out.clear();
    zAppendResultsPageNav(out, 0, 1, 1000, L"/data");
    // The characters around the number belong to the searched text, so that 16 is not found inside
    // a longer number such as 160.
    for (int page : {2, 16, 20, 30, 60, 100, 900, 1000})
        EXPECT_NE(out.find(">" + std::to_string(page) + "</a>"), std::string::npos) << page;
    for (int page : {17, 61, 150})
        EXPECT_EQ(out.find(">" + std::to_string(page) + "</a>"), std::string::npos) << page;
}

TEST_F(SectionSearch, ResultsPageListsEntriesWithTagsAndActions)
{
    zsSectionSearchResults hits;
    std::wstring error;
    zsSectionSearchOptions options;
    options.bRegEx = true;
    zRunSectionSearch(L"^(apple|bread)$", options, zsSearchFields(), false, doc->GetDTD(), Source(), hits, error);
    ASSERT_EQ(hits.nMatchedEntries, 2);
    zsFormatSettings format;
    zsResultsPageInput input;
    // The input keeps the address of hits, so the changes made to hits further down show in the
    // next page without setting the pointer again.
    input.pHits = &hits;
    input.pLanguage = en;
    input.pFormat = &format;
    input.isTagged = [this](zcEntry* e) { return e == rows[2]; };
    input.sDataFolder = L"/data";
    const std::string page = zBuildSearchResultsPage(input);
    EXPECT_NE(page.find("apple"), std::string::npos);
    EXPECT_NE(page.find("bread"), std::string::npos);
    EXPECT_EQ(page.find("cherry"), std::string::npos);
    EXPECT_NE(page.find("zedra://SEARCH_TAG_ALL/"), std::string::npos);
    EXPECT_NE(page.find("zedra://SEARCH_AS_FILTER_HIDE/"), std::string::npos);
    EXPECT_NE(page.find("id=\"srs" + std::to_string(rows[0]->GetID()) + "\""), std::string::npos);
    // Class and id are looked for as one string, so the tagged class must stand on the row of
    // bread and not just somewhere on the page.
    EXPECT_NE(page.find(" class=\"tagged\" valign=center id=\"srs" + std::to_string(rows[2]->GetID())), std::string::npos);
    EXPECT_NE(page.find("zedra://L:" + std::to_string(rows[0]->GetID()) + "/"), std::string::npos);

    // An entry deleted since the search is a thin empty row; the search text is escaped.
    hits.aItems.emplace_back(999999u, std::vector<zsSearchPlace>());
    // The page shows the search text, and this one would become a working link if it were written
    // out as it is.
    hits.sSearchText = L"<a href=\"zedra://UI_CMD:1\">";
    const std::string later = zBuildSearchResultsPage(input);
    EXPECT_NE(later.find("font-size:3pt"), std::string::npos);
    EXPECT_EQ(later.find("<a href=\"zedra://UI_CMD:1\">"), std::string::npos);

    // Before any search: head and actions, no results line.
    zsSectionSearchResults none;
    input.pHits = &none;
    const std::string empty = zBuildSearchResultsPage(input);
    EXPECT_NE(empty.find("SEARCH_TAG_ALL"), std::string::npos);
    EXPECT_EQ(empty.find("srs"), std::string::npos);
}
} // namespace

namespace
{
// The rendered page's marked texts, in page order.
std::vector<std::string> MarkedTexts(const std::string& page)
{
    std::vector<std::string> out;
    const std::string open = "<span class=\"zdhl\"";
    // Each search goes on one character behind the last mark, which gives page order. The opening
    // text ends before the style attribute, so the marked text starts only after the next '>'.
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t text = page.find('>', at) + 1;
        out.push_back(page.substr(text, page.find("</span>", text) - text));
    }
    return out;
}

TEST_F(SectionSearch, ResultsPageMarksEveryMatchInItsEntry)
{
    struct Case
    {
        const wchar_t* text;
        bool regex;
        std::vector<std::string> marked;
    };
    // The marks are expected in row order, repeats included. A run of letters is one match: "p+"
    // gives "pp" for apple, not "p" twice.
    const Case cases[] = {
        {L"PRIC", false, {"pric"}},               // the place as stored, whatever case was typed
        {L"r[ae]", true, {"re", "ra"}},           // bread, grape: one place in each
        {L"p+", true, {"pp", "p", "p", "p"}},     // apple, apricot, grape, the equivalent klip
        {L"vrug", false, {"vrug", "vrug", "vrug", "vrug", "vrug"}},  // in the equivalents too
    };
    zsFormatSettings format;
    zsResultsPageInput input;
    input.pLanguage = en;
    input.pFormat = &format;
    for (const Case& c : cases) {
        zsSectionSearchOptions options;
        options.bRegEx = c.regex;
        options.bSearchLists = false;
        zsSectionSearchResults hits;
        std::wstring error;
        ASSERT_EQ(zRunSectionSearch(c.text, options, zsSearchFields(), false, doc->GetDTD(), Source(), hits, error),
                  SECTIONSEARCH_DONE);
        // hits is new in each pass while input lives on, so the pointer must be set again before
        // the page is built.
        input.pHits = &hits;
        const std::string page = zBuildSearchResultsPage(input);
        EXPECT_EQ(MarkedTexts(page), c.marked) << zToUTF8(c.text);
        // The whole opening tag is compared, since MarkedTexts looks only at the class and would
        // miss a changed colour or border.
        EXPECT_NE(page.find("<span class=\"zdhl\" style=\"color:#3C331C;background-color:#73D69B;border-bottom:1px "
                            "dotted #FFFF00;\">"),
                  std::string::npos)
            << zToUTF8(c.text);
    }
}

TEST_F(SectionSearch, ResultsPageWithoutKeptPlacesShowsTheEntryUnmarked)
{
    // Past the entries whose places are kept, and for a place in another entry, nothing is marked.
    zsSectionSearchResults hits;
    std::wstring error;
    zRunSectionSearch(L"stone", zsSectionSearchOptions(), zsSearchFields(), false, doc->GetDTD(), Source(), hits, error);
    ASSERT_EQ(hits.aItems.size(), 1u);
    // Copied before the next line empties the list. The place belongs to stone and is then given
    // to apple, so the page has one entry without places and one with a foreign place, and must
    // show both.
    const zsSearchPlace elsewhere = hits.aItems[0].second.at(0);
    hits.aItems[0].second.clear();
    hits.aItems.emplace_back(rows[0]->GetID(), std::vector<zsSearchPlace>{elsewhere});
    zsFormatSettings format;
    zsResultsPageInput input;
    input.pHits = &hits;
    input.pLanguage = en;
    input.pFormat = &format;
    const std::string page = zBuildSearchResultsPage(input);
    EXPECT_NE(page.find("stone"), std::string::npos);
    EXPECT_NE(page.find("apple"), std::string::npos);
    EXPECT_TRUE(MarkedTexts(page).empty());
}

} // namespace

TEST(SearchQuicksetFilter, SwitchesAreOnOnlyForPositiveValuesAndClearSettingsSearchesNothing)
{
    for (int index = 0; index < zSEARCH_SHORTCUT_CLEAR_MAX; ++index) {
        SCOPED_TRACE(index);
        std::wstring expectedText;
        int regex = 0, wholeWord = 0, caseSensitive = 0;
        ASSERT_TRUE(zGetSearchShortcut(index, expectedText, regex, wholeWord, caseSensitive));
        zsSectionSearchOptions options;
        // The three switches start on and bSearchLists starts off, so a call that leaves a value
        // alone is noticed: a negative value has to turn its switch off, not skip it.
        options.bRegEx = options.bWholeWord = options.bCaseSensitive = true;
        options.bSearchLists = false;
        std::wstring text = L"before";
        const bool applies = zSearchQuicksetFilterSettings(index, text, options);
        // Clearing brings no filter: the call returns false and the text stays as it was.
        if (index == zSEARCH_SHORTCUT_CLEAR_SETTINGS) {
            EXPECT_FALSE(applies);
            EXPECT_EQ(text, L"before");
            continue;
        }
        ASSERT_TRUE(applies);
        EXPECT_EQ(text, expectedText);
        // Compared with > 0 because a negative value means no; a test for non-zero would read it
        // as on.
        EXPECT_EQ(options.bRegEx, regex > 0);
        EXPECT_EQ(options.bWholeWord, wholeWord > 0);
        EXPECT_EQ(options.bCaseSensitive, caseSensitive > 0);
        EXPECT_TRUE(options.bSearchLists);
        // Every quick-set says no to whole words (a negative value): the switch ends off.
        EXPECT_LT(wholeWord, 0);
        EXPECT_FALSE(options.bWholeWord);
    }
    std::wstring text;
    zsSectionSearchOptions options;
    // Valid indexes run from 0 to zSEARCH_SHORTCUT_CLEAR_MAX - 1; the values just outside both
    // ends give false.
    EXPECT_FALSE(zSearchQuicksetFilterSettings(-1, text, options));
    EXPECT_FALSE(zSearchQuicksetFilterSettings(zSEARCH_SHORTCUT_CLEAR_MAX, text, options));
}
