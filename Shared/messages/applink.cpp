#include "Shared/messages/applink.h"

#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/text/strings.h"

namespace
{
const std::wstring kOpenLink = L"zedra://openlink:";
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
    if (zStrStartsWithW(lower, L"http://") || zStrStartsWithW(lower, L"https://"))
        return rest;
    return L"http://" + rest;
}

bool zHandleAppLink(const std::wstring& link)
{
    const std::wstring address = zAppLinkWebAddress(link);
    if (address.empty())
        return false;
    moLog(L"Opening link in the browser: %ls", address.c_str());
    if (!zShellExecuteW(address))
        moLogError("The desktop's link opener could not be started");
    return true;
}
