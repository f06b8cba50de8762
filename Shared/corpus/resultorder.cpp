#include "Shared/corpus/resultorder.h"

#include "quendle/model/dictionary.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zsCorpusSortValues zMakeCorpusSortValues(const std::wstring& left, const std::wstring& match,
                                         const std::wstring& right, const std::wstring& source)
{
    zsCorpusSortValues v;
    v.asValues[0] = zToUTF8(match);
    for (size_t n = 1; n <= 4; ++n) {
        v.asValues[n] = zToUTF8(zGetNthWordFromEnd(left, n));
        v.asValues[4 + n] = zToUTF8(zGetNthWord(right, n));
    }
    v.asValues[9] = zToUTF8(source);
    return v;
}

namespace {

// The code point at i of well-formed UTF-8, i moved past it.
char32_t NextCodePoint(const std::string& s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

} // namespace

int zCompareCorpusSortValue(const std::string& a, const std::string& b, zcLanguage* language)
{
    if (language)
        return language->CmpLemmaSignsSS(zFromUTF8(a).c_str(), zFromUTF8(b).c_str());
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const wchar_t ca = zToLower(wchar_t(NextCodePoint(a, i))), cb = zToLower(wchar_t(NextCodePoint(b, j)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return i == a.size() && j == b.size() ? 0 : (i == a.size() ? -1 : 1);
}

bool zCorpusResultSortsAfterOrEqual(const std::vector<int32_t>& order, const zsCorpusSortValues& a,
                                    const zsCorpusSortValues& b, zcLanguage* language)
{
    for (int32_t key : order) {
        if (key < 0 || key >= zCORPUS_SORT_KEYS)
            continue;  // kept in the stored order, never compared
        const int c = zCompareCorpusSortValue(a.asValues[size_t(key)], b.asValues[size_t(key)], language);
        if (c != 0)
            return c > 0;
    }
    return true;
}
