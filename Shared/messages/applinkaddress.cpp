// The address of an "openlink" program link, apart from the opener so that the link policy of the
// views (and its fuzzer) can use it without the desktop.
#include "Shared/messages/applink.h"

#include "quendle/text/escape.h"
#include "quendle/text/strings.h"

namespace
{
const std::wstring kOpenLink = L"zedra://openlink:";

/// A host as a bare "openlink" may give it: letters, digits, "-" and "." only.
bool IsPlainHost(const std::wstring& host)
{
    if (host.empty())
        return false;
    for (wchar_t c : host)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'))
            return false;
    return host[0] != L'-' && host[0] != L'.';
}
} // namespace

std::wstring zAppLinkWebAddress(const std::wstring& link)
{
    if (!zStrStartsWithW(link, kOpenLink))
        return std::wstring();
    const std::wstring rest = link.substr(kOpenLink.size());
    if (rest.empty())
        return std::wstring();
    // The new-version page keeps the address's own scheme after the prefix, so a secure address
    // stays secure; a bare host and path is a web address as well.
    const std::wstring lower = zStrToLower(rest.substr(0, 8));
    std::wstring address;
    if (zStrStartsWithW(lower, L"http://") || zStrStartsWithW(lower, L"https://"))
        address = rest;
    else if (IsPlainHost(rest.substr(0, rest.find_first_of(L"/?#"))))
        address = L"http://" + rest;
    return zIsWebAddress(address) ? address : std::wstring();
}
