/*
 * Link strings of the results page become a kind plus indexes, which are later resolved against
 * the match list. Parsing checks only the form of a number; whether that hit or line exists is
 * decided when its text is looked up.
 */
#include "editor/search/multidoclinks.h"

#include <algorithm>

#include "quendle/text/strings.h"

namespace
{
/// A decimal index: digits only, within int; -1 otherwise.
int ReadIndex(const std::wstring& text)
{
    // Nine digits at most keep the value at 999999999 or less, so the conversion cannot overflow a
    // 32-bit int; "1234567890" gives -1.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return -1;
    return zStringToInt(text);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

zsMultiDocLink zParseMultiDocLink(const std::wstring& target)
{
    zsMultiDocLink link;
    std::wstring text = target;
    if (StartsWith(text, L"zedra://"))
        text = text.substr(8);
    if (StartsWith(text, L"TEXT_COMMAND_MENU_SEARCHSTRING/")) {
        link.eKind = zsMultiDocLink::SEARCH_TEXT;
    } else if (StartsWith(text, L"TEXT_COMMAND_MENU/")) {
        link.eKind = zsMultiDocLink::TEXT_MENU;
        const std::wstring rest = text.substr(18);
        const size_t slash = rest.find(L'/');
        link.nResult = ReadIndex(rest.substr(0, slash));
        if (slash != std::wstring::npos)
            link.nLine = ReadIndex(rest.substr(slash + 1));
    } else if (StartsWith(text, L"MULTIDOC_CREATE_ENTRY_ALL_LINES/")) {
        link.eKind = zsMultiDocLink::CREATE_ENTRY;
        link.nResult = ReadIndex(text.substr(32));
    } else if (StartsWith(text, L"COMMANDS_HEX/")) {
        link.eKind = zsMultiDocLink::COMMAND;
    }
    return link;
}

std::wstring zMultiDocLinkText(const zsMultiDocLink& link, const std::vector<zsMatchInfo>& matches)
{
    if (link.nResult < 0 || static_cast<size_t>(link.nResult) >= matches.size())
        return std::wstring();
    const zsMatchInfo& m = matches[static_cast<size_t>(link.nResult)];
    if (link.nLine >= 0 && static_cast<size_t>(link.nLine) < m.aLines.size())
        return m.aLines[static_cast<size_t>(link.nLine)].sText;
    return m.sText;
}
