/*
 * Converts between comma-separated text and integers, and uses that form to save and restore the
 * privileges a user lacks. Reading is lenient: bad entries are dropped without a report, so
 * "5,,x,7," yields 5 and 7.
 */
#include "editor/database/intlists.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "quendle/model/user.h"

std::vector<int> zParseIntList(const std::wstring& text)
{
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos)
            comma = text.size();
        const std::wstring token = text.substr(start, comma - start);
        start = comma + 1;
        // An empty token would pass the checks below, because wcstol stops at its terminator, and
        // would add a false 0.
        if (token.empty())
            continue;
        wchar_t* end = nullptr;
        errno = 0;
        const long value = std::wcstol(token.c_str(), &end, 10);
        // Rejects trailing characters as in "12a" and numbers beyond int, which a 64-bit long
        // would still hold.
        if (errno == 0 && end && *end == L'\0' && value >= INT_MIN && value <= INT_MAX)
            out.push_back(static_cast<int>(value));
    }
    return out;
}

std::wstring zFormatIntList(const std::vector<int>& numbers)
{
    std::wstring out;
    for (int n : numbers)
        out += (out.empty() ? L"" : L",") + std::to_wstring(n);
    return out;
}

std::wstring zGetDeniedPrivilegesList(zcDocument*, const zcUser* user)
{
    std::vector<int> denied;
    // A null user gives an empty list, the same as a user who is denied nothing.
    for (unsigned p = 0; user && p < zcUserManager::GetNumPrivilegeTypes(); ++p) {
        int id = 0;
        std::wstring name;
        if (zcUserManager::GetPrivilegeType(p, id, name) && !user->HasPrivilege(id))
            denied.push_back(id);
    }
    return zFormatIntList(denied);
}

void zSetDeniedPrivileges(zcUser* user, const std::wstring* denied)
{
    if (!user)
        return;
    // Granting everything first makes the list the complete state: an earlier denial that it does
    // not name is lifted.
    user->SetAllPrivileges();
    // Null means there is no list and removes every privilege, while a list without numbers leaves
    // them all granted.
    if (!denied) {
        for (unsigned p = 0; p < zcUserManager::GetNumPrivilegeTypes(); ++p) {
            int id = 0;
            std::wstring name;
            if (zcUserManager::GetPrivilegeType(p, id, name))
                user->RemovePrivilege(id);
        }
        return;
    }
    for (int id : zParseIntList(*denied))
        user->RemovePrivilege(id);
}
