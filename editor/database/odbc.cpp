/*
 * Opens a dictionary database for loading, or creates its tables and writes a document into them,
 * and keeps track of the logged-on account and of the entries held in memory. Both ways go through
 * SetDatasource, Connect and OpenD; opening ends in the log-on, while Export goes on to WriteAll
 * and drops the new tables if that fails. They share the main connection, the table list and the
 * two entry maps. ODBC_Destroy releases the connection and tables and runs before each new open or
 * export. The logged-in mark has to be cleared while the document, its current user and the tables
 * are still there.
 */
#include "editor/database/odbc.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Shared/database/dbtable.h"
#include "Shared/options/options.h"
#include "Shared/recent/datasourcetext.h"
#include "Shared/recent/recent.h"
#include "editor/database/datasource.h"
#include "editor/database/dbcredentials.h"
#include "editor/database/idassigner.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "quendle/base/log.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"

const wchar_t* const ODBC_GUID_TEXT = L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}";
const wchar_t* const ODBC_TAG = L"odbc";
const wchar_t* const ODBC_CACHED_GUID_TEXT = L"{58459134-0213-4978-8AF3-B9D06BAEF904}";
const int ODBC_FLAGS = 287;
const wchar_t* const ODBC_DOCTYPE_GUID_TEXT = L"{07C21407-EBAD-4954-A056-E3CC49004E81}";
const wchar_t* const ODBC_PROPERTIES_GUID_TEXT = L"{4457CB35-12D0-40E0-BF0E-5F4545108256}";

namespace {

// Both hooks stay null until they are set. Connect and SaveAs test them before the call, so the
// driver also runs without a window layer.
zODBCCredentialsPrompt g_pCredentialsPrompt = nullptr;
zODBCAccountsDialog g_pAccountsDialog = nullptr;

}  // namespace

void zSetODBCCredentialsPrompt(zODBCCredentialsPrompt prompt) { g_pCredentialsPrompt = prompt; }
void zSetODBCAccountsDialog(zODBCAccountsDialog dialog) { g_pAccountsDialog = dialog; }

zcIO* zcODBC_Create() { return new zcODBC; }

bool zIsDatabaseDriverType(const zGUID& type)
{
    return type == zStringToGUID(ODBC_GUID_TEXT) || type == zStringToGUID(ODBC_CACHED_GUID_TEXT);
}

// The driver must be attached to this very document: a database driver that serves another
// document gives false, as does a null argument.
bool zIsDatabaseDocument(const zcDocument* doc, const zcIO* docIO)
{
    return doc && docIO && docIO->GetDoc() == doc && zIsDatabaseDriverType(docIO->GetDatasourceType());
}

zcODBC::zcODBC()
{
    moLog("zcODBC: Instantiated");
}

zcODBC::~zcODBC()
{
    // Taking the mark back needs the users table and its connection, so it comes before
    // ODBC_Destroy.
    ClearLoggedInMark();
    ODBC_Destroy();
    moLog("zcODBC: Destroyed");
}

// Can be called repeatedly, also before anything was opened: each step copes with empty lists and
// a null connection. Pointers obtained from GetTable are invalid afterwards.
void zcODBC::ODBC_Destroy()
{
    CloseWorkers();
    // These two hold plain pointers to table objects that m_aTables owns, so they are emptied
    // before the tables are freed. The ID assigner was given the address of m_pNextIDTable and can
    // see the null there.
    m_pNextIDTable = nullptr;
    m_aCreatedTables.clear();
    m_aTables.clear();
    if (m_pConnection) {
        // The table class is told to forget the connection while the pointer is still valid;
        // afterwards the connection is freed.
        zcDbTable::ForgetConnection(m_pConnection);
        zDbFreeConnection(m_pConnection);
        m_pConnection = nullptr;
    }
    // Connections are counted for the whole program. While another driver still uses one, the
    // shared closing is left out.
    if (zDbConnectionsInUse() == 0)
        zDbCloseConnections();
}

void zcODBC::AddSaveErrorText(const std::wstring& text)
{
    moLog(L"zcODBC: %ls", text.c_str());
    AddSaveErrorW(text.c_str());
}

std::wstring zcODBC::GetDatasource() const
{
    // The "|" is written even without a prefix: the data source "dict" with no prefix gives
    // "dict|".
    return m_strDatasource + L"|" + m_strTablePrefix;
}

int zcODBC::OpenDatasource(const std::wstring& datasource)
{
    moLog(L"Open Datasource %ls", zStripDatasourcePassword(datasource).c_str());
    // A document that already has a dictionary is refused before anything is released, so the
    // present connection and tables stay as they are.
    if (!m_pDoc || m_pDoc->GetDictionary()) {
        AddLoadError("The database can only be opened into a new, empty document.");
        return -1;
    }
    if (zcUserManager* users = m_pDoc->GetUserManager()) {
        users->SetEnabled(true);
        users->SetAllowOpenWithoutLogon(false);
    }
    ODBC_Destroy();
    // The step stays at -1 unless the open succeeds; only then is it set to 0, where the stepwise
    // load begins. A cancelled or failed open therefore leaves no load step to run.
    m_nLoadStep = -1;
    m_nSkippedRows = 0;
    if (!SetDatasource(datasource)) {
        // SetDatasource reports to the save errors only, so an open adds its own load error.
        AddLoadErrorW((L"The table prefix of \"" + zSplitODBCDatasource(datasource).sPrefix + L"\" is not allowed.").c_str());
        return -1;
    }
    // In an unattended run the connection is made silently, with no credentials prompt. Both 0
    // (cancelled) and -1 (failed) go straight back to the caller.
    const int connected = Connect(zApp() && zApp()->GetNoUserInteraction());
    if (connected <= 0)
        return connected;
    const int opened = OpenD(true);
    if (opened > 0)
        m_nLoadStep = 0;
    return opened;
}

bool zcODBC::SetDatasource(const std::wstring& datasource)
{
    const zsODBCDatasource parts = zSplitODBCDatasource(datasource);
    // An empty prefix is accepted, and the tables then bear their base names alone. A refused
    // prefix leaves both members unchanged, since they are assigned only after the check.
    if (!parts.sPrefix.empty() && !zIsValidTablePrefix(parts.sPrefix)) {
        AddSaveErrorText(L"The table prefix \"" + parts.sPrefix +
                         L"\" is not allowed: use a letter or \"_\" followed by up to 30 letters, digits or \"_\".");
        return false;
    }
    m_strDatasource = parts.sDsn;
    m_strTablePrefix = parts.sPrefix;
    return true;
}

int zcODBC::Connect(bool silent)
{
    moLog(L"Attempting to open ODBC Datasource:%ls", zRedactCredentials(m_strDatasource).c_str());
    zsDbConnectInfo info;
    std::wstring error;
    if (!zODBCConnectInfo(m_strDatasource, info, error)) {
        // Connect serves opening as well as exporting, so its errors go into both lists.
        AddSaveErrorText(error);
        AddLoadErrorW(error.c_str());
        return -1;
    }
    // An SQLite file has no database account: stored credentials are not looked up and the prompt
    // is not shown.
    const bool sqlite = zIsSQLiteDatasource(m_strDatasource);
    if (!sqlite)
        zLoadODBCCredentials(m_strDatasource, info.sUser, info.sPassword);
    m_pConnection = zDbGetConnection(info, &error);
    // Other credentials cannot help while the server cannot be reached.
    if (!m_pConnection && !sqlite && !silent && g_pCredentialsPrompt && !zDbServerUnreachable(error)) {
        // The prompt starts with the user name that was just tried and an empty password.
        // Cancelling it gives 0, which callers tell apart from a failure.
        std::wstring user = info.sUser, password;
        if (!g_pCredentialsPrompt(m_strDatasource, user, password))
            return 0;
        info.sUser = user;
        info.sPassword = password;
        m_pConnection = zDbGetConnection(info, &error);
        // Credentials are stored only after they have connected, so a mistyped password does not
        // replace a stored one. If storing fails, the session goes on and the log notes it.
        if (m_pConnection && !zStoreODBCCredentials(m_strDatasource, user, password))
            moLog("zcODBC: the database password could not be stored");
        std::fill(password.begin(), password.end(), L'D');
    }
    // The password text is overwritten once the attempts are over. Code below this point must not
    // connect with `info` again.
    std::fill(info.sPassword.begin(), info.sPassword.end(), L'D');
    if (!m_pConnection) {
        const std::wstring text =
            zDbServerUnreachable(error)
                ? L"Error: The database server of the ODBC data source " + zRedactCredentials(m_strDatasource) +
                      L" cannot be reached (it is not running, or the network is down).\n" + error
                : L"Error: Could not access the ODBC data source " + zRedactCredentials(m_strDatasource) +
                      L", or incorrect Username or Password for it (the user name and password of the database, "
                      L"not of a dictionary user).\n" + error;
        AddSaveErrorText(text);
        AddLoadErrorW(text.c_str());
        return -1;
    }
    NameSession(m_pConnection);
    {
        // Reads on other threads use this copy to make their own connections, hence the mutex. It
        // is taken from the connection because the password in `info` has been overwritten by now.
        std::lock_guard<std::mutex> lock(m_ConnectInfoMutex);
        m_pConnectInfo = std::make_unique<zsDbConnectInfo>(m_pConnection->GetConnectInfo());
    }
    return 1;
}

void zcODBC::PreOpenEntryListWorkers()
{
    if (m_PreOpening.joinable() || !m_apPreOpened.empty())
        return;  // already made, or being made, for this load
    uint32_t pages = 0;
    double rows = 0;
    // The main connection reads a share itself, so one worker fewer is made: a count of 4 starts 3
    // workers, and a count of 1 starts none.
    if (const int connections = EntryListConnections(pages, rows); connections > 1)
        PreOpenWorkers(connections - 1);
}

void zcODBC::NameSession(zcDbConnection* connection)
{
    // The server's session list names this program's connections (and the process).
    if (connection->Dbms() == zeDbms::PostgreSQL &&
        (!connection->ExecSql(L"SELECT set_config('application_name', ?, false)",
                              {zcDbValue(L"zedra-" + std::to_wstring(getpid()))}) ||
         !connection->CommitTrans()))
        moLog(L"zcODBC: a session could not be named: %ls", connection->GetLastError().c_str());
}

int zcODBC::OpenD(bool openMode)
{
    // The table objects must be defined before either mode can open, check or create tables.
    if (!SetupTables())
        return -1;
    if (openMode) {
        // A connection lost while the tables open is rebuilt (Reconnect opens them again), and
        // what the failed attempt said about the tables is dropped.
        const int errors = GetNumLoadErrors();
        // A reconnect is tried only when the connection was lost. Any other failure, such as a
        // table without the expected columns, ends the open, since repeating it would not help.
        if (!OpenTables(false)) {
            if (!m_pConnection || !m_pConnection->IsConnectionLost() || !HandleReconnect("OpenTables")) {
                AddOpenFailed();
                return -1;
            }
            DropLoadErrorsAfter(errors);
        }
        // The type first: the content read later is that type's.
        if (!LoadDocumentType() && (!m_pConnection || !m_pConnection->IsConnectionLost() ||
                                    !HandleReconnect("LoadDocumentType") || !LoadDocumentType())) {
            AddOpenFailed();
            return -1;
        }
        // A list read on several connections has them made while the user logs on.
        if (PreOpensWorkersAtOpen())
            PreOpenEntryListWorkers();
        return Logon();
    }
    // Creating requires that no document table exists under this prefix yet. The test comes before
    // CreateTables, so an existing dictionary is refused before anything is created.
    if (OpenTables(true)) {
        AddSaveErrorText(L"There is an existing database which cannot be overwritten.");
        return -1;
    }
    if (!CreateTables()) {
        AddSaveErrorText(L"The database tables could not be created in the ODBC data source " + zRedactCredentials(m_strDatasource) + L".");
        return -1;
    }
    return 1;
}

int zcODBC::ExportDictionary(const std::wstring& datasource, const SExportOptions& options, zcProgress* progress)
{
    return Export(datasource, options, progress, nullptr);
}

int zcODBC::Export(const std::wstring& datasource, const SExportOptions& options, zcProgress* progress,
                   const std::function<bool()>& beforeWrite)
{
    m_bExportIncludeIncomplete = options.bIncludeIncomplete;
    m_bExportAllEntries = !options.bUseFilter;
    moLog(L"Export Dictionary %ls", zRedactCredentials(datasource).c_str());
    if (!m_pDoc) {
        AddSaveErrorText(L"There is no document to export.");
        return -1;
    }
    // Whatever this driver had open is released first; the export then works on a connection and
    // tables of its own.
    ODBC_Destroy();
    if (!SetDatasource(datasource))
        return -1;
    // Cancelled or failed, nothing was written.
    const int connected = Connect(false);
    if (connected <= 0)
        return connected == 0 ? zIO_SAVE_CANCELLED : -1;
    if (progress)
        progress->Update(0, L"Creating Tables");
    const int created = OpenD(false);
    if (created != 1)
        return created;
    // `beforeWrite` runs after the tables exist and before the first row. When it returns false,
    // WriteAll is skipped and the new tables are dropped, just as after a failed write.
    if ((!beforeWrite || beforeWrite()) && WriteAll(progress)) {
        // The export is complete, so the tables no longer count as ones to be dropped.
        m_aCreatedTables.clear();
        return 1;
    }
    DropCreatedTables();
    return -1;
}

int zcODBC::SaveAs(const std::wstring& datasource, zcProgress* progress)
{
    moLog("ODBCSaveAs");
    if (!m_pDoc) {
        AddSaveErrorText(L"There is no document to save.");
        return -1;
    }
    m_dtDocumentModified = zcDateTime::Now();
    zcUserManager* users = m_pDoc->GetUserManager();
    // The accounts are changed only once the tables are there to take them, and put back as they
    // were when the write does not go ahead.
    struct Accounts
    {
        bool bEnabled = false, bWithoutLogon = false;
        uint32_t nNextID = 1;
        bool bFirst = false;
    } before;
    // The state is recorded before Export, because prepareAccounts changes it from inside that
    // call.
    if (users) {
        before.bEnabled = users->IsEnabled();
        before.bWithoutLogon = users->GetAllowOpenWithoutLogon();
        before.nNextID = users->GetNextUserID();
    }
    // Handed to Export as `beforeWrite`. If the connection or the creation of the tables fails, it
    // never runs and the accounts remain untouched.
    const auto prepareAccounts = [&]() {
        if (!users)
            return true;
        if (users->GetNumUsers() == 0) {
            // The first account: name and password from the settings; the accounts dialog follows.
            zcOptions* options = zGetOptions();
            options->AddProperty(zTYPE_STRING, L"/ODBC", L"DefaultAdminName", L"Admin");
            options->AddProperty(zTYPE_STRING, L"/ODBC", L"DefaultAdminPassword", L"Vortu", L"", zMETATYPE_PASSWORD);
            const std::wstring name = options->GetString(L"/ODBC", L"DefaultAdminName", L"Admin");
            std::wstring password = options->GetString(L"/ODBC", L"DefaultAdminPassword", L"Vortu");
            // Set before the account is added, so that a half-finished attempt (added, but the
            // log-on failed) is also undone below.
            before.bFirst = true;
            const bool made = users->AddUser(name, password, name, name) && users->Logon(name, password);
            std::fill(password.begin(), password.end(), L'D');
            if (!made) {
                AddSaveErrorText(L"The first user account \"" + name + L"\" could not be created.");
                return false;
            }
            if (g_pAccountsDialog)
                g_pAccountsDialog(m_pDoc);
        }
        users->SetEnabled(true);
        users->SetAllowOpenWithoutLogon(false);
        return true;
    };
    SExportOptions options;
    const int result = Export(datasource, options, progress, prepareAccounts);
    if (result < 0) {
        // Clear is used only when the document had no accounts before, so it removes just what
        // this call or the accounts dialog added. Restoring the next ID lets a later attempt
        // number its accounts from the same value.
        if (users && before.bFirst) {
            users->Logoff(true);
            users->Clear();
            users->SetNextUserID(before.nNextID);
        }
        // Existing accounts are not removed; only the two settings go back to their recorded
        // values.
        if (users) {
            users->SetEnabled(before.bEnabled);
            users->SetAllowOpenWithoutLogon(before.bWithoutLogon);
        }
        return result;
    }
    // The saving account works on in what it wrote (its row was written logged off).
    if (users && users->GetCurrentUser() && !MarkLoggedIn())
        moLogError("ODBCSaveAs: the saving account could not be marked logged on");
    if (zcDictionary* dict = m_pDoc->GetDictionary())
        for (int s = 0; s < dict->GetNumSections(); ++s) {
            zcLanguage* section = dict->GetLanguage(s);
            for (int e = 0; section && e < section->GetNumEntries(); ++e)
                if (zcEntry* entry = section->GetEntry(e)) {
                    // The entries in memory now match the stored rows, so they count as loaded and
                    // no longer as edited.
                    MarkNodeAsLoaded(entry);
                    entry->ClearEditedFlags();
                }
        }
    return result;
}

bool zcODBC::MarkNodeAsNotLoaded(zcEntry* entry)
{
    if (entry)
        m_mapLoaded.erase(entry->GetID());
    return true;
}

bool zcODBC::MarkNodeAsLoaded(zcEntry* entry)
{
    if (!entry)
        return false;
    // A checked-out entry is kept in m_mapCheckedOut and is not entered here as well; IsNodeLoaded
    // looks in both maps.
    if (!m_mapCheckedOut.count(entry->GetID()))
        m_mapLoaded[entry->GetID()] = entry;
    return true;
}

void zcODBC::MarkNodesAsLoaded(std::vector<zcEntry*>& entries)
{
    const auto byID = [](const zcEntry* a, const zcEntry* b) { return a->GetID() < b->GetID(); };
    // The caller's vector may be reordered. In rising ID order the hint at the map's end is right
    // whenever the new IDs lie above those already held, which spares a search for each entry. An
    // ID already in the map keeps its present pointer, whereas MarkNodeAsLoaded replaces it.
    if (!std::is_sorted(entries.begin(), entries.end(), byID))
        std::sort(entries.begin(), entries.end(), byID);
    for (zcEntry* entry : entries)
        if (!m_mapCheckedOut.count(entry->GetID()))
            m_mapLoaded.emplace_hint(m_mapLoaded.end(), entry->GetID(), entry);
}

bool zcODBC::IsNodeLoaded(uint32_t nodeID)
{
    return m_mapLoaded.count(nodeID) > 0 || m_mapCheckedOut.count(nodeID) > 0;
}

void zcODBC::AttachDoc(zcDocument* doc)
{
    moLog("AttachDoc");
    zcIO::AttachDoc(doc);
    if (!doc)
        return;
    // The assigner gets the address of the pointer, not its value, because the table may be set
    // up, or released, after the document is attached.
    auto* assigner = new zcODBCwassigner(&m_pNextIDTable);
    if (zcIDAssigner* old = doc->GetIDAssigner())
        assigner->SetNextID(old->GetNextID());
    doc->ReassignIDAssigner(assigner);
}

bool zcODBC::MarkLoggedIn()
{
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    const zcUser* user = manager ? manager->GetCurrentUser() : nullptr;
    zcDbTable* users = GetTable(L"users");
    // One session counts once: a second call succeeds without adding to the mark.
    if (m_bLoggedOn)
        return true;
    if (!user || !users || !users->StartAtomicTransaction())
        return false;
    // Counted up by the server: sessions of one account opening side by side each count.
    const bool marked = users->Update({{L"loggedin", zcDbValue(int32_t(1)), false, true}},
                                      zsDbCondition(L"user_id", zsDbCondition::EQ, zcDbValue(int32_t(user->GetID()))));
    if (!users->EndAtomicTransaction(marked) || !marked)
        return false;
    // Set only after the transaction ended well, so ClearLoggedInMark does not take away a count
    // that was never added.
    m_bLoggedOn = true;
    return true;
}

void zcODBC::ClearLoggedInMark()
{
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    const zcUser* user = manager ? manager->GetCurrentUser() : nullptr;
    zcDbTable* users = GetTable(L"users");
    if (!m_bLoggedOn || !user || !users)
        return;
    // Reset before the update is tried, so the count is taken away at most once even though both
    // DetachDoc and the destructor call this method.
    m_bLoggedOn = false;
    if (!users->StartAtomicTransaction())
        return;
    // This session's count only; another session of the account keeps it marked. A mark cleared
    // meanwhile (a forced log-off) stays at 0.
    zsDbCondition mine(L"user_id", zsDbCondition::EQ, zcDbValue(int32_t(user->GetID())));
    // With two sessions open the count goes from 2 to 1. After a forced log-off it is already 0,
    // the condition matches no row, and it cannot fall to -1.
    mine.And(L"loggedin", zsDbCondition::GT, zcDbValue(int32_t(0)));
    const bool ok = users->Update({{L"loggedin", zcDbValue(int32_t(-1)), false, true}}, mine);
    users->EndAtomicTransaction(ok);
}

void zcODBC::DetachDoc()
{
    moLog("DetachDoc");
    // A password check still running is waited for and dropped.
    m_LogonCheck = {};
    m_nLogonCheckUser = 0;
    // The mark is found through m_pDoc and its current user, so it is cleared before the base
    // class detaches the document.
    ClearLoggedInMark();
    zcIO::DetachDoc();
}

bool zcODBC::OptimiseIndexes()
{
    // Without tables the answer is false. One table's failure also gives false, but the remaining
    // tables are still processed.
    bool ok = !m_aTables.empty();
    for (auto& [name, table] : m_aTables)
        if (table && !table->UpdateStatistics())
            ok = false;
    return ok;
}

// Takes the base name without the prefix. The table stays owned by m_aTables, so callers must not
// delete it, and they must expect null before the tables are set up.
zcDbTable* zcODBC::GetTable(const std::wstring& baseName) const
{
    for (const auto& [name, table] : m_aTables)
        if (name == baseName)
            return table.get();
    return nullptr;
}
