/*
 * Cuts platform variants off labels, doubles and restores ampersands, tests prefixes and sorts out
 * keys that type nothing. Menu labels go through three patterns in turn, button and message texts
 * through the last one only.
 */
#include "Shared/text/menulabel.h"

#include "quendle/text/strings.h"

#include <wx/defs.h>

#include <regex>

namespace
{
// The patterns are matched against the whole label; "." does not cross line ends, which labels
// do not carry.
const std::wregex& LabelMacAccel()
{
    // Compiled once, on first use. The text after "/mac/" must hold exactly one tab, with
    // something on both sides of it.
    static const std::wregex re(L"^(.+)/mac/[^\\t]+\\t[^\\t]+$");
    return re;
}
const std::wregex& AccelMac()
{
    static const std::wregex re(L"^([^\\t]*)\\t(.*)/mac/(.*)$");
    return re;
}
const std::wregex& AnyMac()
{
    static const std::wregex re(L"^(.*)/mac/(.*)$");
    return re;
}
} // namespace

std::wstring EscapeMenuString(const std::wstring& text)
{
    return zStrReplace(text, L"&", L"&&");
}

std::wstring UnEscapeMenuString(const std::wstring& text)
{
    // A single "&" stays as it is.
    return zStrReplace(text, L"&&", L"&");
}

std::wstring ProcessMenuString(const std::wstring& label)
{
    std::wsmatch m;
    // Has to be tried first: "A/mac/B", a tab and "C/mac/D" gives "A" here, but either of the
    // other patterns would keep "A/mac/B", the tab and "C".
    if (std::regex_match(label, m, LabelMacAccel()))
        return m.str(1);
    if (std::regex_match(label, m, AccelMac()))
        return m.str(1) + L"\t" + m.str(2);
    if (std::regex_match(label, m, AnyMac()))
        return m.str(1);
    return label;
}

std::wstring ProcessMultiPlatformStringGeneric(const std::wstring& text)
{
    std::wsmatch m;
    // A text that begins with its only "/mac/" gives an empty string.
    if (std::regex_match(text, m, AnyMac()))
        return m.str(1);
    return text;
}

std::wstring ProcessButtonString(const std::wstring& text)
{
    return ProcessMultiPlatformStringGeneric(text);
}

std::wstring ProcessMessageBoxString(const std::wstring& text)
{
    return ProcessMultiPlatformStringGeneric(text);
}

bool zStartsWith(const wchar_t* text, const wchar_t* prefix)
{
    // Tested before the prefix, so two null pointers give false.
    if (!text)
        return false;
    if (!prefix)
        return true;
    return zStrStartsWithW(text, prefix);
}

bool zIsNonTypingKey(int keyCode)
{
    switch (keyCode)
    {
    case WXK_TAB:
    case WXK_START:
    case WXK_CONTROL:
    case WXK_MENU:
    case WXK_PAUSE:
    case WXK_END:
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_SELECT:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
        return true;
    // A key code not listed counts as typing, so further keys have to be added above.
    default:
        return false;
    }
}
