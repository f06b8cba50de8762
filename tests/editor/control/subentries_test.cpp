// Promote, demote and paste as sub-entries on a small dictionary, with the questions answered by
// a recording message box and, for the multi-user cases, a check-out controller of the core
// whose storage driver refuses entries or deletes an entry while a check-out is asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "editor/control/doccontroller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/subentries.h"
#include "interfaces_fixture.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/checkout.h"
#include "quendle/model/references.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

// Records every question and answers from a script (Yes once the script runs out).
struct SBox : zcMessageBoxPresenter
{
    std::vector<std::wstring> asked;
    std::vector<int> answers;
    std::function<void()> whileAsking;  // runs once while the next question is up
    const zcDocument* doc = nullptr;
    bool askedUnderLock = false;  // a question came while the document's write lock was held
    int Show(const wxString& m, const wxString&, long, wxWindow*) override
    {
        // The question and the state of the lock are recorded before the callback runs, because
        // the callback may take the write lock itself and would blur the result.
        asked.push_back(m.ToStdWstring());
        askedUnderLock = askedUnderLock || (doc && doc->LockedForWriting());
        // The member is cleared before the function runs, so neither a question raised from inside
        // it nor a later one starts it again. The local copy keeps the function alive while it is
        // running.
        if (whileAsking) {
            auto run = whileAsking;
            whileAsking = nullptr;
            run();
        }
        // Answers are taken from the front, one for each question: with Yes and No in the list,
        // the second question gets No and every one after it gets Yes.
        if (answers.empty())
            return wxYES;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool PostToGUIThread(std::function<void()>) override { return false; }
};

// A storage driver of a multi-user document: refuses the entries in `refused`, and while the
// check-out of `trigger` is asked, runs `during` (another user deleting an entry).
struct SSharedDriver : zcIO
{
    std::set<zcNode*> refused;
    zcNode* trigger = nullptr;
    std::function<void()> during;
    std::vector<zcNode*> asked;
    bool loadAllResult = true;
    bool checkedOutUnderLock = false;
    bool RequestCheckout(zcNode* node, zcCheckout*, zeChangedStatus* status) override
    {
        // Each request is noted in the order of arrival, whether it is refused or not, so the
        // front of the list is the node that was checked out first.
        asked.push_back(node);
        checkedOutUnderLock = checkedOutUnderLock || (GetDoc() && GetDoc()->LockedForWriting());
        // Runs once, on the request for the trigger, and before the answer is given. The change it
        // makes thus happens while the operation under test is still waiting for this check-out.
        if (node == trigger && during) {
            auto run = during;
            during = nullptr;
            run();
        }
        // The status pointer may be null. A refused node is reported as changed elsewhere and the
        // call returns false; for all others the status is none and the result is true.
        if (status)
            *status = refused.count(node) ? CHANGEDSTATUS_CHANGEDELSEWHERE : CHANGEDSTATUS_NONE;
        return !refused.count(node);
    }
    // Loads nothing and answers as the test has set it. Both flags are cleared, so a false result
    // means a failed load and neither a cancel nor an invalidated section.
    bool LoadAll(zcLanguage*, bool, zcNode*, bool& cancelled, bool& invalidated) override
    {
        cancelled = invalidated = false;
        return loadAllResult;
    }
};

class Subentries : public ::testing::Test
{
protected:
    // Declared before the controller and the message box, which refer to its frame and document,
    // and therefore destroyed after them.
    SInterfaces env;  // controller, frame and a dictionary with "apple" (one sense)
    CDocController dc;
    SBox box;
    std::vector<std::wstring> warnings;
    zcLanguage* en = nullptr;

    void SetUp() override
    {
        dc.Init(&env.frame, &env.doc);
        // Lets the message box look at the document's write lock whenever a question is shown.
        box.doc = &env.doc;
        zSetMessageBoxPresenter(&box);
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
        en = env.doc.GetDictionary()->GetLanguage(0);
        // A value of the entry itself, not of a child. The tests use it to see which values stay
        // with the entry and which would be lost.
        env.entry->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"ap");
    }
    void TearDown() override
    {
        // The driver, the unattended mode and the edit gate outlive the fixture. They are reset
        // here as well, because a test that ended early at a failed assertion did not reach its
        // own clean-up.
        zApp()->AppSetIO(nullptr);
        zApp()->SetNoUserInteraction(false);
        zSetEditGateClosed(false);
        zSetVisibleWarningHandler({});
        zSetMessageBoxPresenter(nullptr);
        dc.Cleanup();
    }

    zcEntry* Add(const wchar_t* lemma, int senses = 1)
    {
        // The senses are empty nodes; they are enough to follow by pointer where the content of an
        // entry goes.
        auto* e = static_cast<zcEntry*>(env.doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        for (int i = 0; i < senses; ++i)
            e->AddChildLast(env.doc.AllocateElementByID(ELEMID_SENSE));
        en->InsertEntry(e);
        return e;
    }
    // Gives `from` a cross-reference to `to`.
    zcReferences* Refer(zcEntry* from, zcEntry* to)
    {
        // The reference is stored in the referring entry and names its target by ID, so the ID is
        // what has to change when the target's content moves elsewhere.
        auto* refs = static_cast<zcReferences*>(env.doc.AllocateElementByID(ELEMID_REFERENCES));
        refs->AddRefEntry(to->GetID(), 1);
        from->AddChildOrdered(refs);
        // The node was put into the tree directly, so the lookups of references are marked as out
        // of date by hand. Otherwise the operation could look for referrers in data gathered
        // before this reference existed.
        en->m_bRebuildRefCache = true;
        env.doc.MarkReferencesStale();
        return refs;
    }
    // The driver becomes the document's storage driver, reached through the core's check-out
    // controller for drivers.
    void Share(SSharedDriver& driver, zcCheckoutControllerIO& gate)
    {
        // Check-outs reach the driver through the gate, which is registered for this document. The
        // driver and the gate are locals of a test, so each test calls Unshare before they are
        // destroyed; otherwise the application would keep pointers to dead objects.
        driver.AttachDoc(&env.doc);
        zApp()->AppSetIO(&driver);
        g_CheckoutControllers.Set(&env.doc, &gate);
    }
    void Unshare()
    {
        zApp()->AppSetIO(nullptr);
        g_CheckoutControllers.Remove(&env.doc);
    }
    // Looks through all warnings gathered so far. A test that asks about its latest call alone has
    // to clear the list first.
    bool Warned(const std::wstring& part) const
    {
        for (const std::wstring& w : warnings)
            if (w.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    // The headwords come in section order, so a comparison checks the order and the number of
    // entries as well as their presence.
    std::vector<std::wstring> Lemmas() const
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < en->GetNumEntries(); ++i)
            out.push_back(en->GetEntry(i)->GetLemmaSignL());
        return out;
    }
};

TEST_F(Subentries, DemoteInPlaceThenPromoteBackKeepsEveryNodeAndValue)
{
    zcEntry* apple = env.entry;
    zcNode* sense = env.sense;
    apple->AddChildLast(env.doc.AllocateElementByID(ELEMID_SENSE));
    zcEntry* pear = Add(L"pear");
    Refer(pear, apple);
    // The XML of the children is compared with this text twice, after the demote and again after
    // the promote, so any node or value lost on either way would show.
    const std::wstring contentBefore = apple->GenerateXMLChildren(false, true);

    // Demote through the command of the node menu, on a node inside the entry.
    ASSERT_TRUE(dc.DoSubentryCommand(SUBENTRYCMD_DEMOTE, sense));
    ASSERT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(box.asked[0], L"Are you sure you want to demote this entry to a subentry?");
    // The entry remains as a shell. Its only child is the new sub-entry, which repeats the
    // headword and takes over both senses, while the pronunciation stays on the entry.
    ASSERT_EQ(apple->GetNumChildren(), 1);
    zcNode* sub = apple->GetChild(0);
    EXPECT_TRUE(sub->IsKindOfClass(NODE_SUBENTRY));
    EXPECT_EQ(std::wstring(sub->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN)), L"apple");
    EXPECT_EQ(sub->GetChild(0), sense) << "the content moves, it is not copied";
    EXPECT_EQ(sub->GenerateXMLChildren(false, true), contentBefore);
    EXPECT_EQ(std::wstring(apple->GetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION)), L"ap");
    // The entry is still the same object with the same ID, so a reference to it needs no change.
    EXPECT_EQ(static_cast<zcReferences*>(pear->GetNthChildOfClassType(NODE_REFERENCES, 0))->GetRefEntryID(0),
              apple->GetID())
        << "references to an entry demoted in place stay";
    EXPECT_TRUE(apple->HasChanged());
    EXPECT_TRUE(env.doc.IsDirty());

    // Promote the sub-entry back, by move.
    env.doc.ClearDirty();
    // The command only reports success, so the new entry has to be picked out of the section;
    // position 1 is a first try that is settled a few lines below.
    zcEntry* fresh = dc.DoSubentryCommand(SUBENTRYCMD_PROMOTE_MOVE, sub) ? en->GetEntry(1) : nullptr;
    ASSERT_TRUE(fresh);
    // Each command asked one question, so the count goes from one to two.
    EXPECT_EQ(box.asked.size(), 2u);
    EXPECT_NE(box.asked[1].find(L"Are you sure you want to promote this node to a main entry?"), std::wstring::npos);
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"apple", L"pear"}));
    // Both entries now have the headword "apple" and either may come first. The new one is the one
    // that is not the old pointer.
    fresh = en->GetEntry(0) == apple ? en->GetEntry(1) : en->GetEntry(0);
    EXPECT_EQ(fresh->GenerateXMLChildren(false, true), contentBefore);
    EXPECT_EQ(apple->GetNumChildren(), 0) << "the promoted sub-entry left its entry";
    // A promote by move changes two entries, the new one and the one it was taken from, and both
    // have to be marked for the save.
    EXPECT_TRUE(fresh->HasChanged() && fresh->IsNew() && apple->HasChanged() && env.doc.IsDirty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(box.askedUnderLock) << "no question is asked while the document is locked";
}

TEST_F(Subentries, PasteByMoveRedirectsReferencesAndDeletesTheSourceByCopyLeavesBoth)
{
    zcEntry* pear = Add(L"pear", 2);
    zcEntry* plum = Add(L"plum");
    zcReferences* refs = Refer(plum, pear);
    const std::wstring pearContent = pear->GenerateXMLChildren(false, true);

    // The last argument chooses a copy. The source stays in the section, so the reference to it
    // remains right; the target gains its first sub-entry.
    ASSERT_TRUE(dc.PasteEntriesAsSubentries(env.entry, {pear}, true));
    EXPECT_NE(box.asked[0].find(L"convert the following entries to subentries?\r\n\r\npear\r\n\r\nEntries: 1\r\nTarget: apple"),
              std::wstring::npos);
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear", L"plum"}));
    EXPECT_EQ(refs->GetRefEntryID(0), pear->GetID());

    // Now the same source is moved. Its ID no longer stands for an entry of the section, so the
    // reference in "plum" has to be changed to the ID of the target.
    ASSERT_TRUE(dc.PasteEntriesAsSubentries(env.entry, {pear}, false));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"plum"}));
    EXPECT_EQ(refs->GetRefEntryID(0), env.entry->GetID()) << "the reference follows the content";
    EXPECT_TRUE(plum->HasChanged()) << "the referring entry is saved too";
    // Index 1, counted from 0, because the copy made above is already the first sub-entry.
    const zcNode* moved = env.entry->GetNthChildOfClassType(NODE_SUBENTRY, 1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(const_cast<zcNode*>(moved)->GenerateXMLChildren(false, true), pearContent);
    EXPECT_EQ(env.doc.GetNumDeleted(), 1u) << "the source waits for the save as a deleted entry";
}

TEST_F(Subentries, AHomonymMovedAwayRenumbersTheHomonymsItLeaves)
{
    // Three homonyms with the numbers 1, 2 and 3, set by hand because Add gives no numbers.
    std::vector<zcEntry*> pears;
    for (int n = 1; n <= 3; ++n) {
        pears.push_back(Add(L"pear"));
        pears.back()->SetHomNum(n);
    }
    // The middle one goes: the other two are numbered 1 and 2; then one of those goes: the last
    // one left has no number. Each renumbered entry is marked for the save.
    ASSERT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pears[1]}, false), 1);
    EXPECT_EQ(pears[0]->GetHomNum(), 1);
    EXPECT_EQ(pears[2]->GetHomNum(), 2);
    EXPECT_TRUE(pears[2]->HasChanged());
    ASSERT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pears[0]}, false), 1);
    EXPECT_EQ(pears[2]->GetHomNum(), 0);
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"}));

    // A copy leaves the group as it was.
    zcEntry* plum1 = Add(L"plum");
    zcEntry* plum2 = Add(L"plum");
    plum1->SetHomNum(1);
    plum2->SetHomNum(2);
    ASSERT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {plum2}, true), 1);
    EXPECT_EQ(plum1->GetHomNum(), 1);
    EXPECT_EQ(plum2->GetHomNum(), 2);
}

TEST_F(Subentries, ValuesAMoveWouldLoseAreListedFirstAndNoKeepsEverything)
{
    zcEntry* pear = Add(L"pear");
    pear->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"pɛə");
    // The first answer agrees to the conversion, the second refuses the loss of the values listed
    // in the next question.
    box.answers = {wxYES, wxNO};
    EXPECT_FALSE(dc.PasteEntriesAsSubentries(env.entry, {pear}, false));
    ASSERT_EQ(box.asked.size(), 2u);
    // A value that would be lost is listed with the headword of its entry, the name of the
    // attribute and the value itself.
    EXPECT_NE(box.asked[1].find(L"pear: Pronunciation = pɛə"), std::wstring::npos) << box.asked[1];
    // Both questions come before the first change, so a No to the second leaves the section, the
    // target and the dirty flag as they were.
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"}));
    EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), 0);
    EXPECT_FALSE(env.doc.IsDirty());

    // Unattended nobody can agree to the loss: the source is copied and that is reported.
    zApp()->SetNoUserInteraction(true);
    box.asked.clear();
    // The call still counts as done although the source was only copied; the log tells the
    // difference.
    EXPECT_TRUE(dc.PasteEntriesAsSubentries(env.entry, {pear}, false));
    EXPECT_TRUE(box.asked.empty());
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"}));
    EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), 1);
    // Unattended the report goes to the log.
    const std::string log = zcLog::GetRecentLines(20);
    EXPECT_NE(log.find("1 of the entries were copied instead of moved"), std::string::npos) << log;
    EXPECT_NE(log.find("pear (values would have been lost)"), std::string::npos) << log;
}

TEST_F(Subentries, AnEntryDeletedByAnotherUserDuringACheckOutIsSkippedAndNothingElseIsLost)
{
    zcEntry* pear = Add(L"pear");
    zcEntry* plum = Add(L"plum");
    // Fetched while "plum" still exists, since after its deletion the entry can no longer be asked
    // for its child.
    zcNode* plumSense = plum->GetChild(0);
    SSharedDriver driver;
    zcCheckoutControllerIO gate(&env.doc, &driver);
    Share(driver, gate);
    // Checking "pear" out lets another user's deletion of "plum" in.
    driver.trigger = pear;
    // The check-out of "pear" is still being answered when "plum" leaves the document. The
    // operation therefore has to look again whether a source exists before it uses it, even though
    // it was there at the start.
    driver.during = [&] {
        zcDocumentWriteLock lock(&env.doc);
        env.doc.DeleteTreeFromDoc(plum);
    };
    // Two sources are given but only one is converted. The section then holds the target alone,
    // because "pear" was moved and "plum" was deleted from outside.
    EXPECT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pear, plum}, false), 1);
    Unshare();
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple"}));
    EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), 1);
    EXPECT_TRUE(Warned(L"Tagged entry skipped as it seems to have been remotely deleted")) << warnings.size();
    EXPECT_FALSE(env.entry->FindDescendant(plumSense));
    EXPECT_TRUE(env.entry->HasChanged() && env.doc.IsDirty());
    EXPECT_EQ(driver.asked.front(), static_cast<zcNode*>(env.entry)) << "the destination is checked out first";
    EXPECT_FALSE(driver.checkedOutUnderLock) << "no check-out waits while the document is locked";
}

TEST_F(Subentries, ASourceThatCannotBeCheckedOutIsCopiedAndTheFallbackIsReportedAtTheEnd)
{
    zcEntry* pear = Add(L"pear");
    zcEntry* plum = Add(L"plum");
    SSharedDriver driver;
    // Only one of the two sources is refused, so a single run shows both outcomes side by side.
    driver.refused = {pear};
    zcCheckoutControllerIO gate(&env.doc, &driver);
    Share(driver, gate);
    // A source that was copied instead of moved counts as converted too, hence 2.
    EXPECT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pear, plum}, false), 2);
    Unshare();
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"})) << "pear stays, plum moved";
    // One report covers the whole run, with the number of copied entries and the reason for each,
    // instead of a warning for every entry.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"1 of the entries were copied instead of moved"), std::wstring::npos);
    EXPECT_NE(warnings[0].find(L"pear (it could not be checked out)"), std::wstring::npos);

    // A refused destination stops everything before any change.
    driver.refused = {env.entry};
    Share(driver, gate);
    zcEntry* quince = Add(L"quince");
    // The report of the first part is still in the list and is removed, so that the check below
    // sees only the new call.
    warnings.clear();
    EXPECT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {quince}, false), 0);
    Unshare();
    EXPECT_TRUE(Warned(L"Can't modify entry."));
    EXPECT_TRUE(en->FindEntryByID(quince->GetID()));
}

TEST_F(Subentries, AFailedLoadOfTheSectionConvertsNothing)
{
    zcEntry* pear = Add(L"pear");
    SSharedDriver driver;
    // The load fails without having been cancelled. The move then has to stop with a warning
    // before its first change, which is why even the dirty flag stays clear.
    driver.loadAllResult = false;
    zcCheckoutControllerIO gate(&env.doc, &driver);
    Share(driver, gate);
    EXPECT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pear}, false), 0);
    Unshare();
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"}));
    EXPECT_TRUE(Warned(L"could not be loaded"));
    EXPECT_FALSE(env.doc.IsDirty());
}

TEST_F(Subentries, TheClosedEditGateRefusesEveryOperation)
{
    zcEntry* pear = Add(L"pear");
    // The sub-entry has to be made while the gate is still open. A copy is used so that "pear"
    // stays in the section as a source for the calls below.
    dc.PasteEntriesAsSubentries(env.entry, {pear}, true);
    zcNode* sub = env.entry->GetNthChildOfClassType(NODE_SUBENTRY, 0);
    ASSERT_TRUE(sub);
    // Compared with the entry after the refused calls. The dirty flag is cleared as well, since
    // the paste just made would have left it set.
    const std::wstring before = env.entry->GenerateXML();
    env.doc.ClearDirty();
    zSetEditGateClosed(true);
    box.asked.clear();
    EXPECT_FALSE(dc.DoSubentryCommand(SUBENTRYCMD_PROMOTE_COPY, sub));
    EXPECT_FALSE(dc.DoSubentryCommand(SUBENTRYCMD_PROMOTE_MOVE, sub));
    EXPECT_FALSE(dc.DoSubentryCommand(SUBENTRYCMD_DEMOTE, pear));
    EXPECT_FALSE(dc.PasteEntriesAsSubentries(env.entry, {pear}, true));
    EXPECT_EQ(env.entry->GenerateXML(), before);
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"}));
    EXPECT_FALSE(env.doc.IsDirty());
}

// A cross-reference into a sense of a sub-entry: promote by move keeps the sense (and its ID)
// and the reference follows it into the new entry, also after Save As and reopen; a copy gives
// the copied senses IDs of their own and leaves the referenced sense where it was.
TEST_F(Subentries, PromoteByMoveKeepsTheIDsThatReferencesReachAcrossSaveAndReopen)
{
    zApp()->SetNoUserInteraction(true);
    // Each sub-entry gets two senses, and the references below name the second one. This also
    // covers a sense that is not the first child.
    auto makeSub = [&](const wchar_t* lemma) {
        zcNode* sub = env.doc.AllocateElementByID(ELEMID_SUBENTRY);
        sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, lemma);
        sub->AddChildLast(env.doc.AllocateElementByID(ELEMID_SENSE));
        sub->AddChildLast(env.doc.AllocateElementByID(ELEMID_SENSE));
        env.entry->AddChildOrdered(sub);
        return sub;
    };
    zcNode* copied = makeSub(L"apple tree");
    zcNode* moved = makeSub(L"apple pie");
    // The IDs are read before the promotes, while both senses are still in their sub-entries.
    const moID copiedSense = copied->GetChild(1)->GetID();
    const moID movedSense = moved->GetChild(1)->GetID();
    zcEntry* pear = Add(L"pear");
    // Names the entry itself and one sense in each of its two sub-entries. After a copy of the
    // first and a move of the second, only the last of the three references may name another
    // entry.
    auto* refs = static_cast<zcReferences*>(env.doc.AllocateElementByID(ELEMID_REFERENCES));
    refs->AddRefEntry(env.entry->GetID(), 1);
    refs->AddRefSense(env.entry->GetID(), copiedSense, 1);
    refs->AddRefSense(env.entry->GetID(), movedSense, 1);
    pear->AddChildOrdered(refs);

    zcEntry* copy = dc.PromoteToEntry(copied, true);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetChild(1)->GetID(), copiedSense) << "a copy's senses get IDs of their own";
    EXPECT_TRUE(copied->FindDescendant(env.doc.FindNodeByID(copiedSense)));
    zcEntry* fresh = dc.PromoteToEntry(moved, false);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->GetNumChildren(), 2);
    EXPECT_EQ(fresh->GetChild(1)->GetID(), movedSense) << "the moved sense keeps its ID";
    EXPECT_EQ(env.doc.FindNodeByID(movedSense), fresh->GetChild(1));
    // Asked with the ID of the new entry: a reference to a sense also holds the ID of the entry
    // around it, so the move has to change that part while the ID of the sense stays.
    EXPECT_EQ(refs->GetRefSense(fresh->GetID(), 0), fresh->GetChild(1))
        << "the reference follows the moved sense into the new entry";
    ASSERT_EQ(refs->GetNumRefSenses(env.entry->GetID()), 1);
    EXPECT_EQ(refs->GetRefSenseID(env.entry->GetID(), 0), copiedSense) << "the copied sub-entry's sense stays named";
    EXPECT_TRUE(pear->HasChanged()) << "the referring entry is saved with its new reference";
    // A copy that kept the IDs of its source would leave two nodes with one ID, and they would be
    // listed here.
    std::vector<zcNode*> duplicates;
    env.doc.FindDuplicateIDs(duplicates);
    EXPECT_TRUE(duplicates.empty());
    const moID freshID = fresh->GetID();

    // The process ID keeps parallel runs from sharing the file, and a file left from an earlier
    // run is removed before the save.
    const std::string path = testing::TempDir() + "promote-" + std::to_string(getpid()) + ".zddict";
    std::remove(path.c_str());
    {
        // The object that writes lives only in this block, so the read below starts with a new one
        // and depends on the file alone.
        zcZedraFile io;
        io.SetDoc(&env.doc);
        ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0);
    }
    zcDocument reopened;
    zcZedraFile io;
    io.AttachDoc(&reopened);
    ASSERT_GE(io.OpenDatasource(zFromUTF8(path)), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(io.LoadDictionary(progress, status), 0);
    // The reopened document has nodes of its own, so pointers from the first document mean nothing
    // in it. What was promoted is found again by its ID.
    zcNode* sense = reopened.FindNodeByID(movedSense);
    ASSERT_TRUE(sense) << "the referenced sense is in the saved file under its ID";
    EXPECT_EQ(zGetNodeEntry(sense, true)->GetID(), freshID) << "in the promoted entry";
    zcNode* readRefs = nullptr;
    // The step sets l to null, so the outer loop runs at most once and only the first section is
    // searched, the one "pear" was added to.
    for (zcLanguage* l = reopened.GetDictionary()->GetLanguage(0); l && !readRefs; l = nullptr)
        for (int i = 0; i < l->GetNumEntries(); ++i)
            if (l->GetEntry(i)->GetLemmaSignL() == L"pear")
                readRefs = l->GetEntry(i)->GetNthChildOfClassType(NODE_REFERENCES, 0);
    ASSERT_TRUE(readRefs);
    EXPECT_EQ(static_cast<zcReferences*>(readRefs)->GetRefSense(freshID, 0), sense);
    io.Close();
    std::remove(path.c_str());
}

// References that name the promoted sub-entry itself, or its senses, name the new entry; when an
// entry holding such references cannot be checked out, the promote copies and changes nothing
// another user holds.
TEST_F(Subentries, PromoteByMoveTakesTheReferencesAlongOrCopiesWhenAReferrerIsHeld)
{
    // Both rounds work in the same document, and the entries of the first remain in it. The second
    // round therefore uses headwords of its own, "apple jam", "pear2" and "plum2".
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "referrer held by another user" : "referrers free");
        zcNode* sub = env.doc.AllocateElementByID(ELEMID_SUBENTRY);
        sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, held ? L"apple jam" : L"apple pie");
        zcNode* sense = env.doc.AllocateElementByID(ELEMID_SENSE);
        sub->AddChildLast(sense);
        env.entry->AddChildOrdered(sub);
        zcEntry* pear = Add(held ? L"pear2" : L"pear");
        zcEntry* plum = Add(held ? L"plum2" : L"plum");
        // The two referrers reach the sub-entry in different ways: "pear" names the sense inside
        // it together with the ID of the entry around it, while "plum" names the sub-entry itself,
        // with a reference type of 2 that must survive the change.
        auto* toSense = static_cast<zcReferences*>(env.doc.AllocateElementByID(ELEMID_REFERENCES));
        toSense->AddRefSense(env.entry->GetID(), sense->GetID(), 1);
        pear->AddChildOrdered(toSense);
        auto* toSub = static_cast<zcReferences*>(env.doc.AllocateElementByID(ELEMID_REFERENCES));
        toSub->AddRefEntry(sub->GetID(), 2);
        plum->AddChildOrdered(toSub);
        env.doc.MarkReferencesStale();
        // The marks left by the preparation are taken off, so that a mark seen after the promote
        // was set by the promote.
        pear->SetChanged(false, false);
        plum->SetChanged(false, false);
        const moID subID = sub->GetID();

        SSharedDriver driver;
        zcCheckoutControllerIO gate(&env.doc, &driver);
        // One refused referrer is enough to turn the whole move into a copy. The other referrer is
        // left alone too although it was free, because its reference still names the sub-entry
        // that stays.
        if (held)
            driver.refused = {pear};
        Share(driver, gate);
        warnings.clear();
        zcEntry* fresh = dc.PromoteToEntry(sub, false);
        Unshare();
        ASSERT_TRUE(fresh);
        if (held) {
            EXPECT_TRUE(Warned(L"copied instead of moved"));
            EXPECT_TRUE(env.entry->FindDescendant(sense)) << "the sub-entry stays where it was";
            // After a copy both references lead where they did before: the sense is still found
            // under the old entry, and the sub-entry keeps its ID.
            EXPECT_EQ(toSense->GetRefSense(env.entry->GetID(), 0), sense);
            EXPECT_EQ(toSub->GetRefEntryID(0), subID);
            EXPECT_FALSE(pear->HasChanged());
            EXPECT_FALSE(plum->HasChanged());
            continue;
        }
        EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(sense->IsDescendantOf(fresh));
        // The sense now lies in the new entry. A reference that still gave the old entry's ID
        // would no longer lead to it.
        EXPECT_FALSE(toSense->HasRefEntry(env.entry->GetID())) << "the old entry is no longer named";
        EXPECT_EQ(toSense->GetRefSense(fresh->GetID(), 0), sense);
        EXPECT_EQ(toSub->GetRefEntryID(0), fresh->GetID()) << "the reference to the sub-entry names the new entry";
        EXPECT_EQ(toSub->GetRefType(0), 2u);
        EXPECT_TRUE(pear->HasChanged());
        EXPECT_TRUE(plum->HasChanged());
    }
}

TEST_F(Subentries, PromotedSubentriesExpandTheTildeOfTheirLemmaSign)
{
    zApp()->SetNoUserInteraction(true);
    zcNode* sub = env.doc.AllocateElementByID(ELEMID_SUBENTRY);
    sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"~ pie");
    sub->AddChildLast(env.doc.AllocateElementByID(ELEMID_SENSE));
    env.entry->AddChildOrdered(sub);
    // The tilde stands for the headword of the entry that holds the sub-entry: "~ pie" under
    // "apple" becomes "apple pie". A main entry has no such surrounding headword, so the text has
    // to be written out.
    zcEntry* fresh = dc.PromoteToEntry(sub, true);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetLemmaSignL(), L"apple pie");
    EXPECT_EQ(fresh->GetNumChildren(), 1);
    EXPECT_TRUE(env.entry->FindDescendant(sub)) << "a copy leaves the sub-entry";
    EXPECT_FALSE(dc.PromoteToEntry(env.sense, true)) << "only sub-entry-like nodes are promoted";
}

TEST_F(Subentries, WithoutASubentryElementNothingIsCheckedOut)
{
    // The name is changed before the ID, since the next line still finds the element by its
    // built-in ID. Both have to go, as the sub-entry type can be found by name too when the
    // built-in one is missing.
    env.doc.GetDTD()->GetElementByID(ELEMID_SUBENTRY)->SetName(L"Phrase");
    env.doc.GetDTD()->GetElementByID(ELEMID_SUBENTRY)->SetID(77);
    SSharedDriver driver;
    zcCheckoutControllerIO gate(&env.doc, &driver);
    Share(driver, gate);
    zcEntry* pear = Add(L"pear");
    EXPECT_EQ(dc.DoPasteEntriesAsSubentries(env.entry, {pear}, false), 0);
    Unshare();
    EXPECT_TRUE(Warned(L"Subentry element not found."));
    // Not even the destination was asked for: the missing element type is noticed before the first
    // check-out.
    EXPECT_TRUE(driver.asked.empty());
}

TEST_F(Subentries, WithoutTheDeleteRightAMoveCopiesAndWithoutTheEditRightPromoteCopies)
{
    zcEntry* pear = Add(L"pear");
    zcUserManager* users = env.doc.GetUserManager();
    // A single round keeps the hashing of the test password short.
    users->SetHashIterations(1);
    zcUser* editor = users->AddUser(L"editor", L"pw", L"", L"");
    // Only the right to delete is taken away at first. The new sub-entry can still be made, but
    // the source may not be removed, so the move ends as a copy with a report.
    editor->RemovePrivilege(PRIVILEGE_DELETEENTRIES);
    users->SetEnabled(true);
    users->ForceLogon(editor);

    EXPECT_TRUE(dc.PasteEntriesAsSubentries(env.entry, {pear}, false));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"apple", L"pear"})) << "the source stays";
    EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), 1);
    EXPECT_TRUE(Warned(L"pear (you may not delete entries)"));

    // Without the right to edit entries a promote by move becomes a copy.
    editor->RemovePrivilege(PRIVILEGE_EDITENTRIES);
    zcNode* sub = env.entry->GetNthChildOfClassType(NODE_SUBENTRY, 0);
    // A move is asked for, but taking the sub-entry out would change the entry that holds it. A
    // copy only adds a new entry, which this user may still do.
    zcEntry* fresh = dc.PromoteToEntry(sub, false);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(env.entry->FindDescendant(sub)) << "the sub-entry stays where it was";
    // Without the right to add entries promote does nothing at all.
    editor->RemovePrivilege(PRIVILEGE_ADDENTRIES);
    box.asked.clear();
    // The right to add is looked at before the question, so the user is not asked about something
    // that could not be done.
    EXPECT_FALSE(dc.PromoteToEntry(sub, true));
    EXPECT_TRUE(box.asked.empty());
    users->Logoff(false);
    users->SetEnabled(false);
}

// A progress display that answers Cancel once the run reaches `at`; every call updates.
struct SCancelAt : zcProgress
{
    // A value of -1 means that the run is never cancelled.
    int at = -1;
    int max = 0;
    void Init(const std::wstring&, const std::wstring&, int m, int) override { max = m; }
    // Returning false cancels. With a limit of 3 the positions 0, 1 and 2 go on and position 3
    // stops the run, so three items are finished.
    bool Update(int pos, const std::wstring&) override { return at < 0 || pos < at; }
    bool ShouldUpdate() override { return true; }
};

// Many tagged sources for one target: unique headwords, a group of three homonyms all tagged, a
// pair of homonyms with one tagged, and an entry that refers to every fourth source.
struct SManySources
{
    std::vector<zcEntry*> sources;
    std::vector<zcNode*> firstChild;  // each source's sense, which a move carries along
    std::vector<zcReferences*> refs;  // refs[i] names sources[i] (null: none)
    zcEntry* referrer = nullptr;
    zcEntry* figLeft = nullptr;       // the untagged homonym of a tagged one

    // The two helpers are passed in as functions because Add and Refer are members of the test
    // fixture, which this struct does not know.
    template <class AddFn, class ReferFn>
    SManySources(int unique, AddFn add, ReferFn refer)
    {
        referrer = add(L"zz referrer");
        std::vector<zcEntry*> pears;
        for (int n = 1; n <= 3; ++n) {
            pears.push_back(add(L"pear"));
            pears.back()->SetHomNum(n);
        }
        figLeft = add(L"fig");
        figLeft->SetHomNum(1);
        zcEntry* fig2 = add(L"fig");
        fig2->SetHomNum(2);
        // With 120 unique headwords the second "pear" follows w30, the tagged "fig" follows w40,
        // the first "pear" follows w60 and the third follows w118, which makes 124 sources in all.
        for (int i = 0; i < unique; ++i) {
            sources.push_back(add((L"w" + std::to_wstring(i)).c_str()));
            // The homonyms are spread over the run, so that a cancel falls among them.
            if (i == unique / 4 || i == unique / 2 || i == unique - 2)
                sources.push_back(pears[static_cast<size_t>(i == unique / 4 ? 1 : i == unique / 2 ? 0 : 2)]);
            if (i == unique / 3)
                sources.push_back(fig2);
        }
        // Indexes 0, 4, 8 and so on get a reference. The others get a null pointer, so that refs
        // stays in step with sources and can be read by the same index.
        for (size_t i = 0; i < sources.size(); ++i) {
            firstChild.push_back(sources[i]->GetChild(0));
            refs.push_back(i % 4 == 0 ? refer(referrer, sources[i]) : nullptr);
        }
        // Adding the references may have marked the referrer as changed; the mark is taken off so
        // that only the batch can set it.
        referrer->SetChanged(false, false);
    }
};

// Homonym numbers as the rule has them: a lone headword unnumbered, a group numbered 1..n.
std::string HomonymFault(zcLanguage* section)
{
    // The numbers are gathered by headword and sorted, so the order of homonyms in the section
    // does not matter. A group with the numbers 1 and 3 fails at the second place, where 2 is due,
    // and the text names the headword and the 3. An empty text means that no fault was found.
    std::map<std::wstring, std::vector<int>> groups;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        groups[section->GetEntry(i)->GetLemmaSignL()].push_back(section->GetEntry(i)->GetHomNum());
    for (auto& [lemma, numbers] : groups) {
        std::sort(numbers.begin(), numbers.end());
        for (size_t k = 0; k < numbers.size(); ++k)
            if (numbers[k] != (numbers.size() == 1 ? 0 : static_cast<int>(k + 1)))
                return zToUTF8(lemma) + " numbered " + std::to_string(numbers[k]);
    }
    return "";
}

TEST_F(Subentries, ABatchOfManySourcesAnnouncesEachChangedEntryOnce)
{
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        SManySources many(120, [this](const wchar_t* l) { return Add(l); },
                          [this](zcEntry* from, zcEntry* to) { return Refer(from, to); });
        std::map<zcEntry*, int> changed;
        int inserted = 0;
        // The handlers are added after the sources have been made, so only events of the batch are
        // counted. They refer to locals of this round and are therefore removed, by the same key,
        // before the round ends.
        Evt_EntryChanged.AddHandler(this, zEventFunction([&](zcEvent*, void*, void* b) {
            ++changed[static_cast<zcEntry*>(b)];
        }));
        Evt_NodeInserted.AddHandler(this, zEventFunction([&](zcEvent*, void*, void*) { ++inserted; }));
        // Returns only when the batch is complete, so the counts below cover the whole run,
        // including what is announced at its end.
        const int converted = dc.DoPasteEntriesAsSubentries(env.entry, many.sources, copy);
        Evt_EntryChanged.RemoveHandler(this);
        Evt_NodeInserted.RemoveHandler(this);
        ASSERT_EQ(converted, static_cast<int>(many.sources.size()));
        EXPECT_EQ(changed[env.entry], 1) << "the target, which grew by every source, is announced once";
        EXPECT_EQ(inserted, converted) << "each new sub-entry once";
        if (!copy) {
            EXPECT_EQ(changed[many.referrer], 1) << "the referring entry once, though it named many sources";
            EXPECT_EQ(changed[many.figLeft], 1) << "the homonym left behind once";
            // The three are the target, the referrer and the "fig" left behind, whose number
            // changes. All three homonyms of "pear" were moved, so no entry of that group is left
            // to be renumbered and announced.
            EXPECT_EQ(changed.size(), 3u) << "nothing else, and no moved-away entry";
            EXPECT_TRUE(many.referrer->HasChanged() && many.figLeft->HasChanged());
        } else {
            // A copy touches neither the sources nor their referrer nor any homonym number, which
            // leaves the target alone.
            EXPECT_EQ(changed.size(), 1u);
        }
        EXPECT_TRUE(env.entry->HasChanged() && env.doc.IsDirty());
        EXPECT_EQ(HomonymFault(en), "");
        // The next case starts from the target alone.
        for (int i = en->GetNumEntries() - 1; i >= 0; --i)
            if (en->GetEntry(i) != env.entry)
                env.doc.DeleteTreeFromDoc(en->GetEntry(i));
        // Deleting the first sub-entry makes the next one the first, so asking for index 0 again
        // and again empties the target.
        while (zcNode* sub = env.entry->GetNthChildOfClassType(NODE_SUBENTRY, 0))
            env.doc.DeleteTreeFromDoc(sub);
    }
}

TEST_F(Subentries, CancelPartWayLeavesEachSourceWhollyMovedOrUntouched)
{
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        SManySources many(80, [this](const wchar_t* l) { return Add(l); },
                          [this](zcEntry* from, zcEntry* to) { return Refer(from, to); });
        // The sub-entries of the first round stay in the target and its deleted entries stay
        // counted, so both numbers are taken beforehand and the checks below look at the
        // difference.
        const int subsBefore = env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY);
        const size_t deletedBefore = env.doc.GetNumDeleted();
        // A source that was moved is no longer in the section and is looked for by its ID
        // afterwards, so the IDs are noted before the run.
        std::vector<moID> ids;
        for (zcEntry* e : many.sources)
            ids.push_back(e->GetID());
        SCancelAt progress;
        // The cancel falls between homonyms. With 80 unique headwords the second "pear" is source
        // 21 and the tagged "fig" is source 28, so both are moved, while the first "pear" is
        // source 43 and stays, as does the third. The two pears left must be renumbered 1 and 2,
        // and the remaining "fig" must lose its number.
        progress.at = 40;
        bool cancelled = false;
        const int converted = dc.DoPasteEntriesAsSubentries(env.entry, many.sources, copy, &progress, &cancelled);
        EXPECT_TRUE(cancelled);
        // The display was given the full number of sources, not the number reached before the
        // cancel.
        EXPECT_EQ(progress.max, static_cast<int>(many.sources.size()));
        ASSERT_EQ(converted, 40);
        EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), subsBefore + converted);
        int moved = 0;
        for (size_t i = 0; i < many.sources.size(); ++i) {
            SCOPED_TRACE("source " + std::to_string(i));
            const bool inSection = en->FindEntryByID(ids[i]) != nullptr;
            const bool childInTarget = many.firstChild[i]->IsDescendantOf(env.entry);
            // In the copy round every source must be untouched, also the first 40, which only
            // gained a copy. In the move round the border lies exactly at index 40, and no source
            // may be found halfway.
            if (copy || i >= 40) {
                EXPECT_TRUE(inSection && !childInTarget) << "untouched: in its section with its content";
                EXPECT_EQ(many.firstChild[i]->GetParent(), many.sources[i]);
                if (many.refs[i])
                    EXPECT_EQ(many.refs[i]->GetRefEntryID(0), ids[i]);
            } else {
                ++moved;
                EXPECT_TRUE(!inSection && childInTarget) << "moved: gone from the section, its content in the target";
                if (many.refs[i])
                    EXPECT_EQ(many.refs[i]->GetRefEntryID(0), env.entry->GetID()) << "its referrer follows it";
            }
        }
        // Each moved source is waiting as a deleted entry; in the copy round moved stays 0 and the
        // number must not have changed.
        EXPECT_EQ(env.doc.GetNumDeleted(), deletedBefore + static_cast<size_t>(moved));
        EXPECT_EQ(HomonymFault(en), "") << "the groups the moved homonyms left are numbered again";
        EXPECT_TRUE(env.entry->HasChanged());
        if (!copy)
            EXPECT_TRUE(many.referrer->HasChanged()) << "what was converted before the cancel is marked for the save";
        for (int i = en->GetNumEntries() - 1; i >= 0; --i)
            if (en->GetEntry(i) != env.entry)
                env.doc.DeleteTreeFromDoc(en->GetEntry(i));
    }
}

// A frame whose selected section window keeps `tagged` as its tagged entries, and whose
// progress dialog is `display` (forwarded to, owned by the test).
struct STaggedFrame : CQuietFrame, zcTaggedEntriesSource
{
    std::vector<zcEntry*> tagged;
    zcProgress* display = nullptr;
    // Never looked into: the controller only hands it back to ask for its tagged entries.
    CSectionWindow* GetSelectedSectionWindow() const override
    {
        return reinterpret_cast<CSectionWindow*>(const_cast<STaggedFrame*>(this));
    }
    const zcTaggedEntriesSource* GetTaggedEntriesSource(CSectionWindow*) const override { return this; }
    std::vector<zcEntry*> GetTaggedEntries() const override { return tagged; }
    std::unique_ptr<zcProgress> NewProgressDisplay() override
    {
        // The controller owns and destroys the display it gets. This small forwarder is what it
        // may destroy, while the test's own display lives on and can be checked afterwards.
        struct SForward : zcProgress
        {
            zcProgress* to;
            explicit SForward(zcProgress* p) : to(p) {}
            void Init(const std::wstring& t, const std::wstring& x, int m, int f) override { to->Init(t, x, m, f); }
            bool Update(int pos, const std::wstring& x) override { return to->Update(pos, x); }
            bool ShouldUpdate() override { return true; }
        };
        return std::make_unique<SForward>(display);
    }
};

TEST_F(Subentries, DemotingManyTaggedEntriesShowsProgressPastASecondAndCancelStopsBetweenEntries)
{
    STaggedFrame frame;
    SCancelAt display;
    // Positions 0, 1 and 2 are let through, so exactly the first three of the ten entries are to
    // be demoted.
    display.at = 3;
    frame.display = &display;
    for (int i = 0; i < 10; ++i)
        frame.tagged.push_back(Add((L"t" + std::to_wstring(i)).c_str()));
    // Noted before the demote, because afterwards the first child of a demoted entry is its
    // sub-entry and no longer its sense.
    std::vector<zcNode*> senses;
    for (zcEntry* e : frame.tagged)
        senses.push_back(e->GetChild(0));
    // The controller of the fixture is bound to another frame, so the tagged entries need a
    // controller that was initialised with this one.
    CDocController tagging;
    tagging.Init(&frame, &env.doc);
    // The first check-out takes longer than a second, so the progress dialog comes up.
    SSharedDriver driver;
    driver.trigger = frame.tagged[0];
    // The wait is 1.1 seconds. The driver runs it only once, so the test pays for it at the first
    // entry and not at all ten.
    driver.during = [] { usleep(1100 * 1000); };
    zcCheckoutControllerIO gate(&env.doc, &driver);
    Share(driver, gate);
    // The command takes its entries from the selected window and needs no node. A run that was
    // cancelled part way still returns true.
    EXPECT_TRUE(tagging.DoSubentryCommand(SUBENTRYCMD_DEMOTE_TAGGED, nullptr));
    Unshare();
    tagging.Cleanup();
    // At least two messages are expected: the question before the run and the account of the
    // cancel after it, which comes last.
    ASSERT_GE(box.asked.size(), 2u);
    EXPECT_NE(box.asked[0].find(L"ALL 10 tagged entries"), std::wstring::npos);
    EXPECT_EQ(display.max, 10) << "the dialog counts the tagged entries";
    EXPECT_NE(box.asked.back().find(L"Conversion cancelled: 3 of 10 entries"), std::wstring::npos) << zToUTF8(box.asked.back());
    for (size_t i = 0; i < frame.tagged.size(); ++i) {
        zcEntry* e = frame.tagged[i];
        // Demoted in place means that the entry has the new sub-entry as its only child and that
        // the old sense now lies below that one. Looking at the child alone would not show whether
        // the content went along.
        const bool demoted = e->GetNumChildren() == 1 && e->GetChild(0)->IsKindOfClass(NODE_SUBENTRY) &&
                             senses[i]->GetParent() == e->GetChild(0);
        EXPECT_EQ(demoted, i < 3) << i;
        // Entries after the cancel must not be marked either, or the save would write entries that
        // nobody changed.
        EXPECT_EQ(e->HasChanged(), i < 3) << i;
        if (i >= 3)
            EXPECT_EQ(senses[i]->GetParent(), e) << "untouched";
    }
}

TEST_F(Subentries, EntriesDeletedWhileAQuestionIsUpEndTheOperationWithAWarning)
{
    zcEntry* pear = Add(L"pear");
    // Makes a callback that deletes the given entry under the write lock, as a change from outside
    // would. The entry is captured by value, because the callback is run long after this function
    // has returned.
    const auto deleteEntry = [this](zcEntry* e) {
        return [this, e] {
            zcDocumentWriteLock lock(&env.doc);
            env.doc.DeleteTreeFromDoc(e);
        };
    };
    // The box still answers Yes after the deletion, so the operation goes on with a source that no
    // longer exists and has to notice that by itself.
    box.whileAsking = deleteEntry(pear);
    EXPECT_FALSE(dc.PasteEntriesAsSubentries(env.entry, {pear}, false));
    EXPECT_TRUE(Warned(L"have been remotely deleted - nothing left to do."));
    EXPECT_EQ(env.entry->GetNumChildrenOfClassType(NODE_SUBENTRY), 0);

    zcEntry* plum = Add(L"plum");
    // This time the destination goes while the source stays. Nothing can be converted, and "plum"
    // has to remain as it was.
    box.whileAsking = deleteEntry(env.entry);
    EXPECT_FALSE(dc.PasteEntriesAsSubentries(env.entry, {plum}, false));
    EXPECT_TRUE(Warned(L"the selected destination entry for the subentry demote has been remotely deleted"));
    EXPECT_EQ(Lemmas(), (std::vector<std::wstring>{L"plum"}));

    // Promote: the entry that holds the sub-entry goes while the user reads the question.
    dc.DemoteToSubentry(plum);
    zcNode* sub = plum->GetNthChildOfClassType(NODE_SUBENTRY, 0);
    ASSERT_TRUE(sub);
    // Set only after the demote, so that it runs during the question of the promote and not during
    // an earlier one.
    box.whileAsking = deleteEntry(plum);
    EXPECT_FALSE(dc.PromoteToEntry(sub, false));
    EXPECT_TRUE(Warned(L"Sorry, cannot continue as the source entry is no longer present."));
    // The holding entry was deleted and no new one was made from its sub-entry, so the section is
    // empty.
    EXPECT_EQ(en->GetNumEntries(), 0);
}

TEST(SubentryPieces, SubentryTypesAndSubentryLikeNodesFollowTheirNameLists)
{
    struct Case
    {
        const wchar_t* name;
        bool type;  // chosen as the sub-entry type when the built-in one is missing
        bool like;  // promotable
    };
    // The two lists are not the same, and upper and lower case count: "SubEntry" is accepted as a
    // type but is not promotable, while "subentry" is promotable but is not chosen as a type.
    const Case cases[] = {{L"Combination", true, true}, {L"Subentry", true, true}, {L"SubEntry", true, false},
                          {L"subEntry", true, true},    {L"subentry", false, true}, {L"Phrase", false, false}};
    for (const Case& c : cases) {
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        // The built-in element loses its name, its ID and its class, so that it can be found by
        // none of them. The pointer is fetched first, since the lookup by ID fails once the ID has
        // changed.
        zcElement* builtIn = doc.GetDTD()->GetElementByID(ELEMID_SUBENTRY);
        builtIn->SetName(L"Builtin");
        builtIn->SetID(70);
        builtIn->SetClass(NODE_NODE);
        // The element of the senses is borrowed to carry the name under test. With a plain class
        // only its name can decide the result.
        zcElement* named = doc.GetDTD()->GetElementByID(ELEMID_SENSE);
        named->SetName(c.name);
        named->SetClass(NODE_NODE);
        // If no type is found, the result differs from the named element, which is what the cases
        // marked false expect.
        EXPECT_EQ(zFindSubentryElement(doc.GetDTD()) == named, c.type) << zToUTF8(c.name);
        // The node stands by itself and is never attached, so it is freed at the end of each
        // round.
        zcNode* node = doc.AllocateElement(named);
        EXPECT_EQ(zIsSubentryLikeNode(node), c.like) << zToUTF8(c.name);
        doc.DeleteTreeFromMem(node);
    }
}

TEST(SubentryPieces, QuestionsNameTheCountAndAFewHeadwordsAndCautionAboveTwenty)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    std::vector<zcEntry*> sources;
    // The entries are made but never inserted in a section; the functions under test need only
    // their headwords. For that reason they are deleted one by one at the end.
    for (int i = 0; i < 20000; ++i) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"w" + std::to_wstring(i)).c_str());
        sources.push_back(e);
    }
    auto* dest = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    dest->SetLemmaSign(L"dest");
    struct Case
    {
        size_t n;
        const wchar_t* tail;  // what follows the fourth headword
    };
    // At most five headwords are named. With 5 sources there is no further line, with 6 the rest
    // is "1 more", and with 20000 it is 19995 more.
    for (const Case& c : {Case{5, L"w4\r\n\r\nEntries: 5\r\nTarget: dest"},
                          Case{6, L"w4\r\n... and 1 more\r\n\r\nEntries: 6\r\nTarget: dest"},
                          Case{20000, L"w4\r\n... and 19995 more\r\n\r\nEntries: 20000\r\nTarget: dest"}}) {
        const std::vector<zcEntry*> some(sources.begin(), sources.begin() + static_cast<long>(c.n));
        const std::wstring q = zBuildPasteAsSubentriesQuestion(dest, some);
        EXPECT_NE(q.find(L"\r\n\r\nw0\r\nw1\r\nw2\r\nw3\r\n" + std::wstring(c.tail)), std::wstring::npos) << zToUTF8(q);
        // The headword w5 is the first one past the five named, so it must not appear anywhere in
        // the text.
        EXPECT_EQ(q.find(L"w5"), std::wstring::npos) << c.n;
        EXPECT_LT(q.size(), 300u) << "a question of a few lines, whatever the count";
        const std::wstring d = zBuildDemoteTaggedQuestion(some);
        EXPECT_NE(d.find(L"ALL " + std::to_wstring(c.n) + L" tagged entries"), std::wstring::npos) << zToUTF8(d);
        EXPECT_NE(d.find(L"w3\r\nw4\r\n"), std::wstring::npos);
        EXPECT_EQ(d.find(L"w5"), std::wstring::npos);
        EXPECT_LT(d.size(), 500u);
    }
    // The two lists lie on either side of the limit: 20 entries give no caution and 21 do.
    const std::vector<zcEntry*> twenty(sources.begin(), sources.begin() + 20);
    const std::vector<zcEntry*> twentyOne(sources.begin(), sources.begin() + 21);
    EXPECT_EQ(zBuildDemoteTaggedQuestion(twenty).find(L"CAUTION"), std::wstring::npos);
    EXPECT_NE(zBuildDemoteTaggedQuestion(twentyOne).find(L"CAUTION"), std::wstring::npos);
    for (zcEntry* e : sources)
        doc.DeleteTreeFromMem(e);
    doc.DeleteTreeFromMem(dest);
}

}  // namespace
