/*
 * Takes the links zAppLinkWebAddress accepts and passes their web address to the desktop; the
 * result tells the caller whether the link is dealt with, not whether a browser appeared.
 */
#include "Shared/messages/applink.h"

#include "platform/shellopen.h"
#include "quendle/base/log.h"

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
