/*
 * Checks the parsing of memory figures on a fixed sample text, then the reading of the machine the
 * test runs on, where only relations between the values can be tested.
 */
#include "platform/machinememory.h"

#include <gtest/gtest.h>

TEST(MachineMemory, ReadsTheKilobyteLinesAsBytesAndSkipsTheRest)
{
    const zsMachineMemory m = zParseMachineMemory("MemTotal:       16303444 kB\n"
                                                  "MemFree:          123 kB\n"
                                                  "garbage line\n"
                                                  "MemAvailable:   8000000 kB\n"
                                                  "HugePages_Total:       7\n"
                                                  "SwapTotal:   0 kB\n"
                                                  "CommitLimit: x kB\n");
    EXPECT_EQ(m.total, 16303444ull * 1024);
    EXPECT_EQ(m.available, 8000000ull * 1024);
    // 123 kB must come back as 123 * 1024 = 125952 bytes.
    EXPECT_EQ(m.free, 123ull * 1024);
    EXPECT_EQ(m.swapTotal, 0u);
    // "x" is no number, so the field stays 0, just like the genuine zero of SwapTotal.
    EXPECT_EQ(m.commitLimit, 0u);
    EXPECT_TRUE(m.IsKnown());
    EXPECT_FALSE(zParseMachineMemory("").IsKnown());
}

TEST(MachineMemory, ThisMachineReportsATotalAtLeastItsAvailableMemory)
{
    const zsMachineMemory m = zGetMachineMemory();
    ASSERT_TRUE(m.IsKnown());
    EXPECT_GT(m.available, 0u);
    EXPECT_LE(m.available, m.total);
}
