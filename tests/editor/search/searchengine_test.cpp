// Find next and Replace over the sample's entries: the walk from a position with its wrap, empty
// matches, failures told apart from no match, restrictions, folding, non-Latin text, and the
// replace of one match that leaves the rest of the entry as it was.
#include "editor/search/searchengine.h"
#include "editor/search/positionwatch.h"
#include "editor/search/replaceall.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Shared/editing/editgate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/filter.h"
#include "quendle/model/highlight.h"
#include "quendle/model/styles.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/filter/operandcompare.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{
// Reads the sample document afresh for each test, so a test may overwrite texts, add attributes or
// delete nodes without disturbing the next. The entries are listed once per section as plain
// pointers, which stay usable only while the document keeps those entries. A find test typically
// writes a known text into an entry, calls zFindNext repeatedly with one zsFindPosition and checks
// where it stops. That position carries the walk from call to call, and ReplaceOne works on the
// match the last find left in it, so the find has to come first.
class SearchEngine : public ::testing::Test
{
public:
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &doc;
        r.pErrors = &errors;
        // A return value other than 0 is a fatal failure here. GoogleTest then skips the test
        // body, so no test runs against a half-read document.
        ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
        for (int l = 0; l < doc.GetDictionary()->GetNumLanguages(); ++l) {
            zcLanguage* section = doc.GetDictionary()->GetLanguage(l);
            // The first section fills one list and any later section the other, in the section's
            // own order. The lists are snapshots: a changed headword may move its entry within the
            // section, but not within these vectors.
            std::vector<zcEntry*>& list = l == 0 ? english : lorvan;
            for (int i = 0; i < section->GetNumEntries(); ++i)
                list.push_back(section->GetEntry(i));
        }
        // Helpers and tests index into these lists without checking (english[0], a start at entry
        // 50), so a sample that is too small has to stop the run here.
        ASSERT_GT(english.size(), 100u);
        ASSERT_GT(lorvan.size(), 100u);
    }

    // Gives the first entry with exactly this headword, looking through the English list before
    // the Lorvan one. For homonyms such as "bank" that is the first of the group. A missing
    // headword records a failure without ending the test, and the first entry is returned so that
    // the caller still has something to work on.
    zcEntry* Entry(const wchar_t* lemma)
    {
        for (const auto* list : {&english, &lorvan})
            for (zcEntry* e : *list)
                if (e->GetLemmaSignL() == lemma)
                    return e;
        ADD_FAILURE() << zToUTF8(lemma);
        return english[0];
    }
    /// The text node of the entry's first TE.
    zcText* FirstTE(zcEntry* entry)
    {
        zcElement* te = doc.GetDTD()->FindElementByName(L"TE");
        std::vector<zcNode*> todo{entry};
        while (!todo.empty()) {
            zcNode* n = todo.back();
            todo.pop_back();
            if (n->GetElement() == te && !n->GetChildren().empty())
                return static_cast<zcText*>(n->GetChildren()[0]);
            for (auto it = n->GetChildren().rbegin(); it != n->GetChildren().rend(); ++it)
                todo.push_back(*it);
        }
        ADD_FAILURE() << "no TE";
        return nullptr;
    }
    /// The text node of the entry's second TE ("apple" has two).
    zcText* SecondTE(zcEntry* entry)
    {
        zcNode* sense = FirstTE(entry)->GetParent()->GetParent();
        zcNode* next = sense->GetParent()->GetChildren()[1];
        zcNode* te = next->GetChildren()[0];
        return static_cast<zcText*>(te->GetChildren()[0]);
    }
    /// Only the texts of TE elements are searched.
    void OnlyTE(zsSearchContext& ctx)
    {
        ctx.bAllElements = false;
        ctx.elements.insert(doc.GetDTD()->FindElementByName(L"TE"));
    }

    zcDocument doc;
    std::vector<zcEntry*> english, lorvan;
};

// The position (and the marks showing it) is forgotten when the document changes under it, but
// not when the change is the dialog's own or touches neither the match nor the document's tree.
TEST_F(SearchEngine, APositionIsForgottenWhenTheDocumentChangesUnderIt)
{
    zcEntry* apple = Entry(L"apple");
    zcEntry* bank = Entry(L"bank");
    zcEntry* bread = Entry(L"bread");
    // Only the addresses matter. They stand for two different senders, and two separate objects
    // have different addresses even though both hold 0.
    const int self = 0, sectionWindow = 0;
    struct Case
    {
        const char* what;
        // Runs later, once the position holds a match. The lambdas look up their nodes at that
        // moment, not when the table is built.
        std::function<void()> change;
        bool forgotten;
    };
    // The first five cases only fire the event and leave the document as it is; the last three
    // really free or remove nodes. The case that frees the match's own text stands last, because
    // each pass begins by writing to that text, and because the check after the loop needs a
    // position that has just been forgotten.
    const Case cases[] = {
        {"the entry changed by the dialog's own replace",
         [&] { Evt_EntryChanged.Trigger(const_cast<int*>(&self), apple); }, false},
        {"the entry changed in a section window",
         [&] { Evt_EntryChanged.Trigger(const_cast<int*>(&sectionWindow), apple); }, true},
        {"another entry about to be deleted", [&] { Evt_EntryPreDelete.Trigger(nullptr, bank); }, true},
        {"a node taken out of another entry",
         [&] { Evt_NodePostRemove.Trigger(FirstTE(bank)->GetParent(), FirstTE(bank)); }, false},
        {"a node taken out of the match's entry",
         [&] { Evt_NodePostRemove.Trigger(SecondTE(apple)->GetParent(), SecondTE(apple)); }, true},
        {"a node of another entry freed", [&] { doc.DeleteTreeFromMem(FirstTE(bank)); }, false},
        {"a node of another entry deleted from the document",
         [&] {
             // The element is fetched before it is taken out, since it can't be reached from its
             // entry afterwards. It is removed from the document first and freed second. The
             // position is expected to be forgotten although the match lies in another entry,
             // which differs from the case before, where a node is only freed.
             zcNode* te = FirstTE(bread)->GetParent();
             doc.DeleteTreeFromDoc(te);
             doc.DeleteTreeFromMem(te);
         },
         true},
        {"the match's node freed", [&] { doc.DeleteTreeFromMem(FirstTE(apple)); }, true},
    };
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    OnlyTE(ctx);
    zsFindPosition pos;
    int resets = 0;
    {
        // The inner block ends the watch's life before the last check of the test. The watch is
        // given the position it guards, the sender whose changes it ignores and a callback, which
        // is counted here.
        zcFindPositionWatch watch(pos, &self, [&resets] { ++resets; });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Restores a text with a known match for each case. Whatever this does to a position
            // still held from the case before isn't counted, because the counter is set to 0 only
            // just before the change under test.
            FirstTE(apple)->SetText(std::wstring(L"a a"));
            pos.Reset();
            ASSERT_EQ(zFindNext(list, L"a", ctx, pos).eResult, zeFindResult::Found);
            ASSERT_EQ(pos.pEntry, apple);
            // The mark is set by hand from the found position, so an empty list after the change
            // shows that the watch cleared it.
            g_SearchHighlights = {zsHighlight(pos.pNode, pos.pAttr, pos.nPos, pos.nLen)};
            resets = 0;
            c.change();
            // Forgetting means all three are cleared together: the index, the node and the entry.
            // A position that kept a pointer to a freed node would be followed by the next find or
            // replace.
            EXPECT_EQ(pos.nEntry < 0 && !pos.pNode && !pos.pEntry, c.forgotten);
            EXPECT_EQ(g_SearchHighlights.empty(), c.forgotten);
            EXPECT_EQ(resets, c.forgotten ? 1 : 0);
        }
        // Nothing held: nothing to forget, no call.
        resets = 0;
        // The last case has emptied the position. The same event made the watch reset when a match
        // was held, so the count of 0 comes from there being nothing to forget.
        Evt_EntryPreDelete.Trigger(nullptr, bank);
        EXPECT_EQ(resets, 0);
    }
    // Gone with its owner: no longer listening.
    g_SearchHighlights = {zsHighlight(apple, nullptr)};
    // While the watch lived, this event cleared the marks. That the mark set just above survives
    // shows that the handler went with the watch.
    Evt_EntryPreDelete.Trigger(nullptr, bank);
    EXPECT_EQ(g_SearchHighlights.size(), 1u);
    // The marks are global and point into this test's document, so they are emptied before the
    // fixture destroys it.
    g_SearchHighlights.clear();
}

// Compare mode orders texts as the section sorts them; numbers still compare as numbers.
TEST_F(SearchEngine, CompareOrdersTextsInTheSectionsCollation)
{
    // Turns the usual order round, so that "a" comes after "b". Any text comparison then gives the
    // opposite answer depending on whether the section's order was used, which makes the two
    // expected columns tell them apart.
    struct Reversed : zcSort
    {
        int Cmp(const wchar_t* a, const wchar_t* b) override { return -zcStrCmp::Cmp(a, b); }
    };
    // Without a section there is no collation to use, and the result tests as false.
    // zCompareValues is given such an empty one below, where plain code point order is expected.
    EXPECT_FALSE(zSectionCollation(nullptr));
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    // Kept so that it can be put back at the end. The section is handed the address of a sort
    // method local to this test, and the document outlives that local.
    zcSortMethod* before = section->GetSectionSortMethod();
    zcSortMethod reversed;
    reversed.SetSort(new Reversed);
    section->SetSortMethod(&reversed);
    const auto collate = zSectionCollation(section);
    ASSERT_TRUE(collate);
    struct Row
    {
        // With the reversed order "a" < "b" becomes false and "a" > "b" true, while equal texts
        // stay equal. The last row is about numbers: as text "2" comes after "10" by code point,
        // so the true in the first column can only come from comparing 2 with 10 as numbers.
        int op;
        const wchar_t *a, *b;
        bool byCodePoint, bySection;
    } const rows[] = {
        {zCOMPARE_LESS, L"a", L"b", true, false},       {zCOMPARE_GREATER, L"a", L"b", false, true},
        {zCOMPARE_LESS_EQUAL, L"b", L"a", false, true}, {zCOMPARE_EQUAL, L"a", L"a", true, true},
        {zCOMPARE_LESS, L"2", L"10", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(zToUTF8(std::wstring(r.a) + L" " + zCompareOperatorNames[r.op] + L" " + r.b));
        EXPECT_EQ(zCompareValues(r.op, r.a, r.b, {}), r.byCodePoint);
        EXPECT_EQ(zCompareValues(r.op, r.a, r.b, collate), r.bySection);
    }
    section->SetSortMethod(before);
}

// The list holds a single entry, yet the walk still goes round. The first find stops at 0, the
// second goes on from 0 + 1 and stops at 2, and the third finds nothing from 3 onwards, starts
// again at the top and reports 0 with bWrapped set.
TEST_F(SearchEngine, StepsThroughTwoMatchesInOneTextThenWraps)
{
    zcEntry* apple = Entry(L"apple");
    FirstTE(apple)->SetText(std::wstring(L"a a"));
    // Clears the second translation of anything that matches, so the two matches in the first text
    // are the only ones.
    SecondTE(apple)->SetText(std::wstring(L"-"));
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    OnlyTE(ctx);
    zsFindPosition pos;
    std::vector<int> seen;
    std::vector<bool> wrapped;
    for (int i = 0; i < 3; ++i) {
        zsFindOutcome out = zFindNext(list, L"a", ctx, pos);
        ASSERT_EQ(out.eResult, zeFindResult::Found);
        EXPECT_EQ(pos.pNode, FirstTE(apple));
        EXPECT_EQ(pos.nLen, 1);
        seen.push_back(pos.nPos);
        wrapped.push_back(out.bWrapped);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(wrapped, (std::vector<bool>{false, false, true}));
}

// An ordinary match continues at its position plus its length. With length 0 that would be the
// same place again and the find would never move on, so an empty match has to step one further.
// The end of the text, position 2 in "ab", is still a valid place for an empty match, and only
// after it does the walk leave the text.
TEST_F(SearchEngine, AnEmptyMatchContinuesOneFurther)
{
    zcEntry* apple = Entry(L"apple");
    FirstTE(apple)->SetText(std::wstring(L"ab"));
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    OnlyTE(ctx);
    ctx.bRegEx = true;
    zsFindPosition pos;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(zFindNext(list, L"x*", ctx, pos).eResult, zeFindResult::Found);
        EXPECT_EQ(pos.nLen, 0);
        seen.push_back(pos.nPos);
    }
    // The first TE: 0, 1, 2 (at its end); then the second TE of the entry ("vadaenor") at 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
}

// Find walks every section: from the selected entry to the end of its section, on through the
// following sections, then round from the first section's first entry to where it started.
TEST_F(SearchEngine, WalksEverySectionInOrderFromTheSelectedEntryAndWraps)
{
    std::vector<zcEntry*> both = english;
    both.insert(both.end(), lorvan.begin(), lorvan.end());
    // With nullptr as the second argument the list covers the whole document. The indexes of this
    // joined list are what nEntry counts in, so an index of english.size() or more belongs to the
    // second section.
    const std::vector<zcEntry*> entries = zSearchedEntries(&doc, nullptr);
    ASSERT_EQ(entries, both) << "every section's entries, section after section";
    // Every match in list order; the walk starts just after the first entry holding the word.
    const std::wstring word = L"bark";
    // Built with zSearch entry by entry, independently of the walk under test. An entry's index is
    // added once per match, so an entry with two matches appears twice, just as Find should stop
    // on it twice.
    std::vector<int> every;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        zsSearchContext all;
        all.bAllMatches = true;
        std::vector<zsSearchResult> r;
        zSearch(word, entries[static_cast<size_t>(i)], r, all);
        every.insert(every.end(), r.size(), i);
    }
    ASSERT_FALSE(every.empty());
    // Starting one past the first holder leaves exactly that entry's matches out of the expected
    // list. They are what the walk meets after going round, which gives the wrap a known place to
    // land.
    const int start = every.front() + 1;
    std::vector<int> expected;
    std::copy_if(every.begin(), every.end(), std::back_inserter(expected), [&](int i) { return i >= start; });
    // Without several holders in the second section the test could pass even if the walk stopped
    // at the end of the first.
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [&](int i) { return i >= static_cast<int>(english.size()); }),
              2)
        << "the other section holds the word too";
    zsSearchContext ctx;
    zsFindPosition pos;
    pos.StartAtEntry(start);
    std::vector<int> seen;
    zsFindOutcome out;
    // The limit ends a walk that never reports its wrap; the comparison with the expected list
    // then fails instead of the test hanging.
    while (seen.size() < 1000) {
        out = zFindNext(entries, word, ctx, pos);
        ASSERT_EQ(out.eResult, zeFindResult::Found);
        if (out.bWrapped)
            break;
        EXPECT_EQ(zGetPositionText(pos).substr(static_cast<size_t>(pos.nPos), word.size()), word);
        seen.push_back(pos.nEntry);
    }
    EXPECT_EQ(seen, expected);
    // The match that reported the wrap ended the loop before it was added to the list, so the
    // position still stands on it.
    EXPECT_EQ(pos.nEntry, every.front()) << "past the last section's last entry the walk goes round to the first";
    EXPECT_EQ(pos.pEntry, entries[static_cast<size_t>(pos.nEntry)]);
}

// NotFound leaves the position as a new one would be: no match and nEntry at -1. The second find
// therefore begins at the first entry although the position had been set to entry 50.
TEST_F(SearchEngine, AFailedFindResetsSoTheNextStartsAtTheTop)
{
    zsSearchContext ctx;
    zsFindPosition pos;
    pos.StartAtEntry(50);
    EXPECT_EQ(zFindNext(english, L"no such word anywhere", ctx, pos).eResult, zeFindResult::NotFound);
    EXPECT_FALSE(pos.HasMatch());
    EXPECT_EQ(pos.nEntry, -1);
    ASSERT_EQ(zFindNext(english, L"laven", ctx, pos).eResult, zeFindResult::Found);
    EXPECT_EQ(english[static_cast<size_t>(pos.nEntry)], Entry(L"apple"))
        << "after the failure the walk starts at the first entry, not where it stood";
}

TEST_F(SearchEngine, FoldingRestrictionAndScriptsTable)
{
    zcEntry* apple = Entry(L"apple");
    zcAttribute* sentence = doc.GetDTD()->FindElementByName(L"Example")->FindAttributeByName(L"Sentence");
    struct Row
    {
        // Written into the first TE of "apple" before the search. The rest of the entry keeps its
        // sample content, which is where "talked" comes from.
        const wchar_t* teText;
        const wchar_t* find;
        bool cased, diacritics, regex, whole, onlyTE, excludeSentence;
        zeFindResult result;
        // Counted in characters from 0 within the matching text, and read only when the result is
        // Found. In "мой ДОМ" three letters and a space come before the word, which gives 4; in
        // "un café noir" the word starts at 3.
        int pos;
    } rows[] = {
        {L"мой ДОМ", L"дом", false, false, false, false, true, false, zeFindResult::Found, 4},
        {L"мой ДОМ", L"дом", true, false, false, false, true, false, zeFindResult::NotFound, 0},
        {L"un café noir", L"cafe", false, true, false, false, true, false, zeFindResult::Found, 3},
        {L"un café noir", L"cafe", false, false, false, false, true, false, zeFindResult::NotFound, 0},
        {L"東京タワー", L"タワー", false, false, false, false, true, false, zeFindResult::Found, 2},
        {L"laven", L"talked", false, false, false, false, true, false, zeFindResult::NotFound, 0},
        {L"laven", L"talked", false, false, false, false, false, true, zeFindResult::NotFound, 0},
        {L"laven", L"talked", false, false, false, false, false, false, zeFindResult::Found, 3},
        {L"laven", L"ave", false, false, false, true, true, false, zeFindResult::NotFound, 0},
        {L"laven", L"l(a)v", false, false, true, false, true, false, zeFindResult::Found, 0},
    };
    // The three "talked" rows use the same text and differ in restriction. The word stands in the
    // example's Sentence and not in a TE, so it is missed when only TE is searched, missed again
    // when all elements are searched but Sentence is excluded, and found when neither applies.
    // "ave" is part of "laven" but no whole word, so the whole-word row finds nothing.
    for (const Row& row : rows) {
        FirstTE(apple)->SetText(std::wstring(row.teText));
        std::vector<zcEntry*> list{apple};
        zsSearchContext ctx;
        ctx.bCaseSensitive = row.cased;
        ctx.bIgnoreDiacritics = row.diacritics;
        ctx.bRegEx = row.regex;
        ctx.bWholeWord = row.whole;
        if (row.onlyTE)
            OnlyTE(ctx);
        if (row.excludeSentence)
            ctx.excludedAttributes.insert(sentence);
        zsFindPosition pos;
        zsFindOutcome out = zFindNext(list, row.find, ctx, pos);
        EXPECT_EQ(out.eResult, row.result) << zToUTF8(row.teText) << " / " << zToUTF8(row.find);
        if (row.result == zeFindResult::Found)
            EXPECT_EQ(pos.nPos, row.pos) << zToUTF8(row.teText) << " / " << zToUTF8(row.find);
    }
}

TEST_F(SearchEngine, FailuresAreToldApartFromNoMatch)
{
    zcEntry* apple = Entry(L"apple");
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    ctx.bRegEx = true;
    zsFindPosition pos;
    // Gives the position an entry index first, so that the -1 checked afterwards shows the error
    // cleared it.
    pos.StartAtEntry(0);
    zsFindOutcome out = zFindNext(list, L"(unclosed", ctx, pos);
    EXPECT_EQ(out.eResult, zeFindResult::Error);
    EXPECT_FALSE(out.sError.empty()) << "an invalid expression says what is wrong";
    EXPECT_EQ(pos.nEntry, -1);

    // Forty letters "a" can be divided among the repeats of (a+)+ in a vast number of ways,
    // roughly doubling with each letter. As no "c" follows, a backtracking engine would have to
    // try them all before it could say no match, so it runs into its limit instead.
    std::wstring hard(40, L'a');
    hard += L'b';
    FirstTE(apple)->SetText(hard);
    out = zFindNext(list, L"(a+)+c", ctx, pos);
    EXPECT_EQ(out.eResult, zeFindResult::Error) << "the engine giving up ends the search, never as no match";
    EXPECT_FALSE(out.sError.empty());

    // An empty search text in plain mode is an error too, instead of matching everywhere or
    // counting as not found.
    zsSearchContext plain;
    EXPECT_EQ(zFindNext(list, L"", plain, pos).eResult, zeFindResult::Error);
}

TEST_F(SearchEngine, ReplaceChangesOneMatchAndTheNextFindContinuesAfterIt)
{
    zcEntry* apple = Entry(L"apple");
    zcText* te = FirstTE(apple);
    te->SetText(std::wstring(L"a a"));
    // The entry's XML before the replacement. It is later edited by hand and compared with the
    // real result, so a change anywhere else in the entry would show.
    const std::wstring before = apple->GenerateXMLChildren(true, true);
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    OnlyTE(ctx);
    zsFindPosition pos;
    ASSERT_EQ(zFindNext(list, L"a", ctx, pos).eResult, zeFindResult::Found);
    std::wstring error;
    // The position afterwards covers the new text, at 0 with length 3, so the next find goes on
    // from 3. The replacement itself isn't searched again, which would otherwise loop when it
    // contains the search text. The second "a" stood at 2 and has moved by the two characters
    // added.
    ASSERT_EQ(ReplaceOne(&doc, list, L"a", L"bbb", ctx, pos, error), zeReplaceResult::Replaced) << zToUTF8(error);
    EXPECT_EQ(te->GetText(), L"bbb a");
    EXPECT_TRUE(apple->HasChanged());
    EXPECT_EQ(pos.nLen, 3);
    ASSERT_EQ(zFindNext(list, L"a", ctx, pos).eResult, zeFindResult::Found);
    EXPECT_EQ(pos.nPos, 4) << "the next match moved from 2 to 4";
    // Nothing else in the entry changed.
    std::wstring expected = before;
    // The angle brackets pin the search to the element's whole text; the + 1 skips the opening
    // bracket so that only the three characters of "a a" are exchanged.
    expected.replace(expected.find(L">a a<") + 1, 3, L"bbb a");
    EXPECT_EQ(apple->GenerateXMLChildren(true, true), expected);
}

TEST_F(SearchEngine, ReplaceTable)
{
    zcEntry* apple = Entry(L"apple");
    struct Row
    {
        const wchar_t *teText, *find, *repl;
        bool regex, diacritics, cased;
        const wchar_t* after;
    } rows[] = {
        {L"laven", L"(l)(aven)", L"$2$1", true, false, false, L"avenl"},
        {L"un café noir", L"cafe", L"thé", false, true, false, L"un thé noir"},
        {L"un café noir", L"c.fe", L"[$&]", true, true, false, L"un [cafe] noir"},
        {L"Дом и дом", L"ДОМ", L"сад", false, false, false, L"сад и дом"},
        {L"LAVEN", L"laven", L"x", false, false, false, L"x"},
        {L"a$1b", L"$1", L"\\1", false, false, true, L"a\\1b"},  // plain text: nothing expanded
    };
    // Group references apply only to expressions: (l)(aven) with $2$1 gives "aven" followed by
    // "l". With diacritics ignored, $& inserts the folded match, "cafe" and not "café", while the
    // text around it stays as it was. "Дом и дом" holds two matches and only the first changes. In
    // the last row the search text $1 and the replacement \1 are taken literally, character by
    // character.
    for (const Row& row : rows) {
        zcText* te = FirstTE(apple);
        te->SetText(std::wstring(row.teText));
        std::vector<zcEntry*> list{apple};
        zsSearchContext ctx;
        OnlyTE(ctx);
        ctx.bRegEx = row.regex;
        ctx.bIgnoreDiacritics = row.diacritics;
        ctx.bCaseSensitive = row.cased;
        zsFindPosition pos;
        ASSERT_EQ(zFindNext(list, row.find, ctx, pos).eResult, zeFindResult::Found) << zToUTF8(row.find);
        std::wstring error;
        EXPECT_EQ(ReplaceOne(&doc, list, row.find, row.repl, ctx, pos, error), zeReplaceResult::Replaced)
            << zToUTF8(row.find);
        EXPECT_EQ(te->GetText(), row.after) << zToUTF8(row.find);
    }
}

TEST_F(SearchEngine, ReplaceWithoutAMatchOrWithoutCheckOutChangesNothing)
{
    zcEntry* apple = Entry(L"apple");
    zcText* te = FirstTE(apple);
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    OnlyTE(ctx);
    zsFindPosition pos;
    std::wstring error;
    // No find has been run, so the position holds no match. ReplaceOne doesn't look for one
    // itself.
    EXPECT_EQ(ReplaceOne(&doc, list, L"laven", L"x", ctx, pos, error), zeReplaceResult::NoMatch);

    ASSERT_EQ(zFindNext(list, L"laven", ctx, pos).eResult, zeFindResult::Found);
    te->SetText(std::wstring(L"lavender"));  // still there
    // The node is still there and the position still points to it, but "laven" no longer stands at
    // that place. ReplaceOne has to check the text again before it writes, or it would overwrite
    // five characters of "novel".
    te->SetText(std::wstring(L"novel"));     // changed under the position
    EXPECT_EQ(ReplaceOne(&doc, list, L"laven", L"x", ctx, pos, error), zeReplaceResult::NoMatch);
    EXPECT_EQ(te->GetText(), L"novel");

    te->SetText(std::wstring(L"laven"));
    ASSERT_EQ(zFindNext(list, L"laven", ctx, pos).eResult, zeFindResult::Found);
    // Clears the mark that earlier edits may have left, so that HasChanged at the end speaks only
    // for the refused replacement.
    apple->SetChanged(false, false);
    zSetEditGateClosed(true);
    // The result is kept in a variable so that the gate can be opened again before anything is
    // checked. The gate isn't part of the fixture, and left closed it would affect later tests.
    const zeReplaceResult refused = ReplaceOne(&doc, list, L"laven", L"x", ctx, pos, error);
    zSetEditGateClosed(false);
    EXPECT_EQ(refused, zeReplaceResult::Refused);
    EXPECT_EQ(te->GetText(), L"laven");
    EXPECT_FALSE(pos.HasMatch()) << "a refused check-out resets the position";
    EXPECT_FALSE(apple->HasChanged());
}

TEST_F(SearchEngine, ReplaceInTheLemmaSignKeepsTheEntryInItsSection)
{
    zcEntry* apple = Entry(L"apple");
    std::vector<zcEntry*> list{apple};
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    zsFindPosition pos;
    ASSERT_EQ(zFindNext(list, L"apple", ctx, pos).eResult, zeFindResult::Found);
    // A match in an attribute has pAttr set; a match in a text node leaves it null. Here it shows
    // that the headword was found and not a text further down in the entry.
    ASSERT_TRUE(pos.pAttr);
    std::wstring error;
    ASSERT_EQ(ReplaceOne(&doc, list, L"apple", L"crab apple", ctx, pos, error), zeReplaceResult::Replaced);
    EXPECT_EQ(apple->GetLemmaSignL(), L"crab apple");
    EXPECT_EQ(apple->GetLanguage(), doc.GetDictionary()->GetLanguage(0));
}

// A headword replaced out of a homonym group and into one: both groups are numbered again and
// the renumbered entries are saved with their numbers (marked changed, the document dirty).
TEST_F(SearchEngine, ReplaceInTheLemmaSignRenumbersTheGroupsItLeavesAndJoins)
{
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    // Reads the section afresh on each call, so the result follows the section's current order.
    // The numbering is checked against that order.
    auto group = [&](const std::wstring& lemma) {
        std::vector<zcEntry*> out;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (section->GetEntry(i)->GetLemmaSignL() == lemma)
                out.push_back(section->GetEntry(i));
        return out;
    };
    const std::vector<zcEntry*> banks = group(L"bank");
    ASSERT_EQ(banks.size(), 2u);
    struct Case
    {
        const char* name;
        zcEntry* entry;
        const wchar_t* replacement;
    };
    // The second case builds on the first. Taking banks[0] away leaves one "bank"; renaming
    // "apple" then makes it a group of two again. Both entries are picked while the table is
    // built, before any headword changes.
    const Case cases[] = {{"out of the group", banks[0], L"zbank"}, {"into the group", Entry(L"apple"), L"bank"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with nothing marked as changed and a clean document, so any mark found
        // afterwards comes from this replacement.
        for (zcEntry* e : english)
            e->SetChanged(false, false);
        doc.ClearDirty();
        std::map<zcEntry*, int> before;
        for (zcEntry* e : english)
            before[e] = e->GetHomNum();
        std::vector<zcEntry*> list{c.entry};
        zsSearchContext ctx;
        ctx.bCaseSensitive = true;
        zsFindPosition pos;
        const std::wstring find = c.entry->GetLemmaSignL();
        ASSERT_EQ(zFindNext(list, find, ctx, pos).eResult, zeFindResult::Found);
        ASSERT_TRUE(pos.pAttr);
        std::wstring error;
        ASSERT_EQ(ReplaceOne(&doc, list, find, c.replacement, ctx, pos, error), zeReplaceResult::Replaced);
        // An entry alone under its headword has number 0, and a group counts from 1 in section
        // order. After the first case "zbank" and the remaining "bank" are both alone and so both
        // 0; after the second the two "bank" entries have 1 and 2.
        const std::vector<zcEntry*> joined = group(c.replacement);
        for (size_t i = 0; i < joined.size(); ++i)
            EXPECT_EQ(joined[i]->GetHomNum(), joined.size() == 1 ? 0 : static_cast<int>(i + 1));
        const std::vector<zcEntry*> stayed = group(L"bank");
        for (size_t i = 0; i < stayed.size(); ++i)
            EXPECT_EQ(stayed[i]->GetHomNum(), stayed.size() == 1 ? 0 : static_cast<int>(i + 1));
        // Covers entries that the replacement only renumbered. The "bank" left behind in the first
        // case is one: its number drops to 0 although its own text was never touched, and unless
        // it is marked as changed the new number wouldn't be saved.
        for (zcEntry* e : english)
            if (e->GetHomNum() != before[e])
                EXPECT_TRUE(e->HasChanged()) << zToUTF8(e->GetLemmaSignL()) << " renumbered but not marked changed";
        EXPECT_TRUE(doc.IsDirty());
        // A new headword usually belongs elsewhere in the list. Comparing each neighbouring pair
        // shows that the entry was moved to its place and that the new homonym numbers agree with
        // the order.
        for (int i = 1; i < section->GetNumEntries(); ++i)
            EXPECT_LE(section->CmpLemmaSignsAndHomNum(section->GetEntry(i - 1), section->GetEntry(i)), 0);
    }
}

// From an English entry, a word only the Lorvan section holds is found there, as the word itself.
TEST_F(SearchEngine, FindsAWordOnlyTheOtherSectionHolds)
{
    // Counts the entries with at least one match, not the matches themselves. It uses the same
    // search as Find, so a word that stands only inside a longer English word counts as held there
    // too.
    auto holders = [](const std::vector<zcEntry*>& list, const std::wstring& word) {
        int n = 0;
        for (zcEntry* e : list) {
            zsSearchContext all;
            all.bAllMatches = true;
            std::vector<zsSearchResult> r;
            zSearch(word, e, r, all);
            n += !r.empty();
        }
        return n;
    };
    std::wstring word;
    for (zcEntry* e : lorvan)
        if (holders(english, e->GetLemmaSignL()) == 0) {
            word = e->GetLemmaSignL();
            break;
        }
    ASSERT_FALSE(word.empty()) << "some Lorvan headword stands nowhere in the English section";
    ASSERT_GT(holders(lorvan, word), 0);
    const std::vector<zcEntry*> entries = zSearchedEntries(&doc, nullptr);
    // Starting at the first and at the last English entry covers both the long walk and the step
    // straight over the section border. In neither case may the find report a wrap, because the
    // second section lies ahead of the start.
    for (const int start : {0, static_cast<int>(english.size()) - 1}) {
        SCOPED_TRACE(start);
        zsSearchContext ctx;
        zsFindPosition pos;
        pos.StartAtEntry(start);
        const zsFindOutcome out = zFindNext(entries, word, ctx, pos);
        ASSERT_EQ(out.eResult, zeFindResult::Found);
        EXPECT_FALSE(out.bWrapped);
        EXPECT_GE(pos.nEntry, static_cast<int>(english.size()));
        ASSERT_TRUE(pos.pEntry);
        EXPECT_EQ(zGetNodeSection(pos.pEntry), doc.GetDictionary()->GetLanguage(1));
        EXPECT_EQ(zGetPositionText(pos).substr(static_cast<size_t>(pos.nPos), static_cast<size_t>(pos.nLen)), word);
    }
}

// Find stops on a value the program writes (a fixed value, an automatic sense number) or on a
// Lua script, but Replace leaves it as it is and says why: a file keeps no fixed value and numbers
// senses afresh, so a replaced one would show in memory and come back from the file as it was.
TEST_F(SearchEngine, ReplaceLeavesFixedValuesAutomaticNumbersAndScriptsAsTheyAre)
{
    zcElement* lemma = doc.GetDTD()->FindElementByName(L"Lemma");
    // Added to the document type by the test itself, as is the script attribute below, so that the
    // entry carries one value of each protected kind next to the sense numbers it already has.
    zcAttribute* status = zCreateAttribute(&doc, lemma, L"Status", ATTRDEF_FIXED, ATTR_CDATA, L"draft");
    ASSERT_TRUE(status);
    zcEntry* apple = Entry(L"apple");
    apple->SetAttributeS(status, L"draft");  // held by the node, as an imported entry holds it
    zcAttribute* script = zCreateAttribute(&doc, lemma, L"Script", ATTRDEF_IMPLIED, ATTR_LUASCRIPT);
    ASSERT_TRUE(script);
    apple->SetAttributeS(script, L"return draft");
    const struct
    {
        const wchar_t* attribute;
        const wchar_t* find;
        bool regex;
        const wchar_t* replacement;
    } rows[] = {
        {L"Status", L"draft", false, L"final"},
        {L"Status", L"a", false, L"aa"},
        {L"Status", L"([aeiou])([a-z])", true, L"$2$1"},
        {L"Number", L"^2$", true, L"7"},
        {L"Script", L"return", false, L"print"},
    };
    for (const auto& row : rows) {
        const std::string name = zToUTF8(row.attribute) + " " + zToUTF8(row.find);
        std::vector<zcEntry*> list{apple};
        zsSearchContext ctx;
        ctx.bRegEx = row.regex;
        zsFindPosition pos;
        // The first match on that attribute.
        for (int k = 0; k < 50 && !(pos.pAttr && std::wstring(pos.pAttr->GetName()) == row.attribute); ++k)
            ASSERT_EQ(zFindNext(list, row.find, ctx, pos).eResult, zeFindResult::Found) << name;
        ASSERT_TRUE(pos.pAttr && std::wstring(pos.pAttr->GetName()) == row.attribute) << name;
        // Copied out of the position before the replacement, because ReplaceOne may reset the
        // position and the value still has to be compared afterwards.
        zcNode* node = pos.pNode;
        zcAttribute* attr = pos.pAttr;
        const std::wstring value = node->GetAttributeDisplayAsString(attr);
        const std::wstring xml = apple->GenerateXML(true, true);
        apple->SetChanged(false, false);
        std::wstring error;
        // Failed is a result of its own: there is a match, unlike NoMatch, and the entry could be
        // edited, unlike Refused. The value, the entry's whole XML and its changed mark must all
        // be the same as before.
        EXPECT_EQ(ReplaceOne(&doc, list, row.find, row.replacement, ctx, pos, error), zeReplaceResult::Failed)
            << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(node->GetAttributeDisplayAsString(attr), value) << name;
        EXPECT_EQ(apple->GenerateXML(true, true), xml) << name;
        EXPECT_FALSE(apple->HasChanged()) << name;
    }
}

// Numbers the user writes (an integer field that is no automatic number) are found and replaced
// as their digits read: Replace and Replace all store the new number; a replacement that is no
// whole number is refused, naming the field (and for Replace the entry), and the number stays.
TEST_F(SearchEngine, IntegerValuesAreFoundAndReplacedAndANonNumberIsRefused)
{
    zcElement* senseElement = doc.GetDTD()->FindElementByName(L"Sense");
    zcAttribute* frequency = zCreateAttribute(&doc, senseElement, L"Frequency", ATTRDEF_IMPLIED, ATTR_NDATA);
    ASSERT_TRUE(frequency);
    zcEntry* apple = Entry(L"apple");
    zcEntry* bread = Entry(L"bread");
    // The number belongs to the sense, which is two levels above the text: text, TE, sense.
    zcNode* appleSense = FirstTE(apple)->GetParent()->GetParent();
    zcNode* breadSense = FirstTE(bread)->GetParent()->GetParent();
    const struct
    {
        const wchar_t* find;
        bool regex;
        const wchar_t* replacement;
        bool replaced;
        // The number is edited as the text "170" and read back as a whole number: 7 to 8 gives
        // 180, 17 to 2 gives 20, and the captured 7 alone gives 7. "1x0" is no number and
        // 99999999999 doesn't fit a 32-bit integer, so both are refused and 170 stays.
        int stored;
    } rows[] = {
        {L"7", false, L"8", true, 180},       {L"17", false, L"2", true, 20},
        {L"^1(7)0$", true, L"$1", true, 7},   {L"170", false, L"-3", true, -3},
        {L"7", false, L"x", false, 170},      {L"170", false, L"99999999999", false, 170},
    };
    for (const auto& row : rows) {
        const std::string name = zToUTF8(row.find) + " -> " + zToUTF8(row.replacement);
        // Set again for each row, since the row before may have stored another number.
        appleSense->SetAttributeI(frequency, 170);
        apple->SetChanged(false, false);
        std::vector<zcEntry*> list{apple};
        zsSearchContext ctx;
        ctx.bRegEx = row.regex;
        zsFindPosition pos;
        for (int k = 0; k < 50 && pos.pAttr != frequency; ++k)
            ASSERT_EQ(zFindNext(list, row.find, ctx, pos).eResult, zeFindResult::Found) << name;
        ASSERT_EQ(pos.pAttr, frequency) << name << ": the number is found";
        ASSERT_EQ(pos.pNode, appleSense) << name;
        std::wstring error;
        EXPECT_EQ(ReplaceOne(&doc, list, row.find, row.replacement, ctx, pos, error),
                  row.replaced ? zeReplaceResult::Replaced : zeReplaceResult::Failed)
            << name << ": " << zToUTF8(error);
        EXPECT_EQ(appleSense->GetAttributeI(frequency), row.stored) << name;
        EXPECT_EQ(apple->HasChanged(), row.replaced) << name;
        if (!row.replaced) {
            EXPECT_NE(error.find(L"Frequency"), std::wstring::npos) << zToUTF8(error);
            EXPECT_NE(error.find(L"apple"), std::wstring::npos) << zToUTF8(error);
        }
    }

    // Replace all over two entries: both numbers replaced; then a non-number: both skipped, named.
    appleSense->SetAttributeI(frequency, 170);
    breadSense->SetAttributeI(frequency, 70);
    const std::vector<zcEntry*> both{apple, bread};
    // The second pass works on what the first one stored. 170 and 70 become 190 and 90; replacing
    // 9 with x would then give "1x0" and "x0", which are refused. That is why the same two numbers
    // are expected after either pass.
    for (const auto& [find, replacement, changed] :
         {std::tuple<const wchar_t*, const wchar_t*, bool>{L"7", L"9", true}, {L"9", L"x", false}}) {
        zsSearchContext ctx;
        ctx.excludedAttributes.insert(doc.GetDTD()->FindElementByName(L"Example")->FindAttributeByName(L"Sentence"));
        std::vector<zcEntry*> matching, failed;
        std::wstring error;
        // Replace all has two steps: this one collects the entries that match, and zReplaceAll
        // then works through that list only. The entries whose number will later be refused are
        // still expected here, since the search does find their digits.
        ASSERT_TRUE(zCollectMatchingEntries(both, find, ctx, matching, failed, nullptr, error)) << zToUTF8(error);
        ASSERT_EQ(matching, both) << zToUTF8(find);
        const zsReplaceAllCounts counts = zReplaceAll(&doc, matching, find, replacement, ctx, nullptr);
        EXPECT_EQ(counts.nChanged, changed ? 2 : 0) << zToUTF8(zDescribeReplaceAll(counts));
        EXPECT_EQ(counts.nSkipped, changed ? 0 : 2);
        for (const std::wstring& skipped : counts.aSkipped)
            EXPECT_NE(skipped.find(L"Frequency"), std::wstring::npos) << zToUTF8(skipped);
        EXPECT_EQ(appleSense->GetAttributeI(frequency), 190);
        EXPECT_EQ(breadSense->GetAttributeI(frequency), 90);
    }
}

// A replacement announces its entry once as changed, with the dialog's sender, so that the
// entry's tree and attribute panel rebuild from the new text.
TEST_F(SearchEngine, ReplaceOneAnnouncesTheChangedEntryOnce)
{
    zcEntry* apple = Entry(L"apple");
    std::vector<zcEntry*> list{apple};
    std::vector<std::pair<void*, void*>> seen;
    // Records the sender and the entry of each announcement, so the list shows how often the event
    // fired as well as with what.
    Evt_EntryChanged.AddHandler(this, [&](zcEvent*, void* a, void* b) { seen.emplace_back(a, b); });
    zsSearchContext ctx;
    zsFindPosition pos;
    ASSERT_EQ(zFindNext(list, L"laven", ctx, pos).eResult, zeFindResult::Found);
    int dialog = 0;
    zsReplaceStamps stamps;
    // The address alone identifies the sender. It is what lets a listener tell the dialog's own
    // change from one made elsewhere, as the position watch does.
    stamps.pSender = &dialog;
    std::wstring error;
    ASSERT_EQ(ReplaceOne(&doc, list, L"laven", L"lavex", ctx, pos, error, stamps), zeReplaceResult::Replaced);
    // The handler writes into a list local to this test, so it is removed before that list goes
    // away.
    Evt_EntryChanged.RemoveHandler(this);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, &dialog);
    EXPECT_EQ(seen[0].second, apple);
}

// A stored value outside the range becomes 0 and isn't moved to the nearest valid one: a search
// mode of 7 reads as 0, not as 3. Negative values go the same way.
TEST_F(SearchEngine, StoredModesOutsideTheirRangeReadAsZero)
{
    const std::pair<long, int> searchModes[] = {{0, 0}, {1, 1}, {3, 3}, {7, 0}, {-1, 0}, {4, 0}};
    for (const auto& [stored, read] : searchModes)
        EXPECT_EQ(zClampSearchMode(stored), read) << "SearchMode " << stored;
    const std::pair<long, int> filterModes[] = {{5, 0}, {1, 1}, {2, 2}, {3, 3}, {-2, 0}};
    for (const auto& [stored, read] : filterModes)
        EXPECT_EQ(zClampFilterMode(stored), read) << "FilterMode " << stored;
}

TEST_F(SearchEngine, XMLAndFormattedModesMatchWholeEntries)
{
    zcEntry* apple = Entry(L"apple");
    std::vector<zcEntry*> list{Entry(L"alone"), apple, Entry(L"laven")};
    // The formatted text as a preview would give it: only this stands in it, not in the fields.
    auto formatted = [&](zcEntry* e) { return L"\u2022 " + e->GetLemmaSignL() + L" (n.) \u2192 see also"; };
    // The XML rows all leave the expression switch off, yet "l.ven" matches "laven", so that mode
    // always reads the search text as an expression. In formatted mode the switch counts: "(n.)"
    // is found with its brackets and dot taken literally. Case is respected in both modes when
    // asked for.
    struct Row
    {
        zeSearchMode mode;
        const wchar_t* find;
        bool regex, cased;
        int entry;  // index in list of the first match, -1 none
    } rows[] = {
        // XML: markup is searched, always as an expression, whatever the switch says.
        {SEARCHMODE_XML, L"<TE>laven</TE>", false, false, 1},
        {SEARCHMODE_XML, L"<te>l.ven</te>", false, false, 1},
        {SEARCHMODE_XML, L"<te>l.ven</te>", false, true, -1},
        {SEARCHMODE_XML, L"Translation=\"Ve dorla", false, false, 1},
        {SEARCHMODE_FIELDS, L"<TE>laven</TE>", false, false, -1},
        // Formatted: the text the preview shows, with the dialog's switches.
        {SEARCHMODE_FORMATTED, L"(n.) \u2192", false, false, 0},
        {SEARCHMODE_FORMATTED, L"APPLE (N", false, false, 1},
        {SEARCHMODE_FORMATTED, L"APPLE (N", false, true, -1},
        {SEARCHMODE_FORMATTED, L"^\u2022 l\\w+ ", true, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(zToUTF8(row.find));
        zsSearchContext ctx;
        ctx.bRegEx = row.regex;
        ctx.bCaseSensitive = row.cased;
        zsFindScope scope;
        scope.eMode = row.mode;
        // The search calls this for the text of an entry and doesn't build it itself. For "apple"
        // it gives a bullet, the headword, "(n.)", an arrow and "see also".
        scope.formattedText = formatted;
        zsFindPosition pos;
        const zsFindOutcome out = zFindNext(list, row.find, ctx, scope, pos);
        if (row.entry < 0) {
            EXPECT_EQ(out.eResult, zeFindResult::NotFound);
            continue;
        }
        ASSERT_EQ(out.eResult, zeFindResult::Found);
        EXPECT_EQ(pos.nEntry, row.entry);
        if (row.mode != SEARCHMODE_FIELDS) {
            // These modes find an entry, not a place in one of its nodes. HasMatch therefore stays
            // false and HasEntryMatch has to be asked instead; code that marks or replaces text
            // can't use such a position.
            EXPECT_TRUE(pos.bWholeEntry && !pos.HasMatch()) << "a whole entry, no place to mark";
            EXPECT_TRUE(pos.HasEntryMatch());
        }
    }
}

// In these modes an entry counts once, however often the text stands in it, so each find moves on
// to the following entry. All four entries hold the sentence, so the fifth find is back at index 0
// and is the first to report a wrap.
TEST_F(SearchEngine, AWholeEntryMatchMovesTheNextFindToTheFollowingEntryAndWraps)
{
    std::vector<zcEntry*> list{Entry(L"alone"), Entry(L"apple"), Entry(L"always"), Entry(L"and")};
    zsSearchContext ctx;
    zsFindScope scope;
    scope.eMode = SEARCHMODE_XML;
    zsFindPosition pos;
    std::vector<int> seen;
    std::vector<bool> wrapped;
    for (int i = 0; i < 5; ++i) {
        const zsFindOutcome out = zFindNext(list, L"Sentence=\"We talked", ctx, scope, pos);
        ASSERT_EQ(out.eResult, zeFindResult::Found);
        seen.push_back(pos.nEntry);
        wrapped.push_back(out.bWrapped);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(wrapped, (std::vector<bool>{false, false, false, false, true}));
    // One matching entry only: Find after Find stays on it, saying it went round.
    zsFindPosition one;
    ASSERT_EQ(zFindNext(list, L"<TE>tharva</TE>", ctx, scope, one).eResult, zeFindResult::Found);
    // The walk starts after entry 3, reaches the end, goes round through 0, 1 and 2 and meets
    // entry 3 again. The starting entry has to be included in the round, or a sole match would be
    // reported as not found.
    const zsFindOutcome again = zFindNext(list, L"<TE>tharva</TE>", ctx, scope, one);
    EXPECT_EQ(again.eResult, zeFindResult::Found);
    EXPECT_EQ(one.nEntry, 3);
    EXPECT_TRUE(again.bWrapped);
}

TEST_F(SearchEngine, XMLAndFormattedModeFailuresAreReportedNotReadAsNoMatch)
{
    std::vector<zcEntry*> list{Entry(L"apple")};
    zsSearchContext ctx;
    zsFindScope scope;
    scope.eMode = SEARCHMODE_XML;
    zsFindPosition pos;
    zsFindOutcome out = zFindNext(list, L"<TE>(laven", ctx, scope, pos);
    EXPECT_EQ(out.eResult, zeFindResult::Error);
    EXPECT_FALSE(out.sError.empty());
    // XML mode treats the search text as an expression without setting the switch in the caller's
    // context. Otherwise the next search in another mode would run as an expression as well.
    EXPECT_FALSE(ctx.bRegEx) << "the dialog's own switch is left as it was";
    scope.eMode = SEARCHMODE_FORMATTED;
    // formattedText was never set in this scope. That has to be an error, because NotFound would
    // claim that a text had been searched.
    out = zFindNext(list, L"apple", ctx, scope, pos);
    EXPECT_EQ(out.eResult, zeFindResult::Error) << "no formatter given";
}

namespace
{
/// Passes the entries it names and marks, in each, the nodes of one element.
class MarkingFilter : public zcFilter
{
public:
    std::set<zcEntry*> passes;
    zcElement* marks = nullptr;
    const zGUID& GetGUID() const override
    {
        static const zGUID g{};
        return g;
    }
    std::wstring GetFilterString() override { return L"test"; }
    // The cast relies on being asked about entries only. The highlights may be null when the
    // caller wants just yes or no; the marks are added only for an entry that passes.
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights) override
    {
        if (!passes.count(static_cast<zcEntry*>(node)))
            return false;
        if (highlights)
            Mark(node, *highlights);
        return true;
    }
    // Goes through the whole subtree and adds every node of the chosen element, with a null
    // attribute to mean the node itself.
    void Mark(zcNode* node, std::vector<zsHighlight>& out)
    {
        if (node->GetElement() == marks)
            out.emplace_back(node, nullptr);
        for (zcNode* child : node->GetChildren())
            Mark(child, out);
    }
};
} // namespace

TEST_F(SearchEngine, FiltersAndMasksKeepTheSearchToEntriesAndNodes)
{
    zcEntry* apple = Entry(L"apple");
    zcEntry* alone = Entry(L"alone");
    zcEntry* laven = Entry(L"laven");
    std::vector<zcEntry*> list{alone, apple, laven};
    MarkingFilter filter;
    filter.passes = {apple, laven};
    filter.marks = doc.GetDTD()->FindElementByName(L"TE");
    zcStyles* styles = doc.GetCurrentStyles();
    ASSERT_TRUE(styles);
    zcStyleElement* exampleStyle = styles->FindElementStyle(doc.GetDTD()->FindElementByName(L"Example"));
    ASSERT_TRUE(exampleStyle);
    struct Row
    {
        const char* what;
        bool useFilters;
        int filterMode;
        bool masks, hideExamples, noFilter;
        const wchar_t* find;
        // The matches in the order Find should reach them, up to the wrap. {1, false} is a text in
        // "apple", {1, true} an attribute of it such as the example's sentence, and {2, true} an
        // attribute of "laven" such as its headword.
        std::vector<std::pair<int, bool>> finds;  // entry index, the match is in an attribute
    } rows[] = {
        {"no restriction", false, 0, false, false, false, L"laven", {{1, false}, {1, true}, {2, true}}},
        {"entry level: filtered entries only", true, 0, false, false, false, L"talked", {{1, true}}},
        {"entry level without a filter", true, 0, false, false, true, L"talked", {{0, true}, {1, true}}},
        {"filter mode 1 acts at entry level", true, 1, false, false, false, L"laven", {{1, false}, {1, true}, {2, true}}},
        {"elements: only the marked TE texts", true, 2, false, false, false, L"laven", {{1, false}}},
        {"elements: off without use-filters", false, 2, false, false, false, L"laven",
         {{1, false}, {1, true}, {2, true}}},
        {"masks: hidden examples are passed over", false, 0, true, true, false, L"laven", {{1, false}, {2, true}}},
        {"masks: nothing hidden", false, 0, true, false, false, L"talked", {{0, true}, {1, true}}},
        {"masks and elements", true, 2, true, true, false, L"apple", {{2, false}}},
        {"masks and elements without a filter: nothing", true, 2, true, false, true, L"laven", {}},
    };
    // Modes 0 and 1 let whole entries through: "talked" stands in "alone" too, but the filter
    // doesn't pass that entry. Mode 2 narrows the search to the marked nodes, so "laven" is left
    // with one match, the TE text. With no filter given, entry level leaves everything open, while
    // mode 2 has no marked nodes and finds nothing. Hidden examples take their sentences out of
    // the search, and both kinds of restriction apply together.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        exampleStyle->SetHidden(row.hideExamples);
        zsFindScope scope;
        scope.bUseFilters = row.useFilters;
        scope.nFilterMode = row.filterMode;
        scope.bUseMasks = row.masks;
        scope.pFilter = row.noFilter ? nullptr : &filter;
        scope.pStyles = styles;
        zsSearchContext ctx;
        ctx.bWholeWord = true;
        zsFindPosition pos;
        std::vector<std::pair<int, bool>> finds;
        // Six finds are more than the longest expected list, so a match too many would show up. A
        // wrap ends the row, because from there on the matches repeat.
        for (int i = 0; i < 6; ++i) {
            const zsFindOutcome out = zFindNext(list, row.find, ctx, scope, pos);
            if (out.eResult != zeFindResult::Found || out.bWrapped)
                break;
            finds.emplace_back(pos.nEntry, pos.pAttr != nullptr);
        }
        EXPECT_EQ(finds, row.finds);
    }
    exampleStyle->SetHidden(false);
}

TEST_F(SearchEngine, ResultsOutsideTheAllowedNodesAreDropped)
{
    zcEntry* apple = Entry(L"apple");
    zcText* te = FirstTE(apple);
    // The example is the second child of the sense, next to the TE. Neither contains the other, so
    // allowing one must not let the other's results through.
    zcNode* example = te->GetParent()->GetParent()->GetChildren()[1];
    zsSearchResult inTE{te, nullptr, 0, 5, {}};
    zsSearchResult inExample{example, example->GetElement()->FindAttributeByName(L"Sentence"), 0, 2, {}};
    // A result without a node can't be inside or outside any node, so the filtering leaves it
    // alone. It is placed between the other two to show that the order is kept as well.
    zsSearchResult noNode{};
    std::vector<zsSearchResult> results{inExample, noNode, inTE};
    // The TE element allowed: its text node counts as inside.
    zKeepResultsInNodeSet(results, {te->GetParent()});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].node, nullptr) << "a result without a node stays, in its place";
    EXPECT_EQ(results[1].node, te);
    results = {inExample, inTE};
    // The same check the other way round. The allowed node is now the result's own node and not
    // its parent, and the TE text is dropped as its TE isn't in the set.
    zKeepResultsInNodeSet(results, {example});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].node, example);
}
} // namespace
