#pragma once
// The SQL that differs between database systems: server time, locks, statistics, the counter's
// returning clause, identifier quoting, index switches, column capacities, column types and the
// date literal. Filled from what the connection reports; pure text, so every system's statements
// can be checked without its server.
#include <string>

#include "platform/odbc/dbms.h"
#include "platform/odbc/dbvalue.h"

/// Column kinds of the table layer.
enum : int {
    zDBCOL_VARCHAR = 1,
    zDBCOL_INTEGER = 2,
    zDBCOL_FLOAT = 3,
    zDBCOL_DATE = 4,
    zDBCOL_BLOB = 5,  ///< byte blocks as hexadecimal text; stored like VARCHAR
    zDBCOL_MEMO = 6,
};

struct zsSqlVariant
{
    zeDbms eDbms = zeDbms::Unknown;
    std::wstring sUnicodePrefix;
    std::wstring sSelectForUpdate = L"FOR UPDATE";
    std::wstring sServerTimeQuery = L"SELECT Now()";
    std::wstring sNowExpression = L"Now()";
    std::wstring sCommitStatement = L"COMMIT WORK";
    /// "%s" stands for the table's name.
    std::wstring sLockStatement = L"LOCK TABLE %s IN EXCLUSIVE MODE";
    std::wstring sUnlockStatement;
    std::wstring sTextCastPrefix, sTextCastSuffix;
    std::wstring sStatisticsStatement;
    /// "%s" stands for the column; empty when the system has none.
    std::wstring sReturningClause = L"RETURNING %s";
    bool bCanSelectForUpdate = false;
    bool bQuoteIdentifiers = false;
    bool bIndexPrefixes = false;
    bool bIndexVarchar = true;
    bool bIndexMemo = true;
    bool bUseReturning = true;
    /// The server's time has to be asked after every successful update (no returning clause).
    bool bQueryTimeAfterUpdate = false;
    int nVarcharCapacity = 0;
    int nMemoCapacity = 0;
    int nIndexPrefixLength = 20;
};

/// Upper bound of both capacities, in characters.
constexpr int kDbMaxCapacity = 500000;

/// The variant of a system: `serverMajor` is the server's major version, the precisions are what
/// the driver reports for its VARCHAR and long-text types, `driverCanSelectForUpdate` what it
/// reports of row locks (used by the systems without values of their own).
zsSqlVariant zSqlVariantFor(zeDbms dbms, int serverMajor, int varcharPrecision, int memoPrecision,
                            bool driverCanSelectForUpdate);

/// A table or column name as written in statements (double-quoted where the system quotes).
std::wstring zSqlName(const zsSqlVariant& variant, const std::wstring& name);
/// The SQL type of a column kind on the system.
std::wstring zSqlColumnType(const zsSqlVariant& variant, int kind);
/// The SQL date literal of a local time: 'YYYY-MM-DD HH:MM:SS.mmm', or Oracle's TO_DATE form.
std::wstring zSqlDateLiteral(const zsSqlVariant& variant, const zsDbTimestamp& localTime);
/// "%s" in a pattern replaced by `name` (every occurrence).
std::wstring zSqlPattern(const std::wstring& pattern, const std::wstring& name);
