#pragma once
// Sorting helpers for entry lists: order by the section's comparator, then by homonym
// number, then by original position, so equal keys keep their order (stable).

#include <cstdint>
#include <string>
#include <vector>

class zcStrCmp;

// A comparator that can also produce binary sort keys; sorting many texts through keys
// avoids re-analysing each text at every comparison.
class zcSortKeyMaker {
public:
    virtual ~zcSortKeyMaker() = default;
    // Fills `key` so that memcmp order of keys matches the comparator's order (ties broken
    // by the caller). Returns false when no key can be made; callers then use Cmp. May be called
    // from several threads at once.
    virtual bool MakeSortKey(const wchar_t* text, std::string& key) const = 0;
};

// One row to sort: the text is not copied and must outlive the call.
struct zsSortItem {
    const wchar_t* pText = nullptr;  // null counts as ""
    int nHomonym = 0;
    uint32_t nIndex = 0;             // original position; the final tie-break
};

// Code-point comparison used when a section has no sort method. Null counts as "".
int zCodePointCmp(const wchar_t* a, const wchar_t* b);

// Text through `cmp` (code-point order when null), then homonym number, then nothing:
// negative, zero or positive.
int zCmpLemma(zcStrCmp* cmp, const wchar_t* a, int homA, const wchar_t* b, int homB);

// Sorts `items` in place by text, homonym number and original index. When `cmp` is also a
// zcSortKeyMaker, keys are built once per item; its PrepareComparisons runs first. `cmp` may be
// null (code-point order).
// Exceptions from allocation are caught; returns false and leaves `items` unchanged then.
bool zSortItems(zcStrCmp* cmp, std::vector<zsSortItem>& items);
