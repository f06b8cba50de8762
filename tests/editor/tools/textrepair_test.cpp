// The text repair tools over real entries: rule files and their replacement limit, the bulk
// replacement that leaves unchanged or unparsable results alone, the re-parse of tags left as
// text, hexadecimal references in free-text values, refused check-outs, and shared headwords.
#include "editor/tools/textrepair.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "quendle/model/checkout.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Fixture for the tests that need entries in a document. It adds an "i" element to the shared
// set-up; the tests of rule parsing and of the report text touch no document and stay outside it.
class TextRepairTest : public EditingTest
{
protected:
    zcElement* italic = nullptr;
    void SetUp() override
    {
        EditingTest::SetUp();
        // The re-parse cases depend on this element: "<i>x</i>" becomes an element, while
        // "<unknown>x</unknown>" stays text.
        italic = NewElem(L"i");
    }
    // Counts entry-change announcements while it lives.
    struct zsAnnouncements
    {
        int count = 0;
        // The object registers itself as the owner, and the destructor removes the same pair, so
        // the event keeps no pointer to a counter that has left its scope.
        zsAnnouncements() { Evt_EntryChanged.AddHandler(this, &zsAnnouncements::On); }
        ~zsAnnouncements() { Evt_EntryChanged.RemoveHandler(this, &zsAnnouncements::On); }
        // Static, so the counter to raise comes in through the owner pointer given to AddHandler.
        static void On(zcEvent*, void* owner, void*, void*) { ++static_cast<zsAnnouncements*>(owner)->count; }
    };
    // Parses rule lines that are expected to be valid. EXPECT is used because gtest's ASSERT
    // macros return without a value and so cannot stand in a function that returns one; a bad rule
    // marks the test as failed, but the caller goes on.
    std::vector<zsRegexRule> Rules(std::vector<std::wstring> lines)
    {
        std::vector<zsRegexRule> rules;
        std::wstring error;
        EXPECT_TRUE(zParseRegexRules(lines, rules, &error)) << error;
        return rules;
    }
};

TEST(RegexRules, RuleLinesAreReadAsTheFileFormatSays)
{
    // Each line is split at its first "_" only: "c+_d_e" gives the pattern "c+" and the
    // replacement "d_e", so a replacement may hold underscores and a pattern may not.
    const struct
    {
        std::vector<std::wstring> lines;
        std::vector<std::pair<std::wstring, std::wstring>> expected;
    } cases[] = {
        {{L"a_b", L"c+_d_e"}, {{L"a", L"b"}, {L"c+", L"d_e"}}},
        // "#!exit" ends the rules, also as the first line.
        {{L"#!exit", L"a_b"}, {}},
        {{L"a_b", L"#!exit now", L"c_d"}, {{L"a", L"b"}}},
        // Comments and empty lines are skipped; an empty pattern is no rule.
        {{L"# a_b", L"", L"_x", L"y_z"}, {{L"y", L"z"}}},
        // A line without "_" is all pattern, replacing with nothing.
        {{L"abc"}, {{L"abc", L""}}},
        // An empty replacement is a deletion.
        {{L"x_"}, {{L"x", L""}}},
    };
    for (const auto& c : cases) {
        std::vector<zsRegexRule> rules;
        std::wstring error;
        ASSERT_TRUE(zParseRegexRules(c.lines, rules, &error)) << error;
        // The sizes must agree before the loop below indexes both lists with one counter. The
        // message takes the first line only when there is one.
        ASSERT_EQ(rules.size(), c.expected.size()) << (c.lines.empty() ? L"" : c.lines[0]);
        for (size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].sPattern, c.expected[i].first);
            EXPECT_EQ(rules[i].sReplacement, c.expected[i].second);
        }
    }
}

TEST(RegexRules, AnInvalidPatternRefusesTheWholeFileNamingItsLine)
{
    // The list starts with an old rule, so finding it empty afterwards shows that a refused file
    // leaves neither earlier rules nor the good ones read before the error.
    std::vector<zsRegexRule> rules{{L"old", L"rule", 1, nullptr}};
    std::wstring error;
    EXPECT_FALSE(zParseRegexRules({L"# comment", L"good_x", L"(unclosed_y", L"late_z"}, rules, &error));
    EXPECT_TRUE(rules.empty());
    EXPECT_NE(error.find(L"Line 3"), std::wstring::npos) << error;
    EXPECT_NE(error.find(L"(unclosed"), std::wstring::npos) << error;
}

TEST(RegexRules, TheFileIsReadToItsEndInItsEncodingAndAMissingFileIsRefused)
{
    const std::string path = testing::TempDir() + "rules.txt";
    {
        std::ofstream out(path, std::ios::binary);
        // Written in binary so that the byte order mark and the CR LF pairs reach the reader
        // unchanged. The two-byte sequences are the UTF-8 forms of alpha and beta.
        out << "\xEF\xBB\xBF# rules\r\n\xCE\xB1_\xCE\xB2\r\nlast_line";  // no line end after the last rule
    }
    std::vector<zsRegexRule> rules;
    std::wstring error;
    ASSERT_TRUE(zReadRegexRuleFile(std::wstring(path.begin(), path.end()), rules, &error)) << error;
    // Two rules also prove that the byte order mark was dropped: left in place, it would hide the
    // "#", and the comment would count as a third rule.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].sPattern, L"\u03B1");
    // An exact match, so no carriage return may stay at the end of the replacement.
    EXPECT_EQ(rules[0].sReplacement, L"\u03B2");
    EXPECT_EQ(rules[1].nLine, 3);
    std::remove(path.c_str());
    EXPECT_FALSE(zReadRegexRuleFile(L"/nonexistent/rules.txt", rules, &error));
    EXPECT_NE(error.find(L"could not be opened"), std::wstring::npos);
}

TEST(RegexRules, ARuleThatKeepsMatchingStopsAtTheLimitWithAWarningAndTheNextRuleRuns)
{
    std::vector<zsRegexRule> rules;
    // After 200 passes of "b" to "ab" the text is 200 "a" and one "b". The second rule, "ab$",
    // then takes the last "a" together with the "b", which leaves 199 "a" and a "c".
    ASSERT_TRUE(zParseRegexRules({L"b_ab", L"ab$_c"}, rules, nullptr));
    std::vector<std::wstring> warnings;
    const std::wstring out = zApplyRegexRules(L"b", rules, &warnings);
    // Each pass puts one "a" before the "b"; after 200 passes the rule stops and the next runs.
    EXPECT_EQ(out, std::wstring(199, L'a') + L"c");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Possible infinite replacement broken (b=>ab)");
    // A rule whose result doubles on every pass stops at the growth limit, not after 200
    // doublings, with the same warning; the next rule still runs.
    warnings.clear();
    ASSERT_TRUE(zParseRegexRules({L"a_aa", L"^x_y"}, rules, nullptr));
    const std::wstring grown = zApplyRegexRules(L"xa", rules, &warnings);
    // The limit is asked for with 2, the length of the input "xa".
    EXPECT_LE(grown.size(), zRegexRuleGrowthLimit(2));
    // The lower bound shows that the rule ran until another doubling did not fit. After n passes
    // the text has 1 + 2^n characters and the next pass would give 1 + 2^(n+1), so a text stopped
    // by the limit is longer than half of it.
    EXPECT_GT(grown.size(), zRegexRuleGrowthLimit(2) / 2);
    // The "y" comes from the second rule, which ran on the grown text.
    EXPECT_EQ(grown.substr(0, 2), L"ya");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Possible infinite replacement broken (a=>aa)");
    // A rule that stops matching by itself gives no warning: "x" -> "y" once.
    warnings.clear();
    ASSERT_TRUE(zParseRegexRules({L"x_y"}, rules, nullptr));
    // One pass replaces both matches, and the following one finds none, which ends the rule well
    // below the limit.
    EXPECT_EQ(zApplyRegexRules(L"xx", rules, &warnings), L"yy");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(TextRepairTest, BulkReplacementRebuildsChangedEntriesOnlyAndLeavesBadResultsAlone)
{
    zcEntry* changed = EntryWithTEs(en, L"house", {L"huis"});
    zcEntry* untouched = EntryWithTEs(en, L"tree", {L"boom"});
    zcEntry* broken = EntryWithTEs(en, L"cat", {L"kat"});
    // The XML is taken before the run and compared as a whole afterwards, node IDs included, so a
    // rebuild into equal content would show as well.
    const std::wstring untouchedXML = untouched->GenerateXML();
    const std::wstring brokenXML = broken->GenerateXML();
    // "huis" becomes "woning"; "kat" becomes an unclosed tag.
    const std::vector<zsRegexRule> rules = Rules({L"huis_woning", L">kat<_><kat<"});
    // Created after the entries, so that only announcements made by the run are counted.
    zsAnnouncements announced;
    const zsTextRepairRun run = zXMLRegexReplaceOverEntries(doc.get(), {changed, untouched, broken}, rules, nullptr);
    EXPECT_NE(changed->GenerateXML().find(L"woning"), std::wstring::npos);
    EXPECT_TRUE(changed->HasChanged());
    EXPECT_EQ(untouched->GenerateXML(), untouchedXML) << "not rebuilt: its node IDs stay";
    EXPECT_FALSE(untouched->HasChanged());
    EXPECT_EQ(broken->GenerateXML(), brokenXML) << "the entry keeps its content";
    EXPECT_FALSE(broken->HasChanged());
    ASSERT_EQ(run.aNotWellFormed.size(), 1u);
    // The list names an entry by its headword in square brackets.
    EXPECT_NE(run.aNotWellFormed[0].find(L"[cat]"), std::wstring::npos);
    EXPECT_EQ(run.nChangedEntries, 1);
    // One announcement for three entries: neither the one without a match nor the one with the bad
    // result is announced.
    EXPECT_EQ(announced.count, 1);
    EXPECT_TRUE(doc->IsDirty());
    const std::wstring report = zTextRepairReport(L"XML bulk regex replace", run);
    EXPECT_NE(report.find(L"not well-formed"), std::wstring::npos) << report;
}

TEST_F(TextRepairTest, RefusedCheckOutsAndCancelLeaveEntriesAsTheyWere)
{
    // With the driver on, entries have to be checked out before a change, and the gate refuses
    // those in its set.
    UseDriver(true);
    zcEntry* a = EntryWithTEs(en, L"a", {L"x"});
    zcEntry* b = EntryWithTEs(en, L"b", {L"x"});
    zcEntry* c = EntryWithTEs(en, L"c", {L"x"});
    gate.refused.insert(b);
    // All three entries hold the same text, so the refusal alone explains why "b" differs. The
    // entry after it is still processed: a refusal skips one entry and does not end the run.
    zsTextRepairRun run = zXMLRegexReplaceOverEntries(doc.get(), {a, b, c}, Rules({L">x<_>y<"}), nullptr);
    EXPECT_TRUE(a->HasChanged());
    EXPECT_FALSE(b->HasChanged());
    EXPECT_NE(b->GenerateXML().find(L">x<"), std::wstring::npos);
    EXPECT_TRUE(c->HasChanged());
    EXPECT_EQ(run.nRefused, 1);
    EXPECT_EQ(run.nChangedEntries, 2);

    // Cancel at the second entry: the first keeps its change, the rest are not touched.
    struct Cancelling : zcProgress
    {
        void Init(const std::wstring&, const std::wstring&, int, int) override {}
        // Returning false asks for the cancel. Position 0 gives true and position 1 false, so the
        // first entry is completed and the second is not begun.
        bool Update(int pos, const std::wstring&) override { return pos < 1; }
        // Always true, so the run does not skip the Update call that carries the cancel.
        bool ShouldUpdate() override { return true; }
    } progress;
    // Without refusals, the cancel is the only thing that can keep "e" unchanged.
    gate.refused.clear();
    zcEntry* d = EntryWithTEs(en, L"d", {L"y"});
    zcEntry* e = EntryWithTEs(en, L"e", {L"y"});
    run = zXMLRegexReplaceOverEntries(doc.get(), {d, e}, Rules({L">y<_>z<"}), &progress);
    EXPECT_TRUE(run.bCancelled);
    // Entries finished before the cancel are counted, here "d" alone; the result is that of the
    // second run, without the counts of the first.
    EXPECT_EQ(run.nDone, 1);
    EXPECT_NE(d->GenerateXML().find(L">z<"), std::wstring::npos);
    EXPECT_NE(e->GenerateXML().find(L">y<"), std::wstring::npos);
}

TEST(TextRepairReport, EntriesNamedBelowTheMessageAreNotSentToTheLog)
{
    zcCheckoutRefusals refusals;
    refusals.Add({7, L"pear", L"Bob"});
    refusals.Add({8, L"plum", L"Ann"});
    zsTextRepairRun run;
    run.nTotal = run.nDone = 5;
    run.nRefused = 2;
    // The last argument is the number of names the collector will append. Here it equals the 2
    // refusals, so the report points below itself, and AppendTo adds the names after it.
    const std::wstring shown = refusals.AppendTo(zTextRepairReport(L"Substitute hex entities", run, refusals.Get().size()));
    EXPECT_EQ(shown.find(L"see the log"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(L"2 entries were left unchanged because they could not be checked out; they are named below."),
              std::wstring::npos)
        << shown;
    EXPECT_NE(shown.find(L"\"pear\" (Bob), \"plum\" (Ann)"), std::wstring::npos) << shown;
    // Without names below (refusals the collector did not see), the log is where they are.
    EXPECT_NE(zTextRepairReport(L"Substitute hex entities", run).find(L"see the log for their names"),
              std::wstring::npos);
}

TEST_F(TextRepairTest, ReparseTurnsTagsIntoElementsAndKeepsTextThatIsNotXML)
{
    const struct
    {
        const wchar_t* text;
        bool parsed;
        const wchar_t* xmlAfter;  // the TE's content after the run
    } cases[] = {
        {L"<i>x</i>", true, L"<i>x</i>"},
        {L"a <i>b</i> c", true, L"a <i>b</i> c"},
        {L"a < b", false, L"a &lt; b"},
        {L"R&D", false, L"R&amp;D"},
        {L"R&amp;D", false, L"R&amp;amp;D"},  // no "<": never re-read, so the entity text stays
        {L"<i>open", false, L"&lt;i&gt;open"},
        {L"<unknown>x</unknown>", false, L"&lt;unknown&gt;x&lt;/unknown&gt;"},
    };
    for (const auto& c : cases) {
        zcEntry* entry = EntryWithTEs(en, L"w", {c.text});
        // Entry, then sense, then the TE that holds the text.
        zcNode* te = entry->GetChild(0)->GetChild(0);
        const zsTextRepairRun run = zParseTextNodesOverDocument(doc.get(), nullptr);
        EXPECT_EQ(te->GenerateXMLChildren(false, true), c.xmlAfter) << c.text;
        EXPECT_EQ(entry->HasChanged(), c.parsed) << c.text;
        // Only texts with a "<" are tried, so only those can be reported as unparsed: "a < b"
        // gives one item, whereas "R&D" gives none although it is not valid XML either.
        const bool holdsTag = std::wstring(c.text).find(L'<') != std::wstring::npos;
        EXPECT_EQ(run.aUnparsed.size(), holdsTag && !c.parsed ? 1u : 0u) << c.text;
        // The run covers the whole document, so each case has to take its entry out again. If "a <
        // b" stayed, it would be reported once more in every later case. The entry is detached
        // first and freed after that.
        en->RemoveLemma(entry);
        doc->DeleteTreeFromMem(entry);
    }
}

// The windows keep pointers to selected nodes: every node a repair takes out of an entry is
// announced as removed before it is freed, so none of them keeps one that is gone.
TEST_F(TextRepairTest, NodesTakenOutByARepairAreAnnouncedAsRemoved)
{
    struct zsRemovals
    {
        // The pointers are only compared, never followed, because the nodes may be freed by the
        // time the test looks at them.
        std::set<zcNode*> nodes;
        zsRemovals() { Evt_NodeRemoved.AddHandler(this, &zsRemovals::On); }
        ~zsRemovals() { Evt_NodeRemoved.RemoveHandler(this, &zsRemovals::On); }
        static void On(zcEvent*, void* owner, void*, void* node)
        {
            // The removed node comes as the last argument of the event, the collector as the
            // owner.
            static_cast<zsRemovals*>(owner)->nodes.insert(static_cast<zcNode*>(node));
        }
    };
    zcEntry* entry = EntryWithTEs(en, L"house", {L"huis"});
    // Fetched before the repair, while it is still a child of the entry; afterwards it serves only
    // as a key to look up.
    zcNode* sense = entry->GetChild(0);
    {
        // The inner block ends this collector's registration before the second repair gets its
        // own.
        zsRemovals removed;
        ASSERT_TRUE(zXMLRegexReplaceNode(doc.get(), entry, Rules({L"huis_woning"})));
        EXPECT_EQ(removed.nodes.count(sense), 1u) << "the entry's old children went unannounced";
    }
    zcEntry* tagged = EntryWithTEs(en, L"tag", {L"a <i>b</i>"});
    zcNode* text = tagged->GetChild(0)->GetChild(0)->GetChild(0);
    // Makes sure that the pointer is the text itself, since that is the node the re-parse replaces
    // with parsed content.
    ASSERT_TRUE(text->IsKindOfClass(NODE_TEXTNODE));
    zsRemovals removed;
    zParseTextNodesOverDocument(doc.get(), nullptr);
    EXPECT_EQ(removed.nodes.count(text), 1u) << "the re-parsed text went unannounced";
}

TEST_F(TextRepairTest, ReparseOfARefusedEntryChangesNothing)
{
    UseDriver(true);
    zcEntry* entry = EntryWithTEs(en, L"w", {L"<i>x</i>"});
    gate.refused.insert(entry);
    const zsTextRepairRun run = zParseTextNodesOverDocument(doc.get(), nullptr);
    EXPECT_EQ(run.nRefused, 1);
    // The tag is still escaped, so it is text and not an element, although the same content is
    // parsed when the check-out succeeds.
    EXPECT_EQ(entry->GetChild(0)->GetChild(0)->GenerateXMLChildren(false, true), L"&lt;i&gt;x&lt;/i&gt;");
    EXPECT_FALSE(entry->HasChanged());
}

TEST_F(TextRepairTest, HexReferencesAreDecodedInTextAndFreeTextAttributesOnly)
{
    zcElement* lemma = Elem(L"Lemma");
    zcAttribute* script = NewAttr(lemma, L"Script");
    // The type decides: this attribute holds a script and "Note" keeps the type it was created
    // with, so the same kind of reference is decoded in one and kept in the other.
    script->SetType(ATTR_LUASCRIPT);
    zcAttribute* note = NewAttr(lemma, L"Note");
    // The first two references are decoded, the second lying beyond U+FFFF. The others must stay:
    // zero, a surrogate (D800), a value above the last code point 10FFFF, and a decimal reference,
    // which is not hexadecimal.
    zcEntry* entry = EntryWithTEs(en, L"caf&#xE9;", {L"&#x3B1;&#x1F600; &#x0; &#xD800; &#x110000; &#65;"});
    zcNode* te = entry->GetChild(0)->GetChild(0);
    entry->SetAttributeS(script, L"x = '&#x41;'");
    // A capital "X" counts as well: hexadecimal 42 is "B".
    entry->SetAttributeS(note, L"&#X42;");
    zsAnnouncements announced;
    const zsTextRepairRun run = zHexEntityCollapseOverDocument(doc.get(), nullptr);
    EXPECT_EQ(static_cast<zcText*>(te->GetChild(0))->GetText(),
              L"\u03B1\U0001F600 &#x0; &#xD800; &#x110000; &#65;");
    EXPECT_EQ(entry->GetLemmaSignL(), L"caf\u00E9");
    EXPECT_EQ(std::wstring(entry->GetAttributeS(note)), L"B");
    EXPECT_EQ(std::wstring(entry->GetAttributeS(script)), L"x = '&#x41;'") << "a script is not free text";
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_EQ(run.nChangedEntries, 1);
    // Text, headword and attribute all change in this entry, yet it is counted and announced once.
    EXPECT_EQ(announced.count, 1);
    // A second run finds nothing to do.
    entry->SetChanged(false, false);
    EXPECT_EQ(zHexEntityCollapseOverDocument(doc.get(), nullptr).nChangedEntries, 0);
    EXPECT_FALSE(entry->HasChanged());
}

TEST_F(TextRepairTest, SharedHeadwordsAreFoundInBothSectionsExactly)
{
    zcEntry* house = Entry(en, L"house");
    Entry(en, L"tree");
    // Both sections have an entry with an empty headword; these two must not count as shared.
    zcEntry* blank = Entry(en, L"");
    Entry(af, L"");
    zcEntry* huis1 = Entry(af, L"house");
    zcEntry* huis2 = Entry(af, L"house");
    Entry(af, L"House");
    Entry(af, L"boom");
    (void)blank;
    const zsSharedHeadwords shared = zFindSharedHeadwords(en, af);
    EXPECT_EQ(shared.aFirst, std::vector<zcEntry*>({house}));
    // Every entry with the shared headword is listed, duplicates included and in their order in
    // the section. "House" is missing because the comparison respects case.
    EXPECT_EQ(shared.aSecond, std::vector<zcEntry*>({huis1, huis2}));
    // A missing section gives an empty result.
    EXPECT_TRUE(zFindSharedHeadwords(en, nullptr).aFirst.empty());
}
} // namespace
