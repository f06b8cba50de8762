#include "quendle/base/globals.h"

#include "quendle/base/thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(BaseZoom, LevelsMapToPercentagesAndClampOutsideTheTable)
{
    const int saved = g_nZoom;
    const struct
    {
        int level;
        int percent;
    } cases[] = {{-3, 50}, {0, 50}, {4, 90}, {5, 100}, {6, 110}, {12, 300}, {40, 300}};
    for (const auto& c : cases) {
        g_nZoom = c.level;
        EXPECT_EQ(zGetZoomLevelPercentage(), c.percent) << c.level;
        EXPECT_DOUBLE_EQ(zGetZoomFactor(), c.percent / 100.0);
    }
    g_nZoom = saved;
    EXPECT_EQ(g_nZoomDefault, 5);
    EXPECT_LE(g_nZoomMin, g_nZoomDefault);
    EXPECT_GE(g_nZoomMax, g_nZoomDefault);
}

TEST(BaseExternalTools, IndexInsertsButLookupsDoNot)
{
    zcExternalTools tools;
    tools[L"xsltproc"] = L"/usr/bin/xsltproc";
    tools.SetDescription(L"xsltproc", L"XSLT processor");
    EXPECT_EQ(tools.GetPath(L"xmllint"), L"");
    EXPECT_FALSE(tools.Has(L"xmllint"));
    EXPECT_EQ(tools[L"xmllint"], L"");  // inserted empty
    EXPECT_TRUE(tools.Has(L"xmllint"));
    EXPECT_EQ(tools.GetNames(), (std::vector<std::wstring>{L"xmllint", L"xsltproc"}));
    EXPECT_EQ(tools.GetDescription(L"xsltproc"), L"XSLT processor");
    EXPECT_EQ(tools.GetDescription(L"xmllint"), L"");
}

TEST(BaseSuperuserSettings, SuspensionNestsAndIgnoresUnbalancedPops)
{
    EXPECT_FALSE(zsSuperuserSettings::EditEventsSuspended());
    zsSuperuserSettings::PopSuspendEditEvents();
    zsSuperuserSettings::PushSuspendEditEvents();
    zsSuperuserSettings::PushSuspendEditEvents();
    zsSuperuserSettings::PopSuspendEditEvents();
    EXPECT_TRUE(zsSuperuserSettings::EditEventsSuspended());
    zsSuperuserSettings::PopSuspendEditEvents();
    EXPECT_FALSE(zsSuperuserSettings::EditEventsSuspended());
}

TEST(BaseThreads, MainThreadIsRecognised)
{
    EXPECT_TRUE(zcThreads::IsMainThread());
    bool workerIsMain = true;
    std::thread([&] { workerIsMain = zcThreads::IsMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);

    std::thread([] { zcThreads::SetMainThread(); }).join();
    EXPECT_FALSE(zcThreads::IsMainThread());
    zcThreads::SetMainThread();
    EXPECT_TRUE(zcThreads::IsMainThread());
}

TEST(BaseThreads, RecursiveMutexLetsTheOwnerLockAgain)
{
    zcMutexRecursive mutex;
    zcMutexRecursiveLocker outer(mutex);
    zcMutexRecursiveLocker inner(mutex);
    bool otherGot = true;
    std::thread([&] {
        otherGot = mutex.try_lock();
        if (otherGot)
            mutex.unlock();
    }).join();
    EXPECT_FALSE(otherGot);

    zcMutex plain;
    {
        zcMutexLocker hold(plain);
        EXPECT_FALSE(plain.TryLock());
    }
    EXPECT_TRUE(plain.TryLock());
    plain.Unlock();
}

} // namespace
