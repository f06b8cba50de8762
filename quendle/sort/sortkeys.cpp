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

// Sixteen bytes of a text from character `depth` on, as two numbers whose order is the code-point
// order of the text from there: each character written as UTF-8 writes it (seven bytes, lead 0xFE,
// for values from 2^31 up), which orders bytes as the characters they stand for and never writes a
// zero; the end of the text pads with zeros. Equal keys of texts that go on past them share the
// characters the bytes hold whole.
struct CodePointKey {
    uint64_t high;
    uint64_t low;
    uint32_t item;
};

constexpr size_t kKeyBytes = 16;

// The key of `text` from `depth`; `whole` receives the number of characters the bytes hold whole.
void CodePointsAt(const wchar_t* text, size_t depth, CodePointKey& key, size_t& whole)
{
    uint8_t bytes[kKeyBytes + 7] = {};
    size_t at = 0;
    whole = 0;
    for (const wchar_t* c = (text ? text : L"") + depth; at < kKeyBytes && *c; ++c) {
        const uint32_t v = uint32_t(*c);
        if (v < 0x80) {
            bytes[at++] = uint8_t(v);
            ++whole;
            continue;
        }
        // Continuation bytes after the lead, six bits each; the lead marks how many follow.
        const int more = v < 0x800 ? 1 : v < 0x10000 ? 2 : v < 0x200000 ? 3 : v < 0x4000000 ? 4 : v < 0x80000000u ? 5 : 6;
        static constexpr uint8_t kLead[7] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
        bytes[at] = uint8_t(kLead[more] | (more < 6 ? (v >> (6 * more)) : 0));
        for (int k = 1; k <= more; ++k)
            bytes[at + size_t(k)] = uint8_t(0x80 | ((uint64_t(v) >> (6 * (more - k))) & 0x3F));
        at += size_t(more) + 1;
        if (at <= kKeyBytes)
            ++whole;
    }
    key.high = key.low = 0;
    for (size_t b = 0; b < 8; ++b) {
        key.high = (key.high << 8) | bytes[b];
        key.low = (key.low << 8) | bytes[8 + b];
    }
}

inline bool SameKey(const CodePointKey& x, const CodePointKey& y)
{
    return x.high == y.high && x.low == y.low;
}

// Sorts keys whose texts share their first `depth` characters (none ended before them): by the
// next sixteen bytes held side by side, then each run that shares them the same way, further on.
void SortByCodePointsFrom(const std::vector<zsSortItem>& items, CodePointKey* begin, CodePointKey* end, size_t depth)
{
    const auto byPlace = [&](const CodePointKey& x, const CodePointKey& y) {
        const zsSortItem& a = items[x.item];
        const zsSortItem& b = items[y.item];
        if (a.nHomonym != b.nHomonym)
            return a.nHomonym < b.nHomonym;
        return a.nIndex < b.nIndex;
    };
    // Texts that share a long beginning are compared from there (the depth stays bounded).
    if (depth >= 64) {
        std::sort(begin, end, [&](const CodePointKey& x, const CodePointKey& y) {
            if (int c = zCodePointCmp(items[x.item].pText + depth, items[y.item].pText + depth))
                return c < 0;
            return byPlace(x, y);
        });
        return;
    }
    size_t whole = 0;
    for (CodePointKey* k = begin; k != end; ++k)
        CodePointsAt(items[k->item].pText, depth, *k, whole);
    std::sort(begin, end, [](const CodePointKey& x, const CodePointKey& y) {
        return x.high != y.high ? x.high < y.high : x.low < y.low;
    });
    for (CodePointKey* run = begin; run != end;) {
        CodePointKey* next = run + 1;
        while (next != end && SameKey(*next, *run))
            ++next;
        if (next - run > 1) {
            if ((run->low & 0xFF) == 0) {
                // The texts end within the bytes: equal texts, which homonym and place decide.
                std::sort(run, next, byPlace);
            } else {
                CodePointKey again;
                CodePointsAt(items[run->item].pText, depth, again, whole);
                SortByCodePointsFrom(items, run, next, depth + whole);
            }
        }
        run = next;
    }
}

// Code-point order without a sort method, with the homonym number and the original place after it:
// a sort of texts by their first sixteen bytes held beside each item, so that most comparisons end
// without reaching a text and a text's memory is seldom read twice.
void SortByCodePoints(std::vector<zsSortItem>& items)
{
    std::vector<CodePointKey> keys(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys[i].item = uint32_t(i);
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
