/*
 * Turns the free text a driver reports about its server into a zeDbms code and a major version
 * number, and a code back into a name for display. The name is lowered once and run through a
 * chain of tests in which the first match wins, so order matters for a text that fits several. No
 * state is kept, and text that fits nothing gives Unknown or 0 instead of an error.
 */
#include "platform/odbc/dbms.h"

#include <cwctype>

namespace {

std::wstring Lower(const std::wstring& s)
{
    std::wstring out = s;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

bool Has(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

}  // namespace

zeDbms zDbmsFromName(const std::wstring& dbmsName)
{
    const std::wstring n = Lower(dbmsName);
    if (Has(n, L"oracle"))
        return zeDbms::Oracle;
    if (Has(n, L"adaptive server anywhere") || Has(n, L"sql anywhere"))
        return zeDbms::SybaseASA;
    if (Has(n, L"adaptive server enterprise"))
        return zeDbms::SybaseASE;
    // The bare "sql server" must be the whole name, while the other tests accept a part of it. A
    // longer name that merely contains those words falls through to the later tests.
    if (Has(n, L"microsoft sql server") || n == L"sql server")
        return zeDbms::MSSQLServer;
    if (Has(n, L"mysql") || Has(n, L"mariadb"))
        return zeDbms::MySQL;
    if (Has(n, L"postgres"))
        return zeDbms::PostgreSQL;
    if (Has(n, L"access"))
        return zeDbms::Access;
    if (Has(n, L"dbase"))
        return zeDbms::DBase;
    if (Has(n, L"informix"))
        return zeDbms::Informix;
    if (Has(n, L"virtuoso"))
        return zeDbms::Virtuoso;
    if (Has(n, L"db2"))
        return zeDbms::DB2;
    if (Has(n, L"interbase"))
        return zeDbms::Interbase;
    if (Has(n, L"pervasive"))
        return zeDbms::Pervasive;
    if (Has(n, L"xbase"))
        return zeDbms::XBase;
    if (Has(n, L"firebird"))
        return zeDbms::Firebird;
    if (Has(n, L"sqlite"))
        return zeDbms::SQLite;
    return zeDbms::Unknown;
}

const wchar_t* zDbmsDisplayName(zeDbms dbms)
{
    switch (dbms) {
    case zeDbms::Oracle: return L"Oracle";
    case zeDbms::SybaseASA: return L"Adaptive Server Anywhere";
    case zeDbms::SybaseASE: return L"Adaptive Server Enterprise";
    case zeDbms::MSSQLServer: return L"Microsoft SQL Server";
    case zeDbms::MySQL: return L"MySQL";
    case zeDbms::PostgreSQL: return L"PostgreSQL";
    case zeDbms::Access: return L"Microsoft Access";
    case zeDbms::DBase: return L"DBASE";
    case zeDbms::Informix: return L"Informix";
    case zeDbms::Virtuoso: return L"Virtuoso";
    case zeDbms::DB2: return L"DB2";
    case zeDbms::Interbase: return L"Interbase";
    case zeDbms::Pervasive: return L"Pervasive SQL";
    case zeDbms::XBase: return L"XBASE Sequiter";
    case zeDbms::Firebird: return L"Firebird";
    case zeDbms::SQLite: return L"SQLite";
    default: return L"Unknown";
    }
}

int zVersionMajor(const std::wstring& versionText)
{
    size_t i = 0;
    while (i < versionText.size() && !std::iswdigit(versionText[i]))
        ++i;
    int value = 0;
    bool any = false;
    // The limit is tested before each step, so the value stays below 1000000 and cannot overflow:
    // "1234567" stops at 123456. Leading zeros do no harm, "08.00.2039" gives 8, and the first
    // character that is no digit ends the number.
    for (; i < versionText.size() && std::iswdigit(versionText[i]) && value < 100000; ++i) {
        value = value * 10 + (versionText[i] - L'0');
        any = true;
    }
    return any ? value : 0;
}
