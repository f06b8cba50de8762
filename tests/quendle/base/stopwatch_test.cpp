#include "quendle/base/stopwatch.h"

#include "quendle/base/log.h"
#include "quendle/base/thread.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(BaseStopWatch, PausedWatchStandsStillAndResumesFromWhereItStopped)
{
    zcStopWatch watch;
    zcSleep::MilliSleep(2);
    watch.Pause();
    const int64_t frozen = watch.GetTimeMicro();
    EXPECT_GE(frozen, 2000);
    zcSleep::MilliSleep(2);
    EXPECT_EQ(watch.GetTimeMicro(), frozen);
    EXPECT_EQ(watch.GetTimeLastSession(), 0);
    watch.Pause();  // no effect
    EXPECT_EQ(watch.GetTimeMicro(), frozen);

    watch.Resume();
    EXPECT_GE(watch.GetTimeMicro(), frozen);
    watch.Resume();  // no effect: still counting from the same point
    zcSleep::MilliSleep(1);
    EXPECT_GE(watch.GetTimeMicro(), frozen + 1000);
    EXPECT_LE(watch.GetTimeLastSession(), watch.GetTime());
}

TEST(BaseStopWatch, ResetKeepsTheStateAndStartRuns)
{
    zcStopWatch watch;
    watch.Pause();
    watch.Reset();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetTimeMicro(), 0);
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    zcSleep::MilliSleep(1);
    EXPECT_GE(watch.GetTime(), 1);
}

int64_t g_nFakeMicro = 0;
int64_t FakeClock() { return g_nFakeMicro; }

TEST(BaseStopWatch, MeasuresOnTheClockItIsGiven)
{
    g_nFakeMicro = 5'000'000;
    zcStopWatch watch;
    watch.SetClock(&FakeClock);
    EXPECT_EQ(watch.GetTimeMicro(), 0);
    g_nFakeMicro += 59'000'000;
    EXPECT_EQ(watch.GetTime(), 59'000);
    watch.Pause();
    g_nFakeMicro += 3'000'000;  // paused time does not count
    watch.Resume();
    g_nFakeMicro += 1'000'000;
    EXPECT_EQ(watch.GetTime(), 60'000);
    EXPECT_EQ(watch.GetTimeLastSession(), 1'000);
    watch.SetClock(nullptr);  // back on the monotonic clock, from zero
    EXPECT_LT(watch.GetTime(), 60'000);
}

TEST(BaseStopWatch, AutoWatchLogsItsLifetime)
{
    {
        zcStopWatchAuto timing("ExportHTML");
        zcSleep::MilliSleep(1);
    }
    std::smatch m;
    const std::string last = zcLog::GetRecentLines(1);
    ASSERT_TRUE(std::regex_match(last, m, std::regex("<~ExportHTML:([0-9]+),([0-9]+)>\n")));
    EXPECT_GE(std::stoll(m[2]), 1000);
    EXPECT_EQ(std::stoll(m[1]), std::stoll(m[2]) / 1000);
}

} // namespace
