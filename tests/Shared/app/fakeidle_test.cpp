// The simulated idle loop's length, shared by the editor and the corpus program.
#include "Shared/app/fakeidle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(FakeIdle, RunsOneRoundPerStartedTenMilliseconds)
{
    const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {25, 3}, {1000, 100}};
    for (const auto& [ms, rounds] : cases)
        EXPECT_EQ(zFakeIdleRounds(ms), rounds) << ms;
}

}  // namespace
