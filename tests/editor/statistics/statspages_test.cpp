// The element and full statistics pages of one small two-section dictionary, read back with
// html5lib (the text of each table cell, its links and its italics, not the bytes): the rows of
// both pages with and without the multi-section flag, sorted and unsorted; the list, child-count
// and parents-and-children sections; the page frame's link style, the command bar, the contrast
// rule and the statistics text file.
#include "editor/statistics/statspages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "editor/statistics/statsbar.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statsreports.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

// Builds statistics pages and reads them back as tables of cells. The fixture fills a two-section
// document and makes it the application's current one; Build recounts it through a
// CStatisticsView, appends the page and passes it to Parse, which runs a Python script and turns
// its tab-separated output into a zsPage. Tests then pick rows with Find and compare them through
// Joined and Has. Checks on escapes or exact markup use the raw string instead. The later tests
// work without the fixture and build their own documents.
struct zsCell
{
    std::string text;
    bool italic = false;
};
// One table row. The links are kept for the row as a whole, so a test can tell that a link is in
// the row but not in which cell.
struct zsRow
{
    std::vector<zsCell> cells;
    std::vector<std::string> hrefs;
    // An index past the end gives a marker text, so scans over rows of different length need no
    // size check.
    std::string Text(size_t i) const { return i < cells.size() ? cells[i].text : "<none>"; }
    // Puts the row on one line for comparing, with a slash before each italic cell: "/Subentry |
    // | /0 | /0 | " has an italic name and two italic zeros.
    std::string Joined() const
    {
        std::string s;
        for (size_t i = 0; i < cells.size(); ++i)
            s += (i ? " | " : "") + std::string(cells[i].italic ? "/" : "") + cells[i].text;
        return s;
    }
};
struct zsPage
{
    // Stays false when the script fails, which tells a failed read from a page without tables.
    bool bRead = false;
    // Indexed by table, then row, both in page order; tests address the tables by number.
    std::vector<std::vector<zsRow>> tables;
    std::vector<std::pair<std::string, std::string>> links;  // href, text, in page order
    std::vector<std::string> bars;                           // the text of each command bar
    /// The rows of table t whose first cell is `name`.
    const zsRow* Find(size_t t, const std::string& name) const
    {
        // A missing table and a missing name both give null. The pointer returned below points
        // into this page, so the page has to outlive it.
        if (t >= tables.size())
            return nullptr;
        // The first match wins. Names that recur in a table, such as "Child count: 1", need a scan
        // over the rows instead.
        for (const zsRow& r : tables[t])
            if (!r.cells.empty() && r.cells[0].text == name)
                return &r;
        return nullptr;
    }
};

// Process ID and test name keep parallel runs from sharing files. Within one test the same name
// gives the same path, so a second Parse overwrites the first one's files. GoogleTest knows a
// current test only while one is running, so call it from there.
std::string TempPath(const std::string& name)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "zd_statspages_" + std::to_string(getpid()) + "_" + test->name() + "_" + name;
}

// Parses the page as a browser would; a cell's text has its whitespace (non-breaking spaces
// included) collapsed, and a cell counts as italic when an <i> in it holds text.
zsPage Parse(const std::string& body)
{
    const std::string html = TempPath("page.html");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the script opens it. The charset matters for the bullets and comparison signs the
    // tests look for.
    std::ofstream(html, std::ios::binary) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" << body << "</body></html>";
    const std::string script = TempPath("read.py");
    // Writes one record per line, marked by its first letter: A link, B command bar, T table
    // start, R row, H the links of the row just written. The closing dollar sign on R lines is
    // needed because std::getline yields no field after a final tab; without it an empty last cell
    // would be lost.
    std::ofstream(script) << R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
body = doc.find('body')
def text(e):
    return ' '.join(''.join(e.itertext()).split())
for a in body.iter('a'):
    if a.get('href'):
        print('A\t%s\t%s' % (a.get('href'), text(a)))
for d in body.iter('div'):
    if d.get('class') == 'zCmdBar':
        print('B\t%s' % ''.join(d.itertext()).replace('\xa0', ' '))
for t in body.iter('table'):
    print('T')
    for tr in t.iter('tr'):
        cells = []
        for td in tr.findall('td'):
            it = any(text(i) for i in td.iter('i'))
            cells.append(('/' if it else '') + text(td))
        print('R\t' + ''.join(c + '\t' for c in cells) + '$')
        print('H\t' + ' '.join(a.get('href') for a in tr.iter('a') if a.get('href')))
)PY";
    const std::string out = TempPath("cells.txt");
    zsPage page;
    // A non-zero result means the interpreter, html5lib or the page failed; the page goes back
    // with bRead still false.
    if (std::system(("/usr/bin/python3 '" + script + "' '" + html + "' > '" + out + "'").c_str()) != 0)
        return page;
    page.bRead = true;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        if (f.empty())
            continue;
        // A link without text ends its line in a tab and splits into two fields, hence the check
        // before the text is used.
        if (f[0] == "A" && f.size() >= 2)
            page.links.emplace_back(f[1], f.size() > 2 ? f[2] : "");
        else if (f[0] == "B")
            page.bars.push_back(f.size() > 1 ? f[1] : "");
        else if (f[0] == "T")
            page.tables.emplace_back();
        else if (f[0] == "R" && !page.tables.empty()) {
            zsRow row;
            // Stops one short to leave out the closing dollar sign: the fields R, "a", "" and "$"
            // give two cells, "a" and an empty one.
            for (size_t i = 1; i + 1 < f.size(); ++i) {
                zsCell c;
                // Takes the slash the script put in front off again and keeps it as the flag, so
                // cell texts compare without it.
                c.italic = !f[i].empty() && f[i][0] == '/';
                c.text = c.italic ? f[i].substr(1) : f[i];
                row.cells.push_back(c);
            }
            page.tables.back().push_back(row);
        } else if (f[0] == "H" && !page.tables.empty() && !page.tables.back().empty()) {
            // An H line directly follows its R line, so the links belong to the last row of the
            // last table. They are split at spaces, which means a link with a space in it would
            // arrive as two.
            std::stringstream hrefs(f.size() > 1 ? f[1] : "");
            for (std::string h; hrefs >> h;)
                page.tables.back().back().hrefs.push_back(h);
        }
    }
    return page;
}

// Looks for the whole link, not a part of it. A null row gives false, so a check that a link is
// absent also passes when the row is missing; confirm the row as well in such a test.
bool Has(const zsRow* row, const std::string& href)
{
    return row && std::find(row->hrefs.begin(), row->hrefs.end(), href) != row->hrefs.end();
}

// GoogleTest creates a new fixture object for each test, so each one gets its own document and may
// change the structure or the tree freely.
class StatsPages : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The expected rows hold English labels, so the
    // English catalogue has to be loaded before a page is built.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
    }

    // Section 0: "bank" (a sense with POS noun, Usage formal+rare, TEs "oever" and "rand", and a
    // second sense with one TE; a TE straight under the entry, which the structure forbids; a
    // CDATA node in the first TE) and "bark" (a sense with one TE, references to "oever" as
    // "see"). Section 1: "oever" (a sense with POS verb, one TE and a Definition) and "wal" (no
    // sense).
    void Fill(zsSmallDoc& d)
    {
        // The order of the calls fixes the order of entries and children, on which later tests
        // rely when they reach nodes by index.
        zcEntry* bank = d.Entry(0, L"bank");
        zcNode* s1 = d.Child(bank, ELEMID_SENSE);
        zcAttribute* pos = d.Attr(ELEMID_SENSE, L"POS");
        zcAttribute* usage = d.Attr(ELEMID_SENSE, L"Usage");
        zcAttrList* posList = pos->GetList();
        zcAttrList* usageList = usage->GetList();
        // Item 0 of this list is noun and item 1, used further down, is verb. The IDs are asked of
        // the list, so the tests do not depend on their values.
        s1->SetAttributeListID(pos, (unsigned)posList->GetItemID(0));
        *s1->EditAttributeListN(usage) = {usageList->GetItemID(0), usageList->GetItemID(4)};
        zcNode* te1 = d.TextChild(s1, ELEMID_TE, L"oever");
        // Gives this TE two children, a text and a CDATA node, which is where the single CDATA in
        // the expected rows comes from.
        te1->AddChildLast(d.doc->AllocateCDataNode());
        d.TextChild(s1, ELEMID_TE, L"rand");
        d.TextChild(d.Child(bank, ELEMID_SENSE), ELEMID_TE, L"wal");
        // Makes five TEs in this section of which four stand under a sense, and supplies the pair
        // that the child-count section marks with "(!)".
        d.TextChild(bank, ELEMID_TE, L"dijk");
        zcEntry* bark = d.Entry(0, L"bark");
        d.TextChild(d.Child(bark, ELEMID_SENSE), ELEMID_TE, L"schors");
        zcEntry* oever = d.Entry(1, L"oever");
        zcNode* s3 = d.Child(oever, ELEMID_SENSE);
        s3->SetAttributeListID(pos, (unsigned)posList->GetItemID(1));
        d.TextChild(s3, ELEMID_TE, L"bank");
        d.TextChild(s3, ELEMID_DEFINITION, L"edge");
        d.Entry(1, L"wal");
        // The target has to exist first, so the reference comes last. It runs from section 0 to
        // section 1 and puts the one References element under "bark".
        d.Refs(bark)->AddRefEntry(oever, d.RefType(L"see"));
    }

    void SetUp() override
    {
        Fill(m_Doc);
        // The application is handed a plain pointer to a document the fixture owns.
        zApp()->AppSetDoc(m_Doc.doc.get());
    }
    // Runs before the members are destroyed, so the application does not keep a pointer to a
    // document that is gone.
    void TearDown() override { zApp()->AppSetDoc(nullptr); }

    // Counts, writes and reads one page. Own counts refer to section 0, while totals cover both
    // sections and show only with the multi flag. The sort number goes to the view, names to the
    // page options.
    zsPage Build(bool extended, bool multi, int sort = 0, const zcDocDTDInfo* names = nullptr)
    {
        CStatisticsView view(m_Doc.doc.get(), nullptr);
        view.m_bSortByCount = sort;
        EXPECT_TRUE(view.Recount(nullptr, m_Doc.Section(0), extended));
        zsStatsPageOptions o;
        o.bExtended = extended;
        o.bMultiSection = multi;
        o.pNames = names;
        std::string page;
        zStatsAppendMain(page, view, o);
        // Kept because Parse decodes entities and drops the markup; tests on escaping need the raw
        // text.
        m_sLast = page;
        zsPage parsed = Parse(page);
        // Reported here once, so that a failed read is not mistaken for a page with missing rows.
        EXPECT_TRUE(parsed.bRead) << "html5lib could not read the page";
        return parsed;
    }

    zsSmallDoc m_Doc{2};
    std::string m_sLast;
};

}  // namespace

TEST_F(StatsPages, TheElementPageOfTwoSectionsRowByRow)
{
    const zsPage p = Build(false, true);
    ASSERT_EQ(p.tables.size(), 1u) << "the element page has one table";
    std::vector<std::string> rows;
    for (const zsRow& r : p.tables[0])
        rows.push_back(r.Joined());
    // Own counts of section 0 and totals over both: 2+2 entries, 3+1 senses, 5+1 TEs, the
    // Definition only in section 1 (italic name and count), no Subentry or Example anywhere; 18
    // nodes in section 0 (its own node, 12 elements, 5 texts and a CDATA node) and 8 in section 1.
    const std::vector<std::string> expected = {
        "Element [7/9] Attribute [12/24] |  | Count | Total: | (Details|Values|Chars)",
        "[Text] |  | 5 | 7 | ",
        "[CDATA] |  | 1 | 1 | ",
        "Lemma |  | 2 | 4 | [Details]",
        "Sense | Filter | 3 | 4 | [Details|Sibling Patterns|Child Values|Child Values (Filtered)]",
        "References | Filter | 1 | 1 | [Details|Sibling Patterns|Child Values|Child Values (Filtered)]",
        "/Subentry |  | /0 | /0 | ",
        "TE# | Filter | 5 | 6 | [Details|Sibling Patterns|Child Values|Child Values (Filtered)]",
        "/Example |  | /0 | /0 | ",
        "/Definition# |  | /0 | 1 | [Details|Sibling Patterns|Child Values|Child Values (Filtered)]",
        "Number of nodes (Total) |  | 18 | 26 | ",
        "# = PCDATA |  |  |  | ",
    };
    // Cells are name, filter, own count, total and links. The node row can be added up: 2 + 3 + 1
    // + 5 elements, 5 texts and 1 CDATA make 17, and the section's own node makes 18. The totals
    // give 16 + 7 + 1 = 24, plus two section nodes, 26. In the heading, 7/9 and 12/24 are counts
    // without and with the special elements.
    EXPECT_EQ(rows, expected);
    // Filter links on own instances only, never on the entry element; no error rows.
    const zsRow* sense = p.Find(0, "Sense");
    // Links carry the element's ID, not its name: 5 is Sense, 4 the entry element, 8 TE and 10
    // Definition.
    EXPECT_TRUE(Has(sense, "zedra://FILTER_ELEMENT:5/"));
    EXPECT_EQ(p.Find(0, "Sense")->Text(1), "Filter");
    EXPECT_FALSE(Has(p.Find(0, "Lemma"), "zedra://FILTER_ELEMENT:4/"));
    EXPECT_TRUE(Has(p.Find(0, "Lemma"), "zedra://SHOW_DETAILS:4/"));
    EXPECT_FALSE(Has(p.Find(0, "Lemma"), "zedra://SHOW_SIBLING_PATTERNS:4/"));
    const zsRow* def = p.Find(0, "Definition#");
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->hrefs.size() == 4 && !Has(def, "zedra://FILTER_ELEMENT:10/")) << "details links only";
    // Italics mark a zero: the name and the own count are italic because section 0 has no
    // Definition, while the total of 1 is upright.
    EXPECT_TRUE(def->cells[0].italic && def->cells[2].italic && !def->cells[3].italic);
    EXPECT_EQ(p.Find(0, "[parse_error]"), nullptr);
    EXPECT_TRUE(Has(&p.tables[0][0], "zedra://STATS:1/")) << "in structure order the link sorts";
    EXPECT_NE(std::find(p.links.begin(), p.links.end(), std::make_pair(std::string("zedra://STATS_SAVE/"), std::string("SAVE"))),
              p.links.end());
}

TEST_F(StatsPages, EveryRowHasFourCellsWithOneSectionAndFiveWithMore)
{
    for (bool extended : {false, true})
        for (bool multi : {false, true}) {
            const zsPage p = Build(extended, multi);
            // The full page has the element table, the list section, the child counts, and the
            // parents and children, in this order; the other tests rely on these numbers.
            ASSERT_EQ(p.tables.size(), extended ? 4u : 1u);
            // The element table and the list and child-count sections gain the total column;
            // the parents-and-children table always has four.
            for (size_t t = 0; t < p.tables.size(); ++t) {
                // For table 2 with several sections: 3 + 1 = 4 cells. Table 0 goes from 4 to 5,
                // table 1 from 3 to 4, and table 3 stays at 4.
                const size_t want = t == 3 ? 4 : (t == 0 ? 4 : 3) + (multi ? 1 : 0);
                for (const zsRow& r : p.tables[t])
                    EXPECT_EQ(r.cells.size(), want) << "table " << t << " extended " << extended << " multi " << multi
                                                    << ": " << r.Joined();
            }
        }
}

TEST_F(StatsPages, SortedByTotalTheRowsMoveAndTheChildCountsStayWithTheirPairs)
{
    const zsPage plain = Build(true, true, 0);
    const zsPage sorted = Build(true, true, 1);
    std::vector<std::string> names;
    // Element rows are told from attribute and item rows by a fifth cell that starts with
    // "[Details"; what remains is the order of the elements that occur.
    for (const zsRow& r : sorted.tables[0])
        if (r.hrefs.size() > 0 && r.Text(4).rfind("[Details", 0) == 0)
            names.push_back(r.Text(0));
    // Totals are 6, 4, 4, 1 and 1. Equal ones keep structure order: Lemma before Sense, References
    // before Definition.
    const std::vector<std::string> byTotal = {"TE#", "Lemma", "Sense", "References", "Definition#"};
    EXPECT_EQ(names, byTotal);
    EXPECT_TRUE(Has(&sorted.tables[0][0], "zedra://STATS_EXTENDED:0/")) << "sorted, the link goes back";
    // Every row of the child-count section keeps its numbers; only the order changes.
    ASSERT_EQ(plain.tables.size(), 4u);
    ASSERT_EQ(sorted.tables.size(), 4u);
    // Gathers the rows of a table without their order. A multiset keeps repeated rows such as
    // "Child count: 1", and adding the links ties each row to its IDs, so numbers that ended up
    // under another pair would show.
    auto rowsOf = [](const zsPage& p, size_t t) {
        std::multiset<std::string> s;
        for (const zsRow& r : p.tables[t]) {
            std::string hrefs;
            for (const std::string& h : r.hrefs)
                hrefs += " " + h;
            s.insert(r.Joined() + hrefs);
        }
        return s;
    };
    EXPECT_EQ(rowsOf(plain, 2), rowsOf(sorted, 2));
    EXPECT_EQ(rowsOf(plain, 3), rowsOf(sorted, 3));
    const zsRow* pair = sorted.Find(2, "Sense->TE *");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Text(2), "3/3") << "three own senses, each with a TE";
    // Both sections together have four senses, and each of them holds a TE.
    EXPECT_EQ(pair->Text(3), "4/4");
    EXPECT_TRUE(Has(pair, "zedra://FILTER_CHILD:5,8/"));
}

TEST_F(StatsPages, TheFullPageWritesAttributesListItemsAndReferences)
{
    const zsPage p = Build(true, true);
    ASSERT_EQ(p.tables.size(), 4u);
    const std::vector<zsRow>& t = p.tables[0];
    auto at = [&](const std::string& name) -> const zsRow* { return p.Find(0, name); };
    // The sense's attributes: POS on two senses (one here), the usage on one; the list items.
    const zsRow* pos = at("POS:");
    ASSERT_NE(pos, nullptr);
    // Counts nodes that have the attribute set: the first sense of "bank" here, the sense of
    // "oever" in the other section.
    EXPECT_EQ(pos->Joined(), "POS: | Filter | 1 | 2 | (Values|Chars)");
    EXPECT_TRUE(Has(pos, "zedra://FILTER_ATTRIBUTE:5," + std::to_string(m_Doc.Attr(ELEMID_SENSE, L"POS")->GetID()) + "/"));
    const zcAttrList* posList = m_Doc.Attr(ELEMID_SENSE, L"POS")->GetList();
    // Element and attribute ID form the front part of each list item link; the item's own ID is
    // added behind.
    const std::string posIDs = "5," + std::to_string(m_Doc.Attr(ELEMID_SENSE, L"POS")->GetID()) + ",";
    EXPECT_EQ(at("• noun")->Joined(), "• noun | Filter | 1 | 1 | ");
    EXPECT_TRUE(Has(at("• noun"), "zedra://FILTER_LIST_ITEM:" + posIDs + std::to_string(posList->GetItemID(0)) + "/"));
    // The filter link is there because the total is not 0, even though the own count is. With both
    // at 0, as for adverb below, it is left out.
    EXPECT_EQ(at("• verb")->Joined(), "/• verb | Filter | /0 | 1 | ") << "counted in the other section only";
    EXPECT_EQ(at("• adverb")->Joined(), "/• adverb |  | /0 | 0 | ");
    EXPECT_EQ(at("Count[2]")->Joined(), "Count[2] | Filter | 1 |  | ") << "one sense with two usages selected";
    EXPECT_EQ(at("LemmaSign:")->Joined(), "LemmaSign: | Filter | 2 | 4 | (Values|Chars)");
    // An attribute row keeps its filter and value links even with nothing counted, unlike the row
    // of a list item.
    EXPECT_EQ(at("Etymology:")->Joined(), "/Etymology: | Filter | /0 | /0 | (Values|Chars)");
    // References: the type "see" once, one reference node with one entry.
    const std::string see = std::to_string(m_Doc.RefType(L"see"));
    EXPECT_EQ(at("reftype=see (id=" + see + ")")->Joined(), "reftype=see (id=" + see + ") | Filter | 1 | 1 | ");
    // Type 0 gets a row of its own even when no reference has it, but no filter link.
    EXPECT_EQ(at("reftype=- (id=0)")->Joined(), "reftype=- (id=0) |  | 0 | 0 | ");
    const zsRow* numrefs = at("numrefs=1");
    ASSERT_NE(numrefs, nullptr);
    EXPECT_EQ(numrefs->hrefs.size(), 5u);
    // Here the comparison code comes first and the number of references second. In
    // FILTER_CHILD_NUM links the comparison code is the last argument.
    EXPECT_TRUE(Has(numrefs, "zedra://FILTER_NUMREFSCOUNT/-2,1") && Has(numrefs, "zedra://FILTER_NUMREFSCOUNT/2,1"));
    EXPECT_NE(std::find_if(t.begin(), t.end(), [](const zsRow& r) { return r.Text(4).find("Parent->Child") != std::string::npos; }),
              t.end());
    // The anchor bar of the full page.
    for (const char* anchor : {"#elem", "#list", "#pare", "#pach"})
        EXPECT_NE(std::find_if(p.links.begin(), p.links.end(), [&](auto& l) { return l.first == anchor; }), p.links.end())
            << anchor;
}

TEST_F(StatsPages, TheListSectionSumsEveryAttributeOfAList)
{
    const zsPage p = Build(true, true);
    ASSERT_EQ(p.tables.size(), 4u);
    const zsRow* title = p.Find(1, "Part of speech [Sense::POS]");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Joined(), "Part of speech [Sense::POS] | Filter | 1 | 2");
    const zcAttrList* pos = m_Doc.Attr(ELEMID_SENSE, L"POS")->GetList();
    // Item 0 in the link stands for the list as a whole, in place of one item's ID.
    EXPECT_TRUE(Has(title, "zedra://FILTER_LIST:" + std::to_string(pos->GetID()) + ",0/"));
    std::vector<std::string> items;
    // Collects the rows between the titles of two lists. The title row only switches the flag and
    // is not collected itself, because the branches exclude each other.
    bool in = false;
    for (const zsRow& r : p.tables[1]) {
        if (r.Text(0).rfind("Part of speech", 0) == 0)
            in = true;
        else if (r.Text(0).rfind("Usage", 0) == 0)
            in = false;
        else if (in)
            items.push_back(r.Joined());
    }
    const std::vector<std::string> expected = {"noun | Filter | 1 | 1", "verb |  | 0 | 1", "adjective |  | 0 | 0",
                                               "adverb |  | 0 | 0",  "pronoun |  | 0 | 0", "preposition |  | 0 | 0",
                                               "conjunction |  | 0 | 0", "interjection |  | 0 | 0"};
    // All eight items are listed in list order, used or not. Here the filter link follows the own
    // count alone: verb, with 0 and 1, has none, although its row in the element table has one.
    EXPECT_EQ(items, expected);
    // The title counts selections, not nodes: one sense with two usages selected gives 2.
    EXPECT_EQ(p.Find(1, "Usage [Sense::Usage]")->Joined(), "Usage [Sense::Usage] | Filter | 2 | 2");
}

TEST_F(StatsPages, ChildCountsMarkWhatTheStructureForbidsOrBounds)
{
    // Bounds 0 to 3 and a forbidden child: the entry's sense is made "one", the sense's TE "one
    // or more", the definition stays "zero or one", the TE under the entry is not allowed.
    zcElement* entry = m_Doc.Elem(ELEMID_ENTRY);
    // The relation is addressed by its index among the entry's children, not by the child's ID,
    // hence the lookup. Both changes have to be made before Build, which reads the structure.
    entry->SetChildRelationship((unsigned)entry->GetChildIndexByID(ELEMID_SENSE), CHILD_ONE);
    zcElement* sense = m_Doc.Elem(ELEMID_SENSE);
    sense->SetChildRelationship((unsigned)sense->GetChildIndexByID(ELEMID_TE), CHILD_ONEORMORE);
    const zsPage p = Build(true, true);
    ASSERT_EQ(p.tables.size(), 4u);
    std::vector<std::string> rows;
    bool in = false;
    for (const zsRow& r : p.tables[2]) {
        // Only the title row has a plain "4" as its third cell; pair rows such as "Lemma->Sense 1"
        // begin alike but hold a fraction there. Both elements total 4, so the same test finds the
        // end of the block.
        if (r.Text(0).rfind("Lemma", 0) == 0 && r.cells.size() == 4 && r.Text(2) == "4")
            in = true;
        else if (r.Text(0).rfind("Sense", 0) == 0 && r.Text(2) == "4")
            in = false;
        // Stands after the switch, so the Lemma title is collected and the Sense title is not.
        if (in)
            rows.push_back(r.Joined());
    }
    // Lemma: own 2 (bank: 3 children, bark: 2), two senses under bank (more than one: marked),
    // one TE under bank (forbidden: marked), references once.
    const std::vector<std::string> expected = {
        "Lemma |  | 4 | ",
        "Child count [Total]: 2 | Filter(=) < ≤ ≥ > | 1 | ",
        "Child count [Total]: 3 | Filter(=) < ≤ | 1 | ",
        "Lemma->Sense 1 | Filter (=0) | 2/2 | 3/4",
        "Child count: 1 | Filter(=) < ≤ ≥ > | 1 | 2",
        "(!)Child count: 2 | Filter(=) < ≤ | 1 | 1",
        "Lemma->References ? | Filter (=0) | 1/2 | 1/4",
        "Child count: 1 | Filter(=) < ≤ | 1 | 1",
        "Lemma->Subentry * | (=0) | 0/2 | 0/4",
        "(!)Lemma->TE | Filter (=0) | 1/2 | 1/4",
        "(!)Child count: 1 | Filter(=) < ≤ | 1 | 1",
    };
    // Fractions read parents that have the child over all such parents: 3/4 because "wal" has no
    // sense. Below a pair, each row gives how many parents hold exactly that many: one sense in
    // "bark" and "oever" (1 own, 2 in all), two in "bank". The highest count of each group has no
    // "≥" and ">" links.
    EXPECT_EQ(rows, expected);
    const zsRow* forbidden = p.Find(2, "(!)Lemma->TE");
    ASSERT_NE(forbidden, nullptr);
    // The arguments are parent, child, number and comparison, so 4,8,0,0 asks for entries with
    // exactly no TE; it is the link behind "(=0)".
    EXPECT_TRUE(Has(forbidden, "zedra://FILTER_CHILD:4,8/") && Has(forbidden, "zedra://FILTER_CHILD_NUM:4,8,0,0/"));
    // One or more: no key below 1 is counted, so nothing is marked; zero or one marks 2 and up.
    for (const zsRow& r : p.tables[2])
        if (r.Text(0).rfind("Sense->TE", 0) == 0)
            EXPECT_EQ(r.Text(0), "Sense->TE +");
    // The histogram's links: exactly 2 of the first entry, and the "less" and "more" forms.
    const zsRow* two = p.Find(2, "Child count [Total]: 2");
    ASSERT_NE(two, nullptr);
    // With 0 in place of the child's ID, children of any type are counted together.
    EXPECT_TRUE(Has(two, "zedra://FILTER_CHILD_NUM:4,0,2,0/") && Has(two, "zedra://FILTER_CHILD_NUM:4,0,2,-2/") &&
                Has(two, "zedra://FILTER_CHILD_NUM:4,0,2,2/"));
}

TEST_F(StatsPages, TheGenericRowHoldsElevenLinesAndTheOverviewNamesParentsAndChildren)
{
    const zsPage p = Build(true, false);
    ASSERT_EQ(p.tables.size(), 4u);
    // The row has no name to look up and is taken by position, directly below the first row.
    const zsRow& generic = p.tables[2][1];
    // Lines for 0 to 10 with five links each make 55; the line of 0 lacks "<" and "<=", which
    // leaves 53.
    EXPECT_EQ(generic.hrefs.size(), 11u * 5 - 2) << "the line of 0 has no \"less\" links";
    EXPECT_EQ(generic.hrefs.front(), "zedra://FILTER_CHILD_NUM:0,0,0,0/");
    EXPECT_TRUE(Has(&generic, "zedra://FILTER_CHILD_NUM:0,0,10,-1/"));
    // The lines run together without a space because the script joins the texts of a cell and a
    // line break has none. Searching backwards from position 0 makes this a test of how the text
    // begins.
    EXPECT_EQ(generic.Text(0).rfind("Filter =0 >=0 >0Filter =1 <1 <=1 >=1 >1Filter =2", 0), 0u) << generic.Text(0);
    // Parents, element, own content (own section), children and parents (over both sections),
    // children and parents in structure order.
    std::map<std::string, std::string> byElement;
    // Keyed by the second cell, the element's name, since the first holds the parents and is often
    // empty.
    for (const zsRow& r : p.tables[3])
        byElement[r.Text(1)] = r.Joined();
    // The number in brackets counts parents that have such a child, not the children: Sense(3)
    // stands for "bank", "bark" and "oever", although there are four senses.
    EXPECT_EQ(byElement["Lemma"], " | Lemma |  | Sense(3) References(1) TE(1)");
    EXPECT_EQ(byElement["Sense"], "Lemma(3) | Sense |  | TE(4) Definition(1)");
    // The same count seen from the child: six TEs, but one entry and four senses that hold any.
    // The third cell covers section 0 alone, with its five texts and the CDATA node.
    EXPECT_EQ(byElement["TE"], "Lemma(1) Sense(4) | TE | Text(5) CDATA(1) | ");
    EXPECT_EQ(byElement["Example"], " | Example |  | ");
    // Seven are the elements without the special ones, the same number as in the heading of the
    // element page.
    EXPECT_EQ(byElement.size(), 7u);
}

TEST_F(StatsPages, ErrorRowsOnlyWhenErrorsExistAndTheirLinkOnlyForOwnOnes)
{
    // Errors in the other section only: the row, without a filter link, and no type rows.
    zcNode* oeverSense = m_Doc.Section(1)->GetChild(0)->GetChild(0);
    zcErrorNode* other = m_Doc.doc->AllocateErrorNode();
    other->SetErrorType(2);
    oeverSense->AddChildLast(other);
    // The total column is needed here, since an error in section 1 shows nowhere else when section
    // 0 is counted.
    zsPage p = Build(false, true);
    const zsRow* row = p.Find(0, "[parse_error]");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Joined(), "[parse_error] |  | 0 | 1 | ");
    EXPECT_TRUE(row->hrefs.empty());
    // An own one adds the link and its type's row.
    zcErrorNode* own = m_Doc.doc->AllocateErrorNode();
    own->SetErrorType(2);
    // Section 0, its first entry "bank", and that entry's first sense.
    m_Doc.Section(0)->GetChild(0)->GetChild(0)->AddChildLast(own);
    p = Build(false, false);
    // The row has to be looked up again: assigning to p replaced its tables, so the old pointer is
    // no longer valid.
    row = p.Find(0, "[parse_error]");
    ASSERT_NE(row, nullptr);
    // Only the own error is counted, and with a single section there is no total column to show
    // the other one.
    EXPECT_EQ(row->Joined(), "[parse_error] | Filter | 1 | ");
    // Type 0 in the link covers errors of any type; the row of one type below carries its number.
    EXPECT_TRUE(Has(row, "zedra://FILTER_PARSEERRORTYPE:0/"));
    const zsRow* type = p.Find(0, "[" + zToUTF8(zGetErrorText(2)) + "]");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(Has(type, "zedra://FILTER_PARSEERRORTYPE:2/"));
}

TEST_F(StatsPages, AFriendlyNameFollowsTheElementName)
{
    zcDocDTDInfo names;
    // Each line of this text is an element name, a colon and the friendly name. The angle brackets
    // are there to test the escaping.
    names.Parse(m_Doc.dtd, L"TE:Translation <equivalent>\n");
    const zsPage p = Build(false, false, 0, &names);
    // The parsed cell shows the brackets again as characters. Written unescaped they would have
    // been read as a tag and be missing here. The mark for PCDATA follows the friendly name.
    EXPECT_NE(p.Find(0, "TE (Translation <equivalent>)#"), nullptr) << m_sLast;
    EXPECT_NE(m_sLast.find("(Translation &lt;equivalent&gt;)"), std::string::npos);
}

TEST_F(StatsPages, TheSavedTextHasEachElementAndAttributeCount)
{
    CStatisticsView view(m_Doc.doc.get(), nullptr);
    // With no section given the counts cover the whole document, as the expected 4 entries and 6
    // TEs show.
    ASSERT_TRUE(view.Recount(nullptr, nullptr, true));
    const std::string text = zStatsSaveText(view.m_vElements);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 7u);
    // The seven elements come first in structure order, including those with a count of 0;
    // attribute lines are looked for anywhere, so their order is left open.
    const std::vector<std::string> elements(lines.begin(), lines.begin() + 7);
    const std::vector<std::string> expected = {"Lemma\t4",   "Sense\t4",   "References\t1", "Subentry\t0",
                                               "TE\t6",      "Example\t0", "Definition\t1"};
    EXPECT_EQ(elements, expected);
    // The first number counts nodes with the attribute set, the second all nodes of the element: 2
    // of 4 senses have a part of speech.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sense::POS\t2\t4"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Lemma::LemmaSign\t4\t4"), lines.end());
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(StatsPages, TheCountAndThePageLogWholeLines)
{
    // A node of an element type the structure does not have, so that the census logs it too.
    zcElement* stray = new zcElement(m_Doc.dtd);
    // The element is not added to the structure, so its ID cannot be found there and the count has
    // to report the node instead of listing it by type.
    stray->SetID(9999);
    stray->SetName(L"Stray");
    zcNode* node = m_Doc.doc->AllocateElement(stray);
    m_Doc.Section(0)->GetChild(0)->AddChildLast(node);
    // Closes any line an earlier test left open, which would otherwise run into the first message
    // looked for here.
    zcLog::FlushPartialLine();
    Build(false, false);
    // Ends the last line as well before the log is read.
    zcLog::FlushPartialLine();
    std::vector<std::string> lines;
    // Only the latest 50 lines are read, so the messages have to be among them.
    std::stringstream in(zcLog::GetRecentLines(50));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Each message stands at the end of a line of its own, never run together with the next.
    for (const std::string text : {"STATS: CalculateStats",
                                   "STATS: 1 nodes of element types missing from the structure were not counted by type",
                                   "PREVIEW: STATS: zcErrorNode count"}) {
        size_t found = 0, joined = 0;
        // A message that reaches exactly to the end of its line counts as found; one with more
        // text behind it counts as joined.
        for (const std::string& l : lines)
            if (const size_t at = l.rfind(text); at != std::string::npos)
                ++(at + text.size() == l.size() ? found : joined);
        EXPECT_GE(found, 1u) << text << "\n" << zcLog::GetRecentLines(50);
        EXPECT_EQ(joined, 0u) << text << "\n" << zcLog::GetRecentLines(50);
    }
    // The node refers to the stray element, so it is taken out of the tree and deleted first, and
    // the element after it.
    node->GetParent()->RemoveChild(node);
    delete node;
    delete stray;
}

TEST(StatsPagesNoLists, ADTDWithoutListsHasAnEmptyListSection)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->CreateMonolingual(L"Test", L"Lorvan", 0, L"", L"");
    CStatisticsView view(&doc, nullptr);
    ASSERT_TRUE(view.Recount(nullptr, dict->GetSection(0), true));
    // Confirms the premise: should the default structure gain a list, the test fails here and not
    // at the text comparison below.
    ASSERT_EQ(doc.GetDTD()->GetNumLists(), 0u);
    std::string page;
    zStatsAppendList(page, view, false);
    // Compared as raw text, since a table without rows would leave nothing for Parse to return.
    EXPECT_EQ(page, "<br><a name=\"list\"></a><table border=0 cellspacing=0 cellpadding=1 "
                    "style=\"padding-right:1px;border:1px solid #808080\">\r\n</table>");
    CStatisticsView none(nullptr, nullptr);
    // One string goes through all three calls, so a single check shows that none of them wrote
    // anything.
    std::string nothing;
    zStatsAppendList(nothing, none, true);
    zStatsAppendParentChild(nothing, none, true);
    zStatsAppendParentAndChildStatistics(nothing, none);
    EXPECT_EQ(nothing, "") << "no document, no section";
}

TEST(StatsPageFrame, ChildRelationSymbols)
{
    // Values outside 0 to 3 give an empty symbol, not an error.
    const std::pair<int, const wchar_t*> cases[] = {{0, L"1"}, {1, L"*"}, {2, L"+"}, {3, L"?"}, {4, L""}, {-1, L""}};
    for (const auto& [constraint, symbol] : cases)
        EXPECT_EQ(zChildRelationSymbol(constraint), symbol) << constraint;
}

TEST(StatsPageFrame, LinkStyleAndContrastFollowTheStyleSet)
{
    zsSmallDoc d(1);
    zApp()->AppSetDoc(d.doc.get());
    const std::string plain = "a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
    EXPECT_EQ(zGetLinkCSS(nullptr), plain);
    EXPECT_EQ(zGetLinkCSS(d.doc.get()), plain) << "no style set";
    EXPECT_EQ(zStatsElementColour(d.doc.get(), ELEMID_TE), "909090") << "no style set: the default";
    auto* set = new zcStyles(L"Dark");
    zCreateDefaultStyles(d.doc.get(), set);
    d.doc->AddStyleSet(set);
    d.doc->SetCurrentStyleSet((int)d.doc->GetNumStyleSets() - 1);
    // The same pointer comes back, so the document holds this very set, and the edits through
    // entry, te and dict below take effect without setting it again.
    ASSERT_EQ(d.doc->GetCurrentStyles(), set);
    zcStyle* entry = set->FindElementStyleByID(ELEMID_ENTRY);
    zcStyle* te = set->FindElementStyleByID(ELEMID_TE);
    zcStyle* dict = set->FindElementStyleByID(ELEMID_DICTIONARY);
    ASSERT_TRUE(entry && te && dict);
    struct Case
    {
        const wchar_t* entryBackground;
        bool coloured;
    };
    // Only a dark background colours the links. An empty text, five digits, and six characters
    // that include a "#" are no colour and leave the plain style.
    for (const Case& c : {Case{L"101010", true}, Case{L"FFFFFF", false}, Case{L"", false}, Case{L"10101", false},
                          Case{L"#10101", false}})
    {
        entry->sColourB = c.entryBackground;
        EXPECT_EQ(zGetLinkCSS(d.doc.get()).find("#3030F0") != std::string::npos, c.coloured) << zToUTF8(c.entryBackground);
    }
    // Text and page colours both nearly black, or both nearly white, give grey; otherwise the
    // element's own.
    struct Colours
    {
        const wchar_t* text;
        const wchar_t* page;
        const char* shown;
    };
    // All three channels of both colours have to be on the same side. 1F1F00 is 31, 31, 0, all
    // below 32, so 101010 on it turns grey; FF0000 on black stays, because its red is 255. On the
    // bright side, F0F0F0 is 240 throughout and FFFFFF 255, both above 222.
    for (const Colours& c : {Colours{L"101010", L"1F1F00", "808080"}, Colours{L"F0F0F0", L"FFFFFF", "808080"},
                             Colours{L"101010", L"FFFFFF", "101010"}, Colours{L"202020", L"1F1F1F", "202020"} /* 32 is not below 32 */,
                             Colours{L"F0F0F0", L"DEDEDE", "F0F0F0"} /* 222 is not above 222 */, Colours{L"FF0000", L"000000", "FF0000"}})
    {
        te->sColourF = c.text;
        dict->sColourB = c.page;
        EXPECT_EQ(zStatsElementColour(d.doc.get(), ELEMID_TE), c.shown) << zToUTF8(c.text) << " on " << zToUTF8(c.page);
    }
    // Clears the pointer while the document still exists; it is destroyed at the end of the test.
    zApp()->AppSetDoc(nullptr);
}

TEST(StatsPageFrame, TheCommandBarHasTenSeparatorsOnlyInTheSimpleView)
{
    // Runs outside the fixture, so it loads the English labels itself.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                           false, true));
    for (bool simple : {true, false})
        for (bool font : {true, false}) {
            std::string bar;
            zStatsAppendCommandBar(bar, zsStatsBarLook{font, simple, "a1b2"});
            const zsPage p = Parse(bar);
            ASSERT_EQ(p.bars.size(), 1u);
            size_t separators = 0;
            // Moves on by the three characters of the separator, so each one is counted once.
            for (size_t at = 0; (at = p.bars[0].find(" | ", at)) != std::string::npos; at += 3)
                ++separators;
            EXPECT_EQ(separators, simple ? 10u : 0u) << p.bars[0];
            // Eleven items in both views, which is why ten separators stand between them in the
            // simple one.
            EXPECT_EQ(p.links.size(), 11u);
            EXPECT_EQ(p.links[0], std::make_pair(std::string("zedra://STATS/"), std::string("Element statistics")));
            // Looked for in the raw text, because Parse turns non-breaking spaces into plain ones.
            EXPECT_NE(bar.find(">Element&nbsp;statistics</a>"), std::string::npos) << "a label never wraps";
            EXPECT_EQ(p.links[1].first, "zedra://STATS_EXTENDED/");
            EXPECT_EQ(p.links[9].first, "zedra://UI_CMD:26119/?zt=a1b2") << "the menu command carries the page's token";
            EXPECT_EQ(p.links[6].second, "Memory Analysis") << "kept with its plain space";
            EXPECT_EQ(bar.find("font-family:arial unicode ms,arial") != std::string::npos, font);
            // The first break comes right after the second link's closing tag, 4 characters long,
            // or 3 further on when a separator stands in between.
            EXPECT_EQ(bar.find("<br>"), bar.find("</a>", bar.find("STATS_EXTENDED/")) + 4 + (simple ? 3 : 0))
                << "the line breaks after the second item";
        }
}

TEST(StatsPageFrame, DTDCountersLeaveOutTheSpecialElements)
{
    zsSmallDoc d(1);
    // Nine elements with the special ones and seven without: the dictionary and the section make
    // the difference.
    EXPECT_EQ(zStatsCountElements(d.dtd, true), 9);
    EXPECT_EQ(zStatsCountElements(d.dtd, false), 7);
    // Adds up the attributes directly from the structure, so the two counters are checked against
    // it and not against fixed numbers.
    int all = 0, special = 0;
    for (unsigned i = 0; i < d.dtd->GetNumElements(); ++i) {
        zcElement* e = d.dtd->GetElement(i);
        all += (int)e->GetNumAttributes();
        special += zIsSpecialElement(e->GetID()) ? (int)e->GetNumAttributes() : 0;
    }
    EXPECT_EQ(zStatsCountAttributes(d.dtd, true), all);
    EXPECT_EQ(zStatsCountAttributes(d.dtd, false), all - special);
    EXPECT_EQ(special, 12) << "the dictionary's six and the section's six";
    // No structure counts as none at all, so the caller needs no check.
    EXPECT_EQ(zStatsCountElements(nullptr, true), 0);
}

// The memory page: the command bar, then the bytes by kind and the instances by kind, each in
// key order, the names escaped.
TEST(StatsPageFrame, TheMemoryPageListsBytesThenInstancesOfTheDocumentsTree)
{
    zsSmallDoc d(1);
    d.Entry(0, L"apple");
    d.Entry(0, L"pear");
    const std::string page = zStatsMemoryPage(d.doc.get(), zsStatsBarLook{false, true, "t"});
    // The memory page is a whole document. Its closing tags are cut off because Parse adds its own
    // around what it is given.
    const zsPage p = Parse(page.substr(0, page.rfind("</body></html>")));
    ASSERT_TRUE(p.bRead);
    EXPECT_EQ(p.bars.size(), 1u) << "the command bar";
    const size_t bytes = page.find("Document Memory Statistics"), instances = page.find("Document Instance Statistics:");
    ASSERT_NE(bytes, std::string::npos);
    ASSERT_NE(instances, std::string::npos);
    EXPECT_LT(bytes, instances);
    // The search starts at the second heading, since a line for zcEntry stands in both lists; the
    // two entries added above are its 2.
    EXPECT_NE(page.find("<div>zcEntry: 2</div>", instances), std::string::npos) << page.substr(instances);
    const size_t entryBytes = page.find("<div>zcEntry: ", bytes);
    // Shows that the line found belongs to the list of bytes; a search without result would fail
    // here too.
    ASSERT_LT(entryBytes, instances);
    EXPECT_NE(page.find(" bytes</div>", entryBytes), std::string::npos);
    // Upper case sorts before lower case in a plain string order, so "Attribute texts" precedes
    // "zcEntry".
    EXPECT_LT(page.find("<div>Attribute texts: "), page.find("<div>zcEntry: ", bytes)) << "key order";
    // The closing tags are 14 characters long, and nothing may follow them.
    EXPECT_EQ(page.compare(page.size() - 14, 14, "</body></html>"), 0);
}

