// Taking over what other users saved: the `info` row's change stamps against the remembered ones,
// the `entries` rows modified since (new, changed and deleted entries), the user accounts, and the
// maintenance lock named there. Also the restore of one entry from the database.
#include "editor/database/odbc.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include <wx/defs.h>

#include "Shared/database/dbtable.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/database/intlists.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {

// Node IDs go out in the same signed 32-bit form in which the whole-document writer stores them,
// so that a condition on `node_id` compares like with like.
zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }
// Building a std::wstring from a null pointer is undefined, so a null text becomes an empty one
// here.
std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// Resolves a row's ID to an entry that stands directly under a section. An ID that is 0, unknown,
// or in use by another kind of node gives null, which the callers take as "no such entry here".
zcEntry* DocumentEntry(zcDocument* doc, uint32_t id)
{
    if (!doc || id == 0)
        return nullptr;
    auto* entry = dynamic_cast<zcEntry*>(doc->FindNodeByID(id));
    return entry && dynamic_cast<zcLanguage*>(entry->GetParent()) ? entry : nullptr;
}

// Scans the sections in order and compares IDs. A document without a dictionary gives null, as an
// unknown ID does, but the document itself must not be null.
zcLanguage* SectionByID(zcDocument* doc, uint32_t id)
{
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; dict && s < dict->GetNumSections(); ++s)
        if (zcLanguage* section = dict->GetLanguage(s); section && section->GetID() == id)
            return section;
    return nullptr;
}

// Shared by the whole process and null until zSetODBCRelogon is called. CheckIfUsersModified tests
// it before asking for a new logon.
zODBCRelogon g_pRelogon = nullptr;

}  // namespace

// Gives the lower bound for reading changed entries: the remembered document stamp less an overlap
// in seconds. With the default of 120, a stamp of 1,000,000 ms gives 880,000 ms. A negative
// setting counts as 0, since it would otherwise move the bound past the stamp and hide changes.
// The factor is 1000LL so that the product is computed in 64 bits.
zcDateTime zcODBC::TakeoverSince() const
{
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_INTEGER, L"/ODBC", L"TakeoverOverlapSeconds", L"120");
    const int overlap = std::max(0, options->GetInt(L"/ODBC", L"TakeoverOverlapSeconds", 120));
    return zcDateTime::FromUnixMs(m_dtDocumentModified.GetUnixMs() - overlap * 1000LL);
}

void zSetODBCRelogon(zODBCRelogon relogon) { g_pRelogon = relogon; }

// Compares the stamps of the single `info` row with the remembered ones and reloads what is newer,
// in the order entries, plugins, styles, users. A remembered stamp moves only after its reload
// succeeded, so when one step fails the method returns false and the next call repeats that step
// while the finished ones are passed over. `invalidated` reports changes to the entry tree.
bool zcODBC::CheckDocUpToDate(zcNode* node, bool& invalidated, bool* nodeDeleted)
{
    invalidated = false;
    if (nodeDeleted)
        *nodeDeleted = false;
    zcDbTable* info = GetTable(L"info");
    if (!info || !m_pDoc)
        return false;
    moLog("<%s>", "CheckDocUpToDate");
    const auto started = std::chrono::steady_clock::now();
    if (!info->StartRead()) {
        moLog("m_pInfoTable->StartRead failed aborting checkdocuptodate");
        return false;
    }
    if (!info->SelectNext()) {
        info->EndRead();
        moLog("m_pInfoTable->GetRow failed aborting checkdocuptodate");
        return false;
    }
    const bool withDTD = info->GetNumColumns() > 5;
    const zcDateTime documentStamp = info->GetDateTime(0);
    const zcDateTime stylesStamp = info->GetDateTime(1);
    const zcDateTime usersStamp = info->GetDateTime(2);
    const zcDateTime pluginsStamp = info->GetDateTime(3);
    (void)withDTD;
    // The holder is addressed from the end of the row because the number of columns before it can
    // differ. WriteInfo puts 0 there, which means that nobody holds the lock.
    const int holder = info->GetInt(info->GetNumColumns() - 1);
    // The values are copied and the read is closed before the reloads below start reads of their
    // own.
    info->EndRead();

    // The maintenance lock: another holder's lock only warns, at most every 20 seconds.
    const zcUserManager* manager = m_pDoc->GetUserManager();
    const zcUser* current = manager ? manager->GetCurrentUser() : nullptr;
    // Once the current user is seen as the holder, the flag also silences the warning branch below
    // in later checks.
    if (holder != 0 && current && holder == static_cast<int>(current->GetID())) {
        m_bHoldsDocLock = true;
    } else if (holder != 0 && !m_bHoldsDocLock) {
        const auto now = std::chrono::steady_clock::now();
        // A default time_point stands for "not warned yet". It needs its own test because the
        // epoch of steady_clock is arbitrary, so the difference alone could fall under 20 seconds
        // on the first warning.
        if (m_tLastLockWarning == std::chrono::steady_clock::time_point{} ||
            now - m_tLastLockWarning > std::chrono::seconds(20)) {
            m_tLastLockWarning = now;
            std::wstring name;
            if (const zcUser* user = manager ? manager->FindUserByID(static_cast<uint32_t>(holder)) : nullptr)
                name = user->GetName();
            m_nLockWarnings++;
            const std::wstring text =
                L"Sorry, this database has been locked for maintenance (by user: " + name +
                L"). If you have unsaved work, please save now, and log out in order for them to finish their "
                L"maintenance work. If this persists, or you think it is in error, please contact your administrator.";
            moLog(L"%ls", text.c_str());
            zMessageBox(wxString(text), "Warning", wxOK | wxICON_INFORMATION);
        }
    }

    bool deleted = false;
    if (!CheckIfDocModified(documentStamp, node, deleted, invalidated))
        return false;
    if (nodeDeleted)
        *nodeDeleted = deleted;
    if (pluginsStamp > m_dtPluginsModified) {
        moLog("<%s>", "CIPM");
        if (!LoadPlugins())
            return false;
        SetPluginsModifiedTime(pluginsStamp);
    }
    if (stylesStamp > m_dtStylesModified) {
        moLog("<%s>", "CISM");
        // LoadStyles has to start from an empty list, or the old sets would remain beside the
        // reloaded ones. Deleting index 0 until the count is 0 avoids tracking indexes that shift
        // with each deletion.
        while (m_pDoc->GetNumStyleSets() > 0)
            m_pDoc->DeleteStyleSet(0);
        if (!LoadStyles())
            return false;
        SetStylesModifiedTime(stylesStamp);
    }
    if (!CheckIfUsersModified(usersStamp))
        return false;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    moLog("<~%s:%d,%d>", "CheckDocUpToDate", static_cast<int>(us / 1000), static_cast<int>(us % 1000));
    return true;
}

// Works in three stages: the changed rows are copied out of `entries`, the tree is brought in line
// with them one by one, and then the events and renumbering follow. An entry's content is not read
// here. The entry is marked as not loaded, and its node tree comes with a later load, for instance
// the background batches of ProcessUserIdle.
bool zcODBC::CheckIfDocModified(const zcDateTime& stamp, zcNode* node, bool& nodeDeleted, bool& invalidated)
{
    zcDbTable* entries = GetTable(L"entries");
    if (!entries)
        return false;
    moLog(L"CIDM [ODBC Stamp - %ls : Our Stamp - %ls]", entries->FormatDate(stamp).c_str(),
          entries->FormatDate(m_dtDocumentModified).c_str());
    if (!(stamp > m_dtDocumentModified))
        return true;
    // Handlers run inside the loop below can lead back here. The nested call reports success
    // without doing anything, because the outer one is still walking its rows and will finish
    // them.
    if (m_bInCheckIfDocModified) {
        moLogVisibleWarning("ERROR: Recursive check-if-doc-modified detected");
        return true;
    }
    // A save that committed after the remembered stamp with an earlier one of its own is still
    // read: the window reaches back; rows already taken over with the same time are skipped.
    const zcDateTime since = TakeoverSince();
    moLog(L"CIDM [%ls]", entries->FormatDate(since).c_str());
    if (!entries->StartRead(L"", zsDbCondition(L"modified", zsDbCondition::GT, zcDbValue(zDateTimeToTimestamp(since)))))
        return false;
    struct Row
    {
        uint32_t id, section;
        std::wstring name;
        int number;
        bool deleted;
        zcDateTime modified;
    };
    // The rows are collected first so that the read is over before nodes are deleted and event
    // handlers run.
    std::vector<Row> rows;
    while (entries->SelectNext())
        rows.push_back({static_cast<uint32_t>(entries->GetInt(0)), static_cast<uint32_t>(entries->GetInt(1)),
                        entries->GetString(2), entries->GetInt(3), entries->GetInt(4) != 0, entries->GetDateTime(5)});
    // SelectNext also stops on an error, so this tells a finished read from a broken one. A
    // partial list is dropped before anything in the tree or in the remembered times has changed.
    const bool failed = entries->HasReadFailed();
    entries->EndRead();
    if (failed)
        return false;

    m_bInCheckIfDocModified = true;
    // The ID of the entry that contains `node`, or the ID of `node` itself if it lies in no entry.
    // Without a node it is 0, which the deletion branch below excludes, so `nodeDeleted` then
    // stays as it was.
    const uint32_t nodeEntry = node ? (zGetNodeEntry(node, true) ? zGetNodeEntry(node, true)->GetID() : node->GetID()) : 0;
    std::vector<zcEntry*> added, renumbered;
    for (const Row& row : rows) {
        // The overlap makes the same row turn up in several checks. A row taken over with time
        // 12:00:30 is read again while the window starts at 12:00:00, and is skipped because the
        // time is equal. If it is saved again at 12:01:10 the times differ and it is handled anew.
        if (const zcDateTime* seen = m_SeenModified.Find(row.id); seen && *seen == row.modified)
            continue;
        m_SeenModified.Set(row.id, row.modified);
        // Another user's change reaches the tree: what was derived from the document is stale.
        m_pDoc->NoteChange();
        zcEntry* entry = DocumentEntry(m_pDoc, row.id);
        if (row.deleted) {
            if (nodeEntry && row.id == nodeEntry)
                nodeDeleted = true;
            if (!entry) {
                moLog("Entry deleted in database but entry doesn't exist locally [%u]", row.id);
                continue;
            }
            MarkNodeAsNotLoaded(entry);
            // The erase both gives up the checkout and tells whether there was one: it returns 1
            // for an entry this user was working on, and the warning is shown in that case only.
            if (m_mapCheckedOut.erase(row.id))
                moLogVisibleWarning(L"An entry you are busy working on has been deleted by someone else, and the "
                                    L"changes you have made will be lost. Please notify an administrator immediately. "
                                    L"[%ls] [%u]",
                                    Text(entry->GetLemmaSign()).c_str(), row.id);
            moLog(L"Handling entry deleted: %ls (ID %u)", Text(entry->GetLemmaSign()).c_str(), row.id);
            // The referrers are gathered into a list of their own before the first reference is
            // removed, so the removal cannot disturb the search.
            std::vector<zcReferences*> referrers;
            LemmaFindReferrers(entry, referrers);
            for (zcReferences* refs : referrers) {
                refs->RemoveRefEntry(row.id);
                zcEntry* holder = zGetNodeEntry(refs, true);
                // A holder is marked as changed only if this user has it checked out or has just
                // created it, since then the removed reference is part of work still to be saved.
                // Other holders lose the reference in memory without becoming this user's changes.
                if (holder && (m_mapCheckedOut.count(holder->GetID()) || holder->IsNew())) {
                    moLogVisibleWarning(L"An entry you are working on contains a reference to an entry another user "
                                        L"has just deleted, the reference has been automatically been deleted as a "
                                        L"result. Reference was [%ls] -> [%ls]",
                                        Text(holder->GetLemmaSign()).c_str(), Text(entry->GetLemmaSign()).c_str());
                    holder->SetChanged(true, false);
                    Evt_EntryChanged.Trigger(this, holder);
                }
            }
            // This has to come before DeleteNode, after which the entry and its link to the
            // section are gone.
            if (auto* section = dynamic_cast<zcLanguage*>(entry->GetParent()))
                section->m_bRebuildRefCache = true;
            ClearNode(entry);
            // Handlers receive the entry while it still exists and still has its place in the
            // tree. DeleteNode then frees it, so the pointer must not be used afterwards.
            Evt_EntryPreDelete.Trigger(this, entry);
            DeleteNode(entry);
            invalidated = true;
            continue;
        }
        if (entry) {
            const bool own = m_mapCheckedOut.count(row.id) > 0;
            if (!own && !entry->HasChanged()) {
                ClearNode(entry);
                MarkNodeAsNotLoaded(entry);
                // Compared before the two setters overwrite the old values. An entry going from
                // homonym number 1 to 2 under the same lemma sign counts as moved.
                const bool moved = Text(entry->GetLemmaSign()) != row.name || entry->GetHomNum() != row.number;
                entry->SetLemmaSign(row.name.c_str());
                entry->SetHomNum(row.number);
                entry->ClearEditedFlags();
                if (moved)
                    renumbered.push_back(entry);
                if (auto* section = dynamic_cast<zcLanguage*>(entry->GetParent()))
                    section->m_bRebuildRefCache = true;
                invalidated = true;
            } else {
                moLog(L"An entry you have %ls has been modified by someone else; the changes you have made will be "
                      L"preserved but this means the other user's changes could be lost. Please contact an "
                      L"administrator immediately. [%ls] [%u]",
                      own ? L"checked out" : L"modified", Text(entry->GetLemmaSign()).c_str(), row.id);
                // The homonym number follows the database even where the user's own changes are
                // kept. The lemma sign and the content stay as the user left them.
                if (entry->GetHomNum() != row.number) {
                    entry->SetHomNum(row.number);
                    renumbered.push_back(entry);
                }
            }
            continue;
        }
        zcLanguage* section = SectionByID(m_pDoc, row.section);
        if (!section || row.id == 0 || m_pDoc->FindNodeByID(row.id)) {
            moLog("CIDM: the row of entry %u names no section of the document (or a node in use); skipped", row.id);
            continue;
        }
        auto* fresh = dynamic_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true));
        if (!fresh)
            continue;
        fresh->SetID(row.id);
        fresh->SetLemmaSign(row.name.c_str());
        fresh->SetHomNum(row.number);
        // A negative result means that the section did not take the entry. It then still belongs
        // to this method and has to be freed here.
        if (section->InsertEntry(fresh) < 0) {
            m_pDoc->DeleteTreeFromMem(fresh);
            continue;
        }
        // Setting the name and number counts as editing, so the flags are cleared, or another
        // user's new entry would look like this user's unsaved work.
        fresh->ClearEditedFlags();
        moLog("CIDM NEW LEMMA [%u %u]", row.id, row.section);
        MarkNodeAsNotLoaded(fresh);
        added.push_back(fresh);
    }
    m_bInCheckIfDocModified = false;
    // Events and renumbering wait until all rows are in the tree, so handlers meet the result of
    // the whole pass and not a half-updated section.
    for (zcEntry* entry : added)
        Evt_LemmaInserted.Trigger(this, entry);
    for (zcEntry* entry : renumbered)
        zLemmaSignHasChanged(entry, true);
    if (!added.empty() || !renumbered.empty())
        invalidated = true;
    // Times older than the window are never read again.
    m_SeenModified.EraseBefore(since);
    // With the connection lost the document stamp stays where it was, so the next check reads the
    // window again. Rows already handled are then passed over through their remembered times.
    if (m_pConnection && m_pConnection->IsConnectionLost())
        return false;
    if (stamp > m_dtDocumentModified)
        SetDocumentModifiedTime(stamp);
    return true;
}

// Updates the accounts in place while nobody is logged on, then logs the same user on again with
// the name and hash saved beforehand. Existing user objects are kept and refilled, unknown IDs are
// added, and accounts without a row are purged.
bool zcODBC::CheckIfUsersModified(const zcDateTime& stamp)
{
    if (!(stamp > m_dtUsersModified))
        return true;
    moLog("<%s>", "CIUM");
    zcUserManager* manager = m_pDoc->GetUserManager();
    zcDbTable* users = GetTable(L"users");
    zcUser* current = manager ? manager->GetCurrentUser() : nullptr;
    if (!current || !users)
        return false;
    const std::wstring name = current->GetName();
    const std::string hash = current->GetPassword();
    // Reading in the order of `user_id` makes `last` the highest ID at the end, from which the
    // next free one is taken: IDs 1, 4 and 7 give 8.
    if (!users->StartRead(L"user_id"))
        return false;
    // The nine-column layout has the field privileges at index 7, which moves the deleted mark
    // from 7 to 8. WriteUsers builds its rows by the same rule.
    const bool fieldPermissions = users->GetNumColumns() == 9;
    std::set<uint32_t> seen;
    uint32_t last = 0;
    manager->Logoff(true);
    while (users->SelectNext()) {
        const uint32_t id = static_cast<uint32_t>(users->GetInt(0));
        seen.insert(id);
        last = id;
        if (zcUser* user = manager->FindUserByID(id)) {
            user->SetName(users->GetString(1));
            user->SetPasswordHashed(zToUTF8(users->GetString(2)));
            user->SetFullname(users->GetString(3));
            user->SetDescription(users->GetString(4));
            const std::wstring denied = users->GetString(6);
            // A NULL column is passed on as a null pointer, which keeps it distinct from a list
            // that is present but empty.
            zSetDeniedPrivileges(user, users->IsNull(6) ? nullptr : &denied);
            if (fieldPermissions) {
                user->SetFieldPrivileges(users->GetString(7));
                user->UnpackFieldPrivilegesString();
            }
            user->SetDeleted(users->GetInt(fieldPermissions ? 8 : 7) != 0);
        } else {
            manager->AddUserLoad(id, users->GetString(1), zToUTF8(users->GetString(2)), users->GetString(3),
                                 users->GetString(4));
        }
    }
    const bool failed = users->HasReadFailed();
    users->EndRead();
    // The user is logged on again with the old hash, and the stamp is left alone so that the next
    // check reads the accounts once more.
    if (failed) {
        manager->LogonHashed(name, hash);
        return false;
    }
    manager->SetNextUserID(last + 1);
    // Purging during the walk would shift the indexes that GetUser works with, so the accounts are
    // collected first.
    std::vector<zcUser*> gone;
    for (unsigned u = 0; u < manager->GetNumUsers(); ++u)
        if (zcUser* user = manager->GetUser(u); user && !seen.count(user->GetID()))
            gone.push_back(user);
    for (zcUser* user : gone)
        manager->PurgeUser(user);
    // This fails, for example, when the password was changed elsewhere, because the saved hash no
    // longer matches the one just read. If the account still exists and is not deleted, the
    // registered callback gets a chance to log the user on before the warning appears.
    if (!manager->LogonHashed(name, hash)) {
        const zcUser* same = manager->FindUserByName(name);
        bool again = false;
        if (same && !same->IsDeleted() && g_pRelogon)
            again = g_pRelogon(m_pDoc, name);
        if (!again)
            zMessageBox("Failed to log on with your supplied username and password; you have been logged out and may "
                        "have reduced access privileges as a result",
                        "Warning", wxOK | wxICON_INFORMATION);
    }
    // The stamp is remembered even after a failed logon, so the same change does not bring up the
    // warning at each check.
    SetUsersModifiedTime(stamp);
    return true;
}

// Takes the node out of the document and frees it together with its subtree. A node without a
// parent is just freed. Callers must drop their pointers to it.
void zcODBC::DeleteNode(zcNode* node)
{
    if (!node || !m_pDoc)
        return;
    moLog("DeleteNode");
    if (node->GetParent()) {
        // Another user's deletion: not one of this user's deletions to save.
        m_pDoc->DeleteTreeFromDoc(node);
        m_pDoc->ForgetDeleted(node);
    }
    m_pDoc->DeleteTreeFromMem(node);
}

bool zcODBC::IOUpdate()
{
    moLog("<%s>", "zcODBC::IOUpdate");
    return CheckUnderWriteLock(nullptr);
}

// Repeats the check for as long as a lost connection can be restored. A failure with the
// connection intact ends the loop with false, since trying again would not help.
bool zcODBC::CheckUnderWriteLock(zcNode* node)
{
    if (!m_pConnection || !m_pDoc || LoadRefusedUnderReadLock("CheckDocUpToDate"))
        return false;
    zcReadersWriterLock& lock = m_pDoc->GetLock();
    for (;;) {
        bool invalidated = false;
        const bool locked = lock.WriteLock();
        const bool ok = CheckDocUpToDate(node, invalidated);
        // Released only if this call was granted the lock, which keeps locking and unlocking in
        // balance.
        if (locked)
            lock.WriteUnlock();
        if (ok)
            return true;
        // The reconnect waits without the document's lock.
        if (!m_pConnection->IsConnectionLost() || !HandleReconnect("CheckDocUpToDate"))
            return false;
    }
}

// Does at most one kind of work per call, so that idle handling stays short: the document check
// when its interval has passed, else the refresh of the checkout statuses, else loading a batch of
// entries.
bool zcODBC::ProcessUserIdle(const zcDateTime&, zcNode* node)
{
    moLog("<%s>", "UIdle");
    if (!m_pConnection || !m_pDoc || !m_pDoc->GetDictionary())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (m_tLastIdleCheck == std::chrono::steady_clock::time_point{} ||
        now - m_tLastIdleCheck > std::chrono::milliseconds(m_nIdleCheckIntervalMs)) {
        moLog("Background CheckDocUptodate()");
        // The time is noted before the check runs, so a failing check also waits a full interval
        // before it is tried again.
        m_tLastIdleCheck = now;
        return CheckUnderWriteLock(node);
    }
    if (m_bCacheCheckoutStatuses &&
        (m_bCheckoutStatusesStale || m_tLastStatusRefresh == std::chrono::steady_clock::time_point{} ||
         now - m_tLastStatusRefresh > std::chrono::seconds(60))) {
        moLog("Background UpdateCachedCheckoutStatuses()");
        m_tLastStatusRefresh = now;
        if (!UpdateDocCheckoutStatuses() && m_pConnection->IsConnectionLost())
            HandleReconnect("UpdateDocCheckoutStatuses");
        return true;
    }
    // A batch of the entries not yet in memory: more once the user has been away 3 minutes.
    zcAppContext* app = zApp();
    // The absolute value covers a system clock that was set back, which would make the difference
    // negative.
    const int64_t idleMs = app ? std::llabs(zcDateTime::Now().MsSince(app->GetLastActivity())) : 0;
    // With 4 workers and a batch size of 10, the limit is 10 entries at first and 40 once the user
    // has been idle for more than 180,000 ms.
    const size_t limit = static_cast<size_t>(idleMs > 180000 ? std::max(1, GetNumWorkers()) * m_nBatchSize : m_nBatchSize);
    std::vector<zcNode*> batch;
    zcDictionary* dict = m_pDoc->GetDictionary();
    for (int s = 0; batch.size() < limit && s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        for (int e = 0; section && batch.size() < limit && e < section->GetNumEntries(); ++e)
            if (zcEntry* entry = section->GetEntry(e); entry && !entry->IsNew() && !IsNodeLoaded(entry->GetID()))
                batch.push_back(entry);
    }
    // Nothing is left to load, so the idle time starts afresh and the limit above falls back to
    // the single batch size.
    if (batch.empty()) {
        if (app)
            app->SetLastActivity();
        return true;
    }
    moLog("%s[%d]", "Background LoadEntry", static_cast<int>(batch.size()));
    bool cancelled = false, invalidated = false;
    LoadEntries(batch, false, nullptr, cancelled, invalidated, false);
    return true;
}

bool zcODBC::CanRestore() { return m_pDoc && !m_pDoc->m_bDTDChanged; }

// Puts an entry back to its stored state and returns it, or returns null after a failure. Each
// pass of the loop starts from the first query, so after a reconnect nothing from the broken
// attempt is reused.
zcEntry* zcODBC::Restore(zcEntry* entry)
{
    if (!entry || entry->IsNew() || !m_pDoc)
        return nullptr;
    const uint32_t id = entry->GetID();
    moLog("Doing Restore - Lemma ID[%u]", id);
    if (m_mapLoaded.count(id) && m_mapCheckedOut.count(id)) {
        moLogVisibleWarning("Sorry, something went wrong. Please try close and re-open the document.");
        return nullptr;
    }
    zcDbTable* entries = GetTable(L"entries");
    zcDbTable* tree = GetTable(L"tree");
    if (!entries || !tree)
        return nullptr;
    auto unreadable = [] {
        moLogVisibleWarning("The entry could not be read from the database; it was not restored.");
        return nullptr;
    };
    for (;;) {
        // Everything is read before the entry changes: a failed read keeps it as it is.
        if (!entries->StartRead(L"", zsDbCondition(L"node_id", zsDbCondition::EQ, I(id)))) {
            if (m_pConnection->IsConnectionLost() && HandleReconnect("Restore"))
                continue;
            return unreadable();
        }
        const bool found = entries->SelectNext();
        const std::wstring name = found ? entries->GetString(2) : std::wstring();
        const int number = found ? entries->GetInt(3) : 0;
        const bool deletedRow = found && entries->GetInt(4) != 0;
        entries->EndRead();
        if (!found || deletedRow) {
            moLogVisibleWarning("The entry is no longer in the database; it was not restored.");
            return nullptr;
        }
        // The ID is compared as text because the `tree` rows store `entry_id` as text, as
        // WriteNode does.
        if (!tree->StartRead(L"", zsDbCondition(L"entry_id", zsDbCondition::EQ, zcDbValue(std::to_wstring(id))))) {
            if (m_pConnection->IsConnectionLost() && HandleReconnect("Restore"))
                continue;
            return unreadable();
        }
        // One row is enough to know that the entry has stored content. Without one, the entry
        // consists of its `entries` row alone and is simply emptied.
        const bool stored = tree->SelectNext();
        tree->EndRead();
        const bool wasLoaded = m_mapLoaded.count(id) > 0;
        if (!stored) {
            ClearNode(entry);
        } else {
            // The loaded mark is taken off for the load and put back if the load fails, so the
            // bookkeeping again matches what the entry was before.
            if (wasLoaded)
                MarkNodeAsNotLoaded(entry);
            bool invalidated = false;
            if (!LoadEntryWithRelated(entry, invalidated, true, false)) {
                if (wasLoaded)
                    MarkNodeAsLoaded(entry);
                if (m_pConnection->IsConnectionLost() && HandleReconnect("Restore"))
                    continue;
                return unreadable();
            }
        }
        const bool moved = Text(entry->GetLemmaSign()) != name || entry->GetHomNum() != number;
        entry->SetLemmaSign(name.c_str());
        entry->SetHomNum(number);
        // Entry and database now agree, so there is nothing left to save for it.
        entry->SetChanged(false, false);
        if (moved)
            zLemmaSignHasChanged(entry, true);
        return entry;
    }
}
