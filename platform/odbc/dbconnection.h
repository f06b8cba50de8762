#pragma once
// One ODBC connection (unixODBC): connect by data source name or by a DSN-less connection text,
// what the server reports of itself, statements with bound parameters, commit and rollback
// (automatic commit is off), and whether the link was lost.
//
// Text goes to and from the driver as UTF-16 (SQL_C_WCHAR). Nothing here throws. A connection is
// used by one thread at a time, except that a read may run two statements of it on two threads
// (one fetching while the other's rows are read); Cancel may be called from another.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/odbc/dbms.h"
#include "platform/odbc/dbvalue.h"

/// What a connection is opened with. With `sConnectionText` set, the connection is DSN-less
/// (SQLDriverConnect with that text, the user and password added as UID and PWD); otherwise
/// `sDsn` names a configured data source.
struct zsDbConnectInfo
{
    std::wstring sDsn;
    std::wstring sUser;
    std::wstring sPassword;
    std::wstring sConnectionText;
};

class zcDbStatement;

class zcDbConnection
{
public:
    zcDbConnection();
    ~zcDbConnection();
    zcDbConnection(const zcDbConnection&) = delete;
    zcDbConnection& operator=(const zcDbConnection&) = delete;

    /// Connects; false with GetLastError set when it fails. Automatic commit is switched off.
    bool Open(const zsDbConnectInfo& info);
    void Close();
    bool IsOpen() const { return m_pDbc != nullptr; }
    /// Unique in the process for each successful Open: tells this connection from an earlier one
    /// at the same address.
    uint64_t GetSerial() const { return m_nSerial; }
    const zsDbConnectInfo& GetConnectInfo() const { return m_Info; }

    // ---- what the server and the driver report (read at Open) ----------------------------
    zeDbms Dbms() const { return m_eDbms; }
    const std::wstring& GetDbmsName() const { return m_sDbmsName; }
    const std::wstring& GetServerVersion() const { return m_sServerVersion; }
    const std::wstring& GetDriverVersion() const { return m_sDriverVersion; }
    int GetServerMajor() const { return zVersionMajor(m_sServerVersion); }
    int GetDriverMajor() const { return zVersionMajor(m_sDriverVersion); }
    /// Column size of the driver's (wide) VARCHAR and long-text types; 0 when not reported.
    int GetTypeInfVarchar() const { return m_nVarcharPrecision; }
    int GetTypeInfMemo() const { return m_nMemoPrecision; }
    /// Whether the driver supports SELECT ... FOR UPDATE (SQL_SCROLL_CONCURRENCY lock bit).
    bool CanSelectForUpdate() const { return m_bCanSelectForUpdate; }
    /// Whether texts read as the driver's 8-bit form (SQL_C_CHAR) come as the server sends them
    /// in UTF-8: a PostgreSQL session whose client encoding is UTF-8.
    bool SendsUTF8() const { return m_bSendsUTF8; }

    // ---- statements ------------------------------------------------------------------------
    /// Runs a statement that returns no rows, each '?' bound to the next value.
    bool ExecSql(const std::wstring& sql, const std::vector<zcDbValue>& params = {});
    /// Rows the last ExecSql changed; -1 when unknown.
    long GetRowCount() const { return m_nRowCount; }
    bool CommitTrans();
    bool RollbackTrans();
    /// Whether a table of that name exists (catalog query; compared without regard to case). A
    /// failed query also answers false, with GetLastError set (IsConnectionLost then tells).
    bool TableExists(const std::wstring& name);
    /// Cancels the statements running on this connection (from any thread).
    void Cancel();

    // ---- failures --------------------------------------------------------------------------
    /// The driver's message of the last failure (SQLSTATE and text); empty after a success.
    const std::wstring& GetLastError() const { return m_sLastError; }
    /// True when the link to the server is gone. After a failure the driver is asked
    /// (SQL_ATTR_CONNECTION_DEAD) and, when it cannot tell, a probe statement is run; SQLSTATE alone
    /// does not tell.
    bool IsConnectionLost();
    /// Statements and their outcome are appended to this file (empty: off). Values of tables
    /// named in `redactTables` are left out. The file is created only readable by the user.
    void SetSqlLog(const std::wstring& path, std::vector<std::wstring> redactTables = {});

    // ---- internals shared with zcDbStatement ----------------------------------------------
    void* Handle() const { return m_pDbc; }
    void RecordError(short handleType, void* handle, const char* what);
    void ClearError();
    void MarkFailed() { m_bFailedSinceCheck = true; }
    void LogSql(const std::wstring& sql, const std::vector<zcDbValue>& params, bool ok);
    /// Marks a statement handle as running (so that Cancel reaches it) or no longer running;
    /// statements of one connection may run on several threads at once.
    void SetRunning(void* stmt, bool running);

private:
    void ReadServerInfo();
    int TypePrecision(short sqlType);

    void* m_pEnv = nullptr;
    void* m_pDbc = nullptr;
    uint64_t m_nSerial = 0;
    zsDbConnectInfo m_Info;
    zeDbms m_eDbms = zeDbms::Unknown;
    std::wstring m_sDbmsName, m_sServerVersion, m_sDriverVersion;
    int m_nVarcharPrecision = 0, m_nMemoPrecision = 0;
    bool m_bCanSelectForUpdate = false;
    bool m_bSendsUTF8 = false;
    long m_nRowCount = -1;
    std::mutex m_mutexError;  ///< statements failing or succeeding on two threads at once
    std::wstring m_sLastError;
    std::atomic<bool> m_bFailedSinceCheck{false};
    bool m_bLost = false;
    std::mutex m_mutexRunning;
    std::vector<void*> m_apRunning;
    std::wstring m_sSqlLogPath;
    std::vector<std::wstring> m_asRedact;
};

/// True when the error text of a failed Open says that no link to the server was made (refused,
/// timed out, host unknown): not refused credentials, an unknown data source or a server error.
bool zDbServerUnreachable(const std::wstring& error);
/// A value as SQL text for logs: numbers as digits, text quoted, NULL, timestamps ISO.
std::wstring zDbValueLogText(const zcDbValue& value);
