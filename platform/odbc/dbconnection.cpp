/*
 * Owns one ODBC environment and connection: it connects, learns what server it talks to, ends
 * transactions and judges failures. Open first closes any earlier connection, then connects, reads
 * the server's properties, applies per-system settings and only at the end turns autocommit off;
 * from then on CommitTrans or RollbackTrans ends the work. SQL runs through short-lived
 * zcDbStatement objects built on the connection. RecordError keeps the failure text and raises the
 * flag that makes IsConnectionLost look closer.
 */
#include "platform/odbc/dbconnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <mutex>

#include "platform/odbc/dbstatement.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

// P below casts UTF-16 storage straight to SQLWCHAR, which would be misread if the driver
// manager's headers used a wider character.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be UTF-16");

namespace {

std::u16string W(const std::wstring& s) { return moWStringToUTF16(s); }

// The pointer leads into the string's own buffer, so the string must be a named variable that
// outlives the ODBC call.
SQLWCHAR* P(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

std::wstring InfoText(SQLHDBC dbc, SQLUSMALLINT what)
{
    char16_t buffer[512] = {};
    SQLSMALLINT length = 0;
    // SQLGetInfoW counts its buffer in bytes, hence sizeof; one unit is held back so that the
    // zero-filled buffer stays terminated.
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, what, buffer, sizeof(buffer) - sizeof(char16_t), &length)))
        return {};
    return moUTF16ToWString(std::u16string_view(buffer));
}

/// Appends UID and PWD to a connection text, braced so that ';' inside cannot start a new key.
std::wstring WithCredentials(std::wstring text, const zsDbConnectInfo& info)
{
    // A closing brace inside the value is doubled, as ODBC requires: a}b;c becomes {a}}b;c}.
    auto braced = [](const std::wstring& v) {
        std::wstring out = L"{";
        for (wchar_t c : v) {
            out += c;
            if (c == L'}')
                out += L'}';
        }
        return out + L"}";
    };
    if (!info.sUser.empty())
        text += L";UID=" + braced(info.sUser);
    if (!info.sPassword.empty())
        text += L";PWD=" + braced(info.sPassword);
    return text;
}

/// Held while a driver connects: the PostgreSQL driver sets the process's locale (setlocale)
/// inside its connect, which is unsafe from two threads at once (connections opened by workers).
std::mutex& ConnectMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

zcDbConnection::zcDbConnection() = default;

zcDbConnection::~zcDbConnection() { Close(); }

void zcDbConnection::RecordError(short handleType, void* handle, const char* what)
{
    m_bFailedSinceCheck = true;
    std::wstring text;
    // Diagnostic records are numbered from 1 and belong to the handle, so callers must come here
    // before freeing it. At most nine are joined; the first missing one ends the loop.
    for (SQLSMALLINT i = 1; i < 10; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        char16_t message[1024] = {};
        SQLSMALLINT length = 0;
        // The length here counts characters, not bytes as in SQLGetInfoW. A longer message is cut,
        // which still counts as success.
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native,
                                            reinterpret_cast<SQLWCHAR*>(message), 1023, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (!text.empty())
            text += L" | ";
        // Gives "08001: message"; zDbServerUnreachable searches for the state together with this
        // colon, so the layout must stay.
        text += moUTF16ToWString(std::u16string_view(reinterpret_cast<char16_t*>(state), 5)) + L": " +
                moUTF16ToWString(std::u16string_view(message));
    }
    if (text.empty())
        text = L"unknown ODBC error";
    {
        std::lock_guard<std::mutex> lock(m_mutexError);
        m_sLastError = text;
    }
    moLog(L"DB: %s failed: %ls", what, text.c_str());
}

bool zcDbConnection::Open(const zsDbConnectInfo& info)
{
    Close();
    m_Info = info;
    m_bLost = false;
    m_bFailedSinceCheck = false;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        m_sLastError = L"ODBC environment could not be created";
        return false;
    }
    // The version must be set before a connection handle is allocated; ODBC refuses the allocation
    // otherwise.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        m_sLastError = L"ODBC connection could not be created";
        return false;
    }
    // In seconds, and it has to be set before connecting to have an effect on the login.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLRETURN rc;
    std::unique_lock<std::mutex> connecting(ConnectMutex());
    if (!info.sConnectionText.empty()) {
        std::u16string text = W(WithCredentials(info.sConnectionText, info));
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // NOPROMPT makes an incomplete connection text fail instead of opening a dialog. The
        // completed text returned in `out` is not used.
        rc = SQLDriverConnectW(dbc, nullptr, P(text), SQL_NTS, out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
    } else {
        std::u16string dsn = W(info.sDsn), user = W(info.sUser), password = W(info.sPassword);
        // An empty user or password goes as null, meaning "not given" rather than an empty string.
        rc = SQLConnectW(dbc, P(dsn), SQL_NTS, info.sUser.empty() ? nullptr : P(user), SQL_NTS,
                         info.sPassword.empty() ? nullptr : P(password), SQL_NTS);
    }
    connecting.unlock();
    if (!SQL_SUCCEEDED(rc)) {
        // Must come before the handles are freed, as the diagnostics go with them. The members are
        // still null here, so a failed Open leaves the object closed.
        RecordError(SQL_HANDLE_DBC, dbc, "Connect");
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    static std::atomic<uint64_t> s_nSerial{0};
    // Counted over all connections of the process, so reopening the same object also gives a new
    // number.
    m_nSerial = ++s_nSerial;
    m_pEnv = env;
    m_pDbc = dbc;
    ReadServerInfo();
    if (m_eDbms == zeDbms::SQLite) {
        // Readers and the writer of a shared file do not block each other in WAL mode (the
        // counter commits on a connection of its own while this one reads).
        zcDbStatement wal(*this);
        // SQLite cannot switch to WAL inside a transaction, so this has to run while autocommit is
        // still on.
        wal.Execute(L"PRAGMA journal_mode=WAL");
    }
    m_bSendsUTF8 = false;
    if (m_eDbms == zeDbms::PostgreSQL) {
        zcDbStatement encoding(*this);
        if (encoding.Execute(L"SHOW client_encoding") && encoding.Fetch()) {
            const zcDbValue v = encoding.GetValue(0, zcDbStatement::kText);
            // Null when the value is not text, for instance a database NULL; the flag then stays
            // false.
            const std::wstring* name = std::get_if<std::wstring>(&v);
            m_bSendsUTF8 = name && (*name == L"UTF8" || *name == L"UTF-8");
        }
    }
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // The settings above are optional: a failure among them must neither show as an error of Open
    // nor cause a probe in IsConnectionLost.
    m_sLastError.clear();
    m_bFailedSinceCheck = false;
    return true;
}

void zcDbConnection::Close()
{
    if (m_pDbc) {
        // ODBC refuses to disconnect while a transaction is open, so uncommitted work is rolled
        // back first. The handles then go in reverse order of their making, and nulling them lets
        // Close run again without effect.
        SQLEndTran(SQL_HANDLE_DBC, m_pDbc, SQL_ROLLBACK);
        SQLDisconnect(m_pDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_pDbc);
        m_pDbc = nullptr;
    }
    if (m_pEnv) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_pEnv);
        m_pEnv = nullptr;
    }
}

int zcDbConnection::TypePrecision(short sqlType)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_pDbc, &stmt)))
        return 0;
    int precision = 0;
    // The first row is the server's closest match for the type; column 3 of this result is
    // COLUMN_SIZE. Any failure or a NULL gives 0, which ReadServerInfo takes as "try the narrow
    // type".
    if (SQL_SUCCEEDED(SQLGetTypeInfoW(stmt, sqlType)) && SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLINTEGER size = 0;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_SLONG, &size, 0, &indicator)) && indicator != SQL_NULL_DATA)
            precision = size;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return precision;
}

void zcDbConnection::ReadServerInfo()
{
    m_sDbmsName = InfoText(m_pDbc, SQL_DBMS_NAME);
    m_sServerVersion = InfoText(m_pDbc, SQL_DBMS_VER);
    m_sDriverVersion = InfoText(m_pDbc, SQL_DRIVER_VER);
    m_eDbms = zDbmsFromName(m_sDbmsName);
    // Second chance when the DBMS name is not recognised: the driver's file name, matched in lower
    // case.
    if (m_eDbms == zeDbms::Unknown && InfoText(m_pDbc, SQL_DRIVER_NAME).find(L"sqlite") != std::wstring::npos)
        m_eDbms = zeDbms::SQLite;
    m_nVarcharPrecision = TypePrecision(SQL_WVARCHAR);
    if (m_nVarcharPrecision <= 0)
        m_nVarcharPrecision = TypePrecision(SQL_VARCHAR);
    m_nMemoPrecision = TypePrecision(SQL_WLONGVARCHAR);
    if (m_nMemoPrecision <= 0)
        m_nMemoPrecision = TypePrecision(SQL_LONGVARCHAR);
    SQLUINTEGER concurrency = 0;
    // The answer is a bit mask of the ways a cursor can guard its rows; only the locking bit
    // matters here.
    if (SQL_SUCCEEDED(SQLGetInfoW(m_pDbc, SQL_SCROLL_CONCURRENCY, &concurrency, sizeof(concurrency), nullptr)))
        m_bCanSelectForUpdate = (concurrency & SQL_SCCO_LOCK) != 0;
}

bool zcDbConnection::ExecSql(const std::wstring& sql, const std::vector<zcDbValue>& params)
{
    if (!m_pDbc) {
        m_sLastError = L"not connected";
        return false;
    }
    zcDbStatement statement(*this);
    const bool ok = statement.Execute(sql, params);
    // -1 sets a failed statement apart from one that ran and touched 0 rows.
    m_nRowCount = ok ? statement.GetRowCount() : -1;
    return ok;
}

bool zcDbConnection::CommitTrans()
{
    if (!m_pDbc)
        return false;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_pDbc, SQL_COMMIT))) {
        RecordError(SQL_HANDLE_DBC, m_pDbc, "Commit");
        return false;
    }
    return true;
}

bool zcDbConnection::RollbackTrans()
{
    if (!m_pDbc)
        return false;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_pDbc, SQL_ROLLBACK))) {
        RecordError(SQL_HANDLE_DBC, m_pDbc, "Rollback");
        return false;
    }
    return true;
}

bool zcDbConnection::TableExists(const std::wstring& name)
{
    if (!m_pDbc)
        return false;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_pDbc, &stmt))) {
        RecordError(SQL_HANDLE_DBC, m_pDbc, "SQLAllocHandle");
        return false;
    }
    bool found = false;
    // Restricts the catalog query to plain tables, so a view of the same name is not found.
    std::u16string types = W(L"TABLE");
    // The name is a pattern where "_" matches any character: the rows are compared exactly.
    // PostgreSQL folds unquoted names to lower case.
    std::wstring stored = name;
    if (m_eDbms == zeDbms::PostgreSQL)
        for (wchar_t& ch : stored)
            ch = static_cast<wchar_t>(std::towlower(ch));
    std::u16string pattern = W(stored);
    // A failed catalog query is a failure (the caller may ask whether the link was lost), not
    // an absent table.
    if (SQL_SUCCEEDED(SQLTablesW(stmt, nullptr, 0, nullptr, 0, P(pattern), SQL_NTS, P(types), SQL_NTS))) {
        char16_t buffer[512];
        SQLLEN indicator = 0;
        SQLRETURN rc = SQL_SUCCESS;
        // `rc` outlives the loop so that the normal end, SQL_NO_DATA, can be told from a fetch
        // that broke off.
        while (!found && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            if (!SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator)) ||
                indicator == SQL_NULL_DATA)
                continue;
            std::wstring got = moUTF16ToWString(std::u16string_view(buffer));
            // Lengths first, then each character without regard to case. Asking for user_data may
            // also return userXdata: the lengths match, index 4 differs, and the search goes on
            // with the next row.
            if (got.size() == name.size()) {
                found = true;
                for (size_t i = 0; i < got.size() && found; ++i)
                    found = std::towlower(got[i]) == std::towlower(name[i]);
            }
        }
        if (!found && rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            RecordError(SQL_HANDLE_STMT, stmt, "SQLFetch (SQLTables)");
    } else {
        // The result is false here too, but the recorded failure lets a following IsConnectionLost
        // tell a broken link from an absent table.
        RecordError(SQL_HANDLE_STMT, stmt, "SQLTables");
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return found;
}

// Keeps the list Cancel works from. A handle must be taken out before it is freed, or Cancel would
// use a dead one; taking out a handle that is not listed does nothing.
void zcDbConnection::SetRunning(void* stmt, bool running)
{
    std::lock_guard<std::mutex> lock(m_mutexRunning);
    if (running)
        m_apRunning.push_back(stmt);
    else if (const auto at = std::find(m_apRunning.begin(), m_apRunning.end(), stmt); at != m_apRunning.end())
        m_apRunning.erase(at);
}

void zcDbConnection::Cancel()
{
    // Held during the SQLCancel calls, so a statement that is just finishing waits in SetRunning
    // and its handle stays valid meanwhile. SQLCancel may be called from a thread other than the
    // one executing.
    std::lock_guard<std::mutex> lock(m_mutexRunning);
    for (void* stmt : m_apRunning)
        SQLCancel(stmt);
}

void zcDbConnection::ClearError()
{
    // Only the text goes; the failure flag stays, so IsConnectionLost can still probe afterwards.
    std::lock_guard<std::mutex> lock(m_mutexError);
    m_sLastError.clear();
}

// Answers without the server where it can: no connection or a loss already found is true, and no
// failure since the last check is false. Otherwise the driver is asked, then the server. A loss is
// remembered until Open resets it.
bool zcDbConnection::IsConnectionLost()
{
    if (!m_pDbc)
        return true;
    if (m_bLost)
        return true;
    if (!m_bFailedSinceCheck)
        return false;
    // Lowered before the probe, so one failure costs at most one probe; the next RecordError
    // raises it again.
    m_bFailedSinceCheck = false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(m_pDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE) {
        m_bLost = true;
        return true;
    }
    // The driver may not have noticed yet: a probe that needs the server tells. It runs in the
    // open transaction, which a failed statement has spoilt on some systems; that does not make
    // the probe fail on the systems we serve, and a lost link always does.
    const std::wstring keep = m_sLastError;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool alive = false;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_pDbc, &stmt))) {
        std::u16string probe = W(m_eDbms == zeDbms::Oracle ? L"SELECT 1 FROM dual" : L"SELECT 1");
        SQLRETURN rc = SQLExecDirectW(stmt, P(probe), SQL_NTS);
        if (SQL_SUCCEEDED(rc))
            alive = true;
        else {
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            // Only the state is wanted, so no message buffer is given. If no record can be read,
            // `alive` stays false and the link counts as lost.
            if (SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, nullptr, 0, &length))) {
                // An aborted transaction (25P02) answers from a live server.
                alive = state[0] == u'2' && state[1] == u'5';
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    m_sLastError = keep;
    if (!alive)
        m_bLost = true;
    return m_bLost;
}

void zcDbConnection::SetSqlLog(const std::wstring& path, std::vector<std::wstring> redactTables)
{
    m_sSqlLogPath = path;
    m_asRedact = std::move(redactTables);
    if (!path.empty()) {
        // Empties the log of an earlier run, and creates a new one with owner-only access before
        // LogSql's fopen could create it with wider default rights. An empty path turns logging
        // off.
        const int fd = ::open(zToUTF8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
}

void zcDbConnection::LogSql(const std::wstring& sql, const std::vector<zcDbValue>& params, bool ok)
{
    if (m_sSqlLogPath.empty())
        return;
    bool redact = false;
    // A plain, case-sensitive search in the SQL text. One hit hides all parameters of the
    // statement, whichever table they belong to; the SQL itself is still written.
    for (const std::wstring& table : m_asRedact)
        if (sql.find(table) != std::wstring::npos)
            redact = true;
    std::wstring line = sql;
    if (!params.empty()) {
        line += L" -- ";
        for (size_t i = 0; i < params.size(); ++i)
            line += (i ? L", " : L"") + (redact ? std::wstring(L"<omitted>") : zDbValueLogText(params[i]));
    }
    line += ok ? L" -- ok\n" : L" -- FAILED\n";
    // Opened and closed for each line, so what was logged survives a crash of the program. If the
    // file cannot be opened, the line is dropped silently.
    if (FILE* f = std::fopen(zToUTF8(m_sSqlLogPath).c_str(), "a")) {
        const std::string bytes = zToUTF8(line);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::wstring zDbValueLogText(const zcDbValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return L"NULL";
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return std::to_wstring(*i);
    if (const double* d = std::get_if<double>(&value))
        return std::to_wstring(*d);
    if (const std::wstring* s = std::get_if<std::wstring>(&value))
        return L"'" + *s + L"'";
    // The last type left: std::get throws for any other, so a type added to zcDbValue needs its
    // own branch above.
    const zsDbTimestamp& t = std::get<zsDbTimestamp>(value);
    wchar_t buffer[64];
    // The fraction is in billionths of a second; dividing by 1000000 leaves milliseconds, so
    // 123456789 prints as .123.
    std::swprintf(buffer, 64, L"%04d-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.fraction / 1000000u);
    return buffer;
}

// Judges the text RecordError built. It is lowered first, so the search words must be lower case
// as well.
bool zDbServerUnreachable(const std::wstring& error)
{
    std::wstring text = error;
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    // A server that answered (FATAL: ...) or refused the credentials was reached.
    for (const wchar_t* reached : {L"fatal", L"authentication", L"password", L"28000:", L"28p01:"})
        if (text.find(reached) != std::wstring::npos)
            return false;
    for (const wchar_t* state : {L"08001:", L"08s01:", L"hyt00:"})
        if (text.find(state) != std::wstring::npos)
            return true;
    // An error that fits neither list does not count as unreachable.
    return false;
}
