/*
 * Turns the page's answer text into a list of value ranges, or rejects it as a whole.
 * zParseStylingQueue cuts the text at commas, zParseStylingItem splits each piece into ID and
 * range, and zReadPageOffset reads the two numbers. Results are handed over only after the last
 * check has passed.
 */
#include "editor/preview/stylingqueue.h"

#include <set>

#include "editor/preview/pageids.h"

namespace
{
// More values than any page selection of one entry view holds: a longer answer is not the page's.
const size_t kMaxItems = 10000;
} // namespace

bool zReadPageOffset(const std::wstring& text, size_t pos, size_t end, size_t& value)
{
    // Nine digits give at most 999999999, which fits even a 32-bit size_t, so the sum below cannot
    // overflow.
    if (end <= pos || end > text.size() || end - pos > 9)
        return false;
    size_t v = 0;
    for (size_t i = pos; i < end; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        v = v * 10 + size_t(text[i] - L'0');
    }
    value = v;
    return true;
}

bool zParseStylingItem(const std::wstring& item, zsStylingItem& out)
{
    // Searching from the end lets the ID itself hold colons.
    const size_t colon = item.rfind(L':');
    if (colon == std::wstring::npos)
        return false;
    const size_t dash = item.rfind(L'-');
    if (dash == std::wstring::npos || dash < colon)
        return false;
    zsPageID pid;
    zsStylingItem parsed;
    parsed.id = item.substr(0, colon);
    if (!zParsePageID(parsed.id, pid) || (pid.eKind != zPAGEID_ATTRIBUTE && pid.eKind != zPAGEID_TEXT))
        return false;
    if (!zReadPageOffset(item, colon + 1, dash, parsed.nStart) || !zReadPageOffset(item, dash + 1, item.size(), parsed.nEnd) ||
        parsed.nStart >= parsed.nEnd)
        return false;
    out = std::move(parsed);
    return true;
}

bool zParseStylingQueue(const std::wstring& answer, std::vector<zsStylingItem>& out)
{
    out.clear();
    if (answer.empty())
        return true;
    std::vector<zsStylingItem> items;
    std::set<std::wstring> seen;
    size_t pos = 0;
    for (;;) {
        const size_t comma = answer.find(L',', pos);
        const std::wstring part = answer.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
        zsStylingItem item;
        // An empty piece, as after a trailing comma, has no colon and so fails the whole answer.
        if (items.size() >= kMaxItems || !zParseStylingItem(part, item) || !seen.insert(item.id).second)
            return false;
        items.push_back(std::move(item));
        if (comma == std::wstring::npos)
            break;
        pos = comma + 1;
    }
    // Items A, B, C come out as C, B, A.
    out.assign(items.rbegin(), items.rend());
    return true;
}
