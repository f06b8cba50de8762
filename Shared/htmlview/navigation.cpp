/*
 * Sorts addresses by their scheme and turns each into one zeNavigation value. The functions keep
 * no state and open nothing themselves. A navigation goes through zDecideNavigationBeforeCallback
 * first; if that gives zNAV_ASK_OWNER and the owner leaves the link alone,
 * zDecideUnhandledNavigation has the last word. Requests for a new window start at
 * zDecideNewWindow instead.
 */
#include "Shared/htmlview/navigation.h"

#include "quendle/text/strings.h"

std::wstring zURLScheme(const std::wstring& url)
{
    std::wstring scheme;
    for (wchar_t c : url)
    {
        if (c <= 0x20)
            continue;
        if (c == L':')
            return scheme;
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        const bool other = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
        // Digits, "+", "-" and "." count only after a first letter, so "1a:x" and "/a:b" have no
        // scheme, while " ZE\ndra:x" still reads as "zedra".
        if (!letter && !(other && !scheme.empty()))
            return std::wstring();
        scheme += zToLower(c);
    }
    return std::wstring();
}

bool zIsProgramLink(const std::wstring& url)
{
    return zURLScheme(url) == L"zedra";
}

bool zIsOwnPageURL(const std::wstring& url, const std::wstring& ownPage)
{
    if (url == L"about:blank")
        return true;
    if (ownPage.empty())
        return false;
    // The whole-address test comes first, so a longer address with this prefix has a character at
    // ownPage.size(). It must be "#": "p.html#a" is the own page, "p.html2" is not.
    return url == ownPage || (zStrStartsWithW(url, ownPage) && url[ownPage.size()] == L'#');
}

zeNavigation zDecideNavigationBeforeCallback(const std::wstring& url, const std::wstring& ownPage, bool byUser,
                                             bool browserWindow)
{
    if (zIsOwnPageURL(url, ownPage))
        return zNAV_ALLOW;
    const std::wstring scheme = zURLScheme(url);
    if (browserWindow) {
        if (scheme == L"http" || scheme == L"https")
            return zNAV_ALLOW;
        // Web addresses have already returned above, so this refuses the remaining schemes.
        if (!byUser || zIsProgramLink(url))
            return zNAV_VETO;
    }
    if (!byUser)
        return zIsProgramLink(url) ? zNAV_ASK_OWNER : zNAV_VETO;
    if (scheme == L"mailto")
        return zNAV_OPEN_MAILER;
    return zNAV_ASK_OWNER;
}

zeNavigation zDecideUnhandledNavigation(const std::wstring& url, bool browserWindow)
{
    const std::wstring scheme = zURLScheme(url);
    if (scheme == L"http" || scheme == L"https")
        return browserWindow ? zNAV_ALLOW : zNAV_OPEN_BROWSER;
    return zNAV_VETO;
}

zeNavigation zDecideNewWindow(const std::wstring& url, bool byUser, bool browserWindow)
{
    const std::wstring scheme = zURLScheme(url);
    if (browserWindow && (scheme == L"http" || scheme == L"https"))
        return zNAV_ALLOW;
    if (!byUser)
        return zNAV_VETO;
    return scheme == L"mailto" ? zNAV_OPEN_MAILER : zNAV_ASK_OWNER;
}
