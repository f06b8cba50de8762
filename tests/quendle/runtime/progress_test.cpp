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

// Records what reaches the display; answers Cancel once `cancelAt` is reached.
class RecordingProgress : public zcProgress
{
public:
    int inits = 0, updates = 0, max = 0, cancelAt = -1;
    std::wstring title;
    void Init(const std::wstring& t, const std::wstring&, int m, int) override
    {
        ++inits;
        title = t;
        max = m;
    }
    bool Update(int pos, const std::wstring&) override
    {
        ++updates;
        return cancelAt < 0 || pos < cancelAt;
    }
    bool ShouldUpdate() override { return true; }
};

TEST(RuntimeProgress, AfterADelayTheDisplayAppearsOnlyForWorkThatRunsThatLong)
{
    // Quick work never shows the display and cannot be cancelled through it.
    RecordingProgress quick;
    quick.cancelAt = 0;
    zcProgressAfter hidden(&quick, std::chrono::hours(1));
    hidden.Init(L"Converting", L"", 10, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(hidden.Update(i, L""));
    EXPECT_EQ(quick.inits, 0);
    EXPECT_EQ(quick.updates, 0);
    EXPECT_FALSE(hidden.IsShown());

    // Past the delay the display is prepared as the work asked, and its Cancel comes through.
    RecordingProgress slow;
    slow.cancelAt = 3;
    zcProgressAfter shown(&slow, std::chrono::milliseconds(20));
    shown.Init(L"Converting", L"", 10, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(shown.Update(2, L""));
    EXPECT_TRUE(shown.IsShown());
    EXPECT_EQ(slow.inits, 1);
    EXPECT_EQ(slow.title, L"Converting");
    EXPECT_EQ(slow.max, 10);
    EXPECT_FALSE(shown.Update(3, L"")) << "the display's Cancel";
    EXPECT_TRUE(shown.ShouldUpdate() && shown.ShouldUpdate()) << "once shown, the display decides how often";

    // Without a display nothing is reported and nothing cancels.
    zcProgressAfter none(nullptr, std::chrono::milliseconds(0));
    none.Init(L"", L"", 1, 0);
    EXPECT_TRUE(none.Update(1, L""));
}

}  // namespace
