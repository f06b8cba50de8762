#include "quendle/sort/sortkeys.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "quendle/sort/sortplugin.h"

int zCodePointCmp(const wchar_t* a, const wchar_t* b)
{
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; ++a, ++b) {
        const uint32_t ca = uint32_t(*a), cb = uint32_t(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

static int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int zCmpLemma(zcStrCmp* cmp, const wchar_t* a, int homA, const wchar_t* b, int homB)
{
    int r = cmp ? Sign(cmp->Cmp(a ? a : L"", b ? b : L"")) : zCodePointCmp(a, b);
    if (r != 0)
        return r;
    return homA < homB ? -1 : (homA > homB ? 1 : 0);
}

// True when `items` already stand in the order the sort gives them (a section read from a file,
// which is written sorted): one pass of comparisons instead of a sort. `keyed`: equal texts are
// ordered by code points before the homonym number, as the sort by keys does.
static bool InOrder(zcStrCmp* cmp, bool keyed, const std::vector<zsSortItem>& items)
{
    for (size_t i = 1; i < items.size(); ++i) {
        const zsSortItem& a = items[i - 1];
        const zsSortItem& b = items[i];
        if (a.nIndex >= b.nIndex)
            return false;
        int r = cmp ? Sign(cmp->Cmp(a.pText ? a.pText : L"", b.pText ? b.pText : L"")) : zCodePointCmp(a.pText, b.pText);
        if (r == 0 && keyed)
            r = zCodePointCmp(a.pText, b.pText);
        if (r > 0 || (r == 0 && a.nHomonym > b.nHomonym))
            return false;
    }
    return true;
}

bool zSortItems(zcStrCmp* cmp, std::vector<zsSortItem>& items)
{
    try {
        const auto* keyMaker = dynamic_cast<const zcSortKeyMaker*>(cmp);
        if (InOrder(cmp, keyMaker != nullptr, items))
            return true;
        if (keyMaker) {
            std::vector<std::string> keys(items.size());
            bool allKeys = true;
            for (size_t i = 0; i < items.size() && allKeys; ++i)
                allKeys = keyMaker->MakeSortKey(items[i].pText ? items[i].pText : L"", keys[i]);
            if (allKeys) {
                // The first eight bytes of each key, zero-padded, as one number: most comparisons
                // end there, without reaching the keys' own memory. Prefixes that differ order as
                // the keys do (a shorter key padded with zeros sorts before its longer equal).
                std::vector<uint64_t> prefix(items.size());
                for (size_t i = 0; i < items.size(); ++i) {
                    uint64_t p = 0;
                    for (size_t b = 0; b < 8; ++b)
                        p = (p << 8) | (b < keys[i].size() ? uint64_t(uint8_t(keys[i][b])) : 0u);
                    prefix[i] = p;
                }
                std::vector<size_t> order(items.size());
                std::iota(order.begin(), order.end(), size_t(0));
                std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                    if (prefix[x] != prefix[y])
                        return prefix[x] < prefix[y];
                    const zsSortItem& a = items[x];
                    const zsSortItem& b = items[y];
                    if (int c = keys[x].compare(keys[y]))
                        return c < 0;
                    // Equal keys: the comparator's own tie-break (code points), then homonym
                    // number, then original position.
                    if (int c = zCodePointCmp(a.pText, b.pText))
                        return c < 0;
                    if (a.nHomonym != b.nHomonym)
                        return a.nHomonym < b.nHomonym;
                    return a.nIndex < b.nIndex;
                });
                std::vector<zsSortItem> sorted;
                sorted.reserve(items.size());
                for (size_t i : order)
                    sorted.push_back(items[i]);
                items.swap(sorted);
                return true;
            }
        }
        // A plug-in comparator (a user's script, say) need not be a strict weak order; the
        // merge sort stays within bounds whatever it answers.
        std::vector<zsSortItem> sorted(items);
        std::stable_sort(sorted.begin(), sorted.end(), [cmp](const zsSortItem& a, const zsSortItem& b) {
            if (int c = zCmpLemma(cmp, a.pText, a.nHomonym, b.pText, b.nHomonym))
                return c < 0;
            return a.nIndex < b.nIndex;
        });
        items.swap(sorted);
        return true;
    } catch (...) {
        return false;
    }
}
