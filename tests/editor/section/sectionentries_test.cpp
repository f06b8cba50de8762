// The entry side of a section window driven without windows: a recording view stands in for the
// list, whose own selection event it fires back as the toolkit does; real documents, real events.
#include "editor/section/sectionentries.h"

#include <gtest/gtest.h>

#include <map>

#include "editor/control/doccontroller.h"
#include "editor/section/entrydeletion.h"
#include "tests/editor/control/interfaces_fixture.h"
#include "editor/shell/frameevents.h"
#include "quendle/export/exportformatted.h"
#include "quendle/filter/autosort.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/model/announce.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// The list as the section window shows it: a row count, a selected row, and the list's own
/// selection event fired for every programmatic selection.
struct RecordingView : zcSectionEntriesView
{
    zcSectionEntries* logic = nullptr;
    zcEntry* reselect = nullptr;
    void ReselectAfterLock(zcEntry* entry) override { reselect = entry; }
    size_t rows = 0;
    long selected = -1;
    int listEvents = 0;
    int recentChanges = 0;
    int selectionChanges = 0;
    int timerStarts = 0;
    std::vector<std::wstring> messages;
    void SetRowCount(size_t count) override
    {
        rows = count;
        if (selected >= static_cast<long>(count))
            selected = -1;
    }
    void RefreshRows(long, long) override {}
    long GetSelectedRow() const override { return selected; }
    void SelectRow(long row) override
    {
        selected = row;
        ++listEvents;
        if (logic && row >= 0)
            logic->OnListSelection(row);
    }
    void RecentChanged() override { ++recentChanges; }
    void SelectionChanged(bool) override { ++selectionChanges; }
    void StartSearchTimer() override { ++timerStarts; }
    int panelRebuilds = 0;
    int linkedRebuilds = 0;
    void RefreshControls(bool, bool linked, bool attributes, bool) override
    {
        panelRebuilds += attributes ? 1 : 0;
        linkedRebuilds += linked ? 1 : 0;
    }
    void ShowMessage(const std::wstring& text, const std::wstring&, bool) override { messages.push_back(text); }
};

int g_owner;  // stands for the section window, the sender of its own edits

class SectionEntries : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        for (const wchar_t* w : {L"apple", L"bread", L"cloud", L"door", L"fire"})
            Entry(en, w);
        logic = std::make_unique<zcSectionEntries>(doc.get(), en, &g_owner, &view);
        view.logic = logic.get();
        logic->RegisterEventHandlers();
        logic->RebuildLemmaList();
    }
    void TearDown() override
    {
        logic.reset();
        EditingTest::TearDown();
    }
    zcEntry* E(const wchar_t* lemma) { return en->FindEntries(lemma).at(0); }
    std::wstring SelectedLemma() const
    {
        return logic->GetSelectedEntry() ? logic->GetSelectedEntry()->GetLemmaSignL() : L"(none)";
    }
    std::wstring RowLemma(long row) const
    {
        zcEntry* e = logic->GetModel().GetEntry(row);
        return e ? e->GetLemmaSignL() : L"(none)";
    }

    RecordingView view;
    std::unique_ptr<zcSectionEntries> logic;
};

TEST_F(SectionEntries, KeyboardMovesSelectAndStopAtTheEnds)
{
    EXPECT_EQ(view.rows, 5u);
    logic->EntryNext();  // nothing selected: row 0
    EXPECT_EQ(SelectedLemma(), L"apple");
    logic->EntryNext();
    EXPECT_EQ(SelectedLemma(), L"bread");
    EXPECT_EQ(view.selected, 1);
    logic->EntryLast();
    EXPECT_EQ(SelectedLemma(), L"fire");
    logic->EntryNext();  // on the last row: no move
    EXPECT_EQ(view.selected, 4);
    logic->EntryPrevious();
    EXPECT_EQ(SelectedLemma(), L"door");
    logic->EntryFirst();
    logic->EntryPrevious();  // on row 0: no move
    EXPECT_EQ(SelectedLemma(), L"apple");
    // The list's own event arrives while the selection is moved in code: selected once, so the
    // recent entries hold each entry once.
    EXPECT_EQ(logic->GetRecentEntries().size(), 4u);
    EXPECT_EQ(logic->GetRecentEntries().front(), E(L"apple"));
    // A click in the list (not suppressed) selects.
    view.selected = 2;
    logic->OnListSelection(2);
    EXPECT_EQ(SelectedLemma(), L"cloud");
    EXPECT_EQ(logic->GetCurrentEntryListIndex(), 2);
}

// Deleting entries within a removal run (the batch deletion of tagged entries) leaves the list
// as deleting them one by one does: the same rows, the same row count in the view and the same
// selection, whether the selected entry is deleted or only rows above it go.
struct RemovalRunCase
{
    const char* name;
    const wchar_t* selected;
    std::vector<const wchar_t*> deleted;
    std::vector<std::wstring> rows;
    const wchar_t* selectedAfter;
};

class RemovalRun : public SectionEntries, public ::testing::WithParamInterface<RemovalRunCase>
{
};

TEST_P(RemovalRun, EndsWithTheListOneByOneDeletionsLeave)
{
    const RemovalRunCase& c = GetParam();
    zApp()->SetNoUserInteraction(true);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "in a run" : "one by one");
        // The same five entries afresh for each pass.
        for (const wchar_t* w : {L"apple", L"bread", L"cloud", L"door", L"fire"})
            if (en->FindEntries(w).empty())
                Entry(en, w);
        logic->RebuildLemmaList();
        logic->SetSelectedEntry(E(c.selected)->GetID(), false);
        if (run)
            logic->BeginRemovalRun();
        for (const wchar_t* lemma : c.deleted) {
            ASSERT_TRUE(zDeleteEntry(*logic, E(lemma), true));
            if (run)
                EXPECT_EQ(view.rows, 5u) << "the rows stay until the run ends";
        }
        if (run) {
            EXPECT_TRUE(logic->GetSelectedEntry() == nullptr || logic->GetSelectedEntry() == E(c.selected));
            logic->EndRemovalRun();
        }
        std::vector<std::wstring> rows;
        for (size_t i = 0; i < logic->GetModel().GetCount(); ++i)
            rows.push_back(RowLemma(static_cast<long>(i)));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(view.rows, c.rows.size());
        EXPECT_EQ(SelectedLemma(), c.selectedAfter);
        EXPECT_EQ(RowLemma(view.selected), c.selectedAfter);
        for (const std::wstring& row : c.rows)
            EXPECT_EQ(logic->GetModel().FindFirstRow(E(row.c_str())) >= 0, true) << zToUTF8(row);
    }
    zApp()->SetNoUserInteraction(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalRun,
    ::testing::Values(RemovalRunCase{"SelectedAndRowsAroundIt", L"cloud", {L"bread", L"cloud", L"fire"},
                                     {L"apple", L"door"}, L"door"},
                      RemovalRunCase{"OnlyRowsAboveTheSelection", L"door", {L"apple", L"bread"},
                                     {L"cloud", L"door", L"fire"}, L"door"},
                      RemovalRunCase{"TheLastRowsWithTheSelection", L"fire", {L"door", L"fire"},
                                     {L"apple", L"bread", L"cloud"}, L"cloud"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectionEntries, TheSelectedEntrysParseMatchesAreFilledOnSelectionAndGoOnEveryChangeOrOtherSelection)
{
    zcEntry* apple = en->GetEntry(0);
    zcEntry* bread = en->GetEntry(1);
    ASSERT_TRUE(apple && bread);
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
    apple->AddChildLast(sense);
    zcNode* te = doc->AllocateElementByID(ELEMID_TE);
    sense->AddChildLast(te);
    zcFilterParser parser;
    zcParserRulesLoader loader(&parser);
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(
        L"root=" + std::wstring(doc->GetDTD()->GetElementByID(ELEMID_TE)->GetName()), doc.get()));
    ASSERT_TRUE(parser.PrepParseGraph());
    logic->SetParserSource([&parser] { return &parser; });

    logic->SetSelectedEntry(apple->GetID(), false);
    EXPECT_TRUE(logic->GetParseMatches().IsMatched(sense));
    ASSERT_NE(logic->GetParseMatches().Find(te), nullptr);
    // Another entry without matches: nothing of apple's analysis stays.
    logic->SetSelectedEntry(bread->GetID(), false);
    EXPECT_TRUE(logic->GetParseMatches().Empty());
    logic->SetSelectedEntry(apple->GetID(), false);
    EXPECT_FALSE(logic->GetParseMatches().Empty());
    logic->SetSelectedEntry(0, false);
    EXPECT_TRUE(logic->GetParseMatches().Empty()) << "deselection empties the table";
    // A change of the document voids the analysis (the node it names may be gone).
    logic->SetSelectedEntry(apple->GetID(), true);
    ASSERT_FALSE(logic->GetParseMatches().Empty());
    {
        zcDocumentWriteLock lock(doc.get());
        zNodeModified(doc.get(), te, true, true);
    }
    EXPECT_TRUE(logic->GetParseMatches().Empty());
    logic->SetSelectedEntry(bread->GetID(), false);
    logic->SetSelectedEntry(apple->GetID(), false);
    ASSERT_FALSE(logic->GetParseMatches().Empty());
    {
        zcDocumentWriteLock lock(doc.get());
        zDeleteNodeAnnounced(doc.get(), sense);
    }
    EXPECT_TRUE(logic->GetParseMatches().Empty());
    // Without rules a selection analyses nothing.
    logic->SetParserSource({});
    logic->SetSelectedEntry(bread->GetID(), false);
    logic->SetSelectedEntry(apple->GetID(), false);
    EXPECT_TRUE(logic->GetParseMatches().Empty());
}

TEST_F(SectionEntries, QuickSearchSelectsAndWaitsForAnOnDemandSource)
{
    EXPECT_EQ(logic->SelectBySearchString(L"c"), 2);
    EXPECT_EQ(SelectedLemma(), L"cloud");
    EXPECT_EQ(logic->SelectBySearchString(L"zzz"), 4);
    EXPECT_EQ(SelectedLemma(), L"fire");
    EXPECT_EQ(view.timerStarts, 0);
}

TEST_F(SectionEntries, AnUntrustedDocumentsSearchScriptIsSkippedForTheBuiltInSearch)
{
    en->SetSearchScript(L"x = 1%ny = 2");
    ASSERT_FALSE(zIsDocumentTrusted(doc.get()));
    logic->OnQuickSearchChange(L"d");
    EXPECT_EQ(SelectedLemma(), L"door");
    logic->OnQuickSearchChange(L"b");
    EXPECT_EQ(SelectedLemma(), L"bread");
    // Trusted: the script takes over and the list does not move by itself.
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    logic->OnQuickSearchChange(L"f");
    zSetDocumentTrustCallback(nullptr);
    EXPECT_EQ(SelectedLemma(), L"bread");
}

TEST_F(SectionEntries, RecentEntriesKeepTheLast96AndChoosingOneKeepsTheirOrder)
{
    for (int i = 0; i < 100; ++i)
        Entry(en, (L"w" + std::to_wstring(1000 + i)).c_str());
    logic->RebuildLemmaList();
    for (long row = 0; row < 97; ++row)
        logic->SetSelectedEntry(logic->GetModel().GetEntry(row)->GetID(), false);
    ASSERT_EQ(logic->GetRecentEntries().size(), 96u);
    EXPECT_EQ(logic->GetRecentEntries().front(), logic->GetModel().GetEntry(96));
    EXPECT_EQ(logic->GetRecentEntries().back(), logic->GetModel().GetEntry(1));  // row 0, the oldest, is gone
    // Selecting an entry already in the list moves it to the top without a duplicate.
    logic->SetSelectedEntry(logic->GetModel().GetEntry(50)->GetID(), false);
    EXPECT_EQ(logic->GetRecentEntries().front(), logic->GetModel().GetEntry(50));
    EXPECT_EQ(logic->GetRecentEntries().size(), 96u);
    // Choosing an item selects its entry and leaves the order alone.
    const std::vector<zcEntry*> before = logic->GetRecentEntries();
    logic->OnMRU(10);
    EXPECT_EQ(logic->GetSelectedEntry(), before[10]);
    EXPECT_EQ(logic->GetRecentEntries(), before);
    logic->OnMRU(-1);  // no item: nothing
    EXPECT_EQ(logic->GetSelectedEntry(), before[10]);
}

// One event script: each step announces its change as the editing code does and checks rows
// and selection.
TEST_F(SectionEntries, EventScript)
{
    zcEntry* door = E(L"door");
    logic->SetSelectedEntry(door->GetID(), false);
    ASSERT_EQ(view.selected, 3);

    // 1. A new entry above the selected row: the same entry stays selected, one row lower.
    zcEntry* ant = Entry(en, L"ant");
    Evt_LemmaInserted.Trigger(nullptr, ant);
    EXPECT_EQ(view.rows, 6u);
    EXPECT_EQ(view.selected, 4);
    EXPECT_EQ(RowLemma(view.selected), L"door");
    EXPECT_EQ(logic->GetSelectedEntry(), door);

    // 2. A node inside the selected entry is selected, then its subtree is removed: the
    //    selection moves to a node that survives (the removed node's parent).
    zcNode* sense = Child(door, ELEMID_SENSE);
    zcNode* te = Child(sense, ELEMID_TE);
    zcNode* text = Text(te, L"Tür");
    logic->SetSelectedNode(text, true);
    ASSERT_EQ(logic->GetSelectedNode(), text);
    door->RemoveChild(sense);
    Evt_NodeRemoved.Trigger(door, sense);
    EXPECT_EQ(logic->GetSelectedNode(), door);
    EXPECT_EQ(logic->GetSelectedEntry(), door);
    doc->DeleteTreeFromMem(sense);

    // 2b. The selected node itself is removed: its parent becomes the selected node; the
    //     window hears of it.
    zcNode* sense2 = Child(door, ELEMID_SENSE);
    zcNode* te2 = Child(sense2, ELEMID_TE);
    logic->SetSelectedNode(te2, true);
    const int changesBefore = view.selectionChanges;
    sense2->RemoveChild(te2);
    Evt_NodeRemoved.Trigger(sense2, te2);
    EXPECT_EQ(logic->GetSelectedNode(), sense2);
    EXPECT_GT(view.selectionChanges, changesBefore);
    doc->DeleteTreeFromMem(te2);
    logic->SetSelectedNode(door, true);

    // 3. A node of another entry cannot become the selected node.
    logic->SetSelectedNode(E(L"apple"), true);
    EXPECT_EQ(logic->GetSelectedNode(), nullptr);
    logic->SetSelectedNode(door, true);

    // 4. The selected entry is deleted by someone else: rows and selection follow.
    const long before = view.selected;
    Evt_EntryPreDelete.Trigger(nullptr, door);
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(logic->GetSelectedEntry(), nullptr);
    EXPECT_EQ(logic->GetSelectedNode(), nullptr);
    EXPECT_EQ(logic->GetModel().FindFirstRow(door), -1);
    EXPECT_EQ(std::count(logic->GetRecentEntries().begin(), logic->GetRecentEntries().end(), door), 0);
    EXPECT_EQ(view.selected, before);  // the row below moved up into the selected place
    doc->DeleteTreeFromDoc(door);

    // 5. This window deletes an entry itself: the recent entries lose it, the rows are left to
    //    the deleting code.
    zcEntry* bread = E(L"bread");
    logic->SetSelectedEntry(bread->GetID(), false);
    logic->SetSelectedEntry(E(L"fire")->GetID(), false);
    Evt_EntryPreDelete.Trigger(&g_owner, bread);
    EXPECT_EQ(logic->GetModel().FindFirstRow(bread), 2);  // ant, apple, bread
    EXPECT_EQ(std::count(logic->GetRecentEntries().begin(), logic->GetRecentEntries().end(), bread), 0);
    std::vector<int> removed;
    logic->LC_EntryPreDelete(bread, removed);
    EXPECT_EQ(removed, (std::vector<int>{2}));
    EXPECT_EQ(RowLemma(view.selected), L"fire");

    // 6. A change made elsewhere to an entry of this section re-sorts nothing but marks the
    //    document dirty; the window's own change does the same and nothing else.
    zcEntry* cloud = E(L"cloud");
    Evt_EntryChanged.Trigger(nullptr, cloud);
    Evt_EntryChanged.Trigger(&g_owner, cloud);
    EXPECT_EQ(RowLemma(logic->GetModel().FindFirstRow(cloud)), L"cloud");

    // 7. Evt_SelectEntry for a node of this section selects its entry.
    Evt_SelectEntry.Trigger(nullptr, cloud);
    EXPECT_EQ(logic->GetSelectedEntry(), cloud);
    EXPECT_EQ(RowLemma(view.selected), L"cloud");
}

TEST_F(SectionEntries, NodesInsertedWhileTheDocumentIsWrittenWaitForTheLockToEnd)
{
    zcEntry* door = E(L"door");
    logic->SetSelectedEntry(door->GetID(), false);
    zcNode* sense = Child(door, ELEMID_SENSE);
    ASSERT_TRUE(doc->GetLock().WriteLock());
    Evt_NodeInserted.Trigger(nullptr, sense);
    doc->GetLock().WriteUnlock();
    EXPECT_EQ(view.reselect, door);
    view.reselect = nullptr;
    Evt_NodeInserted.Trigger(nullptr, sense);  // unlocked: shown at once
    EXPECT_EQ(view.reselect, nullptr);
}

TEST_F(SectionEntries, IndexedListKeepsOneRowPerEntryWhenItsNodesAreDeleted)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    zcEntry* apple = E(L"apple");
    std::vector<zcNode*> senses;
    for (const wchar_t* v : {L"k1", L"k2", L"k3"}) {
        zcNode* s = Child(apple, ELEMID_SENSE);
        s->SetAttributeDisplayByString(key, v);
        senses.push_back(s);
    }
    logic->OnIndexBy(key);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(apple), 3u);
    EXPECT_EQ(view.rows, 7u);  // three rows and one "-" for each of the four other entries
    // Deleted from the document (the event), then freed.
    auto remove = [&](zcNode* node) {
        doc->DeleteTreeFromDoc(node);
        doc->DeleteTreeFromMem(node);
    };
    remove(senses[1]);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(apple), 2u);
    remove(senses[0]);
    remove(senses[2]);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(apple), 1u);
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(logic->GetModel().GetText(logic->GetModel().FindFirstRow(apple)), L"-");
}

TEST_F(SectionEntries, RenamingTheSelectedEntryMovesItsRowAndTheSelection)
{
    zcEntry* bread = E(L"bread");
    logic->SetSelectedEntry(bread->GetID(), false);
    bread->SetLemmaSign(L"zephyr");
    zcElement* entryE = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    int changes = 0;
    int token;
    Evt_EntryChanged.AddHandler(&token, zEventFunction([&](zcEvent*, void* sender, void* e) {
        changes += sender == &g_owner && e == bread;
    }));
    logic->OnAttributeEdited(bread, bread, entryE->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    Evt_EntryChanged.RemoveHandler(&token);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(RowLemma(4), L"zephyr");
    EXPECT_EQ(view.selected, 4);
    EXPECT_EQ(logic->GetSelectedEntry(), bread);
    EXPECT_TRUE(bread->HasChanged());
    std::vector<int> rows;
    logic->GetLBCurrentIndexes(bread, rows);
    EXPECT_EQ(rows, (std::vector<int>{4}));
}

TEST_F(SectionEntries, AnEditWithoutASelectedEntryStillRunsTheSequence)
{
    zcEntry* cloud = E(L"cloud");
    ASSERT_EQ(logic->GetSelectedEntry(), nullptr);
    int changes = 0;
    int token;
    Evt_EntryChanged.AddHandler(&token, zEventFunction([&](zcEvent*, void*, void* e) { changes += e == cloud; }));
    zcElement* entryE = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    logic->OnAttributeEdited(cloud, cloud, entryE->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE));
    Evt_EntryChanged.RemoveHandler(&token);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(cloud->HasChanged());
}

TEST_F(SectionEntries, GuardedEditsChangeNothingWhenRefused)
{
    UseDriver(true);
    zcEntry* cloud = E(L"cloud");
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* number = NewAttr(senseE, L"N");
    number->SetType(ATTR_NDATA);
    zcNode* sense = Child(cloud, ELEMID_SENSE);
    EXPECT_TRUE(logic->DoEdit_SetAttributeI(cloud, sense, number, 5));
    EXPECT_EQ(sense->GetAttributeI(number), 5);
    gate.refused.insert(cloud);
    // Refused with "changed elsewhere": nothing changes; the plain box; true for a reported status.
    EXPECT_TRUE(logic->DoEdit_SetAttributeI(cloud, sense, number, 9));
    EXPECT_EQ(sense->GetAttributeI(number), 5);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], L"Edit failed (possibly externally modified)");
    EXPECT_FALSE(logic->DoEdit_SetSingleListItem(cloud, sense, number, 3));
    EXPECT_EQ(view.messages.size(), 2u);
    EXPECT_TRUE(logic->DoEdit_SetMultiListItem(cloud, sense, number, 3, true));
    EXPECT_EQ(view.messages.size(), 2u);  // no message for the multiple choice
    EXPECT_EQ(sense->GetAttributeI(number), 5);
    // Unattended: no box.
    zApp()->SetNoUserInteraction(true);
    logic->DoEdit_SetAttributeI(cloud, sense, number, 9);
    EXPECT_EQ(view.messages.size(), 2u);
}

TEST_F(SectionEntries, NewHomonymRenumbersWithCheckOutAndEndsSelected)
{
    UseDriver(true);
    zcEntry* fire2 = Entry(en, L"fire");
    zcEntry* fire1 = E(L"fire");
    logic->OnInsertNewLemma(fire2);
    EXPECT_EQ(fire1->GetHomNum(), 1);
    EXPECT_EQ(fire2->GetHomNum(), 2);
    EXPECT_TRUE(gate.asked.count(fire1));
    EXPECT_TRUE(gate.lastAuto);
    EXPECT_EQ(logic->GetSelectedEntry(), fire2);
    EXPECT_EQ(view.rows, 6u);
    EXPECT_TRUE(view.messages.empty());

    // With the homonym to renumber refused: one error, nobody renumbered, the new entry still
    // selected.
    struct Refuse : zsGateController {
        bool RequestModify(zcNode*, zeChangedStatus& status, bool, void*, void*) override
        {
            status = CHANGEDSTATUS_DELETED;
            return false;
        }
    } refuse;
    g_CheckoutControllers.Set(doc.get(), &refuse);
    zcEntry* door2 = Entry(en, L"door");
    logic->OnInsertNewLemma(door2);
    g_CheckoutControllers.Set(doc.get(), &gate);
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(logic->GetSelectedEntry(), door2);
    EXPECT_EQ(door2->GetHomNum(), 0);
    EXPECT_EQ(E(L"door")->GetHomNum(), 0);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(door2), 1u);
}

// A batch of inserts (the compare window's "add all") lists each entry without selecting it: the
// selected entry stays selected and its row stays highlighted while rows come in above it.
TEST_F(SectionEntries, InsertsWithoutSelectingKeepTheSelectedEntryOnItsRow)
{
    UseDriver(true);
    logic->SetSelectedEntry(static_cast<unsigned>(E(L"door")->GetID()), true);
    ASSERT_EQ(view.selected, 3);
    const int rebuilds = view.panelRebuilds;
    zcEntry* ant = Entry(en, L"ant");
    zcEntry* cat = Entry(en, L"cat");
    zcEntry* door2 = Entry(en, L"door");
    zcEntry* zebra = Entry(en, L"zebra");
    for (zcEntry* e : {ant, cat, door2, zebra})
        logic->OnInsertNewLemma(e, false);
    EXPECT_EQ(view.rows, 9u);
    EXPECT_EQ(SelectedLemma(), L"door");
    EXPECT_EQ(logic->GetSelectedEntry()->GetHomNum(), 1) << "the new homonym is numbered all the same";
    EXPECT_EQ(door2->GetHomNum(), 2);
    EXPECT_EQ(RowLemma(view.selected), L"door");
    EXPECT_EQ(logic->GetModel().GetEntry(view.selected), logic->GetSelectedEntry());
    EXPECT_EQ(view.panelRebuilds, rebuilds) << "the panels still show the selected entry";
    // The batch's end selects its last entry as a single insert does.
    logic->SetSelectedEntry(static_cast<unsigned>(zebra->GetID()), true);
    EXPECT_EQ(logic->GetSelectedEntry(), zebra);
    EXPECT_EQ(RowLemma(view.selected), L"zebra");
}

TEST_F(SectionEntries, ARenameChecksOutTheHomonymsItRenumbersFirst)
{
    UseDriver(true);
    zcEntry* bank1 = Entry(en, L"bank");
    zcEntry* bank2 = Entry(en, L"bank");
    logic->OnInsertNewLemma(bank1);
    logic->OnInsertNewLemma(bank2);
    ASSERT_EQ(bank1->GetHomNum(), 1);
    ASSERT_EQ(bank2->GetHomNum(), 2);
    zcEntry* apple = E(L"apple");
    zcElement* entryE = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* sign = entryE->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);

    // Refused: "apple" would become apple [1]; the renamed entry moves and the group it joins
    // keeps its numbers, while the group it left, which nobody holds, is renumbered (the one
    // "bank" left is unnumbered) and saved so.
    gate.refused.insert(apple);
    gate.asked.clear();
    bank1->SetChanged(false, false);
    bank2->SetLemmaSign(L"apple");
    logic->OnAttributeEdited(bank2, bank2, sign);
    EXPECT_TRUE(gate.asked.count(apple));
    EXPECT_TRUE(gate.asked.count(bank1));  // the group it left
    EXPECT_EQ(apple->GetHomNum(), 0);
    EXPECT_EQ(bank2->GetHomNum(), 2) << "the held group is numbered once its holder lets go";
    EXPECT_EQ(bank1->GetHomNum(), 0);
    EXPECT_TRUE(bank1->HasChanged());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], L"Could not check out or modify all required entries.");
    // Beside the other apple, before it (an unnumbered homonym comes last), then the banks.
    EXPECT_EQ(RowLemma(logic->GetModel().FindFirstRow(bank2) + 1), L"apple");
    EXPECT_EQ(RowLemma(logic->GetModel().FindFirstRow(bank2) + 2), L"bank");

    // Granted: both groups are renumbered.
    gate.refused.clear();
    bank1->SetLemmaSign(L"apple");
    logic->OnAttributeEdited(bank1, bank1, sign);
    EXPECT_EQ(apple->GetHomNum() + bank1->GetHomNum() + bank2->GetHomNum(), 1 + 2 + 3);
    std::vector<int> rows;
    for (zcEntry* e : {apple, bank1, bank2})
        logic->GetLBCurrentIndexes(e, rows);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    for (int row : rows)
        EXPECT_EQ(logic->GetModel().GetEntry(row)->GetHomNum(), row + 1) << "the rows follow the numbers";
}

// The attribute panels write the lemma sign themselves (marking and announcing the entry) and
// then hand over to the rest of the post-edit sequence: the entry is re-sorted and renumbered,
// its row moves, and quick search finds it by its new text.
struct PanelRenameCase
{
    const char* name;
    const wchar_t* from;
    const wchar_t* to;
    std::vector<std::wstring> rows;  // lemma sign and homonym number, in row order
};

class PanelRename : public SectionEntries, public testing::WithParamInterface<PanelRenameCase>
{
};

TEST_P(PanelRename, TheRenamedEntryIsResortedAndRenumbered)
{
    const PanelRenameCase& c = GetParam();
    logic->OnInsertNewLemma(Entry(en, L"bank"));
    logic->OnInsertNewLemma(Entry(en, L"bank"));
    zcEntry* e = E(c.from);
    logic->SetSelectedEntry(e->GetID(), true);
    zcAttribute* sign = doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    {
        zcDocumentWriteLock lock(doc.get());
        e->SetAttributeS(sign, c.to);
        e->SetChanged(true, true);
    }
    logic->OnAttributeWritten(e, e, sign);
    std::vector<std::wstring> rows;
    for (size_t i = 0; i < logic->GetModel().GetCount(); ++i) {
        zcEntry* row = logic->GetModel().GetEntry(static_cast<long>(i));
        rows.push_back(row->GetLemmaSignL() + (row->GetHomNum() ? L"#" + std::to_wstring(row->GetHomNum()) : L""));
    }
    EXPECT_EQ(rows, c.rows);
    for (int i = 0; i < en->GetNumEntries(); ++i)
        EXPECT_EQ(en->GetEntry(i)->GetLemmaSignL() +
                      (en->GetEntry(i)->GetHomNum() ? L"#" + std::to_wstring(en->GetEntry(i)->GetHomNum()) : L""),
                  c.rows[static_cast<size_t>(i)])
            << "the section has the rows' order";
    EXPECT_EQ(logic->GetSelectedEntry(), e);
    EXPECT_EQ(logic->GetModel().GetEntry(view.selected), e) << "the selected row follows the entry";
    logic->SelectBySearchString(c.to);
    EXPECT_EQ(logic->GetModel().GetEntry(view.selected)->GetLemmaSignL(), c.to) << "quick search finds the new text";
}

const PanelRenameCase kPanelRenames[] = {
    {"JoinsAHomonymGroup", L"cloud", L"bank", {L"apple", L"bank#1", L"bank#2", L"bank#3", L"bread", L"door", L"fire"}},
    {"LeavesItsPlace", L"apple", L"zebra", {L"bank#1", L"bank#2", L"bread", L"cloud", L"door", L"fire", L"zebra"}},
    {"LeavesAHomonymGroup", L"bank", L"cat", {L"apple", L"bank", L"bread", L"cat", L"cloud", L"door", L"fire"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelRename, testing::ValuesIn(kPanelRenames),
                         [](const auto& info) { return std::string(info.param.name); });

/// Passes entries whose lemma sign holds a letter, with one match on the entry node.
struct LetterFilter : zcFilter
{
    wchar_t letter;
    explicit LetterFilter(wchar_t l) : letter(l) {}
    const zGUID& GetGUID() const override
    {
        static const zGUID guid{};
        return guid;
    }
    std::wstring GetFilterString() override { return L"letter"; }
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights) override
    {
        auto* e = static_cast<zcEntry*>(node);
        if (e->GetLemmaSignL().find(letter) == std::wstring::npos)
            return false;
        if (highlights)
            highlights->push_back(zsHighlight(e, nullptr, 0, 1));
        return true;
    }
};

TEST_F(SectionEntries, NextFilterMatchGoesThroughTheRowsAndWrapsOnce)
{
    LetterFilter o(L'o');
    logic->SelectNextFilterMatch(&o, false);  // none selected: the first row, then the next match
    EXPECT_EQ(SelectedLemma(), L"cloud");
    logic->SelectNextFilterMatch(&o, false);
    EXPECT_EQ(SelectedLemma(), L"door");
    logic->SelectNextFilterMatch(&o, false);  // wraps from the last row
    EXPECT_EQ(SelectedLemma(), L"cloud");
    LetterFilter none(L'q');
    logic->SelectNextFilterMatch(&none, false);  // one round, then it stops
    EXPECT_EQ(SelectedLemma(), L"cloud");
    EXPECT_EQ(RowLemma(view.selected), L"cloud");
}

/// Passes entries with senses, one match on each sense node.
struct SenseFilter : zcFilter
{
    const zGUID& GetGUID() const override
    {
        static const zGUID guid{};
        return guid;
    }
    std::wstring GetFilterString() override { return L"senses"; }
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights) override
    {
        bool any = false;
        for (zcNode* child : node->GetChildren())
            if (child->IsElementNode() && child->GetElementTypeID() == ELEMID_SENSE) {
                any = true;
                if (highlights)
                    highlights->emplace_back(child, nullptr);
            }
        return any;
    }
};

TEST_F(SectionEntries, NextFilterMatchSelectsTheMatchedNodesInTurn)
{
    zcNode* first = Child(E(L"door"), ELEMID_SENSE);
    zcNode* second = Child(E(L"door"), ELEMID_SENSE);
    SenseFilter senses;
    logic->SelectNextFilterMatch(&senses, false);
    EXPECT_EQ(SelectedLemma(), L"door");
    EXPECT_EQ(logic->GetSelectedNode(), first);
    logic->SelectNextFilterMatch(&senses, false);  // the next match in the same entry
    EXPECT_EQ(logic->GetSelectedNode(), second);
    logic->SelectNextFilterMatch(&senses, false);  // none after it: round to the entry's first
    EXPECT_EQ(SelectedLemma(), L"door");
    EXPECT_EQ(logic->GetSelectedNode(), first);
}

TEST_F(SectionEntries, AFilteredListCountsMatchesAndAddsHiddenEntriesWhenAsked)
{
    LetterFilter o(L'o');
    logic->SetFilter(&o);
    logic->RebuildLemmaList();
    EXPECT_EQ(view.rows, 2u);  // cloud, door
    EXPECT_EQ(logic->GetEntriesPassed(), 2);
    EXPECT_EQ(logic->GetFilterMatches(), 2);
    // Selecting a hidden entry by ID adds its row and selects it.
    logic->SetSelectedEntry(E(L"fire")->GetID(), false);
    EXPECT_EQ(SelectedLemma(), L"fire");
    EXPECT_EQ(view.rows, 3u);
    EXPECT_EQ(logic->GetAddedSinceFilter(), 1);
    logic->EnsureEntryInLemmaList(E(L"apple"));
    logic->EnsureEntryInLemmaList(E(L"apple"));  // once
    EXPECT_EQ(view.rows, 4u);
    EXPECT_EQ(logic->GetAddedSinceFilter(), 2);
    // Many entries inserted at once: the filter goes and every entry has its row.
    Evt_LemmasInserted.Trigger(nullptr, en);
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(logic->GetFilter(), nullptr);
    // Without a filter every entry has its row already; an entry without one is not selected.
    logic->SetFilter(nullptr);
    logic->RebuildLemmaList();
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(logic->GetFilterMatches(), 0);
    logic->EnsureEntryInLemmaList(E(L"apple"));
    EXPECT_EQ(view.rows, 5u);
}

// The preview shows the entries under the selected one as the list has them: filtered and sorted.
TEST_F(SectionEntries, FollowingEntriesComeFromTheListRows)
{
    auto lemmas = [](const std::vector<zcEntry*>& entries) {
        std::wstring out;
        for (zcEntry* e : entries)
            out += e->GetLemmaSignL() + L" ";
        return out;
    };
    EXPECT_TRUE(logic->GetFollowingEntries(10).empty()) << "nothing selected";
    logic->SetSelectedEntry(E(L"bread")->GetID(), false);
    EXPECT_EQ(lemmas(logic->GetFollowingEntries(10)), L"cloud door fire ");
    EXPECT_EQ(lemmas(logic->GetFollowingEntries(2)), L"cloud door ");
    LetterFilter o(L'o');
    logic->SetFilter(&o);
    logic->RebuildLemmaList();
    logic->SetSelectedEntry(E(L"cloud")->GetID(), false);
    EXPECT_EQ(lemmas(logic->GetFollowingEntries(10)), L"door ") << "fire does not pass the filter";
    logic->SetFilter(nullptr);
    logic->RebuildLemmaList();
}

TEST_F(SectionEntries, SwappingTwoRowsLeavesTheOthersAndFallsBackForSeveralRows)
{
    zcEntry* bread = E(L"bread");
    zcEntry* cloud = E(L"cloud");
    logic->SwapLemmasInList(bread, cloud);
    EXPECT_EQ(RowLemma(0), L"apple");
    EXPECT_EQ(RowLemma(1), L"cloud");
    EXPECT_EQ(RowLemma(2), L"bread");
    EXPECT_EQ(RowLemma(3), L"door");
    std::vector<int> rows;
    logic->GetLBCurrentIndexes(bread, rows);
    EXPECT_EQ(rows, (std::vector<int>{2}));

    // Indexed by an attribute with two rows for one entry: both entries are updated instead.
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    for (const wchar_t* v : {L"m", L"n"})
        Child(bread, ELEMID_SENSE)->SetAttributeDisplayByString(key, v);
    logic->OnIndexBy(key);
    logic->SwapLemmasInList(bread, cloud);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(bread), 2u);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(cloud), 1u);
}

TEST_F(SectionEntries, EditingTheSortByValueOfTheSelectedRowMovesTheSelectionWithIt)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    zcEntry* door = E(L"door");
    zcNode* first = Child(door, ELEMID_SENSE);
    first->SetAttributeDisplayByString(key, L"a");
    Child(door, ELEMID_SENSE)->SetAttributeDisplayByString(key, L"b");
    logic->OnIndexBy(key);
    ASSERT_EQ(view.rows, 6u);  // "-" x4, "a", "b"
    view.SelectRow(logic->GetModel().FindRow(door, first));  // a click on the row of "a"
    logic->SetSelectedNode(first, true);
    const int listEvents = view.listEvents;
    first->SetAttributeDisplayByString(key, L"z");
    logic->OnAttributeEdited(door, first, key);
    EXPECT_EQ(logic->GetModel().GetText(5), L"z");
    EXPECT_EQ(view.selected, 5);
    EXPECT_GT(view.listEvents, listEvents);
    EXPECT_EQ(logic->GetSelectedNode(), first);  // the selection followed without a new selection
}

TEST_F(SectionEntries, ANodeAddedToAnIndexedListGetsItsRowSelected)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    zcEntry* cloud = E(L"cloud");
    logic->OnIndexBy(key);
    logic->SetSelectedEntry(cloud->GetID(), false);
    zcNode* sense = Child(cloud, ELEMID_SENSE);
    sense->SetAttributeDisplayByString(key, L"zz");
    logic->OnNodeAdded(sense);
    EXPECT_EQ(logic->GetModel().CountRowsOfEntry(cloud), 1u);  // the new value's row, no "-"
    EXPECT_EQ(view.rows, 5u);
    EXPECT_EQ(logic->GetModel().GetText(view.selected), L"zz");
    EXPECT_TRUE(cloud->HasChanged());
}

TEST_F(SectionEntries, NodeSelectionSelectsTheEntryFirst)
{
    zcEntry* fire = E(L"fire");
    zcNode* sense = Child(fire, ELEMID_SENSE);
    EXPECT_TRUE(logic->SetNodeSelection(fire, sense, 0, false, false));
    EXPECT_EQ(logic->GetSelectedEntry(), fire);
    EXPECT_EQ(logic->GetSelectedNode(), sense);
    EXPECT_EQ(RowLemma(view.selected), L"fire");
}

TEST_F(SectionEntries, AnEditedSenseMovesAmongItsEqualElementSiblingsOnly)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    zcEntry* apple = E(L"apple");
    auto sense = [&](const wchar_t* v) {
        zcNode* s = Child(apple, ELEMID_SENSE);
        s->SetAttributeDisplayByString(key, v);
        return s;
    };
    zcNode* b = sense(L"b");
    zcNode* d = sense(L"d");
    zcNode* other = Child(apple, ELEMID_REFERENCES);  // another element stops the move
    zcNode* f = sense(L"f");
    zcAutoSortManager manager;
    manager.GetAutoSortConfig(en)->AddElementCmp(senseE, new zcNodeCmpAttr(key, en->GetSectionSort()));
    logic->SetAutoSortManager(&manager);
    // "d" edited to "a": before "b".
    d->SetAttributeDisplayByString(key, L"a");
    logic->OnAttributeEdited(apple, d, key);
    EXPECT_EQ(apple->GetChild(0), d);
    EXPECT_EQ(apple->GetChild(1), b);
    // "b" edited to "z": after "d"... but not past the other element.
    b->SetAttributeDisplayByString(key, L"z");
    logic->OnAttributeEdited(apple, b, key);
    EXPECT_EQ(apple->GetChild(1), b);
    EXPECT_EQ(apple->GetChild(2), other);
    EXPECT_EQ(apple->GetChild(3), f);
    // An equal value does not move.
    f->SetAttributeDisplayByString(key, L"z");
    logic->OnAttributeEdited(apple, f, key);
    EXPECT_EQ(apple->GetChild(3), f);
}

TEST_F(SectionEntries, TheDocumentsOwnAutomaticSortingMovesAnEditedNode)
{
    zcElement* senseE = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* key = NewAttr(senseE, L"Key");
    zcEntry* apple = E(L"apple");
    zcNode* b = Child(apple, ELEMID_SENSE);
    b->SetAttributeDisplayByString(key, L"b");
    zcNode* c = Child(apple, ELEMID_SENSE);
    c->SetAttributeDisplayByString(key, L"c");
    zDocumentAutoSortManager(doc.get(), true)->GetAutoSortConfig(en)->AddElementCmp(senseE, new zcNodeCmpAttr(key, en->GetSectionSort()));
    c->SetAttributeDisplayByString(key, L"a");
    logic->OnAttributeEdited(apple, c, key);
    zForgetDocumentAutoSort(doc.get());
    EXPECT_EQ(apple->GetChild(0), c);
    EXPECT_EQ(apple->GetChild(1), b);
}

TEST_F(SectionEntries, TwoSavesBeforeTheIdlePassGiveOneUIPass)
{
    logic->OnEntryModified(E(L"cloud"));
    EXPECT_EQ(logic->GetModifiedEntries().size(), 1u);
    EXPECT_FALSE(logic->HandlePendingSave());
    logic->OnDocumentSaved();
    logic->OnDocumentSaved();
    EXPECT_TRUE(logic->HandlePendingSave());
    EXPECT_FALSE(logic->HandlePendingSave());
    EXPECT_TRUE(logic->GetModifiedEntries().empty());
}

TEST_F(SectionEntries, ACheckOutControllerThatAppearsLaterIsFollowed)
{
    // Subscribed at the first event after the controller appeared.
    g_CheckoutControllers.Set(doc.get(), &gate);
    Evt_EntryChanged.Trigger(nullptr, E(L"apple"));
    gate.Notify(zcCheckoutController::NOTIFY_MODIFIED, E(L"door"));
    EXPECT_EQ(logic->GetModifiedEntries().count(E(L"door")), 1u);
    logic.reset();  // unsubscribes before the controller goes
    g_CheckoutControllers.Remove(doc.get());
}
} // namespace

namespace
{
/// Small synthetic TMX, XLIFF and generic XML documents until their importers land.
class DocumentRows : public ::testing::Test
{
protected:
    void Make(const wchar_t* type)
    {
        doc.CreateDoc(type);
        int id = 200;
        for (const wchar_t* name : {L"root", L"tu", L"tuv", L"seg", L"file", L"body", L"trans-unit", L"source"})
            elems[name] = AddElement(&doc, name, NODE_NODE, id++, ELEMENTFLAG_PCDATA);
        AddElementAttribute(&doc, elems[L"tuv"], L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 300, 0);
        AddElementAttribute(&doc, elems[L"file"], L"original", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 302, 0);
        root = doc.AllocateElement(elems[L"root"]);
        doc.SetDocumentRoot(root);
    }
    zcNode* Node(const wchar_t* elem, zcNode* parent, const wchar_t* text = nullptr)
    {
        zcNode* n = doc.AllocateElement(elems[elem]);
        if (text)
            n->AddChildLast(doc.AllocateTextNodeWithValue(text));
        parent->AddChildLast(n);
        return n;
    }
    std::vector<std::wstring> Texts(const zcEntryListModel& m)
    {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < m.GetCount(); ++i)
            out.push_back(m.GetText(static_cast<long>(i)));
        return out;
    }
    zcDocument doc;
    zcNode* root = nullptr;
    std::map<std::wstring, zcElement*> elems;
    RecordingView view;
};

TEST_F(DocumentRows, TMXUnitsHaveOneRowEachInTheChosenLanguage)
{
    Make(L"TMX");
    for (const wchar_t* de : {L"Ufer", static_cast<const wchar_t*>(nullptr)}) {
        zcNode* tu = Node(L"tu", root);
        zcNode* en = Node(L"tuv", tu);
        en->SetAttributeSByID(300, L"en");
        Node(L"seg", en, L"bank");
        if (de) {
            zcNode* tuvDe = Node(L"tuv", tu);
            tuvDe->SetAttributeSByID(300, L"de");
            Node(L"seg", tuvDe, de);
        }
    }
    zcSectionEntries entries(&doc, root, &g_owner, &view);
    view.logic = &entries;
    entries.SetIndexByLanguage(L"de");
    entries.RebuildLemmaList();
    ASSERT_EQ(entries.GetModel().GetCount(), 2u);
    EXPECT_EQ(entries.GetModel().GetText(0), L"Ufer");
    EXPECT_EQ(entries.GetModel().GetText(1), L"");  // no segment in that language: still a row
    EXPECT_EQ(entries.GetModel().GetNode(1), root->GetChild(1));
    entries.SetIndexByLanguage(L"");
    entries.RebuildLemmaList();
    EXPECT_EQ(Texts(entries.GetModel()), (std::vector<std::wstring>{L"", L""}));
    // Selecting a row selects its unit; there is no selected entry.
    view.SelectRow(0);
    EXPECT_EQ(entries.GetSelectedNode(), root->GetChild(0));
    EXPECT_EQ(entries.GetSelectedEntry(), nullptr);
    // Typing does nothing in a document without language sections.
    EXPECT_EQ(entries.SelectBySearchString(L"bank"), -1);
}

TEST_F(DocumentRows, XLIFFFilesAreFollowedByTheirSources)
{
    Make(L"XLIFF");
    zcNode* file = Node(L"file", root);
    file->SetAttributeSByID(302, L"a.txt");
    zcNode* body = Node(L"body", file);
    for (const wchar_t* text : {L"one", L"two"})
        Node(L"source", Node(L"trans-unit", body), text);
    zcSectionEntries entries(&doc, root, &g_owner, &view);
    entries.RebuildLemmaList();
    EXPECT_EQ(Texts(entries.GetModel()), (std::vector<std::wstring>{L"a.txt", L"one", L"two"}));
    EXPECT_EQ(entries.GetModel().GetNode(1), body->GetChild(0));  // a source's unit is its parent

    // Without a file element: every source gets a row.
    root->RemoveChild(file);
    file->RemoveChild(body);
    root->AddChildLast(body);
    delete file;
    entries.RebuildLemmaList();
    EXPECT_EQ(Texts(entries.GetModel()), (std::vector<std::wstring>{L"one", L"two"}));
}

TEST_F(DocumentRows, GenericXMLRowsForEveryElementAndNewOnesAtTheirDocumentPlace)
{
    Make(L"XML");
    zcNode* a = Node(L"body", root, L"A");
    Node(L"body", root, L"C");
    zcSectionEntries entries(&doc, root, &g_owner, &view);
    entries.RebuildLemmaList();
    ASSERT_EQ(entries.GetModel().GetCount(), 2u);
    EXPECT_EQ(entries.GetEntriesPassed(), 2);
    EXPECT_EQ(entries.GetModel().GetNode(0), a);
    // A new node goes in at its place in the document, not sorted, and is not selected.
    zcNode* b = doc.AllocateElement(elems[L"body"]);
    b->AddChildLast(doc.AllocateTextNodeWithValue(L"Z"));
    root->InsertChild(1, b);
    entries.OnInsertNewLemma(b);
    EXPECT_EQ(entries.GetModel().GetNode(1), b);
    EXPECT_EQ(entries.GetSelectedNode(), nullptr);
}
// The selected entry receives many entries as sub-entries in one run: its panel and tree are
// rebuilt once when the run ends, not once per entry (each rebuild costs the grown entry).
TEST_F(SectionEntries, ManyEntriesPastedAsSubentriesRebuildTheSelectedTargetOnce)
{
    std::vector<zcEntry*> sources;
    for (int i = 0; i < 300; ++i)
        sources.push_back(Entry(en, (L"s" + std::to_wstring(i)).c_str()));
    logic->RebuildLemmaList();
    logic->SetSelectedEntry(static_cast<unsigned>(E(L"apple")->GetID()), true);
    view.panelRebuilds = 0;
    CQuietFrame frame;
    CDocController controller;
    controller.Init(&frame, doc.get());
    EXPECT_EQ(controller.DoPasteEntriesAsSubentries(E(L"apple"), sources, false), 300);
    controller.Cleanup();
    EXPECT_EQ(view.panelRebuilds, 1);
    EXPECT_EQ(E(L"apple")->GetNumChildrenOfClassType(NODE_SUBENTRY), 300);
    EXPECT_EQ(logic->GetModel().GetCount(), 5u) << "the moved entries left the list";
    EXPECT_EQ(SelectedLemma(), L"apple");
}

TEST_F(SectionEntries, AnEditedTranslationEquivalentFieldRebuildsTheLinkedView)
{
    // The section's equivalents are taken to be one attribute of the entry element here.
    zcElement* entryType = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    ASSERT_TRUE(entryType && entryType->GetNumAttributes() > 1);
    zcAttribute* field = entryType->GetAttribute(0);
    zcAttribute* other = entryType->GetAttribute(1);
    en->m_aTEDesc = {zcAttributeDesc(ELEMID_ENTRY, field->GetID())};
    zcNode* te = E(L"door");
    const struct
    {
        zcNode* node;
        zcAttribute* attribute;
        int rebuilds;
    } cases[] = {
        {te, field, 1},           // a field of the section's equivalents
        {te, other, 0},           // any other field
        {te, nullptr, 0},         // nothing named
        {nullptr, field, 0},
    };
    for (const auto& c : cases) {
        const int before = view.linkedRebuilds;
        logic->OnAttributeEdited_CheckIfTEEdited(c.node, c.attribute);
        EXPECT_EQ(view.linkedRebuilds - before, c.rebuilds) << (c.node ? "node" : "no node") << (c.attribute ? " attribute" : "");
    }
}

}  // namespace
