/*
 * Keeps the logon data of an ODBC data source in two places: the user name goes through the
 * options, the password into a secret file. Loading and storing both build their settings group
 * and file path from the same data source string, so they meet only when given the same `dsn`.
 */
#include "editor/database/dbcredentials.h"

#include <algorithm>

#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "platform/secretfile.h"
#include "quendle/text/utf.h"

std::wstring zODBCPasswordPath(const std::wstring& dsn)
{
    // The last part of the data source's settings group: safe characters and a hash.
    std::wstring group = zPerDatasourceSettingsPath(dsn);
    // With no slash, `rfind` gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    group = group.substr(group.rfind(L'/') + 1);
    return zFromUTF8(zSecretFilePath("odbc-" + zToUTF8(group)));
}

void zLoadODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password)
{
    // Clearing first means the early return below leaves an empty password, not the caller's old
    // one.
    user.clear();
    password.clear();
    user = zGetOptions()->GetString(zPerDatasourceSettingsPath(dsn) + L"/User", L"ODBCUsername", L"");
    const std::string path = zToUTF8(zODBCPasswordPath(dsn));
    if (path.empty())
        return;
    std::string bytes;
    zReadSecretFile(path, bytes);
    password = zFromUTF8(bytes);
    std::fill(bytes.begin(), bytes.end(), 'D');
}

bool zStoreODBCCredentials(const std::wstring& dsn, const std::wstring& user, const std::wstring& password)
{
    zcOptions* options = zGetOptions();
    const std::wstring group = zPerDatasourceSettingsPath(dsn) + L"/User";
    options->AddProperty(zTYPE_STRING, group, L"ODBCUsername", L"");
    options->SetProperty(zTYPE_STRING, group, L"ODBCUsername", user);
    const std::string path = zToUTF8(zODBCPasswordPath(dsn));
    // The user name is already set by now; false speaks only for the password.
    if (path.empty())
        return false;
    std::string bytes = zToUTF8(password);
    const bool written = zWriteSecretFile(path, bytes);
    std::fill(bytes.begin(), bytes.end(), 'D');
    return written;
}
