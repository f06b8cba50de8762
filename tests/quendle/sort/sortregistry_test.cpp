// The sort registry and the defaults of sort plug-in objects.
#include <gtest/gtest.h>

#include <memory>

#include "quendle/sort/sortregistry.h"

namespace {

// Checks that a registry finds plug-ins by GUID or index and makes sort objects through their
// factories, and that the base zcSort works without settings. ReverseSort negates the base
// comparison, so its results can be told from those of a plain object. The factories return new
// objects that the caller must free.
class ReverseSort : public zcSort
{
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override { return -zcSort::Cmp(a, b); }
};
zcSort* NewReverse() { return new ReverseSort; }
zcSort* NewPlain() { return new zcSort; }

// GUIDs made here differ in Data1 alone; the other fields keep their defaults.
zGUID G(uint32_t n)
{
    zGUID g;
    g.Data1 = n;
    return g;
}

TEST(SortRegistry, RegistersFindsAndRefuses)
{
    zcSortRegistry reg;
    EXPECT_TRUE(reg.RegisterSortPlugin(G(1), L"Windows built-in", L"Windows built-in (locale-based)", NewPlain));
    EXPECT_TRUE(reg.RegisterSortPlugin(G(2), L"Reverse", L"Reverse order", NewReverse));
    EXPECT_FALSE(reg.RegisterSortPlugin(G(1), L"Again", L"", NewReverse));  // duplicate GUID
    EXPECT_FALSE(reg.RegisterSortPlugin(G(3), L"None", L"", nullptr));      // no factory
    ASSERT_EQ(reg.GetNumSortPlugins(), 2);

    struct Case
    {
        zGUID guid;
        bool found;
        const wchar_t* name;
    };
    const Case cases[] = {{G(1), true, L"Windows built-in"}, {G(2), true, L"Reverse"},
                          {G(3), false, L""}, {zGUID{}, false, L""}};
    for (const Case& c : cases) {
        // A new record for each case, so a failed lookup cannot show the name found by the one
        // before.
        SSortPlugin p;
        EXPECT_EQ(reg.FindSortPlugin(c.guid, p), c.found);
        EXPECT_EQ(p.sName, c.name);
        std::unique_ptr<zcSort> s(reg.AllocateSort(c.guid));
        EXPECT_EQ(s != nullptr, c.found);
    }
    EXPECT_EQ(reg.GetSortPlugin(1).sDescription, L"Reverse order");
    // With two plug-ins, index 2 is one past the end; it and -1 give an empty record.
    EXPECT_EQ(reg.GetSortPlugin(2).pfnAllocate, nullptr);
    EXPECT_TRUE(reg.GetSortPlugin(-1).guid.IsNull());

    EXPECT_TRUE(reg.UnregisterSortPlugin(G(1)));
    EXPECT_FALSE(reg.UnregisterSortPlugin(G(1)));
    // Removing the first plug-in moves Reverse from index 1 to 0, so an index does not identify a
    // plug-in for long.
    EXPECT_EQ(reg.GetSortPlugin(0).sName, L"Reverse");
}

TEST(SortPlugin, DefaultsMeanNoSettingsAndCodePointOrder)
{
    zcSort s;
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    // The last pair tells code points from UTF-16 units: U+1F600 is above U+FFFF, but its lead
    // surrogate 0xD83D is below it.
    const Case cases[] = {{L"a", L"b", -1}, {L"b", L"a", 1}, {L"a", L"a", 0}, {L"", L"a", -1},
                          {nullptr, L"", 0}, {L"Z", L"a", -1}, {L"\U0001F600", L"\uFFFF", 1}};
    for (const Case& c : cases) {
        const int r = s.Cmp(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since just its sign matters: 5 gives 1 - 0 = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    EXPECT_EQ(s.InitializeSort(nullptr, 0), 0);
    EXPECT_FALSE(s.CanConfigure());
    EXPECT_FALSE(s.ConfigureSortMethod(nullptr));
    EXPECT_TRUE(s.ReadCfgBlock(nullptr));

    std::unique_ptr<zcSort> r(NewReverse());
    EXPECT_GT(r->Cmp(L"a", L"b"), 0);
}

}  // namespace
