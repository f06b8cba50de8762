// The stress tester's user-account and check-out actions: the export right (privilege 400) of a
// random active account ticked or unticked as the user accounts dialog does it, and, on a
// multi-user database document, the entries this user holds checked out and has not changed
// compared with the data source's stored versions: one that differs was changed without being
// marked, and a save would lose the stored text or keep the change unsaved.
#include <memory>

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/server/useraccounts.h"
#include "editor/shell/currentdoc.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "quendle/base/log.h"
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

void TogglePrivilege400()
{
    zcDocument* doc = g_pDoc;
    zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    if (!users || users->GetNumActiveUsers() == 0)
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

// Every unchanged entry this user holds checked out, against its stored version.
void CheckOutRestoreCheck(zcMonkeyRun& run)
{
    zcDocument* doc = g_pDoc;
    zcIO* io = doc ? zApp()->GetDocIO(doc) : nullptr;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!io || !dict || !g_pIORegistry || !(g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK) || !io->CanRestore())
        return;
    moLog("MONKEY_USERS: check-out restore check");
    std::vector<std::string> failures;
    int compared = 0;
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
            if (checkout.state != CHECKOUT_CHECKEDOUTSELF)
                continue;
            const std::unique_ptr<zcEntry> stored(io->Restore(entry));
            if (!stored)
                continue;
            ++compared;
            if (stored->GenerateXML(true, true, true) != entry->GenerateXML(true, true, true))
                failures.push_back(zToUTF8(L"ERROR: Entry checked out and modified but not dirty! [" +
                                           std::to_wstring(entry->GetID()) + L"] [" + entry->GetLemmaSignL() + L"]"));
        }
    }
    moLog("MONKEY_USERS: %d checked-out entries compared with their stored versions", compared);
    if (!failures.empty())
        run.Fail("an entry checked out and changed in memory is not marked changed", failures);
}

}  // namespace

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
