/*
 * Turns the data-source text of a document into ODBC connect details and proposes an SQLite file
 * name. The text is split first; only the data source without its prefix is meant for
 * zODBCConnectInfo, which tells a file from a DSN by the leading slash. The functions share no
 * state.
 */
#include "editor/database/datasource.h"

#include <filesystem>

#include "platform/odbc/dbconnection.h"

zsODBCDatasource zSplitODBCDatasource(const std::wstring& text)
{
    zsODBCDatasource out;
    // Searching from position 1 leaves a leading bar in the DSN. "dict|zd_" gives "dict" and
    // "zd_"; "a|b|c" gives the prefix "b|c", which zIsValidTablePrefix refuses.
    const size_t bar = text.find(L'|', 1);
    if (bar == std::wstring::npos || text.empty()) {
        out.sDsn = text;
        return out;
    }
    out.sDsn = text.substr(0, bar);
    out.sPrefix = text.substr(bar + 1);
    out.bHasSeparator = true;
    return out;
}

bool zIsValidTablePrefix(const std::wstring& prefix)
{
    if (prefix.empty() || prefix.size() > 31)
        return false;
    auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
    if (!letter(prefix[0]))
        return false;
    for (wchar_t c : prefix)
        if (!letter(c) && !(c >= L'0' && c <= L'9'))
            return false;
    return true;
}

bool zIsSQLiteDatasource(const std::wstring& dsn) { return !dsn.empty() && dsn[0] == L'/'; }

bool zODBCConnectInfo(const std::wstring& dsn, zsDbConnectInfo& info, std::wstring& error)
{
    // Reset first, so a refused data source leaves no earlier details behind.
    info = zsDbConnectInfo{};
    if (dsn.empty()) {
        error = L"No ODBC data source was given.";
        return false;
    }
    if (!zIsSQLiteDatasource(dsn)) {
        info.sDsn = dsn;
        return true;
    }
    if (dsn.find_first_of(L"|;{}") != std::wstring::npos || dsn.find(L'\0') != std::wstring::npos) {
        error = L"The SQLite file name must not contain \"|\", \";\", \"{\" or \"}\": " + dsn;
        return false;
    }
    // A writer waits up to ten seconds for another one before it gives up.
    info.sConnectionText = L"DRIVER=SQLite3;Database=" + dsn + L";Timeout=10000";
    return true;
}

std::wstring zDefaultSQLiteFile(const std::wstring& documentPath, const std::wstring& folder,
                                const std::wstring& title)
{
    if (!documentPath.empty() && documentPath[0] == L'/') {
        std::filesystem::path p(documentPath);
        return p.replace_extension(L".sqlite").wstring();
    }
    std::wstring name = title.empty() ? L"dictionary" : title;
    // Bars, semicolons and braces would be refused by zODBCConnectInfo, and a slash would add a
    // folder level: "French/English" becomes "French_English.sqlite".
    for (wchar_t& c : name)
        if (c == L'/' || c == L'|' || c == L';' || c == L'{' || c == L'}')
            c = L'_';
    return (std::filesystem::path(folder) / (name + L".sqlite")).wstring();
}
