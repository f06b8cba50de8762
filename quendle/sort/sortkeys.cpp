#include "quendle/sort/sortkeys.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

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

namespace {

// Three characters of a text from `depth` on, 21 bits each, as one number whose order is the
// code-point order of those characters; the end of the text counts as zero. A character above the
// 21 bits stands as the largest value and ends the number: what follows it is left to a comparison.
struct CodePointWindow {
    uint64_t prefix = 0;
    bool ended = false;    // the text ends within the three characters
    bool clamped = false;  // a character above the 21 bits ends the number
};

CodePointWindow CodePointsAt(const wchar_t* text, size_t depth)
{
    constexpr uint32_t kTop = (1u << 21) - 1;
    CodePointWindow w;
    const wchar_t* c = (text ? text : L"") + depth;
    int used = 0;
    for (; used < 3; ++used, ++c) {
        if (!*c) {
            w.ended = true;
            break;
        }
        const uint32_t v = std::min(uint32_t(*c), kTop);
        w.prefix = (w.prefix << 21) | v;
        if (v == kTop) {
            w.clamped = true;
            ++used;
            break;
        }
    }
    w.prefix <<= 21 * (3 - used);
    return w;
}

struct CodePointKey {
    uint64_t prefix;
    uint32_t item;
};

// Sorts keys whose texts share their first `depth` characters (none ended before them): by the next
// three characters held side by side, then each run that shares them the same way, three further on.
void SortByCodePointsFrom(const std::vector<zsSortItem>& items, CodePointKey* begin, CodePointKey* end, size_t depth)
{
    const auto byRest = [&](const CodePointKey& x, const CodePointKey& y) {
        const zsSortItem& a = items[x.item];
        const zsSortItem& b = items[y.item];
        if (int c = zCodePointCmp(a.pText, b.pText))
            return c < 0;
        if (a.nHomonym != b.nHomonym)
            return a.nHomonym < b.nHomonym;
        return a.nIndex < b.nIndex;
    };
    // Texts that share a long beginning are compared whole (the depth stays bounded).
    if (depth >= 30) {
        std::sort(begin, end, byRest);
        return;
    }
    for (CodePointKey* k = begin; k != end; ++k)
        k->prefix = CodePointsAt(items[k->item].pText, depth).prefix;
    std::sort(begin, end, [](const CodePointKey& x, const CodePointKey& y) { return x.prefix < y.prefix; });
    for (CodePointKey* run = begin; run != end;) {
        CodePointKey* next = run + 1;
        while (next != end && next->prefix == run->prefix)
            ++next;
        if (next - run > 1) {
            // Texts with the same three characters end or stop the number at the same place.
            const CodePointWindow w = CodePointsAt(items[run->item].pText, depth);
            if (w.ended || w.clamped)
                std::sort(run, next, byRest);  // equal texts (homonym and place decide) or the rest compared
            else
                SortByCodePointsFrom(items, run, next, depth + 3);
        }
        run = next;
    }
}

// Code-point order without a sort method, with the homonym number and the original place after it:
// a sort of texts by their characters, three at a time, that seldom reaches a text's memory twice.
void SortByCodePoints(std::vector<zsSortItem>& items)
{
    std::vector<CodePointKey> keys(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys[i] = {0, uint32_t(i)};
    SortByCodePointsFrom(items, keys.data(), keys.data() + keys.size(), 0);
    std::vector<zsSortItem> sorted;
    sorted.reserve(items.size());
    for (const CodePointKey& k : keys)
        sorted.push_back(items[k.item]);
    items.swap(sorted);
}

}  // namespace

bool zSortItems(zcStrCmp* cmp, std::vector<zsSortItem>& items)
{
    try {
        if (cmp)
            cmp->PrepareComparisons();
        const auto* keyMaker = dynamic_cast<const zcSortKeyMaker*>(cmp);
        if (InOrder(cmp, keyMaker != nullptr, items))
            return true;
        if (!cmp) {
            SortByCodePoints(items);
            return true;
        }
        if (keyMaker) {
            std::vector<std::string> keys(items.size());
            // Making the keys is most of a large sort's time (a section opened in another order
            // than its collation's): shares of a large section are made on threads of their own.
            std::atomic<bool> allKeys{true};
            const auto makeKeys = [&](size_t from, size_t to) {
                try {
                    for (size_t i = from; i < to && allKeys.load(std::memory_order_relaxed); ++i)
                        if (!keyMaker->MakeSortKey(items[i].pText ? items[i].pText : L"", keys[i]))
                            allKeys = false;
                } catch (...) {
                    allKeys = false;
                }
            };
            constexpr size_t kKeysPerThread = 16384;
            const size_t shares = std::clamp<size_t>(items.size() / kKeysPerThread, 1,
                                                     std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8));
            std::vector<std::thread> threads;
            try {
                for (size_t k = 1; k < shares; ++k)
                    threads.emplace_back(makeKeys, items.size() * k / shares, items.size() * (k + 1) / shares);
            } catch (const std::system_error&) {
                // No thread to spare: this thread makes the rest.
                makeKeys(items.size() * (threads.size() + 1) / shares, items.size());
            }
            makeKeys(0, items.size() / shares);
            for (std::thread& t : threads)
                t.join();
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
