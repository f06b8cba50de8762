// The element details page over small dictionaries made here: its rows as text (tags taken out)
// with their links, the child-set, text-child and first-child cases, the per-section blocks, the
// friendly name, and the page over a list of entries.
#include "editor/statistics/statsdetails.h"

#include <gtest/gtest.h>

#include <regex>

#include "editor/statistics/statsneighbours.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/docinfo.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

// One table row as the checks compare it: cell texts joined by " | " with character entities left
// as written, and link targets in page order.
struct zsRow
{
    std::string text;
    std::vector<std::string> links;
};

// The lazy groups end at the first closing tag and a dot does not match a line break, so this
// reads only flat tables whose rows each stay on one line.
std::vector<zsRow> Rows(const std::string& html)
{
    std::vector<zsRow> rows;
    const std::regex row("<tr[^>]*>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>"), tag("<[^>]*>"), href("href=\"([^\"]*)\"");
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        // The iterators below keep positions inside this string, so it has to be a named copy that
        // outlives both loops.
        const std::string inner = (*r)[1];
        zsRow out;
        bool first = true;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c) {
            out.text += (first ? "" : " | ") + std::regex_replace((*c)[1].str(), tag, "");
            first = false;
        }
        for (auto h = std::sregex_iterator(inner.begin(), inner.end(), href); h != std::sregex_iterator(); ++h)
            out.links.push_back((*h)[1]);
        rows.push_back(out);
    }
    return rows;
}

// The whole row text must be equal, so a wrong count also reads as not found. The result points
// into the caller's vector and is valid only as long as that vector.
const zsRow* Find(const std::vector<zsRow>& rows, const std::string& text)
{
    for (const zsRow& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

class StatsDetails : public ::testing::Test
{
protected:
    // The expected rows contain English words such as Filter and Text, so the English catalogue
    // has to be loaded before the first test runs.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
    }
    // Each document belongs to a local of the test body, so the application must not keep its
    // pointer into the next test. This also runs after a failed ASSERT.
    void TearDown() override { zApp()->AppSetDoc(nullptr); }
};

}  // namespace

TEST_F(StatsDetails, TheNeighbourhoodOfAnElementTypeRowByRow)
{
    zsSmallDoc d(1);
    zApp()->AppSetDoc(d.doc.get());
    // Sense 1: Subentry, Example (the child set {7, 9}); sense 2: a TE with text.
    zcEntry* bank = d.Entry(0, L"bank");
    zcNode* s1 = d.Child(bank, ELEMID_SENSE);
    d.Child(s1, ELEMID_SUBENTRY);
    d.Child(s1, ELEMID_EXAMPLE);
    d.TextChild(d.Child(bank, ELEMID_SENSE), ELEMID_TE, L"oever");
    zsElementDetails sense;
    // statsCED fills the details and statsED2H then writes them as HTML, so the two calls must
    // come in this order.
    statsCED(d.doc.get(), d.Elem(ELEMID_SENSE), nullptr, sense);
    std::string page;
    statsED2H(page, d.doc.get(), d.Elem(ELEMID_SENSE), sense, true);
    const std::vector<zsRow> rows = Rows(page);
    const zsRow* set = Find(rows, "Subentry,Example | 1 | Filter(=)/(\xE2\x89\xA4)");
    ASSERT_NE(set, nullptr) << page;
    // The pattern starts with the parent type: 5 is Sense, then its children 7 and 9. The first
    // link belongs to (=), the second to the less-or-equal sign.
    EXPECT_EQ(set->links, (std::vector<std::string>{"zedra://FILTER_CHILD_PATTERN:5,7,9/", "zedra://FILTER_CHILD_PATTERN_SUB:5,7,9/"}));
    // Parents the structure allows but never seen: a row with 0 and no filter link.
    const zsRow* parent = Find(rows, "Subentry -&gt; Sense | 0 | &nbsp;");
    ASSERT_NE(parent, nullptr) << page;
    EXPECT_EQ(parent->links, (std::vector<std::string>{"zedra://SHOW_DETAILS:7/"}));
    // The count is of children, not parents: the single entry holds both senses, which gives 2.
    const zsRow* lemma = Find(rows, "Lemma -&gt; Sense | 2 | Filter");
    ASSERT_NE(lemma, nullptr);
    EXPECT_EQ(lemma->links, (std::vector<std::string>{"zedra://SHOW_DETAILS:4/", "zedra://FILTER_CHILD:4,5/"}));
    // The first sense has no element before it: its left sibling is named, not linked.
    bool firstChild = false;
    // The text before the comma is left open, so Find cannot be used. The first rfind looks
    // anywhere in the row, while the one held to position 0 tests how the link begins; a size of 1
    // means the filter is the row's only link.
    for (const zsRow& r : rows)
        if (r.text.rfind(",Sense | 1 | Filter", r.text.size()) != std::string::npos && r.links.size() == 1 &&
            r.links[0].rfind("zedra://FILTER_SIBLING_PATTERN_ADJACENT:", 0) == 0)
            firstChild = true;
    EXPECT_TRUE(firstChild) << page;

    // The TE's text child: the catalogue's name, details of ID 0, the filter of class 13.
    zsElementDetails te;
    statsCED(d.doc.get(), d.Elem(ELEMID_TE), nullptr, te);
    std::string tePage;
    statsED2H(tePage, d.doc.get(), d.Elem(ELEMID_TE), te, true);
    const std::vector<zsRow> teRows = Rows(tePage);
    const zsRow* text = Find(teRows, "TE -&gt; Text | 1 | Filter");
    ASSERT_NE(text, nullptr) << tePage;
    EXPECT_EQ(text->links, (std::vector<std::string>{"zedra://SHOW_DETAILS:0/", "zedra://FILTER_CHILD:8,0,13/"}));
    // Without filter links no row carries one.
    std::string plain;
    // The same details are written again with only the flag changed. FILTER_ is the common start
    // of the filter links checked above.
    statsED2H(plain, d.doc.get(), d.Elem(ELEMID_TE), te, false);
    EXPECT_EQ(plain.find("FILTER_"), std::string::npos);
}

TEST_F(StatsDetails, OneBlockPerSectionOnlyWithTwoOrMoreAndAFriendlyLabel)
{
    // Only section 0 gets an entry, so the run with two sections also shows that an empty section
    // has its own block.
    for (int sections : {1, 2}) {
        zsSmallDoc d(sections);
        zApp()->AppSetDoc(d.doc.get());
        d.TextChild(d.Child(d.Entry(0, L"bank"), ELEMID_SENSE), ELEMID_TE, L"oever");
        zcDocDTDInfo names;
        names.Parse(d.dtd, L"TE:Headword");
        const std::string page = zStatsElementDetailsPage(d.doc.get(), ELEMID_TE, zsStatsBarLook{}, &names);
        size_t blocks = 0;
        // Stepping one past each hit keeps find from returning the same heading again.
        for (size_t at = 0; (at = page.find("<h1 style=\"margin-top:3em\">Section ", at)) != std::string::npos; ++at)
            ++blocks;
        EXPECT_EQ(blocks, sections == 1 ? 0u : 2u) << sections;
        EXPECT_NE(page.find("(X) -&gt; TE(Headword)</b>"), std::string::npos) << "the friendly name follows the name";
        EXPECT_NE(page.find("class=\"zCmdBar\""), std::string::npos) << "the page begins with the command bar";
        EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
        if (sections == 2)
            EXPECT_NE(page.find("Section 2: English</h1>"), std::string::npos) << "the section's language name";
    }
}

TEST_F(StatsDetails, ThePageOverEntriesCountsOnlyThoseEntries)
{
    zsSmallDoc d(1);
    zApp()->AppSetDoc(d.doc.get());
    std::vector<zcEntry*> tagged;
    for (int i = 0; i < 10; ++i) {
        zcEntry* e = d.Entry(0, (L"w" + std::to_wstring(i)).c_str());
        d.TextChild(d.Child(e, ELEMID_SENSE), ELEMID_TE, L"x");
        // Picks indexes 0, 3, 6 and 9, so a count over the whole document would give 10 instead of
        // 4.
        if (i % 3 == 0)
            tagged.push_back(e);
    }
    const std::string page = zStatsElementDetailsOfEntries(d.doc.get(), d.Elem(ELEMID_SENSE), tagged, zsStatsBarLook{});
    EXPECT_NE(Find(Rows(page), "Lemma -&gt; Sense | 4 | Filter"), nullptr) << "four of the ten entries";
    EXPECT_TRUE(zStatsElementDetailsOfEntries(d.doc.get(), nullptr, tagged, zsStatsBarLook{}).empty());
    // Unlike a null element, an empty list still produces a page.
    const std::string none = zStatsElementDetailsOfEntries(d.doc.get(), d.Elem(ELEMID_SENSE), {}, zsStatsBarLook{});
    EXPECT_NE(none.find("(Parents of: Sense)"), std::string::npos) << "no entries: the headings and empty tables";
}
