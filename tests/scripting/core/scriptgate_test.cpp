// The edit gate of scripts and the run sequence, driven by scripts through a package bound the
// way the generated one is (gatepackage.h) on the fixture dictionary.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "tests/scripting/core/gatepackage.h"

namespace {

/// A check-out controller that refuses the entries it is given and notes whether it was asked
/// while the document was locked.
struct SController : zcCheckoutController
{
    // SetUp points this at the document before registering the controller; RequestModify
    // dereferences it without a check.
    zcDocument* pDoc = nullptr;
    // Empty by default, so a test that sets nothing here has its check-outs granted.
    std::set<zcNode*> refused;
    // Holds one element per request, in request order and with repeats, so its size counts
    // check-outs and its contents show their order.
    std::vector<zcNode*> asked;
    bool bAskedUnderLock = false;
    bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override
    {
        // The status stays the same for a refusal, so the return value alone tells the caller that
        // the entry was refused.
        status = CHANGEDSTATUS_NONE;
        asked.push_back(node);
        // Once true it stays true: a later request made without the lock must not hide an earlier
        // one made under it.
        bAskedUnderLock = bAskedUnderLock || pDoc->LockedForWriting();
        return refused.count(node) == 0;
    }
};

// The reporter is handed over as a plain function with no context argument, so what it receives is
// kept in a global, which SetUp empties for each test.
std::vector<std::wstring> g_aReported;
void Reporter(const std::wstring& text)
{
    g_aReported.push_back(text);
}

// The count and the set are kept together because neither is enough alone: two announcements of
// one entry give a count of 2 but a set of one pointer.
int g_nEntryChanged = 0;
std::set<void*> g_aChangedEntries;
void CountEntryChanged(zcEvent*, void*, void*, void* entry)
{
    ++g_nEntryChanged;
    g_aChangedEntries.insert(entry);
}

// Runs scripts against a small current document with check-outs, entry announcements, failure
// reports and warnings all recorded. SetUp installs process-wide hooks that point into this
// object, so TearDown has to take out each one before the members die.
class ScriptGate : public ::testing::Test
{
protected:
    zcDocument doc;
    SController ctrl;
    std::vector<std::wstring> warnings;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 20, 7, zeFixtureShape::Short);
        // Starts the document clean, so that a later IsDirty() speaks of what the test did and not
        // of how the fixture was built.
        doc.ClearDirty();
        // The package's Entry(i) finds its entries in the current document, so this has to be set
        // before a script runs.
        zApp()->AppSetDoc(&doc);
        ctrl.pDoc = &doc;
        g_CheckoutControllers.Set(&doc, &ctrl);
        ASSERT_TRUE(zLuaInit());
        {
            // The block ends the Lua lock as soon as the state is filled; the hooks below are
            // installed without it.
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zOpenGatePackage(g_pLua);
        }
        zInstallScriptRuns();
        zSetScriptFailureReporter(&Reporter);
        g_aReported.clear();
        g_nEntryChanged = 0;
        g_aChangedEntries.clear();
        // The handler is registered under this object's address, and TearDown removes it by the
        // same key.
        Evt_EntryChanged.AddHandler(this, &CountEntryChanged);
        // The lambda captures this, so TearDown has to clear it before the fixture is destroyed.
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
    }
    void TearDown() override
    {
        zSetVisibleWarningHandler(nullptr);
        Evt_EntryChanged.RemoveHandler(this);
        // Needed by the test that adds a Lua handler under the same key; it is called for the
        // other tests too, where there is none to remove.
        Evt_EntryChanged.RemoveLuaHandler(this);
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        // The sequence, the effect gate and the event caller are unhooked while the Lua state
        // still exists; zLuaDone comes after them.
        zSetLuaEffectGate(nullptr, nullptr);
        zSetEventLuaCaller(nullptr);
        zLuaDone();
        // The registry holds the addresses of two members of this fixture, so the pair must be
        // gone before they are.
        g_CheckoutControllers.Remove(&doc);
        zApp()->AppDeleteDoc();
        // The gate is global. Opening it again here keeps a test that closed it from making the
        // changes of later tests fail.
        zSetEditGateClosed(false);
    }

    // The index follows the present order of the first section. After a re-sort or a deletion the
    // same number can name another entry, so tests that move an entry keep its pointer instead.
    zcEntry* Entry(int i) { return doc.GetSection(0)->GetEntry(i); }
    // Reads the attribute that the scripts write as number 2.
    std::wstring Pron(int i) { return Entry(i)->GetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION); }

    /// Runs the script's `main` in a run of `kind`; the result or "error: " and the error.
    std::wstring Run(const std::wstring& script, zeScriptRunKind kind = zeScriptRunKind::Action,
                     const char* operation = "")
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        run.sOperation = operation;
        // The run is started on entry 0 whichever entries the script goes on to change; the
        // changes are judged by the entry they touch.
        run.pNode = Entry(0);
        run.pEntry = Entry(0);
        std::wstring out;
        const int rc = zRunScriptText(run, script, out);
        // The same string carries the result or the error text, so the prefix is what tells them
        // apart. A script that succeeds and returns nothing gives an empty string.
        return rc == zLUA_OK ? out : L"error: " + out;
    }
};

// Each change has its own pcall, so a refusal at one entry adds its message to the result and the
// loop goes on to the next one. With no refusal the result is empty.
constexpr const wchar_t* kChangeThree = LR"(
function main()
    local errors = ""
    for i = 0, 2 do
        local ok, e = pcall(function() Entry(i):SetAttr(2, "/changed/") end)
        if not ok then errors = errors .. e end
    end
    return errors
end)";

TEST_F(ScriptGate, AnEntryTheControllerRefusesStaysUnchangedWithTheTextAndTheOthersChange)
{
    const std::wstring before = Pron(1);
    // Refusing the middle one of entries 0, 1 and 2 shows both that the change before it stands
    // and that the one after it is still made.
    ctrl.refused = {Entry(1)};
    const std::wstring errors = Run(kChangeThree);
    EXPECT_NE(errors.find(L"SetAttr: the entry \"" + Entry(1)->GetLemmaSignL() +
                          L"\" could not be checked out; nothing was changed"),
              std::wstring::npos)
        << errors;
    EXPECT_EQ(Pron(1), before);
    EXPECT_FALSE(Entry(1)->HasChanged());
    EXPECT_EQ(Pron(0), L"/changed/");
    EXPECT_EQ(Pron(2), L"/changed/");
    EXPECT_TRUE(Entry(0)->HasChanged() && Entry(2)->HasChanged());
    EXPECT_TRUE(doc.IsDirty());
    // Three changes were tried and one was refused, so two entries are announced; a refused entry
    // must not appear as changed.
    EXPECT_EQ(g_nEntryChanged, 2);
    EXPECT_FALSE(ctrl.bAskedUnderLock) << "no check-out waits while the document is locked";
}

TEST_F(ScriptGate, RefusedChangesLeaveTheDocumentAsItWas)
{
    // The entry and the document start out marked as changed, so that the cases which try to clear
    // those marks have something to lose. The second argument is false so that this setup is not
    // counted as an announcement, which the final count of 0 relies on.
    Entry(3)->SetChanged(true, false);
    doc.SetDirty();
    // Each case gives a script, the kind of run, a part of the expected error and a step to take
    // just before the run. The text in `what` is more than a label: the loop compares it to decide
    // whether to log on a user without the right to edit.
    const struct
    {
        const char* what;
        const wchar_t* script;
        zeScriptRunKind kind;
        const wchar_t* expected;
        std::function<void()> setUp;
    } cases[] = {
        {"no right to edit entries", L"function main() Entry(3):SetAttr(2, 'x') end", zeScriptRunKind::Action,
         L"SetAttr: you may not edit entries of this document; nothing was changed", [] {}},
        {"the gate closed", L"function main() Entry(3):SetAttr(2, 'x') end", zeScriptRunKind::Action,
         L"SetAttr: this program changes no document", [] { zSetEditGateClosed(true); }},
        {"ClearDirty", L"function main() Document():ClearDirty() end", zeScriptRunKind::Action,
         L"ClearDirty: only saving the document clears what it has still to write", [] {}},
        {"ClearEditedFlags", L"function main() Entry(3):ClearEditedFlags() end", zeScriptRunKind::Action,
         L"ClearEditedFlags: only saving the document clears what it has still to write", [] {}},
        {"SetChanged false", L"function main() Entry(3):SetChanged(false, false) end", zeScriptRunKind::Action,
         L"SetChanged: only saving the document clears what it has still to write", [] {}},
        {"a read-only run", L"function main() Entry(3):SetAttr(2, 'x') end", zeScriptRunKind::ReadOnly,
         L"SetAttr: documents cannot be changed while a sort runs", [] {}},
        {"freeing a node still in the document", L"function main() Document():DeleteTreeFromMem(Entry(3)) end",
         zeScriptRunKind::Action, L"DeleteTreeFromMem: the node is still in the document", [] {}},
    };
    const std::wstring pron = Pron(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zcUserManager* users = doc.GetUserManager();
        users->SetHashIterations(1);
        // The first case creates the user and the later ones find it again, since the document is
        // shared by all cases.
        zcUser* user = users->GetNumUsers() ? users->GetUser(0) : users->AddUser(L"editor", L"pw", L"", L"");
        if (std::string(c.what) == "no right to edit entries") {
            // The right stays removed for the later cases, but it has no effect there because user
            // management is switched off after each run.
            user->RemovePrivilege(PRIVILEGE_EDITENTRIES);
            users->SetEnabled(true);
            users->ForceLogon(user);
        }
        c.setUp();
        // The operation name is passed in all cases, yet it matters to the expected text of the
        // read-only one alone, where it completes "while a sort runs".
        const std::wstring out = Run(c.script, c.kind, "a sort");
        // Logon, user management and gate are put back after each case, needed or not, so that the
        // next refusal has its own cause.
        users->Logoff(false);
        users->SetEnabled(false);
        zSetEditGateClosed(false);
        EXPECT_NE(out.find(c.expected), std::wstring::npos) << out;
        EXPECT_EQ(Pron(3), pron);
        EXPECT_TRUE(Entry(3)->HasChanged());
        EXPECT_TRUE(doc.IsDirty());
        // Guards the case that tries to free the node: the entry must still hang in its section.
        EXPECT_EQ(Entry(3)->GetParent(), doc.GetSection(0));
    }
    // Checked once after the loop, so a single announcement from any of the cases fails the test.
    EXPECT_EQ(g_nEntryChanged, 0);
}

bool TrustAll(zcDocument*)
{
    // Lets scripts stored in the document run at all, so that a refusal in the test below comes
    // from the name asked for and not from missing trust.
    return true;
}

TEST_F(ScriptGate, WhatTheProgramKeepsInOrderIsRefusedByName)
{
    zSetDocumentTrustCallback(&TrustAll);
    // `onApp` chooses the second argument of Tagged, the application's context or one the script
    // makes, and `documentScript` chooses how the script is started. The same name can therefore
    // be refused in one row and allowed in another, as AppSetDoc is.
    const struct
    {
        const char* name;
        bool onApp;
        bool documentScript;
        const wchar_t* expected;  // null: let run
    } cases[] = {
        {"g_pDoc", false, false, L"g_pDoc: the program sets the current document"},
        {"g_pIORegistry", false, false, L"g_pIORegistry: the program sets the current document"},
        {"AppSetDoc", true, false, L"AppSetDoc: the program sets the current document"},
        {"AppDeleteDoc", true, false, L"AppDeleteDoc: the program sets the current document"},
        {"AppSetIO", true, false, L"AppSetIO: the program sets the current document"},
        {"AppSetDoc", false, false, nullptr},  // a context the script made
        {"Evt_EntryChanged", false, true, L"Evt_EntryChanged: not available to scripts stored in a document"},
        {"SetNoUserInteraction", true, true, L"SetNoUserInteraction: not available to scripts stored in a document"},
        {"Evt_EntryChanged", false, false, nullptr},
        {"SetNoUserInteraction", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.onApp ? " on the application's context" : "") +
                     (c.documentScript ? " in a document script" : ""));
        // For the row AppSetDoc with onApp set this gives: function main() return
        // tostring(Tagged('AppSetDoc', true)) end.
        const std::wstring script = L"function main() return tostring(Tagged('" + zFromUTF8(c.name) + L"', " +
                                    (c.onApp ? L"true" : L"false") + L")) end";
        std::wstring out;
        zsScriptRun run;
        run.bInteractive = false;
        // The run takes a callable that starts the script, so a document script and an ordinary
        // one pass through the same run sequence and differ in the starter alone.
        const int rc = zRunScript(run, [&](std::wstring& e) {
            return c.documentScript ? zLuaRunDocumentScript(&doc, script, e, "main", {})
                                    : zLuaExecuteScriptFromString(script, e, "main", 0);
        }, out);
        if (c.expected) {
            EXPECT_NE(rc, zLUA_OK);
            EXPECT_NE(out.find(c.expected), std::wstring::npos) << out;
        } else {
            EXPECT_EQ(rc, zLUA_OK) << out;
            EXPECT_EQ(out, L"true");
        }
    }
    // TearDown does not reset this callback, so the test has to do it, or documents of later tests
    // would be trusted as well.
    zSetDocumentTrustCallback(nullptr);
    // The refused AppSetDoc and AppDeleteDoc calls must have left the application's current
    // document in place.
    EXPECT_EQ(zApp()->GetCurrentDoc(), &doc);
}

/// A storage driver that needs the document lock and does not get it.
struct SUnlockedDriver : zcIO
{
    // Both answers are needed: the lock is not held now, and asking for it fails too.
    bool CheckDocLock() override { return false; }
    bool RequestDocLock() override { return false; }
};

int g_nStructureChanged = 0;
void CountStructureChanged(zcEvent*, void*, void*, void*)
{
    ++g_nStructureChanged;
}

TEST_F(ScriptGate, AStructureChangePassesTheStructureEditorsGateAndIsAnnouncedOnce)
{
    const std::wstring name = doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetName();
    // SetUp does not reset this counter, unlike those for entries.
    g_nStructureChanged = 0;
    Evt_DTDStructureHasChanged.AddHandler(this, &CountStructureChanged);
    // Renames the same element twice in one run, so that a single announcement afterwards shows
    // that changes are gathered per run. The second name is the one that must remain.
    const wchar_t* const rename = L"function main() RenameElement(5, 'Meaning') RenameElement(5, 'Meaning2') end";
    // Unsaved entry deletions first.
    zcEntry* gone = Entry(2);
    {
        // Taking a node out of the tree is done under the write lock; the block releases it before
        // the script runs.
        zcDocumentWriteLock lock(&doc);
        doc.DeleteTreeFromDoc(gone);
    }
    ASSERT_EQ(doc.GetNumDeleted(), 1u);
    const std::wstring refused = Run(rename);
    EXPECT_NE(refused.find(L"RenameElement: Sorry, you cannot currently edit the DTD if there are unsaved entry "
                           L"DELETIONS."),
              std::wstring::npos)
        << refused;
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetName(), name);
    // Drops the recorded deletion, so that the next refusal can come from the driver alone.
    doc.ClearDeleted();
    // A driver that needs the document lock and cannot take it.
    SUnlockedDriver driver;
    zApp()->AppSetIO(&driver);
    EXPECT_NE(Run(rename).find(L"You must first lock the database before you can edit the DTD."), std::wstring::npos);
    // The driver is a local object and must not stay registered; without it the last run below is
    // free to change the structure.
    zApp()->AppSetIO(nullptr);
    EXPECT_EQ(doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetName(), name);
    // Covers both refused runs: neither may announce a change or mark the structure as changed.
    EXPECT_EQ(g_nStructureChanged, 0);
    EXPECT_FALSE(doc.m_bDTDChanged);

    // Clears what the deletion above left behind, so that the dirty flag checked below comes from
    // the rename.
    doc.ClearDirty();
    EXPECT_EQ(Run(rename), L"");
    EXPECT_EQ(std::wstring(doc.GetDTD()->GetElementByID(ELEMID_SENSE)->GetName()), L"Meaning2");
    EXPECT_TRUE(doc.m_bDTDChanged && doc.IsDirty()) << "the next save writes the structure";
    EXPECT_EQ(g_nStructureChanged, 1);
    // TearDown removes the handlers of Evt_EntryChanged but not this one.
    Evt_DTDStructureHasChanged.RemoveHandler(this);
}

TEST_F(ScriptGate, AScriptTheCoreStartsWithoutTheSequenceReadsOnly)
{
    std::wstring out;
    // Calls the Lua layer directly instead of through zRunScript, so no run has been opened that
    // would permit changes, and the gate falls back to refusing them.
    EXPECT_NE(zLuaExecuteScript(L"function main() Entry(3):SetAttr(2, 'x') end", out, "main", {}), zLUA_OK);
    EXPECT_NE(out.find(L"SetAttr: documents cannot be changed while"), std::wstring::npos) << out;
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(ScriptGate, AScratchNodeChangesFreelyEvenInAReadOnlyRun)
{
    // The node belongs to no document, so there is nothing to check out, mark or announce, and the
    // read-only rule does not apply to it.
    EXPECT_EQ(Run(L"function main() local n = Scratch() n:SetAttr(2, '/x/') return n:GetAttr(2) end",
                  zeScriptRunKind::ReadOnly, "a filter test"),
              L"/x/");
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(g_nEntryChanged, 0);
    EXPECT_TRUE(ctrl.asked.empty());
}

TEST_F(ScriptGate, EachChangedEntryIsAnnouncedOnceWhenTheRunEnds)
{
    // Four changes on two entries: entry 4 takes /v1/, /v2/ and /v3/, entry 5 takes /w/. Both the
    // announcements and the check-outs must come to 2, not 4.
    const std::wstring out = Run(LR"(
function main()
    for k = 1, 3 do Entry(4):SetAttr(2, "/v" .. k .. "/") end
    Entry(5):SetAttr(2, "/w/")
end)");
    EXPECT_EQ(out, L"");
    EXPECT_EQ(g_nEntryChanged, 2);
    EXPECT_EQ(g_aChangedEntries, (std::set<void*>{Entry(4), Entry(5)}));
    EXPECT_EQ(ctrl.asked.size(), 2u) << "one check-out per entry and run";
    EXPECT_TRUE(Entry(4)->HasChanged() && doc.IsDirty());

    // A run that changes nothing announces nothing.
    doc.ClearDirty();
    g_nEntryChanged = 0;
    // Returns the last of the three values written by the run before.
    EXPECT_EQ(Run(L"function main() return Entry(4):GetAttr(2) end"), L"/v3/");
    EXPECT_EQ(g_nEntryChanged, 0);
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(ScriptGate, ARunOverHundredsOfEntriesAnnouncesEachLiveOneOnceAndForgetsTheFreedOnes)
{
    // Enough entries for the run's record of them to grow several times, with entries freed on
    // the way (their records forgotten) and one lemma sign changed among them.
    zcDocument big;
    zBuildFixtureDictionary(big, 500, 3, zeFixtureShape::Rich);
    big.ClearDirty();
    SController bigCtrl;
    bigCtrl.pDoc = &big;
    g_CheckoutControllers.Set(&big, &bigCtrl);
    zApp()->AppSetDoc(&big);
    std::vector<zcEntry*> all, live;
    for (int s = 0; s < big.GetNumSections(); ++s)
        for (int i = 0; i < big.GetSection(static_cast<unsigned>(s))->GetNumEntries(); ++i)
            all.push_back(big.GetSection(static_cast<unsigned>(s))->GetEntry(i));
    // The script below frees the entries by the same rule, indexes 5, 12, 19 and so on, so this
    // list and the script must number the entries alike.
    for (size_t i = 0; i < all.size(); ++i)
        if (i % 7 != 5)
            live.push_back(all[i]);
    // Index 3 is not freed, and neither is any index below it, so Entry(3) in the script still
    // names this entry after the deletions.
    zcEntry* renamed = all[3];
    zcNode* renamedSection = renamed->GetParent();
    // Looks the entry up by pointer, since its index is what changes. A result of -1, for an entry
    // no longer in the section, also fails the comparison at the end.
    auto indexOf = [&](zcNode* entry) {
        for (int i = 0; i < renamedSection->GetNumChildren(); ++i)
            if (renamedSection->GetChild(i) == entry)
                return i;
        return -1;
    };
    const int renamedAt = indexOf(renamed);
    // The first loop counts down so that freeing entry i does not shift the ones still to come.
    // Each entry is changed before it may be freed, so the run already has a record of it to
    // forget. The second loop changes the survivors again, which must cost no new check-out.
    const std::wstring out = Run(LR"(
function main()
    for i = EntryCount() - 1, 0, -1 do
        local e = Entry(i)
        e:SetAttr(2, "/a/")
        if i % 7 == 5 then
            Document():DeleteTreeFromDoc(e)
            Document():DeleteTreeFromMem(e)
        end
    end
    for i = 0, EntryCount() - 1 do Entry(i):SetAttr(2, "/b/") end
    Entry(3):SetAttr(1, "zzzz moved to the end")
end)");
    // The big document and its controller are locals that die before TearDown, so the application
    // and the registry are turned away from them first.
    zApp()->AppSetDoc(&doc);
    g_CheckoutControllers.Remove(&big);
    EXPECT_EQ(out, L"");
    // The freed entries were checked out too, before they were deleted, so the count is that of
    // all entries and not of the live ones.
    EXPECT_EQ(bigCtrl.asked.size(), all.size()) << "one check-out per entry and run";
    EXPECT_EQ(g_nEntryChanged, static_cast<int>(live.size()));
    // Compares addresses without dereferencing them, which matters because some entries in `all`
    // are freed by now.
    EXPECT_EQ(g_aChangedEntries, std::set<void*>(live.begin(), live.end()));
    for (zcEntry* e : live)
        EXPECT_EQ(std::wstring(e->GetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION)), L"/b/");
    EXPECT_GT(indexOf(renamed), renamedAt) << "re-sorted after the words it now follows";
    EXPECT_TRUE(big.IsDirty());
}

TEST_F(ScriptGate, AChangedLemmaSignResortsTheEntryWhenTheRunEnds)
{
    zcLanguage* section = doc.GetSection(0);
    // Kept before the run, because Entry(0) names a different entry once this one has moved.
    zcEntry* entry = Entry(0);
    EXPECT_EQ(Run(L"function main() Entry(0):SetAttr(1, 'zzzz last') end"), L"");
    int at = -1;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i) == entry)
            at = i;
    // Also fails if the entry is not found at all, as `at` is then still -1.
    EXPECT_GT(at, 0) << "re-sorted away from the front";
    EXPECT_TRUE(entry->HasChanged());
}

TEST_F(ScriptGate, AScriptThatChecksOutAndAnnouncesItselfIsAskedAndAnnouncedOnce)
{
    // Entry 6 is checked out by hand, changed and then announced by the script. Entry 7 is
    // changed, announced and changed once more, so its last change has not been announced when the
    // run ends.
    EXPECT_EQ(Run(LR"(
function main()
    local e = Entry(6)
    assert(zRequestModify(e))
    e:SetAttr(2, "/a/")
    e:SetChanged(true, true)
    Entry(7):SetAttr(2, "/b/")
    Entry(7):SetChanged(true, true)
    Entry(7):SetAttr(2, "/c/")
end)"),
              L"");
    // One request each, in the order of first use: the SetAttr on entry 6 does not ask again after
    // zRequestModify.
    EXPECT_EQ(ctrl.asked, (std::vector<zcNode*>{Entry(6), Entry(7)}));
    EXPECT_TRUE(Entry(6)->HasChanged());
    // Entry 6 was announced by the script; entry 7 changed again after its announcement.
    EXPECT_EQ(g_aChangedEntries, (std::set<void*>{Entry(7)}));
}

TEST_F(ScriptGate, AnEventHandlerCannotChangeADocument)
{
    // The handler is given by name; the script below defines the global function OnChanged before
    // the event is raised.
    Evt_EntryChanged.AddLuaHandler(this, L"OnChanged");
    const std::wstring pron = Pron(9);
    // Changing entry 8 raises the event, and the handler then tries to change entry 9. It keeps
    // the error in a global so that the test can read it after the run has ended.
    EXPECT_EQ(Run(LR"(
handlerError = ""
function OnChanged(name, sender, entry)
    local ok, e = pcall(function() Entry(9):SetAttr(2, "/from the handler/") end)
    if not ok then handlerError = e end
end
function main() Entry(8):SetAttr(2, "/x/") end)"),
              L"");
    // The refusal inside the handler does not undo the change that raised the event.
    EXPECT_EQ(Pron(8), L"/x/");
    EXPECT_EQ(Pron(9), pron);
    // Globals outlive a run because the Lua state stays open until TearDown. This run changes
    // nothing, so it does not call the handler again.
    const std::wstring error = Run(L"function main() return handlerError end");
    EXPECT_NE(error.find(L"SetAttr: documents cannot be changed while an event handler runs"), std::wstring::npos)
        << error;
}

TEST_F(ScriptGate, WhatAScriptLeftOpenIsEnded)
{
    EXPECT_EQ(Run(LR"(
function main()
    SuppressNodeModified()
    Entry(10):SetAttr(2, "/s/")
end)"),
              L"");
    // The script never lifts the suppression itself, so the end of the run has to, and the changed
    // entry is still announced.
    EXPECT_FALSE(Evt_NodeModified.IsSuppressed());
    EXPECT_EQ(g_nEntryChanged, 1);
}

TEST_F(ScriptGate, AnEntryTakenOutAndLeftOutsideIsPutBackWithAWarning)
{
    // While the entry is outside the section no index leads to it, so its pointer and the
    // section's count are noted beforehand.
    zcEntry* entry = Entry(11);
    const std::wstring lemma = entry->GetLemmaSignL();
    const int count = doc.GetSection(0)->GetNumEntries();
    // The script itself succeeds, hence the empty result; the entry is put back when the run ends,
    // and the user learns of it through the warning.
    EXPECT_EQ(Run(L"function main() local e = Entry(11) e:GetParent():RemoveChild(e) end"), L"");
    EXPECT_EQ(entry->GetParent(), doc.GetSection(0));
    EXPECT_EQ(doc.GetSection(0)->GetNumEntries(), count);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"\"" + lemma + L"\""), std::wstring::npos) << warnings[0];

    // Deleted from the document and freed in the two steps, it stays deleted.
    warnings.clear();
    // From here on `entry` may point to freed memory, so the checks below use counts alone.
    EXPECT_EQ(Run(L"function main() local e = Entry(11) Document():DeleteTreeFromDoc(e) "
                  L"Document():DeleteTreeFromMem(e) end"),
              L"");
    EXPECT_EQ(doc.GetSection(0)->GetNumEntries(), count - 1);
    EXPECT_TRUE(warnings.empty());
    // The deletion stays on record although the node itself is gone.
    EXPECT_EQ(doc.GetNumDeleted(), 1u);
}

TEST_F(ScriptGate, AFailureIsReportedWithItsLine)
{
    // The error stands on the third line of the text, which the report must show as ":3:".
    const std::wstring out = Run(L"function main()\n  local a = 1\n  error('broken here')\nend");
    ASSERT_EQ(g_aReported.size(), 1u);
    EXPECT_NE(g_aReported[0].find(L":3:"), std::wstring::npos) << g_aReported[0];
    EXPECT_NE(g_aReported[0].find(L"broken here"), std::wstring::npos);
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(g_aReported[0].rfind(L"test.lua", 0), 0u) << "the report names the script";
    // Unattended, the same failure is a visible warning.
    zsScriptRun run;
    run.sName = L"batch.lua";
    // Decides where the failure goes: with no one to answer, it becomes a warning, and the count
    // of reports stays at 1.
    run.bInteractive = false;
    std::wstring error;
    zRunScriptText(run, L"function main()\n\n error('again') end", error);
    EXPECT_EQ(g_aReported.size(), 1u);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find(L":3:"), std::wstring::npos) << warnings.back();
}

TEST_F(ScriptGate, ARunThatMayChangeDocumentsIsRefusedOffTheMainThread)
{
    // Starts as success, so that the check below passes only if the run really returned a failure.
    int rc = zLUA_OK;
    bool ran = false;
    std::wstring error;
    std::thread worker([&] {
        // The kind is left at its default, which is refused on this thread; the read-only run
        // further down sets its kind explicitly.
        zsScriptRun run;
        run.sName = L"worker.lua";
        rc = zRunScript(run, [&](std::wstring&) { ran = true; return 0; }, error);
    });
    // The thread writes to locals of this test, so they may be read only after the join.
    worker.join();
    EXPECT_NE(rc, zLUA_OK);
    // The refusal comes before the starter is called, so no part of the script has run.
    EXPECT_FALSE(ran);
    EXPECT_NE(error.find(L"main thread"), std::wstring::npos) << error;
    // A read-only run may run there, and its changes are refused.
    std::wstring out;
    std::thread reader([&] {
        zsScriptRun run;
        run.eKind = zeScriptRunKind::ReadOnly;
        run.sOperation = "a sort";
        run.bInteractive = false;
        rc = zRunScriptText(run, L"function main() Entry(12):SetAttr(2, 'x') end", out);
    });
    reader.join();
    // The script was started this time and was stopped by its own SetAttr, with the operation's
    // name in the message.
    EXPECT_NE(out.find(L"documents cannot be changed while a sort runs"), std::wstring::npos) << out;
    EXPECT_FALSE(doc.IsDirty());
}

}  // namespace
