// Creating, deleting and restoring entries of a section without windows: the new-entry text
// table (single lines, several lines, term columns of a small termbase), homonym numbering,
// deletion with its questions and check-outs, and restoring an entry from a native file.
#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

#include <cstdio>

#include "Shared/editing/editgate.h"
#include "editor/control/tagcommands.h"
#include "quendle/base/log.h"
#include "editor/section/entrycreation.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/entryfields.h"
#include "editor/section/entryrestore.h"
#include "editor/section/entrytext.h"
#include "editor/section/xmlentities.h"
#include "editor/section/sectionentries.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/storage/nodestream.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/editor/section/listview_fake.h"

namespace
{
// Serves only as an identity: its address is passed as the owner to zcSectionEntries and to
// zDeleteEntryInBatch, so section and batch deletions act for the same owner. Nothing here reads
// or sets the value.
int g_owner;

using Lines = std::vector<std::vector<std::wstring>>;

// ---- the text table

struct SplitCase
{
    const wchar_t* text;
    bool multiColumn;
    bool preserveEmpty;
    // The outer vector holds one element per entry to make, the inner one its columns. Without
    // multiColumn an inner vector has exactly one string in these cases.
    Lines expected;
};

TEST(NewEntryText, SplitsLinesAndColumns)
{
    const SplitCase cases[] = {
        {L"house", false, true, {{L"house"}}},
        {L"", false, true, {}},
        // Outside a termbase the line is the lemma sign, untrimmed, # included.
        {L" c# major", false, true, {{L" c# major"}}},
        // CR LF, LF CR, LF and CR all separate lines; empty lines are dropped.
        {L"a\r\nb\n\rc\nd\re\r\n\r\n", false, true, {{L"a"}, {L"b"}, {L"c"}, {L"d"}, {L"e"}}},
        // Term columns: # and tab separate, columns are trimmed.
        {L"dog # chien\tHund", true, true, {{L"dog", L"chien", L"Hund"}}},
        // Two # signs: an empty middle column kept or removed.
        {L"dog##Hund", true, true, {{L"dog", L"", L"Hund"}}},
        {L"dog##Hund", true, false, {{L"dog", L"Hund"}}},
        {L"dog###Hund", true, false, {{L"dog", L"Hund"}}},
        // A line with no text in any column makes no entry.
        {L"##\r\ncat", true, true, {{L"cat"}}},
        {L"#dog", true, true, {{L"", L"dog"}}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(zSplitNewEntryText(c.text, c.multiColumn, c.preserveEmpty), c.expected)
            << zToUTF8(c.text) << " multi=" << c.multiColumn << " keep=" << c.preserveEmpty;
}

TEST(NewEntryText, JoinsTheTwoFields)
{
    // A CR goes between the two fields, but none is added when the second is empty. With an empty
    // first field the check goes through the split, because what counts is that no empty entry
    // appears in front of "two".
    EXPECT_EQ(zJoinNewEntryFields(L"one", L""), L"one");
    EXPECT_EQ(zJoinNewEntryFields(L"one", L"two\nthree"), L"one\rtwo\nthree");
    EXPECT_EQ(zSplitNewEntryText(zJoinNewEntryFields(L"", L"two\nthree"), false, true), (Lines{{L"two"}, {L"three"}}));
}

// ---- a dictionary section

class EntryCommands : public EditingTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below already use the document and its
        // section. Entries are added and sorted before the list is built, so each test starts with
        // seven entries: "bank" numbered 1 to 3 and the others without a number.
        EditingTest::SetUp();
        for (const wchar_t* w : {L"apple", L"bank", L"bank", L"bank", L"cloud", L"door", L"fire"})
            Entry(en, w);
        en->ResortEntries(true, false, true);
        logic = std::make_unique<zcSectionEntries>(doc.get(), en, &g_owner, &view);
        // The link runs both ways: the logic takes the view in its constructor, so the view can
        // get its pointer back only afterwards, and has to have it before the list is built.
        view.logic = logic.get();
        logic->RegisterEventHandlers();
        logic->RebuildLemmaList();
        // Questions are switched on explicitly for each test. Tests that count box.messages depend
        // on it, while a few tests turn interaction off again to run unattended.
        zApp()->SetNoUserInteraction(false);
    }
    void TearDown() override
    {
        // The logic was given raw pointers to the document, the section and the view, so it has to
        // go before the base class takes the fixture down.
        logic.reset();
        EditingTest::TearDown();
    }
    // Reads the section itself, in its order, and appends "#" and the homonym number unless the
    // number is 0. Rows() reads the list model instead; checking both shows whether the list has
    // followed the section.
    std::vector<std::wstring> Lemmas() const
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < en->GetNumEntries(); ++i) {
            zcEntry* e = en->GetEntry(i);
            out.push_back(e->GetLemmaSignL() + (e->GetHomNum() ? L"#" + std::to_wstring(e->GetHomNum()) : L""));
        }
        return out;
    }
    // Homonym numbers are left out, so the three banks give three equal strings; use Lemmas()
    // where numbers matter.
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < logic->GetModel().GetCount(); ++i)
            out.push_back(logic->GetModel().GetEntry(static_cast<long>(i))->GetLemmaSignL());
        return out;
    }
    // The index n counts from zero among the entries with this headword, so E(L"bank", 1) is the
    // second match. It looks the entry up afresh on each call: after a deletion the same index can
    // mean another entry. A missing entry makes at() throw, which fails the test instead of
    // handing on a null pointer.
    zcEntry* E(const wchar_t* lemma, size_t n = 0) { return en->FindEntries(lemma).at(n); }
    // The cast is unchecked and relies on ELEMID_REFERENCES nodes being zcReferences. Tests call
    // this once per entry and keep the pointer for as long as the node lives; a node that loses
    // its last reference is deleted, so look it up again after a deletion.
    zcReferences* RefsOf(zcNode* node)
    {
        return static_cast<zcReferences*>(Child(node, ELEMID_REFERENCES));
    }

    // Declared before logic, and members are destroyed in reverse order, so the view outlives the
    // logic that was given its address.
    ListView view;
    std::unique_ptr<zcSectionEntries> logic;
};

TEST_F(EntryCommands, NewLinesBecomeEntriesNumberedAmongTheirHomonyms)
{
    // The trailing line break adds no third entry. "cloud" meets an existing entry without a
    // number, so the pair becomes 1 and 2, while "bread" has no homonym and stays unnumbered.
    // Seven entries plus two give the nine rows.
    const auto made = zCreateNewEntries(*logic, zSplitNewEntryText(L"cloud\r\nbread\r\n", false, true), {}, true);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(box.messages.empty()) << "two lines are made without a question";
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"bank#1", L"bank#2", L"bank#3", L"bread", L"cloud#1",
                                                   L"cloud#2", L"door", L"fire"}));
    EXPECT_EQ(Rows().size(), 9u) << "each new entry has its row";
    EXPECT_TRUE(made[1]->IsNew() && made[1]->HasChanged());
    EXPECT_EQ(logic->GetSelectedEntry(), made[1]) << "the last entry made is selected";
    EXPECT_TRUE(doc->IsDirty());
}

// Found by the stress tester (seed 4242 on the sample: NEWENTRY with an existing headword): the
// homonym that a new entry renumbered was not marked changed, so a save left its old number in
// the file.
TEST_F(EntryCommands, AHomonymRenumberedByANewEntryIsMarkedChanged)
{
    zcEntry* cloud = E(L"cloud");
    zcEntry* door = E(L"door");
    // Both flags are cleared first so that HasChanged() below tells only what the creation did.
    // "door" is the control: marking the whole section changed would satisfy the check on "cloud"
    // but fail the one on "door".
    cloud->ClearEditedFlags();
    door->ClearEditedFlags();
    const auto made = zCreateNewEntries(*logic, {{L"cloud"}}, {}, true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(cloud->GetHomNum(), 1);
    EXPECT_TRUE(cloud->HasChanged()) << "its number changed from 0 to 1";
    EXPECT_FALSE(door->HasChanged()) << "an entry the new one did not touch";
}

TEST_F(EntryCommands, SixLinesAskFirstAndANoMakesNothing)
{
    const Lines five = zSplitNewEntryText(L"a\nb\nc\nd\ne", false, true);
    const Lines six = zSplitNewEntryText(L"a\nb\nc\nd\ne\nf", false, true);
    // The answer stays No for the whole test. If the five lines or the unattended call did ask,
    // they would make nothing, so the counts prove the silence as well: 7 + 0 + 5 + 6 = 18.
    box.answer = wxNO;
    EXPECT_TRUE(zCreateNewEntries(*logic, six, {}, true).empty());
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find(L"You are about to create 6 new entries."), std::wstring::npos);
    EXPECT_EQ(en->GetNumEntries(), 7);
    EXPECT_EQ(zCreateNewEntries(*logic, five, {}, true).size(), 5u);
    EXPECT_EQ(box.messages.size(), 1u) << "five lines ask nothing";
    // Unattended: no question, all made.
    EXPECT_EQ(zCreateNewEntries(*logic, six, {}, false).size(), 6u);
    EXPECT_EQ(en->GetNumEntries(), 18);
}

TEST_F(EntryCommands, TheReadersClosedGateRefusesEveryEntryCommand)
{
    zSetEditGateClosed(true);
    // With Yes as the prepared answer, a refusal can come only from the gate. The gate is set by a
    // global function, so only EXPECT checks stand between closing and reopening it: an ASSERT
    // would return early and skip the reopening.
    box.answer = wxYES;
    EXPECT_TRUE(zCreateNewEntries(*logic, {{L"new"}}, {}, true).empty());
    EXPECT_FALSE(zDeleteEntry(*logic, E(L"door"), true));
    zSetEditGateClosed(false);
    EXPECT_EQ(en->GetNumEntries(), 7);
    EXPECT_TRUE(box.messages.empty());
}

struct HomonymCase
{
    std::vector<int> numbers;
    // An index into numbers, counted from zero, not a homonym number. With {2, 5, 7} and index 0
    // the entry numbered 2 goes, and the remaining 5 and 7 become 1 and 2. Index 5 lies outside a
    // list of two, so nothing is removed. The expected 0 means "no number".
    size_t deleted;
    std::vector<int> expected;
};

TEST(HomonymNumbers, AfterADeletion)
{
    const HomonymCase cases[] = {
        {{1, 2}, 0, {0}},           // the one left loses its number
        {{1, 2}, 1, {0}},
        {{1, 2, 3}, 0, {1, 2}},
        {{1, 2, 3}, 1, {1, 2}},
        {{1, 2, 3}, 2, {1, 2}},
        {{1, 2, 3, 4}, 1, {1, 2, 3}},
        {{2, 5, 7}, 0, {1, 2}},     // broken numbers are repaired
        {{1, 2}, 5, {1, 2}},        // no such entry: unchanged
    };
    for (const HomonymCase& c : cases)
        EXPECT_EQ(zHomonymNumbersAfterDelete(c.numbers, c.deleted), c.expected) << "deleted " << c.deleted;
}

TEST_F(EntryCommands, DeletingAHomonymRenumbersTheOthers)
{
    // Passing false as the last argument makes the deletion ask, so Yes has to be ready. First the
    // second bank goes and the third takes number 2; then the first goes, and the one left drops
    // from 2 to no number.
    box.answer = wxYES;
    ASSERT_TRUE(zDeleteEntry(*logic, E(L"bank", 1), false));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"bank#1", L"bank#2", L"cloud", L"door", L"fire"}));
    EXPECT_TRUE(E(L"bank", 1)->HasChanged()) << "a renumbered homonym is saved with its new number";
    ASSERT_TRUE(zDeleteEntry(*logic, E(L"bank", 0), false));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"bank", L"cloud", L"door", L"fire"}));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"apple", L"bank", L"cloud", L"door", L"fire"}));
    EXPECT_EQ(doc->GetNumDeleted(), 2u) << "the next save removes them";
}

TEST_F(EntryCommands, ARefusedHomonymStopsTheDeletionBeforeAnyChange)
{
    UseDriver(true);
    // Only the third bank is refused. Deleting the first would renumber the second and the third,
    // so both are needed, and the refusal has to be found before the second is touched.
    gate.refused.insert(E(L"bank", 2));
    box.answer = wxYES;
    EXPECT_FALSE(zDeleteEntry(*logic, E(L"bank", 0), false));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"bank#1", L"bank#2", L"bank#3", L"cloud", L"door", L"fire"}));
    EXPECT_EQ(box.messages.size(), 2u) << "asked, then told that a homonym could not be checked out";
}

TEST_F(EntryCommands, DeletingAReferencedEntryAsksAndANoKeepsEveryReference)
{
    zcEntry* door = E(L"door");
    zcReferences* fromApple = RefsOf(E(L"apple"));
    fromApple->AddRefEntry(door, 1);
    zcReferences* fromFire = RefsOf(E(L"fire"));
    fromFire->AddRefEntry(door, 2);
    RefsOf(door)->AddRefEntry(door, 1);  // a reference to itself asks nothing

    // The result follows the order of the section and leaves out the entry itself, although door
    // holds a reference to itself.
    EXPECT_EQ(zEntryReferrers(door), (std::vector<zcEntry*>{E(L"apple"), E(L"fire")}));
    box.answer = wxNO;
    EXPECT_FALSE(zDeleteEntry(*logic, door, false));
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find(L"apple\nfire\n"), std::wstring::npos) << zToUTF8(box.messages[0]);
    EXPECT_TRUE(fromApple->HasRefEntry(door->GetID()) && fromFire->HasRefEntry(door->GetID()));
    EXPECT_FALSE(E(L"apple")->HasChanged());

    // Yes to the references, No to "are you sure": still nothing changes.
    struct Answers : zsRecordingBox
    {
        std::vector<int> answers;
        // Each question is recorded before it is answered, so messages counts all of them. Answers
        // are taken from the front; once the list is empty the reply is No, so a question the test
        // did not plan for stops the deletion instead of letting it through.
        int Show(const wxString& m, const wxString& c, long s, wxWindow* p) override
        {
            zsRecordingBox::Show(m, c, s, p);
            const int a = answers.empty() ? wxNO : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        }
    } answers;
    answers.answers = {wxYES, wxNO};
    // From here on questions go to this box and no longer to the fixture's, so the counts below
    // read answers.messages.
    zSetMessageBoxPresenter(&answers);
    EXPECT_FALSE(zDeleteEntry(*logic, door, false));
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_TRUE(fromApple->HasRefEntry(door->GetID()) && fromFire->HasRefEntry(door->GetID()));

    // A referrer checked out elsewhere: refused, nothing changes.
    UseDriver(true);
    gate.refused.insert(E(L"fire"));
    // Yes to both questions leaves the refused check-out as the only thing that can stop the
    // deletion. The refused entry is the second referrer, so a deletion that changed referrers one
    // by one would already have taken the reference out of "apple".
    answers.answers = {wxYES, wxYES};
    EXPECT_FALSE(zDeleteEntry(*logic, door, false));
    EXPECT_TRUE(fromApple->HasRefEntry(door->GetID()));
    EXPECT_EQ(en->FindEntries(L"door").size(), 1u);
    gate.refused.clear();

    // Both answered Yes: the references go with the entry and the referrers are marked changed.
    answers.answers = {wxYES, wxYES};
    // Selects door, which stands in row 5 counted from zero, so that the last check can see the
    // selection move: once the row is gone, "fire" stands in row 5.
    logic->SetSelectedEntry(door->GetID(), true);
    EXPECT_TRUE(zDeleteEntry(*logic, door, false));
    for (const wchar_t* lemma : {L"apple", L"fire"}) {
        std::vector<zcNode*> left;
        E(lemma)->FindDescendantsOfClassType(NODE_REFERENCES, left);
        EXPECT_TRUE(left.empty()) << zToUTF8(lemma) << ": its references node goes with its only reference";
    }
    EXPECT_TRUE(E(L"apple")->HasChanged() && E(L"fire")->HasChanged());
    EXPECT_TRUE(en->FindEntries(L"door").empty());
    EXPECT_EQ(logic->GetSelectedEntry(), E(L"fire")) << "the entry that moved into its row is selected";
}

// A run of deletions, of entries with and without references of their own and of referenced
// ones: after each, the section's reference cache and every remaining entry's referrers are what a
// fresh look at the document finds.
TEST_F(EntryCommands, ReferenceCachesStayExactThroughARunOfDeletions)
{
    zcEntry* apple = E(L"apple");
    zcEntry* door = E(L"door");
    RefsOf(apple)->AddRefEntry(door, 1);
    RefsOf(E(L"fire"))->AddRefEntry(E(L"cloud"), 1);
    zcEntry* plain = Entry(en, L"gate");  // no references of its own
    en->ResortEntries(true, false, true);
    logic->RebuildLemmaList();
    // Guards the case itself: if new entries came with a references node, "gate" would no longer
    // stand for an entry without one.
    ASSERT_FALSE(plain->GetNthChildOfClassType(NODE_REFERENCES, 0));
    zApp()->SetNoUserInteraction(true);
    // The order matters. "gate" has no references; "fire" takes its reference to "cloud" with it;
    // "bank" is the first of three homonyms and leads to renumbering; deleting "door" empties the
    // references of "apple"; "cloud" goes last, when nothing refers to it any more.
    for (const wchar_t* lemma : {L"gate", L"fire", L"bank", L"door", L"cloud"}) {
        SCOPED_TRACE(zToUTF8(lemma));
        ASSERT_TRUE(zDeleteEntry(*logic, E(lemma), true));
        en->RebuildRefCache(false);
        std::vector<zcNode*> found;
        en->FindDescendantsOfClassKind(NODE_REFERENCES, found);
        // Compared as sets, because only the membership of the cache matters here, not its order.
        // The pointers are compared without being followed, so an entry left behind by a deleted
        // node would show up as a difference.
        EXPECT_EQ(std::set<zcNode*>(en->m_apRefCache.begin(), en->m_apRefCache.end()),
                  std::set<zcNode*>(found.begin(), found.end()));
        // Works out the referrers the slow way, from the nodes just found in the document,
        // skipping references an entry makes to itself. The comparison is of vectors, so
        // zEntryReferrers has to give the same order and the same number of mentions too.
        for (int i = 0; i < en->GetNumEntries(); ++i) {
            zcEntry* target = en->GetEntry(i);
            std::vector<zcEntry*> expected;
            for (zcNode* n : found)
                if (static_cast<zcReferences*>(n)->HasRefEntry(target->GetID()))
                    if (zcEntry* from = zGetNodeEntry(n, true); from && from != target)
                        expected.push_back(from);
            EXPECT_EQ(zEntryReferrers(target), expected) << zToUTF8(target->GetLemmaSignL());
        }
    }
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"apple", L"bank", L"bank"}));
}

TEST_F(EntryCommands, DeletingTheLastRowSelectsTheNewLastRow)
{
    // "fire" is in the last row, so no entry moves up into its place and the selection falls back
    // to the row before it.
    logic->SetSelectedEntry(E(L"fire")->GetID(), true);
    ASSERT_TRUE(zDeleteEntry(*logic, E(L"fire"), true));
    EXPECT_TRUE(box.messages.empty()) << "no confirmation asked";
    EXPECT_EQ(logic->GetSelectedEntry(), E(L"door"));
}

TEST_F(EntryCommands, MoreThanTwentyReferrersAreCountedInTheQuestion)
{
    std::vector<zcEntry*> referrers;
    for (int i = 0; i < 23; ++i)
        referrers.push_back(Entry(en, (L"r" + std::to_wstring(i)).c_str()));
    // The 23 headwords are r0 to r22. The question names the first twenty, r0 to r19, and then
    // gives the total of 23 in brackets, not the three left out.
    const std::wstring q = zDeleteReferencedQuestion(referrers);
    EXPECT_NE(q.find(L"r19\n... [23]\n"), std::wstring::npos) << zToUTF8(q);
    EXPECT_EQ(q.find(L"r20"), std::wstring::npos);
}

// ---- one deletion core: the section's deletion and the batch deletion of tagged entries

enum class DeletionCase { MiddleHomonym, FirstOfTwoHomonyms, ReferencedEntry, RefusedHomonym, RefusedReferrer };

// One row of the table that both ways of deleting have to satisfy. The kind tells Prepare() what
// to set up; the other fields say what must hold afterwards, whichever way was taken.
struct DeletionExpectation
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and it must differ from row to row.
    const char* name;
    DeletionCase kind;
    bool deleted;
    std::vector<std::wstring> lemmas;   // the section afterwards, with homonym numbers
    std::vector<std::wstring> changed;  // the entries marked changed, in section order
};

// Only entries whose content or number really changes are listed as changed. When the middle of
// three banks goes, the first keeps number 1 and is not listed, while the third becomes bank#2 and
// is. In the refused cases that list is empty: a refusal must not leave even a flag behind.
const DeletionExpectation kDeletions[] = {
    {"MiddleHomonym", DeletionCase::MiddleHomonym, true,
     {L"apple", L"bank#1", L"bank#2", L"cloud", L"door", L"fire"}, {L"bank#2"}},
    {"FirstOfTwoHomonyms", DeletionCase::FirstOfTwoHomonyms, true,
     {L"apple", L"bank", L"cloud", L"door", L"fire"}, {L"bank"}},
    {"ReferencedEntry", DeletionCase::ReferencedEntry, true,
     {L"apple", L"bank#1", L"bank#2", L"bank#3", L"cloud", L"fire"}, {L"apple", L"fire"}},
    {"RefusedHomonym", DeletionCase::RefusedHomonym, false,
     {L"apple", L"bank#1", L"bank#2", L"bank#3", L"cloud", L"door", L"fire"}, {}},
    {"RefusedReferrer", DeletionCase::RefusedReferrer, false,
     {L"apple", L"bank#1", L"bank#2", L"bank#3", L"cloud", L"door", L"fire"}, {}},
};

// GoogleTest finds this by its name and the argument's namespace, and so prints the case's name in
// its output instead of the raw bytes of the struct.
void PrintTo(const DeletionExpectation& d, std::ostream* os)
{
    *os << d.name;
}

class BothDeletions : public EntryCommands,
                      public testing::WithParamInterface<std::tuple<DeletionExpectation, bool>>
{
protected:
    // Sets the case up and returns the entry to delete.
    zcEntry* Prepare(DeletionCase kind)
    {
        switch (kind) {
        case DeletionCase::MiddleHomonym:
            return E(L"bank", 1);
        case DeletionCase::FirstOfTwoHomonyms:
            // Deletes the third bank so that exactly two are left. If that fails, the null pointer
            // ends the test at its ASSERT_TRUE.
            return zDeleteEntry(*logic, E(L"bank", 2), true) ? E(L"bank", 0) : nullptr;
        case DeletionCase::RefusedHomonym:
            UseDriver(true);
            gate.refused.insert(E(L"bank", 2));
            return E(L"bank", 0);
        case DeletionCase::ReferencedEntry:
        case DeletionCase::RefusedReferrer: {
            zcEntry* door = E(L"door");
            RefsOf(E(L"apple"))->AddRefEntry(door, 1);
            RefsOf(E(L"fire"))->AddRefEntry(door, 2);
            // A reference from the entry to itself, which must neither count as a referrer nor get
            // in the way of the deletion.
            RefsOf(door)->AddRefEntry(door, 1);
            if (kind == DeletionCase::RefusedReferrer) {
                UseDriver(true);
                // "fire" is refused, not "apple": apple comes first in the section, so a deletion
                // that began changing referrers before it had them all would show in apple.
                gate.refused.insert(E(L"fire"));
            }
            return door;
        }
        }
        return nullptr;
    }
    // Labels entries just as Lemmas() does, with the number they have now, so a renumbered homonym
    // appears under its new number.
    std::vector<std::wstring> Changed() const
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < en->GetNumEntries(); ++i) {
            zcEntry* e = en->GetEntry(i);
            if (e->HasChanged())
                out.push_back(e->GetLemmaSignL() + (e->GetHomNum() ? L"#" + std::to_wstring(e->GetHomNum()) : L""));
        }
        return out;
    }
};

TEST_P(BothDeletions, GiveTheSameDocument)
{
    const auto& [c, batch] = GetParam();
    zcEntry* victim = Prepare(c.kind);
    ASSERT_TRUE(victim);
    // The ID is taken now because the victim must not be used once it has been deleted; the
    // reference checks at the end need only the ID.
    const moID id = victim->GetID();
    // Prepare() has itself edited entries, by adding references or deleting a homonym. Clearing
    // the flags makes Changed() report only the deletion under test.
    for (int i = 0; i < en->GetNumEntries(); ++i)
        en->GetEntry(i)->SetChanged(false, false);
    // Prepare() may already have deleted an entry, as it does for FirstOfTwoHomonyms, so the test
    // compares the increase and not the total.
    const unsigned deletedBefore = doc->GetNumDeleted();
    std::vector<std::wstring> warnings;
    // The handler writes to a local vector by reference. It has to be taken off before the test
    // can return, which is why no ASSERT stands between here and the reset.
    zSetVisibleWarningHandler([&warnings](const std::wstring& w) { warnings.push_back(w); });
    const bool deleted = batch ? zDeleteEntryInBatch(doc.get(), victim, &g_owner) : zDeleteEntry(*logic, victim, true);
    zSetVisibleWarningHandler({});
    EXPECT_EQ(deleted, c.deleted);
    // A refused check-out is reported: by a visible warning in the batch (which asks nothing), in
    // an error box by the section's deletion.
    if (batch) {
        EXPECT_EQ(warnings, c.deleted ? std::vector<std::wstring>{}
                                      : std::vector<std::wstring>{
                                            L"Delete: Error: Could not check out or modify all required entries"});
        EXPECT_TRUE(box.messages.empty());
    } else {
        // The last argument was true, so the section's deletion asks nothing, not even about
        // references: no box on success, and only the error box on a refusal.
        EXPECT_EQ(box.messages.size(), c.deleted ? 0u : 1u);
    }
    EXPECT_EQ(Lemmas(), c.lemmas);
    EXPECT_EQ(Changed(), c.changed);
    EXPECT_EQ(doc->GetNumDeleted(), deletedBefore + (c.deleted ? 1u : 0u));
    for (const wchar_t* lemma : {L"apple", L"fire"}) {
        // After a successful deletion the list of containers is normally empty, since a references
        // node goes with its last reference, and refers stays false. Only the refused referrer
        // case must still find the reference, in both entries.
        std::vector<zcNode*> containers;
        E(lemma)->FindDescendantsOfClassType(NODE_REFERENCES, containers);
        bool refers = false;
        for (zcNode* refs : containers)
            refers = refers || static_cast<zcReferences*>(refs)->HasRefEntry(id);
        EXPECT_EQ(refers, c.kind == DeletionCase::RefusedReferrer) << zToUTF8(lemma);
    }
}

// Combine pairs each of the five rows with both values of the flag, giving ten tests with names
// such as MiddleHomonym_InBatch.
INSTANTIATE_TEST_SUITE_P(Cases, BothDeletions, testing::Combine(testing::ValuesIn(kDeletions), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_InBatch" : "_InSection");
                         });

// ---- restore from the native file

class RestoreFromFile : public EntryCommands
{
protected:
    void SetUp() override
    {
        EntryCommands::SetUp();
        // The process ID keeps test processes that run side by side from writing to the same file;
        // the remove below clears away a leftover from an earlier run with the same ID.
        path = testing::TempDir() + "zdrestore-" + std::to_string(getpid()) + ".zddict";
        std::remove(path.c_str());
        // apple refers to door and to door's sense; door refers to cloud.
        door = E(L"door");
        sense = Child(door, ELEMID_SENSE);
        Text(Child(sense, ELEMID_TE), L"deur");
        zcReferences* refs = RefsOf(E(L"apple"));
        refs->AddRefEntry(door, 1);
        refs->AddRefSense(door->GetID(), sense->GetID(), 1);
        RefsOf(door)->AddRefEntry(E(L"cloud"), 3);
        file.SetDoc(doc.get());
        ASSERT_GE(file.SaveAs(zFromUTF8(path)), 0);
        ASSERT_TRUE(file.CanRestore());
        // At this point memory and file agree. With the flags cleared, an entry counts as changed
        // only through what the test does next, and zCanRestoreEntry depends on that.
        for (int i = 0; i < en->GetNumEntries(); ++i)
            en->GetEntry(i)->ClearEditedFlags();
    }
    void TearDown() override
    {
        // The file has to be closed before it is removed, and before the base class takes down the
        // document that SetDoc gave it.
        file.Close();
        std::remove(path.c_str());
        EntryCommands::TearDown();
    }
    std::string path;
    zcZedraFile file;
    zcEntry* door = nullptr;
    zcNode* sense = nullptr;
};

TEST_F(RestoreFromFile, AnEditedEntryComesBackWithItsReferences)
{
    // Both IDs are read before the edit. The sense is freed below, so its ID is the only way to
    // ask for it afterwards; the member sense must not be used again in this test.
    const moID senseID = sense->GetID();
    const moID doorID = door->GetID();
    // The edit: door's sense and its references go, a new sense comes, and fire refers to it.
    std::vector<zcNode*> own;
    door->FindDescendantsOfClassType(NODE_REFERENCES, own);
    // A tree is first taken out of the document and then freed, in that order, so that the
    // document is not left holding a freed node.
    doc->DeleteTreeFromDoc(own.at(0));
    doc->DeleteTreeFromMem(own.at(0));
    doc->DeleteTreeFromDoc(sense);
    doc->DeleteTreeFromMem(sense);
    // This sense exists only in memory and has no counterpart in the file. The reference to it
    // from "fire" therefore has nothing to point at after the restore.
    const moID freshID = Child(door, ELEMID_SENSE)->GetID();
    zcReferences* fromFire = RefsOf(E(L"fire"));
    fromFire->AddRefSense(doorID, freshID, 1);
    door->SetLemmaSign(L"doors");
    door->SetChanged(true, false);
    EXPECT_FALSE(zCanRestoreEntry(E(L"apple"), &file)) << "an unchanged entry has nothing to restore";

    box.answer = wxNO;
    EXPECT_FALSE(zRestoreEntry(*logic, door, &file));
    EXPECT_EQ(door->GetLemmaSignL(), L"doors") << "No keeps the edit";

    box.answer = wxYES;
    ASSERT_TRUE(zRestoreEntry(*logic, door, &file));
    EXPECT_EQ(door->GetLemmaSignL(), L"door");
    EXPECT_EQ(door->GetID(), doorID);
    EXPECT_FALSE(door->HasChanged());
    zcNode* back = doc->FindNodeByID(senseID);
    ASSERT_TRUE(back && door->FindDescendant(back)) << "the sense is back under its ID";
    EXPECT_EQ(doc->FindNodeByID(freshID), nullptr) << "the new sense is gone";
    std::vector<zcEntry*> referred;
    // Looks in the direction opposite to zEntryReferrers: it collects the entries that door itself
    // refers to.
    zEntryFindReferred(door, referred);
    EXPECT_EQ(referred, std::vector<zcEntry*>{E(L"cloud")}) << "its own reference is back";
    std::vector<zcNode*> containers;
    E(L"apple")->FindDescendantsOfClassType(NODE_REFERENCES, containers);
    auto* fromApple = static_cast<zcReferences*>(containers.at(0));
    EXPECT_TRUE(fromApple->HasRefEntry(doorID) && fromApple->HasRefSense(doorID, senseID));
    EXPECT_EQ(fromFire->GetNumRefSenses(doorID), 0) << "a reference to the vanished sense goes";
    EXPECT_TRUE(E(L"fire")->HasChanged());
    EXPECT_EQ(logic->GetSelectedEntry(), door);
    EXPECT_EQ(Rows()[5], L"door");
}

// Deleting "cloud" takes door's reference to it away; restoring door brings back its stored
// reference to the deleted entry, which is dropped again. Door then differs from its stored row:
// it stays marked changed so that the next save writes it without the reference.
TEST_F(RestoreFromFile, AReferenceToAnEntryDeletedMeanwhileIsDroppedAndTheEntryStaysChanged)
{
    ASSERT_TRUE(zDeleteEntry(*logic, E(L"cloud"), true));
    std::vector<zcNode*> own;
    door->FindDescendantsOfClassType(NODE_REFERENCES, own);
    EXPECT_TRUE(own.empty()) << "door's references node goes with its only reference";
    ASSERT_TRUE(door->HasChanged()) << "the delete changed the referrer";
    // Cleared so that the check for a dirty document at the end can be met only by the restore,
    // not by the deletion before it.
    doc->ClearDirty();

    box.answer = wxYES;
    ASSERT_TRUE(zRestoreEntry(*logic, door, &file));
    own.clear();
    door->FindDescendantsOfClassType(NODE_REFERENCES, own);
    EXPECT_TRUE(own.empty()) << "no reference to the deleted entry, and no references node left without one";
    EXPECT_TRUE(door->HasChanged()) << "the stored row still refers to the deleted entry: door is written again";
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(RestoreFromFile, ANewEntryOrARefusedCheckoutRestoresNothing)
{
    zcEntry* made = zCreateNewEntries(*logic, {{L"new"}}, {}, false).at(0);
    EXPECT_FALSE(zCanRestoreEntry(made, &file));
    door->SetLemmaSign(L"gate");
    door->SetChanged(true, false);
    UseDriver(true);
    // "apple" holds references to door and to its sense, so restoring door needs apple too.
    // Refusing apple alone must leave door as edited, although door itself could be checked out.
    gate.refused.insert(E(L"apple"));
    box.answer = wxYES;
    EXPECT_FALSE(zRestoreEntry(*logic, door, &file)) << "a referrer checked out elsewhere";
    EXPECT_EQ(door->GetLemmaSignL(), L"gate");
    // The refusal is lifted before the gate is closed, so the second attempt can fail only because
    // of the gate.
    gate.refused.clear();
    zSetEditGateClosed(true);
    EXPECT_FALSE(zRestoreEntry(*logic, door, &file)) << "the reader's closed gate";
    zSetEditGateClosed(false);
    EXPECT_EQ(door->GetLemmaSignL(), L"gate");
}

// ---- a small termbase: three languages, each an element with a term attribute

class TermbaseNewEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Terminology");
        doc.CreateEmptyTermDTD();
        doc.SetupDefaultSorting();
        zcDTD* dtd = doc.GetDTD();
        zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
        // Collects, for each language, the pair of element and attribute that holds its term. It
        // can be registered only after the loop, when all three pairs are in it.
        zcSpecialType terms;
        terms.eID = SPECIAL_TERM_TERM;
        for (const wchar_t* name : {L"English", L"French", L"German"}) {
            // The element is handed to the DTD and its attribute to the element; neither is
            // deleted here. attrs keeps plain pointers to the attributes, which are good only
            // while the document lives.
            auto* e = new zcElement(dtd);
            e->SetName(name);
            e->SetID(dtd->AssignTypeID());
            dtd->AddElement(e);
            auto* a = new zcAttribute(e);
            a->SetName(L"Term");
            a->SetID(dtd->AssignTypeID());
            e->AddAttribute(a);
            // Zero or more means that an entry may lack a language altogether. Term() reports that
            // as "(none)".
            entry->AddChildElement(e, CHILD_ZEROORMORE, 0);
            terms.aDesc.push_back(zcAttributeDesc(e->GetID(), a->GetID()));
            attrs.push_back(a);
        }
        doc.AddSpecialType(terms);
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->CreateMonolingual(L"Terms", L"Terms", 0, L"", L"tests");
        section = dict->GetLanguage(0);
        // The application gets a plain pointer to a member of the fixture, so TearDown has to set
        // it back to null before the document is destroyed.
        zApp()->AppSetDoc(&doc);
        logic = std::make_unique<zcSectionEntries>(&doc, section, &g_owner, &view);
        logic->RebuildLemmaList();
    }
    void TearDown() override
    {
        logic.reset();
        zApp()->AppSetDoc(nullptr);
    }
    // The language is an index into attrs: 0 English, 1 French, 2 German. "(none)" says that the
    // entry has no element for the language, which differs from an element whose term is an empty
    // string. Only the first element found is read.
    std::wstring Term(zcEntry* e, size_t language)
    {
        std::vector<zcNode*> found;
        e->FindDescendantsOfElementType(attrs[language]->GetOwnerElement()->GetID(), found);
        if (found.empty())
            return L"(none)";
        return found[0]->GetAttributeS(attrs[language]);
    }
    zcDocument doc;
    zcLanguage* section = nullptr;
    std::vector<zcAttribute*> attrs;  // English, French, German
    ListView view;
    std::unique_ptr<zcSectionEntries> logic;
};

TEST_F(TermbaseNewEntries, ColumnsFillTheTermsWithTheSelectedLanguageFirst)
{
    // French is passed as the selected language and moves to the front; the others keep their
    // order. The first column therefore fills French, the second English and the third German.
    const auto order = zNewEntryTermAttributes(&doc, attrs[1]);
    EXPECT_EQ(order, (std::vector<zcAttribute*>{attrs[1], attrs[0], attrs[2]}));

    struct Case
    {
        const wchar_t* text;
        bool preserveEmpty;
        std::vector<std::wstring> french, english, german;  // per entry made
    };
    // "chat##Katze" shows what the flag does. When empty columns are kept, English gets an element
    // with an empty term and Katze stays in the third column. When they are removed, Katze moves
    // up into the second column, so it lands in English and German gets nothing.
    const Case cases[] = {
        {L"chien#dog#Hund", true, {L"chien"}, {L"dog"}, {L"Hund"}},
        {L"chat##Katze", true, {L"chat"}, {L""}, {L"Katze"}},
        {L"chat##Katze", false, {L"chat"}, {L"Katze"}, {L"(none)"}},
        {L"arbre\tatree\r\nmaison", true, {L"arbre", L"maison"}, {L"atree", L"(none)"}, {L"(none)", L"(none)"}},
    };
    for (const Case& c : cases) {
        const auto made = zCreateNewEntries(*logic, zSplitNewEntryText(c.text, true, c.preserveEmpty), order, false);
        ASSERT_EQ(made.size(), c.french.size()) << zToUTF8(c.text);
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(Term(made[i], 1), c.french[i]) << zToUTF8(c.text);
            EXPECT_EQ(Term(made[i], 0), c.english[i]) << zToUTF8(c.text);
            EXPECT_EQ(Term(made[i], 2), c.german[i]) << zToUTF8(c.text);
        }
    }
    // A fourth column has no language of its own: it goes to the selected language's term.
    const auto extra = zCreateNewEntries(*logic, {{L"un", L"one", L"eins", L"une"}}, order, false);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(Term(extra[0], 1), L"une");
    // The entries of all cases stay in the section: 1 + 1 + 1 + 2 from the table and one more here
    // make six.
    EXPECT_EQ(section->GetNumEntries(), 6);
}
} // namespace

namespace
{
// ---- new fields and the entry's text

zcFieldsList PathOf(zcDocument* doc, std::vector<moID> elements, moID attr)
{
    // Makes one field per element, with levels counted from 0. A nonzero attr adds a last field
    // that repeats the last element with its attribute, at the same level, hence level - 1 after
    // the increment. {ENTRY, SENSE, DEFINITION} with attribute 1 gives four fields at levels 0, 1,
    // 2 and 2. The list of elements must not be empty when attr is given.
    zcFieldsList path;
    int level = 0;
    for (moID id : elements)
        path.aFields.push_back(zcField{doc->GetDTD()->GetElementByID(id), nullptr, level++});
    if (attr) {
        zcElement* last = path.aFields.back().pElement;
        path.aFields.push_back(zcField{last, last->FindAttributeByID(attr), level - 1});
    }
    return path;
}

TEST_F(EntryCommands, AFieldPathScoresByTheElementsTheEntryHasAtItsDepths)
{
    zcEntry* bare = E(L"apple");
    zcEntry* withSense = E(L"cloud");
    Child(withSense, ELEMID_SENSE);
    zcEntry* withDefinition = E(L"door");
    Child(Child(withDefinition, ELEMID_SENSE), ELEMID_DEFINITION);
    zcEntry* deepSense = E(L"fire");  // a sense, but one level too deep
    Child(Child(deepSense, ELEMID_SUBENTRY), ELEMID_SENSE);
    const zcFieldsList definition = PathOf(doc.get(), {ELEMID_ENTRY, ELEMID_SENSE, ELEMID_DEFINITION}, 1);
    const zcFieldsList sense = PathOf(doc.get(), {ELEMID_ENTRY, ELEMID_SENSE}, 0);
    struct Case
    {
        zcNode* scoring;
        const zcFieldsList* path;
        double expected;
    };
    // The entry counts 1, a sense at depth one 100 and a definition at depth two 100 / 2 / 2 = 25;
    // the sum is divided by the number of fields. The definition path has four, its attribute
    // included, so the scores are 0.25, 25.25 and 31.5. A sense at depth two does not match depth
    // one and adds nothing. The shorter sense path divides by two.
    const Case cases[] = {
        {bare, &definition, 1.0 / 4},
        {withSense, &definition, (1.0 + 100.0) / 4},
        {withDefinition, &definition, (1.0 + 100.0 + 100.0 / 2 / 2) / 4},
        {deepSense, &definition, 1.0 / 4},
        {withSense, &sense, (1.0 + 100.0) / 2},
        {bare, &sense, 1.0 / 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zNewFieldScore(c.scoring, *c.path), c.expected) << zToUTF8(zGetNodeEntry(c.scoring)->GetLemmaSignL());
}

TEST_F(EntryCommands, ANewDefinitionGoesWhereTheStructureAllowsIt)
{
    zcEntry* entry = E(L"apple");
    // The path names only the definition, and this entry has no children of its own from the test.
    // The checks leave open where in the entry the node goes and ask only that it belongs to it
    // and holds the text.
    const zsNewField made = zAddNewField(entry, {zcAttributeDesc(ELEMID_DEFINITION, 1)}, L"a round fruit", nullptr);
    ASSERT_TRUE(made.pNode);
    EXPECT_EQ(made.pNode->GetElementTypeID(), static_cast<moID>(ELEMID_DEFINITION));
    EXPECT_EQ(zGetNodeEntry(made.pNode), entry);
    ASSERT_TRUE(made.pAttribute);
    EXPECT_TRUE(made.bTextStored);
    EXPECT_EQ(std::wstring(made.pNode->GetAttributeS(made.pAttribute)), L"a round fruit");
    // A field the structure has no place for makes nothing.
    const int children = entry->GetNumChildren();
    EXPECT_FALSE(zAddNewField(entry, {zcAttributeDesc(9999, 0)}, L"", nullptr).pNode);
    EXPECT_EQ(entry->GetNumChildren(), children);
}

TEST_F(EntryCommands, TheEntryAsTextHoldsItsHeadwordAndEquivalents)
{
    // The program registers its formatted exporters at start-up; here the core's own stands in.
    const bool registered = g_FormattedExporterRegistry.RegisterFormattedExporter(
        0, L"Dictionary", [] { return new zcExportFormatted; });
    zcEntry* entry = EntryWithTEs(en, L"house", {L"huis", L"woning"});
    const std::wstring text = zGetEntryAsText(entry, zsFormatSettings(), 2);
    // Unregisters only if the registration above succeeded, so exporters that were there before
    // are left alone. It runs ahead of the checks, when the text has already been made.
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
    EXPECT_NE(text.find(L"house"), std::wstring::npos) << zToUTF8(text);
    EXPECT_NE(text.find(L"huis"), std::wstring::npos) << zToUTF8(text);
    EXPECT_NE(text.find(L"woning"), std::wstring::npos) << zToUTF8(text);
    EXPECT_TRUE(zGetEntryAsText(nullptr, zsFormatSettings(), 2).empty());
}
} // namespace

namespace
{
TEST(XMLEntities, TheFivePredefinedReferencesDecodeOnce)
{
    // Text that came out of a decoding is not looked at again: "&amp;lt;" becomes "&lt;" and not
    // "<". Numeric references, other names, a lone ampersand and a reference without its semicolon
    // pass through unchanged.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a &lt;b&gt; &apos;c&apos; &quot;d&quot; e&amp;f", L"a <b> 'c' \"d\" e&f"},
        {L"&amp;lt;", L"&lt;"},          // an escaped reference stays a reference, as text
        {L"&amp;amp;", L"&amp;"},
        {L"&#65; &nbsp; &unknown; &", L"&#65; &nbsp; &unknown; &"},
        {L"&lt", L"&lt"},
        {L"", L""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zUnescapeXMLEntities(in), out) << zToUTF8(in);
}
} // namespace

namespace
{
// A data source that restores entries as new nodes: the stored state of one entry, kept as its
// node stream, comes back as a detached entry with the stored node IDs.
struct NewNodeRestoreIO : zcIO
{
    // Has to be set before Restore() is called, since the codec decodes against this document.
    zcDocument* pDoc = nullptr;
    std::string stored;
    bool CanRestore() override { return true; }
    // Ignores which entry is asked for and decodes the same stored bytes each time, so every call
    // makes a new node. The section number that the codec reads is not used.
    zcEntry* Restore(zcEntry*) override
    {
        zcNodeStreamCodec codec(pDoc);
        zcMemoryInStream in(stored);
        int32_t section = -1;
        return static_cast<zcEntry*>(codec.DecodeEntry(in, section));
    }
};

TEST_F(EntryCommands, AnEntryRestoredAsANewNodeReplacesTheOldOneAndGetsItsReferencesBack)
{
    zcEntry* door = E(L"door");
    zcNode* sense = Child(door, ELEMID_SENSE);
    const moID doorID = door->GetID();
    const moID senseID = sense->GetID();
    zcReferences* fromApple = RefsOf(E(L"apple"));
    fromApple->AddRefEntry(door, 1);
    // The two references get different types, 1 and 2, so the checks at the end can tell whether
    // each came back with its own.
    fromApple->AddRefSense(doorID, senseID, 2);
    NewNodeRestoreIO source;
    source.pDoc = doc.get();
    {
        zcNodeStreamCodec codec(doc.get());
        zcMemoryOutStream out;
        // The stream is written before the edit below, so it holds the headword "door" and the
        // sense with its ID.
        ASSERT_TRUE(codec.WriteNode(out, door, true));
        source.stored = out.GetString();
    }
    door->SetLemmaSign(L"gate");
    doc->DeleteTreeFromDoc(sense);
    doc->DeleteTreeFromMem(sense);
    door->SetChanged(true, false);

    ASSERT_TRUE(zRestoreEntry(*logic, door, &source));
    const auto doors = en->FindEntries(L"door");
    ASSERT_EQ(doors.size(), 1u) << "the old entry went: no two copies";
    EXPECT_TRUE(en->FindEntries(L"gate").empty());
    // door pointed to the entry that was replaced, so from here on the test uses only the new node
    // and the saved IDs.
    zcEntry* back = doors[0];
    EXPECT_EQ(back->GetID(), doorID);
    EXPECT_TRUE(doc->FindNodeByID(senseID) && back->FindDescendant(doc->FindNodeByID(senseID)));
    // The old entry's deletion took apple's references node with its only reference; the node is
    // made again where it stood.
    auto* again = static_cast<zcReferences*>(E(L"apple")->GetNthChildOfClassType(NODE_REFERENCES, 0));
    ASSERT_TRUE(again) << "apple holds a references node again";
    EXPECT_TRUE(again->HasRefEntry(doorID) && again->HasRefSense(doorID, senseID)) << "the references into it are back";
    EXPECT_EQ(again->GetRefTypeByEntry(doorID), 1u);
    EXPECT_EQ(again->GetRefTypeBySense(senseID), 2u);
    EXPECT_TRUE(E(L"apple")->HasChanged());
    EXPECT_EQ(logic->GetSelectedEntry(), back);
    EXPECT_EQ(Rows().size(), 7u);
}
} // namespace

namespace
{
TEST_F(RestoreFromFile, AnUnattendedRestoreAsksNothing)
{
    door->SetLemmaSign(L"gate");
    door->SetChanged(true, false);
    // The base set-up turned interaction on, so it is turned off here, after the file has been
    // written and the entry edited.
    zApp()->SetNoUserInteraction(true);
    box.answer = wxNO;  // would refuse, were it asked
    EXPECT_TRUE(zRestoreEntry(*logic, door, &file));
    EXPECT_TRUE(box.messages.empty());
    EXPECT_EQ(door->GetLemmaSignL(), L"door");
}
} // namespace

namespace
{
TEST_F(RestoreFromFile, TheFileRefusesARestoreThatDoesNotFit)
{
    const auto made = zCreateNewEntries(*logic, Lines{{L"new"}}, {}, false);
    ASSERT_EQ(made.size(), 1u);
    // Calls the file directly, below the questions and check-outs of zRestoreEntry, so a null
    // result is the file's own refusal.
    EXPECT_EQ(file.Restore(made[0]), nullptr) << "an entry the file has no row for";
    // The stored sense now lives in another entry: bringing it back would give two nodes one ID.
    zcEntry* fire = E(L"fire");
    door->SetLemmaSign(L"gate");
    // RemoveChild only detaches the sense, so the same node with the same ID can be hung under
    // "fire".
    door->RemoveChild(sense);
    fire->AddChildLast(sense);
    EXPECT_EQ(file.Restore(door), nullptr);
    EXPECT_EQ(door->GetLemmaSignL(), L"gate") << "nothing changed";
    EXPECT_EQ(sense->GetParent(), fire);
}
} // namespace
