// Opening a database-held document: the dictionary user's log-on, the change stamps and the
// maintenance lock, and the step-wise load of the structure (data blocks, sort methods, DTD,
// reference types, styles, special types), the sections and a shell of every entry.
#include "editor/database/odbc.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <set>
#include <thread>

#include <wx/config.h>

#include "Shared/database/dbtable.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/database/intlists.h"
#include "editor/database/versions.h"
#include "platform/configstore.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/numbering.h"
#include "quendle/model/oldtextmodel.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/propertiestext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

// Hooks the host sets through the functions below. They start as null, and the code that uses them
// tests for that: without a prompt nobody is asked, without a wait window a time limit applies.
zODBCLogonPrompt g_pLogonPrompt = nullptr;
zODBCReconnectWait g_pReconnectWait = nullptr;
zODBCGiveUp g_pGiveUp = nullptr;

// Overwrites the characters in place and keeps the length ("abc" becomes "DDD"), so a wiped string
// is filler and not an empty string. Wipe only after the last use of the value.
void Wipe(std::wstring& text) { std::fill(text.begin(), text.end(), L'D'); }

// LoadStyles rebuilds this block from the styles_masks rows, so LoadPlugins must not take it from
// the blocks table.
const wchar_t* const kMasksBlockGUID = L"{E33DA21E-E356-4194-891D-789CC4200CF1}";
// LoadPlugins passes over rows with these GUIDs, should the blocks table hold some. The first is
// the masks block above.
const wchar_t* const kNeverStoredBlocks[] = {L"{E33DA21E-E356-4194-891D-789CC4200CF1}",
                                             L"{ACC2A635-58F9-434A-957F-589EF0952239}",
                                             L"{4F8C5DAE-D4BF-47EF-B2C7-C08140D4D296}"};

zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }

// Without an application object the answer is false, so such a run counts as attended.
bool Unattended() { return zApp() && zApp()->GetNoUserInteraction(); }

/// Hexadecimal pieces of one block or sort method, joined.
struct Pieces
{
    // The pieces' text in the order the rows are read. The reader's sort order must therefore
    // deliver the pieces of one block one after another.
    std::wstring hex;
    // The sum of the byte counts the rows state for themselves, checked against the text in
    // Bytes().
    long long size = 0;
    void Add(const zcDbTable* t)
    {
        hex += t->GetString(5);
        size += t->GetInt(4);
    }
    /// The bytes, or false when the text does not hold `size` bytes.
    bool Bytes(std::vector<uint8_t>& out) const
    {
        // Two digits make a byte, so a stated size of 3 needs exactly 6 digits. A lost or repeated
        // piece shows up here, before anything is decoded; the test for a negative size must come
        // before the cast to an unsigned type.
        if (size < 0 || static_cast<size_t>(size) * 2 != hex.size())
            return false;
        out.clear();
        // The length alone does not prove the text is hexadecimal, so the result of the decoding
        // and the number of bytes it gave are checked as well.
        return zHexToBin(std::wstring_view(hex), out) && out.size() == static_cast<size_t>(size);
    }
    // Must run after a block's last piece, also when the block is skipped or damaged; otherwise
    // its text would become the start of the next block.
    void Clear()
    {
        hex.clear();
        size = 0;
    }
};

std::wstring UserSettingsPath(const std::wstring& datasource)
{
    // One settings branch per data source: LogonPhase reads the remembered user name there and
    // PromptLogon writes it after a successful log-on.
    return zPerDatasourceSettingsPath(datasource) + L"/User";
}

}  // namespace

void zSetODBCLogonPrompt(zODBCLogonPrompt prompt) { g_pLogonPrompt = prompt; }
void zSetODBCReconnectWait(zODBCReconnectWait wait) { g_pReconnectWait = wait; }
void zSetODBCGiveUp(zODBCGiveUp giveUp) { g_pGiveUp = giveUp; }
zODBCGiveUp zGetODBCGiveUp() { return g_pGiveUp; }

// ---- reconnect ----------------------------------------------------------------------------------------

bool zcODBC::Reconnect()
{
    // What hangs on the old connection goes first: the worker connections, the table pointer and
    // the tables, and only then the connection itself. Any table pointer a caller got from
    // GetTable before this call is stale afterwards and must be fetched again.
    CloseWorkers();
    m_pNextIDTable = nullptr;
    m_aTables.clear();
    if (m_pConnection) {
        // The table class is told while the pointer still names a living connection, so this has
        // to come before the connection is freed.
        zcDbTable::ForgetConnection(m_pConnection);
        zDbFreeConnection(m_pConnection);
        m_pConnection = nullptr;
    }
    // A failed attempt's reasons are not the document's errors: the lists are put back as they were.
    std::vector<std::wstring> loadErrors, saveErrors;
    for (int i = 0; i < GetNumLoadErrors(); ++i)
        loadErrors.emplace_back(GetLoadError(i) ? GetLoadError(i) : L"");
    for (int i = 0; i < GetNumSaveErrors(); ++i)
        saveErrors.push_back(GetSaveError(i).first);
    // The chain stops at the first failure. A Connect result of 0 or less counts as failure, and
    // the tables are set up and opened only on a connection that stands.
    const bool ok = Connect(true) > 0 && SetupTables() && OpenTables(false);
    ClearLoadErrors();
    ClearSaveErrors();
    for (const std::wstring& e : loadErrors)
        AddLoadErrorW(e.c_str());
    for (const std::wstring& e : saveErrors)
        AddSaveErrorW(e.c_str());
    return ok;
}

// Calls Reconnect until it succeeds, the user gives up in the wait window or the time limit is
// reached, with half a second between attempts. True tells the caller to repeat its interrupted
// work from the start, with tables fetched anew; the work itself is not resumed here.
bool zcODBC::HandleReconnect(const char* where)
{
    moLogError("zcODBC: the connection to the database was lost (%s); reconnecting", where ? where : "");
    // The stress tester takes no action while the connection is rebuilt.
    const zcStressTestPause pause;
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"120");
    // A setting of 0 or below becomes 1 second. The limit counts only when there is no wait
    // window.
    const int limit = std::max(1, options->GetInt(L"/ODBC", L"ReconnectTimeoutSeconds", 120));
    const auto start = std::chrono::steady_clock::now();
    // Decided once for the whole wait: with a window the user ends the waiting, without one (or in
    // an unattended run) the limit does.
    const bool window = g_pReconnectWait && !Unattended();
    bool reconnected = false;
    for (;;) {
        if (Reconnect()) {
            reconnected = true;
            break;
        }
        // Whole seconds since the first attempt began, the attempts' own time included. The test
        // follows the attempt, so at least one is made whatever the limit; at a limit of 120, one
        // that fails after 119.9 seconds counts as 119 and another follows.
        const int waited = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
        if (window ? !g_pReconnectWait(waited) : waited >= limit)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // A value that no waiting time can have tells the window that the wait is over, whether or not
    // it succeeded.
    if (window)
        g_pReconnectWait(-1);
    if (reconnected) {
        moLog("zcODBC: reconnected");
        return true;
    }
    moLogError("zcODBC: reconnecting was given up (%s)", where ? where : "");
    if (g_pGiveUp)
        g_pGiveUp();
    moSaveErrorLog(nullptr, "ODBC", nullptr);
    return false;
}

// Keeps the first `count` load errors by rebuilding the list. With 2 errors before a step and 3
// added by its failed attempt, a count of 2 leaves the first 2; a count beyond the list's length
// keeps them all.
void zcODBC::DropLoadErrorsAfter(int count)
{
    std::vector<std::wstring> kept;
    for (int i = 0; i < count && i < GetNumLoadErrors(); ++i)
        kept.emplace_back(GetLoadError(i) ? GetLoadError(i) : L"");
    ClearLoadErrors();
    for (const std::wstring& e : kept)
        AddLoadErrorW(e.c_str());
}

// A row that cannot be used does not fail the load: it is logged here and counted, and the last
// load step turns the count into a single warning. The caller still has to leave the row out
// itself.
void zcODBC::SkipRow(const wchar_t* what, long long id)
{
    moLog(L"zcODBC: skipped a %ls row naming the missing %lld", what, id);
    ++m_nSkippedRows;
}

// The data source goes through zRedactCredentials before it enters the message, as a connection
// string can carry a password.
void zcODBC::AddOpenFailed()
{
    AddLoadErrorW(zTranslateWith("ODBC_OPEN_FAILED", zRedactCredentials(m_strDatasource) + L"|" + m_strTablePrefix).c_str());
}

// ---- log-on ---------------------------------------------------------------------------------------

int zcODBC::Logon()
{
    // Only a negative result together with a lost connection starts another round. A result of 0
    // (nobody logged on) and other failures go straight back to the caller.
    for (;;) {
        const int result = LogonPhase();
        if (result >= 0 || !m_pConnection || !m_pConnection->IsConnectionLost())
            return result;
        // A lost connection starts the phase again on a new one, without the accounts read so far.
        if (!HandleReconnect("Logon")) {
            // LogonPhase adds no error when the connection is gone, because the phase may yet be
            // repeated. Once reconnecting has been given up, the error is added here.
            AddOpenFailed();
            return -1;
        }
        // Left in place, these accounts would meet their own IDs in the next read and be skipped
        // as duplicates.
        if (m_pDoc && m_pDoc->GetUserManager())
            m_pDoc->GetUserManager()->Clear();
        m_bOtherSessionAtLogon = false;
    }
}

int zcODBC::LogonPhase()
{
    // Reads the accounts into the user manager and then logs on in one of three ways: as the
    // stress run's account, with the credentials handed over, or by the prompt. A result of 1 can
    // also mean that the password check is still running; FinishLogonCheck must then settle who is
    // logged on before a current user is relied on.
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    zcDbTable* users = GetTable(L"users");
    if (!manager || !users)
        return -1;
    // The order by ID matters: the last row then holds the highest ID, from which the next user ID
    // is made below.
    if (!users->StartRead(L"user_id")) {
        if (!m_pConnection->IsConnectionLost())
            AddOpenFailed();
        return -1;
    }
    // The layout with field permissions has nine columns: the permissions are in column 7 and the
    // deleted mark in column 8. Without them the deleted mark is in column 7.
    const bool fieldPermissions = users->GetNumColumns() == 9;
    uint32_t last = 0;
    while (users->SelectNext()) {
        const uint32_t id = static_cast<uint32_t>(users->GetInt(0));
        zcUser* user = manager->AddUserLoad(id, users->GetString(1), zToUTF8(users->GetString(2)), users->GetString(3),
                                            users->GetString(4));
        // Taken before the test for a duplicate, so that a skipped row's ID counts as used too.
        last = id;
        if (!user) {
            SkipRow(L"users (duplicate)", id);
            continue;
        }
        const std::wstring denied = users->GetString(6);
        // A null column is passed on as a null pointer and an empty text as an empty string, so
        // zSetDeniedPrivileges can tell the two apart.
        zSetDeniedPrivileges(user, users->IsNull(6) ? nullptr : &denied);
        if (fieldPermissions) {
            user->SetFieldPrivileges(users->GetString(7));
            user->UnpackFieldPrivilegesString();
        }
        user->SetDeleted(users->GetInt(fieldPermissions ? 8 : 7) != 0);
    }
    users->EndRead();
    // SelectNext also returns false when the connection breaks, so a shortened list of users must
    // be ruled out before anyone logs on against it.
    if (m_pConnection->IsConnectionLost())
        return -1;
    // With the IDs 1, 2 and 7 the next is 8; with an empty table it is 1.
    manager->SetNextUserID(last + 1);

    // A stress run logs on as the account its configuration names, and nobody is asked.
    if (zStressTestsRunning()) {
        const zsMonkeyConfig& config = zStressTests().Config;
        moLog(L"Logging in as MONKEY: [%ls]", config.sUsername.c_str());
        return CompleteLogon(manager->Logon(config.sUsername, config.sPassword));
    }

    // The dictionary user: handed-over credentials first, then the prompt until it logs on.
    std::wstring name;
    bool loggedOn = false;
    // The remembered name is only a suggestion for the prompt. A user name handed over replaces it
    // below.
    if (g_pConfig) {
        wxString remembered;
        g_pConfig->Read(wxString(UserSettingsPath(GetDatasource()) + L"/Username"), &remembered);
        name = remembered.ToStdWstring();
    }
    if (!GetAuthUser().empty()) {
        name = GetAuthUser();
        const zcUser* user = manager->FindUserByName(name);
        // The check is put off only if the caller allows it and the account exists, is not deleted
        // and stores a password hash. In other cases Logon decides at once, and the prompt follows
        // if it refuses.
        if (MayDeferLogonCheck() && user && !user->IsDeleted() && zIsPasswordHash(user->GetPassword())) {
            // The hash takes its time on a worker thread, while the open reads what needs no user.
            m_nLogonCheckUser = user->GetID();
            // The thread works on its own copies of the password and the hash and touches neither
            // the user manager nor this object. The lambda is mutable so that it can wipe its copy
            // of the password.
            m_LogonCheck = std::async(std::launch::async, [password = GetAuthPassword(), stored = user->GetPassword()]() mutable {
                const bool verified = zVerifyPassword(password, stored);
                Wipe(password);
                return verified;
            });
            Wipe(name);
            return 1;
        }
        loggedOn = manager->Logon(GetAuthUser(), GetAuthPassword());
    }
    if (!loggedOn)
        loggedOn = PromptLogon(name);
    Wipe(name);
    return CompleteLogon(loggedOn);
}

// Asks until a log-on succeeds or the prompt returns false, and gives up without asking in an
// unattended run or when no prompt is set. `name` goes in as the suggestion and keeps what was
// typed between attempts; it is remembered only after a success. Wiping it is the caller's part.
bool zcODBC::PromptLogon(std::wstring& name)
{
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    std::wstring password;
    bool loggedOn = false;
    while (manager && !loggedOn && !Unattended() && g_pLogonPrompt && g_pLogonPrompt(name, password)) {
        loggedOn = manager->Logon(name, password);
        Wipe(password);
        if (loggedOn && g_pConfig) {
            g_pConfig->Write(wxString(UserSettingsPath(GetDatasource()) + L"/Username"), wxString(name));
            g_pConfig->Flush();
        }
    }
    // A prompt that was cancelled may still have left text in the password, which the wipe inside
    // the loop did not reach.
    Wipe(password);
    return loggedOn;
}

// Settles a check that LogonPhase started. With none pending it returns 1 at once, so callers need
// not know whether the check was put off.
int zcODBC::FinishLogonCheck()
{
    if (!m_LogonCheck.valid())
        return 1;
    // Waits for the worker thread if it is still computing. Taking the result also empties the
    // future, so a second call finds nothing pending.
    const bool verified = m_LogonCheck.get();
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    // The account was remembered by ID and not by pointer: if the manager no longer holds it, the
    // lookup gives null, which is treated like a wrong password.
    zcUser* user = manager ? manager->FindUserByID(m_nLogonCheckUser) : nullptr;
    m_nLogonCheckUser = 0;
    if (!manager)
        return -1;
    bool loggedOn = false;
    if (verified && user && !user->IsDeleted()) {
        // The password has been verified on the worker thread already, so the user is logged on
        // without a second check.
        manager->ForceLogon(user);
        loggedOn = true;
    } else {
        std::wstring name = GetAuthUser();
        loggedOn = PromptLogon(name);
        Wipe(name);
    }
    return CompleteLogon(loggedOn);
}

// The common end of the ways to log on: warns of other sessions, refuses or confirms the upgrade
// of an old document, and marks the account as logged in. Returns 1 when done, 0 when nobody is
// logged on or the open is declined, and -1 when the database fails.
int zcODBC::CompleteLogon(bool loggedOn)
{
    if (!loggedOn) {
        moLog("zcODBC: no dictionary user logged on");
        return 0;
    }
    zcUserManager* manager = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    zcDbTable* users = GetTable(L"users");
    if (!manager || !users)
        return -1;
    zcUser* current = manager->GetCurrentUser();
    if (!current)
        return 0;
    const zsDbCondition mine(L"user_id", zsDbCondition::EQ, I(current->GetID()));
    if (!users->StartRead(L"", mine))
        return -1;
    if (!users->SelectNext()) {
        users->EndRead();
        return -1;
    }
    // Read before MarkLoggedIn runs, so that the value tells of earlier sessions and not of this
    // one.
    const bool markedAlready = users->GetInt(5) > 0;  // the account's sessions open elsewhere
    users->EndRead();
    m_bOtherSessionAtLogon = markedAlready;
    if (markedAlready)
        zMessageBox("There is already a user with this name logged into the database. This could be because your "
                    "previous session did not terminate normally, or because you are logged on with another "
                    "computer. This is not recommended.",
                    "Warning", wxOK | wxICON_EXCLAMATION);
    // The schema version is a float, so it is compared with a margin: 2.0 lies below 2.96 and
    // leads to the upgrade question, while a stored 2.99 still passes as 3.0.
    if (m_fSchemaVersion < 3.0f - 0.04f) {
        // Documents of the old text-content model are upgraded by an administrator, who is asked
        // first (unattended runs take the safe answer and do not upgrade).
        if (!current->HasPrivilege(100)) {
            zMessageBox("The database you are loading uses the old method of handling PCDATA.\nThis version of this "
                        "application uses the new method of handling PCDATA.\nThe database must be updated by an "
                        "administrator user before you can load it using this version of this application.\n"
                        "Alternatively you can continue using the database using an older version of this software "
                        "instead.\nContact your database administrator for further advice.",
                        "Warning", wxOK | wxICON_INFORMATION);
            return 0;
        }
        if (zMessageBox("The database you are loading uses the old method of handling PCDATA.\nThis version of this "
                        "application uses the new method of handling PCDATA.\nIf you continue loading the database in "
                        "this version of this application then the database will be updated to use the new method of "
                        "handling PCDATA and all users will be required to have a version of this application that "
                        "can handle this.\nSelect 'cancel' if you want to continue using the old method of handling "
                        "PCDATA.\n",
                        "Warning", wxOK | wxCANCEL | wxICON_EXCLAMATION) != wxOK)
            return 0;
    }
    // Comes last, so that an open refused or cancelled above leaves no mark on the account.
    return MarkLoggedIn() ? 1 : -1;
}

// Takes the change stamps from the info row and then looks at who holds the maintenance lock. The
// load is refused only when another user holds it and has a session open.
bool zcODBC::LoadInfo()
{
    moLog("=== Load dictionary info");
    zcDbTable* info = GetTable(L"info");
    if (!info || !info->StartRead())
        return false;
    if (!info->SelectNext()) {
        info->EndRead();
        AddLoadErrorW((L"The table " + info->GetName() + L" holds no row.").c_str());
        return false;
    }
    m_dtDocumentModified = info->GetDateTime(0);
    m_dtStylesModified = info->GetDateTime(1);
    m_dtUsersModified = info->GetDateTime(2);
    m_dtPluginsModified = info->GetDateTime(3);
    // The DTD stamp exists only in the wider layout. The lock holder is in the last column of
    // either one: column 4 of 5, or column 5 of 6.
    if (info->GetNumColumns() > 5)
        m_dtDTDModified = info->GetDateTime(4);
    // What was remembered of single rows belongs to the previous stamps. LoadEntryShells fills the
    // list again in the later document step.
    m_SeenModified.Clear();
    m_pDoc->SetTimestamp(m_dtDocumentModified);
    const int holder = info->GetInt(info->GetNumColumns() - 1);
    info->EndRead();
    const zcUser* current = m_pDoc->GetUserManager() ? m_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    if (holder == 0)
        return true;
    if (current && holder == static_cast<int>(current->GetID())) {
        // This user's earlier session held the lock: it is this session's now.
        m_bHoldsDocLock = true;
        return true;
    }
    zcDbTable* users = GetTable(L"users");
    if (!users || !users->StartRead(L"", zsDbCondition(L"user_id", zsDbCondition::EQ, I(holder))))
        return false;
    // A holder without an open session does not stop the load. The lock is not taken over in that
    // case: m_bHoldsDocLock stays as it was.
    const bool loggedIn = users->SelectNext() && users->GetInt(5) > 0;
    users->EndRead();
    if (loggedIn) {
        AddLoadErrorW(zTranslateWith("ODBC_OPEN_FAILED_LOCKED", zRedactCredentials(m_strDatasource) + L"|" + m_strTablePrefix).c_str());
        return false;
    }
    return true;
}

// ---- the step-wise load -----------------------------------------------------------------------------

int zcODBC::LoadDictionary(int& progress, std::wstring& status)
{
    // A result of 2 means there are more steps and the caller should call again; 0 means finished
    // and -1 failed.
    const int result = LoadDictionaryPartial(progress, status);
    // Connections made during the log-on for a list that was not read here (it came from the
    // cache, say) are not kept once the load has ended.
    if (result <= 0)
        ReleasePreOpenedWorkers();
    return result;
}

// Runs one step per call and records the next one in m_nLoadStep, so the caller can show progress
// in between. Step numbers are names and not positions: the order is 0, 1, 2, 3, 6, 4, 9, 7, 8,
// 10, then 12 for a schema 2.0 document, and 11.
int zcODBC::LoadDictionaryPartial(int& progress, std::wstring& status)
{
    moLog("Load Dictionary(Partial)");
    struct Step
    {
        int step;
        const char* log;
        bool (zcODBC::*run)();
        const char* failure;
        // Progress and caption are handed out when the step is done, so the caption names the step
        // to come: the row that loads the sort orders carries "Loading DTD".
        int next, progress;
        const wchar_t* caption;
    };
    // The order carries dependencies. Cross references and styles need the DTD, sections refer to
    // sort methods by index, and the styles step writes the masks block after the stored blocks
    // were read. Keep these when adding a step.
    static const Step steps[] = {
        {0, nullptr, nullptr, nullptr, 1, 0, L"Loading sort orders"},
        {1, "Load SortOrders", &zcODBC::LoadSortOrders, "Loading sort orders failed", 2, 0, L"Loading DTD"},
        {2, "Load DTD", &zcODBC::LoadDTD, "Loading DTD failed", 3, 1, L"Loading cross-reference types"},
        {3, "Load cross references", &zcODBC::LoadCrossRefs, "Loading cross references failed", 6, 2, L"Loading plugins"},
        {6, "Load plugins", &zcODBC::LoadPlugins, "Loading plugins failed", 4, 3, L"Loading styles"},
        {4, "Load Styles", &zcODBC::LoadStyles, "Loading styles failed", 9, 3, L"Info"},
        {9, "Load INFO", &zcODBC::LoadInfo, "Loading database info failed", 7, 4, L"Loading document"},
        {7, "Load Document", &zcODBC::LoadDocument, "Loading document failed", 8, 5, L"Loading special types"},
        {8, nullptr, nullptr, nullptr, 10, 6, L"Opening checkouts table"},
    };
    for (const Step& step : steps) {
        if (step.step != m_nLoadStep)
            continue;
        if (step.log)
            moLog("%s", step.log);
        // The state before the step, to which the count of skipped rows and the load errors return
        // if the step is repeated.
        const int skipped = m_nSkippedRows, errors = GetNumLoadErrors();
        // The exchange reads the request to repeat and clears it, so one request gives one
        // repetition. LoadEntryShells makes it to read again on one connection, and then no
        // reconnect is tried, as the main connection still stands.
        while (step.run && !(this->*step.run)()) {
            // A lost connection repeats the step from its start, with what the failed attempt added
            // and reported taken away, as does a step that asks for it; anything else fails the load.
            if (!std::exchange(m_bRepeatLoadStep, false) &&
                (!m_pConnection || !m_pConnection->IsConnectionLost() || !HandleReconnect(step.log))) {
                AddLoadError(step.failure);
                return -1;
            }
            UndoLoadStep(step.step);
            m_nSkippedRows = skipped;
            DropLoadErrorsAfter(errors);
        }
        m_nLoadStep = step.next;
        // Whole-number division: a progress of 5 gives 71 percent, and 6, the highest in the
        // table, gives 85.
        progress = step.progress * 100 / 7;
        status = step.caption;
        return 2;
    }
    switch (m_nLoadStep) {
    case 10:
        moLog("Load CHECKOUTS");
        // The same repetition as for the steps in the table, except that there is only the map of
        // checkouts to empty before the next attempt.
        while (!LoadCheckouts()) {
            if (!m_pConnection || !m_pConnection->IsConnectionLost() || !HandleReconnect("LoadCheckouts")) {
                AddLoadError("Loading checkouts failed");
                return -1;
            }
            m_mapCheckedOut.clear();
        }
        // Only a version within 0.04 of 2.0 takes the detour through the upgrade: 2.03 does, 2.05
        // does not.
        m_nLoadStep = std::abs(m_fSchemaVersion - 2.0f) < 0.04f ? 12 : 11;
        return 2;
    case 12: {
        // A schema 2.0 document is upgraded with every entry in memory, under the maintenance lock.
        moLog("PCDATA schema upgrade");
        // The lock must be held before the first entry is read, so that no other session changes
        // entries during the long read. Each way out after this point has to give it back.
        if (!RequestDocLock()) {
            AddLoadError("Failed to lock document for PCDATA schema upgrade");
            return -1;
        }
        bool flag = false;
        if (!LoadAll(nullptr, false, nullptr, flag, flag)) {
            RequestDocUnlock();
            AddLoadError("Loading of entire database failed during PCDATA schema upgrade");
            return -1;
        }
        // The lock kept the read whole; the conversion changes only the document in memory (this
        // database refuses saves during the upgrade), so the lock is given back before it.
        RequestDocUnlock();
        std::wstring why;
        int converted = 0;
        bool upgraded = false;
        {
            // The document's write lock covers the conversion alone; it is released at the end of
            // this block, before the result is reported.
            zcDocumentWriteLock lock(m_pDoc);
            upgraded = zConvertDocumentFromOldAttrPCDATAModel(m_pDoc, &why, &converted);
        }
        if (!upgraded) {
            moLog(L"PCDATA schema upgrade failed: %ls", why.c_str());
            AddLoadError("PCDATA schema upgrade failed");
            AddLoadErrorW(why.c_str());
            return -1;
        }
        moLog("PCDATA schema upgrade: %d texts converted", converted);
        m_nLoadStep = 11;
        return 2;
    }
    case 11:
        moLog("Load Finished");
        // Back to the first step, so that a later load starts from the beginning.
        m_nLoadStep = 0;
        if (zcDTD* dtd = m_pDoc->GetDTD())
            dtd->CalculateNextListID();
        if (m_nSkippedRows > 0)
            AddLoadErrorW((L"WARNING: " + std::to_wstring(m_nSkippedRows) +
                           L" rows of the database name a list, label set, element, attribute, style set or section "
                           L"that does not exist; they were skipped (the log names them).")
                              .c_str());
        return 0;
    default:
        moLogError("zcODBC::LoadDictionaryPartial: no load step %d (the data source is not open)", m_nLoadStep);
        AddLoadError("The database is not open.");
        return -1;
    }
}

// Takes away what a failed attempt at a step put into the document. The load methods add to what
// is there, so a repetition without this would give everything twice. A step that gains new kinds
// of data needs them removed here as well.
void zcODBC::UndoLoadStep(int step)
{
    zcDTD* dtd = m_pDoc->GetDTD();
    switch (step) {
    case 1:
        while (m_pDoc->GetNumSortMethods() > 0)
            m_pDoc->DeleteSortMethod(0);
        break;
    case 2:
        dtd->Destroy();
        break;
    case 3:
        // Cross-reference types are deleted by their ID, label sets by their position; both loops
        // take the first one until none is left.
        while (dtd->GetNumCrossRefTypes() > 0)
            dtd->DeleteCrossRefType(static_cast<unsigned>(dtd->GetCrossRefTypeByIndex(0)->GetID()));
        while (dtd->GetNumRefLabelSets() > 0)
            dtd->DeleteRefLabelSet(0);
        break;
    case 4:
        while (m_pDoc->GetNumStyleSets() > 0)
            m_pDoc->DeleteStyleSet(0);
        break;
    case 7:
        // LoadDocument refuses to run while the document has a dictionary, so without this a
        // repetition would end with "Too many root nodes in database".
        m_mapLoaded.clear();
        m_pDoc->SetDictionary(nullptr);
        break;
    default:
        // Blocks are replaced by the next read; the info row changes nothing to undo.
        break;
    }
}

// ---- blocks and sort methods -----------------------------------------------------------------------

bool zcODBC::LoadPlugins()
{
    zcDbTable* blocks = GetTable(L"blocks");
    if (!blocks || !blocks->StartRead(L"sortorder, number"))
        return false;
    Pieces pieces;
    while (blocks->SelectNext()) {
        pieces.Add(blocks);
        const int number = blocks->GetInt(2);
        // A negative number marks a piece with more to follow. Rows numbered -2, -1 and 3 form one
        // block: the text of all three is joined, and the last row supplies the block's number,
        // GUID and name.
        if (number < 0)
            continue;
        zGUID guid;
        const bool parsed = zStringToGUID(guid, blocks->GetString(1));
        // The document type has a reader of its own, LoadDocumentType, so its block is not stored
        // a second time here.
        bool skip = !parsed || guid == zStringToGUID(ODBC_DOCTYPE_GUID_TEXT);
        for (const wchar_t* g : kNeverStoredBlocks)
            skip = skip || guid == zStringToGUID(g);
        std::vector<uint8_t> bytes;
        // The properties are parsed into the document's property store and are not kept as a
        // block.
        if (parsed && guid == zStringToGUID(ODBC_PROPERTIES_GUID_TEXT)) {
            if (pieces.Bytes(bytes) && m_pDoc->GetProperties()) {
                std::vector<std::wstring> errors;
                zPropertiesFromXML(m_pDoc->GetProperties(), std::string(bytes.begin(), bytes.end()), errors);
                for (const std::wstring& e : errors)
                    AddLoadErrorW(e.c_str());
            } else {
                SkipRow(L"blocks (damaged document properties)", number);
            }
        } else if (!skip && pieces.Bytes(bytes))
            m_pDoc->SetBlockLoad(guid, static_cast<unsigned>(number), blocks->GetString(3).c_str(), bytes.data(),
                                 static_cast<unsigned>(bytes.size()));
        else if (!skip)
            SkipRow(L"blocks (damaged data)", number);
        pieces.Clear();
    }
    blocks->EndRead();
    // The end of the rows and a broken connection look alike to the loop. False here makes the
    // step run again instead of accepting part of the blocks.
    return !m_pConnection->IsConnectionLost();
}

bool zcODBC::LoadDocumentType()
{
    zcDbTable* blocks = GetTable(L"blocks");
    if (!blocks || !blocks->StartRead(L"sortorder, number"))
        return false;
    const zGUID wanted = zStringToGUID(ODBC_DOCTYPE_GUID_TEXT);
    Pieces pieces;
    std::wstring type;
    bool found = false;
    while (blocks->SelectNext()) {
        zGUID guid;
        // Rows of other blocks are left out before their text is added, so `pieces` holds nothing
        // but the document type.
        if (!zStringToGUID(guid, blocks->GetString(1)) || !(guid == wanted))
            continue;
        pieces.Add(blocks);
        if (blocks->GetInt(2) < 0)
            continue;
        std::vector<uint8_t> bytes;
        if (pieces.Bytes(bytes)) {
            type = zFromUTF8(std::string(bytes.begin(), bytes.end()));
            found = true;
        } else {
            SkipRow(L"blocks (damaged document type)", blocks->GetInt(2));
        }
        pieces.Clear();
    }
    // Asked while the read is still open, before EndRead ends it. A failed read must not pass for
    // a database that records no type.
    const bool failed = blocks->HasReadFailed();
    blocks->EndRead();
    if (failed || m_pConnection->IsConnectionLost())
        return false;
    if (found)
        m_pDoc->SetDocumentType(type);
    else
        moLog("zcODBC: the database does not record the document's type");
    return true;
}

bool zcODBC::LoadSortOrders()
{
    zcDbTable* table = GetTable(L"sortorders");
    // The pieces of a sort method count down to 0, hence the descending order: rows numbered 2, 1,
    // 0 are joined, and the row with 0 completes the method.
    if (!table || !table->StartRead(L"sortorder asc, number desc"))
        return false;
    Pieces pieces;
    while (table->SelectNext()) {
        pieces.Add(table);
        if (table->GetInt(2) != 0)
            continue;
        auto* method = new zcSortMethod;
        zGUID guid;
        zStringToGUID(guid, table->GetString(1));
        method->Init(guid);
        std::vector<uint8_t> bytes;
        // With damaged data the method stays as Init left it but is still added: sections name
        // their sort method by position, and leaving one out would shift those after it.
        if (pieces.Bytes(bytes))
            method->InitUsingCfgData(bytes.data(), static_cast<unsigned>(bytes.size()));
        method->SetName(table->GetString(3).c_str());
        m_pDoc->AddSortMethod(method);
        pieces.Clear();
    }
    table->EndRead();
    return true;
}

// ---- the DTD ------------------------------------------------------------------------------------------

bool zcODBC::LoadDTD()
{
    // The order of the reads follows the references: list items and label sets look up their list,
    // attributes their element and list, relations two elements. A row naming something not loaded
    // is skipped and counted.
    moLog("=== Load DTD");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* lists = GetTable(L"lists");
    zcDbTable* items = GetTable(L"listitems");
    zcDbTable* sets = GetTable(L"labelsets");
    zcDbTable* labels = GetTable(L"labels");
    zcDbTable* elements = GetTable(L"elements");
    zcDbTable* attributes = GetTable(L"attributes");
    zcDbTable* relations = GetTable(L"relations");
    zcDbTable* entities = GetTable(L"entities");
    if (!dtd || !lists || !items || !sets || !labels || !elements || !attributes || !relations || !entities)
        return false;

    if (!lists->StartRead(L"sortorder"))
        return false;
    while (lists->SelectNext()) {
        auto* list = new zcAttrList(lists->GetString(1).c_str());
        list->SetID(static_cast<moID>(lists->GetInt(0)));
        dtd->AddAttrListLoad(list);
    }
    lists->EndRead();

    if (!items->StartRead(L"sortorder"))
        return false;
    while (items->SelectNext()) {
        zcAttrList* list = dtd->FindListByID(static_cast<moID>(items->GetInt(1)));
        if (!list) {
            SkipRow(L"listitems (list)", items->GetInt(1));
            continue;
        }
        list->AddListItem(items->GetInt(0), items->GetString(2).c_str(), true);
    }
    items->EndRead();

    // Label sets and their labels, as a merge of two reads in the same order.
    if (!labels->StartRead(L"list_id, ls_index, item_id"))
        return false;
    if (!sets->StartRead(L"list_id, ls_index")) {
        labels->EndRead();
        return false;
    }
    // Both reads run forward once, by list and then index. With sets (3,0) and (5,1) and labels of
    // (3,0), (4,0) and (5,1), the label of (4,0) is found to have no set when (5,1) comes up.
    // Changing the order of one read breaks the matching.
    bool haveLabel = labels->SelectNext();
    while (sets->SelectNext()) {
        const int listID = sets->GetInt(1), index = sets->GetInt(0);
        zcAttrList* list = dtd->FindListByID(static_cast<moID>(listID));
        // Stays null when the list is unknown. The set's labels are still read past below, or they
        // would block the merge for the sets that follow.
        std::unique_ptr<zcLabelSet> set;
        if (list) {
            set = std::make_unique<zcLabelSet>();
            set->SetName(sets->GetString(2).c_str());
        } else {
            SkipRow(L"labelsets (list)", listID);
        }
        // Labels before this set's key belong to no set.
        while (haveLabel && (labels->GetInt(1) < listID || (labels->GetInt(1) == listID && labels->GetInt(0) < index))) {
            SkipRow(L"labels (label set)", labels->GetInt(1));
            haveLabel = labels->SelectNext();
        }
        while (haveLabel && labels->GetInt(1) == listID && labels->GetInt(0) == index) {
            if (set)
                set->AddLabel(static_cast<unsigned>(labels->GetInt(2)), labels->GetString(3).c_str());
            haveLabel = labels->SelectNext();
        }
        if (set && list) {
            // The labels follow the order of the list's items (items without a label get theirs).
            for (unsigned i = 0; i < list->GetNumItems(); ++i) {
                // Each position is filled by exchange. For the items 7, 8, 9 and the labels 9, 7,
                // 8 the first exchange gives 7, 9, 8 and the second 7, 8, 9. An item without a
                // label gives a negative index and is passed over.
                const int j = set->GetIndexFromID(static_cast<unsigned>(list->GetItemID(i)));
                if (j >= 0 && j != static_cast<int>(i) && i < set->GetNumLabels())
                    set->SwopLabels(static_cast<int>(i), j);
            }
            // The list takes the set over, so the local pointer gives it up.
            list->AddLabelSetLoad(set.release());
        }
    }
    // Labels left after the last set have no set either and are reported in the same way.
    while (haveLabel) {
        SkipRow(L"labels (label set)", labels->GetInt(1));
        haveLabel = labels->SelectNext();
    }
    sets->EndRead();
    labels->EndRead();

    if (!elements->StartRead(L"sortorder"))
        return false;
    moID next = 1;
    while (elements->SelectNext()) {
        auto* element = new zcElement(dtd);
        element->SetID(static_cast<moID>(elements->GetInt(0)));
        element->SetClass(elements->GetInt(1));
        element->SetName(elements->GetString(2).c_str());
        element->SetFlags(static_cast<unsigned>(elements->GetInt(3)));
        // Elements and attributes share one range of IDs, so the highest is sought over both
        // reads. With elements up to 120 and attributes up to 10050 the next ID becomes 10051.
        next = std::max(next, element->GetID());
        if (!dtd->AddElementLoad(element))
            SkipRow(L"elements (duplicate ID)", elements->GetInt(0));
    }
    elements->EndRead();

    if (!attributes->StartRead(L"sortorder"))
        return false;
    std::set<moID> seen;
    std::vector<std::pair<moID, std::wstring>> duplicates;
    while (attributes->SelectNext()) {
        zcElement* element = dtd->GetElementByID(static_cast<moID>(attributes->GetInt(1)));
        if (!element) {
            SkipRow(L"attributes (element)", attributes->GetInt(1));
            continue;
        }
        auto* attribute = new zcAttribute(element);
        attribute->SetID(static_cast<moID>(attributes->GetInt(0)));
        attribute->SetName(attributes->GetString(2).c_str());
        attribute->SetType(static_cast<zeType>(attributes->GetInt(3)));
        attribute->SetDefaultType(static_cast<zeDefaultType>(attributes->GetInt(4)));
        attribute->SetDefault(attributes->GetString(5).c_str());
        attribute->SetList(dtd->FindListByID(static_cast<moID>(attributes->GetInt(6))));
        attribute->SetFlags(static_cast<unsigned>(attributes->GetInt(7)));
        element->AddAttribute(attribute);
        next = std::max(next, attribute->GetID());
        // Only IDs from 10000 on are checked for repetition; a lower ID may occur more than once
        // without a warning. The repeated attribute itself stays loaded.
        if (attribute->GetID() >= 10000 && !seen.insert(attribute->GetID()).second)
            duplicates.emplace_back(attribute->GetID(), attribute->GetName());
    }
    attributes->EndRead();
    dtd->SetNextTypeID(next + 1);
    for (const auto& [id, name] : duplicates)
        AddLoadErrorW((L"WARNING: Non-unique attribute ID (" + std::to_wstring(id) + L") for attribute " + name + L".").c_str());

    if (!relations->StartRead(L"sortorder"))
        return false;
    while (relations->SelectNext()) {
        zcElement* parent = dtd->GetElementByID(static_cast<moID>(relations->GetInt(0)));
        zcElement* child = dtd->GetElementByID(static_cast<moID>(relations->GetInt(1)));
        if (!parent || !child) {
            // Names the side that is missing: the parent's ID if the parent is unknown, otherwise
            // the child's.
            SkipRow(L"relations (element)", parent ? relations->GetInt(1) : relations->GetInt(0));
            continue;
        }
        parent->AddChildElement(child, static_cast<zeChildRelationConstraint>(relations->GetInt(2)), relations->GetInt(3));
    }
    relations->EndRead();

    if (!entities->StartRead(L"sortorder"))
        return false;
    while (entities->SelectNext())
        if (!dtd->AddEntity(entities->GetString(1).c_str(), entities->GetString(2).c_str()))
            SkipRow(L"entities (empty or repeated name)", entities->GetInt(0));
    entities->EndRead();
    return true;
}

bool zcODBC::LoadCrossRefs()
{
    moLog("=== Load cross-reference types");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* types = GetTable(L"reference_types");
    zcDbTable* sets = GetTable(L"reference_labelsets");
    zcDbTable* labels = GetTable(L"reference_labels");
    if (!dtd || !types || !sets || !labels || !types->StartRead(L"sortorder"))
        return false;
    while (types->SelectNext())
        dtd->AddCrossRefType(new zcRefType(types->GetInt(0), types->GetString(1).c_str()));
    types->EndRead();
    // The order by ID is needed because the sets do not keep their ID. The labels find their set
    // by its position in the document type.
    if (!sets->StartRead(L"id"))
        return false;
    while (sets->SelectNext()) {
        auto* set = new zcRefLabelSet;
        set->SetName(sets->GetString(1).c_str());
        dtd->AddRefLabelSet(set);
    }
    sets->EndRead();
    if (!labels->StartRead())
        return false;
    while (labels->SelectNext()) {
        // Column 0 is used as the position of the set, so a label of set 2 goes to the third set
        // read. This fits as long as the IDs run from 0 without gaps.
        zcRefLabelSet* set = dtd->GetRefLabelSet(labels->GetInt(0));
        if (!set) {
            SkipRow(L"reference_labels (label set)", labels->GetInt(0));
            continue;
        }
        set->AddLabel(labels->GetInt(1), labels->GetString(2).c_str(), labels->GetString(3).c_str());
    }
    labels->EndRead();
    return true;
}

// ---- styles ----------------------------------------------------------------------------------------------

namespace {

// Three key columns (element, attribute, style set), 26 properties in columns 3 to 28, and four
// borders of four columns each: 3 + 26 + 16 = 45.
constexpr int kBaseStyleColumns = 45;

/// A style from the row of a styles table of the separate-column layout (columns 3 to 44).
void ReadStyleColumns(const zcDbTable& row, zcStyle& style)
{
    style.SetFont(row.GetString(3).c_str());
    style.SetFontSize(row.GetFloat(4));
    style.SetBold(row.GetInt(5));
    style.SetItalics(row.GetInt(6));
    style.SetUnderline(row.GetInt(7));
    style.SetSuperscript(row.GetInt(8));
    style.SetSubscript(row.GetInt(9));
    style.SetSmallCaps(row.GetInt(10));
    style.SetCaps(row.GetInt(11));
    // A colour that is not six hex digits leaves the style's colour unset.
    style.SetColourF(row.GetString(12).c_str());
    style.SetColourB(row.GetString(13).c_str());
    style.SetBeforeI(row.GetString(14).c_str());
    style.SetAfterI(row.GetString(15).c_str());
    style.SetBeforeO(row.GetString(16).c_str());
    style.SetAfterO(row.GetString(17).c_str());
    style.SetBeforeG(row.GetString(18).c_str());
    style.SetAfterG(row.GetString(19).c_str());
    style.SetBetween(row.GetString(20).c_str());
    style.SetParagraph(row.GetInt(21) != 0);
    style.SetAlignment(row.GetInt(22));
    style.SetIndentNested(row.GetFloat(23));
    style.SetIndent(row.GetFloat(24));
    style.SetIndentL(row.GetFloat(25));
    style.SetIndentR(row.GetFloat(26));
    style.SetSpaceA(row.GetFloat(27));
    style.SetSpaceB(row.GetFloat(28));
    // The columns hold the sides in this order: top, bottom, left, right.
    zcBorder* borders[] = {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR};
    for (int side = 0; side < 4; ++side) {
        // The first side takes columns 29 to 32, the last 41 to 44.
        const int at = 29 + side * 4;
        borders[side]->SetWidth(row.GetFloat(at));
        borders[side]->SetColour(row.GetString(at + 1));
        borders[side]->SetBorderStyle(row.GetInt(at + 2));
        borders[side]->SetPadding(row.GetFloat(at + 3));
    }
}

}  // namespace

bool zcODBC::LoadStyles()
{
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* sets = GetTable(L"stylesets");
    zcDbTable* styles = GetTable(L"styles");
    zcDbTable* orders = GetTable(L"styles_order");
    zcDbTable* masks = GetTable(L"styles_masks");
    zcDbTable* numbering = GetTable(L"styles_autonumber");
    if (!dtd || !sets || !styles || !orders || !masks || !numbering || !sets->StartRead(L"id"))
        return false;
    // The tables read below name a style set by its position, so the sets must be added in the
    // order of their IDs.
    while (sets->SelectNext()) {
        auto* set = new zcStyles(sets->GetString(1).c_str());
        m_pDoc->AddStyleSet(set);
        Evt_StyleSetAdded.Trigger(this, set);
    }
    sets->EndRead();
    // There is then a set at index 0 for the rows below, and the document is not left without one.
    if (m_pDoc->GetNumStyleSets() == 0)
        m_pDoc->AddStyleSet(new zcStyles(L"Default styles"));
    // Turns a set number from a row into the set, or null if it is out of range. The negative case
    // is tested first, since the cast would make a huge number of it.
    const auto setAt = [&](int index) -> zcStyles* {
        return index >= 0 && static_cast<unsigned>(index) < m_pDoc->GetNumStyleSets() ? m_pDoc->GetStyleSet(index)
                                                                                      : nullptr;
    };

    // Schemas with the extended tables keep a style as one text column; older ones in 45 columns,
    // a property each.
    const bool oneColumn = styles->GetNumColumns() == 4;
    // Checked before a row is read: the columns are addressed by number, and in an unknown layout
    // the numbers would point at other properties.
    if (!oneColumn && styles->GetNumColumns() != kBaseStyleColumns) {
        AddLoadError("The styles table has a layout this version cannot read.");
        return false;
    }
    if (!styles->StartRead())
        return false;
    while (styles->SelectNext()) {
        zcStyles* set = setAt(styles->GetInt(2));
        zcElement* element = dtd->GetElementByID(static_cast<moID>(styles->GetInt(0)));
        if (!set || !element) {
            SkipRow(L"styles (style set or element)", set ? styles->GetInt(0) : styles->GetInt(2));
            continue;
        }
        zcStyle* style = nullptr;
        // An attribute ID of 0 means that the row styles the element itself.
        if (const int attrID = styles->GetInt(1)) {
            zcAttribute* attribute = element->FindAttributeByID(static_cast<moID>(attrID));
            if (!attribute) {
                SkipRow(L"styles (attribute)", attrID);
                continue;
            }
            // Looked up before it is made, so that a repeated row overwrites the style instead of
            // adding a second one for the same attribute.
            style = set->FindAttributeStyle(element, attribute);
            if (!style)
                style = set->AddStyle(new zcStyleAttribute(element, attribute));
        } else {
            style = set->FindElementStyle(element);
            if (!style)
                style = set->AddStyle(new zcStyleElement(element));
        }
        if (style && oneColumn)
            style->SetStyleFromCSVString(styles->GetString(3));
        else if (style)
            ReadStyleColumns(*styles, *style);
    }
    styles->EndRead();

    // The children are appended to an element's order as the rows come, so the sort order of this
    // read is the output order.
    if (!orders->StartRead(L"styleset_index, sortorder"))
        return false;
    while (orders->SelectNext()) {
        zcStyles* set = setAt(orders->GetInt(0));
        zcElement* element = dtd->GetElementByID(static_cast<moID>(orders->GetInt(1)));
        if (!set || !set->GetOrder() || !element) {
            SkipRow(L"styles_order (style set or element)", orders->GetInt(1));
            continue;
        }
        const bool visible = orders->GetInt(4) != 0;
        const moID item = static_cast<moID>(orders->GetInt(3));
        switch (orders->GetInt(2)) {
        case ORDER_ELEMENT:
            if (zcElement* child = dtd->GetElementByID(item))
                set->GetOrder()->AddElementOrderChild(element, child, visible);
            break;
        case ORDER_ATTRIBUTE:
            if (zcAttribute* attribute = element->FindAttributeByID(item))
                set->GetOrder()->AddElementOrderAttribute(element, attribute, visible);
            break;
        case ORDER_PCDATA:
            set->GetOrder()->AddElementOrderPCDATA(element, visible);
            break;
        case kODBCOrderWithoutItems:
            // Keeps an element whose order was stored without items; no other kind of row would
            // create its entry.
            set->GetOrder()->EnsureOrderElement(element);
            break;
        default:
            break;
        }
    }
    orders->EndRead();

    if (!masks->StartRead())
        return false;
    while (masks->SelectNext()) {
        zcStyles* set = setAt(masks->GetInt(0));
        zcAttrList* list = dtd->FindListByID(static_cast<moID>(masks->GetInt(1)));
        if (!set || !set->GetMasks() || !list) {
            SkipRow(L"styles_masks (style set or list)", masks->GetInt(1));
            continue;
        }
        auto* mask = new zcMask(list);
        mask->bIncluded = masks->GetInt(2) != 0;
        for (int id : zParseIntList(masks->GetString(3)))
            mask->AddMasked(id);
        set->GetMasks()->AddMask(mask);
    }
    masks->EndRead();
    // The document's masks block is made from the rows just read, so that it agrees with the
    // tables. This has to follow the loop, when the last mask is in place.
    zcMemoryOutStream stream;
    if (SaveBlock_Masks(stream, m_pDoc))
        m_pDoc->SetBlock(zStringToGUID(kMasksBlockGUID), 0, L"Masks", stream.GetData(),
                         static_cast<unsigned>(stream.GetSize()));

    if (!numbering->StartRead())
        return false;
    while (numbering->SelectNext()) {
        zcStyles* set = setAt(numbering->GetInt(0));
        zcElement* element = dtd->GetElementByID(static_cast<moID>(numbering->GetInt(2)));
        // The attribute is sought only within its element; a missing element gives a null
        // attribute too, so one test below covers both.
        zcAttribute* attribute = element ? element->FindAttributeByID(static_cast<moID>(numbering->GetInt(1))) : nullptr;
        if (!set || !attribute) {
            SkipRow(L"styles_autonumber (style set, element or attribute)", numbering->GetInt(1));
            continue;
        }
        // A numbering rule is kept in the attribute's style, so the styles table must have been
        // read before this one.
        zcStyleAttribute* style = set->FindAttributeStyle(element, attribute);
        if (!style) {
            numbering->EndRead();
            return false;
        }
        zcAutoNumber rule;
        rule.bAlways = numbering->GetInt(3) != 0;
        rule.bBreadth = numbering->GetInt(4) != 0;
        rule.bDepth = numbering->GetInt(5) != 0;
        rule.eStyle = numbering->GetInt(6);
        style->aAutoNumber.push_back(rule);
    }
    numbering->EndRead();
    return true;
}

// ---- the document, sections and entry shells ---------------------------------------------------------

bool zcODBC::LoadDocument()
{
    moLog("=== Load document root node");
    // A dictionary left from an earlier attempt must be gone by now; UndoLoadStep removes it
    // before a repetition.
    if (m_pDoc->GetDictionary()) {
        AddLoadError("Too many root nodes in database");
        return false;
    }
    zcDbTable* document = GetTable(L"document");
    zcDbTable* sectionsTable = GetTable(L"sections");
    if (!document || !sectionsTable || !GetTable(L"entries") || !document->StartRead())
        return false;
    if (!document->SelectNext()) {
        document->EndRead();
        return false;
    }
    zcNode* root = m_pDoc->AllocateElementByID(ELEMID_DICTIONARY, false, true);
    auto* dict = dynamic_cast<zcDictionary*>(root);
    // The node is not in the document yet, so it is deleted here. If nothing was allocated, `root`
    // is null as well as `dict`.
    if (!dict) {
        document->EndRead();
        zDeleteTree(root);
        AddLoadError("No root node in database");
        return false;
    }
    dict->SetID(static_cast<moID>(document->GetInt(0)));
    dict->SetDatabaseName(document->GetString(1).c_str());
    dict->SetDescription(document->GetString(2).c_str());
    dict->SetCreatedBy(document->GetString(3).c_str());
    dict->SetCopyright(document->GetString(4).c_str());
    dict->SetURL(document->GetString(5).c_str());
    dict->SetSoundPath(document->GetString(7).c_str());
    document->EndRead();
    // From here the document holds the root, so the check for repeated section IDs below can find
    // it, and a later failure leaves the tidying to UndoLoadStep.
    m_pDoc->SetDictionary(dict);

    moLog("=== Load sections");
    if (!sectionsTable->StartRead())
        return false;
    std::map<int, zcLanguage*> sections;
    while (sectionsTable->SelectNext()) {
        const int id = sectionsTable->GetInt(0);
        if (sections.count(id) || m_pDoc->FindNodeByID(static_cast<moID>(id))) {
            SkipRow(L"sections (repeated ID)", id);
            continue;
        }
        auto* section = dynamic_cast<zcLanguage*>(m_pDoc->AllocateElementByID(ELEMID_SECTION, false, true));
        if (!section) {
            sectionsTable->EndRead();
            AddLoadError("The structure of the database has no section element.");
            return false;
        }
        section->SetID(static_cast<moID>(id));
        section->SetOptions(sectionsTable->GetInt(2));
        section->SetName(sectionsTable->GetString(1).c_str());
        section->SetAlphabetQuicklinks(sectionsTable->GetString(3).c_str());
        // A negative index counts as 0, and one past the end gives no sort method: with 3 methods,
        // -1 selects the first and 5 selects none.
        const int index = std::max(0, sectionsTable->GetInt(4));
        section->SetSortMethod(static_cast<unsigned>(index) < m_pDoc->GetNumSortMethods()
                                   ? m_pDoc->GetSortMethod(static_cast<unsigned>(index))
                                   : nullptr);
        dict->AddChildLast(section);
        // LoadEntryShells looks up each entry's section in this map. A section missing from it
        // stops the entry list with an error.
        sections[id] = section;
    }
    sectionsTable->EndRead();
    // A section list cut short would make entries of the unread sections look like damage to the
    // database, so the step ends here and can be repeated.
    if (m_pConnection->IsConnectionLost())
        return false;

    if (!LoadEntryShells(sections))
        return false;
    // A section whose rows came in order is not compared through again.
    for (auto& [id, section] : sections) {
        // Entries in order only need those with equal keys put in ID order; the others are sorted
        // in full.
        if (section->IsSorted())
            section->OrderEqualKeysByID();
        else
            section->ResortEntries(false, false, false);
    }
    if (!LoadSpecialTypes()) {
        AddLoadError("Loading special types");
        return false;
    }
    return true;
}

// Reads the table in several passes: first the rows with section ID -1, which apply to the whole
// document, then those of one section after another. Each read is ended before the same table
// starts the next.
bool zcODBC::LoadSpecialTypes()
{
    zcDbTable* table = GetTable(L"specialtypes");
    zcDictionary* dict = m_pDoc->GetDictionary();
    if (!table || !dict || !table->StartRead(L"", zsDbCondition(L"section_id", zsDbCondition::EQ, I(-1))))
        return false;
    std::map<int, zcSpecialType> types;
    while (table->SelectNext()) {
        // The first row of a type creates its entry and later rows add to it. The map keeps the
        // types in ascending order, and m_aSpecial takes over that order below.
        zcSpecialType& type = types[table->GetInt(1)];
        type.eID = static_cast<decltype(type.eID)>(table->GetInt(1));
        type.aDesc.emplace_back(static_cast<moID>(table->GetInt(3)), static_cast<moID>(table->GetInt(2)));
    }
    table->EndRead();
    for (int s = 0; s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        if (!section)
            continue;
        // Emptied before reading, so that a section without rows ends up with no descriptions and
        // a repeated read does not add to the old ones.
        section->m_aTEDesc.clear();
        section->m_aSenseDesc.clear();
        section->m_aOutputLemmaSignDesc.clear();
        section->m_aNotesDesc.clear();
        section->m_FreqDesc = zcAttributeDesc(0, 0);
        if (!table->StartRead(L"", zsDbCondition(L"section_id", zsDbCondition::EQ, I(section->GetID()))))
            return false;
        while (table->SelectNext()) {
            const zcAttributeDesc pair(static_cast<moID>(table->GetInt(3)), static_cast<moID>(table->GetInt(2)));
            std::vector<zcAttributeDesc>* list = nullptr;
            // Type 1 holds a single pair, so a later row replaces an earlier one. Types 0, 2, 3
            // and 4 collect their pairs in lists, and an unknown type is skipped and counted.
            switch (table->GetInt(1)) {
            case 0: list = &section->m_aTEDesc; break;
            case 1: section->m_FreqDesc = pair; break;
            case 2: list = &section->m_aSenseDesc; break;
            case 3: list = &section->m_aOutputLemmaSignDesc; break;
            case 4: list = &section->m_aNotesDesc; break;
            default: SkipRow(L"specialtypes (type of a section)", table->GetInt(1)); break;
            }
            // A pair already in the list is not added again; the order of first appearance stays.
            if (list && std::find(list->begin(), list->end(), pair) == list->end())
                list->push_back(pair);
        }
        table->EndRead();
    }
    m_pDoc->m_aSpecial.clear();
    for (auto& [code, type] : types)
        m_pDoc->m_aSpecial.push_back(type);
    // Runs after the list is complete, so that the block is made from all the types.
    m_pDoc->UpdateSpecialsBlock();
    return true;
}
