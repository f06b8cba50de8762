#pragma once
// zcODBC: the storage driver of a dictionary kept in an SQL database reached through ODBC (a
// configured DSN, or an SQLite file). It writes a document into a new database (Save As and
// Export "Database (ODBC)") and opens one: the dictionary user logs on, then the structure, the
// sections and a shell of every entry (lemma sign and homonym number) are loaded. An entry's tree
// is read when it is opened, together with the entries related to it by references; commands that
// need every entry load the rest in batches on worker threads. Several editors share one database:
// an entry is checked out (a row of `checkouts`) before it changes, a save writes every change in
// one transaction under the save lock (an exclusive lock on `info`), each editor takes over what
// the others saved (the `entries` rows modified since its last look), and an administrator can
// lock the document for maintenance.
//
// The data-source text is the DSN (or SQLite file) and the table prefix joined by "|"; every
// table name is the prefix followed by its base name.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/database/seenmodified.h"
#include "editor/database/treerows.h"
#include "quendle/base/datetime.h"
#include "quendle/io/io.h"

class zcDbConnection;
class zcDbTable;
class zcEntry;
class zcNode;
class zcLanguage;
class zcProgress;
struct zsDbConnectInfo;
struct zsTreeBatchLoad;
struct zsTreeBatchTask;
namespace boost::asio {
class io_context;
}

/// GUID, tag and flags of the driver in the I/O registry.
extern const wchar_t* const ODBC_GUID_TEXT;
/// The cached database driver's GUID (its driver comes later).
extern const wchar_t* const ODBC_CACHED_GUID_TEXT;
extern const wchar_t* const ODBC_TAG;
/// The data block that carries the style sets' masks.
extern const wchar_t* const ODBC_MASKS_GUID_TEXT;
/// The row of `blocks` that carries the document's type ("Zedra", "Terminology", ...) as UTF-8:
/// written after the data blocks, read back as the type, never as a data block.
extern const wchar_t* const ODBC_DOCTYPE_GUID_TEXT;
/// The row of `blocks` that carries the document's property set (quendle/runtime/propertiestext.h):
/// written after the document type whenever the data blocks are, read back into the set, never
/// as a data block.
extern const wchar_t* const ODBC_PROPERTIES_GUID_TEXT;
extern const int ODBC_FLAGS;
/// The kind of a `styles_order` row that stands for an element whose output order holds no item
/// (all of its content hidden); without it the element would come back with no order, which shows
/// everything. Readers that do not know the kind skip the row.
constexpr int kODBCOrderWithoutItems = 3;

/// The schema version this driver writes and the highest it reads.
constexpr float kODBCSchemaVersion = 3.1f;

/// Asks for the database user name and password when the stored ones do not connect; false when
/// cancelled. Set by the window layer; without it no one is asked.
using zODBCCredentialsPrompt = bool (*)(const std::wstring& datasource, std::wstring& user, std::wstring& password);
void zSetODBCCredentialsPrompt(zODBCCredentialsPrompt prompt);
/// Shows the user accounts dialog of a document after Save As into a database created its first
/// account. Set by the window layer; without it the default account stays as it is.
using zODBCAccountsDialog = void (*)(zcDocument* doc);
void zSetODBCAccountsDialog(zODBCAccountsDialog dialog);
/// Asks for a dictionary user's name (pre-filled) and password when a database document is
/// opened; false when cancelled, which cancels the open. Set by the window layer; without it
/// only the credentials handed over with SetAuthCredentials can log on.
using zODBCLogonPrompt = bool (*)(std::wstring& name, std::wstring& password);
void zSetODBCLogonPrompt(zODBCLogonPrompt prompt);

/// The reconnect window: called about twice a second while the driver waits for the server again
/// (`waited` seconds so far; -1 once when the wait is over); false when the user gives up. Set by
/// the window layer; without it, and in unattended runs, the driver waits at most "/ODBC"
/// "ReconnectTimeoutSeconds" (default 120).
using zODBCReconnectWait = bool (*)(int waited);
void zSetODBCReconnectWait(zODBCReconnectWait wait);
/// What giving up the reconnect runs before the error log is saved: the frame's automatic backup
/// and the end of the program. Set by the window layer.
using zODBCGiveUp = void (*)();
void zSetODBCGiveUp(zODBCGiveUp giveUp);
zODBCGiveUp zGetODBCGiveUp();
/// The progress display of a batched load (with Cancel), owned by the caller. Set by the window
/// layer; without it, and in unattended runs, a load shows nothing and cannot be cancelled.
using zODBCLoadProgress = zcProgress* (*)();
void zSetODBCLoadProgress(zODBCLoadProgress progress);
/// A new progress display of the window layer (owned by the caller), or null without one.
zcProgress* zNewODBCProgressDisplay();

/// Asks the user to log on again (name pre-filled) after the account's password was changed in the
/// database; true when the log-on succeeded. Set by the window layer.
using zODBCRelogon = bool (*)(zcDocument* doc, const std::wstring& name);
void zSetODBCRelogon(zODBCRelogon relogon);

/// Called with a table's base name each time the open's table phase (`OpenTables`) has opened
/// that table; a seam for tests that lose the connection at a chosen table. Null: nothing.
using zODBCTableOpened = void (*)(const std::wstring& baseName);
void zSetODBCTableOpenedHook(zODBCTableOpened hook);

class zcODBC;
/// The maintenance-lock wait: called about once a second while other users are still logged on,
/// with their (ID, name) pairs; false when the user gives up (the lock is given back). Called
/// with null once the wait is over. Set by the window layer; without it the lock is taken only
/// when nobody else is logged on.
using zODBCDocLockWait = bool (*)(zcODBC* driver, const std::vector<std::pair<uint32_t, std::wstring>>* waiting);
void zSetODBCDocLockWait(zODBCDocLockWait wait);

class zcODBC : public zcIO
{
    /// The cached driver keeps the entry bookkeeping in step with its file.
    friend class zcCached;

public:
    zcODBC();
    ~zcODBC() override;

    // ---- zcIO ------------------------------------------------------------------------------
    /// Connects, opens and checks the tables and logs the dictionary user on: 1 ready to load,
    /// 0 cancelled (credentials or log-on), -1 failed (load errors say why). Nothing is written
    /// to the database except the user's logged-in mark.
    int OpenDatasource(const std::wstring& datasource) override;
    /// One step of the load: 2 call again, 0 done, -1 failed (load errors say why).
    int LoadDictionary(int& progress, std::wstring& status) override;
    int LoadDictionaryPartial(int& progress, std::wstring& status) override;
    /// Checks the entry out: brings the document up to date, inserts the entry's `checkouts` row
    /// (the key refuses a second holder: state 3 with the holder's ID and time) and loads the
    /// entry when it is not in memory (`status` 2; 1 when another user deleted it). Refused when
    /// the up-to-date check fails; a row written before a failed load is deleted again.
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override;
    /// State 2 for an own or new entry; otherwise from the status cache or one query.
    void GetCheckoutStatus(zcNode* node, zcCheckout* checkout) override;
    int GetNumCheckouts() override { return static_cast<int>(m_mapCheckedOut.size()); }
    /// Deletes every own `checkouts` row in one transaction; the entries count as not loaded.
    bool ReleaseAllCheckouts() override;
    /// Takes back the current user's check-outs when a document is opened (loading the entries),
    /// unless the account was already logged on elsewhere: those rows stay the other session's.
    /// With `readLoadedAgain` entries already in memory are read again too (a copy kept from an
    /// earlier session may predate the check-out).
    bool LoadCheckouts(bool readLoadedAgain = false);
    /// Reads every `checkouts` row into the status cache; switches the cache off for good past
    /// 101 rows.
    bool UpdateDocCheckoutStatuses();
    /// The entries deleted and not yet saved that are neither new nor checked out (empty when
    /// the bookkeeping is sound).
    std::vector<uint32_t> DebugConsistencyCheck_Deleteds() const;
    void SetCacheCheckoutStatuses(bool on) { m_bCacheCheckoutStatuses = on; }
    bool GetCacheCheckoutStatuses() const { return m_bCacheCheckoutStatuses; }
    bool CanRestore() override;
    /// Throws away the unsaved edits of the entry and reads it back; null (with a message, the
    /// entry's content kept) when it cannot be read.
    zcEntry* Restore(zcEntry* entry) override;
    /// Takes over what other users saved (CheckDocUpToDate for the whole document).
    bool IOUpdate() override;
    bool SupportsIOUpdate() override { return true; }
    /// One piece of idle work: the up-to-date check (at most every 10 s), the status cache's
    /// refresh (at most every 60 s), or the next batch of entries not yet in memory (200; 200 per
    /// worker once the user has been away 3 minutes).
    bool ProcessUserIdle(const zcDateTime& lastActivity, zcNode* selected) override;
    /// CheckDocUpToDate under the document's write lock; a lost connection reconnects without
    /// the lock and checks again.
    bool CheckUnderWriteLock(zcNode* node);
    /// "numloaded" and "numcheckouts".
    void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;
    /// LoadEntryWithRelated without force; `checkUpToDate` is the third argument.
    bool LoadEntry(zcNode* entry, bool& invalidated, bool checkUpToDate = true) override;
    /// The up-to-date check, then the core's LoadAll (every entry not in memory, of one section
    /// or all, through LoadEntries).
    bool LoadAll(zcLanguage* section, bool showProgress, zcNode* keep, bool& cancelled, bool& invalidated) override;
    /// The batched load: the entries not in memory, not checked out and not new are read in
    /// batches of GetBatchSize IDs, one statement each, on up to GetNumWorkers worker threads with a
    /// connection each; the GUI thread applies finished batches (ProcessLoad under the document's
    /// write lock) and shows progress with a rate and time estimates. True when every batch was
    /// applied, also after a Cancel (`cancelled` set; later batches are not applied). False when a
    /// batch failed (the others' queued batches are discarded) or a reconnect was given up; a lost
    /// connection reconnects and tries again for what is still missing. Refused (false) while this
    /// thread holds only the document's read lock.
    bool LoadEntries(const std::vector<zcNode*>& entries, bool showProgress, zcNode* keep, bool& cancelled,
                     bool& invalidated, bool showProgressDialog) override;
    /// Reads on a connection of its own, made as the main connection was made: one statement
    /// (zEntriesHoldingStatement) for the text, then the rows of the other IDs 500 at a time;
    /// entries in memory, new or not in a section are skipped.
    bool CopyUnloadedEntriesHolding(const std::wstring& text, bool caseSensitive, const std::vector<uint32_t>& alsoIDs,
                                    std::vector<zcEntry*>& copies) override;
    std::wstring GetDatasource() const override;
    bool CanOptimiseIndexes() override { return true; }
    bool OptimiseIndexes() override;
    bool CanModifyDTDWithoutLocking() override { return false; }
    /// Writes every change since the last save in one transaction under the save lock: the
    /// changed document parts, new, deleted and changed entries, and the release of every own
    /// check-out. 0 committed, -1 nothing committed (save errors say why; flags and stamps are as
    /// before). A changed entry must be checked out by this user. A lost connection reconnects
    /// and starts the save again from the lock.
    int Save(std::vector<zcEntry*>& entries) override;
    /// Creates the tables in an empty database (or under a new prefix) and writes the whole
    /// document; 1 done, -1 failed (save errors say why).
    int ExportDictionary(const std::wstring& datasource, const SExportOptions& options,
                         zcProgress* progress = nullptr) override;
    /// The default administrator when the document has no users, then ExportDictionary; the
    /// document's entries then count as stored.
    int SaveAs(const std::wstring& datasource, zcProgress* progress = nullptr) override;
    void AttachDoc(zcDocument* doc) override;
    void DetachDoc() override;
    bool IsNodeLoaded(uint32_t nodeID) override;
    /// True while this editor holds the document maintenance lock.
    bool CheckDocLock() override { return m_bHoldsDocLock; }
    /// Takes the maintenance lock (privilege 200): sets `info.database_lock_user_id` to this
    /// user where it holds 0 (or this user), judged by the affected rows. While other users are
    /// logged on, the lock waiter (set by the window layer) shows them and may force them off.
    bool RequestDocLock() override;
    /// Gives the lock back: writes 0 only where the column names this user.
    bool RequestDocUnlock() override;
    /// The holder of the maintenance lock named in `info` (0 none); -1 when it cannot be read.
    int ReadDocLockHolder();
    /// Clears (0) or sets a user's logged-in mark in its own short transaction (Force logoff).
    /// The mark counts the account's open sessions (each open adds one, each close takes it away).
    void SetUserLoggedInState(uint32_t userID, int state);
    /// Users other than the current one marked logged in (a count above 0): (ID, name).
    bool GetLoggedInUsers(std::vector<std::pair<uint32_t, std::wstring>>& out);

    // ---- connection and tables ----------------------------------------------------------------
    /// Splits the data-source text; false (with a save error) for a prefix that is not an
    /// identifier or an SQLite path that cannot be connected safely.
    bool SetDatasource(const std::wstring& datasource);
    /// Connects the main connection (stored database credentials first; when they fail and
    /// `silent` is false, the credentials prompt). 1 connected, 0 cancelled, -1 failed.
    int Connect(bool silent);
    /// Defines the table objects on the main connection; false for a refused system.
    bool SetupTables();
    /// With `check`: true when a document table exists (nothing else opened). Without: opens
    /// every table and requires each to have the columns of its layout.
    bool OpenTables(bool check);
    /// Creates every table (those of entries and nodes without their indexes, which WriteAll adds
    /// after the rows); when one fails, the ones created before it are dropped again.
    bool CreateTables();
    /// Drops the tables the last CreateTables created (a failed export leaves the database as it was).
    void DropCreatedTables();
    /// Open (true) or create (false) mode: 1 ready, 0 cancelled, -1 failed.
    int OpenD(bool openMode);
    /// Releases the tables and the connection.
    void ODBC_Destroy();
    /// After a failure on a lost connection: connects again (silently, with the stored
    /// credentials) and reopens the tables, waiting behind the reconnect window. True: repeat
    /// the failed operation from its start. False: given up (the give-up hook ran and the error
    /// log was saved).
    bool HandleReconnect(const char* where);
    /// One attempt of HandleReconnect.
    bool Reconnect();

    // ---- loading (one step each of LoadDictionaryPartial) -----------------------------------------
    bool LoadPlugins();
    /// Gives the opened document the type the database recorded (none before it recorded one);
    /// false when the read failed.
    bool LoadDocumentType();
    bool LoadSortOrders();
    bool LoadDTD();
    bool LoadCrossRefs();
    bool LoadStyles();
    bool LoadInfo();
    bool LoadDocument();
    /// The entry shells of the document's sections (LoadDocument's part); false when the load
    /// must stop or repeat the step (see m_bRepeatLoadStep).
    bool LoadEntryShells(const std::map<int, zcLanguage*>& sections);
    /// How many connections read the entry list (1, or on PostgreSQL 14 and later for a table the
    /// statistics say holds enough rows up to SetNumWorkers' count, or else up to the setting's
    /// count but at most half the hardware threads), the table's pages and the
    /// statistics' estimate of its rows (0 where they do not say).
    int EntryListConnections(uint32_t& pages, double& rows);
    /// Starts the entry list's reads: `parts` gets the main table's read and one per worker
    /// connection (their tables owned by `workerTables`), each over a share of the pages in the
    /// main connection's snapshot. False when a read did not start.
    bool StartEntryListRead(int connections, uint32_t pages, std::vector<zcDbTable*>& parts,
                            std::vector<std::unique_ptr<zcDbTable>>& workerTables);
    bool LoadSpecialTypes();
    /// The log-on phase of an open: 1 logged on and marked, 0 cancelled or refused, -1 failed.
    int Logon();
    /// One pass of the log-on (Logon repeats it on a new connection when the old one was lost).
    int LogonPhase();
    /// What follows the log-on: 0 when no account logged on; else the account's row checked and
    /// marked logged on (1), the user told or asked about what it found (0 refused), -1 failed.
    int CompleteLogon(bool loggedOn);
    /// The log-on prompt, asked until an account logs on or the user gives up (true logged on).
    bool PromptLogon(std::wstring& name);
    /// Whether LogonPhase may leave the handed-over password's check running on a worker thread
    /// (the open then reads what needs no user; FinishLogonCheck confirms the log-on).
    virtual bool MayDeferLogonCheck() const { return false; }
    /// Whether an open starts making the entry list's worker connections while the user logs
    /// on (a driver that will likely not read the list says no, and calls
    /// PreOpenEntryListWorkers once it knows it will).
    virtual bool PreOpensWorkersAtOpen() const { return true; }
    /// Starts making the worker connections a read of the entry list would use (none where
    /// EntryListConnections says one connection reads it, or they are made already).
    void PreOpenEntryListWorkers();
    bool LogonCheckPending() const { return m_LogonCheck.valid(); }
    /// The entries held as loaded are forgotten (their trees left the document).
    void ForgetLoadedEntries() { m_mapLoaded.clear(); }
    /// Waits for a deferred password check and completes the log-on as LogonPhase would (the
    /// prompt follows a refused password): 1 logged on and marked, 0 refused, -1 failed.
    /// 1 when no check is pending.
    int FinishLogonCheck();
    /// Keeps the first `count` load errors: what an attempt repeated after a reconnect reported goes.
    void DropLoadErrorsAfter(int count);
    /// Entries whose trees are in memory (not loaded ones are shells).
    bool HasLoadedEntry(uint32_t id) const { return m_mapLoaded.count(id) > 0; }
    bool HasCheckedOutEntry(uint32_t id) const { return m_mapCheckedOut.count(id) > 0; }

    // ---- entry trees -----------------------------------------------------------------------------------
    /// Reads the entry and the entries related to it by references (both ways) in one statement
    /// and applies the rows. True when the entry is in memory afterwards (fetched, already loaded
    /// or new). With `force` an entry checked out by this user is read again. When the entry
    /// lists are indexed by an attribute every entry is loaded instead. Refused (false) while this
    /// thread holds only the document's read lock.
    bool LoadEntryWithRelated(zcEntry* entry, bool& invalidated, bool force, bool checkUpToDate);
    /// Turns fetched rows (ordered by entry, node, sort order) into the trees of the entry
    /// shells they name, and marks those entries loaded. Rows of loaded entries are skipped, and
    /// with `force` false those of entries this user has checked out. An entry with a malformed
    /// number in any row stays a shell (logged; one warning per call). A node whose ID another
    /// node of the call or of the document has is kept with it and reported as a load error. False
    /// when the up-to-date check or marking an entry loaded failed.
    bool ProcessLoad(bool& invalidated, bool force, zcNode* node, std::vector<zsTreeRow>& rows);
    /// Adds the load error of a node ID `entryID`'s rows use that `firstEntry` already has.
    void ReportTwiceUsedNodeID(uint32_t nodeID, uint32_t firstEntry, uint32_t entryID);
    /// True (logged) when this thread holds the document's read lock without its write lock: a
    /// load frees and rebuilds entries that the other readers may be reading, so it is refused.
    bool LoadRefusedUnderReadLock(const char* where) const;
    /// Removes the entry's children and resets its attributes except the lemma sign and homonym
    /// number.
    void ClearNode(zcEntry* entry);
    /// Brings the document up to date with the database: reads the `info` row (and the
    /// maintenance lock named there), takes over the entries other users saved since the
    /// remembered stamp (an overlap window of "/ODBC" "TakeoverOverlapSeconds" earlier, rows
    /// already seen skipped) and the changed user accounts. `invalidated`: entries were replaced
    /// or removed; `nodeDeleted`: the given node's entry was deleted by another user. False when
    /// the database could not be read (the connection's state tells whether it was lost).
    bool CheckDocUpToDate(zcNode* node, bool& invalidated, bool* nodeDeleted = nullptr);
    /// The modified time remembered for an entry row inside the overlap window (null when none),
    /// and setting one: a row read again with that time is not taken over again.
    const zcDateTime* GetSeenModified(uint32_t id) const { return m_SeenModified.Find(id); }
    void SetSeenModified(uint32_t id, const zcDateTime& modified) { m_SeenModified.Set(id, modified); }
    /// The entries part of CheckDocUpToDate.
    bool CheckIfDocModified(const zcDateTime& stamp, zcNode* node, bool& nodeDeleted, bool& invalidated);
    /// The users part of CheckDocUpToDate.
    bool CheckIfUsersModified(const zcDateTime& stamp);
    /// Removes a node tree from the document (and from memory) without recording it as deleted
    /// by this user.
    virtual void DeleteNode(zcNode* node);
    /// Entries per batch (200) and the most worker threads (and worker connections) of a batched
    /// load: "/Settings" "ODBCNumThreads", by default the machine's hardware threads plus 2; a
    /// stored value below 1 gives 1. SetNumWorkers (above 0) takes the place of the setting.
    int GetBatchSize() const { return m_nBatchSize; }
    void SetBatchSize(int size) { m_nBatchSize = size > 0 ? size : 1; }
    int GetNumWorkers() const;
    void SetNumWorkers(int workers) { m_nWorkers = workers; }
    /// The entry list of an open is shared out over more connections (at most GetNumWorkers) once
    /// the table holds this many rows per connection (default 25,000).
    void SetEntryListRowsPerConnection(int rows) { m_nEntryListRowsPerConnection = std::max(1, rows); }
    /// What the last batched load did: worker threads started and batches queued (0 when it
    /// returned at once).
    int GetLastLoadThreads() const { return m_nLastLoadThreads; }
    int GetLastLoadBatches() const { return m_nLastLoadBatches; }
    /// Connections the last entry list read was shared out over (1: the main one alone).
    int GetLastEntryListConnections() const { return m_nLastEntryListConnections; }
    /// Seconds the calling (GUI) thread spent applying the batches of the last batched load.
    double GetLastLoadApplySeconds() const { return m_dLastLoadApplySeconds; }
    /// The last progress text of a batched load.
    const std::wstring& GetLastLoadProgressText() const { return m_sLastLoadText; }
    virtual bool MarkNodeAsNotLoaded(zcEntry* entry);
    /// The load step the next LoadDictionaryPartial runs (-1 before an open).
    int GetLoadStep() const { return m_nLoadStep; }
    /// Maintenance warnings shown so far (another user's lock).
    int GetLockWarnings() const { return m_nLockWarnings; }

    // ---- writing ---------------------------------------------------------------------------------
    bool WriteAll(zcProgress* progress);
    bool WritePlugins();
    bool WriteUsers();
    bool WriteDTD();
    bool WriteLists();
    bool WriteLabelSets();
    bool WriteRefLabelSets();
    bool WriteRefDescs();
    virtual bool WriteSortOrders();
    virtual bool WriteStyles();
    bool WriteInfo();
    bool WriteDictionary(zcProgress* progress);
    bool WriteNode(zcNode* node, std::vector<zcNode*>& references, std::vector<uint32_t>& referenceEntries,
                   uint32_t entryID, int sortorder);
    bool WrNodeAttr(zcNode* node, uint32_t entryID);
    virtual bool MarkNodeAsLoaded(zcEntry* entry);
    /// zcODBC::MarkNodeAsLoaded for many entries at once (in ID order, so each goes in at the end).
    void MarkNodesAsLoaded(std::vector<zcEntry*>& entries);

    // ---- saving (one transaction under the save lock) -------------------------------------------------
    /// The part savers; SaveDTD answers 0 nothing to do, 1 saved, 2 failed.
    int SaveDTD();
    bool SaveSorting();
    bool SaveRootNode();
    bool SavePlugins();
    bool SaveStyles();
    bool SaveUsers();
    bool SaveReferenceTypes();
    /// The tree rows of one entry (its attributes, nodes and references).
    bool SaveEntryTree(zcEntry* entry);

    void SetDocumentModifiedTime(const zcDateTime& t) { m_dtDocumentModified = t; }
    /// Where the takeover's read of changed entries starts: "/ODBC" "TakeoverOverlapSeconds"
    /// (120) before the remembered document stamp.
    zcDateTime TakeoverSince() const;
    const zcDateTime& GetDocumentModifiedTime() const { return m_dtDocumentModified; }
    void SetUsersModifiedTime(const zcDateTime& t) { m_dtUsersModified = t; }
    void SetStylesModifiedTime(const zcDateTime& t) { m_dtStylesModified = t; }
    void SetPluginsModifiedTime(const zcDateTime& t) { m_dtPluginsModified = t; }
    void SetDTDModifiedTime(const zcDateTime& t) { m_dtDTDModified = t; }
    const std::wstring& GetTablePrefix() const { return m_strTablePrefix; }
    const std::wstring& GetDSN() const { return m_strDatasource; }
    zcDbConnection* GetConnection() const { return m_pConnection; }
    float GetSchemaVersion() const { return m_fSchemaVersion; }
    /// The table object of a base name ("entries", "tree", ...); null when not set up.
    zcDbTable* GetTable(const std::wstring& baseName) const;
    /// Export options taken over by ExportDictionary.
    bool m_bExportIncludeIncomplete = false;
    bool m_bExportAllEntries = false;

private:
    bool LoadSchema();
    bool HasExtendedTables() const;
    void RedefineTables();
    /// ExportDictionary, with `beforeWrite` run once the tables are created (false: nothing is
    /// written and they go again). zIO_SAVE_CANCELLED when the credentials prompt was cancelled.
    int Export(const std::wstring& datasource, const SExportOptions& options, zcProgress* progress,
               const std::function<bool()>& beforeWrite);
    bool InsertChunks(zcDbTable* table, int sortorder, const std::wstring& guid, int number, bool blocks,
                      const std::wstring& name, const uint8_t* data, size_t size);
    zcDbTable* NewTable(const std::wstring& baseName, int columns);
    void AddSaveErrorText(const std::wstring& text);
    /// A row that names a missing owner: logged, and counted for one load warning.
    void SkipRow(const wchar_t* what, long long id);
    void AddOpenFailed();
    /// One attempt of Save: 0 committed, -1 failed, 1 the connection was lost (start again).
    int SaveOnce(std::vector<zcEntry*>& saved);
    /// One attempt of RequestCheckout: 1 granted, 0 refused, -1 the connection was lost.
    int RequestCheckoutOnce(zcEntry* entry, zcCheckout& checkout, zeChangedStatus* status);
    /// The rows of the reference node `refs` of the entry.
    bool WriteReferenceRows(zcNode* refs, uint32_t entryID);
    /// Removes what a load step added, before it runs again after a reconnect.
    void UndoLoadStep(int step);
    /// Counts this session in the current user's logged-in mark (once); false when it could not.
    bool MarkLoggedIn();
    /// This session's count in the mark goes with the document (detached or driver destroyed).
    void ClearLoggedInMark();
    /// The body of a worker thread of the batched load: runs queued tasks with `table` until
    /// none is left or `stop` is set.
    static void LoaderWorkerThread(const std::atomic<bool>& stop, boost::asio::io_context& io, zcDbTable* table);
    /// One queued batch: reads its entries' tree rows on the worker's table and queues them for
    /// the GUI thread; a failed read discards every queued batch and raises the load's flags.
    static void ThreadedTreeQuery(const zsTreeBatchTask& task);
    /// One attempt of LoadEntries: 1 done, 0 failed, -1 a connection was lost.
    int LoadEntriesOnce(const std::vector<uint32_t>& ids, zcProgress* progress, zcNode* keep, bool& cancelled,
                        bool& invalidated);
    /// Names the session "zedra-<process ID>" on PostgreSQL, so that the server's session list shows
    /// it as this program's.
    static void NameSession(zcDbConnection* connection);
    /// A connection made as `info` says, named like the main one; null when none could be made.
    static zcDbConnection* OpenWorkerConnection(const zsDbConnectInfo& info);
    /// Opens the worker connections and their tree tables up to `count` (taking those
    /// PreOpenWorkers made first); false when none opens.
    bool OpenWorkers(int count);
    /// Starts making `count` worker connections on a thread of their own, beside the log-on that
    /// follows; OpenWorkers takes them, CloseWorkers closes those not taken.
    void PreOpenWorkers(int count);
    /// Closes the connections PreOpenWorkers made that OpenWorkers has not taken.
    void ReleasePreOpenedWorkers();
    void CloseWorkers();
    /// Builds the indexes of the tables CreateTables made without them (after their rows). On
    /// PostgreSQL the statements are shared out over up to GetNumWorkers connections, the main
    /// one among them, since builds on one table do not block each other.
    bool CreateDeferredIndexes();
    /// A table of the schema (by base name) on another connection; null for an unknown name.
    std::unique_ptr<zcDbTable> NewSchemaTable(zcDbConnection* connection, const std::wstring& baseName);
    std::vector<zcDbConnection*> m_apWorkerConnections;
    std::vector<std::unique_ptr<zcDbTable>> m_apWorkerTreeTables;
    std::thread m_PreOpening;
    std::vector<zcDbConnection*> m_apPreOpened;  ///< made by m_PreOpening, not yet taken
    int m_nBatchSize = 200;
    int m_nWorkers = 0;
    /// Rows of the entries table per connection reading the entry list (SetEntryListRowsPerConnection).
    int m_nEntryListRowsPerConnection = 25000;
    /// A share of the entry list failed: this document's next reads of it use one connection.
    bool m_bEntryListOnOneConnection = false;
    int m_nLastEntryListConnections = 0;
    /// Set by a load step that failed in a way a repeat on the same connection mends.
    bool m_bRepeatLoadStep = false;
    int m_nLastLoadThreads = 0;
    int m_nLastLoadBatches = 0;
    double m_dLastLoadApplySeconds = 0;
    std::wstring m_sLastLoadText;
    /// The plain driver reads an opened entry again each time (the cached one does not).
    bool m_bAlwaysReload = true;
    /// The single-entry load checks that the document is up to date at most this often.
    int m_nEntryCheckIntervalMs = 10000;
    std::chrono::steady_clock::time_point m_tLastUpToDateCheck{};
    int m_nSkippedRows = 0;
    bool m_bLoggedOn = false;
    /// A deferred check of the handed-over password (MayDeferLogonCheck) and its account's ID.
    std::future<bool> m_LogonCheck;
    uint32_t m_nLogonCheckUser = 0;

    std::wstring m_strDatasource;
    std::wstring m_strTablePrefix;
    zcDbConnection* m_pConnection = nullptr;
    float m_fSchemaVersion = kODBCSchemaVersion;
    int m_nLoadStep = -1;
    /// The table objects by base name, in the driver's table order.
    std::vector<std::pair<std::wstring, std::unique_ptr<zcDbTable>>> m_aTables;
    std::vector<zcDbTable*> m_aCreatedTables;
    /// Tables CreateTables made without their indexes; WriteAll adds them after the rows.
    std::vector<zcDbTable*> m_aUnindexedTables;
    zcDbTable* m_pNextIDTable = nullptr;
    zcDateTime m_dtDocumentModified = zcDateTime::FromUnixMs(0);
    zcDateTime m_dtUsersModified = zcDateTime::FromUnixMs(0);
    zcDateTime m_dtStylesModified = zcDateTime::FromUnixMs(0);
    zcDateTime m_dtPluginsModified = zcDateTime::FromUnixMs(0);
    zcDateTime m_dtDTDModified = zcDateTime::FromUnixMs(0);
    /// The modified time of each entry row taken over or saved inside the overlap window: a row
    /// read again with that time is skipped.
    zcSeenModified m_SeenModified;
    /// Every other holder's `checkouts` row (state 3), kept while the cache is on.
    std::map<uint32_t, zcCheckout> m_mapCheckoutStatus;
    bool m_bCacheCheckoutStatuses = false;
    bool m_bCheckoutStatusesStale = true;
    /// The account was already marked logged on when this session logged on.
    bool m_bOtherSessionAtLogon = false;
    bool m_bHoldsDocLock = false;
    /// The last refused check-out found no holder's row (released in between).
    bool m_bHolderVanished = false;
    bool m_bInCheckIfDocModified = false;
    std::chrono::steady_clock::time_point m_tLastLockWarning{};
    int m_nLockWarnings = 0;
    int m_nIdleCheckIntervalMs = 10000;
    std::chrono::steady_clock::time_point m_tLastIdleCheck{};
    std::chrono::steady_clock::time_point m_tLastStatusRefresh{};
    std::map<uint32_t, zcEntry*> m_mapLoaded;
    std::map<uint32_t, zcEntry*> m_mapCheckedOut;
    /// How the main connection was last made, for the reads of other threads.
    mutable std::mutex m_ConnectInfoMutex;
    std::unique_ptr<zsDbConnectInfo> m_pConnectInfo;
};

/// The registry's factory: a new driver owned by the caller.
zcIO* zcODBC_Create();
/// True when the driver of the document is a database driver (the given document's own driver,
/// `docIO`, not the application's current one).
bool zIsDatabaseDocument(const zcDocument* doc, const zcIO* docIO);
/// The database driver's GUIDs (plain and cached).
bool zIsDatabaseDriverType(const zGUID& type);
