/*
 * Tests the random text generator and the exercises that use the core's functions from several
 * threads. The exercises are first run on one thread, where a disagreement cannot come from a
 * race, and then on worker threads with the main thread joining in. Text and encoding exercises
 * return a count of disagreements, which has to be 0.
 */
#include "Shared/stresstest/threadexercises.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Shared/stresstest/stressrandom.h"
#include "quendle/text/utf.h"

TEST(StressRandomText, StaysWithinTheMaximumAndFollowsTheSeed)
{
    // Both generators start from one seed and are advanced in step, so each pair of texts must
    // match.
    zcStressRandom a(5), b(5);
    for (int i = 0; i < 200; ++i) {
        std::wstring s, t;
        zStressTestRandomText(a, s, 40);
        zStressTestRandomText(b, t, 40);
        EXPECT_LE(s.size(), 40u);
        EXPECT_EQ(s, t);
    }
    zcStressRandom c(9);
    std::wstring empty;
    zStressTestRandomText(c, empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(StressRandomText, ShortTextIsOnlyAppendedTo)
{
    zcStressRandom random(11);
    std::wstring s = L"keep";
    zStressTestRandomText(random, s, 1000000);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(s.rfind(L"keep", 0), 0u);
}

TEST(StressThreadExercises, OneThreadFindsNoDisagreement)
{
    zcStressRandom random(3);
    EXPECT_EQ(zStresstestThreadsafeness_Enc(random, 20, 200000), 0);
    EXPECT_EQ(zStresstestThreadsafeness_StrHelpers(random, 20, 200000), 0);
    zStresstestThreadsafeness_Stream(random, 10);
    zStresstestThreadsafeness_Log(random, 1);
    EXPECT_EQ(zStresstestThreadsafeness_StrHelpers(random, 0), 0);
}

// The core's formatting, encoding, stream and log functions used from several threads at once
// (and from this thread meanwhile) agree with themselves. Run under ThreadSanitizer in CI.
TEST(StressThreadExercises, WorkersAndTheMainThreadRunTogetherWithoutDisagreement)
{
    zcTestThreads threads;
    zcTestThreads::Timing timing;
    // Short work and sleep times let the workers finish several cycles while the loop below is
    // running.
    timing.nMaxWorkMs = 30;
    timing.nMaxSleepMs = 10;
    timing.nMaxTextLen = 2000;
    threads.Start(4, 1234, timing);
    EXPECT_EQ(threads.Count(), 4u);
    zcStressRandom random(77);
    // Kept apart from the workers' own failure count, so a failure shows which side disagreed.
    int mainFailures = 0;
    // Bounded: until every worker has finished a couple of cycles, at most a few thousand passes.
    for (int i = 0; i < 2000 && threads.Cycles() < 8; ++i) {
        mainFailures += zStresstestThreadsafeness_StrHelpers(random, 2, 2000);
        zStresstestThreadsafeness_Stream(random, 2, 2000);
        if (i % 10 == 0)
            zStresstestThreadsafeness_Log(random, 1, 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The totals are read after the workers have stopped, when they can no longer change. Stop
    // brings the thread count to 0 but keeps the cycles and failures.
    threads.Stop();
    EXPECT_EQ(threads.Count(), 0u);
    EXPECT_GE(threads.Cycles(), 1);
    EXPECT_EQ(threads.Failures(), 0);
    EXPECT_EQ(mainFailures, 0);
}

TEST(StressThreadExercises, NoThreadsStartForACountOfZero)
{
    zcTestThreads threads;
    threads.Start(0, 1);
    EXPECT_EQ(threads.Count(), 0u);
    // Stop must also return when there is no worker to wait for.
    threads.Stop();
}
