/*
 * Checks the decisions that the frame's timers make, with the elapsed time passed in as a number
 * so that no test has to wait. The functions say when to count down to or run a backup, when a
 * notice ends, what the word count shows and when refresh or idle work is due. Most cases sit just
 * on either side of a limit.
 */
#include "editor/shell/frametimers.h"

#include <gtest/gtest.h>

#include <vector>


TEST(FrameTimers, AutomaticBackupCountsDownTheLast25SecondsThenRuns)
{
    // The interval is in seconds, the elapsed time in milliseconds. The seconds shown are the
    // whole seconds left plus one: at 599000 of 600000 there are 1000 ms left, which shows 2, and
    // at 599999 it shows 1. Exactly 25000 ms left is still too early. A backup that is long
    // overdue is still run.
    struct Case
    {
        bool enabled;
        long interval;
        int64_t elapsed;
        zsAutoBackupStep::Kind kind;
        int seconds;
    } cases[] = {
        {true, 60, 0, zsAutoBackupStep::Nothing, 0},
        {true, 60, 35000, zsAutoBackupStep::Nothing, 0},
        {true, 60, 35001, zsAutoBackupStep::Countdown, 25},
        {true, 60, 36000, zsAutoBackupStep::Countdown, 25},
        {true, 60, 36001, zsAutoBackupStep::Countdown, 24},
        {true, 60, 59999, zsAutoBackupStep::Countdown, 1},
        {true, 60, 60000, zsAutoBackupStep::Backup, 0},
        {true, 60, 900000, zsAutoBackupStep::Backup, 0},
        {true, 600, 0, zsAutoBackupStep::Nothing, 0},
        {true, 600, 575000, zsAutoBackupStep::Nothing, 0},
        {true, 600, 575001, zsAutoBackupStep::Countdown, 25},
        {true, 600, 599000, zsAutoBackupStep::Countdown, 2},
        {true, 600, 599999, zsAutoBackupStep::Countdown, 1},
        {true, 600, 600000, zsAutoBackupStep::Backup, 0},
        {true, 600, 700000, zsAutoBackupStep::Backup, 0},
        {true, 59, 900000, zsAutoBackupStep::Nothing, 0},  // intervals below a minute never back up
        {false, 3600, 3600000, zsAutoBackupStep::Nothing, 0},
    };
    for (const auto& c : cases) {
        const auto step = zAutoBackupStep(c.enabled, c.interval, c.elapsed);
        EXPECT_EQ(step.kind, c.kind) << c.interval << " " << c.elapsed;
        EXPECT_EQ(step.secondsLeft, c.seconds) << c.interval << " " << c.elapsed;
    }
}

TEST(FrameTimers, CountdownNoticeEndsWhenItsTimeRunsOut)
{
    // Each call subtracts the elapsed time: 250, 150, 50, 0. The next one goes below zero, answers
    // true once and sets -1, the idle value.
    int countdown = 250;
    EXPECT_FALSE(zAdvanceNoticeCountdown(countdown, 100));
    EXPECT_EQ(countdown, 150);
    EXPECT_FALSE(zAdvanceNoticeCountdown(countdown, 100));
    EXPECT_FALSE(zAdvanceNoticeCountdown(countdown, 50));  // exactly 0 still shows the notice
    EXPECT_TRUE(zAdvanceNoticeCountdown(countdown, 100));
    EXPECT_EQ(countdown, -1);
    EXPECT_FALSE(zAdvanceNoticeCountdown(countdown, 100));  // idle countdown stays idle
    EXPECT_EQ(countdown, -1);
}

TEST(FrameTimers, WordCountTextNeedsEveryCondition)
{
    EXPECT_EQ(zWordCountText(true, true, true, 12), L"12");
    EXPECT_EQ(zWordCountText(true, true, true, 0), L"0");
    // A negative count gives no text, while zero is a real count and is shown.
    EXPECT_EQ(zWordCountText(true, true, true, -1), L"");
    EXPECT_EQ(zWordCountText(false, true, true, 12), L"");
    EXPECT_EQ(zWordCountText(true, false, true, 12), L"");
    EXPECT_EQ(zWordCountText(true, true, false, 12), L"");
}

TEST(FrameTimers, StatusField2IsRebuiltOnChangeOrAtLeastOnceASecond)
{
    EXPECT_TRUE(zWordCountRefreshDue(true, false, 0));
    EXPECT_TRUE(zWordCountRefreshDue(false, true, 0));
    // Without a change the limit is strict: 1001 ms is due, 1000 ms is not. Either flag makes the
    // refresh due at once.
    EXPECT_TRUE(zWordCountRefreshDue(false, false, 1001));
    EXPECT_FALSE(zWordCountRefreshDue(false, false, 1000));
}

TEST(FrameTimers, UserIdleWorkStartsAfterMoreThan30Seconds)
{
    EXPECT_FALSE(zUserIdleLongEnough(30000));
    EXPECT_TRUE(zUserIdleLongEnough(30001));
    EXPECT_TRUE(zUserIdleLongEnough(-40000));  // a clock set back counts as an absolute span
    EXPECT_FALSE(zUserIdleLongEnough(0));
}

