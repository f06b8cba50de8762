// Saving into an opened database: every change since the last save in one transaction under the
// save lock (an exclusive lock on `info`), the document parts by rewriting their tables, and new,
// deleted and changed entries row by row. A save that does not commit leaves the document's
// changed flags and the remembered stamps as they were, so the next save writes those parts again.
// The rows are written under the document's upgradable hold (readers go on, no one else writes);
// the write lock is held only to take over others' changes first and to mark what was saved.
#include "editor/database/odbc.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

#include "Shared/database/dbtable.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "editor/database/intlists.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {

// Narrows to 32 bits. An ID above 2147483647 is stored as a negative number, for example
// 3000000000 as -1294967296, and the cast back to uint32_t on reading restores it.
zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }
zcDbValue S(const std::wstring& s) { return zcDbValue(s); }
// A missing attribute comes as a null pointer, from which a std::wstring must not be built; it is
// written as empty text instead.
std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

/// An entry as messages name it: its lemma sign, or "(ID)" when it has none.
std::wstring Label(const zcNode* node, size_t max = 500)
{
    // Accepts null and nodes that are not entries: the cast then gives null and the ID form is
    // used, "(42)" for node 42 and "(0)" for null. The limit cuts either form.
    const auto* entry = dynamic_cast<const zcEntry*>(node);
    std::wstring label = entry ? Text(entry->GetLemmaSign()) : std::wstring();
    if (label.empty())
        label = L"(" + std::to_wstring(node ? node->GetID() : 0) + L")";
    if (label.size() > max)
        label.resize(max);
    return label;
}

zsDbCondition NodeIs(uint32_t id) { return zsDbCondition(L"node_id", zsDbCondition::EQ, I(id)); }
// `entry_id` is compared as text, unlike `node_id` above, so the ID is passed as its decimal
// digits.
zsDbCondition EntryIs(uint32_t id) { return zsDbCondition(L"entry_id", zsDbCondition::EQ, S(std::to_wstring(id))); }

}  // namespace

// ---- the part savers ------------------------------------------------------------------------------------

namespace {

/// Starts the transactions of the tables, in order; false (those started ended again) when one
/// cannot start or is missing.
bool StartAll(const std::vector<zcDbTable*>& tables)
{
    // The null test comes first because GetTable's result is put into these lists unchecked. If
    // the third of five tables cannot start, the first two are ended without commit and the last
    // two are not touched.
    for (size_t i = 0; i < tables.size(); ++i)
        if (!tables[i] || !tables[i]->StartAtomicTransaction()) {
            for (size_t j = 0; j < i; ++j)
                tables[j]->EndAtomicTransaction(false);
            return false;
        }
    return true;
}

// Ends every table even after a failure, so none stays in a transaction. Once one commit fails,
// the tables after it are ended without commit: with three tables and a failure at the second, the
// third gets false. The result is true only when a commit was asked for and all of them succeeded.
bool EndAll(const std::vector<zcDbTable*>& tables, bool commit)
{
    bool ok = true;
    for (zcDbTable* t : tables)
        ok = t->EndAtomicTransaction(commit && ok) && ok;
    return ok && commit;
}

// The empty condition matches every row, so this empties the tables. It must run inside their
// started transactions, since the rows come back only if those end without commit.
bool DeleteAll(const std::vector<zcDbTable*>& tables)
{
    for (zcDbTable* t : tables)
        if (!t->Delete({}))
            return false;
    return true;
}

}  // namespace

// Gives 0 when nothing had to be written, 1 when the tables were rewritten and 2 on failure.
// SaveOnce treats the three differently: 1 makes it write every other part as well, and 2 ends the
// save.
int zcODBC::SaveDTD()
{
    if (!m_pDoc->m_bDTDChanged)
        return 0;
    moLog("SaveDTD");
    std::vector<zcDbTable*> tables;
    for (const wchar_t* name : {L"attributes", L"elements", L"entities", L"specialtypes", L"listitems", L"lists",
                                L"labelsets", L"labels", L"relations"})
        tables.push_back(GetTable(name));
    if (!StartAll(tables))
        return 2;
    zcDbTable* info = GetTable(L"info");
    // Only an `info` table with more than five columns is taken to have `dtd_modified`. For a
    // narrower one the definition is still saved, just without a stamp.
    const bool stamped = info && info->GetNumColumns() > 5;
    bool ok = DeleteAll(tables) && WriteDTD();
    if (ok && stamped)
        ok = info->Update({{L"dtd_modified", {}, true}}, {});
    // The remembered stamp is set before the commit is known. That is sound only because SaveOnce
    // keeps the earlier stamps and puts them back when anything later fails.
    if (ok && stamped)
        SetDTDModifiedTime(info->GetLastNow());
    return EndAll(tables, ok) ? 1 : 2;
}

bool zcODBC::SaveSorting()
{
    zcDbTable* table = GetTable(L"sortorders");
    if (!StartAll({table}))
        return false;
    const bool ok = table->Delete({}) && WriteSortOrders();
    return EndAll({table}, ok);
}

// Rewrites the dictionary's single `document` row and one `sections` row per section. Neither
// table is left empty by a failure halfway, because the deletes and inserts end together through
// EndAll.
bool zcODBC::SaveRootNode()
{
    zcDbTable* document = GetTable(L"document");
    zcDbTable* sections = GetTable(L"sections");
    zcDictionary* dict = m_pDoc->GetDictionary();
    if (!dict || !StartAll({document, sections}))
        return false;
    // The stored version stays the database's own: its tables keep their layouts.
    bool ok = DeleteAll({document, sections}) &&
              document->InsertRow("????????", {I(dict->GetID()), S(Text(dict->GetAttributeSByID(ATTRID_DICT_NAME))),
                                               S(Text(dict->GetAttributeSByID(ATTRID_DICT_DESCRIPTION))),
                                               S(Text(dict->GetAttributeSByID(ATTRID_DICT_CREATEDBY))),
                                               S(Text(dict->GetAttributeSByID(ATTRID_DICT_COPYRIGHT))),
                                               S(Text(dict->GetAttributeSByID(ATTRID_DICT_URL))),
                                               zcDbValue(static_cast<double>(m_fSchemaVersion)),
                                               S(Text(dict->GetSoundPath()))});
    for (int s = 0; ok && s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        if (!section)
            continue;
        // A section refers to its sort method by position in the document's list, with -1 for
        // none. A change in sorting can move these positions, which is why SaveOnce also calls
        // this saver when only the sorting changed.
        const int sortIndex =
            section->GetSectionSortMethod() ? m_pDoc->GetSortMethodIndex(section->GetSectionSortMethod()) : -1;
        ok = sections->InsertRow("?????", {I(section->GetID()), S(Text(section->GetAttributeSByID(1))),
                                           I(section->GetAttributeIByID(2)), S(Text(section->GetAttributeSByID(4))),
                                           I(sortIndex)});
    }
    return EndAll({document, sections}, ok);
}

// Starts a transaction on `blocks` alone although it updates `info` too: SaveOnce has already
// started one on `info` and holds its exclusive lock. The savers that stamp `info` therefore
// belong inside SaveOnce.
bool zcODBC::SavePlugins()
{
    zcDbTable* blocks = GetTable(L"blocks");
    zcDbTable* info = GetTable(L"info");
    if (!info || !StartAll({blocks}))
        return false;
    const bool ok = blocks->Delete({}) && WritePlugins() && info->Update({{L"blocks_modified", {}, true}}, {});
    if (ok)
        SetPluginsModifiedTime(info->GetLastNow());
    return EndAll({blocks}, ok);
}

bool zcODBC::SaveStyles()
{
    std::vector<zcDbTable*> tables;
    for (const wchar_t* name : {L"styles", L"styles_order", L"stylesets", L"styles_masks", L"styles_autonumber"})
        tables.push_back(GetTable(name));
    zcDbTable* info = GetTable(L"info");
    if (!info || !StartAll(tables))
        return false;
    const bool ok = DeleteAll(tables) && WriteStyles() && info->Update({{L"styles_modified", {}, true}}, {});
    if (ok) {
        SetStylesModifiedTime(info->GetLastNow());
    } else {
        // This text is added to whatever reason the failing step reported. SaveOnce adds none of
        // its own for a part that fails.
        AddSaveErrorText(L"Error writing styles table");
    }
    return EndAll(tables, ok);
}

// Unlike the other parts, the table is not emptied and refilled, because its rows carry the
// logged-in marks of other sessions. The stored IDs are read first, then each user in memory is
// updated or inserted. A row whose user is not in memory stays as it is.
bool zcODBC::SaveUsers()
{
    moLog("Save users");
    zcDbTable* users = GetTable(L"users");
    zcDbTable* info = GetTable(L"info");
    zcUserManager* manager = m_pDoc->GetUserManager();
    if (!users || !info || !manager || !users->StartRead())
        return false;
    std::set<uint32_t> existing;
    while (users->SelectNext())
        existing.insert(static_cast<uint32_t>(users->GetInt(0)));
    // SelectNext also gives false when reading breaks off, so the end of the rows proves nothing
    // by itself. Taking a partial list as complete would send stored users down the insert branch,
    // giving them a second row or a key error.
    const bool readFailed = users->HasReadFailed();
    users->EndRead();
    if (readFailed || !users->StartAtomicTransaction())
        return false;
    // Nine columns mean that `fieldpermissions` is present; otherwise the table is written without
    // it. The same flag steers the update list, the inserted row and the number of placeholders,
    // and the three must agree.
    const bool fieldPermissions = users->GetNumColumns() == 9;
    bool ok = true;
    for (unsigned u = 0; ok && u < manager->GetNumUsers(); ++u) {
        const zcUser* user = manager->GetUser(u);
        if (!user)
            continue;
        const std::wstring denied = zGetDeniedPrivilegesList(m_pDoc, user);
        const zcDbValue deleted = I(user->IsDeleted() ? 1 : 0);
        if (existing.count(user->GetID())) {
            // The logged-in mark is the other sessions' and stays as it is.
            std::vector<zsDbAssignment> set = {{L"name", S(user->GetName())},
                                               {L"pass", S(zFromUTF8(user->GetPassword()))},
                                               {L"fullname", S(user->GetFullname())},
                                               {L"description", S(user->GetDescription())},
                                               {L"permissions", S(denied)}};
            if (fieldPermissions)
                set.push_back({L"fieldpermissions", S(user->GetFieldPrivileges())});
            set.push_back({L"deleted", deleted});
            ok = users->Update(set, zsDbCondition(L"user_id", zsDbCondition::EQ, I(user->GetID())));
        } else {
            // The values are positional: seven fixed ones, the optional field permissions, then
            // the deleted mark, so nine or eight in all, matching the "?" count below. The zero is
            // the logged-in mark of a user new to the table.
            std::vector<zcDbValue> row = {I(user->GetID()),         S(user->GetName()),
                                          S(zFromUTF8(user->GetPassword())), S(user->GetFullname()),
                                          S(user->GetDescription()), I(0), S(denied)};
            if (fieldPermissions)
                row.push_back(S(user->GetFieldPrivileges()));
            row.push_back(deleted);
            ok = users->InsertRow(fieldPermissions ? "?????????" : "????????", row);
        }
    }
    ok = ok && info->Update({{L"users_modified", {}, true}}, {});
    if (ok)
        SetUsersModifiedTime(info->GetLastNow());
    return users->EndAtomicTransaction(ok) && ok;
}

bool zcODBC::SaveReferenceTypes()
{
    std::vector<zcDbTable*> tables = {GetTable(L"reference_types"), GetTable(L"reference_labelsets"),
                                      GetTable(L"reference_labels")};
    if (!StartAll(tables))
        return false;
    const bool ok = DeleteAll(tables) && WriteRefLabelSets() && WriteRefDescs();
    return EndAll(tables, ok);
}

// Writes the rows of one entry: its own attributes, its children, then its references. It only
// adds rows, so for an entry already stored the caller must delete the old tree rows first.
bool zcODBC::SaveEntryTree(zcEntry* entry)
{
    const uint32_t id = entry->GetID();
    if (!WrNodeAttr(entry, id))
        return false;
    std::vector<zcNode*> references;
    std::vector<uint32_t> referenceEntries;
    const int k = entry->GetNumChildren();
    // The last argument counts up to the end of the children: with three of them it is -3, -2 and
    // -1. A null child is skipped but still uses up its number.
    for (int c = 0; c < k; ++c)
        if (zcNode* child = entry->GetChild(c))
            if (!WriteNode(child, references, referenceEntries, id, c - k))
                return false;
    // The list starts empty and is filled by the WriteNode calls above, so the reference rows can
    // be written only after the loop over the children has finished.
    for (zcNode* refs : references)
        if (!WriteReferenceRows(refs, id))
            return false;
    return true;
}

// ---- the save -------------------------------------------------------------------------------------------

namespace {

/// The driver's remembered part stamps, put back when a save does not commit.
struct zsSaveState
{
    zcDateTime usersStamp, stylesStamp, pluginsStamp, dtdStamp;
};

}  // namespace

// Gives 0 once committed and -1 on failure. SaveOnce's third result, 1 for a lost connection,
// stays inside: it leads to a reconnect and a complete new attempt. `saved` is filled only after a
// commit, so a repeated attempt does not list entries twice.
int zcODBC::Save(std::vector<zcEntry*>& saved)
{
    moLog(" Save");
    if (!m_pDoc || !m_pConnection) {
        AddSaveErrorText(L"The database is not open.");
        return -1;
    }
    // The tolerance allows for a version kept as a float: 2.03 counts as version 2 and is refused,
    // 2.1 is not.
    if (std::abs(m_fSchemaVersion - 2.0f) < 0.04f) {
        AddSaveErrorText(L"Cannot save to same database when performing a schema update, please save to a new "
                         L"database(different prefix) or to a  zddict file.");
        return -1;
    }
    // The save holds the document's upgradable hold itself, except while a reconnect waits.
    zcReadersWriterLock& lock = m_pDoc->GetLock();
    for (;;) {
        const bool locked = lock.UpgradableLock();
        const int result = SaveOnce(saved);
        // Released before HandleReconnect, so that the document is not held while the reconnect
        // waits. The next round takes the hold again and SaveOnce classifies the entries afresh,
        // since they may have changed meanwhile.
        if (locked)
            lock.UpgradableUnlock();
        if (result <= 0)
            return result;
        if (!HandleReconnect("Save"))
            return -1;
        moLog("Reconnect successful, attempting to resume operation");
    }
}

// One attempt at the whole save: 0 for committed, -1 for an error, 1 for a lost connection. The
// order is fixed: lock `info`, take over others' changes, stamp, write the parts, check the
// check-outs, write the entries, commit, and only then touch the marks in memory.
int zcODBC::SaveOnce(std::vector<zcEntry*>& saved)
{
    zcDbTable* info = GetTable(L"info");
    zcDbTable* checkouts = GetTable(L"checkouts");
    zcDbTable* entries = GetTable(L"entries");
    zcDbTable* tree = GetTable(L"tree");
    zcDictionary* dict = m_pDoc->GetDictionary();
    if (!info || !checkouts || !entries || !tree || !dict)
        return -1;
    zcDocument* doc = m_pDoc;
    // Taken before any part saver runs, because those overwrite the remembered stamps as they go.
    const zsSaveState before{m_dtUsersModified, m_dtStylesModified, m_dtPluginsModified, m_dtDTDModified};
    std::vector<zcDbTable*> open;
    // Whatever did not commit: the transactions end without commit, the stamps are put back (the
    // document's flags are cleared only once the save committed).
    auto fail = [&](int result) {
        // `open` is empty until the entry tables are started, so an early failure passes straight
        // to the second loop. The IsInTransaction tests keep a table from being ended twice, and
        // `info` comes last because its transaction encloses the others.
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if ((*it)->IsInTransaction())
                (*it)->EndAtomicTransaction(false);
        for (zcDbTable* t : {entries, tree, checkouts, info})
            if (t->IsInTransaction())
                t->EndAtomicTransaction(false);
        entries->SetInsertBatch(1);
        tree->SetInsertBatch(1);
        m_dtUsersModified = before.usersStamp;
        m_dtStylesModified = before.stylesStamp;
        m_dtPluginsModified = before.pluginsStamp;
        m_dtDTDModified = before.dtdStamp;
        return result;
    };
    // Decides between the results 1 and -1. In fail(lost() ? 1 : -1) it is evaluated before fail
    // ends the transactions, so it reports the state at the time of the error.
    auto lost = [&] { return m_pConnection->IsConnectionLost(); };

    // The save lock: this save waits for another one at most "/ODBC" "SaveLockTimeoutSeconds".
    const bool started = info->StartAtomicTransaction();
    // SET LOCAL lasts only until the transaction ends, so it has to follow StartAtomicTransaction
    // and precede the table lock. The setting is raised to at least 1 because PostgreSQL reads a
    // lock time-out of 0 as no limit.
    if (started && m_pConnection->Dbms() == zeDbms::PostgreSQL) {
        zcOptions* options = zGetOptions();
        options->AddProperty(zTYPE_INTEGER, L"/ODBC", L"SaveLockTimeoutSeconds", L"30");
        const int seconds = std::max(1, options->GetInt(L"/ODBC", L"SaveLockTimeoutSeconds", 30));
        if (!m_pConnection->ExecSql(L"SET LOCAL lock_timeout = '" + std::to_wstring(seconds) + L"s'"))
            moLog(L"Save: the lock time-out could not be set: %ls", m_pConnection->GetLastError().c_str());
    }
    if (!started || !info->LockTableForExclusiveWrite()) {
        if (lost())
            return fail(1);
        AddSaveErrorText(L"Save lock is busy. This could indicate someone else is busy saving data - please try again "
                         L"shortly.");
        return fail(-1);
    }
    bool invalidated = false;
    bool upToDate = false;
    {
        // Taking over what others saved changes the document: readers wait for that only.
        const zcReadersWriterWriteLock write(doc->GetLock());
        upToDate = CheckDocUpToDate(nullptr, invalidated);
    }
    if (!upToDate && lost())
        return fail(1);
    if (!info->Update({{L"document_modified", {}, true}}, {})) {
        if (lost())
            return fail(1);
        AddSaveErrorText(L"Failed to update info table.");
        return fail(-1);
    }
    // One time, taken from the `info` update, serves the whole save: it goes into each entry row
    // written below, into m_SeenModified and into the document's own timestamp, so that all of
    // these agree.
    const zcDateTime stamp = info->GetLastNow();
    const zcDbValue stampValue = zDateTimeToTimestamp(stamp);
    moLog(L"Save Timestamp [%ls]", entries->FormatDate(stamp).c_str());

    // The document parts.
    const int dtd = SaveDTD();
    if (dtd == 2)
        return fail(lost() ? 1 : -1);
    // A rewritten DTD brings every part along, whatever the other flags say.
    const bool all = dtd == 1;
    // The parts written, with the document's flag each clears once the save committed.
    const std::tuple<bool, bool (zcODBC::*)(), bool zcDocument::*> parts[] = {
        {all || doc->m_bSortingChanged, &zcODBC::SaveSorting, &zcDocument::m_bSortingChanged},
        {all || doc->m_bRootNodeChanged || doc->m_bSortingChanged, &zcODBC::SaveRootNode,
         &zcDocument::m_bRootNodeChanged},
        {all || doc->m_bPluginsChanged, &zcODBC::SavePlugins, &zcDocument::m_bPluginsChanged},
        {all || doc->m_bStylesChanged, &zcODBC::SaveStyles, &zcDocument::m_bStylesChanged},
        {all || doc->m_bUsersChanged, &zcODBC::SaveUsers, &zcDocument::m_bUsersChanged},
        {all || doc->m_bReferencesChanged, &zcODBC::SaveReferenceTypes, nullptr},
    };
    for (const auto& [wanted, saver, flag] : parts)
        if (wanted && !(this->*saver)())
            return fail(lost() ? 1 : -1);

    // The entries, classified before any statement.
    std::vector<zcEntry*> added, changed, partial;
    for (int s = 0; s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        for (int e = 0; section && e < section->GetNumEntries(); ++e) {
            zcEntry* entry = section->GetEntry(e);
            if (!entry)
                continue;
            if (entry->IsNew())
                added.push_back(entry);
            else if (entry->HasChanged())
                (IsNodeLoaded(entry->GetID()) ? changed : partial).push_back(entry);
        }
    }
    std::vector<zcNode*> deleted;
    // A new entry deleted before its first save has no rows in the database and is left out. A
    // node that is not an entry fails the cast and is kept.
    for (zcNode* node : doc->m_apDeleted) {
        const auto* entry = dynamic_cast<const zcEntry*>(node);
        if (node && !(entry && entry->IsNew()))
            deleted.push_back(node);
    }

    const long long user =
        doc->GetUserManager() && doc->GetUserManager()->GetCurrentUser() ? doc->GetUserManager()->GetCurrentUser()->GetID() : -1;
    if (!StartAll({checkouts, entries, tree}))
        return fail(lost() ? 1 : -1);
    // Set only after StartAll succeeded; when it fails it has already ended the tables it started.
    open = {checkouts, entries, tree};

    // No save over another user's check-out: what this save rewrites must be held by this user.
    std::set<uint32_t> held;
    if (!checkouts->StartRead(L"", zsDbCondition(L"user_id", zsDbCondition::EQ, I(user))))
        return fail(lost() ? 1 : -1);
    while (checkouts->SelectNext())
        held.insert(static_cast<uint32_t>(checkouts->GetInt(0)));
    const bool readFailed = checkouts->HasReadFailed();
    checkouts->EndRead();
    if (readFailed)
        return fail(lost() ? 1 : -1);
    bool refused = false;
    auto requireHeld = [&](const zcNode* node) {
        // Both tests are needed. The database row shows that the user holds the entry, the map
        // that this session checked it out; a check-out by the same user in another session passes
        // the first test and fails the second.
        if (held.count(node->GetID()) && m_mapCheckedOut.count(node->GetID()))
            return;
        refused = true;
        AddSaveErrorW((L"The entry \"" + Label(node) +
                       L"\" was changed but is not checked out by you (another user may hold it): check it out or "
                       L"restore it, then save again.")
                          .c_str(),
                      node->GetID());
    };
    for (const zcEntry* entry : changed)
        requireHeld(entry);
    for (const zcNode* node : deleted)
        requireHeld(node);
    // Tested after both loops, so that the user gets a message for every entry concerned and not
    // just the first. Nothing has been written to the entry tables yet.
    if (refused)
        return fail(-1);

    // Rows are inserted in batches from here on. The tables outlive this save, so both ways out,
    // fail and the commit below, set the batch size back to 1.
    entries->SetInsertBatch(entries->GetBulkInsertRows());
    tree->SetInsertBatch(tree->GetBulkInsertRows());
    // The save's progress: it cannot be cancelled.
    const int total = static_cast<int>(added.size() + deleted.size() + changed.size() + partial.size());
    const bool unattended = zApp() && zApp()->GetNoUserInteraction();
    // No window for an empty save or an unattended run; the pointer stays null and the code below
    // tests it.
    std::unique_ptr<zcProgress> progress(total > 0 && !unattended ? zNewODBCProgressDisplay() : nullptr);
    if (progress)
        progress->Init(zTranslate("DOC_SAVING"), L"0/" + std::to_wstring(total), total,
                       zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME | zPROGRESS_SMOOTH);
    int count = 0;
    auto step = [&](const zcNode* node) {
        ++count;
        // The last step is drawn even when ShouldUpdate would skip it, so the display ends on the
        // full count, such as 250/250.
        if (progress && (count == total || progress->ShouldUpdate()))
            progress->Update(count, std::to_wstring(count) + L"/" + std::to_wstring(total) + L" " + Label(node, 100));
    };
    auto failed = [&](const std::wstring& message, const zcNode* node) {
        // A lost connection adds no message, because Save will try again and may still succeed.
        // Only a real failure names the entry to the user.
        if (lost())
            return fail(1);
        AddSaveErrorW((message + L": " + Label(node)).c_str(), node->GetID());
        return fail(-1);
    };
    for (zcEntry* entry : added) {
        moLog(L"ODBC: Saving new entry: %ls", Label(entry).c_str());
        const auto* section = entry->GetParent();
        if (!entries->InsertRow("??????", {I(entry->GetID()), I(section ? section->GetID() : 0),
                                          S(Text(entry->GetLemmaSign())), I(entry->GetHomNum()), I(0), stampValue}))
            return failed(L"Entry INSERT failed on entry", entry);
        if (!SaveEntryTree(entry))
            return failed(L"Node save failed on entry", entry);
        step(entry);
    }
    // The check-out row and the tree rows are removed, but the `entries` row stays, marked deleted
    // and carrying this save's stamp.
    for (zcNode* node : deleted) {
        moLog(L"ODBC: Deleting node: %ls", Label(node).c_str());
        const uint32_t id = node->GetID();
        if (!checkouts->Delete(NodeIs(id)))
            return failed(L"Checkout table delete failed on node", node);
        if (!entries->Update({{L"deleted", I(1)}, {L"modified", stampValue}}, NodeIs(id)))
            return failed(L"UPDATE failed on deleting node", node);
        if (!tree->Delete(EntryIs(id)))
            return failed(L"Tree table delete failed while deleting node", node);
        step(node);
    }
    for (zcEntry* entry : changed) {
        moLog(L"ODBC: Saving modified entry: %ls", Label(entry).c_str());
        const uint32_t id = entry->GetID();
        const auto* section = entry->GetParent();
        if (!entries->Update({{L"deleted", I(0)},
                              {L"modified", stampValue},
                              {L"section_id", I(section ? section->GetID() : 0)},
                              {L"number", I(entry->GetHomNum())},
                              {L"name", S(Text(entry->GetLemmaSign()))}},
                             NodeIs(id)))
            return failed(L"UPDATE failed on entry", entry);
        // The delete must come before SaveEntryTree: both work on the same entry's rows, so the
        // other order would remove what was just written.
        if (!tree->Delete(EntryIs(id)))
            return failed(L"TreeTable delete failed on entry", entry);
        if (!SaveEntryTree(entry))
            return failed(L"Failed to save node to database for entry", entry);
        step(entry);
    }
    for (zcEntry* entry : partial) {
        moLog(L"ODBC: Saving modified partial entry: %ls", Label(entry).c_str());
        // Only the stamp and the homonym number are written; the tree rows stay as they are, since
        // this entry's content is not in memory.
        if (!entries->Update({{L"modified", stampValue}, {L"number", I(entry->GetHomNum())}}, NodeIs(entry->GetID())))
            return failed(L"UPDATE failed on entry", entry);
        step(entry);
    }
    // Every check-out of this session goes (one statement per 500 entries).
    std::vector<zcDbValue> ids;
    for (const auto& [id, entry] : m_mapCheckedOut)
        ids.push_back(I(id));
    // 1200 check-outs take three statements, for 0 to 499, 500 to 999 and 1000 to 1199; std::min
    // shortens the last. With none the loop does not run, so no delete with an empty list is sent.
    for (size_t i = 0; i < ids.size(); i += 500) {
        zsDbCondition in;
        in.AndIn(L"node_id", std::vector<zcDbValue>(ids.begin() + static_cast<long>(i),
                                                    ids.begin() + static_cast<long>(std::min(ids.size(), i + 500))));
        if (!checkouts->Delete(in))
            return fail(lost() ? 1 : -1);
    }

    // The commit: the info table's end commits the whole save.
    entries->SetInsertBatch(1);
    tree->SetInsertBatch(1);
    for (zcDbTable* t : {entries, tree, checkouts, info})
        if (!t->EndAtomicTransaction(true)) {
            if (lost())
                return fail(1);
            moLogVisibleWarning("Unexpected error during save please report this to an administrator.");
            AddSaveErrorText(L"Unexpected error during save please report this to an administrator. " + t->GetLastError());
            return fail(-1);
        }

    // In memory, once committed, under the write lock: readers see the document before the save's
    // marks or after all of them.
    const zcReadersWriterWriteLock write(doc->GetLock());
    if (dtd == 1)
        doc->m_bDTDChanged = false;
    for (const auto& [wanted, saver, flag] : parts)
        if (wanted && flag)
            doc->*flag = false;
    // Collected first and marked at the end, so that deleted entries can still be taken out. An
    // entry can be in the list twice, once as changed and once as checked out.
    std::vector<zcEntry*> toMark;
    for (zcEntry* entry : changed) {
        entry->ClearEditedFlags();
        saved.push_back(entry);
        m_SeenModified.Set(entry->GetID(), stamp);
        toMark.push_back(entry);
    }
    for (const zcEntry* entry : partial)
        m_SeenModified.Set(entry->GetID(), stamp);
    if (dtd != 1)
        for (const auto& [id, entry] : m_mapCheckedOut)
            toMark.push_back(entry);
    // Must run before the map is cleared, as its keys tell which statuses to drop.
    for (const auto& [id, entry] : m_mapCheckedOut)
        m_mapCheckoutStatus.erase(id);
    m_mapCheckedOut.clear();
    for (zcNode* node : deleted) {
        m_SeenModified.Set(node->GetID(), stamp);
        m_mapCheckoutStatus.erase(node->GetID());
        m_mapLoaded.erase(node->GetID());
        // std::remove drops every occurrence, so an entry listed twice goes completely. This has
        // to happen before ClearDeleted and before the marking loop, which would otherwise mark a
        // deleted entry as loaded.
        toMark.erase(std::remove(toMark.begin(), toMark.end(), node), toMark.end());
    }
    doc->ClearDeleted();
    for (zcEntry* entry : added) {
        entry->ClearEditedFlags();
        saved.push_back(entry);
        m_SeenModified.Set(entry->GetID(), stamp);
        toMark.push_back(entry);
    }
    for (zcEntry* entry : toMark)
        MarkNodeAsLoaded(entry);
    SetDocumentModifiedTime(stamp);
    doc->SetTimestamp(stamp);
    return 0;
}
