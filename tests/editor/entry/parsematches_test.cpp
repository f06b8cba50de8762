// The parser analysis of one entry under a small rules file written for the test, and the tree
// labels that show it.
#include "editor/entry/parsematches.h"

#include <fstream>

#include "editor/entry/tagset.h"
#include "editor/entry/treelabels.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Each test loads its rules through Load, fills a zcParseMatchTable from the prepared parser, and
// reads the table back either as rule names per node (Rules) or as tree labels (Label).
class ParseMatches : public EditingTest
{
protected:
    // Rules read from a file, as the entry list's parser tools read them.
    bool Load(zcFilterParser& parser, const std::string& rules)
    {
        // The name is the same for each call, so a later Load overwrites the rules of the one
        // before.
        const std::string path = ::testing::TempDir() + "parsematches_rules.txt";
        // The stream is a temporary that ends with this statement, so the text is flushed and the
        // file closed before the loader opens it. Binary mode keeps each "\n" as written on any
        // platform.
        std::ofstream(path, std::ios::binary) << rules;
        zcParserRulesLoader loader(&parser);
        // A load that returns true but collected errors counts as failed too, so a mistyped rule
        // stops the test here instead of showing up as a missing match.
        if (!loader.LoadRules(zFromUTF8(path), doc.get()) || !loader.GetErrors().empty())
            return false;
        // This runs after the rules are in and before the graph is prepared. Load returns true
        // only if the preparation succeeded as well, so callers may pass the parser straight to
        // Fill.
        parser.IMPORTANTOnRulesLoaded();
        return parser.PrepParseGraph();
    }
    zcTagSet tags;
    std::wstring Label(const zcParseMatchTable* table, zcNode* node)
    {
        zsTreeLabelContext ctx;
        ctx.pDoc = doc.get();
        ctx.pTags = &tags;
        // Plain markers make the tag show as "[tag]", which the tests can compare as ordinary
        // text.
        ctx.bGlyphMarkers = false;
        // A null table is allowed and gives the label without match marks, which the label test
        // uses as its baseline.
        ctx.pParseMatches = table;
        std::wstring out;
        zAppendTreeLabel(ctx, node, out);
        return out;
    }
    std::vector<std::wstring> Rules(const zcParseMatchTable& t, zcNode* node)
    {
        // A node without records gives an empty list, because Find then returns null. The cases
        // write that as {}, for example {s2, {}}.
        std::vector<std::wstring> out;
        if (const auto* r = t.Find(node))
            for (const zsParseMatchRecord& m : *r)
                out.push_back(m.sRule);
        return out;
    }
};

TEST_F(ParseMatches, EachNodeOfTheEntryGetsThePiecesOfTheParsesThatNamedIt)
{
    // bank: sense 1 with two translations, sense 2 with one translation and an example.
    zcEntry* e = Entry(en, L"bank");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* te1 = Child(s1, ELEMID_TE);
    zcNode* t1 = Text(te1, L"oewer");
    zcNode* te2 = Child(s1, ELEMID_TE);
    Text(te2, L"wal");
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* te3 = Child(s2, ELEMID_TE);
    Text(te3, L"bank");
    zcNode* ex = Child(s2, ELEMID_EXAMPLE);
    // The element names come from the DTD, so the rules and the expected pieces agree with
    // whatever the structure calls these elements.
    const std::wstring te = doc->GetDTD()->GetElementByID(ELEMID_TE)->GetName();
    const std::wstring example = doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE)->GetName();
    const std::string te8 = zToUTF8(te), ex8 = zToUTF8(example);
    struct Case
    {
        const char* what;
        std::string rules;
        // The parents whose children satisfy the root rule, not the children themselves: for two
        // translations in a row that is s1, while te1 and te2 get the pieces.
        std::vector<zcNode*> matched;
        // Only the nodes worth checking are listed. For a rule of one translation, te1 and te3 are
        // named and te2 is left open.
        std::vector<std::pair<zcNode*, std::vector<std::wstring>>> pieces;
    };
    const Case cases[] = {
        {"two translations in a row: only sense 1", "root=" + te8 + "," + te8 + "\n", {s1},
         {{te1, {te}}, {te2, {te}}, {s2, {}}, {te3, {}}}},
        {"a translation then an example through a named rule: sense 2, the rule recorded for its first node", "root=Pair\nPair=" + te8 + "," + ex8 + "\n",
         {s2}, {{te3, {L"Pair", te}}, {ex, {example}}, {te1, {}}}},
        {"any translation: both senses", "root=" + te8 + "\n", {s1, s2}, {{te1, {te}}, {te3, {te}}}},
        {"a text node: the text itself is recorded (it has no ID of its own)", "root=textnode:oe.*\n", {te1},
         {{t1, {L"textnode:oe.*"}}, {te2, {}}}},
        {"rules that match nothing", "root=" + ex8 + "," + ex8 + "\n", {}, {{te1, {}}, {ex, {}}}},
    };
    for (const Case& c : cases) {
        // Parser and table are new for each case, so neither rules nor records carry over from the
        // case before.
        zcFilterParser parser;
        ASSERT_TRUE(Load(parser, c.rules)) << c.what;
        zcParseMatchTable table;
        table.Fill(&parser, e);
        // The count together with the IsMatched checks below proves the exact set: an additional
        // matched node would raise the count.
        EXPECT_EQ(table.GetNumMatchedNodes(), c.matched.size()) << c.what;
        for (zcNode* n : c.matched)
            EXPECT_TRUE(table.IsMatched(n)) << c.what;
        // The whole list is compared in order, so for te3 the named rule "Pair" must come before
        // the element item it leads to.
        for (const auto& [node, rules] : c.pieces)
            EXPECT_EQ(Rules(table, node), rules) << c.what;
    }
}

TEST_F(ParseMatches, NoRulesOrUnpreparedRulesOrNoEntryLeaveTheTableEmpty)
{
    zcEntry* e = EntryWithTEs(en, L"bank", {L"oewer"});
    zcParseMatchTable table;
    table.Fill(nullptr, e);
    EXPECT_TRUE(table.Empty());
    // No rules are loaded and PrepParseGraph is not called, so Fill gets a parser that exists but
    // is not ready.
    zcFilterParser unprepared;
    table.Fill(&unprepared, e);
    EXPECT_TRUE(table.Empty());
    zcFilterParser parser;
    ASSERT_TRUE(Load(parser, "root=" + zToUTF8(doc->GetDTD()->GetElementByID(ELEMID_TE)->GetName()) + "\n"));
    table.Fill(&parser, e);
    // The table must hold something at this point, otherwise the last check could not show that a
    // fill without an entry drops the earlier records.
    EXPECT_FALSE(table.Empty());
    table.Fill(&parser, nullptr);
    EXPECT_TRUE(table.Empty()) << "a fill starts from an empty table";
}

TEST_F(ParseMatches, TheTreeLabelsShowTheMatchMarkThenTheRuleNames)
{
    zcEntry* e = Entry(en, L"bank");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* te1 = Child(s1, ELEMID_TE);
    Text(te1, L"oewer");
    const std::string te8 = zToUTF8(doc->GetDTD()->GetElementByID(ELEMID_TE)->GetName());
    zcFilterParser parser;
    ASSERT_TRUE(Load(parser, "root=Translation\nTranslation=" + te8 + "\n"));
    zcParseMatchTable table;
    table.Fill(&parser, e);
    // Both baselines are taken with no table and before anything is tagged, so later differences
    // come from the marks alone.
    const std::wstring plainSense = Label(nullptr, s1), plainTE = Label(nullptr, te1);
    EXPECT_EQ(Label(&table, s1), L"#" + plainSense);
    // The rule reference names the first node it covers, then the element item names it.
    EXPECT_EQ(Label(&table, te1), L"[Translation][" + zFromUTF8(te8) + L"]" + plainTE);
    // A tagged node shows the tag marker first, then the match mark.
    tags.Tag(s1);
    // The tag marker "[tag] " is six characters long, so substr(6) leaves the bare label and the
    // match mark is expected between the two.
    EXPECT_EQ(Label(&table, s1), L"[tag] #" + Label(nullptr, s1).substr(6));
    // The tag has to go first, since plainSense was taken from an untagged node.
    tags.Untag(s1);
    table.Clear();
    EXPECT_EQ(Label(&table, s1), plainSense);
    EXPECT_EQ(Label(&table, te1), plainTE);
}
}  // namespace
