#pragma once
// zcDbTable: one SQL table of a database-held document on one connection. Columns are declared
// first (AddColumn), then the table is created or opened; then reads, bound writes, a counter,
// table locks and transactions.
//
// Transactions belong to the connection: each table starts its own atomic transaction, the
// connection commits only when the last open table of that connection ends, and when any of them
// rolled back, all of them roll back. Every value is a bound parameter; only the server-time
// expression is literal SQL. Reads that fail are retried (50 more times, 100 ms apart) unless the
// failure cannot go away (a statement error, a lost link).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/database/dbcondition.h"
#include "Shared/database/sqlvariant.h"
#include "platform/odbc/dbvalue.h"
#include "quendle/base/datetime.h"

class zcDbConnection;
class zcDbStatement;

/// Index kinds of AddColumn.
enum : int { zDBIDX_NONE = 0, zDBIDX_KEY = 1, zDBIDX_UNIQUE = 2, zDBIDX_INDEX = 3 };

class zcDbTable
{
public:
    /// A table on a connection (which must be open); the SQL variant comes from the connection.
    zcDbTable(const std::wstring& name, int numColumns, zcDbConnection* connection);
    /// A table without connection, for the statements of another system as text (CreateStatement,
    /// IndexStatements, ...); it cannot run anything.
    zcDbTable(const std::wstring& name, int numColumns, const zsSqlVariant& variant);
    ~zcDbTable();
    zcDbTable(const zcDbTable&) = delete;
    zcDbTable& operator=(const zcDbTable&) = delete;

    // ---- set-up ---------------------------------------------------------------------------
    /// The next column (its index is the number of columns added before). Refused (logged) on an
    /// open table or beyond the declared number of columns.
    void AddColumn(const std::wstring& name, int type, int indexKind);
    /// Creates the table and (with `withIndexes`) its indexes, then commits; true at once when
    /// already open.
    bool Create(bool withIndexes = true);
    /// Creates the indexes of a table made without them (after a bulk load, which is quicker
    /// than keeping them up to date row by row), then commits.
    bool CreateIndexes();
    /// Drops the table (indexes with it) and commits; the table is closed after. For a table this
    /// run created and must take back.
    bool Drop();
    /// Opens an existing table; with `checkExists` false when the table is not there.
    bool Open(bool checkExists);
    bool IsOpen() const { return m_bOpen; }
    /// Whether the table in the database has every declared column: a query of those columns that
    /// returns no row. A failure is rolled back on the connection, so the connection stays usable.
    bool HasDeclaredColumns();
    /// Runs the system's statistics statement (true when it has none).
    bool UpdateStatistics();

    // ---- transactions and locks -------------------------------------------------------------
    /// False when this table already has an open transaction.
    bool StartAtomicTransaction();
    /// Commits or rolls back, or leaves it to the last open table of the connection.
    bool EndAtomicTransaction(bool commit);
    bool LockTableForExclusiveWrite();
    bool IsInTransaction() const { return m_bInTransaction; }

    // ---- reads ----------------------------------------------------------------------------
    /// SELECT of every column; `order` is a comma-separated list of this table's columns, each
    /// optionally followed by ASC or DESC. False when the query fails (after the retries) or
    /// names an unknown column.
    bool StartRead(const std::wstring& order = L"", const zsDbCondition& condition = {});
    /// StartRead of the listed columns only (positions in this table's layout); the others read as
    /// NULL. Less to move and convert per row when a reader needs few of the columns.
    bool StartReadColumns(const std::vector<int>& columns, const std::wstring& order = L"",
                          const zsDbCondition& condition = {});
    /// Runs a whole SELECT whose result columns are this table's columns in their order, each '?'
    /// bound to the next value; the rows then come with SelectNext. Retried like StartRead.
    bool StartSQLRead(const std::wstring& sql, const std::vector<zcDbValue>& values);
    /// For a read of very many rows: on PostgreSQL the next read this table starts goes through a
    /// server-side cursor, `rows` at a time, so the driver never holds (and converts into its
    /// memory) the whole result. The caller reads straight through: nothing may end the
    /// connection's transaction before EndRead. The next blocks are fetched and decoded on a
    /// thread of the read's own while the caller works through the current one, so the caller
    /// must not use the connection between the first SelectNext and EndRead. A read of numbers,
    /// times and at most one short text on a UTF-8 session asks for each row as one text, which
    /// the caller's thread splits in SelectNext. Other systems read as usual.
    void SetCursorRows(int rows) { m_nCursorRows = rows; }
    /// For a read shared out over several connections: on PostgreSQL (14 and later scan only
    /// those pages) the next StartRead or StartReadColumns takes only the rows stored in the
    /// table's pages from `first` up to `end` (0: to the table's end, pages added since counted
    /// too). Ranges that meet without overlap, read in one snapshot, give every row once.
    /// Ignored elsewhere.
    void SetReadPageRange(uint32_t first, uint32_t end)
    {
        m_nPageFirst = first;
        m_nPageEnd = end;
    }
    /// Fetches the next row into the row values; false after the last row or on failure.
    bool SelectNext();
    bool EndRead();
    bool IsReading() const { return m_bReading; }
    /// Whether the last SelectNext of the current read failed (rather than reached the end).
    bool HasReadFailed() const;
    bool IsNull(int column) const;
    std::wstring GetString(int column) const;
    int32_t GetInt(int column) const;
    float GetFloat(int column) const;
    zsDbTimestamp GetTimestamp(int column) const;
    zcDateTime GetDateTime(int column) const;

    // ---- writes ---------------------------------------------------------------------------
    /// One row; `format` has one character per column: '?' binds the next value, 'n' writes the
    /// server's current time. A text longer than its column's capacity fails the insert with an
    /// error naming the column (GetLastError).
    bool InsertRow(const char* format, const std::vector<zcDbValue>& values);
    /// Bulk writing: inside this table's atomic transaction, rows of InsertRow are gathered and
    /// sent `rows` at a time (sooner once their texts reach 8M characters) as one multi-row INSERT
    /// (the statement prepared once per batch size), on the systems that take one (SQLite, MySQL;
    /// PostgreSQL gets one array per column of integers or texts; elsewhere rows go one by one).
    /// A row's own checks still fail its InsertRow at once; a statement the server refuses fails
    /// the InsertRow or FlushInserts that sent it. Ending the transaction sends what is gathered
    /// first (commit) or drops it (rollback); reads, updates and deletes of the table send it
    /// first too. 0 or 1: one row per statement (the default).
    void SetInsertBatch(int rows);
    /// The batch size of bulk writing that suits the system: on SQLite 100 rows of the widest
    /// batched table stay below the 999 bound values of older builds; PostgreSQL takes a batch as
    /// one array per column, so larger batches only save round trips; MySQL takes 65,535 values.
    int GetBulkInsertRows() const;
    /// Sends the gathered rows; true when there were none.
    bool FlushInserts();
    /// Sets columns of the rows that meet the condition. A server-time column's value is kept for
    /// GetLastNow.
    bool Update(const std::vector<zsDbAssignment>& set, const zsDbCondition& condition);
    bool Delete(const zsDbCondition& condition);
    /// Rows the last successful Update or Delete changed; -1 when the driver did not tell.
    long GetLastRowCount() const { return m_nLastRowCount; }
    /// Reserves `count` numbers of an integer counter column in the row(s) meeting the condition
    /// and returns the first (previous value + 1); 0 on failure. Runs on a connection of its own
    /// under a process-wide lock and commits there, so it ends no transaction of the tables and
    /// may run on any thread.
    int32_t Increment(const std::wstring& column, const zsDbCondition& condition, int count);

    // ---- times, limits ------------------------------------------------------------------------
    /// The server time stored by the last Update with a server-time column, handed out once;
    /// otherwise the local clock (logged).
    zcDateTime GetLastNow();
    std::wstring FormatDate(const zcDateTime& when) const;
    int GetMaxVarcharChars() const { return m_Variant.nVarcharCapacity / 2; }
    int GetMaxMemoChars() const { return m_Variant.nMemoCapacity / 2; }
    const std::wstring& GetTextCastPrefix() const { return m_Variant.sTextCastPrefix; }
    const std::wstring& GetTextCastSuffix() const { return m_Variant.sTextCastSuffix; }

    // ---- identity and failures ---------------------------------------------------------------
    const std::wstring& GetName() const { return m_TableName; }
    zcDbConnection* GetConnection() const { return m_pDb; }
    const zsSqlVariant& GetVariant() const { return m_Variant; }
    int GetNumColumns() const { return static_cast<int>(m_Columns.size()); }
    /// The driver's message of the last failure, or the table layer's own.
    const std::wstring& GetLastError() const { return m_sLastError; }
    /// The last statement that failed, with its values.
    const std::wstring& GetLastFailedStatement() const { return m_sLastFailed; }

    // ---- generated statements (also what the operations run) -------------------------------------
    std::wstring CreateStatement() const;
    std::vector<std::wstring> IndexStatements() const;
    /// The WHERE clause (with a leading blank, or empty) and its values in order; false for an
    /// unknown column.
    bool ConditionText(const zsDbCondition& condition, std::wstring& text, std::vector<zcDbValue>& values) const;
    /// The counter statements: the update, and the read-back when the system has no returning
    /// clause (else empty).
    void IncrementStatements(const std::wstring& column, const std::wstring& where, std::wstring& update,
                             std::wstring& readBack) const;

    /// Forgets the connection's transaction state and closes its counter connection (the driver
    /// calls it before it frees or reconnects the connection).
    static void ForgetConnection(zcDbConnection* connection);
    /// Number of tables of the connection with an open atomic transaction.
    static int OpenTransactionCount(zcDbConnection* connection);

private:
    struct Column
    {
        std::wstring sName;  ///< as declared
        int nType = 0;
        int nIndex = 0;
    };
    void Init(const std::wstring& name, int numColumns);
    int FindColumn(const std::wstring& name) const;
    std::wstring Q(const std::wstring& name) const;
    bool IsTextIndexedOnPostgres(int column) const;
    bool RunFailed(const std::wstring& sql, const std::vector<zcDbValue>& values);
    bool QueryServerTime();
    bool EndConnectionTransaction(bool commit);
    bool BatchesInserts() const;
    bool SendInserts(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values);
    bool FetchCursorBlock(zcDbStatement& statement);
    /// Whether a batch goes to PostgreSQL as one array per column (integer and text columns).
    bool SendsAsArrays(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values) const;
    bool SendArrayInsert(const std::string& fmt, size_t rows, const std::vector<zcDbValue>& values);
    /// A row read, by layout column. A text a cursor read took as the server's UTF-8 is kept in
    /// `utf8` (its value std::monostate, `inUTF8` set) and made a wide string when asked for, on
    /// the reader's thread rather than the fetching one.
    struct Row
    {
        std::vector<zcDbValue> values;
        std::vector<std::string> utf8;
        std::vector<char> inUTF8;
        /// The row as the one text of a packed read, before UnpackRow splits it.
        std::string packed;
    };
    void UnpackRow(Row& row) const;
    void DecodeRow(zcDbStatement& statement, Row& row, size_t boundColumns) const;
    /// Whether the current row's `column` is a text held as UTF-8.
    bool InUTF8(int column) const
    {
        return static_cast<size_t>(column) < m_Row.inUTF8.size() && m_Row.inUTF8[static_cast<size_t>(column)];
    }
    /// Room for a short text bound as UTF-8; a longer one is read whole on its own.
    static constexpr int kBoundTextBytes = 256;
    void SetReadColumns(std::vector<int> columns);
    size_t BindReadColumns(zcDbStatement& statement) const;
    void StopPrefetch();
    struct Prefetch;

    zsSqlVariant m_Variant;
    zcDbConnection* m_pDb = nullptr;
    std::wstring m_TableName;
    int m_nDeclaredColumns = 0;
    std::vector<Column> m_Columns;
    std::unique_ptr<zcDateTime> m_pNow;
    bool m_bOpen = false;
    bool m_bInTransaction = false;
    bool m_bLocked = false;
    bool m_bReading = false;
    std::unique_ptr<zcDbStatement> m_pQuery;
    /// A cursor read's second statement, which fetches the next block while the rows of the
    /// block in m_pQuery are read.
    std::unique_ptr<zcDbStatement> m_pAheadQuery;
    int m_nCursorRows = 0;    ///< for the next read (SetCursorRows)
    uint32_t m_nPageFirst = 0, m_nPageEnd = 0;  ///< for the next read (SetReadPageRange)
    std::wstring m_sCursor;   ///< the current read's server-side cursor; empty without one
    int m_nBlockRows = 0;     ///< rows per block of the current cursor
    std::unique_ptr<Prefetch> m_pPrefetch; ///< the cursor read's fetching thread, once started
    Row m_Row;
    /// The layout positions of the current read's result columns, in their order, and those of
    /// the layout's other columns.
    std::vector<int> m_aReadColumns, m_aUnreadColumns;
    bool m_bDatesAsText = false;  ///< the current read's timestamps come as the server's text
    bool m_bTextsAsUTF8 = false;  ///< the current read binds its short-text columns as UTF-8
    bool m_bRowsPacked = false;   ///< the current read's rows come as one text each (UnpackRow)
    std::unique_ptr<zcDbStatement> m_pInsert;
    std::string m_sInsertFormat;
    size_t m_nInsertRows = 1;  ///< rows of the prepared insert statement (0: the array form)
    int m_nBatchRows = 1;
    bool m_bGatherInserts = false;  ///< this table's atomic transaction is open
    std::vector<zcDbValue> m_aPendingValues;
    size_t m_nPendingRows = 0;
    size_t m_nPendingChars = 0;  ///< characters of the gathered texts
    std::string m_sPendingFormat;
    std::wstring m_sLastError;
    std::wstring m_sLastFailed;
    long m_nLastRowCount = -1;
};

/// The ODBC timestamp record (local time) of an instant, and back; invalid for an impossible date.
zsDbTimestamp zDateTimeToTimestamp(const zcDateTime& when);
zcDateTime zTimestampToDateTime(const zsDbTimestamp& stamp);
/// Parses "YYYY-MM-DD HH:MM:SS[.fraction]" (the form servers give their time in); false otherwise.
bool zParseDbTimestamp(const std::wstring& text, zsDbTimestamp& out);
bool zParseDbTimestamp(std::string_view text, zsDbTimestamp& out);
