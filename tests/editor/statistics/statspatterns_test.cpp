// The element details page's attribute-pattern and child-pattern tables over a small dictionary
// made here: rows as their text (tags taken out) and their filter links, from the counts the
// pattern census gathers; colours only with a current style set.
#include "editor/statistics/statspatterns.h"

#include <gtest/gtest.h>

#include <regex>

#include "quendle/loc/locengine.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

// Links are gathered over the whole table, so a link's index need not match its row's: a heading
// row has text but adds no link.
struct zsTable
{
    std::vector<std::string> rows;   // each row's text, its cells joined by " | "
    std::vector<std::string> links;  // every href, in order
};

// Works on the raw markup with lazy matches, so each row ends at the first closing tag; a nested
// table would be cut short. The dot does not match a line break and the row tag must have no
// attributes, so the pages have to keep each row in that form. Entities stay encoded, which is why
// the expected texts contain "&nbsp;" and "-&gt;".
zsTable Read(const std::string& html)
{
    zsTable t;
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>"), tag("<[^>]*>"), href("href=\"([^\"]*)\"");
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        // The cell and link iterators point into this string, so it must be a named copy that
        // outlives both loops.
        const std::string inner = (*r)[1];
        std::string text;
        bool first = true;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c) {
            // An empty cell still adds its separator: the pattern without values reads " | 2 |
            // Filter", with nothing before the first bar.
            text += (first ? "" : " | ") + std::regex_replace((*c)[1].str(), tag, "");
            first = false;
        }
        t.rows.push_back(text);
        for (auto h = std::sregex_iterator(inner.begin(), inner.end(), href); h != std::sregex_iterator(); ++h)
            t.links.push_back((*h)[1]);
    }
    return t;
}

class StatsPatterns : public ::testing::Test
{
protected:
    // The expected rows are English texts, so the catalogue is loaded once before the suite's
    // first test.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
    }
    void SetUp() override { zApp()->AppSetDoc(d.doc.get()); }
    // Runs before the fixture's document is destroyed, so the application is not left pointing at
    // a dead one.
    void TearDown() override { zApp()->AppSetDoc(nullptr); }
    zsSmallDoc d{1};
};

}  // namespace

TEST_F(StatsPatterns, AttributePatternsInAttributeOrderAndThePatternWithoutValues)
{
    zcEntry* bank = d.Entry(0, L"bank");
    zcNode* sense = d.Child(bank, ELEMID_SENSE);
    zcNode* withValues = d.Child(sense, ELEMID_EXAMPLE);
    // The third attribute set before the first: the pattern keeps attribute order.
    withValues->SetAttributeS(d.Attr(ELEMID_EXAMPLE, L"Source"), L"FreeDict");
    withValues->SetAttributeS(d.Attr(ELEMID_EXAMPLE, L"Sentence"), L"de bank");
    // These two examples have no attributes set, so they share the empty pattern and give it a
    // count of 2.
    d.Child(sense, ELEMID_EXAMPLE);
    d.Child(sense, ELEMID_EXAMPLE);
    zPatternCounts counts;
    GetAttrPatternCounts(true, d.dict, d.Elem(ELEMID_EXAMPLE), counts);
    std::string page;
    statsOAPC(page, d.doc.get(), d.Elem(ELEMID_EXAMPLE), counts);
    const zsTable t = Read(page);
    const std::vector<std::string> rows = {"Example::* (Occurring Attribute Patterns) | &nbsp; | &nbsp;",
                                           " | 2 | Filter", "Sentence,Source | 1 | Filter"};
    EXPECT_EQ(t.rows, rows);
    // The attribute IDs are looked up rather than written out; the 9 in the expected links is the
    // element's own number and comes first. With no attributes set, the link ends right after it.
    const std::string sentence = std::to_string(d.Attr(ELEMID_EXAMPLE, L"Sentence")->GetID());
    const std::string source = std::to_string(d.Attr(ELEMID_EXAMPLE, L"Source")->GetID());
    EXPECT_EQ(t.links, (std::vector<std::string>{"zedra://FILTER_ATTRIBUTE_PATTERN:9/",
                                                 "zedra://FILTER_ATTRIBUTE_PATTERN:9," + sentence + "," + source + "/"}));
    EXPECT_EQ(page.find("<span"), std::string::npos) << "no style set: no colours";
}

TEST_F(StatsPatterns, ChildPatternsCountARunOnceAndTextOnlyWhenAsked)
{
    zcEntry* bank = d.Entry(0, L"bank");
    // The children TE, TE, Definition, TE reduce to TE,Definition,TE: the neighbouring pair counts
    // once, while the later TE starts a new run.
    zcNode* aaba = d.Child(bank, ELEMID_SENSE);
    for (moID id : {ELEMID_TE, ELEMID_TE, ELEMID_DEFINITION, ELEMID_TE})
        d.Child(aaba, id);
    zcNode* ata = d.Child(bank, ELEMID_SENSE);
    d.Child(ata, ELEMID_TE);
    // The text node separates the two TE children. With text counted the pattern is TE,Text,TE;
    // without it they become neighbours and merge into a single TE.
    ata->AddChildLast(d.doc->AllocateTextNodeWithValue(L"and"));
    d.Child(ata, ELEMID_TE);
    d.Child(bank, ELEMID_SENSE);  // no children
    struct Case
    {
        bool text;
        std::vector<std::string> rows;
        std::vector<std::string> links;
    };
    // Every pattern here occurs once, so the exact comparison also fixes the order of ties. The
    // expected rows rise by ID sequence: the empty one, then 8, then 8,10,8; with text, 8,0,8
    // comes before 8,10,8 because text is numbered 0.
    const Case cases[] = {
        {false,
         {"Sense-&gt;* (Attribute and Element Child Patterns [order important])", "1 | Filter | ", "1 | Filter | TE",
          "1 | Filter | TE,Definition,TE"},
         {"zedra://FILTER_CHILD_PATTERN_MULTI:5/", "zedra://FILTER_CHILD_PATTERN_MULTI:5,8/",
          "zedra://FILTER_CHILD_PATTERN_MULTI:5,8,10,8/"}},
        {true,
         {"Sense-&gt;* (Attribute and Element Child Patterns [order important]) (Including [Text])", "1 | Filter | ",
          "1 | Filter | TE,Text,TE", "1 | Filter | TE,Definition,TE"},
         {"zedra://FILTER_CHILD_PATTERN_MULTI:5/", "zedra://FILTER_CHILD_PATTERN_MULTI:5,8,0,8/",
          "zedra://FILTER_CHILD_PATTERN_MULTI:5,8,10,8/"}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the second case starts without the first one's
        // patterns.
        zPatternCounts counts;
        GetChildPatternCounts(true, d.dict, d.Elem(ELEMID_SENSE), counts, c.text);
        std::string page;
        // The same flag goes to the count and to the page: the first decides which patterns exist,
        // the second whether the heading says text is included.
        statsOCPC(page, d.doc.get(), d.Elem(ELEMID_SENSE), counts, c.text);
        const zsTable t = Read(page);
        EXPECT_EQ(t.rows, c.rows) << "with text " << c.text;
        EXPECT_EQ(t.links, c.links) << "with text " << c.text;
    }
}

TEST_F(StatsPatterns, WithAStyleSetEveryNameHasAColour)
{
    d.Child(d.Child(d.Entry(0, L"bank"), ELEMID_SENSE), ELEMID_TE);
    auto* set = new zcStyles(L"Set");
    // The default styles must exist before the lookup of the TE style below, whose result is used
    // without a check.
    zCreateDefaultStyles(d.doc.get(), set);
    d.doc->AddStyleSet(set);
    // The set just added is the last one, so its index is the count less one.
    d.doc->SetCurrentStyleSet((int)d.doc->GetNumStyleSets() - 1);
    // The colour is stored without the hash sign; the page puts it in front.
    set->FindElementStyleByID(ELEMID_TE)->sColourF = L"AA0011";
    zPatternCounts counts;
    GetChildPatternCounts(true, d.dict, d.Elem(ELEMID_SENSE), counts, false);
    std::string page;
    statsOCPC(page, d.doc.get(), d.Elem(ELEMID_SENSE), counts, false);
    EXPECT_NE(page.find("<span style=\"color:#AA0011\">TE</span>"), std::string::npos) << page;
}
