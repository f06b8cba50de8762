// The child-value and sibling-pattern censuses over small dictionaries made here: the values of
// each side, the between cases, the copy-link definitions, the filtered count, a cancel, the
// display order, and the five sibling tables.
#include "editor/statistics/statschildvalues.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "quendle/model/filter.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

// A no-break space as its two UTF-8 bytes. The pages use it for spaces inside a value, while a
// value with nothing in it is shown as the nbsp entity, so the two must not be mixed up in
// expectations.
const std::string kNbsp = "\xC2\xA0";

// One counted row of a result table: how many instances have the value, the value as shown, and
// the target of its link, which is empty when the row has no link.
struct zsValueRow
{
    std::string count;
    std::string value;  // the cell's text, tags taken out
    std::string href;
};

// The rows of the tables after their heading rows.
std::vector<zsValueRow> Rows(const std::string& html)
{
    // Reads the page with regular expressions instead of a parser. The shortest match is taken for
    // rows and cells, and the dot does not match a line break, so a row is found just when it
    // stands on one line.
    std::vector<zsValueRow> rows;
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>"), tag("<[^>]*>"), href("href=\"([^\"]*)\"");
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back((*c)[1]);
        // Heading rows are told apart by their number of cells or by an nbsp entity in the first
        // cell. Data rows with an empty value are kept, because there the entity is in the second
        // cell.
        if (cells.size() != 2 || cells[0] == "&nbsp;")
            continue;
        std::smatch h;
        // The match keeps iterators into cells[1], so that string has to stay unchanged until the
        // link has been copied out of it below.
        std::regex_search(cells[1], h, href);
        rows.push_back({cells[0], std::regex_replace(cells[1], tag, ""), h.empty() ? "" : h[1].str()});
    }
    return rows;
}

// Drops the links and keeps the order of the rows, so that comparing with a list also checks the
// display order.
std::vector<std::pair<std::string, std::string>> Values(const std::string& html)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const zsValueRow& r : Rows(html))
        out.emplace_back(r.count, r.value);
    return out;
}

using zvRows = std::vector<std::pair<std::string, std::string>>;

// The tables of a statsSSP page, one list of rows each.
std::vector<zvRows> Tables(const std::string& html)
{
    std::vector<zvRows> out;
    size_t at = 0;
    while (true) {
        const size_t start = html.find("<table", at);
        if (start == std::string::npos)
            break;
        // A table without an end tag is read up to the end of the page, and the next search then
        // finds nothing, so the loop still ends.
        const size_t end = html.find("</table>", start);
        out.push_back(Values(html.substr(start, end - start)));
        at = end;
    }
    return out;
}

// Refuses the update with number n: 1 cancels at the very first one, 3 would let two pass.
struct zcCancelAt : zcProgress
{
    int left;
    explicit zcCancelAt(int n) : left(n) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return --left > 0; }
    bool ShouldUpdate() override { return true; }
};

// Passes the entries whose headword is in the set.
class zcHeadwordFilter : public zcFilter
{
public:
    explicit zcHeadwordFilter(std::set<std::wstring> pass) : m_Pass(std::move(pass)) {}
    const zGUID& GetGUID() const override
    {
        static const zGUID id{};
        return id;
    }
    // The node is cast to an entry without a check, so this filter must be given entries and
    // nothing else. An entry without a headword does not pass.
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        const wchar_t* l = static_cast<zcEntry*>(node)->GetLemmaSign();
        return l && m_Pass.count(l);
    }
    std::wstring GetFilterString() override { return L"headwords"; }

private:
    std::set<std::wstring> m_Pass;
};

// A dictionary of one section with the entry "x" and one empty sense, to which the tests add their
// children. The members are initialised from top to bottom, so the dictionary has to stay declared
// before the nodes and names taken from it. The names come from the DTD because the pages show
// those.
class StatsChildValues : public ::testing::Test
{
protected:
    zsSmallDoc d{1};
    zcNode* sense = d.Child(d.Entry(0, L"x"), ELEMID_SENSE);
    zcElement* example = d.Elem(ELEMID_EXAMPLE);
    std::string te = zToUTF8(d.Elem(ELEMID_TE)->GetName());
    std::string ex = zToUTF8(example->GetName());

    void Text(zcNode* parent, const std::wstring& text) { parent->AddChildLast(d.doc->AllocateTextNodeWithValue(text)); }
    zcNode* Example(zcNode* parent) { return d.Child(parent, ELEMID_EXAMPLE); }
    // Runs the count for Example on an empty page and expects it to succeed. Without a link maker
    // the page gets no copy links.
    std::string Run(zsChildValuesQuery q, const zfStatsCopyLink& link = nullptr)
    {
        std::string page;
        EXPECT_TRUE(statsSCV(d.doc.get(), example, page, q, nullptr, link));
        return page;
    }
};

}  // namespace

TEST_F(StatsChildValues, OwnContentCountsEqualChildrenOnceWithSpacesAsNoBreakSpaces)
{
    for (int i = 0; i < 2; ++i)
        d.TextChild(Example(sense), ELEMID_TE, L"a b");
    Example(sense);  // no children
    // Both forms must give the same table here: one step without a query, and the query for the
    // text. The two equal Examples merge into a single row with count 2, which comes before the
    // row with count 1.
    for (const auto& [steps, query] : {std::pair{1, L""}, {2, L"text()"}}) {
        zsChildValuesQuery q;
        q.nSteps = steps;
        q.sQuery = query;
        const zvRows rows = Values(Run(q));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].first, "2");
        EXPECT_EQ(rows[0].second.find(' '), std::string::npos) << rows[0].second;
        EXPECT_NE(rows[0].second.find("a" + kNbsp + "b"), std::string::npos) << rows[0].second;
        EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"1", "&nbsp;"}));  // the empty instance
    }
}

TEST_F(StatsChildValues, PreviousSiblingsTwoStepsReadInDocumentOrder)
{
    // The Example has A and then B before it. Going back two steps, the value must still read A
    // before B, not the nearest sibling first.
    d.TextChild(sense, ELEMID_TE, L"A");
    d.TextChild(sense, ELEMID_TE, L"B");
    Example(sense);
    zcNode* sense2 = d.Child(d.Entry(0, L"y"), ELEMID_SENSE);
    Example(sense2);  // a first child: nothing before it
    zsChildValuesQuery q;
    q.nSide = -1;
    q.nSteps = 2;
    q.bWithTags = true;
    // Both rows have count 1, so their order depends on the value, and the instance with nothing
    // before it comes first.
    EXPECT_EQ(Values(Run(q)), (zvRows{{"1", "&nbsp;"},
                                      {"1", "&lt;" + te + "&gt;A&lt;/" + te + "&gt;&lt;" + te + "&gt;B&lt;/" + te + "&gt;"}}));
    q.bWithTags = false;
    EXPECT_EQ(Values(Run(q)), (zvRows{{"1", "&nbsp;"}, {"1", "AB"}}));
}

TEST_F(StatsChildValues, NextSiblingsByQueryHaveNoCopyLinksAndTiesFollowCodeUnits)
{
    std::vector<std::wstring> made;
    // An Example goes before each TE, so the next siblings are a, B, A, B. B leads with count 2; A
    // and a tie at 1, and the capital comes first by its lower code unit.
    for (const wchar_t* t : {L"a", L"B", L"A", L"B"}) {
        Example(sense);
        d.TextChild(sense, ELEMID_TE, t);
    }
    zsChildValuesQuery q;
    q.nSide = 1;
    q.sQuery = L"text()";
    const std::string page = Run(q, [&](const std::wstring& def) {
        made.push_back(def);
        return std::string("copy");
    });
    EXPECT_EQ(Values(page), (zvRows{{"2", "B"}, {"1", "A"}, {"1", "a"}}));
    // A link maker was passed in, but for a value found by a query it must not be called at all.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(page.find("href"), std::string::npos);
}

TEST_F(StatsChildValues, TextJustBeforeGivesTheCopyDefinition)
{
    struct zsCase
    {
        std::wstring text;
        std::string shown;
        std::wstring definitionText;
    };
    // A text with a comma is put in quotes in the definition, and one without is left bare. The
    // value shown on the page has no quotes in either case.
    for (const zsCase& c : {zsCase{L"see, also", "[text:see," + kNbsp + "also]", L"\"see, also\""},
                            zsCase{L"see also", "[text:see" + kNbsp + "also]", L"see also"}}) {
        // A new dictionary for each case, because an Example left from the case before would add
        // its own row to the count.
        zsSmallDoc doc(1);
        zcNode* s = doc.Child(doc.Entry(0, L"x"), ELEMID_SENSE);
        s->AddChildLast(doc.doc->AllocateTextNodeWithValue(c.text));
        doc.Child(s, ELEMID_EXAMPLE);
        std::vector<std::wstring> made;
        zsChildValuesQuery q;
        q.nSide = -1;
        std::string page;
        // The link maker notes the definition and returns a numbered target, so the test can see
        // that the returned string ends up unchanged as the row's link.
        ASSERT_TRUE(statsSCV(doc.doc.get(), doc.Elem(ELEMID_EXAMPLE), page, q, nullptr, [&](const std::wstring& def) {
            made.push_back(def);
            return "copy:" + std::to_string(made.size() - 1);
        }));
        const std::vector<zsValueRow> rows = Rows(page);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value, c.shown);
        EXPECT_EQ(rows[0].href, "copy:0");
        ASSERT_EQ(made.size(), 1u);
        // The definition keeps the ordinary space of the text, although the page shows a no-break
        // space. Its two parts are separated by a carriage return.
        EXPECT_EQ(made[0], L"root=t," + std::wstring(doc.Elem(ELEMID_EXAMPLE)->GetName()) + L"\rt=textnode:" + c.definitionText);
        // Two steps, or no link maker: no copy link.
        q.nSteps = 2;
        page.clear();
        ASSERT_TRUE(statsSCV(doc.doc.get(), doc.Elem(ELEMID_EXAMPLE), page, q, nullptr, [&](const std::wstring& def) {
            made.push_back(def);
            return std::string("copy");
        }));
        // Still one definition from the first run, so the link maker was not called for two steps.
        EXPECT_EQ(made.size(), 1u);
        q.nSteps = 1;
        page.clear();
        ASSERT_TRUE(statsSCV(doc.doc.get(), doc.Elem(ELEMID_EXAMPLE), page, q));
        EXPECT_EQ(page.find("href"), std::string::npos);
    }
}

TEST_F(StatsChildValues, BetweenCountsTheNodeBetweenTwoInstancesOrAdjacency)
{
    Example(sense);
    Text(sense, L"t");
    Example(sense);
    zsChildValuesQuery q;
    q.bBetween = true;
    q.nSide = 1;  // not used
    // One text lies between the two Examples and gives one row; the N/A row is counted once. nSide
    // is set to show that it has no influence on this mode.
    EXPECT_EQ(Values(Run(q)), (zvRows{{"1", "(N/A)"}, {"1", "[text:t]"}}));

    // Needs a dictionary of its own, since the sense of the fixture already has two Examples with
    // a text between them.
    zsSmallDoc adjacent(1);
    zcNode* s = adjacent.Child(adjacent.Entry(0, L"x"), ELEMID_SENSE);
    adjacent.Child(s, ELEMID_EXAMPLE);
    adjacent.Child(s, ELEMID_EXAMPLE);
    std::string page;
    ASSERT_TRUE(statsSCV(adjacent.doc.get(), adjacent.Elem(ELEMID_EXAMPLE), page, q));
    // The expected counts add up to three for two instances, so the rows of this mode do not
    // divide the instances among them.
    EXPECT_EQ(Values(page), (zvRows{{"2", "(N/A)"}, {"1", "(nil between; directly-adjacent)"}}));
}

TEST(StatsChildValuesFiltered, CountsOnlyThePassingEntriesOfEachSectionByItsPlace)
{
    zsSmallDoc d(2);
    for (int section = 0; section < 2; ++section)
        for (int i = 0; i < 5; ++i) {
            // The headword doubles as the text of the Example, so each value on the page tells
            // which entry it came from.
            const std::wstring hw = std::to_wstring(section) + L"-" + std::to_wstring(i);
            d.TextChild(d.Child(d.Entry(section, hw.c_str()), ELEMID_SENSE), ELEMID_EXAMPLE, hw);
        }
    // Two entries pass in section 0 and one in section 1, out of ten: hence 3/10 and three rows.
    // The two sets differ, so a filter used on the wrong section would change the result.
    zcHeadwordFilter first({L"0-1", L"0-3"}), second({L"1-4"});
    d.doc->SetFilter(0, &first);
    d.doc->SetFilter(1, &second);
    zsChildValuesQuery q;
    q.bFiltered = true;
    std::string page;
    ASSERT_TRUE(statsSCV(d.doc.get(), d.Elem(ELEMID_EXAMPLE), page, q));
    // The filters are local objects declared after the dictionary and go before it, so the
    // document has to let go of them first.
    d.doc->SetFilter(0, nullptr);
    d.doc->SetFilter(1, nullptr);
    EXPECT_NE(page.find("<div>USE FILTERS: 3/10 entries</div>\n<table"), std::string::npos) << page;
    EXPECT_EQ(Values(page), (zvRows{{"1", "0-1"}, {"1", "0-3"}, {"1", "1-4"}}));

    // Unfiltered: every instance, no filter line.
    q.bFiltered = false;
    page.clear();
    ASSERT_TRUE(statsSCV(d.doc.get(), d.Elem(ELEMID_EXAMPLE), page, q));
    EXPECT_EQ(page.find("USE FILTERS"), std::string::npos);
    EXPECT_EQ(Values(page).size(), 10u);
}

TEST_F(StatsChildValues, ACancelOrAMissingArgumentLeavesThePageAsItWas)
{
    for (int i = 0; i < 3; ++i)
        Example(sense);
    std::string page = "before";
    // The first update is refused already. The text put on the page beforehand shows that nothing
    // was added or cleared by the cancelled run.
    zcCancelAt cancel(1);
    EXPECT_FALSE(statsSCV(d.doc.get(), example, page, {}, &cancel));
    EXPECT_EQ(page, "before");
    EXPECT_FALSE(statsSCV(d.doc.get(), nullptr, page, {}));
    EXPECT_FALSE(statsSCV(nullptr, example, page, {}));
    // For the sibling tables the page is what shows that a call with a missing argument did
    // nothing.
    statsSSP(d.doc.get(), nullptr, page);
    statsSSP(nullptr, example, page);
    EXPECT_EQ(page, "before");
}

TEST_F(StatsChildValues, SiblingTablesCountLastChildrenCDATAAndQuotedText)
{
    // sense: text "a b", Example, CDATA "c d", Example (the last child)
    Text(sense, L"a b");
    Example(sense);
    // The CDATA node is placed between the two Examples, so it is the next sibling of the first
    // and the previous sibling of the second.
    sense->AddChildLast(zNewTextNode(L"c d", true));
    Example(sense);
    std::string page;
    statsSSP(d.doc.get(), example, page);
    const std::vector<zvRows> tables = Tables(page);
    ASSERT_EQ(tables.size(), 5u);
    // (apostrophes escaped on the page; "'" sorts before "(")
    const std::string ab = "&#39;a" + kNbsp + "b&#39;", cd = "&#39;c" + kNbsp + "d&#39;", tag = "&lt;" + ex + "&gt;";
    // The first Example is followed by the CDATA and the second by nothing, so the missing sibling
    // of the last child is the one row left.
    EXPECT_EQ(tables[0], (zvRows{{"1", "(_NULL_)"}}));  // the CDATA next sibling is not counted
    EXPECT_EQ(tables[1], (zvRows{{"1", ab}, {"1", cd}}));
    EXPECT_EQ(tables[2], (zvRows{{"1", cd}}));
    // The next two siblings: CDATA and Example after the first instance, and two missing ones
    // after the last.
    EXPECT_EQ(tables[3], (zvRows{{"1", cd + tag}, {"1", "(_NULL_)(_NULL_)"}}));
    // The previous sibling, the instance itself and the next sibling. Here the CDATA does appear
    // as a next sibling, unlike in the first table.
    EXPECT_EQ(tables[4], (zvRows{{"1", ab + tag + cd}, {"1", cd + tag + "(_NULL_)"}}));
}

TEST_F(StatsChildValues, TheChildValuesPageReadsItsSideFromTheLinkAndShowsNothingAfterACancel)
{
    d.TextChild(sense, ELEMID_TE, L"before");
    Example(sense);
    d.TextChild(sense, ELEMID_TE, L"after");
    const std::string id = std::to_string(example->GetID());
    auto page = [&](const std::string& link, zcProgress* progress = nullptr) {
        return zStatsChildValuesPage(d.doc.get(), zFromUTF8("zedra://" + link + ":" + id + "/"), {}, progress);
    };
    struct zsCase
    {
        std::string link;
        std::string shown;  // the "text()" value of the fourth section
    };
    // The sense has one Example between two TEs. The left and right links give the text on that
    // side, between has no second instance to pair with, and the filtered link names no side, so
    // it shows the Example's own content, which is empty.
    for (const zsCase& c : {zsCase{"SHOW_CHILD_VALUES_L", "before"}, zsCase{"SHOW_CHILD_VALUES_R", "after"},
                            zsCase{"SHOW_CHILD_VALUES_BETWEEN", "(N/A)"}, zsCase{"FILTERED_SHOW_CHILD_VALUES", "&nbsp;"}}) {
        const std::string html = page(c.link);
        const size_t h4 = html.find("<h2 id=\"h4\">"), h5 = html.find("<h2 id=\"h5\">");
        ASSERT_NE(h4, std::string::npos) << c.link;
        ASSERT_NE(h5, std::string::npos) << c.link;
        // Cut out from its heading to the next one, since the page holds several sections with
        // tables of their own.
        EXPECT_EQ(Values(html.substr(h4, h5 - h4)), (zvRows{{"1", c.shown}})) << c.link;
        // Of the links tried here, just the filtered one starts with F. Its filter line must
        // appear even though no filter is set on the document.
        EXPECT_EQ(html.find("USE FILTERS") != std::string::npos, c.link[0] == 'F') << c.link;
        EXPECT_NE(html.rfind("</body></html>"), std::string::npos);
    }
    zcCancelAt cancel(1);
    // A cancel gives an empty string, not the part of the page built so far. A link with another
    // name gives the same.
    EXPECT_EQ(page("SHOW_CHILD_VALUES", &cancel), "");
    EXPECT_EQ(zStatsChildValuesPage(d.doc.get(), L"zedra://SHOW_VALUES:5,1/", {}), "");
}

TEST_F(StatsChildValues, PagesWithoutAnElementReportEveryTypeButTheEntry)
{
    Example(sense);
    const std::string entryName = zToUTF8(d.Elem(ELEMID_ENTRY)->GetName());
    // The ID 0 asks for the report on the element types together. The link is also accepted
    // without its scheme and closing slash.
    const std::string values = zStatsChildValuesPage(d.doc.get(), L"SHOW_CHILD_VALUES:0", {});
    const std::string siblings = zStatsSiblingPatternsPage(d.doc.get(), 0, {});
    for (const std::string& html : {values, siblings}) {
        // The names are looked for in escaped angle brackets, so an entry name that is part of
        // some other word on the page does not count as a hit.
        EXPECT_NE(html.find("&lt;" + ex + "&gt;"), std::string::npos);
        EXPECT_EQ(html.find("&lt;" + entryName + "&gt;"), std::string::npos);
    }
    // One element: its five tables alone.
    const std::string one = zStatsSiblingPatternsPage(d.doc.get(), (int)example->GetID(), {});
    // The count starts at the first table with this style, so nothing the page puts before the
    // results can add to the five.
    const size_t first = one.find("<table border=1 cellspacing=0 cellpadding=0 style=\"color:blue\">");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(Tables(one.substr(first)).size(), 5u);
}
