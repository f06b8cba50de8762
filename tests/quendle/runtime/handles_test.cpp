/*
 * Checks the map that gives objects numeric handles under a type tag and turns a handle, or its
 * text form, back into a pointer. A lookup succeeds only for a handle that is registered now and
 * only with the tag it was added under; otherwise it gives null. Handles are not issued a second
 * time, so a stale one cannot reach an object added later, even at the same address. The last two
 * tests use the map from several threads and show how its locker holds off a removal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quendle/runtime/handles.h"

namespace {

TEST(RuntimeHandles, ResolveOnlyLiveHandlesOfTheRightType)
{
    zcHandleMap map;
    int a = 0, b = 0;
    zHANDLE ha = map.Add(&a, "zcNode");
    zHANDLE hb = map.Add(&b, "zcDocument");
    ASSERT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(map.Add(&a, "zcNode"), ha);  // same object, same tag: same handle
    EXPECT_EQ(map.FindByHandle(ha, "zcNode"), &a);
    // The handle is alive but the tag differs, so the map refuses instead of returning a pointer
    // that the caller would cast to the wrong type.
    EXPECT_EQ(map.FindByHandle(ha, "zcDocument"), nullptr);
    EXPECT_EQ(map.FindByText(zHandleToString(hb), "zcDocument"), &b);
    EXPECT_EQ(map.FindHandle(&a, "zcNode"), ha);
    // 0 is the value for no handle, and a null object or a null tag yields it.
    EXPECT_EQ(map.Add(nullptr, "zcNode"), 0u);
    EXPECT_EQ(map.Add(&a, nullptr), 0u);

    EXPECT_TRUE(map.Remove(ha));
    EXPECT_FALSE(map.Remove(ha));
    EXPECT_FALSE(map.Exists(ha));
    EXPECT_EQ(map.FindByHandle(ha, "zcNode"), nullptr);  // stale
    EXPECT_EQ(map.FindByText(zHandleToString(ha), "zcNode"), nullptr);

    // Re-adding the same object gives a new handle; the old one stays dead.
    zHANDLE ha2 = map.Add(&a, "zcNode");
    EXPECT_NE(ha2, ha);
    EXPECT_EQ(map.FindByHandle(ha, "zcNode"), nullptr);
    // Given an address, Remove drops the object's registrations and returns how many there were;
    // given a handle, as above, it returns whether it was found.
    EXPECT_EQ(map.Remove(static_cast<const void*>(&a)), 1u);
    EXPECT_EQ(map.FindByHandle(ha2, "zcNode"), nullptr);
    EXPECT_EQ(map.GetCount(), 1u);
}

class ForgedTextTest : public ::testing::TestWithParam<std::wstring>
{
};

TEST_P(ForgedTextTest, ResolvesToNothing)
{
    zcHandleMap map;
    int obj = 0;
    zHANDLE h = map.Add(&obj, "zcNode");
    std::wstring text = GetParam();
    // Texts in angle brackets depend on the address or handle of this run and are built here; the
    // other parameters are used as they stand.
    if (text == L"<addr>")  // the object's address as text must never resolve
        text = std::to_wstring(reinterpret_cast<uintptr_t>(&obj));
    // Only one handle has been issued by this map, so counting on from it must lead nowhere.
    if (text == L"<neighbour>")
        text = zHandleToString(h + 1);
    // The text has to match exactly: one blank in front, or one digit too many, spoils an
    // otherwise valid handle.
    if (text == L"<padded>")
        text = L" " + zHandleToString(h);
    if (text == L"<longer>")
        text = zHandleToString(h) + L"0";
    EXPECT_EQ(map.FindByText(text, "zcNode"), nullptr) << text;
}

// h followed by sixteen zeros is well formed but means 0, the value for no handle. The entry with
// a minus sign has the right length, and a general number parser could accept it.
INSTANTIATE_TEST_SUITE_P(Runtime, ForgedTextTest,
                         ::testing::Values(L"", L"h", L"h123", L"x0000000000000001", L"h00000000000000G1",
                                           L"H0000000000000001", L"h0000000000000000", L"<addr>", L"<neighbour>",
                                           L"<padded>", L"<longer>", L"h-000000000000001"));

TEST(RuntimeHandles, TextFormRoundTrips)
{
    zcHandleMap map;
    int obj = 0;
    zHANDLE h = map.Add(&obj, "zcNode");
    std::wstring text = zHandleToString(h);
    // One prefix letter plus 16 hex digits for 64 bits, leading zeros included.
    ASSERT_EQ(text.size(), 17u);
    EXPECT_EQ(text[0], L'h');
    zHANDLE back = 0;
    EXPECT_TRUE(zStringToHandle(text, back));
    EXPECT_EQ(back, h);
    std::wstring lower = text;
    for (auto& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_EQ(map.FindByText(lower, "zcNode"), &obj);  // hex digits of either case
    EXPECT_EQ(zHandleToString(0x0123456789ABCDEFULL), L"h0123456789ABCDEF");
}

TEST(RuntimeHandles, NeverReusedEvenForTheSameAddress)
{
    zcHandleMap map;
    std::set<zHANDLE> seen;
    std::set<uint32_t> seenLow;
    int obj = 0;
    // Adds and removes the same address each time, so a handle derived from the address, or a
    // number reused after removal, would soon repeat.
    for (int i = 0; i < 200000; ++i)
    {
        zHANDLE h = map.Add(&obj, "zcNode");
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(seen.insert(h).second);
        ASSERT_TRUE(seenLow.insert(static_cast<uint32_t>(h)).second);  // low halves are unique too
        map.Remove(h);
    }
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(RuntimeHandles, ConcurrentUse)
{
    zcHandleMap map;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread registers objects of its own, so the threads share only the map and
            // cannot remove one another's handles.
            std::vector<int> objects(200);
            for (int round = 0; round < 20; ++round)
            {
                std::vector<zHANDLE> hs;
                for (auto& o : objects)
                    hs.push_back(map.Add(&o, t % 2 ? "zcNode" : "zcEntry"));
                for (size_t i = 0; i < objects.size(); ++i)
                    if (map.FindByHandle(hs[i], t % 2 ? "zcNode" : "zcEntry") != &objects[i])
                        ++wrong;
                for (auto& o : objects)
                    map.RemoveObject(&o);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(RuntimeHandles, LockKeepsAFoundObjectRegistered)
{
    zcHandleMap map;
    int obj = 0;
    zHANDLE h = map.Add(&obj, "zcNode");
    std::atomic<bool> removed{false};
    // Declared outside the block because it can be joined only after the lock is released; a join
    // under the lock would wait for ever.
    std::thread remover;
    {
        // While this lives, removal from another thread has to wait, so a pointer found in the map
        // stays registered while it is used.
        zcHandleMapLocker lock(map);
        ASSERT_EQ(map.FindByHandle(h, "zcNode"), &obj);  // same thread may call while holding it
        remover = std::thread([&] {
            map.Remove(h);
            removed.store(true);
        });
        // Gives the other thread time to reach the lock. If it starts late, the check below still
        // passes, so a slow machine causes no false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(removed.load());
        EXPECT_EQ(map.FindByHandle(h, "zcNode"), &obj);
    }
    remover.join();
    EXPECT_TRUE(removed.load());
}

}  // namespace
