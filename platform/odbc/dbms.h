#pragma once
// The database systems a connection can report, with the codes the SQL variants are keyed by.
#include <string>

enum class zeDbms : int {
    Unknown = 0,
    Oracle = 1,
    SybaseASA = 2,
    SybaseASE = 3,
    MSSQLServer = 4,
    MySQL = 5,
    PostgreSQL = 6,
    Access = 7,
    DBase = 8,
    Informix = 9,
    Virtuoso = 10,
    DB2 = 11,
    Interbase = 12,
    Pervasive = 13,
    XBase = 14,
    Firebird = 15,
    SQLite = 16,
};

/// The system named by a driver's SQL_DBMS_NAME text (case-insensitive); Unknown when none fits.
zeDbms zDbmsFromName(const std::wstring& dbmsName);
/// The system's display name ("PostgreSQL", "Microsoft SQL Server", ...); "Unknown" otherwise.
const wchar_t* zDbmsDisplayName(zeDbms dbms);
/// The leading number of a version text ("15.0004", "08.00.2039", "3.40.1"); 0 when none.
int zVersionMajor(const std::wstring& versionText);
