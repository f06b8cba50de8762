// The compare preview page and the HTML report over small pairs made in the test; the entries'
// formatted HTML comes from a stand-in renderer so the page text around it is what is checked.
#include "editor/compare/comparepreview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "compare_fixture.h"
#include "editor/compare/textdiff.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

using comparetest::zsDict;

namespace {

// Writes "[R:lemma:h]" with the number of highlights handed over.
struct zsStandIn : zcCompareEntryRenderer
{
    void Render(std::string& html, zcNode* entry, std::vector<zsHighlight>* highlights) override
    {
        // The lemma is written without escaping, so a test can tell the renderer's part of the
        // page from the listing's escaped text. A null highlight list counts as 0, the same as an
        // empty one. The cast requires the node handed over to be an entry.
        html += "[R:" + zToUTF8(static_cast<zcEntry*>(entry)->GetLemmaSignL()) + ":" +
                std::to_string(highlights ? highlights->size() : 0) + "]";
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on behind each match, so overlapping matches count once. `what` must not be
    // empty, as the position would then stop advancing and the loop would not end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A compared pair of dictionaries; `current` and `other` stay usable for adding before Compare.
struct zsPair
{
    zsDict current, other;
    // Taken while `other` still owns the document. Compare moves that ownership to the engine, and
    // this pointer remains the test's way to reach the other document afterwards.
    zcDocument* otherDoc = other.doc.get();
    std::unique_ptr<zcCompareEngine> engine;

    void Compare()
    {
        engine = std::make_unique<zcCompareEngine>(current.doc.get());
        // From here on other.doc is empty, so entries for the other side have to be added before
        // Compare is called.
        engine->SetOther(std::move(other.doc));
        zcCompareHost host;
        engine->CompareDatabases(host);
    }
    zsCompareItem* Row(const wchar_t* lemma)
    {
        // A row present on both sides is looked up by its current entry, a one-sided row by the
        // entry it has. The first row with the lemma wins, and null is returned when there is
        // none.
        for (const auto& item : engine->Items()) {
            zcNode* n = item->pNode ? item->pNode : item->pNodeOther;
            if (static_cast<zcEntry*>(n)->GetLemmaSignL() == lemma)
                return item.get();
        }
        return nullptr;
    }
    std::string Page(std::vector<zsCompareItem*> selected, std::vector<zsCompareItem*>* changed = nullptr,
                     const zsComparePreviewLimits& limits = zsComparePreviewLimits())
    {
        // A new renderer for each page, so nothing carries over from one page to the next.
        // `changed` may be null when the test does not care which rows changed class.
        zsStandIn renderer;
        return zCompareBuildPreviewPage(*engine, selected, renderer, changed, limits);
    }
};

// The path is entry, first sense, first translation, its text. It holds for entries the fixture
// made with a translation; other shapes need their own way down.
zcNode* TeText(zcEntry* entry)
{
    return entry->GetChild(0)->GetChild(0)->GetChild(0);
}

} // namespace

TEST(ComparePreview, NoSelectionGivesAnEmptyPage)
{
    zsPair p;
    p.current.Add(L"apple");
    p.Compare();
    const std::string page = p.Page({});
    // The page is still a complete document with its closing tags, just with no table in it.
    EXPECT_NE(page.find("<p></body></html>"), std::string::npos);
    EXPECT_EQ(page.find("<table"), std::string::npos);
}

TEST(ComparePreview, OneSidedRowsLeaveTheOtherCellEmptyAndGiveTheDirection)
{
    struct Case {
        const char* what;
        bool rtl;
        bool currentSide;
        const char* expected;
        const char* absent;
    };
    // A current-only cell states its direction in either case, while an other-only row states
    // none. The last column is the text that must not turn up, which keeps a page that wrote both
    // directions from passing.
    const Case cases[] = {
        {"other only", false, false, "<tr><td width=\"50%\">&nbsp;</td><td valign=top width=\"50%\">[R:apple:0]",
         "DIR="},
        {"current only", false, true, "<tr><td DIR=\"LTR\" valign=top width=\"50%\">[R:apple:0]", "DIR=\"RTL\""},
        {"current only, right to left", true, true, "<tr><td DIR=\"RTL\" valign=top width=\"50%\">[R:apple:0]",
         "DIR=\"LTR\""},
    };
    for (const Case& c : cases) {
        zsPair p;
        // The direction is set on the current side's section, which is where the DIR of a
        // current-only cell comes from.
        if (c.rtl)
            p.current.section->SetAttributeIByID(ATTRID_SECTION_OPTIONS, LANG_RTL);
        (c.currentSide ? p.current : p.other).Add(L"apple");
        p.Compare();
        const std::string page = p.Page({p.Row(L"apple")});
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.what << "\n" << page;
        // The search starts at the first table so that the page head cannot make the check fail.
        EXPECT_EQ(page.find(c.absent, page.find("<table")), std::string::npos) << c.what;
        // For a current-only row the blank cell has to follow the filled one and close the row.
        // For an other-only row the order was already fixed by the expected text, so finding the
        // entry again is enough.
        EXPECT_NE(page.find(c.currentSide ? "</td><td width=\"50%\">&nbsp;</td></tr>" : "[R:apple:0]"),
                  std::string::npos)
            << c.what;
    }
}

TEST(ComparePreview, SevenSelectedRowsShowTheLastFiveNewestFirst)
{
    zsPair p;
    const wchar_t* lemmas[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g"};
    for (const wchar_t* l : lemmas)
        p.current.Add(l);
    p.Compare();
    // The order of this vector is the order of selecting, so the last element is the newest.
    std::vector<zsCompareItem*> selected;
    for (const wchar_t* l : lemmas)
        selected.push_back(p.Row(l));
    const std::string page = p.Page(selected);
    EXPECT_EQ(Count(page, "<table"), 5u);
    // Each marker has to lie behind the one before it, which checks the order g, f, e, d, c
    // without depending on the text between the tables.
    size_t last = 0;
    for (const char* l : {"[R:g:", "[R:f:", "[R:e:", "[R:d:", "[R:c:"}) {
        const size_t at = page.find(l);
        ASSERT_NE(at, std::string::npos) << l;
        EXPECT_GT(at, last) << l << " out of order";
        last = at;
    }
    EXPECT_EQ(page.find("[R:b:"), std::string::npos);
    EXPECT_EQ(page.find("[R:a:"), std::string::npos);
}

TEST(ComparePreview, FortyReferencesGiveThirtyRowsAndAnEllipsisRow)
{
    zsPair p;
    zcEntry* hub = p.current.Add(L"hub");
    auto* refs = static_cast<zcReferences*>(p.current.doc->AllocateElementByID(ELEMID_REFERENCES));
    hub->GetChild(0)->AddChildLast(refs);
    // Numbering from 100 gives all lemmas three digits, so they sort as text the way they do as
    // numbers: the 40 targets are t100 to t139, and the first thirty end with t129.
    for (int i = 0; i < 40; ++i)
        refs->AddRefEntry(p.current.Add((L"t" + std::to_wstring(100 + i)).c_str()), 0);
    p.Compare();
    std::vector<zcEntry*> referred;
    zEntryFindReferred(hub, referred);
    // If the fixture gave fewer references, the limit of thirty rows might not be reached and the
    // checks below would say nothing about it.
    ASSERT_EQ(referred.size(), 40u) << "the fixture's references";

    const std::string page = p.Page({p.Row(L"hub")});
    // The hub's own marker starts with "[R:h", so this counts just the referenced entries.
    EXPECT_EQ(Count(page, "[R:t"), 30u);
    EXPECT_NE(page.find("[R:t129:"), std::string::npos);
    EXPECT_EQ(page.find("[R:t130:"), std::string::npos);
    EXPECT_EQ(Count(page, "<tr>"), 32u) << "main row, 30 referenced rows, the ellipsis row";
    // The blank cell of a referenced row has valign=top, unlike the blank cell of the pair's own
    // row. That is why the count below is 31, thirty referenced rows and the ellipsis row, and not
    // 32.
    EXPECT_NE(page.find("<tr><td valign=top width=\"50%\">...</td><td valign=top width=\"50%\">&nbsp;</td></tr>"),
              std::string::npos);
    // The other side has none: its referenced cells are blank.
    EXPECT_EQ(Count(page, "</td><td valign=top width=\"50%\">&nbsp;</td></tr>"), 31u);

    // A spent time budget writes no referenced entry, only the ellipsis.
    zsComparePreviewLimits spent;
    spent.nReferredBudgetMs = 0;
    // The ellipsis row stands for whatever was left out, whether the number of rows or the time
    // ran out first.
    const std::string hurried = p.Page({p.Row(L"hub")}, nullptr, spent);
    EXPECT_EQ(Count(hurried, "[R:t"), 0u);
    EXPECT_EQ(Count(hurried, ">...</td>"), 1u);
}

// The referenced-entry rows of a two-sided row and of both one-sided rows, with references nodes
// at two depths and a target named twice: each side's cells are the entries zEntryFindReferred
// finds for it, in its order, a blank cell past the shorter side.
TEST(ComparePreview, ReferencedRowsAreTheEntriesEachSideRefersTo)
{
    zsPair p;
    // Adds a references node to any parent, so a single entry can hold several of them at
    // different depths. The targets must belong to the same dictionary as the node.
    const auto refer = [](zsDict& d, zcNode* parent, std::vector<zcEntry*> targets) {
        auto* refs = static_cast<zcReferences*>(d.doc->AllocateElementByID(ELEMID_REFERENCES));
        parent->AddChildLast(refs);
        for (zcEntry* t : targets)
            refs->AddRefEntry(t, 0);
    };
    zcEntry* t1 = p.current.Add(L"t1");
    zcEntry* t2 = p.current.Add(L"t2");
    zcEntry* t3 = p.current.Add(L"t3");
    zcEntry* u1 = p.other.Add(L"u1");
    zcEntry* u2 = p.other.Add(L"u2");
    zcEntry* hub = p.current.Add(L"hub");
    // The hub gets one node under its sense, to t1 and t2, and one under the translation, to t3
    // and t1. Whether the second mention of t1 gives a row of its own is left to
    // zEntryFindReferred, which the page has to match.
    refer(p.current, hub->GetChild(0), {t1, t2});
    refer(p.current, hub->GetChild(0)->GetChild(0), {t3, t1});
    zcEntry* otherHub = p.other.Add(L"hub");
    refer(p.other, otherHub->GetChild(0), {u1});
    refer(p.current, p.current.Add(L"solo")->GetChild(0), {t3, t2});
    refer(p.other, p.other.Add(L"there")->GetChild(0), {u2, u1});
    p.Compare();

    // Takes the lemma out of a cell: the text between "[R:" and the next colon. A blank cell has
    // no marker and gives an empty string, which is how the shorter side is written in the
    // expected pairs.
    const auto lemma = [](const std::string& cell) {
        const size_t at = cell.find("[R:");
        return at == std::string::npos ? std::string() : cell.substr(at + 3, cell.find(':', at + 3) - at - 3);
    };
    const auto referred = [](zcNode* entry) {
        std::vector<zcEntry*> out;
        // One-sided rows hand in a null entry for the side they lack and get an empty list, so the
        // pairing below needs no special case for them.
        if (entry)
            zEntryFindReferred(static_cast<zcEntry*>(entry), out);
        return out;
    };
    for (const wchar_t* row : {L"hub", L"solo", L"there"}) {
        zsCompareItem* item = p.Row(row);
        ASSERT_TRUE(item);
        const std::vector<zcEntry*> left = referred(item->pNode), right = referred(item->pNodeOther);
        std::vector<std::pair<std::string, std::string>> expected, shown;
        // The longer side decides the number of rows. For the hub the single u1 of the other side
        // stands beside the first entry on the left, and the left entries after it face empty
        // cells.
        for (size_t i = 0; i < std::max(left.size(), right.size()); ++i)
            expected.emplace_back(i < left.size() ? zToUTF8(left[i]->GetLemmaSignL()) : "",
                                  i < right.size() ? zToUTF8(right[i]->GetLemmaSignL()) : "");
        const std::string page = p.Page({item});
        // The rows after the pair's own.
        size_t at = page.find("<tr>", page.find("<tr>") + 4);
        while (at != std::string::npos) {
            const size_t end = page.find("</tr>", at);
            const std::string cells = page.substr(at, end - at);
            // The first boundary between two cells splits the row into its left and right halves,
            // each of which holds one marker at most.
            const size_t split = cells.find("</td><td");
            shown.emplace_back(lemma(cells.substr(0, split)), lemma(cells.substr(split)));
            at = page.find("<tr>", end);
        }
        EXPECT_EQ(shown, expected) << zToUTF8(row) << "\n" << page;
        // Two empty lists would compare equal, so this makes sure the row really had references to
        // show.
        EXPECT_FALSE(expected.empty()) << zToUTF8(row);
    }
}

// A differing text's listing frames what the other text lacks and bars what it lacks of the
// other's, as marking the text with the in-band markers, escaping it and turning the markers into
// the dotted frames gives: insertions, deletions and replacements at either end and inside, an
// empty side, escaped characters inside and beside a frame, non-Latin text, a text with a marker
// of its own.
TEST(ComparePreview, AListedTextIsFramedAsItsMarkedTextReads)
{
    const std::pair<const wchar_t*, const wchar_t*> pairs[] = {
        {L"translation 10", L"translation 10 (other)"},
        {L"translation 10 (other)", L"translation 10"},
        {L"cat", L"cut"},
        {L"start", L"restart"},
        {L"", L"now here"},
        {L"gone", L""},
        {L"a<b & c", L"a<b && d>"},
        {L"'quoted' \"x\"", L"'quote' \"y\""},
        {L"\u05E9\u05DC\u05D5\u05DD \u03B1\u03B2", L"\u05E9\u05DC\u05DD \u03B1\u03B3\u03B2"},
        {L"\u6F22\u5B57 abc", L"abc \u6F22"},
        {L"x___zddeletion___y", L"x___zddeletion___z"},
        {L"tab\there", L"tab here"},
    };
    for (const auto& [mine, theirs] : pairs) {
        // Both texts live in one dictionary, as entries w and w2. No comparison is run; the
        // highlight is put together by hand, so the listing is tested apart from the engine.
        zsDict d;
        zcEntry* e = d.Add(L"w", mine);
        zcEntry* o = d.Add(L"w2", theirs);
        zcNode* text = TeText(e);
        std::vector<zsHighlight> highlights;
        zsHighlight& h = highlights.emplace_back(text, nullptr);
        // The other side's node gives the listing a second text to compare with. With no attribute
        // in the highlight, it is the node itself that is marked.
        h.otherNode = TeText(o);
        std::string html;
        int depth = 0;
        zWriteNodeStructured(html, text, depth, &highlights);

        std::vector<zsTextRun> runs, otherRuns;
        // The expected text is built the slow way from the same runs: markers go into the plain
        // text, the result is escaped and the markers are then turned into tags.
        zDiffCharacterRuns(mine, theirs, runs, otherRuns);
        std::wstring marked = mine;
        zMarkTextRuns(marked, runs);
        // Escaping has to come after marking, since the runs count characters of the plain text
        // and a "<" grows to four characters as "&lt;". It also has to come before the tags are
        // put in, or these would be escaped too.
        std::string expected = zToUTF8(zEscapeHTMLChars(marked));
        zStrReplaceAllA(expected, zToUTF8(kTextMarkDeletion), "<u><span style=\"border:1px dotted navy\">|</span></u>");
        zStrReplaceAllA(expected, zToUTF8(kTextMarkInsStart), "<u><span style=\"border:1px dotted navy\">");
        zStrReplaceAllA(expected, zToUTF8(kTextMarkInsEnd), "</span></u>");
        // The frames lie inside the quotes and the red font encloses the whole text, as the node
        // is highlighted as a whole and not just its changed characters.
        EXPECT_EQ(html, "<font color=\"#FF3030\"> text:'" + expected + "'</font>") << zToUTF8(mine);
        // A pair that differs has to show a frame. Without this check, an empty set of runs would
        // leave both sides of the comparison above unframed and equal.
        if (std::wstring(mine) != theirs)
            EXPECT_NE(html.find("navy"), std::string::npos) << zToUTF8(mine);
    }
}

TEST(ComparePreview, StructuredListingKeepsASingleTextOnItsElementsLine)
{
    zsDict d;
    zcEntry* e = d.Add(L"apple", L"appel");
    // A second translation without any text, so the sense has two children and cannot use the
    // one-line form meant for a single text.
    e->GetChild(0)->AddChildLast(d.doc->AllocateElementByID(ELEMID_TE));
    std::string html;
    int depth = 0;
    zWriteNodeStructured(html, e->GetChild(0), depth, nullptr);
    // The depth is passed by reference, raised for the children and lowered again, so a caller can
    // go on with the same variable.
    EXPECT_EQ(depth, 0);
    // The sense has two children: each on a new line indented by four blanks per depth.
    const std::string indent = "<br><font size=\"-1\">&nbsp;&nbsp;&nbsp;&nbsp;</font>";
    EXPECT_EQ(Count(html, indent + "<b>"), 2u) << html;
    // The first translation's only child is its text, on the same line.
    const std::string name = zToUTF8(d.doc->GetDTD()->GetElementByID(ELEMID_TE)->GetName());
    EXPECT_NE(html.find("<b>" + name + "</b> text:'appel'"), std::string::npos) << html;
    EXPECT_EQ(html.find("</font size"), std::string::npos) << "end tags are valid";
}

TEST(ComparePreview, AnEmptyAttributeIsListedOnlyWhenHighlighted)
{
    zsDict d;
    zcEntry* e = d.Add(L"apple", L"appel");
    // An attribute the new entry has no value for, which makes it suitable for both halves of the
    // test.
    zcAttribute* changed = d.ChangedAttribute();
    const std::string attr = zToUTF8(changed->GetName());
    std::string plain;
    int depth = 0;
    zWriteNodeStructured(plain, e, depth, nullptr);
    // The blank before the name and the equals sign after it keep a longer attribute name or a
    // piece of text from matching.
    EXPECT_EQ(plain.find(" " + attr + "="), std::string::npos) << plain;

    std::vector<zsHighlight> highlights{zsHighlight(e, changed)};
    std::string marked;
    zWriteNodeStructured(marked, e, depth, &highlights);
    // An attribute whose value was emptied on one side still has to be seen, so it appears with
    // its colour around nothing.
    EXPECT_NE(marked.find(" " + attr + "=\"<font color=\"#FF00FF\"></font>\""), std::string::npos) << marked;
    // Position 0 means the red starts before anything else of the entry, so the node holding the
    // changed attribute is coloured from its beginning.
    EXPECT_EQ(marked.find("<font color=\"#FF30"), 0u) << "the highlighted node is red";
}

TEST(ComparePreview, DocumentTextIsEscapedAndTheFramesAreNot)
{
    zsPair p;
    // Headword and translation both hold characters that need escaping, and the translations
    // differ in a single letter between them, so the frame is written right beside escaped text.
    p.current.Add(L"a<b", L"x & y < z");
    p.other.Add(L"a<b", L"x & w < z");
    p.Compare();
    zsCompareItem* row = p.engine->Items().at(0).get();
    ASSERT_EQ(zGetCompareClass(*row), COMPARE_DIFFERENT);
    const std::string page = p.Page({row});
    // On the current side the frame holds the y and on the other side the w, each drawn into
    // already escaped text without being escaped itself.
    EXPECT_NE(page.find(" text:'x &amp; <u><span style=\"border:1px dotted navy\">y</span></u>"), std::string::npos)
        << page;
    EXPECT_NE(page.find(" text:'x &amp; <u><span style=\"border:1px dotted navy\">w</span></u>"), std::string::npos);
    // The closing quote limits this to the end of a listed text, which gives one match for each
    // side.
    EXPECT_EQ(Count(page, " &lt; z'"), 2u);
    EXPECT_NE(page.find("<b>" + zToUTF8(p.current.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->GetName()) + "</b>"),
              std::string::npos);
    EXPECT_NE(page.find("=\"<font color=\"#007700\">a&lt;b</font>\""), std::string::npos);
    EXPECT_EQ(page.find("=\"<font color=\"#007700\">a<b"), std::string::npos);
    // The renderer got the differing text's highlight on each side.
    EXPECT_EQ(Count(page, "[R:a<b:1]"), 2u);
}

TEST(ComparePreview, HighlightsAreSolidForNodesAndDottedForAttributes)
{
    zsDict d;
    zcEntry* e = d.Add(L"apple");
    zcAttribute* changed = d.ChangedAttribute();
    zcCompareHighlight node, attr;
    node.pNode = e;
    attr.pNode = e;
    attr.pAttr = changed;
    // The result keeps the order of the input, so the first highlight belongs to the node and the
    // second to its attribute.
    const std::vector<zsHighlight> hl = zCompareMakeHighlights({node, attr}, L"FF0000");
    ASSERT_EQ(hl.size(), 2u);
    EXPECT_EQ(hl[0].style.BorderL.GetBorderStyle(), BORDER_SOLID);
    EXPECT_EQ(hl[1].style.BorderT.GetBorderStyle(), BORDER_DOTTED);
    // An attribute highlight covers no range of characters, and both fields have to stay at -1 to
    // say so.
    EXPECT_EQ(hl[1].start, -1);
    EXPECT_EQ(hl[1].len, -1);
}

TEST(ComparePreview, ARowWhoseClassChangedSinceTheWalkMovesTheCounters)
{
    zsPair p;
    zcEntry* apple = p.current.Add(L"apple", L"appel");
    p.other.Add(L"apple", L"appel");
    p.Compare();
    zsCompareItem* row = p.Row(L"apple");
    ASSERT_EQ(zGetCompareClass(*row), COMPARE_SAME);
    ASSERT_EQ(p.engine->m_nSame, 1);
    // The text changes behind the engine's back, after the comparison, as an edit in the program
    // would do it. The row's stored class is now out of date until something compares it again.
    static_cast<zcText*>(TeText(apple))->SetText(L"peer");
    std::vector<zsCompareItem*> changed;
    // Building the page compares the row anew. The pair turns from same to different, so one count
    // goes down from 1 to 0 and the other up from 0 to 1, and the row is reported through
    // `changed`.
    p.Page({row}, &changed);
    EXPECT_EQ(changed, std::vector<zsCompareItem*>{row});
    EXPECT_EQ(zGetCompareClass(*row), COMPARE_DIFFERENT);
    EXPECT_EQ(p.engine->m_nSame, 0);
    EXPECT_EQ(p.engine->m_nDifferent, 1);
    changed.clear();
    // The stored class is now the right one, so the second build must neither report the row nor
    // count it again.
    p.Page({row}, &changed);
    EXPECT_TRUE(changed.empty()) << "a second build changes nothing";
    EXPECT_EQ(p.engine->m_nDifferent, 1);
}

namespace {

void AddStyleSets(zcDocument* doc, const std::vector<const wchar_t*>& names)
{
    // The set is given to the document before its default styles are made. The sets are added in
    // the order of the names, which lets the tests give the two sides the same names in different
    // orders.
    for (const wchar_t* name : names) {
        auto* set = new zcStyles(name);
        doc->AddStyleSet(set);
        zCreateDefaultStyles(doc, set);
    }
}

} // namespace

TEST(ComparePreview, OutputTextModeGivesARowPerStyleSetAndKeepsTheStyleSets)
{
    const bool registered = g_FormattedExporterRegistry.RegisterFormattedExporter(
        0, L"Dictionary", [] { return new zcExportFormatted; });
    zsPair p;
    AddStyleSets(p.current.doc.get(), {L"Full", L"Short", L"Print"});
    // The other side has the sets in another order and lacks "Print". The page has a row for each
    // of the current side's three sets.
    AddStyleSets(p.otherDoc, {L"Short", L"Full"});
    // The two documents start on different sets, so a page builder that left either of them on the
    // last set it used would be noticed at the end.
    p.current.doc->SetCurrentStyleSet(0);
    p.otherDoc->SetCurrentStyleSet(1);
    p.current.Add(L"bank", L"oever");
    p.other.Add(L"bank", L"kant");
    p.Compare();
    p.engine->SetCompareOutputText(true);
    const std::string page = p.Page({p.Row(L"bank")});
    EXPECT_EQ(Count(page, "<tr>"), 3u) << page;
    EXPECT_EQ(page.find("[R:"), std::string::npos) << "no entry rendering and no referenced rows";
    EXPECT_NE(page.find("<br>"), std::string::npos);
    // Output text marks its changes with a solid frame, while the structured listing uses a dotted
    // one.
    EXPECT_NE(page.find("solid navy"), std::string::npos) << "the changed characters are marked";
    EXPECT_EQ(p.current.doc->GetCurrentStyleSet(), 0);
    EXPECT_EQ(p.otherDoc->GetCurrentStyleSet(), 1);
    // UnregisterAll empties the whole registry, so it is called just when this test did the
    // registering. Otherwise later tests would lose an exporter they did not set up themselves.
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
}

namespace {

// Opened as binary so that the bytes are compared as written. A file that cannot be opened reads
// as an empty string and does not stop the test.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct zsReportFolder
{
    std::filesystem::path dir;
    zsReportFolder()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X characters.
        char tmpl[] = "/tmp/zdcompreportXXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~zsReportFolder()
    {
        // One test takes the write right away from the folder. Without giving it back, a user
        // other than root could not delete the files in it.
        chmod(dir.c_str(), 0700);
        std::filesystem::remove_all(dir);
    }
    size_t Files() const
    {
        // Counts what lies directly in the folder, so a temporary file left beside the report
        // makes the number too high.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
};

} // namespace

TEST(CompareReport, WritesEveryRowWithItsClass)
{
    zsPair p;
    p.current.Add(L"apple", L"appel");
    p.other.Add(L"apple", L"appel");
    p.current.Add(L"bank", L"oever");
    p.other.Add(L"bank", L"kant");
    p.current.Add(L"cat", L"kat");
    p.other.Add(L"dog", L"hond");
    p.Compare();
    zsReportFolder folder;
    const std::wstring path = (folder.dir / "report.html").wstring();
    // Title, name and path of the current side, name and path of the other, and the date. The
    // title and the first name hold characters that have to be escaped in the report.
    zsCompareReportHead head{L"Results <1>", L"Mine & co", L"/a/mine.zd", L"Theirs", L"/b/theirs.zd",
                             L"2026-12-19 10:00:00"};
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        rows.push_back(item.get());
    zsStandIn renderer;
    std::vector<size_t> steps;
    // The callback is given the number of rows done, starting at 1, and the total. Its true lets
    // the report go on; false would cancel it.
    ASSERT_EQ(zCompareWriteReport(path, *p.engine, rows, head, renderer,
                                  [&](size_t done, size_t total) {
                                      EXPECT_EQ(total, 4u);
                                      steps.push_back(done);
                                      return true;
                                  }),
              zeCompareReport::Written);
    EXPECT_EQ(steps, (std::vector<size_t>{1, 2, 3, 4}));
    const std::string text = ReadAll(folder.dir / "report.html");
    // Four headwords give four rows: one equal, one different, one current only and one other
    // only. Anything written above them must not use a plain "<tr>", or this count would be off.
    EXPECT_EQ(Count(text, "<tr>"), 4u);
    EXPECT_NE(text.find("<tr><td>EQUAL</td><td valign=top>[R:apple:0]"), std::string::npos) << text;
    EXPECT_NE(text.find("<tr><td>DIFF.</td><td valign=top>[R:bank:"), std::string::npos);
    EXPECT_EQ(text.find("[R:bank:0]"), std::string::npos) << "the differing pair is drawn with its highlights";
    // One-sided rows have a blank class cell, and the side that is filled tells which kind they
    // are. As on the preview page, just the current-only cell names its direction.
    EXPECT_NE(text.find("<tr><td>&nbsp;</td><td DIR=\"LTR\" valign=top>[R:cat:0]"), std::string::npos);
    EXPECT_NE(text.find("<tr><td>&nbsp;</td><td>&nbsp;</td><td valign=top>[R:dog:0]"), std::string::npos);
    EXPECT_NE(text.find("Compared: Mine &amp; co (/a/mine.zd)<br>\nTo: Theirs (/b/theirs.zd)<br>Date: 2026-12-19"),
              std::string::npos);
    EXPECT_EQ(text.find("Results <1>"), std::string::npos) << "the title is not markup";
    // The closing tags and the newline make 23 characters. Finding them at the very end shows that
    // the report was written to its end.
    EXPECT_EQ(text.substr(text.size() - 23), "</table></body></html>\n");
    EXPECT_EQ(folder.Files(), 1u) << "no temporary file left";
}

TEST(CompareReport, AFailedOrCancelledReportLeavesNoFileAndKeepsAnOlderOne)
{
    zsPair p;
    for (const wchar_t* l : {L"a", L"b", L"c"})
        p.current.Add(l);
    p.Compare();
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        rows.push_back(item.get());
    zsStandIn renderer;
    const zsCompareReportHead head;

    zsReportFolder folder;
    const std::filesystem::path older = folder.dir / "older.html";
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the report is started.
    std::ofstream(older) << "older report";
    // True for the first row and false for the second: the report stops midway, with something
    // already written, and still must not touch the file of that name.
    EXPECT_EQ(zCompareWriteReport(older.wstring(), *p.engine, rows, head, renderer,
                                  [](size_t done, size_t) { return done < 2; }),
              zeCompareReport::Cancelled);
    EXPECT_EQ(ReadAll(older), "older report");
    // Cancelled at the very first step, with no older file of that name. Neither the report nor a
    // temporary file may be left.
    EXPECT_EQ(zCompareWriteReport((folder.dir / "new.html").wstring(), *p.engine, rows, head, renderer,
                                  [](size_t, size_t) { return false; }),
              zeCompareReport::Cancelled);
    EXPECT_EQ(folder.Files(), 1u) << "only the older report";

    // A "folder" that is a file stops every user, root too; the file stays as it was.
    const std::filesystem::path plain = folder.dir / "plain";
    std::ofstream(plain) << "plain";
    // The empty braces hand over no progress callback, so the report has to check for one before
    // calling it.
    EXPECT_EQ(zCompareWriteReport((plain / "report.html").wstring(), *p.engine, rows, head, renderer, {}),
              zeCompareReport::Failed);
    EXPECT_EQ(ReadAll(plain), "plain");
    EXPECT_EQ(folder.Files(), 2u) << "the older report and the plain file only";
    // Removed so that the older report is once more alone in the folder for the steps below.
    std::filesystem::remove(plain);
    // Root may write whatever the mode says, so the check would fail for that user and is left
    // out.
    if (geteuid() != 0) {
        // Reading and entering stay allowed but creating files does not, so the report fails at
        // opening its output. The folder stays like this until the destructor of zsReportFolder
        // resets it.
        chmod(folder.dir.c_str(), 0500);
        EXPECT_EQ(zCompareWriteReport((folder.dir / "denied.html").wstring(), *p.engine, rows, head, renderer, {}),
                  zeCompareReport::Failed);
        EXPECT_FALSE(std::filesystem::exists(folder.dir / "denied.html"));
    }
    // A right-to-left section's current-only cells say so.
    p.current.section->SetAttributeIByID(ATTRID_SECTION_OPTIONS, LANG_RTL);
    // The first folder may be read-only by now, so this report gets one of its own.
    zsReportFolder rtlFolder;
    const std::wstring rtl = (rtlFolder.dir / "rtl.html").wstring();
    // The option was set after the comparison and no new one is run, so the direction is read when
    // the report is written. All three rows are current only and each carries it.
    ASSERT_EQ(zCompareWriteReport(rtl, *p.engine, rows, head, renderer, {}), zeCompareReport::Written);
    EXPECT_EQ(Count(ReadAll(rtlFolder.dir / "rtl.html"), "<tr><td>&nbsp;</td><td DIR=\"RTL\" valign=top>[R:"), 3u);
    // The folder does not exist, and the report must fail rather than create it.
    EXPECT_EQ(zCompareWriteReport(L"/nonexistent-folder-zd/report.html", *p.engine, rows, head, renderer, {}),
              zeCompareReport::Failed);
}

// The program's rendering of one entry follows the preview's show-whitespace setting: spaces and
// tabs of the entry's text become marks only when it is on.
TEST(ComparePreviewRenderer, ShowsWhitespaceAsMarksOnlyWhenAsked)
{
    // The program's default formatted exporter, as the editor registers it at start (for this
    // test only).
    const bool registered = !g_FormattedExporterRegistry.IsValidExporterID(0) &&
                            g_FormattedExporterRegistry.RegisterFormattedExporter(
                                0, L"Default formatted exporter", [] { return new zcExportFormatted; });
    // A guard object rather than a call at the end, because a failed ASSERT returns from the test
    // at once and the destructor still runs then. The flag keeps it from emptying a registry that
    // someone else had filled.
    struct zsUnregister
    {
        bool bRegistered;
        ~zsUnregister()
        {
            if (bRegistered)
                g_FormattedExporterRegistry.UnregisterAll();
        }
    } unregister{registered};
    zsDict d;
    // The translation holds one tab and one space, so both kinds of mark are needed for it to read
    // as expected.
    zcEntry* entry = d.Add(L"two words", L"een\twoord hier");
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        zcCompareHTMLRenderer renderer(show);
        std::string html;
        renderer.Render(html, entry, nullptr);
        ASSERT_NE(html.find("een"), std::string::npos) << html;
        // The bytes are UTF-8 for a right arrow in place of the tab and a middle dot in place of
        // the space.
        const bool marked = html.find("een\xE2\x86\x92woord\xC2\xB7hier") != std::string::npos;
        EXPECT_EQ(marked, show) << html;
        // The plain text has to be present exactly when the marks are not. Checking both forms
        // catches a rendering that changes one of the two characters and leaves the other.
        EXPECT_EQ(html.find("een\twoord hier") != std::string::npos, !show) << html;
    }
}

// The structured listing of generated entries (lists, numbers, Greek and Hebrew headwords, long
// texts, references) against a copy whose texts and pronunciations changed, highlights included,
// byte for byte as kept in data/listing-rich.html (written by the listing before its fast paths;
// ZD_WRITE_LISTING=1 writes it anew).
TEST(ComparePreview, TheListingOfGeneratedEntriesIsTheOneKept)
{
    auto current = std::make_unique<zcDocument>();
    auto other = std::make_unique<zcDocument>();
    // The same arguments give the same dictionary twice, so every difference found later comes
    // from the changes made below.
    zBuildFixtureDictionary(*current, 30, 7, zeFixtureShape::Rich);
    zBuildFixtureDictionary(*other, 30, 7, zeFixtureShape::Rich);
    zcLanguage* changed = other->GetDictionary()->GetLanguage(0);
    for (int i = 0; i < changed->GetNumEntries(); ++i) {
        zcEntry* e = changed->GetEntry(i);
        // Every third entry has its first text changed, and every fourth, from entry 1 on, its
        // pronunciation. Some get both: entry 9 has a changed text and, as 9 % 8 is 1, an emptied
        // pronunciation, while entry 5 gets a new one.
        if (i % 3 == 0) {
            std::vector<zcNode*> all;
            e->GetAllDescendants(all);
            for (zcNode* n : all)
                if (n->GetClassType() == NODE_TEXTNODE) {
                    auto* t = static_cast<zcText*>(n);
                    // The added words contain "<" and "&", so the changed part itself has to be
                    // escaped inside its frame.
                    t->SetText(t->GetText() + std::wstring(L" <changed> & more"));
                    break;
                }
        }
        if (i % 4 == 1)
            e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, i % 8 == 1 ? L"" : L"/ˈnew/");
    }
    zcCompareEngine engine(current.get());
    engine.SetOther(std::move(other));
    zcCompareHost host;
    ASSERT_TRUE(engine.CompareDatabases(host));
    std::string listing;
    size_t marks = 0;
    for (const auto& item : engine.Items()) {
        std::vector<zsHighlight> left, right;
        // Compares the row once more to get the highlights for both sides; the listing needs these
        // and not just the row's class.
        zCompareRecompareRow(engine, *item, left, right);
        marks += left.size() + right.size();
        // Each side starts at depth 0, so its indentation does not depend on what was written
        // before it.
        int depth = 0;
        zWriteNodeStructured(listing, item->pNode, depth, &left);
        listing += "\n|\n";
        depth = 0;
        zWriteNodeStructured(listing, item->pNodeOther, depth, &right);
        listing += "\n\n";
    }
    // Were the changes above to miss their targets, the listing would have no marks and the
    // comparison with the kept file would no longer cover them.
    ASSERT_GT(marks, 20u) << "the changed copy gives highlights";
    const std::filesystem::path kept = std::filesystem::path(ZD_SOURCE_DIR) / "tests/editor/compare/data/listing-rich.html";
    // Writing the file ends in a skip and not a pass, since comparing the listing with what it has
    // just written would prove nothing.
    if (std::getenv("ZD_WRITE_LISTING")) {
        std::ofstream(kept, std::ios::binary) << listing;
        GTEST_SKIP() << "written " << kept;
    }
    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in) << kept;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first line that differs, rather than two long texts.
    size_t at = 0;
    // Stops at the first differing byte or at the end of the shorter text. If one text is just the
    // start of the other, the comparison of the sizes below is what reports it.
    while (at < listing.size() && at < expected.size() && listing[at] == expected[at])
        ++at;
    // The excerpt starts behind the nearest newline at or before that byte, or at the beginning
    // when there is none, so a failure prints readable text and not the middle of a tag.
    const size_t from = listing.rfind('\n', at) == std::string::npos ? 0 : listing.rfind('\n', at) + 1;
    EXPECT_EQ(listing.size(), expected.size());
    EXPECT_EQ(listing.substr(from, 400), expected.substr(from, 400)) << "at byte " << at;
}

namespace {

// A fixture dictionary compared with a copy of it in which every third entry's first text and
// every fourth entry's pronunciation changed, and the copy's last two entries are missing.
struct zsFixturePair
{
    std::unique_ptr<zcCompareEngine> engine;
    std::unique_ptr<zcDocument> current;

    zsFixturePair(int entries, zeFixtureShape shape)
    {
        current = std::make_unique<zcDocument>();
        auto other = std::make_unique<zcDocument>();
        zBuildFixtureDictionary(*current, entries, 7, shape);
        zBuildFixtureDictionary(*other, entries, 7, shape);
        zcLanguage* changed = other->GetDictionary()->GetLanguage(0);
        for (int i = 0; i < changed->GetNumEntries(); ++i) {
            zcEntry* e = changed->GetEntry(i);
            if (i % 3 == 0) {
                std::vector<zcNode*> all;
                e->GetAllDescendants(all);
                for (zcNode* n : all)
                    if (n->GetClassType() == NODE_TEXTNODE) {
                        auto* t = static_cast<zcText*>(n);
                        // Put in front as well as behind, so the frames fall at both ends of the
                        // text. The tab gives the pages with whitespace shown something to mark.
                        t->SetText(L"x\t" + t->GetText() + L" <changed> & more");
                        break;
                    }
            }
            if (i % 4 == 1)
                e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, i % 8 == 1 ? L"" : L"/ˈnew/");
        }
        // Takes away the last two entries, which then show up as current-only rows. The condition
        // leaves at least one entry in a very small dictionary.
        for (int k = 0; k < 2 && changed->GetNumEntries() > 1; ++k) {
            zcEntry* last = changed->GetEntry(changed->GetNumEntries() - 1);
            // The entry is taken out of its language first and deleted afterwards, so the language
            // does not hold a pointer to a deleted entry in between.
            changed->RemoveLemma(last);
            zDeleteTree(last);
        }
        engine = std::make_unique<zcCompareEngine>(current.get());
        // All changes have to be made before this line, as the engine then owns the document and
        // the comparison follows at once.
        engine->SetOther(std::move(other));
        zcCompareHost host;
        engine->CompareDatabases(host);
    }
};

// Entries of `senses` senses with a translation each, every tenth translation differing on the
// other side (the preview bench's shape).
void AddLongEntries(zsPair& p, int entries, int senses)
{
    for (int e = 0; e < entries; ++e)
        for (zsDict* d : {&p.current, &p.other}) {
            zcEntry* entry = d->Add((L"entry " + std::to_wstring(e)).c_str(), L"first one");
            // Starts at 1 because Add has already made the first sense with its translation, so an
            // entry ends up with `senses` of them in all.
            for (int i = 1; i < senses; ++i) {
                zcNode* sense = d->doc->AllocateElementByID(ELEMID_SENSE);
                zcNode* te = d->doc->AllocateElementByID(ELEMID_TE);
                const std::wstring text =
                    L"translation " + std::to_wstring(i) + (d == &p.other && i % 10 == 0 ? L" (other)" : L"");
                te->AddChildLast(d->doc->AllocateTextNodeWithValue(text.c_str()));
                sense->AddChildLast(te);
                entry->AddChildLast(sense);
            }
        }
}

// The pages of all rows, five selected at a time, as the program renders them.
std::string PagesOf(zcCompareEngine& engine, bool showWhitespace)
{
    zcCompareHTMLRenderer renderer(showWhitespace);
    std::vector<zsCompareItem*> rows;
    for (const auto& item : engine.Items())
        rows.push_back(item.get());
    std::string pages;
    // Five at a time because a page shows no more than the last five selected rows; a larger step
    // would leave rows out without notice. Twelve rows give pages of 5, 5 and 2.
    for (size_t at = 0; at < rows.size(); at += 5) {
        const std::vector<zsCompareItem*> selected(rows.begin() + static_cast<long>(at),
                                                   rows.begin() + static_cast<long>(std::min(rows.size(), at + 5)));
        // Class changes are not asked for, hence the null. The rows were compared just before and
        // nothing was edited since.
        pages += zCompareBuildPreviewPage(engine, selected, renderer, nullptr);
    }
    return pages;
}

} // namespace

// Whole preview pages of a table of pairs (generated dictionaries of both shapes with changed,
// emptied and missing values, long entries, a right-to-left section, whitespace shown) through the
// program's rendering, byte for byte as kept in data/preview-pages.html (written by the page
// builder before its fast paths; ZD_WRITE_PAGES=1 writes it anew).
TEST(ComparePreview, ThePagesOfATableOfPairsAreTheOnesKept)
{
    const bool registered = !g_FormattedExporterRegistry.IsValidExporterID(0) &&
                            g_FormattedExporterRegistry.RegisterFormattedExporter(
                                0, L"Default formatted exporter", [] { return new zcExportFormatted; });
    // Also runs when an ASSERT or the skip below returns early, and leaves the registry alone if
    // this test did not fill it.
    struct zsUnregister
    {
        bool bRegistered;
        ~zsUnregister()
        {
            if (bRegistered)
                g_FormattedExporterRegistry.UnregisterAll();
        }
    } unregister{registered};
    // The page head names a script in the program's data folder: one fixed for the test.
    struct zsDataPath
    {
        // The old path is saved by the member's initializer, which runs before the constructor
        // body replaces it. The destructor puts it back on every way out of the test, so later
        // tests see the path they expect.
        std::wstring sBefore = g_sDataPath;
        zsDataPath() { g_sDataPath = L"/zd-test-data"; }
        ~zsDataPath() { g_sDataPath = sBefore; }
    } dataPath;

    std::string pages;
    const auto add = [&pages](const char* name, zcCompareEngine& engine, bool showWhitespace) {
        const std::string page = PagesOf(engine, showWhitespace);
        // A pair without any framed value would still match a kept file made the same way, so each
        // pair has to show that it exercises the highlighting.
        EXPECT_NE(page.find("zdhl"), std::string::npos) << name << ": the pair gives framed values";
        // The heading in front of each pair's pages makes it easy to see in the kept file which
        // pair a difference belongs to.
        pages += std::string("\n==== ") + name + " ====\n" + page;
    };
    {
        zsFixturePair rich(12, zeFixtureShape::Rich);
        // One engine serves all three renderings, so the order matters: the right-to-left option
        // stays set once it is given and would change the other two if it came before them.
        add("rich", *rich.engine, false);
        add("rich, whitespace shown", *rich.engine, true);
        rich.engine->GetCurrent()->GetDictionary()->GetLanguage(0)->SetAttributeIByID(ATTRID_SECTION_OPTIONS, LANG_RTL);
        add("rich, right to left", *rich.engine, false);
    }
    {
        zsFixturePair brief(12, zeFixtureShape::Short);
        add("short", *brief.engine, false);
    }
    {
        zsPair p;
        AddLongEntries(p, 2, 60);
        // A row for each single side, with letters that need more than one byte in UTF-8. They
        // have to be added before Compare, which hands the other document to the engine.
        p.other.Add(L"only there", L"één woord");
        p.current.Add(L"only here", L"ένα");
        p.Compare();
        add("long entries", *p.engine, false);
    }
    const std::filesystem::path kept = std::filesystem::path(ZD_SOURCE_DIR) / "tests/editor/compare/data/preview-pages.html";
    // As with the listing, the run that writes the file is skipped and compares nothing.
    if (std::getenv("ZD_WRITE_PAGES")) {
        std::ofstream(kept, std::ios::binary) << pages;
        GTEST_SKIP() << "written " << kept;
    }
    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in) << kept;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // Looks for the first difference so that a failure prints 400 characters around it instead of
    // the whole of both texts.
    while (at < pages.size() && at < expected.size() && pages[at] == expected[at])
        ++at;
    const size_t from = pages.rfind('\n', at) == std::string::npos ? 0 : pages.rfind('\n', at) + 1;
    EXPECT_EQ(pages.size(), expected.size());
    EXPECT_EQ(pages.substr(from, 400), expected.substr(from, 400)) << "at byte " << at;
}
