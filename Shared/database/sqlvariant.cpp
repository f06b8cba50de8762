/*
 * Builds the SQL text that differs between database systems, without talking to a server.
 * zSqlVariantFor starts from the struct's defaults and the figures given for the driver, lets the
 * case of the system override them, and bounds the capacities last. Quoting, column types and date
 * literals are then read from that finished variant. Patterns holding "%s" are kept unexpanded in
 * it, and zSqlPattern puts the name in.
 */
#include "Shared/database/sqlvariant.h"

#include <algorithm>
#include <cstdio>

// A field that a case leaves alone keeps the struct's default, so changing a default in the header
// also changes every system that doesn't override it. An unknown system runs on the defaults and
// the driver's figures alone.
zsSqlVariant zSqlVariantFor(zeDbms dbms, int serverMajor, int varcharPrecision, int memoPrecision,
                            bool driverCanSelectForUpdate)
{
    zsSqlVariant v;
    v.eDbms = dbms;
    v.bCanSelectForUpdate = driverCanSelectForUpdate;
    v.nVarcharCapacity = varcharPrecision;
    v.nMemoCapacity = memoPrecision;
    switch (dbms) {
    case zeDbms::Oracle:
        v.sServerTimeQuery = L"SELECT sysdate from dual";
        v.sNowExpression = L"sysdate";
        v.sTextCastPrefix = L"to_char(";
        v.sTextCastSuffix = L")";
        v.sReturningClause.clear();
        // The two flags go together: without a returning clause the statement can't hand back the
        // new time, so it has to be asked for separately.
        v.bUseReturning = false;
        v.bQueryTimeAfterUpdate = true;
        v.bCanSelectForUpdate = true;
        v.bQuoteIdentifiers = true;
        v.bIndexMemo = false;
        v.nVarcharCapacity = 4000;
        break;
    case zeDbms::MSSQLServer:
        v.sServerTimeQuery = L"SELECT current_timestamp AS Expr1";
        v.sNowExpression = L"current_timestamp";
        v.sLockStatement = L"exec sp_getapplock '%s','exclusive'";
        // A table hint, which SQL Server expects behind the table name in FROM, whereas FOR UPDATE
        // stands at the end of a SELECT.
        v.sSelectForUpdate = L"with (updlock,rowlock)";
        v.sUnicodePrefix = L"N";
        // From major version 9 on, prefix and suffix stay empty and text is used without a cast.
        if (serverMajor < 9) {
            v.sTextCastPrefix = L"CAST(";
            v.sTextCastSuffix = L" AS NVARCHAR)";
        }
        v.sStatisticsStatement = L"UPDATE STATISTICS %s";
        // bUseReturning keeps its default of true here. OUTPUT belongs before the WHERE of an
        // UPDATE, unlike RETURNING, which ends the statement.
        v.sReturningClause = L"OUTPUT inserted.%s";
        v.bCanSelectForUpdate = true;
        v.bQuoteIdentifiers = true;
        v.bIndexMemo = false;
        v.nVarcharCapacity = 8000;
        // Older servers keep the driver's figure; 5242880 is cut to kDbMaxCapacity below, giving
        // 500000.
        if (serverMajor >= 9)
            v.nMemoCapacity = 5242880;
        break;
    case zeDbms::MySQL:
        v.sCommitStatement = L"COMMIT";
        // A bounded wait: a lock held elsewhere fails the operation instead of hanging it.
        v.sLockStatement = L"SELECT GET_LOCK('%s',30)";
        v.sUnlockStatement = L"SELECT RELEASE_LOCK('%s')";
        v.sStatisticsStatement = L"ANALYZE TABLE %s";
        v.sReturningClause.clear();
        v.bUseReturning = false;
        v.bQueryTimeAfterUpdate = true;
        v.bCanSelectForUpdate = true;
        v.bIndexPrefixes = true;
        // The value also picks the column type: 65535 leads zSqlColumnType to MEDIUMTEXT, 2000 to
        // VARCHAR(2000).
        v.nVarcharCapacity = serverMajor < 5 ? 65535 : 2000;
        break;
    case zeDbms::PostgreSQL:
        // In PostgreSQL now() stands still for the whole transaction; timeofday() follows the
        // clock but returns text, hence the cast.
        v.sServerTimeQuery = L"SELECT CAST(timeofday() AS timestamp)";
        v.sNowExpression = L"CAST(timeofday() AS timestamp)";
        v.sStatisticsStatement = L"ANALYZE %s";
        v.bCanSelectForUpdate = true;
        v.nVarcharCapacity = 400000;
        v.nMemoCapacity = 5242880;
        break;
    case zeDbms::SQLite:
        // The defaults fail on SQLite: its own clock expression, no row locks, and the write
        // lock taken by a write that changes nothing. Its driver runs UPDATE ... RETURNING but
        // returns no rows, so the counter reads its value back in the same transaction.
        v.sServerTimeQuery = L"SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
        v.sNowExpression = L"strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
        v.sCommitStatement = L"COMMIT";
        v.sLockStatement = L"DELETE FROM %s WHERE 0=1";
        v.sSelectForUpdate.clear();
        v.sStatisticsStatement = L"ANALYZE %s";
        v.sReturningClause.clear();
        v.bUseReturning = false;
        v.bQueryTimeAfterUpdate = true;
        v.bCanSelectForUpdate = false;
        v.nVarcharCapacity = 400000;
        v.nMemoCapacity = 5242880;
        break;
    default:
        break;
    }
    // Both caps come before the comparison, so raising the memo capacity can't push it past the
    // limit. Oracle with a reported memo precision of 0 ends with 4000 for both.
    v.nMemoCapacity = std::min(v.nMemoCapacity, kDbMaxCapacity);
    v.nVarcharCapacity = std::min(v.nVarcharCapacity, kDbMaxCapacity);
    if (v.nMemoCapacity < v.nVarcharCapacity)
        v.nMemoCapacity = v.nVarcharCapacity;
    return v;
}

// Of the systems above, Oracle and SQL Server set the flag. Oracle takes a quoted name
// case-sensitively, so the spelling must match the one used when the table was created.
std::wstring zSqlName(const zsSqlVariant& variant, const std::wstring& name)
{
    return variant.bQuoteIdentifiers ? L"\"" + name + L"\"" : name;
}

// An unknown kind falls through to the VARCHAR type, as byte blocks do.
std::wstring zSqlColumnType(const zsSqlVariant& v, int kind)
{
    // At least 1, since a driver reporting 0 for an unknown system would otherwise give
    // VARCHAR(0).
    const std::wstring varchar = std::to_wstring(std::max(1, v.nVarcharCapacity));
    switch (kind) {
    case zDBCOL_INTEGER:
        return L"INTEGER";
    case zDBCOL_FLOAT:
        return v.eDbms == zeDbms::Oracle ? L"binary_float" : L"REAL";
    case zDBCOL_DATE:
        switch (v.eDbms) {
        case zeDbms::MSSQLServer:
        case zeDbms::MySQL: return L"DATETIME";
        case zeDbms::Oracle: return L"DATE";
        default: return L"TIMESTAMP";
        }
    case zDBCOL_MEMO:
        switch (v.eDbms) {
        case zeDbms::Oracle: return L"NCLOB";
        case zeDbms::MSSQLServer: return L"NVARCHAR(MAX)";
        case zeDbms::MySQL: return L"LONGTEXT";
        default: return L"TEXT";
        }
    case zDBCOL_VARCHAR:
    case zDBCOL_BLOB:
    default:
        switch (v.eDbms) {
        // The capacity of 4000 set for Oracle thus becomes NVARCHAR2(2000).
        case zeDbms::Oracle: return L"NVARCHAR2(" + std::to_wstring(std::min(v.nVarcharCapacity, 2000)) + L")";
        case zeDbms::MSSQLServer:
            // NVARCHAR takes a length of at most 4000, so the 8000 set for SQL Server selects
            // NVARCHAR(MAX).
            return v.nVarcharCapacity > 4000 ? std::wstring(L"NVARCHAR(MAX)") : L"NVARCHAR(" + varchar + L")";
        case zeDbms::MySQL:
            return v.nVarcharCapacity > 16000 ? std::wstring(L"MEDIUMTEXT") : L"VARCHAR(" + varchar + L")";
        default: return L"VARCHAR(" + varchar + L")";
        }
    }
}

// Oracle's DATE holds whole seconds, so its form drops the fraction. Elsewhere the fraction, in
// nanoseconds, is cut to milliseconds: 123456789 is written as .123.
std::wstring zSqlDateLiteral(const zsSqlVariant& variant, const zsDbTimestamp& t)
{
    wchar_t buffer[96];
    if (variant.eDbms == zeDbms::Oracle)
        std::swprintf(buffer, 96, L"TO_DATE('%04d-%02u-%02u:%02u:%02u:%02u','yyyy/mm/dd:hh24:mi:ss')", t.year,
                      t.month, t.day, t.hour, t.minute, t.second);
    else
        std::swprintf(buffer, 96, L"'%04d-%02u-%02u %02u:%02u:%02u.%03u'", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, t.fraction / 1000000u);
    return buffer;
}

// Scans the pattern and not the result, so a "%s" inside the name isn't expanded again. Any other
// "%" is copied as it stands.
std::wstring zSqlPattern(const std::wstring& pattern, const std::wstring& name)
{
    std::wstring out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's') {
            out += name;
            // Steps over the "s"; the loop's own increment then moves past the pair.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
