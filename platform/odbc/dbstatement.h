#pragma once
// A statement on a connection: run a query with bound parameters and read its rows column by
// column. Long texts are fetched in pieces, so a large column costs only what the row holds.
// A prepared statement can be run again with new values (bulk inserts).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odbc/dbvalue.h"

class zcDbConnection;

class zcDbStatement
{
public:
    explicit zcDbStatement(zcDbConnection& connection);
    ~zcDbStatement();
    zcDbStatement(const zcDbStatement&) = delete;
    zcDbStatement& operator=(const zcDbStatement&) = delete;

    /// Runs the statement at once, each '?' bound to the next value; rows (if any) are then
    /// read with Fetch. False on failure (the connection's GetLastError says why).
    bool Execute(const std::wstring& sql, const std::vector<zcDbValue>& params = {});
    /// Prepares once; ExecutePrepared then runs it with each new set of values.
    bool Prepare(const std::wstring& sql);
    bool ExecutePrepared(const std::vector<zcDbValue>& params);
    /// Moves to the next row; false after the last row or on failure (HasFailed tells).
    bool Fetch();
    bool HasFailed() const { return m_bFailed; }
    /// Number of result columns of the current query.
    int GetNumColumns() const;
    /// Reads column `column` (0-based) of the current row. Text comes back whole; an SQL NULL
    /// gives std::monostate. Each column may be read once per row, in ascending order.
    zcDbValue GetValue(int column, int kind);
    /// As GetValue, into `value`: a text goes into the room of the text `value` holds, if any.
    void ReadValue(int column, int kind, zcDbValue& value);
    /// Makes each Fetch read result column `column` (0-based) into room of the statement's own,
    /// without a call per value: kInteger, kDouble, or kText for a text of up to `textBytes` - 1
    /// bytes in the driver's own 8-bit form (read with GetBoundText; UTF-8 where the connection's
    /// SendsUTF8 says so). Columns read with GetValue must come after every bound column, but for
    /// a bound text too long for its room, which GetValue or ReadValue then reads whole where the
    /// driver allows it (PostgreSQL's does).
    bool BindColumn(int column, int kind, int textBytes = kBoundTextBytes);
    /// The current row's value of a column bound as kInteger or kDouble (std::monostate for NULL).
    zcDbValue GetBoundValue(int column) const;
    /// The current row's text of a column bound as kText; false for NULL or a text too long for
    /// its room (IsBoundNull tells which). The view lasts until the next Fetch.
    bool GetBoundText(int column, std::string_view& text) const;
    /// Whether the current row's value of a bound column is NULL.
    bool IsBoundNull(int column) const;
    static constexpr int kBoundTextBytes = 64;
    /// Ends the current result set so the statement can run again.
    void CloseCursor();
    /// Rows changed by the last Execute; -1 when unknown.
    long GetRowCount() const;

    /// Kinds for GetValue.
    enum { kText = 1, kInteger = 2, kDouble = 3, kTimestamp = 4 };

private:
    bool Bind(const std::vector<zcDbValue>& params);
    bool Run(bool prepared, const std::wstring& sql, const std::vector<zcDbValue>& params);

    zcDbConnection& m_Connection;
    void* m_pStmt = nullptr;
    std::wstring m_sPrepared;
    bool m_bFailed = false;
    bool m_bOpenCursor = false;
    struct Bound;
    std::vector<std::unique_ptr<Bound>> m_apBound;  ///< by result column; null where not bound
    // Bound parameter storage; kept until the next run.
    std::vector<std::u16string> m_aText;
    std::vector<long> m_aLengths;
    std::vector<int32_t> m_aInts;
    std::vector<double> m_aDoubles;
    std::vector<char> m_aTimestamps;
};
