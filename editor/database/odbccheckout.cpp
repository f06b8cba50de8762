// Check-outs of a database-held document: one `checkouts` row per entry held (its key refuses a
// second holder), the status of an entry, releasing them all, and taking one's own back when the
// document is opened.
#include "editor/database/odbc.h"

#include <algorithm>
#include <set>

#include "Shared/database/dbtable.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"

namespace {

// IDs go to the database as signed 32-bit numbers, and the readers below cast them back. ID
// 4000000000 is sent as -294967296 and becomes 4000000000 again through static_cast<uint32_t>.
zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }

zcEntry* EntryOf(zcNode* node)
{
    if (!node)
        return nullptr;
    // A subentry node can pass the cast to zcEntry too. It has no check-out of its own, so it
    // falls through to the lookup of the entry around it.
    if (auto* entry = dynamic_cast<zcEntry*>(node); entry && !node->IsKindOfClass(NODE_SUBENTRY))
        return entry;
    return zGetNodeEntry(node, true);
}

/// The current user's ID; -1 when nobody is logged on.
long long CurrentUserID(zcDocument* doc)
{
    const zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    const zcUser* user = users ? users->GetCurrentUser() : nullptr;
    return user ? static_cast<long long>(user->GetID()) : -1;
}

/// The attached entry of the document with this ID (null when none, or not an entry).
zcEntry* DocumentEntry(zcDocument* doc, uint32_t id)
{
    if (!doc || id == 0)
        return nullptr;
    auto* entry = dynamic_cast<zcEntry*>(doc->FindNodeByID(id));
    // A node can be found by ID without hanging in a section any more. The test of the parent
    // keeps such an entry from counting as part of the document.
    return entry && dynamic_cast<zcLanguage*>(entry->GetParent()) ? entry : nullptr;
}

/// Rows per `node_id IN (...)` statement.
constexpr size_t kIdsPerStatement = 500;

}  // namespace

// Returns true only when the entry is held by this session at the end. RequestCheckoutOnce does
// one full attempt and answers 1 for granted, 0 for refused and -1 for a lost connection; this
// loop decides which of those is worth another attempt. The caller may pass null for both out
// parameters.
bool zcODBC::RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status)
{
    zcCheckout local;
    zcCheckout& result = checkout ? *checkout : local;
    result = zcCheckout();
    zcEntry* entry = EntryOf(node);
    if (!entry)
        return false;
    moLog("<%s>", "RequestCheckout");
    // A new entry counts as one's own without a row in the table, and one already in
    // m_mapCheckedOut needs no second insert, which the key would refuse.
    if (entry->IsNew() || m_mapCheckedOut.count(entry->GetID())) {
        result.state = CHECKOUT_CHECKEDOUTSELF;
        return true;
    }
    for (int attempt = 0;; ++attempt) {
        const int granted = RequestCheckoutOnce(entry, result, status);
        // The holder released the entry between the refused insert and the read of its row: again.
        if (granted == 0 && result.state == CHECKOUT_NONE && m_bHolderVanished && attempt < 3)
            continue;
        if (granted >= 0)
            return granted == 1;
        // Here granted is -1. After a successful reconnect the whole attempt runs again, since
        // nothing learned over the old connection can be relied on.
        if (!HandleReconnect("RequestCheckout"))
            return false;
    }
}

// The order matters: bring the document up to date, insert the row, read it back, check for
// changes once more, load the content, and only then enter the entry in m_mapCheckedOut. Each
// refusal before that last step leaves the map as it was.
int zcODBC::RequestCheckoutOnce(zcEntry* entry, zcCheckout& result, zeChangedStatus* status)
{
    result = zcCheckout();
    // Cleared on each attempt, so that a value from an earlier one cannot make RequestCheckout try
    // again.
    m_bHolderVanished = false;
    zcDbTable* checkouts = GetTable(L"checkouts");
    if (!checkouts || !m_pConnection)
        return 0;
    const uint32_t id = entry->GetID();
    bool invalidated = false, deleted = false;
    // Taking over changes rebuilds entries: under the document's write lock (when this thread
    // does not only read it).
    zcReadersWriterLock& lock = m_pDoc->GetLock();
    const bool onlyReading = lock.IsReadLockedByCurrentThread() && !lock.IsWriteLockedByCurrentThread();
    const bool locked = !onlyReading && lock.WriteLock();
    const bool upToDate = CheckDocUpToDate(entry, invalidated, &deleted);
    if (locked)
        lock.WriteUnlock();
    if (!upToDate) {
        if (m_pConnection->IsConnectionLost())
            return -1;
        // The user would edit what may no longer be the stored entry.
        moLogError("RequestCheckout: the document could not be brought up to date; check-out of %u refused", id);
        return 0;
    }
    // The entry is looked up again by ID, because the update just done may have removed it from
    // its section without reporting it through the deleted flag.
    if (deleted || !DocumentEntry(m_pDoc, id)) {
        if (status)
            *status = CHANGEDSTATUS_DELETED;
        return 0;
    }
    const long long user = CurrentUserID(m_pDoc);
    if (user < 0) {
        moLogError("RequestCheckout: nobody is logged on");
        return 0;
    }
    if (!checkouts->StartAtomicTransaction())
        moLogError("RequestCheckout: a transaction of the checkouts table is already open");
    const zsDbCondition mine(L"node_id", zsDbCondition::EQ, I(id));
    // The insert is itself the test whether the entry is free. Asking first and inserting
    // afterwards would leave a gap in which another user could take it.
    const bool inserted = checkouts->InsertRow("??n", {I(id), I(user)});
    if (!checkouts->EndAtomicTransaction(inserted) && inserted) {
        if (m_pConnection->IsConnectionLost())
            return -1;
        return 0;
    }
    // A failed insert has two possible causes. A lost connection says nothing about a holder, so
    // it is sorted out before the row is read.
    if (!inserted && m_pConnection->IsConnectionLost())
        return -1;
    // The row as it is now: this user's when the insert won, the holder's otherwise.
    if (!checkouts->StartRead(L"", mine))
        return m_pConnection->IsConnectionLost() ? -1 : 0;
    if (checkouts->SelectNext()) {
        // The state follows from the insert, not from the user ID in the row. A row this same user
        // already holds, for instance from another session, therefore gives CHECKOUT_CHECKEDOUT
        // with the user's own ID.
        result.state = inserted ? CHECKOUT_CHECKEDOUTSELF : CHECKOUT_CHECKEDOUT;
        result.userID = static_cast<uint32_t>(checkouts->GetInt(1));
        result.time = checkouts->GetDateTime(2);
        // The table was just seen to hold a row the cache may not know, so the next
        // GetCheckoutStatus that needs the cache reads the table again.
        if (m_bCacheCheckoutStatuses)
            m_bCheckoutStatusesStale = true;
    }
    // True only when the insert was refused, yet a read without error found no row. HasReadFailed
    // is asked before EndRead closes the read; without it a broken read would look like a released
    // entry.
    m_bHolderVanished = !inserted && result.state == CHECKOUT_NONE && !checkouts->HasReadFailed();
    checkouts->EndRead();
    if (!inserted)
        return 0;
    // The row read back must exist and name this user before anything is built on it. Otherwise
    // the result is emptied, so that the caller does not see a check-out that was not granted.
    if (result.state != CHECKOUT_CHECKEDOUTSELF || result.userID != static_cast<uint32_t>(user)) {
        result = zcCheckout();
        return 0;
    }
    // The insert is already committed by now, so taking it back needs a transaction of its own
    // that deletes the row.
    auto undo = [&] {
        // No self-lock: the row goes again when the entry cannot be loaded.
        if (checkouts->StartAtomicTransaction()) {
            const bool gone = checkouts->Delete(mine);
            checkouts->EndAtomicTransaction(gone);
        }
        result = zcCheckout();
    };
    // A save of the entry that committed between the check above and the row is taken over now:
    // with the row held, no later save of it can come.
    {
        const bool relocked = !onlyReading && lock.WriteLock();
        bool again = false, gone = false;
        const bool checked = CheckDocUpToDate(entry, again, &gone);
        if (relocked)
            lock.WriteUnlock();
        if (!checked || gone || !DocumentEntry(m_pDoc, id)) {
            const bool lost = !checked && m_pConnection->IsConnectionLost();
            if (!lost)
                undo();
            if (gone && status)
                *status = CHANGEDSTATUS_DELETED;
            return lost ? -1 : 0;
        }
    }
    // The user must edit the stored content, not a bare shell. The load skips its own up-to-date
    // check because one has just been made, and CHANGEDSTATUS_CHANGEDELSEWHERE tells the caller
    // that the content was read during the check-out.
    if (!m_mapLoaded.count(id)) {
        bool loadInvalidated = false;
        if (!LoadEntryWithRelated(entry, loadInvalidated, false, false)) {
            const bool lost = m_pConnection && m_pConnection->IsConnectionLost();
            if (!lost)
                undo();
            return lost ? -1 : 0;
        }
        // Loading can itself take over changes from the database, so the entry may have left the
        // document in the meantime.
        if (!DocumentEntry(m_pDoc, id)) {
            undo();
            if (status)
                *status = CHANGEDSTATUS_DELETED;
            return 0;
        }
        if (status)
            *status = CHANGEDSTATUS_CHANGEDELSEWHERE;
    }
    // A held entry is listed in m_mapCheckedOut instead of among the loaded ones. ProcessLoad
    // passes over entries in that map unless forced, which protects the user's edits from being
    // replaced by stored rows.
    MarkNodeAsNotLoaded(entry);
    m_mapCheckedOut[id] = entry;
    m_mapCheckoutStatus.erase(id);
    return 1;
}

// The state stays at its initial value when the answer is unknown, for example after a failed
// read; CHECKOUT_NOTCHECKEDOUT is set only when no row was found.
void zcODBC::GetCheckoutStatus(zcNode* node, zcCheckout* checkout)
{
    if (!checkout)
        return;
    *checkout = zcCheckout();
    zcEntry* entry = EntryOf(node);
    if (!entry)
        return;
    if (entry->IsNew() || m_mapCheckedOut.count(entry->GetID())) {
        checkout->state = CHECKOUT_CHECKEDOUTSELF;
        return;
    }
    if (m_bCacheCheckoutStatuses && m_bCheckoutStatusesStale)
        UpdateDocCheckoutStatuses();
    // The flag is tested again because UpdateDocCheckoutStatuses may just have switched the cache
    // off. In that case the question goes on to the single query below.
    if (m_bCacheCheckoutStatuses) {
        const auto found = m_mapCheckoutStatus.find(entry->GetID());
        if (found != m_mapCheckoutStatus.end())
            *checkout = found->second;
        else
            checkout->state = CHECKOUT_NOTCHECKEDOUT;
        return;
    }
    zcDbTable* checkouts = GetTable(L"checkouts");
    if (!checkouts || !checkouts->StartRead(L"", zsDbCondition(L"node_id", zsDbCondition::EQ, I(entry->GetID()))))
        return;
    if (checkouts->SelectNext()) {
        checkout->state = CHECKOUT_CHECKEDOUT;
        checkout->userID = static_cast<uint32_t>(checkouts->GetInt(1));
        checkout->time = checkouts->GetDateTime(2);
    } else if (!checkouts->HasReadFailed()) {
        // SelectNext also returns false when the read breaks off, so a missing row counts as
        // "free" only if the read did not fail.
        checkout->state = CHECKOUT_NOTCHECKEDOUT;
    }
    checkouts->EndRead();
}

bool zcODBC::UpdateDocCheckoutStatuses()
{
    // Cleared before the read and set again on each failure, so a failed refresh is repeated at
    // the next question.
    m_bCheckoutStatusesStale = false;
    zcDbTable* checkouts = GetTable(L"checkouts");
    if (!checkouts || !checkouts->StartRead()) {
        m_bCheckoutStatusesStale = true;
        return false;
    }
    // Rows are collected aside and swapped in after a complete read; a read that breaks off leaves
    // the previous cache untouched.
    std::map<uint32_t, zcCheckout> statuses;
    while (checkouts->SelectNext()) {
        // The test comes before the row is added: 101 rows still fit, and the 102nd switches the
        // cache off.
        if (statuses.size() >= 101) {
            // Past 101 rows every status question is a query.
            moLog("UpdateDocCheckoutStatuses: more than 101 check-outs, the status cache is switched off");
            m_bCacheCheckoutStatuses = false;
            break;
        }
        zcCheckout c;
        c.state = CHECKOUT_CHECKEDOUT;
        c.userID = static_cast<uint32_t>(checkouts->GetInt(1));
        c.time = checkouts->GetDateTime(2);
        statuses[static_cast<uint32_t>(checkouts->GetInt(0))] = c;
    }
    const bool failed = checkouts->HasReadFailed();
    checkouts->EndRead();
    if (failed) {
        m_bCheckoutStatusesStale = true;
        return false;
    }
    m_mapCheckoutStatus.swap(statuses);
    if (!m_bCacheCheckoutStatuses)
        m_mapCheckoutStatus.clear();
    return true;
}

// All deletes run in one transaction, so either every row goes or none does. The maps are changed
// only after the commit; on failure the entries still count as held.
bool zcODBC::ReleaseAllCheckouts()
{
    zcDbTable* checkouts = GetTable(L"checkouts");
    if (!checkouts)
        return false;
    std::vector<zcDbValue> ids;
    for (const auto& [id, entry] : m_mapCheckedOut)
        ids.push_back(I(id));
    if (!checkouts->StartAtomicTransaction())
        return false;
    // With 1200 held entries the deletes cover 500, 500 and 200 IDs.
    for (size_t i = 0; i < ids.size(); i += kIdsPerStatement) {
        zsDbCondition in;
        in.AndIn(L"node_id", std::vector<zcDbValue>(ids.begin() + static_cast<long>(i),
                                                    ids.begin() + static_cast<long>(std::min(ids.size(), i + kIdsPerStatement))));
        if (!checkouts->Delete(in)) {
            checkouts->EndAtomicTransaction(false);
            return false;
        }
    }
    if (!checkouts->EndAtomicTransaction(true))
        return false;
    for (const auto& [id, entry] : m_mapCheckedOut)
        m_mapCheckoutStatus.erase(id);
    m_mapCheckedOut.clear();
    return true;
}

// Finds the rows left under the user's name, makes sure the content of their entries is in memory,
// and then enters them in m_mapCheckedOut. With readLoadedAgain, entries already loaded are read
// afresh as well.
bool zcODBC::LoadCheckouts(bool readLoadedAgain)
{
    moLog("<%s>", "LoadCheckouts");
    zcDbTable* checkouts = GetTable(L"checkouts");
    const long long user = CurrentUserID(m_pDoc);
    if (!checkouts || user < 0)
        return false;
    if (m_bOtherSessionAtLogon) {
        // The account is in use elsewhere: its rows stay with that session until it ends.
        moLog("LoadCheckouts: the account is logged on in another session; its check-outs stay there");
        return true;
    }
    if (!checkouts->StartRead(L"node_id", zsDbCondition(L"user_id", zsDbCondition::EQ, I(user))))
        return false;
    std::vector<uint32_t> ids;
    std::vector<zcNode*> toLoad;
    while (checkouts->SelectNext()) {
        const uint32_t id = static_cast<uint32_t>(checkouts->GetInt(0));
        ids.push_back(id);
        zcEntry* entry = DocumentEntry(m_pDoc, id);
        // Without the mark the entry would still be in m_mapLoaded, and the test below would leave
        // it out of toLoad.
        if (entry && readLoadedAgain)
            zcODBC::MarkNodeAsNotLoaded(entry);
        if (entry && !m_mapLoaded.count(id))
            toLoad.push_back(entry);
    }
    const bool failed = checkouts->HasReadFailed();
    checkouts->EndRead();
    if (failed)
        return false;
    if (!toLoad.empty()) {
        bool cancelled = false, invalidated = false;
        if (!LoadEntries(toLoad, false, nullptr, cancelled, invalidated, false))
            return false;
    }
    // Entries are looked up again by ID instead of reusing the pointers in toLoad, because the
    // load may have changed the document. IDs without an entry were kept in the list so that the
    // user can be told about them here.
    for (const uint32_t id : ids) {
        zcEntry* entry = DocumentEntry(m_pDoc, id);
        if (!entry) {
            moLogVisibleWarning("An entry you have checked out has been deleted by someone else. [%d]", static_cast<int>(id));
            continue;
        }
        MarkNodeAsNotLoaded(entry);
        m_mapCheckedOut[id] = entry;
    }
    return true;
}

std::vector<uint32_t> zcODBC::DebugConsistencyCheck_Deleteds() const
{
    std::vector<uint32_t> out;
    if (!m_pDoc)
        return out;
    for (const zcNode* node : m_pDoc->m_apDeleted) {
        const auto* entry = dynamic_cast<const zcEntry*>(node);
        // New entries are left out, and so are those whose check-out is held. What remains are
        // deleted entries known to the database that this session removed or lost without holding
        // them.
        if (entry && !entry->IsNew() && !m_mapCheckedOut.count(entry->GetID()))
            out.push_back(entry->GetID());
    }
    return out;
}

void zcODBC::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info)
{
    // The two sizes can be added because a checked-out entry is taken out of the loaded ones when
    // it enters m_mapCheckedOut.
    info[L"numloaded"] = std::to_wstring(m_mapLoaded.size() + m_mapCheckedOut.size());
    info[L"numcheckouts"] = std::to_wstring(m_mapCheckedOut.size());
}
