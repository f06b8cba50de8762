// Pairing, classes, counters, labels and live updates of the compare engine over documents made
// in the test.
#include "editor/compare/compareengine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "compare_fixture.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/utf.h"

using comparetest::zsDict;
using comparetest::zsTermbase;

namespace {

// Headword and translation of one entry, as passed to zsDict::Add.
struct zsEntrySpec
{
    const wchar_t* lemma;
    const wchar_t* te;
};

// One symbol per row and the label of its entry (the current one when it has one):
// "<" current only, ">" other only, "=" same, "~" different, "^" different and newer.
std::string Rows(const zcCompareEngine& engine)
{
    std::string out;
    for (const auto& item : engine.Items()) {
        // The class value is used as the index, so this order must follow zeCompareClass: current
        // only, other only, same, different and newer, different. A new or moved class needs a
        // change here too.
        static const char symbols[] = {'<', '>', '=', '^', '~'};
        out += out.empty() ? "" : " ";
        out += symbols[zGetCompareClass(*item)];
        // Side 0 is the current document and side 1 the other. A row without pNode has no current
        // entry, so its label has to come from side 1.
        out += zToUTF8(engine.GetLemmaSignF(*item, item->pNode ? 0 : 1, false));
    }
    return out;
}

// Puts the four counters into one text, so that a single check covers them all and a failure shows
// them together.
std::string Counters(const zcCompareEngine& e)
{
    return "same " + std::to_string(e.m_nSame) + ", different " + std::to_string(e.m_nDifferent) + ", current " +
           std::to_string(e.m_nOnlyInCurrent) + ", other " + std::to_string(e.m_nOnlyInOther);
}

// Lets the compare go on until the progress reaches cancelAt. The default of 101 lies above any
// percentage up to 100, so a host left as it is does not cancel.
struct zsCancelAt : zcCompareHost
{
    int cancelAt = 101;
    int calls = 0;
    bool OnCompareProgress(int percent) override
    {
        ++calls;
        return percent < cancelAt;
    }
};

// The sort that orders texts backwards, for an other file sorted differently.
struct zcBackwards : zcSort
{
    // Turning the sign reverses the order, while texts that compare equal still give 0.
    int Cmp(const wchar_t* a, const wchar_t* b) override { return -zcStrCmp::Cmp(a, b); }
};

} // namespace

TEST(CompareEngine, WalkPairsAndClassifiesEveryEntry)
{
    struct Case {
        const char* what;
        std::vector<zsEntrySpec> current, other;
        std::string rows, counters;
    };
    // Rows come out in one merged order. In "a difference", "apple" pairs by headword and differs
    // in its translation, then "yak" of the other file comes before "zoo" of the current one.
    // Homonyms pair by their number, so the third "bank" has no partner and becomes a row of its
    // own.
    const Case cases[] = {
        {"identical", {{L"apple", L"appel"}, {L"bank", L"oever"}}, {{L"apple", L"appel"}, {L"bank", L"oever"}},
         "=apple =bank", "same 2, different 0, current 0, other 0"},
        {"other-only in between", {{L"apple", L""}, {L"cat", L""}}, {{L"apple", L""}, {L"bee", L""}, {L"cat", L""}},
         "=apple >bee =cat", "same 2, different 0, current 0, other 1"},
        {"empty current", {}, {{L"apple", L""}, {L"bee", L""}}, ">apple >bee", "same 0, different 0, current 0, other 2"},
        {"empty other", {{L"apple", L""}}, {}, "<apple", "same 0, different 0, current 1, other 0"},
        {"both empty", {}, {}, "", "same 0, different 0, current 0, other 0"},
        {"a difference", {{L"apple", L"appel"}, {L"zoo", L""}}, {{L"apple", L"peer"}, {L"yak", L""}},
         "~apple >yak <zoo", "same 0, different 1, current 1, other 1"},
        {"homonyms", {{L"bank", L"oever"}, {L"bank", L"bank"}},
         {{L"bank", L"oever"}, {L"bank", L"bank"}, {L"bank", L"zitbank"}},
         "=bank [1] =bank [2] >bank [3]", "same 2, different 0, current 0, other 1"},
    };
    for (const Case& c : cases) {
        // New documents for each case: SetOther takes the other one over, and leaves other.doc
        // empty.
        zsDict current, other;
        for (const zsEntrySpec& e : c.current)
            current.Add(e.lemma, e.te);
        for (const zsEntrySpec& e : c.other)
            other.Add(e.lemma, e.te);
        zcCompareEngine engine(current.doc.get());
        engine.SetOther(std::move(other.doc));
        zcCompareHost host;
        EXPECT_TRUE(engine.CompareDatabases(host)) << c.what;
        EXPECT_EQ(Rows(engine), c.rows) << c.what;
        EXPECT_EQ(Counters(engine), c.counters) << c.what;
    }
}

TEST(CompareEngine, AnOtherFileSortedDifferentlyStillPairsEveryEntry)
{
    zsDict current, other;
    zcSortMethod backwards;
    backwards.SetSort(new zcBackwards);
    // Set before any entry is added, so that the entries are inserted in backward order from the
    // start.
    other.section->SetSortMethod(&backwards);
    for (const wchar_t* lemma : {L"apple", L"bank", L"cat", L"dog"}) {
        current.Add(lemma, lemma);
        other.Add(lemma, lemma);
    }
    other.Add(L"bee", L"bij");
    // Makes sure that the reversed order is really in force; otherwise the test would pass without
    // trying anything.
    ASSERT_EQ(zToUTF8(other.section->GetEntry(0)->GetLemmaSignL()), "dog");
    zcCompareEngine engine(current.doc.get());
    // Kept because SetOther empties other.doc. The pointer stays good while the engine holds the
    // document.
    zcDocument* otherDoc = other.doc.get();
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    engine.CompareDatabases(host);
    // The rows follow the order of the current file, and "bee", which only the other file has, is
    // put where that order wants it.
    EXPECT_EQ(Rows(engine), "=apple =bank >bee =cat =dog");
    // The other file keeps its own order.
    EXPECT_EQ(zToUTF8(otherDoc->GetDictionary()->GetLanguage(0)->GetEntry(0)->GetLemmaSignL()), "dog");
    // The section holds a pointer to a sort method that lives on this function's stack, so it is
    // taken out before the objects are destroyed.
    otherDoc->GetDictionary()->GetLanguage(0)->SetSortMethod(nullptr);
}

TEST(CompareEngine, ByNodeIDPairsEntriesWhatEverTheirHeadwordsAndOrder)
{
    zsDict current, other;
    for (const wchar_t* lemma : {L"apple", L"bank", L"cat"}) {
        current.Add(lemma, lemma);
        other.Add(lemma, lemma);
    }
    // Both documents were filled by the same steps, so entries with equal headwords got equal IDs.
    // The pairing below rests on that.
    ASSERT_EQ(current.section->GetEntry(0)->GetID(), other.section->GetEntry(0)->GetID());
    // New headwords in the other file: its order is now the reverse of the IDs.
    other.section->GetEntry(0)->SetLemmaSign(L"zebra");
    // Index 2 is still "cat" here, as the entries are put in their new order by ResortEntries.
    // After it the section reads ant, bank, zebra.
    other.section->GetEntry(2)->SetLemmaSign(L"ant");
    other.section->ResortEntries(false, false, false);
    other.Add(L"dog", L"");
    ASSERT_EQ(zToUTF8(other.section->GetEntry(0)->GetLemmaSignL()), "ant");
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    // Has to be set before the compare, which is when the pairs are made.
    engine.Merge().m_bCompareEntriesByNodeID = true;
    zcCompareHost host;
    engine.CompareDatabases(host);
    // "apple" is paired with "zebra" and "cat" with "ant" through their IDs; the changed headwords
    // make both pairs different. "dog" has an ID without a partner and comes last.
    EXPECT_EQ(Rows(engine), "~apple =bank ~cat >dog");
    EXPECT_EQ(zToUTF8(engine.GetLemmaSignF(*engine.Items()[0], 1, false)), "zebra");
    EXPECT_EQ(Counters(engine), "same 1, different 2, current 0, other 1");
}

TEST(CompareEngine, TermbasesPairByTheIndexTermOrByAllTerms)
{
    struct Case {
        const char* what;
        bool indexed;
        std::string rows;
    };
    // With an index term the key is the Text field alone, so both "tree" entries pair and differ
    // in their variant. With all terms the keys are "tree ; bush" and "tree ; shrub", which don't
    // match and give two rows. "water" has an empty variant and pairs either way.
    const Case cases[] = {
        // Entries without terms are keyed "-" on both sides, and so pair.
        {"index term", true, "=- ~tree [bush] =water"},
        {"all terms", false, "=- <tree ; bush >tree ; shrub =water"},
    };
    for (const Case& c : cases) {
        zsTermbase current, other;
        current.Add(L"a", L"tree", L"bush");
        current.Add(L"b", L"water");
        current.Add(L"c", nullptr);
        other.Add(L"a", L"tree", L"shrub");
        other.Add(L"b", L"water");
        other.Add(L"c", nullptr);
        zcCompareEngine engine(current.doc.get());
        engine.SetOther(std::move(other.doc));
        zcCompareHost host;
        // The attribute passed here is the index term; null makes the key from all term fields.
        engine.CompareDatabases(host, c.indexed ? current.text : nullptr);
        std::string rows = Rows(engine);
        EXPECT_EQ(rows, c.rows) << c.what;
    }
    // Labels show the index term and the other terms in brackets.
    zsTermbase tb;
    zcEntry* e = tb.Add(L"a", L"tree", L"bush");
    EXPECT_EQ(zToUTF8(zCompareLabel(tb.doc.get(), e, tb.text, tb.doc->FindSpecial(SPECIAL_TERM_TERM, false), 0, 0,
                                    false, false)),
              "tree [bush]");
}

TEST(CompareEngine, NewerOnlyWhenTheCurrentEntryWasChangedEarlier)
{
    struct Case {
        const wchar_t* mine;
        const wchar_t* theirs;
        zeCompareClass expected;
    };
    // A pair is marked newer only when the other stamp is later than the current one. Equal stamps
    // don't count, and neither does an empty stamp on the current side.
    const Case cases[] = {
        {L"2024-01-01 10:00:00", L"2024-03-01 10:00:00", COMPARE_DIFFERENTNEWER},
        {L"2024-03-01 10:00:00", L"2024-01-01 10:00:00", COMPARE_DIFFERENT},
        {L"2024-03-01 10:00:00", L"2024-03-01 10:00:00", COMPARE_DIFFERENT},
        {L"", L"2024-03-01 10:00:00", COMPARE_DIFFERENT},
    };
    for (const Case& c : cases) {
        zsDict current, other;
        // Each document has its own attribute object, so the stamps are set through two separate
        // pointers.
        zcAttribute* a = current.ChangedAttribute();
        zcAttribute* b = other.ChangedAttribute();
        // The translations differ as well, so the pair can't come out as the same in any of the
        // cases, whatever the stamps are.
        current.Add(L"bank", L"oever")->SetAttributeS(a, c.mine);
        other.Add(L"bank", L"bank")->SetAttributeS(b, c.theirs);
        zcCompareEngine engine(current.doc.get());
        engine.SetOther(std::move(other.doc));
        zcCompareHost host;
        engine.CompareDatabases(host);
        ASSERT_EQ(engine.Items().size(), 1u);
        EXPECT_EQ(zGetCompareClass(*engine.Items()[0]), c.expected) << zToUTF8(c.mine) << " / " << zToUTF8(c.theirs);
    }
}

TEST(CompareEngine, LabelsCarryTheDifferenceMarks)
{
    zsDict d;
    d.Add(L"bank", L"oever");
    zcEntry* bank2 = d.Add(L"bank", L"bank");
    // The labels below show "[2]", which depends on this number.
    ASSERT_EQ(bank2->GetHomNum(), 2);
    struct Case {
        int changed, onlyHere;
        bool addOnly, diffCounts;
        const char* label;
    };
    // With counts on, the label gets three spaces, then each group of marks with two spaces before
    // it: one star per changed node and one plus per node found only on this side. So 2 and 1 give
    // "**" and "+", and 0 and 0 leave just the three spaces. With counts off, the numbers passed
    // are ignored.
    const Case cases[] = {
        {2, 1, false, true, "bank [2]     **  +"},
        {2, 1, false, false, "bank [2]"},
        {0, 0, false, true, "bank [2]   "},
        {0, 3, true, true, "bank [2]     +++  [ADD. ONLY]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zToUTF8(zCompareLabel(d.doc.get(), bank2, nullptr, nullptr, c.changed, c.onlyHere, c.addOnly,
                                        c.diffCounts)),
                  c.label);
    // An entry without a headword is shown as a dash, so that its row can still be seen. A missing
    // document or entry gives an empty label instead.
    zcEntry* empty = d.Add(L"", L"");
    EXPECT_EQ(zToUTF8(zCompareLabel(d.doc.get(), empty, nullptr, nullptr, 0, 0, false, false)), "-");
    EXPECT_EQ(zCompareLabel(nullptr, bank2, nullptr, nullptr, 0, 0, false, true), L"");
    EXPECT_EQ(zCompareLabel(d.doc.get(), nullptr, nullptr, nullptr, 0, 0, false, true), L"");
}

TEST(CompareEngine, RowLabelsFromTheTreeComparisonCounts)
{
    zsDict current, other;
    zcEntry* mine = current.Add(L"bank", L"oever");
    zcEntry* theirs = other.Add(L"bank", L"bank");
    // A second sense that the current entry lacks, next to the changed translation. It gives the
    // row one node found only in the other document.
    zcNode* sense = other.doc->AllocateElementByID(ELEMID_SENSE);
    theirs->AddChildLast(sense);
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    engine.CompareDatabases(host);
    ASSERT_EQ(engine.Items().size(), 1u);
    const zsCompareItem& row = *engine.Items()[0];
    EXPECT_EQ(row.pNode, mine);
    EXPECT_EQ(row.nDiffChanged, 1);
    EXPECT_EQ(row.nDiffOnlyOther, 1);
    EXPECT_EQ(row.nDiffOnlyCurrent, 0);
    // Both sides show the star for the changed text. The plus counts nodes found only on the side
    // asked for, so the extra sense shows on side 1 and not on side 0.
    EXPECT_EQ(zToUTF8(engine.GetLemmaSignF(row, 0, true)), "bank     *");
    EXPECT_EQ(zToUTF8(engine.GetLemmaSignF(row, 1, true)), "bank     *  +");
}

TEST(CompareEngine, ColoursByClass)
{
    // The text colour tells the five classes apart, with black for entries that are the same.
    EXPECT_EQ(zGetCompareItemColour(COMPARE_ONLYINCURRENT), (zsCompareColour{0, 0, 128}));
    EXPECT_EQ(zGetCompareItemColour(COMPARE_ONLYINOTHER), (zsCompareColour{0, 128, 0}));
    EXPECT_EQ(zGetCompareItemColour(COMPARE_DIFFERENTNEWER), (zsCompareColour{164, 0, 128}));
    EXPECT_EQ(zGetCompareItemColour(COMPARE_DIFFERENT), (zsCompareColour{192, 0, 0}));
    EXPECT_EQ(zGetCompareItemColour(COMPARE_SAME), (zsCompareColour{0, 0, 0}));
    EXPECT_EQ(zGetCompareItemBackground(COMPARE_SAME), (zsCompareColour{255, 255, 255}));
    EXPECT_EQ(zGetCompareItemBackground(COMPARE_DIFFERENT), (zsCompareColour{200, 200, 200}));
}

TEST(CompareEngine, CancelLeavesAnEmptyResult)
{
    zsDict current, other;
    for (int i = 0; i < 300; ++i) {
        // Counting from 1000 gives every headword four digits, so sorting them as text keeps them
        // in number order.
        const std::wstring lemma = L"w" + std::to_wstring(1000 + i);
        current.Add(lemma.c_str(), L"");
        other.Add(lemma.c_str(), L"");
    }
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zsCancelAt host;
    // Stops the compare partway, when some pairs have already been handled. These must not be left
    // behind as rows or in the counters.
    host.cancelAt = 40;
    EXPECT_FALSE(engine.CompareDatabases(host));
    EXPECT_TRUE(engine.IsCancelled());
    EXPECT_TRUE(engine.Items().empty());
    EXPECT_EQ(Counters(engine), "same 0, different 0, current 0, other 0");
    // The lookup from entry to row has to be emptied too, or it would lead to a row that is gone.
    EXPECT_EQ(engine.FindItem(current.section->GetEntry(0)), nullptr);
    // The next compare starts afresh.
    zcCompareHost goOn;
    EXPECT_TRUE(engine.CompareDatabases(goOn));
    EXPECT_FALSE(engine.IsCancelled());
    // The earlier cancel must not stick: the flag is cleared and all 300 pairs are built by the
    // same engine.
    EXPECT_EQ(engine.Items().size(), 300u);
}

TEST(CompareEngine, DeletingACurrentEntryTurnsOrRemovesItsRow)
{
    zsDict current, other;
    zcEntry* apple = current.Add(L"apple", L"appel");
    zcEntry* bank = current.Add(L"bank", L"oever");
    zcEntry* cat = current.Add(L"cat", L"kat");
    other.Add(L"apple", L"appel");
    other.Add(L"cat", L"poes");
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    engine.CompareDatabases(host);
    ASSERT_EQ(Rows(engine), "=apple <bank ~cat");
    // Receives a row that leaves the result, so that the caller can still use it while taking it
    // out of its view. The return value is the row that stays, or null.
    std::unique_ptr<zsCompareItem> removed;
    // With a partner: the row becomes other-only in its place.
    zsCompareItem* row = engine.OnEntryPreDelete(apple, removed);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(removed, nullptr);
    // The row object is the same one as before, so pointers that a view holds to it remain good.
    EXPECT_EQ(row, engine.Items()[0].get());
    EXPECT_EQ(Rows(engine), ">apple <bank ~cat");
    EXPECT_EQ(engine.FindItem(apple), nullptr);
    // Without one: the row leaves the result and is handed over.
    zsCompareItem* bankRow = engine.FindItem(bank);
    EXPECT_EQ(engine.OnEntryPreDelete(bank, removed), nullptr);
    EXPECT_EQ(removed.get(), bankRow);
    EXPECT_EQ(Rows(engine), ">apple ~cat");
    EXPECT_EQ(engine.FindItem(bank), nullptr);
    // "cat" is now at index 1, since the row of "bank" has gone. It was different and has a
    // partner, so it turns into an other-only row in the same way as "apple".
    EXPECT_EQ(engine.OnEntryPreDelete(cat, removed), engine.Items()[1].get());
    EXPECT_EQ(Counters(engine), "same 0, different 0, current 0, other 2");
    // An entry that has no row changes nothing.
    zcEntry* fresh = current.Add(L"dog", L"");
    EXPECT_EQ(engine.OnEntryPreDelete(fresh, removed), nullptr);
    // The pointer was given the row of "bank" earlier on. It is null again here, so an old row
    // isn't taken for one that was just removed.
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(engine.Items().size(), 2u);
}

TEST(CompareEngine, EntryEventsReachTheRowsUntilTheWatchEnds)
{
    zsDict current, other;
    zcEntry* apple = current.Add(L"apple", L"appel");
    zcEntry* bank = current.Add(L"bank", L"oever");
    other.Add(L"apple", L"appel");
    // Only the address matters: it names the sender of an event, and the engine skips events that
    // carry the address it was given.
    int own = 0;
    std::vector<std::string> told;
    {
        // The inner block ends the engine's life before the last check, while the entries and the
        // events live on.
        zcCompareEngine engine(current.doc.get());
        engine.SetOther(std::move(other.doc));
        zcCompareHost host;
        engine.CompareDatabases(host);
        // The callback gets a row that stays, a row that is leaving, or null for either. A leaving
        // row had no partner, so its label is read from side 0.
        engine.WatchEntryEvents(&own, [&](zsCompareItem* row, zsCompareItem* removed) {
            if (removed)
                told.push_back("removed " + zToUTF8(engine.GetLemmaSignF(*removed, 0, false)));
            if (row)
                told.push_back("row " + zToUTF8(engine.GetLemmaSignF(*row, row->pNode ? 0 : 1, false)));
        });
        // Replaces the text of the translation, so that the entry really differs from its partner.
        // The events are then triggered by hand.
        zcNode* te = apple->GetNthDescendantOfElementType(ELEMID_TE, 0);
        te->GetChild(0)->RemoveNode();
        te->AddChildLast(current.doc->AllocateTextNodeWithValue(L"peer"));
        Evt_EntryChanged.Trigger(&own, apple);
        EXPECT_EQ(Rows(engine), "=apple <bank") << "the engine's own change is not followed";
        // A sender other than the watcher's own address is followed, so the row is compared again
        // now.
        Evt_EntryChanged.Trigger(nullptr, apple);
        EXPECT_EQ(Rows(engine), "~apple <bank");
        Evt_EntryPreDelete.Trigger(nullptr, bank);
        EXPECT_EQ(Rows(engine), "~apple");
        Evt_EntryPreDelete.Trigger(nullptr, apple);
        EXPECT_EQ(Rows(engine), ">apple");
        // Three events were followed. The first, sent under the engine's own address, left no
        // line, and "apple" is told twice: once changed and once turned into an other-only row.
        EXPECT_EQ(told, (std::vector<std::string>{"row apple", "removed bank", "row apple"}));
        engine.StopWatching();
        Evt_EntryPreDelete.Trigger(nullptr, apple);
        EXPECT_EQ(told.size(), 3u);
        // This watch is left running on purpose: the engine has to end it when it is destroyed.
        engine.WatchEntryEvents(&own, [&](zsCompareItem*, zsCompareItem*) { told.push_back("late"); });
    }
    // The engine has gone: nothing is listening.
    Evt_EntryChanged.Trigger(nullptr, apple);
    // If the engine had stayed registered, the event would reach a destroyed object or add "late"
    // to the list.
    EXPECT_EQ(told.size(), 3u);
}

TEST(CompareEngine, AnEditedCurrentEntryIsRecomparedAndCountedAgain)
{
    zsDict current, other;
    zcEntry* bank = current.Add(L"bank", L"oever");
    other.Add(L"bank", L"oever");
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    engine.CompareDatabases(host);
    ASSERT_EQ(Rows(engine), "=bank");
    zcNode* te = bank->GetNthDescendantOfElementType(ELEMID_TE, 0);
    te->GetChild(0)->RemoveNode();
    te->AddChildLast(current.doc->AllocateTextNodeWithValue(L"kant"));
    // The row is compared again where it stands, and the counters move with it: one less the same,
    // one more different.
    zsCompareItem* row = engine.OnEntryChanged(bank);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Rows(engine), "~bank");
    EXPECT_EQ(row->nDiffChanged, 1);
    EXPECT_EQ(Counters(engine), "same 0, different 1, current 0, other 0");
    // An entry added after the compare has no row. It isn't given one here; that takes a new
    // compare.
    EXPECT_EQ(engine.OnEntryChanged(current.Add(L"new", L"")), nullptr);
}

TEST(CompareEngine, WithoutTheOtherDocumentNothingIsBuilt)
{
    zsDict current;
    current.Add(L"apple", L"");
    zcCompareEngine engine(current.doc.get());
    zcCompareHost host;
    // True means that the compare was not cancelled, and says nothing about whether there was
    // anything to compare.
    EXPECT_TRUE(engine.CompareDatabases(host));
    EXPECT_TRUE(engine.Items().empty());
}

namespace {

namespace fs = std::filesystem;

// The process ID in the name keeps test processes apart. The folder may exist already, and each
// test that uses it removes it at the end.
fs::path LoadFolder()
{
    const fs::path dir = fs::temp_directory_path() / ("zd_compareload_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(CompareEngine, TheOtherFileIsReadByTheNativeDriverAndComparedWithTheSame)
{
    zcIORegistry reg;
    ASSERT_TRUE(zRegisterZedraFile(&reg, IOFLAG_OPEN, L"zedra", L"Dictionary"));
    const fs::path sample = fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict";
    // This engine serves only to load and hold the sample. It owns the document that the second
    // engine uses as its current one, so it is declared first and destroyed last.
    zcCompareEngine probe(nullptr);
    std::wstring error;
    zcCompareHost host;
    ASSERT_TRUE(probe.LoadOther(sample.wstring(), &reg, host, error)) << zToUTF8(error);
    zcDocument* current = probe.GetOther();
    // The same file as the other document: every entry of the first section is the same.
    zcCompareEngine engine(current);
    ASSERT_TRUE(engine.LoadOther(sample.wstring(), &reg, host, error)) << zToUTF8(error);
    ASSERT_TRUE(engine.CompareDatabases(host));
    const int entries = current->GetDictionary()->GetLanguage(0)->GetNumEntries();
    // Without this check an empty section would pass, as 0 would equal 0.
    ASSERT_GT(entries, 0);
    EXPECT_EQ(engine.m_nSame, entries);
    EXPECT_EQ(engine.m_nDifferent + engine.m_nOnlyInCurrent + engine.m_nOnlyInOther, 0);
}

TEST(CompareEngine, AFileThatIsNoDictionaryIsReportedAndNothingIsCompared)
{
    zcIORegistry reg;
    ASSERT_TRUE(zRegisterZedraFile(&reg, IOFLAG_OPEN, L"zedra", L"Dictionary"));
    const fs::path dir = LoadFolder();
    const fs::path sample = fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict";
    const fs::path text = dir / "notes.zddict";
    std::ofstream(text) << "just some notes\n";
    const fs::path damaged = dir / "damaged.zddict";
    {
        std::ifstream in(sample, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first third of the sample, so the file starts like a real one and breaks off.
        std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    const fs::path newer = dir / "newer.zddict";
    // Changes a copy, so that the sample stays as it is for the other tests.
    fs::copy_file(sample, newer, fs::copy_options::overwrite_existing);
    // Uses Python's sqlite3 module to raise the version number stored in the database to 99. The
    // file stays a whole database, so it is the version that has to be refused.
    ASSERT_EQ(std::system(("python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                           "c.execute('PRAGMA user_version=99'); c.commit()\" " + newer.string()).c_str()),
              0);
    zsDict current;
    current.Add(L"apple", L"");
    zcCompareHost host;
    // Each of these has to fail in the same way: false, a message to show, and no other document.
    // A compare after that builds no rows.
    for (const fs::path& p : {dir / "missing.zddict", text, damaged, newer}) {
        zcCompareEngine engine(current.doc.get());
        std::wstring error;
        EXPECT_FALSE(engine.LoadOther(p.wstring(), &reg, host, error)) << p;
        EXPECT_FALSE(error.empty()) << p;
        EXPECT_EQ(engine.GetOther(), nullptr) << p;
        engine.CompareDatabases(host);
        EXPECT_TRUE(engine.Items().empty()) << p;
    }
    // Without the driver.
    zcIORegistry empty;
    zcCompareEngine engine(current.doc.get());
    std::wstring error;
    EXPECT_FALSE(engine.LoadOther(sample.wstring(), &empty, host, error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

namespace {

// Answers the question for a script file with a fixed path. Left empty, it stands for a user who
// chose no file.
struct zsScriptHost : zcCompareHost
{
    std::wstring path;
    std::wstring ChooseCompareScript() override { return path; }
};

} // namespace

TEST(CompareEngine, AScriptErrorIsShownAndTheCompareIsBuiltAgain)
{
    ASSERT_TRUE(zLuaInit());
    const fs::path dir = LoadFolder();
    // Both scripts define Compare, the function that the engine calls; one raises an error and the
    // other returns normally.
    std::ofstream(dir / "fails.lua") << "function Compare(left, right) error('no luck here') end\n";
    std::ofstream(dir / "runs.lua") << "function Compare(left, right) return 'done' end\n";
    std::vector<std::wstring> warnings;
    // Collects the warnings instead of showing them. The handler refers to a local vector, so it
    // is taken away again at the end of the test.
    zSetVisibleWarningHandler([&warnings](const std::wstring& text) { warnings.push_back(text); });
    zsDict current, other;
    current.Add(L"apple", L"");
    other.Add(L"apple", L"");
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zsScriptHost host;
    engine.CompareDatabases(host);
    ASSERT_EQ(Rows(engine), "=apple");
    // No file chosen: nothing runs and the rows stay.
    current.Add(L"bank", L"");
    EXPECT_EQ(engine.RunCompareScript(host), L"");
    EXPECT_EQ(Rows(engine), "=apple");
    // An error: shown, and the result is built again (the new entry appears).
    host.path = (dir / "fails.lua").wstring();
    const std::wstring warning = engine.RunCompareScript(host);
    EXPECT_NE(warning.find(L"no luck here"), std::wstring::npos) << zToUTF8(warning);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with start 0 can match only at the very beginning, so this checks that the warning
    // starts with "Ret[".
    EXPECT_EQ(warnings[0].rfind(L"Ret[", 0), 0u);
    EXPECT_NE(warnings[0].find(L"no luck here"), std::wstring::npos);
    EXPECT_EQ(Rows(engine), "=apple <bank");
    // A script that runs: no warning, built again as well.
    current.Add(L"cat", L"");
    host.path = (dir / "runs.lua").wstring();
    // The text that the script returns is not passed on: an empty result means that there was no
    // warning.
    EXPECT_EQ(engine.RunCompareScript(host), L"");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(Rows(engine), "=apple <bank <cat");
    zSetVisibleWarningHandler(nullptr);
    fs::remove_all(dir);
}

TEST(CompareEngine, OnlyWebAddressesInThePreviewAreOpened)
{
    struct Case {
        const wchar_t* url;
        bool handled;
    };
    const Case cases[] = {
        {L"http://example.org/a?b=c", true},
        {L"https://example.org/", true},
        {L"javascript:alert(1)", false},
        {L"file:///etc/passwd", false},
        {L"zedra://L13", false},
        {L"http://example.org/a b", false},
        {L"http://host/;rm -rf ~", false},
        {L"-http://example.org", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> opened;
        // Takes the place of the browser and records what it is asked to open.
        const bool handled = zCompareOnPreviewLink(c.url, [&opened](const std::wstring& u) {
            opened.push_back(u);
            return true;
        });
        EXPECT_EQ(handled, c.handled) << zToUTF8(c.url);
        // An accepted address is opened once and unchanged, and a refused one doesn't reach the
        // opener at all.
        EXPECT_EQ(opened, c.handled ? std::vector<std::wstring>{c.url} : std::vector<std::wstring>{}) << zToUTF8(c.url);
    }
}

namespace {

// Gives the document style sets named so (the core's default styles in each).
void AddStyleSets(zcDocument* doc, const std::vector<const wchar_t*>& names)
{
    for (const wchar_t* name : names) {
        auto* set = new zcStyles(name);
        doc->AddStyleSet(set);
        zCreateDefaultStyles(doc, set);
    }
}

} // namespace

TEST(CompareEngine, OutputTextModeComparesWhatTheStyleSetsShow)
{
    // Output text is made by an exporter from this global registry. The result is kept so that the
    // registry is cleared at the end only if this test filled it.
    const bool registered = g_FormattedExporterRegistry.RegisterFormattedExporter(
        0, L"Dictionary", [] { return new zcExportFormatted; });
    zsDict current, other;
    // The sets stand in a different order in the two documents, and a different one is current in
    // each. This lets the later check notice a compare that leaves its own choice of style set
    // behind.
    AddStyleSets(current.doc.get(), {L"Full", L"Short"});
    AddStyleSets(other.doc.get(), {L"Short", L"Full", L"Extra"});
    current.doc->SetCurrentStyleSet(1);
    other.doc->SetCurrentStyleSet(2);
    zcAttribute* mineChanged = current.ChangedAttribute();
    zcAttribute* theirsChanged = other.ChangedAttribute();
    // The entries have the same headword and translation, and only the date stamp differs, with
    // the other one later. The tree compare therefore reports "apple" as different and newer.
    current.Add(L"apple", L"appel")->SetAttributeS(mineChanged, L"2024-01-01 10:00:00");
    other.Add(L"apple", L"appel")->SetAttributeS(theirsChanged, L"2024-02-01 10:00:00");
    current.Add(L"bank", L"oever");
    other.Add(L"bank", L"kant");
    zcDocument* otherDoc = other.doc.get();
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    // By the tree, the stamp makes "apple" differ.
    engine.CompareDatabases(host);
    EXPECT_EQ(Rows(engine), "^apple ~bank");
    // Compares the text that the entries give in the output instead of their trees. The stamp
    // isn't part of that text, so "apple" becomes the same, while the translation of "bank" is, so
    // "bank" stays different.
    engine.SetCompareOutputText(true);
    engine.CompareDatabases(host);
    EXPECT_EQ(Rows(engine), "=apple ~bank");
    EXPECT_EQ(engine.Items()[1]->nDiffChanged, 1);
    EXPECT_EQ(engine.Items()[0]->nDiffChanged, 0);
    // Both documents keep the style set they had.
    EXPECT_EQ(current.doc->GetCurrentStyleSet(), 1);
    EXPECT_EQ(otherDoc->GetCurrentStyleSet(), 2);
    // A second compare gives the same.
    engine.CompareDatabases(host);
    EXPECT_EQ(Rows(engine), "=apple ~bank");
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
}

namespace {

// Answers the logon dialog from a list; past its end, Cancel.
struct zsLogonHost : zcCompareHost
{
    bool interactive = true;
    std::wstring last;
    std::vector<std::wstring> passwords;
    std::vector<std::wstring> shownNames;
    bool UserInteractionAllowed() override { return interactive; }
    std::wstring LastUserName() override { return last; }
    bool AskLogon(std::wstring& user, std::wstring& password, int attempt) override
    {
        // Noted before the answer is given, so the size of the list is the number of times the
        // dialog was shown, including a cancelled one.
        shownNames.push_back(user);
        // Attempts count from 1, so attempt 1 takes passwords[0]. With one password in the list,
        // the second attempt is a Cancel.
        if (attempt > static_cast<int>(passwords.size()))
            return false;
        password = passwords[static_cast<size_t>(attempt - 1)];
        return true;
    }
};

} // namespace

TEST(CompareEngine, AFileThatRequiresALogonAsksUntilThePasswordIsRight)
{
    struct Case {
        const char* what;
        bool userManagement, allowWithout, interactive;
        std::vector<std::wstring> passwords;
        bool compared;
        size_t asked;
        bool loggedOn;
    };
    // A wrong password leads to another question, so "guess" and then Cancel makes two. Where
    // opening without logon is allowed, Cancel still lets the compare go on, with nobody logged
    // on. Without user interaction that permission doesn't help: nothing is asked and the file
    // isn't compared.
    const Case cases[] = {
        {"no user management", false, false, true, {}, true, 0, false},
        {"right at once", true, false, true, {L"secret"}, true, 1, true},
        {"wrong, then right", true, false, true, {L"guess", L"secret"}, true, 2, true},
        {"cancelled", true, false, true, {L"guess"}, false, 2, false},
        {"cancelled, open without logon allowed", true, true, true, {}, true, 1, false},
        {"no user interaction", true, false, false, {L"secret"}, false, 0, false},
        {"no user interaction, open without logon allowed", true, true, false, {}, false, 0, false},
    };
    for (const Case& c : cases) {
        zsDict other;
        zcUserManager* users = other.doc->GetUserManager();
        users->SetHashIterations(1000);
        users->SetEnabled(c.userManagement);
        users->SetAllowOpenWithoutLogon(c.allowWithout);
        // The user exists in every case, so the first case shows that the switch for user
        // management decides, and not the presence of users.
        ASSERT_NE(users->AddUser(L"anna", L"secret", L"", L""), nullptr);
        zsLogonHost host;
        host.interactive = c.interactive;
        host.last = L"anna";
        host.passwords = c.passwords;
        EXPECT_EQ(zLogonToOtherDocument(other.doc.get(), host), c.compared) << c.what;
        EXPECT_EQ(host.shownNames.size(), c.asked) << c.what;
        for (const std::wstring& name : host.shownNames)
            EXPECT_EQ(name, L"anna") << c.what << ": pre-filled with the data source's last user";
        // Going on with the compare and being logged on are separate results, as the case of a
        // cancelled but allowed logon shows.
        EXPECT_EQ(users->GetCurrentUser() != nullptr, c.loggedOn) << c.what;
    }
}

TEST(CompareEngine, TheTreeOptionsDecideWhetherAPairIsTheSame)
{
    struct Case {
        const char* what;
        bool byName, attributesByName;
        const char* rows;
    };
    // The two documents hold the same entry but differ in structure: the other one calls the sense
    // element "Meaning" and has the first two entry attributes swapped. The pair is the same only
    // when elements are matched by ID and attributes by name. Comparing element names trips over
    // "Meaning", and comparing attributes by place trips over the swap.
    const Case cases[] = {
        {"element types by ID", false, true, "=bank"},
        {"element types by ID and name", true, true, "~bank"},
        {"attributes by place", false, false, "~bank"},
    };
    for (const Case& c : cases) {
        zsDict current, other;
        zcElement* entry = other.doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        // Done before the entry is added, so that the entry is made with the attributes in their
        // new places.
        entry->SwopAttributes(0, 1);
        current.Add(L"bank", L"oever");
        other.Add(L"bank", L"oever");
        // Changes the name and leaves the ID, which is what the first two cases tell apart.
        other.doc->GetDTD()->GetElementByID(ELEMID_SENSE)->SetName(L"Meaning");
        zcCompareEngine engine(current.doc.get());
        engine.SetOther(std::move(other.doc));
        // Both options are set before the compare, since that is when the class of each row is
        // worked out.
        engine.TreeOptions().bCompareElementTypesByName = c.byName;
        engine.Merge().m_CompareContext.bCompareAttributesByName = c.attributesByName;
        zcCompareHost host;
        engine.CompareDatabases(host);
        EXPECT_EQ(Rows(engine), c.rows) << c.what;
    }
}
