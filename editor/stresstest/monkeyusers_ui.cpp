// The stress tester's user-account and check-out actions: the export right (privilege 400) of a
// random active account ticked or unticked as the user accounts dialog does it, and, on a
// multi-user database document, the entries this user holds checked out and has not changed
// compared with the data source's stored versions: one that differs was changed without being
// marked, and a save would lose the stored text or keep the change unsaved.

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/server/useraccounts.h"
#include "editor/shell/currentdoc.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace
{

// The document's user accounts when it has active ones.
zcUserManager* ActiveUsers(zcDocument* doc)
{
    zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    return users && users->GetNumActiveUsers() > 0 ? users : nullptr;
}

// The document's driver when it is a multi-user one that restores entries from the data source.
zcIO* RestoringNetworkIO(zcDocument* doc)
{
    zcIO* io = doc ? zApp()->GetDocIO(doc) : nullptr;
    return io && doc->GetDictionary() && g_pIORegistry && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK) &&
                   io->CanRestore()
               ? io
               : nullptr;
}

void TogglePrivilege400()
{
    zcDocument* doc = g_pDoc;
    zcUserManager* users = ActiveUsers(doc);
    if (!users)
        return;
    // As the dialog: nobody changes accounts without user administration.
    if (!zMayManageUsers(doc)) {
        moLog("MONKEY_USERS: the run's user may not manage users");
        return;
    }
    std::vector<zcUser*> active;
    for (unsigned i = 0; i < users->GetNumUsers(); ++i)
        if (zcUser* u = users->GetUser(i); u && !u->IsDeleted())
            active.push_back(u);
    if (active.empty())
        return;
    zcUser* user = active[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(active.size())))];
    zsPrivilegeItem item;
    item.nPrivilegeID = PRIVILEGE_EXPORT;
    const bool on = !user->HasPrivilege(PRIVILEGE_EXPORT);
    if (!zTickPrivilegeItem(*users, *user, item, on))
        return;
    moLog(L"MONKEY_USERS: user %u [%ls] privilege 400 %ls", static_cast<unsigned>(user->GetID()),
          user->GetName().c_str(), on ? L"on" : L"off");
    doc->m_bUsersChanged = true;
    doc->SetDirty();
}

// The entry restored from the data source in place (its window lets go of it meanwhile, as the
// restore command's does) must read as it did. False when there was nothing to compare.
bool RestoreMatches(zcMonkeyRun& run, zcEntry* entry, std::vector<std::string>& failures)
{
    CSection* window = nullptr;
    for (CSection* w : run.Windows())
        if (w->GetSectionNode() == entry->GetParent())
            window = w;
    zcSectionEntries* entries = window ? window->GetEntries() : nullptr;
    if (!entries)
        return false;
    zcIO* io = zApp()->GetDocIO(g_pDoc);
    const bool selected = window->GetSelectedEntry() == entry;
    const uint32_t id = static_cast<uint32_t>(entry->GetID());
    const std::wstring before = entry->GenerateXML(true, true, true);
    const std::wstring lemma = entry->GetLemmaSignL();
    if (selected)
        entries->SetSelectedEntry(0u, false);
    zcNodeSet watch;
    watch.AddNode(entry);
    zcEntry* restored = io->Restore(entry);
    if (!restored || watch.NodeNotInSet(entry)) {
        if (selected && !watch.NodeNotInSet(entry))
            entries->SetSelectedEntry(id, true);
        return false;
    }
    const std::wstring after = restored->GenerateXML(true, true, true);
    if (restored == entry)
        entries->LemmaSignHasChanged(entry);
    else
        g_pDoc->DeleteTreeFromMem(restored);  // a driver that reads a copy: only compared
    if (selected)
        entries->SetSelectedEntry(id, true);
    if (after != before)
        failures.push_back(zToUTF8(L"ERROR: Entry checked out and modified but not dirty! [" + std::to_wstring(id) +
                                   L"] [" + lemma + L"]"));
    return true;
}

// Every unchanged entry this user holds checked out, against its stored version.
void CheckOutRestoreCheck(zcMonkeyRun& run)
{
    zcDocument* doc = g_pDoc;
    zcIO* io = RestoringNetworkIO(doc);
    if (!io)
        return;
    zcDictionary* dict = doc->GetDictionary();
    moLog("MONKEY_USERS: check-out restore check");
    // The candidates first: a restore may move its entry within the section.
    std::vector<moID> ids;
    for (int s = 0; s < dict->GetNumChildren(); ++s) {
        zcNode* section = dict->GetChild(s);
        if (!section || !section->IsKindOfClass(NODE_SECTION))
            continue;
        for (int i = 0; i < section->GetNumChildren(); ++i) {
            auto* entry = dynamic_cast<zcEntry*>(section->GetChild(i));
            if (!entry || entry->HasChanged() || entry->IsNew() || !io->IsNodeLoaded(entry->GetID()))
                continue;
            zcCheckout checkout;
            io->GetCheckoutStatus(entry, &checkout);
            if (checkout.state == CHECKOUT_CHECKEDOUTSELF)
                ids.push_back(entry->GetID());
        }
    }
    std::vector<std::string> failures;
    int compared = 0;
    for (moID id : ids)
        if (auto* entry = dynamic_cast<zcEntry*>(doc->FindNodeByID(id)); entry && !entry->HasChanged())
            compared += RestoreMatches(run, entry, failures) ? 1 : 0;
    moLog("MONKEY_USERS: %d checked-out entries compared with their stored versions", compared);
    if (!failures.empty())
        run.Fail("an entry checked out and changed in memory is not marked changed", failures);
}

}  // namespace

zsStressDocumentTargets zMonkeyDocumentTargets(zcDocument* doc)
{
    zsStressDocumentTargets targets;
    targets.bUserAccounts = ActiveUsers(doc) && zMayManageUsers(doc);
    targets.bCheckouts = RestoringNetworkIO(doc) != nullptr;
    return targets;
}

bool zMonkeyUserAction(zcMonkeyRun& run, int id)
{
    if (zMonkeyActionBody(id) != zeMonkeyBody::Users)
        return false;
    if (id == SA_USERS)
        TogglePrivilege400();
    else
        CheckOutRestoreCheck(run);
    return true;
}
