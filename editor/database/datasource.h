#pragma once
// The data-source text of a database-held dictionary: the ODBC data source and the table prefix
// joined by "|". The data source is a configured DSN, or an SQLite file given by its absolute
// path (connected without a DSN through SQLite's ODBC driver).
#include <string>

struct zsDbConnectInfo;

struct zsODBCDatasource
{
    std::wstring sDsn;     ///< before the first "|" (a "|" at the very start does not count)
    std::wstring sPrefix;  ///< after it; empty when there is none
    bool bHasSeparator = false;
};

/// Splits a data-source text at its first "|" at position 1 or later.
zsODBCDatasource zSplitODBCDatasource(const std::wstring& text);
/// A table prefix a user may give: a letter or "_", then up to 30 letters, digits or "_".
bool zIsValidTablePrefix(const std::wstring& prefix);
/// True when the data source names an SQLite file (an absolute path) rather than a DSN.
bool zIsSQLiteDatasource(const std::wstring& dsn);
/// The connect info of a data source (user and password left empty). False, with the reason,
/// for an SQLite path holding "|", ";", "{" or "}" (they would change the connection text) or an
/// empty data source.
bool zODBCConnectInfo(const std::wstring& dsn, zsDbConnectInfo& info, std::wstring& error);
/// The SQLite file offered for a document: beside its file (same name, ".sqlite"), else
/// `folder`/`title`.sqlite.
std::wstring zDefaultSQLiteFile(const std::wstring& documentPath, const std::wstring& folder,
                                const std::wstring& title);
