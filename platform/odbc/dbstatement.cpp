/*
 * Runs SQL on one ODBC statement handle and moves values between zcDbValue and the driver's C
 * types. Execute and Prepare with ExecutePrepared meet in Run, which closes the old cursor, binds
 * the parameters, executes and reports the outcome to the connection. Fetch then steps through the
 * rows, whose columns are read on demand by ReadValue or land in buffers set up by BindColumn. The
 * driver keeps raw pointers to parameter and column storage, so that storage must not move or go
 * away while bound. A failure blocks Fetch until the next Run or Prepare.
 */
#include "platform/odbc/dbstatement.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <string_view>

#include "platform/odbc/dbconnection.h"
#include "quendle/text/utf.h"

// Lengths are stored as long and their addresses passed to the driver as SQLLEN pointers, which
// works only while both have the same size.
static_assert(sizeof(SQLLEN) == sizeof(long), "SQLLEN must be long");

/// The room a bound column is read into.
struct zcDbStatement::Bound
{
    // Selects which of the members below the driver fills.
    int kind = 0;
    // Set by the driver at each fetch: SQL_NULL_DATA for NULL, otherwise the length in bytes of
    // the value.
    SQLLEN indicator = 0;
    SQLINTEGER integer = 0;
    double real = 0;
    std::vector<char> text;
};

// The connection is held by reference and has to outlive the statement. When no handle can be
// allocated the error is read from the connection's handle, as there is no statement handle to
// ask, and Run later fails on the null handle.
zcDbStatement::zcDbStatement(zcDbConnection& connection) : m_Connection(connection)
{
    if (connection.Handle() &&
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &m_pStmt))) {
        connection.RecordError(SQL_HANDLE_DBC, connection.Handle(), "AllocStatement");
        m_pStmt = nullptr;
    }
}

zcDbStatement::~zcDbStatement()
{
    if (m_pStmt) {
        // Freed before the members are destroyed, so the driver lets go of the parameter and
        // column buffers while they still exist.
        SQLFreeHandle(SQL_HANDLE_STMT, m_pStmt);
        m_pStmt = nullptr;
    }
}

bool zcDbStatement::Bind(const std::vector<zcDbValue>& params)
{
    // The driver's old parameter pointers are dropped before the storage they point into is
    // cleared.
    SQLFreeStmt(m_pStmt, SQL_RESET_PARAMS);
    m_aText.clear();
    m_aInts.clear();
    m_aDoubles.clear();
    m_aTimestamps.clear();
    // Room for every parameter is reserved up front. Without it a later push_back could move the
    // elements and leave the driver with stale addresses, which it reads only at execution.
    m_aText.reserve(params.size());
    m_aInts.reserve(params.size());
    m_aDoubles.reserve(params.size());
    m_aTimestamps.reserve(params.size() * sizeof(SQL_TIMESTAMP_STRUCT));
    m_aLengths.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
        const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
        const zcDbValue& v = params[i];
        SQLRETURN rc;
        // A NULL carries no type of its own, so it is bound as wide text of size 1; the length
        // entry alone makes it NULL.
        if (std::holds_alternative<std::monostate>(v)) {
            m_aLengths[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(m_pStmt, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0,
                                  reinterpret_cast<SQLLEN*>(&m_aLengths[i]));
        } else if (const int32_t* iv = std::get_if<int32_t>(&v)) {
            m_aInts.push_back(*iv);
            rc = SQLBindParameter(m_pStmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_aInts.back(), 0,
                                  nullptr);
        } else if (const double* dv = std::get_if<double>(&v)) {
            m_aDoubles.push_back(*dv);
            rc = SQLBindParameter(m_pStmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &m_aDoubles.back(), 0,
                                  nullptr);
        } else if (const std::wstring* sv = std::get_if<std::wstring>(&v)) {
            m_aText.push_back(moWStringToUTF16(*sv));
            std::u16string& t = m_aText.back();
            // The length is in bytes, not characters: "abc" gives 6. It also tells an empty text
            // (0) from NULL (SQL_NULL_DATA).
            m_aLengths[i] = static_cast<long>(t.size() * sizeof(char16_t));
            // Long texts go as long values, so that no driver cuts them at its VARCHAR size.
            const bool longText = t.size() > 4000;
            // The column size is given as at least 1, because drivers may reject a size of 0 for
            // an empty text. With 4000 UTF-16 units a text still goes as SQL_WVARCHAR, with 4001
            // as SQL_WLONGVARCHAR.
            rc = SQLBindParameter(m_pStmt, n, SQL_PARAM_INPUT, SQL_C_WCHAR, longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                                  t.empty() ? 1 : t.size(), 0, t.data(), static_cast<SQLLEN>(m_aLengths[i]),
                                  reinterpret_cast<SQLLEN*>(&m_aLengths[i]));
        } else {
            const zsDbTimestamp& tv = std::get<zsDbTimestamp>(v);
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = tv.year;
            ts.month = tv.month;
            ts.day = tv.day;
            ts.hour = tv.hour;
            ts.minute = tv.minute;
            ts.second = tv.second;
            ts.fraction = tv.fraction;
            // The structs are packed one after another as bytes; the offset of the new one is the
            // size before growing, and the reserve above keeps earlier ones in place.
            const size_t at = m_aTimestamps.size();
            m_aTimestamps.resize(at + sizeof(ts));
            std::memcpy(&m_aTimestamps[at], &ts, sizeof(ts));
            // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff" and 3 its number of fraction digits.
            rc = SQLBindParameter(m_pStmt, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  &m_aTimestamps[at], sizeof(ts), nullptr);
        }
        if (!SQL_SUCCEEDED(rc)) {
            m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "BindParameter");
            return false;
        }
    }
    return true;
}

// Common path of Execute and ExecutePrepared. With `prepared` set, `sql` serves only the log, as
// the handle already holds the statement.
bool zcDbStatement::Run(bool prepared, const std::wstring& sql, const std::vector<zcDbValue>& params)
{
    m_bFailed = false;
    if (!m_pStmt) {
        m_bFailed = true;
        return false;
    }
    // A handle with an open cursor cannot be executed again, so the previous result is closed
    // first.
    CloseCursor();
    if (!Bind(params)) {
        m_bFailed = true;
        m_Connection.LogSql(sql, params, false);
        return false;
    }
    // The handle is registered just around the driver call, so that Cancel from another thread can
    // reach it while it blocks.
    m_Connection.SetRunning(m_pStmt, true);
    SQLRETURN rc;
    if (prepared) {
        rc = SQLExecute(m_pStmt);
    } else {
        std::u16string text = moWStringToUTF16(sql);
        rc = SQLExecDirectW(m_pStmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    }
    m_Connection.SetRunning(m_pStmt, false);
    // ODBC 3 answers SQL_NO_DATA when an UPDATE or DELETE matches no row; that counts as success.
    const bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    m_Connection.LogSql(sql, params, ok);
    if (!ok) {
        m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "Execute");
        m_bFailed = true;
        return false;
    }
    m_Connection.ClearError();
    // Set even for statements without rows, since SQL_CLOSE has no effect when no cursor is open.
    m_bOpenCursor = true;
    return true;
}

bool zcDbStatement::Execute(const std::wstring& sql, const std::vector<zcDbValue>& params)
{
    // Direct execution replaces what was prepared on the handle, so ExecutePrepared must refuse
    // until Prepare is called again.
    m_sPrepared.clear();
    return Run(false, sql, params);
}

bool zcDbStatement::Prepare(const std::wstring& sql)
{
    m_bFailed = false;
    if (!m_pStmt)
        return false;
    CloseCursor();
    std::u16string text = moWStringToUTF16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(m_pStmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS))) {
        m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "Prepare");
        m_bFailed = true;
        return false;
    }
    // Kept both as the sign that a statement is prepared and as the text Run logs.
    m_sPrepared = sql;
    return true;
}

bool zcDbStatement::ExecutePrepared(const std::vector<zcDbValue>& params)
{
    if (m_sPrepared.empty())
        return false;
    return Run(true, m_sPrepared, params);
}

// Moves to the next row and fills the bound columns. False means either the end of the rows or a
// failure; only a failure sets m_bFailed and records an error.
bool zcDbStatement::Fetch()
{
    if (!m_pStmt || m_bFailed)
        return false;
    m_Connection.SetRunning(m_pStmt, true);
    const SQLRETURN rc = SQLFetch(m_pStmt);
    m_Connection.SetRunning(m_pStmt, false);
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc)) {
        m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "Fetch");
        m_bFailed = true;
        return false;
    }
    return true;
}

int zcDbStatement::GetNumColumns() const
{
    SQLSMALLINT n = 0;
    if (!m_pStmt || !SQL_SUCCEEDED(SQLNumResultCols(m_pStmt, &n)))
        return 0;
    return n;
}

long zcDbStatement::GetRowCount() const
{
    SQLLEN n = -1;
    if (!m_pStmt || !SQL_SUCCEEDED(SQLRowCount(m_pStmt, &n)))
        return -1;
    return n;
}

zcDbValue zcDbStatement::GetValue(int column, int kind)
{
    zcDbValue value;
    ReadValue(column, kind, value);
    return value;
}

// Reads one column of the current row, so a Fetch must have succeeded before. `column` counts from
// 0 while ODBC counts from 1. Some drivers allow this only from left to right and only for columns
// after the last bound one. For numbers and timestamps a failed read gives NULL, just as a null
// column does.
void zcDbStatement::ReadValue(int column, int kind, zcDbValue& value)
{
    const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(column + 1);
    SQLLEN indicator = 0;
    switch (kind) {
    case kInteger: {
        SQLINTEGER v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(m_pStmt, n, SQL_C_SLONG, &v, 0, &indicator)) || indicator == SQL_NULL_DATA)
            value = std::monostate{};
        else
            value = static_cast<int32_t>(v);
        return;
    }
    case kDouble: {
        double v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(m_pStmt, n, SQL_C_DOUBLE, &v, 0, &indicator)) || indicator == SQL_NULL_DATA)
            value = std::monostate{};
        else
            value = v;
        return;
    }
    case kTimestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!SQL_SUCCEEDED(SQLGetData(m_pStmt, n, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &indicator)) ||
            indicator == SQL_NULL_DATA) {
            value = std::monostate{};
            return;
        }
        zsDbTimestamp t;
        t.year = ts.year;
        t.month = ts.month;
        t.day = ts.day;
        t.hour = ts.hour;
        t.minute = ts.minute;
        t.second = ts.second;
        t.fraction = ts.fraction;
        value = t;
        return;
    }
    default: {
        // In pieces: each call fills the buffer less its terminating zero.
        std::u16string text;
        // One piece carries at most 4095 UTF-16 units. A text of 5000 arrives as 4095 and then
        // 905, the second call reporting 1810 bytes.
        char16_t buffer[4096];
        for (;;) {
            const SQLRETURN rc = SQLGetData(m_pStmt, n, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc)) {
                m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "GetData");
                value = std::monostate{};
                return;
            }
            if (indicator == SQL_NULL_DATA) {
                value = std::monostate{};
                return;
            }
            const size_t capacity = sizeof(buffer) / sizeof(char16_t) - 1;
            // Any result but plain SQL_SUCCESS means the buffer was filled and more follows. On
            // the last piece the indicator gives the bytes left, or the terminating zero marks the
            // end when the driver reports no total.
            size_t got = capacity;
            if (rc == SQL_SUCCESS && indicator != SQL_NO_TOTAL)
                got = std::min<size_t>(static_cast<size_t>(indicator) / sizeof(char16_t), capacity);
            else if (rc == SQL_SUCCESS)
                got = std::char_traits<char16_t>::length(buffer);
            // A text that fits one piece (nearly all) goes straight from the buffer.
            if (rc == SQL_SUCCESS && text.empty()) {
                // A caller that passes the same value for row after row has its existing string
                // written into instead of replaced.
                if (std::wstring* into = std::get_if<std::wstring>(&value))
                    zAssignUTF16(*into, std::u16string_view(buffer, got));
                else
                    value = moUTF16ToWString(std::u16string_view(buffer, got));
                return;
            }
            text.append(buffer, got);
            if (rc == SQL_SUCCESS)
                break;
        }
        value = moUTF16ToWString(text);
        return;
    }
    }
}

// Must be called before the Fetch that is to fill the column. `textBytes` includes the terminating
// zero, hence the minimum of 2.
bool zcDbStatement::BindColumn(int column, int kind, int textBytes)
{
    if (!m_pStmt || column < 0 || (kind != kInteger && kind != kDouble && kind != kText) ||
        (kind == kText && textBytes < 2))
        return false;
    // Growing the vector moves only the pointers; the Bound objects, whose addresses the driver
    // holds, stay where they are.
    if (m_apBound.size() <= static_cast<size_t>(column))
        m_apBound.resize(static_cast<size_t>(column) + 1);
    auto bound = std::make_unique<Bound>();
    bound->kind = kind;
    SQLRETURN rc;
    const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(column + 1);
    if (kind == kInteger)
        rc = SQLBindCol(m_pStmt, n, SQL_C_SLONG, &bound->integer, sizeof(bound->integer), &bound->indicator);
    else if (kind == kDouble)
        rc = SQLBindCol(m_pStmt, n, SQL_C_DOUBLE, &bound->real, sizeof(bound->real), &bound->indicator);
    else {
        bound->text.resize(static_cast<size_t>(textBytes));
        rc = SQLBindCol(m_pStmt, n, SQL_C_CHAR, bound->text.data(), static_cast<SQLLEN>(bound->text.size()),
                        &bound->indicator);
    }
    if (!SQL_SUCCEEDED(rc)) {
        m_Connection.RecordError(SQL_HANDLE_STMT, m_pStmt, "BindCol");
        return false;
    }
    // The driver already points to the new buffer here, so the one it replaces can be released.
    // When binding fails, the earlier entry is left as it was.
    m_apBound[static_cast<size_t>(column)] = std::move(bound);
    return true;
}

zcDbValue zcDbStatement::GetBoundValue(int column) const
{
    const Bound* bound = column >= 0 && static_cast<size_t>(column) < m_apBound.size()
                             ? m_apBound[static_cast<size_t>(column)].get()
                             : nullptr;
    if (!bound || bound->indicator == SQL_NULL_DATA)
        return std::monostate{};
    if (bound->kind == kInteger)
        return static_cast<int32_t>(bound->integer);
    if (bound->kind == kDouble)
        return bound->real;
    // Text columns are not converted here and come back as NULL; GetBoundText reads them.
    return std::monostate{};
}

bool zcDbStatement::GetBoundText(int column, std::string_view& text) const
{
    const Bound* bound = column >= 0 && static_cast<size_t>(column) < m_apBound.size()
                             ? m_apBound[static_cast<size_t>(column)].get()
                             : nullptr;
    // The indicator holds the full length even when the text was cut, so a value not below the
    // buffer size means truncation: with 10 bytes of room, 9 is accepted and 10 refused. Negative
    // covers a length the driver could not tell.
    if (!bound || bound->kind != kText || bound->indicator == SQL_NULL_DATA || bound->indicator < 0 ||
        static_cast<size_t>(bound->indicator) >= bound->text.size())
        return false;
    // The view points into the bound buffer, so the next Fetch overwrites what it shows.
    text = std::string_view(bound->text.data(), static_cast<size_t>(bound->indicator));
    return true;
}

// After GetBoundText has refused a text column, this tells NULL from a text that did not fit. A
// column that was not bound counts as NULL.
bool zcDbStatement::IsBoundNull(int column) const
{
    const Bound* bound = column >= 0 && static_cast<size_t>(column) < m_apBound.size()
                             ? m_apBound[static_cast<size_t>(column)].get()
                             : nullptr;
    return !bound || bound->indicator == SQL_NULL_DATA;
}

void zcDbStatement::CloseCursor()
{
    if (m_pStmt && m_bOpenCursor) {
        // SQL_CLOSE discards the remaining rows but keeps the prepared statement and the column
        // bindings, so both carry over to the next execution.
        SQLFreeStmt(m_pStmt, SQL_CLOSE);
        m_bOpenCursor = false;
    }
}
