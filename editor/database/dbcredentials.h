#pragma once
// The database user name and password of an ODBC data source: the name in the settings (group
// of the data source, "/User" "ODBCUsername"), the password in a file only the user can read
// (never in the configuration file, never logged).
#include <string>

/// The stored name and password; both empty when none are stored.
void zLoadODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password);
/// Stores them (the password file atomically, mode 0600); false when the file cannot be written.
bool zStoreODBCCredentials(const std::wstring& dsn, const std::wstring& user, const std::wstring& password);
/// The password file of a data source.
std::wstring zODBCPasswordPath(const std::wstring& dsn);
