#pragma once
// The power-saving mode: one process-wide flag that slows the main frame's timers and gives up
// the one-millisecond system timer period. Start-up may set it, the frame timer switches it on
// when the machine goes on battery, and only the toggle switches it off. GUI thread only.
#include <cstdint>
#include <functional>

class zcPowerStatus;

/// The low-power flag; false at program start.
extern bool g_bLowPowerMode;

/// Intervals of the main frame's three periodic timers, in milliseconds.
struct zsPowerTimerIntervals
{
    int nUserIdle = 250;
    int nFrame = 100;
    int nQueue = 100;
};

/// The intervals for a mode: normal 250/100/100 (frame 50 when running from the source tree),
/// low power 500/250/500.
zsPowerTimerIntervals zGetPowerTimerIntervals(bool lowPower, bool runningFromSourceTree);

/// Start-up decision: low power when the command line asked for it, the option forces it, or the
/// status reports battery power or a low battery.
bool zDecideLowPowerAtStartup(bool commandLine, bool forceOption, const zcPowerStatus& status);

/// Applies the start-up decision: when `lowPower`, sets the flag, logs "timeEndPeriod" and ends
/// the system timer period. Nothing otherwise.
void zStartInPowerMode(bool lowPower);

/// Brings the system timer period in line with the flag (none in low power, 1 ms otherwise),
/// then calls the applier that the main frame installed to restart its timers.
void zApplyPowerMode();
/// The main frame's part of applying the mode (restarting its timers); empty removes it.
void zSetPowerModeApplier(std::function<void()> applier);

/// Switches the mode and applies it.
void zToggleLowPowerMode();

/// The frame timer's power check: at most every 20 seconds it refreshes the status through
/// `check` and, when the machine runs on battery and the mode is off, switches it on and applies
/// it. It never switches the mode off.
class zcPowerWatch
{
public:
    /// `check` refreshes and returns the power status (normally g_PowerStatus).
    explicit zcPowerWatch(std::function<const zcPowerStatus&()> check);
    /// One timer tick at the monotonic time `nowMs`; true when it switched the mode on.
    bool Tick(int64_t nowMs);

private:
    std::function<const zcPowerStatus&()> m_fnCheck;
    int64_t m_nLastCheckMs = INT64_MIN;
};
