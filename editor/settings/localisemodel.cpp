/*
 * Works on catalogue indices instead of copies of the entries: the filter yields a vector of
 * indices, the sort reorders it, and a row lookup searches it. These indices hold only while the
 * catalogue keeps its entries in place. Applying translations goes by key instead, from one engine
 * into another.
 */
#include "editor/settings/localisemodel.h"

#include "quendle/loc/locengine.h"
#include "quendle/text/strings.h"

#include <algorithm>

// For display only: a backslash already in the text is not doubled, so the raw text cannot be
// rebuilt from the result.
std::wstring zMakeLocListText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\t')
            out += L"\\t";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

namespace
{
const std::wstring& ColumnText(const zsLocString& entry, int column)
{
    if (column == LOCCOL_KEY)
        return entry.sKeyW;
    if (column == LOCCOL_ORIGINAL)
        return entry.sOriginal;
    return entry.sTranslation;
}

/// The UTF-16 code units of a wide string (wchar_t is 32 bits here).
std::u16string Units(const std::wstring& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        const auto cp = static_cast<char32_t>(c);
        // Above 0xFFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, giving 0xD83D
        // and 0xDE00. It therefore sorts before U+FF01, which comparing the wchar_t values would
        // reverse.
        if (cp > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else
            units += static_cast<char16_t>(cp);
    }
    return units;
}
} // namespace

int zCompareLocEntries(const zcLocalisationEngine& catalogue, size_t a, size_t b, int column)
{
    const std::u16string x = Units(ColumnText(catalogue.GetLocString(a), column));
    const std::u16string y = Units(ColumnText(catalogue.GetLocString(b), column));
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::vector<size_t> zFilterLocEntries(const zcLocalisationEngine& catalogue, const std::wstring& filter)
{
    std::vector<size_t> shown;
    const size_t n = catalogue.GetNumLocStrings();
    shown.reserve(filter.empty() ? n : 64);
    for (size_t i = 0; i < n; ++i) {
        const zsLocString& e = catalogue.GetLocString(i);
        if (filter.empty() || zStrContainsW(e.sKeyW, filter) || zStrContainsW(e.sOriginal, filter) ||
            zStrContainsW(e.sTranslation, filter))
            shown.push_back(i);
    }
    return shown;
}

void zSortLocEntries(const zcLocalisationEngine& catalogue, std::vector<size_t>& shown, int column)
{
    // Being stable, a sort by original after one by key leaves equal originals in key order.
    std::stable_sort(shown.begin(), shown.end(),
                     [&](size_t a, size_t b) { return zCompareLocEntries(catalogue, a, b, column) < 0; });
}

long zRowOfLocEntry(const std::vector<size_t>& shown, size_t entry)
{
    const auto it = std::find(shown.begin(), shown.end(), entry);
    return it == shown.end() ? -1 : static_cast<long>(it - shown.begin());
}

bool zIsDefaultCatalogueName(const std::wstring& name)
{
    std::wstring base = name;
    // Only the last path component counts: "de/English.lang" is reduced to "English.lang", then
    // lowered.
    if (const size_t slash = base.find_last_of(L'/'); slash != std::wstring::npos)
        base.erase(0, slash + 1);
    base = zStrToLower(base);
    return base == L"english" || base == L"english.lang";
}

size_t zApplyLocTranslations(const zcLocalisationEngine& catalogue, zcLocalisationEngine& program)
{
    size_t set = 0;
    for (size_t i = 0; i < catalogue.GetNumLocStrings(); ++i) {
        const zsLocString& e = catalogue.GetLocString(i);
        // An empty translation is skipped so that it cannot blank the program's text; a key counts
        // only when SetLocString returns true.
        if (!e.sTranslation.empty() && program.SetLocString(e.sKey.c_str(), e.sTranslation))
            ++set;
    }
    return set;
}
