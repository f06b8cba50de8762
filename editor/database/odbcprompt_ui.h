#pragma once
// The prompt for the data source and table prefix of a database-held dictionary, and the prompt
// for a data source's database user name and password, and the dictionary user's log-on.
#include <string>

class wxWindow;
class zcProgress;

/// Asks for the data source (a DSN, or an SQLite file, offered as `defaultSQLiteFile` when no DSN
/// is configured and none was used before) and the table prefix; true with "DSN|prefix" in
/// `datasource`. Cancel, or an empty prefix, gives false; a prefix that is not an identifier and an
/// SQLite path holding "|", ";", "{" or "}" are refused with a message. The confirmed values are
/// offered the next time ("/ODBC" "LastDatasource", "LastPrefix").
bool zAskODBCDatasource(wxWindow* parent, const std::wstring& defaultSQLiteFile, std::wstring& datasource);

/// Asks for a database user name and password (the credentials prompt of zcODBC); false on
/// Cancel.
bool zAskODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password);

/// The dictionary user's log-on dialog of an opened database (the name pre-filled); false when
/// cancelled. Installed with zSetODBCLogonPrompt.
bool zAskODBCLogon(std::wstring& name, std::wstring& password);

/// The reconnect window of a lost database connection: a progress window with the time waited
/// and an abort button, kept open from the first call until `waited` is -1; false once the user
/// aborts. Installed with zSetODBCReconnectWait.
bool zShowODBCReconnectWait(int waited);

/// The progress window of a batched entry load, with Cancel. Installed with zSetODBCLoadProgress.
zcProgress* zNewODBCLoadProgress();
