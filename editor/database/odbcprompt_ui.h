#pragma once
// The prompt for the data source and table prefix of a database-held dictionary, and the prompt
// for a data source's database user name and password.
#include <string>

class wxWindow;

/// Asks for the data source (a DSN, or an SQLite file, offered as `defaultSQLiteFile` when no DSN
/// is configured and none was used before) and the table prefix; true with "DSN|prefix" in
/// `datasource`. Cancel, or an empty prefix, gives false; a prefix that is not an identifier and an
/// SQLite path holding "|", ";", "{" or "}" are refused with a message. The confirmed values are
/// offered the next time ("/ODBC" "LastDatasource", "LastPrefix").
bool zAskODBCDatasource(wxWindow* parent, const std::wstring& defaultSQLiteFile, std::wstring& datasource);

/// Asks for a database user name and password (the credentials prompt of zcODBC); false on
/// Cancel.
bool zAskODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password);
