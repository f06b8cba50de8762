/*
 * Holds the low-power flag and carries its changes to the system timer period and the main frame's
 * timers. The toggle and the battery watch both change the flag first and then call
 * zApplyPowerMode, which reads it. Start-up sets the flag and ends the timer period directly,
 * without calling the applier.
 */
#include "editor/shell/powermode.h"

#include "platform/power.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"

bool g_bLowPowerMode = false;

namespace {
std::function<void()>& Applier()
{
    // A function-local static is built on first use, so the applier can be installed at any point
    // of start-up.
    static std::function<void()> s_fn;
    return s_fn;
}
}  // namespace

zsPowerTimerIntervals zGetPowerTimerIntervals(bool lowPower, bool runningFromSourceTree)
{
    zsPowerTimerIntervals t;
    if (lowPower) {
        t.nUserIdle = 500;
        t.nFrame = 250;
        t.nQueue = 500;
    } else {
        // The other two intervals keep the struct's defaults of 250 and 100.
        t.nFrame = runningFromSourceTree ? 50 : 100;
    }
    return t;
}

bool zDecideLowPowerAtStartup(bool commandLine, bool forceOption, const zcPowerStatus& status)
{
    return commandLine || forceOption || status.IsOnBattery() || status.IsBatteryLow();
}

void zStartInPowerMode(bool lowPower)
{
    if (!lowPower)
        return;
    g_bLowPowerMode = true;
    zcLog::LogStr("timeEndPeriod");
    zcTimers::DoneTimerPeriod();
}

void zApplyPowerMode()
{
    zcTimers::SetTimerPeriod(g_bLowPowerMode ? 0 : 1);
    if (Applier())
        Applier()();
}

void zSetPowerModeApplier(std::function<void()> applier)
{
    Applier() = std::move(applier);
}

void zToggleLowPowerMode()
{
    zcDebugInfo scope("zToggleLowPowerMode");
    zcLog::LogStr("zToggleLowPowerMode");
    g_bLowPowerMode = !g_bLowPowerMode;
    zApplyPowerMode();
}

zcPowerWatch::zcPowerWatch(std::function<const zcPowerStatus&()> check) : m_fnCheck(std::move(check)) {}

bool zcPowerWatch::Tick(int64_t nowMs)
{
    // The INT64_MIN test must come first: it lets the first tick check at once and keeps the
    // subtraction from overflowing. After a check at 5000, the next one runs at 25000 or later.
    if (m_nLastCheckMs != INT64_MIN && nowMs - m_nLastCheckMs < 20000)
        return false;
    m_nLastCheckMs = nowMs;
    if (!m_fnCheck)
        return false;
    const zcPowerStatus& status = m_fnCheck();
    if (!status.IsOnBattery() || g_bLowPowerMode)
        return false;
    g_bLowPowerMode = true;
    moLog("Power: on battery, low-power mode on");
    zApplyPowerMode();
    return true;
}
