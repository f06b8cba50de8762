// The document maintenance lock: `info.database_lock_user_id` names the holder (0: none). Taking it
// is a conditional update judged by the rows it changed, so two editors never both win; the holder
// then waits until every other user has logged off, and may force stale logons off.
#include "editor/database/odbc.h"

#include <chrono>
#include <thread>

#include <wx/defs.h>

#include "Shared/database/dbtable.h"
#include "Shared/messages/messagebox.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"

namespace {

zODBCDocLockWait g_pDocLockWait = nullptr;

zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }

/// Privilege needed to take the maintenance lock and to force other users off.
constexpr int kLockPrivilege = 200;

}  // namespace

void zSetODBCDocLockWait(zODBCDocLockWait wait) { g_pDocLockWait = wait; }

int zcODBC::ReadDocLockHolder()
{
    zcDbTable* info = GetTable(L"info");
    if (!info || !info->StartRead())
        return -1;
    const int holder = info->SelectNext() ? info->GetInt(info->GetNumColumns() - 1) : -1;
    info->EndRead();
    return holder;
}

bool zcODBC::GetLoggedInUsers(std::vector<std::pair<uint32_t, std::wstring>>& out)
{
    out.clear();
    zcDbTable* users = GetTable(L"users");
    const zcUser* me = m_pDoc && m_pDoc->GetUserManager() ? m_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    if (!users || !users->StartRead(L"user_id", zsDbCondition(L"loggedin", zsDbCondition::GT, I(0))))
        return false;
    while (users->SelectNext()) {
        const uint32_t id = static_cast<uint32_t>(users->GetInt(0));
        if (!me || id != me->GetID())
            out.emplace_back(id, users->GetString(1));
    }
    const bool failed = users->HasReadFailed();
    users->EndRead();
    return !failed;
}

void zcODBC::SetUserLoggedInState(uint32_t userID, int state)
{
    zcDbTable* users = GetTable(L"users");
    if (!users || !users->StartAtomicTransaction())
        return;
    const bool ok = users->Update({{L"loggedin", I(state)}}, zsDbCondition(L"user_id", zsDbCondition::EQ, I(userID)));
    users->EndAtomicTransaction(ok);
}

bool zcODBC::RequestDocLock()
{
    moLog("<%s>", "ReqDocLock");
    if (m_bHoldsDocLock)
        return true;
    zcDbTable* info = GetTable(L"info");
    const zcUser* me = m_pDoc && m_pDoc->GetUserManager() ? m_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    if (!info || !me)
        return false;
    if (!me->HasPrivilege(kLockPrivilege)) {
        moLog("RequestDocLock: the user lacks the privilege to lock the document");
        if (!(zApp() && zApp()->GetNoUserInteraction()))
            zMessageBox("You do not have the rights to lock the document for maintenance.", "Warning",
                        wxOK | wxICON_INFORMATION);
        return false;
    }
    const long long myID = me->GetID();
    // Set to this user only where nobody (or this user already) holds it.
    if (!info->StartAtomicTransaction())
        return false;
    zsDbCondition unheld;
    unheld.AndIn(L"database_lock_user_id", {I(0), I(myID)});
    const bool updated = info->Update({{L"database_lock_user_id", I(myID)}}, unheld);
    const long changed = info->GetLastRowCount();
    if (!info->EndAtomicTransaction(updated) || !updated) {
        if (m_pConnection->IsConnectionLost() && HandleReconnect("RequestDocLock"))
            return RequestDocLock();
        return false;
    }
    if (changed == 0 || (changed < 0 && ReadDocLockHolder() != myID)) {
        moLog("RequestDocLock: another user holds the lock");
        return false;
    }
    m_bHoldsDocLock = true;

    // Wait until every other user has logged off (or the user gives up), reading users once a second.
    for (;;) {
        std::vector<std::pair<uint32_t, std::wstring>> waiting;
        if (!GetLoggedInUsers(waiting))
            break;
        if (waiting.empty()) {
            if (g_pDocLockWait)
                g_pDocLockWait(this, nullptr);
            return true;
        }
        if (!g_pDocLockWait || (zApp() && zApp()->GetNoUserInteraction()) || !g_pDocLockWait(this, &waiting))
            break;
    }
    if (g_pDocLockWait)
        g_pDocLockWait(this, nullptr);
    RequestDocUnlock();
    return false;
}

bool zcODBC::RequestDocUnlock()
{
    moLog("<%s>", "ReqDocUnlock");
    if (!m_bHoldsDocLock)
        return true;
    if (m_pDoc && m_pDoc->m_bDTDChanged) {
        zMessageBox("The DTD has changed, cannot unlock the document without first saving changes", "Warning",
                    wxOK | wxICON_INFORMATION);
        return false;
    }
    zcDbTable* info = GetTable(L"info");
    const zcUser* me = m_pDoc && m_pDoc->GetUserManager() ? m_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    if (!info || !me || !info->StartAtomicTransaction())
        return false;
    // Only this user's own lock is given back.
    const bool ok = info->Update({{L"database_lock_user_id", I(0)}},
                                 zsDbCondition(L"database_lock_user_id", zsDbCondition::EQ, I(me->GetID())));
    if (!info->EndAtomicTransaction(ok) || !ok)
        return false;
    m_bHoldsDocLock = false;
    return true;
}
