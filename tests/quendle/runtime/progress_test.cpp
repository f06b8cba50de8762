#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "quendle/runtime/progress.h"

namespace {

class SilentProgress : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return true; }
};

TEST(RuntimeProgress, ShouldUpdateAtMostEveryHundredMilliseconds)
{
    using clock = std::chrono::steady_clock;
    SilentProgress progress;
    auto first = clock::now();
    EXPECT_TRUE(progress.ShouldUpdate());  // the first call always updates
    bool again = progress.ShouldUpdate();
    if (clock::now() - first < std::chrono::milliseconds(100))
    {
        EXPECT_FALSE(again);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    EXPECT_TRUE(progress.ShouldUpdate());
}

}  // namespace
