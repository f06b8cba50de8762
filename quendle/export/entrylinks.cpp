/*
 * Writes and parses the links that select a dictionary entry by ID or by search text. The reader
 * peels off the scheme, one trailing slash and the kind letter, and fills the result only once the
 * rest has proved valid.
 */
#include "quendle/export/entrylinks.h"

#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

#include <climits>

namespace
{
constexpr std::wstring_view kScheme = L"zedra://";

bool StartsWith(std::wstring_view text, std::wstring_view part)
{
    return text.substr(0, part.size()) == part;
}
} // namespace

std::string zEntryLinkURL(unsigned id)
{
    return "zedra://L:" + std::to_string(id) + "/";
}

std::string zEntrySearchLinkURL(std::wstring_view text)
{
    return "zedra://A:" + zURLEscape(text) + "/";
}

zsEntryLink zReadEntryLink(std::wstring_view url)
{
    zsEntryLink link;
    if (!StartsWith(url, kScheme))
        return link;
    std::wstring_view rest = url.substr(kScheme.size());
    if (!rest.empty() && rest.back() == L'/')
        rest.remove_suffix(1);
    if (StartsWith(rest, L"A:")) {
        // The slash was removed before unescaping, so an escaped slash at the end of the text
        // survives.
        const std::wstring text = zURLUnescape(zToUTF8(std::wstring(rest.substr(2))));
        if (!text.empty()) {
            link.eKind = zENTRYLINK_SEARCH;
            link.sSearch = text;
        }
        return link;
    }
    if (rest.empty() || rest[0] != L'L')
        return link;
    rest.remove_prefix(StartsWith(rest, L"L:") ? 2 : 1);
    if (rest.empty())
        return link;
    unsigned long long id = 0;
    for (wchar_t c : rest) {
        if (c < L'0' || c > L'9')
            return link;
        id = id * 10 + static_cast<unsigned>(c - L'0');
        // Checked after each digit, so the 64-bit value cannot wrap however long the digits run:
        // 4294967296 stops here where unsigned has 32 bits.
        if (id > UINT_MAX)
            return link;
    }
    if (id == 0)
        return link;
    link.eKind = zENTRYLINK_ID;
    link.nID = static_cast<unsigned>(id);
    return link;
}
