// Tag commands and tagged deletion over stand-in section windows that show real entries of a
// real document: deletion goes through the edit gate and the document, the progress object is
// the test's and can cancel, the message box records and answers.
#include "editor/control/tagcommands.h"

#include <gtest/gtest.h>

#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/settingsdialogs.h"
#include "quendle/model/references.h"
#include "quendle/runtime/progress.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// A section window as the tag commands see it: its rows are nodes of the document (those
/// deleted meanwhile drop out, as the entry list's rows do), its tags a set of IDs.
struct FakeSection : zcSectionSettingsTarget, zcTagCommandTarget
{
    zcDocument* doc = nullptr;
    // Stored as IDs and not as pointers, because rows may be deleted while the section still lists
    // them.
    std::vector<moID> rowIDs;
    std::set<moID> tags;
    bool selected = false;
    std::vector<std::string> calls;
    int rowRepaints = 0, previewRefreshes = 0;
    int section = 0;  ///< the index of the section it shows

    void ApplySettingsChange_AttributesWindow() override {}
    void ApplySettingsChange_Preview() override {}
    void ApplySettingsChange_TreeView() override {}
    void RefreshWholeWindow() override {}
    int GetSectionIndex() const override { return section; }

    zcDocument* GetTagDocument() const override { return doc; }
    // Looks each ID up again on every call and leaves out those the document no longer knows, so
    // callers receive existing nodes in row order.
    std::vector<zcNode*> GetTagRowNodes() const override
    {
        std::vector<zcNode*> rows;
        for (moID id : rowIDs)
            if (zcNode* node = doc->FindNodeByID(id))
                rows.push_back(node);
        return rows;
    }
    bool HasSelectedEntryForTags() const override { return selected; }
    bool IsTagged(const zcNode* node) const override { return node && tags.count(node->GetID()); }
    // Tags what the list shows at the moment and adds to the tags already there; an entry without
    // a row is not reached.
    void TagAllRows() override
    {
        calls.push_back("tagall");
        for (zcNode* node : GetTagRowNodes())
            tags.insert(node->GetID());
    }
    bool TagRangeToSelectedEntry() override
    {
        calls.push_back("range");
        return true;
    }
    void ClearAllTags() override
    {
        calls.push_back("clear");
        tags.clear();
    }
    void InvertTagged() override { calls.push_back("invert"); }
    void FilterTagged() override { calls.push_back("filter"); }
    // Counts each request as a row repaint, and as a preview refresh only if asked for: the bool
    // adds 1 or 0.
    void RequestTagRefresh(bool preview) override
    {
        ++rowRepaints;
        previewRefreshes += preview;
    }
    // Hands over to the real batch deletion with itself as the section, so the gate and the
    // document take part as they would with a real window.
    bool DeleteEntryInBatch(zcEntry* entry) override { return zDeleteEntryInBatch(doc, entry, this); }

    // Adds a row and, if wanted, its tag. A tagged entry that a filter hides is made by putting
    // its ID into the tags directly, without a row.
    void Show(zcNode* node, bool tagged)
    {
        rowIDs.push_back(node->GetID());
        if (tagged)
            tags.insert(node->GetID());
    }
};

/// Answers Update with false from the given position on (every update is due).
struct CancellingProgress : zcProgress
{
    // The first position that is answered with false: 0 cancels before anything is deleted, 1
    // after the first deletion.
    int cancelFrom;
    int inits = 0;
    std::vector<int> positions;
    std::vector<std::wstring> texts;
    explicit CancellingProgress(int from) : cancelFrom(from) {}
    // Stores the text but no position, so the first text is the one shown before any update.
    void Init(const std::wstring&, const std::wstring& text, int, int) override
    {
        ++inits;
        texts.push_back(text);
    }
    // The position is recorded before the answer is given, so the one that cancels appears in the
    // list as well.
    bool Update(int pos, const std::wstring& text) override
    {
        positions.push_back(pos);
        texts.push_back(text);
        return pos < cancelFrom;
    }
    bool ShouldUpdate() override { return true; }
};

// Two sections share one document, both empty at first; each test fills them with rows and tags.
// Deletions are then checked in the document, and questions and notices in the recorded messages.
class TaggedDeletion : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        section.doc = doc.get();
        other.doc = doc.get();
        doc->ClearDirty();
    }
    void TearDown() override
    {
        // One test closes the edit gate, which is set through a free function and not held by the
        // fixture. It is opened again here so that later tests can edit.
        zSetEditGateClosed(false);
        EditingTest::TearDown();
    }
    // A negative index means that the language no longer contains the entry.
    bool Exists(zcEntry* e, zcLanguage* lang) { return lang->FindLemmaIndex(e) >= 0; }

    FakeSection section, other;
};
} // namespace

TEST_F(TaggedDeletion, CancelAfterTheFirstOfThreeKeepsTheOtherTwoAndReportsTheOne)
{
    zcEntry* a = Entry(en, L"apple");
    zcEntry* b = Entry(en, L"bread");
    zcEntry* c = Entry(en, L"cloud");
    // Creating the entries after the set-up changes the document again, so the dirty state is
    // cleared once more before the deletion.
    doc->ClearDirty();
    for (zcEntry* e : {a, b, c})
        section.Show(e, true);
    // Position 0 is allowed and one entry goes; position 1 is refused, so the other two stay.
    CancellingProgress progress(1);
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, &progress);
    EXPECT_TRUE(result.bCancelled);
    EXPECT_EQ(result.nTagged, 3);
    EXPECT_EQ(result.nDeleted, 1);
    EXPECT_EQ(en->GetNumEntries(), 2);
    // The set is ordered by address: whichever went first, exactly one is gone.
    EXPECT_EQ(int(!doc->FindNodeByID(section.rowIDs[0])) + int(!doc->FindNodeByID(section.rowIDs[1])) +
                  int(!doc->FindNodeByID(section.rowIDs[2])),
              1);
    EXPECT_TRUE(doc->IsDirty());
    // Asked once, then told what was deleted.
    ASSERT_EQ(box.messages.size(), 2u);
    EXPECT_EQ(box.messages[0], zTranslate("GENERIC_CONFIRM_DANGEROUS"));
    EXPECT_NE(box.messages[1].find(L"1 of 3"), std::wstring::npos) << box.messages[1];
    // The starting text shows no progress out of three, followed by 42 blanks that are part of the
    // expected string.
    EXPECT_EQ(progress.texts.front(), L"[0/3]" + std::wstring(42, L' '));
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1}));
}

TEST_F(TaggedDeletion, CancelBeforeAnyDeletionLeavesTheDocumentClean)
{
    for (const wchar_t* w : {L"apple", L"bread"})
        section.Show(Entry(en, w), true);
    doc->ClearDirty();
    // The very first update already says no. The update therefore has to come before the deletion
    // it stands for, or one entry would be lost.
    CancellingProgress progress(0);
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, &progress);
    EXPECT_TRUE(result.bCancelled);
    EXPECT_EQ(result.nDeleted, 0);
    EXPECT_EQ(en->GetNumEntries(), 2);
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(TaggedDeletion, CancelEndsTheWholeBatchNotOnlyTheSection)
{
    for (const wchar_t* w : {L"apple", L"bread"})
        section.Show(Entry(en, w), true);
    for (const wchar_t* w : {L"appel", L"brood"})
        other.Show(Entry(af, w), true);
    CancellingProgress progress(1);
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section, &other}, &progress);
    EXPECT_EQ(result.nDeleted, 1);
    // The cancel came while the first section was being worked on. The second must not be started,
    // so both Afrikaans entries remain.
    EXPECT_EQ(af->GetNumEntries(), 2);
    // One progress serves the batch as a whole; it is not started again for each section.
    EXPECT_EQ(progress.inits, 1);
}

TEST_F(TaggedDeletion, OnlyTaggedRowsTheListsShowAreDeletedInEverySection)
{
    zcEntry* shownTagged = Entry(en, L"apple");
    zcEntry* shownUntagged = Entry(en, L"bread");
    zcEntry* hiddenTagged = Entry(en, L"cloud");  // tagged, but a filter hides its row
    zcEntry* otherTagged = Entry(af, L"appel");
    section.Show(shownTagged, true);
    section.Show(shownUntagged, false);
    // The tag is set without a row. The entry is then neither counted as tagged nor deleted, which
    // keeps a user from losing entries that the list does not show.
    section.tags.insert(hiddenTagged->GetID());
    other.Show(otherTagged, true);
    // The progress may be null; the batch then runs to its end, as nothing can cancel it.
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section, &other}, nullptr);
    EXPECT_FALSE(result.bCancelled);
    EXPECT_EQ(result.nTagged, 2);
    EXPECT_EQ(result.nDeleted, 2);
    EXPECT_FALSE(Exists(shownTagged, en) || Exists(otherTagged, af));
    EXPECT_TRUE(Exists(shownUntagged, en) && Exists(hiddenTagged, en));
    // Two rows and one deletion, but a single preview refresh for the section.
    EXPECT_EQ(section.previewRefreshes, 1);
    EXPECT_EQ(box.messages.size(), 1u);  // the question only
}

TEST_F(TaggedDeletion, NothingTaggedSaysSoAndAsksNothing)
{
    section.Show(Entry(en, L"apple"), false);
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, nullptr);
    EXPECT_EQ(result.nTagged, 0);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_EQ(box.messages[0], zTranslate("MESSAGE_NOTHING_TO_DO"));
    // The one message is a notice, so the result must not claim that the user was asked.
    EXPECT_FALSE(result.bAsked);
}

TEST_F(TaggedDeletion, UnattendedRunsWithoutQuestionsAndSaysNothing)
{
    // Without user interaction the deletion goes ahead as if confirmed, and the notice for an
    // empty selection is left out too.
    zApp()->SetNoUserInteraction(true);
    section.Show(Entry(en, L"apple"), true);
    EXPECT_EQ(zDeleteTaggedEntries(doc.get(), {&section}, nullptr).nDeleted, 1);
    FakeSection empty;
    empty.doc = doc.get();
    EXPECT_EQ(zDeleteTaggedEntries(doc.get(), {&empty}, nullptr).nTagged, 0);
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(TaggedDeletion, ANoToTheQuestionDeletesNothing)
{
    section.Show(Entry(en, L"apple"), true);
    doc->ClearDirty();
    // The message box gives this answer to the confirmation, which must stop the batch before it
    // touches the document.
    box.answer = wxNO;
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, nullptr);
    EXPECT_EQ(result.nDeleted, 0);
    EXPECT_EQ(en->GetNumEntries(), 1);
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(TaggedDeletion, WithoutTheDeleteRightNothingHappensSilently)
{
    section.Show(Entry(en, L"apple"), true);
    zSetEditGateClosed(true);  // as in the reader
    EXPECT_EQ(zDeleteTaggedEntries(doc.get(), {&section}, nullptr).nDeleted, 0);
    EXPECT_EQ(en->GetNumEntries(), 1);
    // The refusal comes before the confirmation; otherwise the user would be asked about a
    // deletion that cannot happen.
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(TaggedDeletion, RefusedCheckOutsAreSkippedAndSubNodesGoThroughTheGate)
{
    UseDriver(true);
    zcEntry* kept = Entry(en, L"apple");
    zcEntry* gone = Entry(en, L"bread");
    zcEntry* holder = EntryWithTEs(en, L"cloud", {L"wolk"});
    zcNode* sense = holder->GetChild(0);
    // A refused check-out affects this entry alone. The batch counts it as skipped and goes on
    // with the other rows.
    gate.refused.insert(kept);
    doc->ClearDirty();
    section.Show(kept, true);
    section.Show(gone, true);
    section.Show(sense, true);  // a sub-node shown as a row
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, nullptr);
    // Three rows are tagged: bread and the sense are deleted, which makes 2, and the refused apple
    // is the 1 skipped.
    EXPECT_EQ(result.nDeleted, 2);
    EXPECT_EQ(result.nSkipped, 1);
    EXPECT_TRUE(Exists(kept, en));
    EXPECT_FALSE(Exists(gone, en));
    // The sense was the holder's only child. The holder itself stays and is marked changed, since
    // a part of it was removed.
    EXPECT_EQ(holder->GetNumChildren(), 0);
    EXPECT_TRUE(holder->HasChanged());
    EXPECT_TRUE(gate.asked.count(sense));
}

TEST_F(TaggedDeletion, AnEntryDeletedElsewhereDuringTheBatchIsSkipped)
{
    zcEntry* a = Entry(en, L"apple");
    zcEntry* b = Entry(en, L"bread");
    section.Show(a, true);
    section.Show(b, true);
    // Whichever entry comes first takes the other one with it (another user's deletion).
    struct RemoteDeleter : zcProgress
    {
        zcDocument* doc;
        zcEntry *a, *b;
        void Init(const std::wstring&, const std::wstring&, int, int) override {}
        bool Update(int pos, const std::wstring&) override
        {
            // Position 1 is reached after the first deletion. The entry still in the document is
            // removed here, and the update answers true, so the batch comes to an entry that is
            // already gone.
            if (pos == 1) {
                zcEntry* victim = doc->FindNodeByID(a->GetID()) ? a : b;
                zDeleteEntryInBatch(doc, victim, nullptr);
            }
            return true;
        }
        bool ShouldUpdate() override { return true; }
    } deleter;
    deleter.doc = doc.get();
    deleter.a = a;
    deleter.b = b;
    const zsTaggedDeletion result = zDeleteTaggedEntries(doc.get(), {&section}, &deleter);
    EXPECT_EQ(result.nDeleted, 1);
    // The batch counts only its own deletion. The vanished entry is a skip, not a second deletion
    // or a failure, though the language ends up empty.
    EXPECT_EQ(result.nSkipped, 1);
    EXPECT_EQ(en->GetNumEntries(), 0);
}

TEST(SectionCommands, EachKindAndItsRefreshes)
{
    struct Case
    {
        int kind;
        bool selected;
        const char* call;  // null: nothing
        int rowRepaints, previewRefreshes;
    };
    // Kind 1 needs a selected entry to tag up to and does nothing without one. Inverting repaints
    // the rows but leaves the preview, filtering requests no refresh here, and 5 is the first
    // number past the known kinds.
    const Case cases[] = {
        {0, false, "tagall", 1, 1}, {1, true, "range", 1, 1},   {1, false, nullptr, 0, 0}, {2, false, "clear", 1, 1},
        {3, false, "invert", 1, 0}, {4, false, "filter", 0, 0}, {5, false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new section for each case, so calls and counters start at zero. It has no document,
        // which does no harm as it has no rows to look up either.
        FakeSection s;
        s.selected = c.selected;
        zDoSectionCommand(&s, c.kind);
        EXPECT_EQ(s.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(s.rowRepaints, c.rowRepaints);
        EXPECT_EQ(s.previewRefreshes, c.previewRefreshes);
    }
    zDoSectionCommand(nullptr, 0);  // a null window does nothing
}

namespace
{
// Offers the sections through the settings targets alone. The list of real section windows is
// empty, so the controller has to find the fakes through that interface.
class TwoWindowFrame : public zcControllerFrame
{
public:
    std::vector<zcSectionSettingsTarget*> windows;
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = h = 100; }
    void ShowHelp(const std::wstring&) override {}
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {}; }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return windows; }
    unsigned GetWindowListCount() const override { return static_cast<unsigned>(windows.size()); }
    bool HasTabs() const override { return false; }
    CSectionWindow* GetSelectedSectionWindow() const override { return nullptr; }
    CSectionWindow* FindSectionWindowForNode(zcNode*) const override { return nullptr; }
    void PostMenuCommand(int) override {}
    void ApplyToolbarIconSizes(bool) override {}
    void OpenBrowserWindow(const std::wstring&) override {}
    bool IsLowPowerMode() const override { return false; }
    void ToggleLowPowerMode() override {}
};
} // namespace

TEST_F(TaggedDeletion, TagCommandsReachAllSectionsOrTheSelectedOne)
{
    CController controller;
    TwoWindowFrame frame;
    frame.windows = {&section, &other};
    other.section = 1;
    section.Show(Entry(en, L"apple"), false);
    other.Show(Entry(af, L"appel"), false);
    controller.SetFrame(&frame);
    // Selects the section that other shows; the "current section" commands below go by this
    // number.
    zZedraApp()->nSelectedSection = 1;

    controller.DoTagCommand(0);  // tag all, every section
    EXPECT_EQ(section.tags.size(), 1u);
    EXPECT_EQ(other.tags.size(), 1u);
    // In the numbers used here, 5 more than a section command's kind limits it to the current
    // section: 7 is kind 2, clear, and 5 is kind 0, tag all.
    controller.DoTagCommand(7);  // clear, current section only
    EXPECT_EQ(section.tags.size(), 1u);
    EXPECT_TRUE(other.tags.empty());
    controller.DoTagCommand(10);  // no such command
    // Still just the first "tagall": neither the command for the other section nor the unknown
    // number reached this one.
    EXPECT_EQ(section.calls.size(), 1u);

    // Swapped windows: the list's first window shows the second section. "Current section" is the
    // selected section's window, wherever it stands in the list.
    frame.windows = {&other, &section};
    controller.DoTagCommand(5);  // tag all, current section
    // The tag in other is new, since it had been cleared. Had the command gone by list position,
    // it would have reached section instead and left other without tags.
    EXPECT_TRUE(section.tags.size() == 1u && other.tags.size() == 1u);
    zZedraApp()->nSelectedSection = 0;
    controller.DoTagCommand(7);
    EXPECT_TRUE(section.tags.empty());
    EXPECT_EQ(other.tags.size(), 1u);
    zZedraApp()->nSelectedSection = 2;  // no window shows it: nothing
    controller.DoTagCommand(7);
    EXPECT_EQ(other.tags.size(), 1u);

    zApp()->AppSetDoc(nullptr);  // no document: nothing
    // With a document this would clear the tags of every section, so the tag that remains shows
    // that the command was dropped.
    controller.DoTagCommand(2);
    EXPECT_EQ(other.tags.size(), 1u);
    zZedraApp()->nSelectedSection = -1;
    // The frame is declared after the controller and thus destroyed before it, so it is detached
    // while it still exists.
    controller.SetFrame(nullptr);
}

TEST_F(TaggedDeletion, ABatchDeletionRemovesReferencesToTheEntryAndRenumbersItsHomonyms)
{
    UseDriver(true);
    zcEntry* bank1 = Entry(en, L"bank");
    zcEntry* bank2 = Entry(en, L"bank");
    bank1->SetHomNum(1);
    bank2->SetHomNum(2);
    zcEntry* river = Entry(en, L"river");
    auto* refs = static_cast<zcReferences*>(Child(river, ELEMID_REFERENCES));
    // Links river to the entry about to be deleted, so deleting that entry means changing river as
    // well, and river has to pass the gate too.
    refs->AddRefEntry(bank1, 0);
    doc->MarkReferencesStale();
    river->SetChanged(false, false);

    gate.refused.insert(river);  // the referring entry is checked out elsewhere: nothing changes
    // The refusal concerns river and not the entry to delete, yet the whole deletion is called
    // off. All three entries and the reference are still there.
    EXPECT_FALSE(zDeleteEntryInBatch(doc.get(), bank1, nullptr));
    EXPECT_TRUE(refs->HasRefEntry(bank1->GetID()));
    EXPECT_EQ(en->GetNumEntries(), 3);

    gate.refused.clear();
    EXPECT_TRUE(zDeleteEntryInBatch(doc.get(), bank1, nullptr));
    EXPECT_EQ(river->GetNthChildOfClassType(NODE_REFERENCES, 0), nullptr)
        << "the reference to the deleted entry goes, and its node with it";
    EXPECT_TRUE(river->HasChanged());
    // The number goes from 2 to 0 and not to 1, as a word without homonyms carries none.
    EXPECT_EQ(bank2->GetHomNum(), 0);  // the one left loses its number
    EXPECT_TRUE(bank2->HasChanged());
}
