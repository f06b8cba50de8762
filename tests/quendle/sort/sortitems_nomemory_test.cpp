// Sorting entry rows when memory runs out: whichever allocation fails, the sort reports it and
// leaves the rows as they were. This program's operator new fails on request, on the calling
// thread only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortwindows.h"

namespace {

// Allocations this thread may still make before one fails; negative: no limit.
thread_local long t_allocationsLeft = -1;

}  // namespace

// Every plain and nothrow form is replaced, so that whatever the library allocates one way and
// frees another stays a pair of malloc and free (the sanitizers check that pairs match).
void* operator new(std::size_t size)
{
    if (t_allocationsLeft == 0)
        throw std::bad_alloc();
    if (t_allocationsLeft > 0)
        --t_allocationsLeft;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

// The locale sort without its keys: the sort by comparisons.
class NoKeys : public zcStrCmp {
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override { return m_Sort.Cmp(a, b); }
    zcSortWindows m_Sort{"de"};
};

bool SameRows(const std::vector<zsSortItem>& a, const std::vector<zsSortItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pText != b[i].pText || a[i].nHomonym != b[i].nHomonym || a[i].nIndex != b[i].nIndex)
            return false;
    return true;
}

TEST(SortItemsWithoutMemory, EveryFailedAllocationLeavesTheRowsAsTheyWere)
{
    // Texts that share long beginnings (the code-point sort goes several levels deep) and equal
    // texts, out of order.
    std::vector<std::wstring> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(std::wstring(size_t(i % 7) * 12, L'k') + std::to_wstring(i * 7919 % 300 / 3) + L"\u00e4");
    std::vector<zsSortItem> rows;
    for (size_t i = 0; i < texts.size(); ++i)
        rows.push_back({texts[i].c_str(), int(i % 2), uint32_t(i)});
    zcSortWindows keyed("de");
    NoKeys compared;
    for (zcStrCmp* cmp : {static_cast<zcStrCmp*>(nullptr), static_cast<zcStrCmp*>(&keyed),
                          static_cast<zcStrCmp*>(&compared)}) {
        SCOPED_TRACE(cmp == nullptr ? "code points" : cmp == &keyed ? "keys" : "comparisons");
        std::vector<zsSortItem> sorted = rows;
        ASSERT_TRUE(zSortItems(cmp, sorted));
        ASSERT_FALSE(SameRows(sorted, rows));
        bool succeeded = false;
        long failures = 0;
        for (long allowed = 0; allowed < 100000 && !succeeded; ++allowed) {
            std::vector<zsSortItem> items = rows;
            t_allocationsLeft = allowed;
            const bool ok = zSortItems(cmp, items);
            t_allocationsLeft = -1;
            if (ok) {
                ASSERT_TRUE(SameRows(items, sorted)) << "after " << allowed << " allocations";
                succeeded = true;
            } else {
                ASSERT_TRUE(SameRows(items, rows)) << "failing after " << allowed << " allocations";
                ++failures;
            }
        }
        EXPECT_TRUE(succeeded);
        // The sort allocates, so some of the runs failed.
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
