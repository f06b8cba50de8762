/*
 * Converts between stored option values and what the dialog's controls show, without touching a
 * window or any option itself. Lists are built here together with the index that belongs to them,
 * and a chosen index or entry is turned back into a value by the matching function, so each pair
 * must change together.
 */
#include "editor/settings/optionsmodel.h"

#include "quendle/text/strings.h"

#include <algorithm>

bool zParseBackupIntervalMinutes(const std::wstring& text, uint32_t& seconds)
{
    const std::wstring digits = zStrTrimmed(text);
    // Six digits keep the sum at 999999 or less, so it cannot overflow before the range check.
    // Leading zeros count: "000005" is read as 5, but "0000005" is refused.
    if (digits.empty() || digits.size() > 6)
        return false;
    long minutes = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return false;
        minutes = minutes * 10 + (c - L'0');
    }
    if (minutes < kMinBackupIntervalMinutes || minutes > kMaxBackupIntervalMinutes)
        return false;
    seconds = static_cast<uint32_t>(minutes * 60);
    return true;
}

std::wstring zBackupIntervalText(uint32_t seconds)
{
    // Whole division drops odd seconds: 90 is shown as 1.
    return std::to_wstring(seconds / 60);
}

zsCatalogueChoice zBuildCatalogueChoice(const std::vector<std::wstring>& programCatalogues,
                                        const std::set<std::wstring>& userCatalogues,
                                        const std::wstring& current)
{
    zsCatalogueChoice choice;
    choice.asItems = programCatalogues;
    choice.nProgramCatalogues = programCatalogues.size();
    choice.asItems.insert(choice.asItems.end(), userCatalogues.begin(), userCatalogues.end());
    for (size_t i = 0; i < choice.asItems.size(); ++i)
        if (current.empty() ? i < choice.nProgramCatalogues && zStrToLower(choice.asItems[i]) == L"english"
                            : choice.asItems[i] == current)
            choice.nSelected = static_cast<int>(i);
    return choice;
}

bool zSameCatalogue(const std::wstring& a, const std::wstring& b)
{
    auto english = [](const std::wstring& name) { return name.empty() || zStrToLower(name) == L"english"; };
    return a == b || (english(a) && english(b));
}

std::wstring zCatalogueOfChoice(const zsCatalogueChoice& choice, int item)
{
    if (item < 0 || static_cast<size_t>(item) >= choice.asItems.size())
        return L"";
    return choice.asItems[static_cast<size_t>(item)];
}

std::vector<zsFontListRow> zBuildFontListRows(const std::vector<SUIConfigItem>& items)
{
    std::vector<zsFontListRow> rows;
    std::vector<std::wstring> groups;
    // The first pass emits the ungrouped items and only notes the group names; the second emits
    // the groups. Items A, B in group G, and C give the rows A, C, G and the indented B, with
    // nItem 0, 2, -1 and 1. Rows and items thus differ in order, and nItem is the way back.
    for (size_t i = 0; i < items.size(); ++i) {
        const std::wstring& group = items[i].sCategory;
        if (group.empty())
            rows.push_back({items[i].sName, static_cast<int>(i)});
        else if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    for (const std::wstring& group : groups) {
        rows.push_back({group, -1});
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].sCategory == group)
                rows.push_back({L"    " + items[i].sName, static_cast<int>(i)});
    }
    return rows;
}

namespace
{
constexpr int kSmallestSize = 6;
constexpr int kLargestSize = 24;
} // namespace

const std::vector<std::wstring>& zFontSizeEntries()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::wstring> entries = [] {
        std::vector<std::wstring> e{L""};
        for (int size = kSmallestSize; size <= kLargestSize; ++size)
            e.push_back(std::to_wstring(size));
        return e;
    }();
    return entries;
}

int zFontSizeEntryIndex(float size)
{
    if (size < 1)
        return 0;
    // The upper bound is 25, so that 24.9 still shows as 24, while 5.5 gets no entry.
    if (size < kSmallestSize || size >= kLargestSize + 1)
        return -1;
    // Entry 0 is the empty one and entry 1 is "6", so 10.5 gives 1 + 10 - 6 = 5, the entry "10".
    return 1 + static_cast<int>(size) - kSmallestSize;
}

// The empty entry skips the loop and gives 0; a single character other than a digit also makes the
// whole result 0.
float zFontSizeOfEntry(const std::wstring& entry)
{
    int size = 0;
    for (wchar_t c : entry) {
        if (c < L'0' || c > L'9')
            return 0;
        size = size * 10 + (c - L'0');
    }
    return static_cast<float>(size);
}

int zFontFaceEntryIndex(const std::wstring& face, const std::vector<std::wstring>& faces)
{
    if (face.empty())
        return 0;
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i] == face)
            return 1 + static_cast<int>(i);
    return -1;
}
