#include "Shared/corpus/resultorder.h"

#include "quendle/model/dictionary.h"
#include "quendle/text/strings.h"

zsCorpusSortValues zMakeCorpusSortValues(const std::wstring& left, const std::wstring& match,
                                         const std::wstring& right, const std::wstring& source)
{
    zsCorpusSortValues v;
    v.asValues[0] = match;
    for (size_t n = 1; n <= 4; ++n) {
        v.asValues[n] = zGetNthWordFromEnd(left, n);
        v.asValues[4 + n] = zGetNthWord(right, n);
    }
    v.asValues[9] = source;
    return v;
}

int zCompareCorpusSortValue(const std::wstring& a, const std::wstring& b, zcLanguage* language)
{
    if (language)
        return language->CmpLemmaSignsSS(a.c_str(), b.c_str());
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wchar_t ca = zToLower(a[i]), cb = zToLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
