/*
 * Feeds made-up power_supply folders to zcPowerStatus and checks the decisions built on its
 * readings. SupplyFolder writes the files, CheckSystemPowerStatus reads them, and the status then
 * goes to zDecideLowPowerAtStartup or, through a callback, to zcPowerWatch. The mode lives in
 * process-wide state (g_bLowPowerMode, the timer period of zcTimers and the registered applier),
 * so the tests that touch it use the PowerMode fixture, which sets that state up afresh before
 * each test.
 */
#include "editor/shell/powermode.h"
#include "platform/power.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A power_supply folder made of supplies given as file-name/value maps.
class SupplyFolder
{
public:
    // The process id separates test runs, and the counter separates several folders within one
    // test. Removing the folder first clears leftovers of an earlier process that had the same id.
    SupplyFolder()
    {
        static int s_nCount = 0;
        m_Root = fs::temp_directory_path() /
                 ("zd-power-" + std::to_string(::getpid()) + "-" + std::to_string(++s_nCount));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    ~SupplyFolder() { fs::remove_all(m_Root); }
    // Writes one subfolder per supply and one file per value. The line end after the value is as
    // in the kernel's own files, so the reader has to cope with it.
    void Add(const std::string& name, const std::map<std::string, std::string>& files)
    {
        fs::create_directories(m_Root / name);
        for (const auto& [file, value] : files)
            std::ofstream(m_Root / name / file) << value << "\n";
    }
    // The reference is valid only as long as this object lives.
    const fs::path& Path() const { return m_Root; }

private:
    fs::path m_Root;
};

// Each case gets a folder and a status object of its own, so no reading carries over to the next.
TEST(PowerStatus, ReadsMainsAndBatteries)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> supplies;
        // The expected readings. A percent of -1 means that no usable charge was read.
        bool known, onBattery, low;
        int percent;
    };
    // A battery counts as low only while it is in use: 5 % on mains is not low, 10 % unplugged is.
    // A critical level makes it low even at 40 %. With no mains entry the battery's own status
    // decides, and a battery of scope "Device" is ignored. "12x" is not read as 12, but the mains
    // entry still shows that the battery is in use.
    const Case cases[] = {
        {"no supplies: unknown", {}, false, false, false, -1},
        {"desktop on mains", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, true, false, false, -1},
        {"laptop plugged in", {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "5"}}}}, true, false, false, 5},
        {"laptop unplugged", {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "57"}}}}, true, true, false, 57},
        {"unplugged and at 10 %", {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "10"}}}}, true, true, true, 10},
        {"unplugged, level critical", {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "40"}, {"capacity_level", "Critical"}}}}, true, true, true, 40},
        {"no mains entry, discharging", {{"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}}}}, true, true, false, 80},
        {"no mains entry, full", {{"BAT1", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}}}, true, false, false, 100},
        {"mouse battery only", {{"hidpp", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "3"}}}}, false, false, false, -1},
        {"garbage capacity ignored", {{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "12x"}}}}, true, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupplyFolder folder;
        for (const auto& [name, files] : c.supplies)
            folder.Add(name, files);
        zcPowerStatus s;
        EXPECT_EQ(s.CheckSystemPowerStatus(folder.Path()), c.known);
        EXPECT_EQ(s.IsKnown(), c.known);
        EXPECT_EQ(s.IsOnBattery(), c.onBattery);
        EXPECT_EQ(s.IsBatteryLow(), c.low);
        EXPECT_EQ(s.GetBatteryPercent(), c.percent);
    }
}

// The same object is read twice: the failed second reading must not leave "on battery" standing
// from the first.
TEST(PowerStatus, MissingFolderIsUnknownAndClearsEarlierState)
{
    SupplyFolder folder;
    folder.Add("AC", {{"type", "Mains"}, {"online", "0"}});
    folder.Add("BAT0", {{"type", "Battery"}, {"capacity", "50"}});
    zcPowerStatus s;
    ASSERT_TRUE(s.CheckSystemPowerStatus(folder.Path()));
    EXPECT_TRUE(s.IsOnBattery());
    EXPECT_FALSE(s.CheckSystemPowerStatus(folder.Path() / "absent"));
    EXPECT_FALSE(s.IsOnBattery());
    EXPECT_EQ(s.GetStatusText(), L"unknown");
}

class PowerMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bLowPowerMode = false;
        zcTimers::SetTimerPeriod(1);
        m_nApplied = 0;
        zSetPowerModeApplier([this] { ++m_nApplied; });
    }
    void TearDown() override
    {
        // The applier holds a pointer to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        zSetPowerModeApplier({});
        g_bLowPowerMode = false;
    }
    int m_nApplied = 0;
};

// The second argument shortens the frame interval from 100 to 50 in normal mode and has no effect
// in low power mode.
TEST_F(PowerMode, TimerIntervalsByMode)
{
    const auto normal = zGetPowerTimerIntervals(false, false);
    EXPECT_EQ((std::vector<int>{normal.nUserIdle, normal.nFrame, normal.nQueue}), (std::vector<int>{250, 100, 100}));
    EXPECT_EQ(zGetPowerTimerIntervals(false, true).nFrame, 50);
    for (bool tree : {false, true}) {
        const auto low = zGetPowerTimerIntervals(true, tree);
        EXPECT_EQ((std::vector<int>{low.nUserIdle, low.nFrame, low.nQueue}), (std::vector<int>{500, 250, 500}));
    }
}

TEST_F(PowerMode, StartupDecision)
{
    SupplyFolder folder;
    folder.Add("AC", {{"type", "Mains"}, {"online", "1"}});
    zcPowerStatus mains;
    mains.CheckSystemPowerStatus(folder.Path());
    // Never checked, so it stays unknown; an unknown supply does not switch low power on.
    zcPowerStatus unknown;
    EXPECT_FALSE(zDecideLowPowerAtStartup(false, false, mains));
    EXPECT_FALSE(zDecideLowPowerAtStartup(false, false, unknown));
    // Either flag alone is enough, even on mains.
    EXPECT_TRUE(zDecideLowPowerAtStartup(true, false, mains));
    EXPECT_TRUE(zDecideLowPowerAtStartup(false, true, mains));

    SupplyFolder battery;
    battery.Add("AC", {{"type", "Mains"}, {"online", "0"}});
    battery.Add("BAT0", {{"type", "Battery"}, {"capacity", "70"}});
    zcPowerStatus onBattery;
    onBattery.CheckSystemPowerStatus(battery.Path());
    EXPECT_TRUE(zDecideLowPowerAtStartup(false, false, onBattery));
}

// The timer period is 1 in normal mode and 0, meaning none requested, in low power mode.
TEST_F(PowerMode, StartingInLowPowerEndsTheTimerPeriod)
{
    zStartInPowerMode(false);
    EXPECT_FALSE(g_bLowPowerMode);
    EXPECT_EQ(zcTimers::GetTimerPeriod(), 1);
    zStartInPowerMode(true);
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(zcTimers::GetTimerPeriod(), 0);
}

TEST_F(PowerMode, ToggleTwiceRestoresModeAndPeriod)
{
    zStartInPowerMode(true);
    zToggleLowPowerMode();
    EXPECT_FALSE(g_bLowPowerMode);
    EXPECT_EQ(zcTimers::GetTimerPeriod(), 1);
    zToggleLowPowerMode();
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(zcTimers::GetTimerPeriod(), 0);
    // One call for each toggle; starting in a mode does not call the applier.
    EXPECT_EQ(m_nApplied, 2);
}

TEST_F(PowerMode, WatchSwitchesOnWithinTwentySecondsAndNeverOff)
{
    SupplyFolder mainsFolder, batteryFolder;
    mainsFolder.Add("AC", {{"type", "Mains"}, {"online", "1"}});
    batteryFolder.Add("AC", {{"type", "Mains"}, {"online", "0"}});
    batteryFolder.Add("BAT0", {{"type", "Battery"}, {"capacity", "70"}});
    zcPowerStatus status;
    // The callback reads through this pointer, so pointing it at the other folder plugs or unplugs
    // the machine.
    const fs::path* current = &mainsFolder.Path();
    int checks = 0;
    // The watch gets a reference to the status, which therefore has to outlive the call.
    zcPowerWatch watch([&]() -> const zcPowerStatus& {
        ++checks;
        status.CheckSystemPowerStatus(*current);
        return status;
    });
    // The first tick checks at once; the next check is due 20000 later, so 19999 is still too
    // early.
    EXPECT_FALSE(watch.Tick(0));
    EXPECT_EQ(checks, 1);
    current = &batteryFolder.Path();          // unplugged
    EXPECT_FALSE(watch.Tick(19999));          // not checked yet
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(watch.Tick(20000));
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(m_nApplied, 1);
    current = &mainsFolder.Path();            // plugged in again
    // The watch goes on checking, which makes this the third check, but mains power does not end
    // low power mode.
    EXPECT_FALSE(watch.Tick(40000));
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(checks, 3);
}

}  // namespace
