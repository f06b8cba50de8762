/*
 * Turns raw toolbar and menu input into bounded values: search parts, tab and menu labels, and
 * control sizes. The functions work from their arguments and the header's constants alone and keep
 * no state between calls.
 */
#include "corpus/shell/searchtabs.h"

#include <algorithm>

#include "quendle/text/strings.h"

zsSearchSplit zSplitSearchText(const std::wstring& text, size_t heldSearches)
{
    zsSearchSplit split;
    const std::wstring cut = text.substr(0, kMaxSearchTextChars);
    if (cut.empty())
        return split;
    size_t start = 0;
    for (;;)
    {
        const size_t hash = cut.find(L'#', start);
        const std::wstring part = cut.substr(start, hash == std::wstring::npos ? std::wstring::npos : hash - start);
        ++split.partCount;
        if (!part.empty())
        {
            // With 298 searches held, "a##b#c" starts a and b, leaves out c and counts four parts.
            if (heldSearches + split.queries.size() < kMaxHeldSearches)
                split.queries.push_back(part);
            else
                split.leftOut.push_back(part);
        }
        // A text ending in "#" yields one last empty part: start then equals the length, which
        // find and substr both accept.
        if (hash == std::wstring::npos)
            break;
        start = hash + 1;
    }
    return split;
}

std::wstring zSearchTabLabel(const std::wstring& name, size_t index)
{
    std::wstring label = name.size() > 39 ? name.substr(0, 37) + L"..." : name;
    if (label.empty())
        label = L"-";
    // Doubled after the cut, so the cut cannot split a pair and the limit counts the name's own
    // characters.
    label = zStrReplace(label, L"&", L"&&");
    if (index + 1 <= 10)
        label += L" (Alt+F" + std::to_wstring(index + 1) + L")";
    return label;
}

std::optional<std::wstring> zToolsPluginLabel(const std::wstring& name, int listed)
{
    if (listed < 0 || listed >= kMaxToolsMenuPlugins)
        return std::nullopt;
    std::wstring prefix;
    if (listed < 9)
        prefix = L"&" + std::to_wstring(listed + 1) + L". ";
    else if (listed == 9)
        prefix = L"&0. ";
    return prefix + zStrReplace(name, L"&", L"&&");
}

zsSearchBoxSize zSearchBoxSizes(int width, int height)
{
    const int w = std::clamp(width, 120, 1400);
    int h = height;
    if (h >= 0 && h < 12)
        h = 12;
    else if (h > 100)
        h = 100;
    return {std::min(w, 200), w / 2, h};
}
