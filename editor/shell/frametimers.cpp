/*
 * Holds the timing decisions for automatic backup, notices, word count and user idleness as
 * functions of plain values. They read no clock and keep no state, so the caller supplies the
 * elapsed times and stores the countdown.
 */
#include "editor/shell/frametimers.h"

#include <cstdlib>

zsAutoBackupStep zAutoBackupStep(bool enabled, long intervalSeconds, int64_t elapsedMs)
{
    zsAutoBackupStep step;
    if (!enabled || intervalSeconds < 60)
        return step;
    const int64_t intervalMs = static_cast<int64_t>(intervalSeconds) * 1000;
    if (elapsedMs >= intervalMs) {
        step.kind = zsAutoBackupStep::Backup;
    } else if (elapsedMs > intervalMs - 25000) {
        step.kind = zsAutoBackupStep::Countdown;
        // With a 60 second interval, 35001 ms elapsed leaves 24999 ms and gives 25; at 59999 ms it
        // gives 1, so the countdown does not show 0.
        step.secondsLeft = static_cast<int>((intervalMs - elapsedMs) / 1000 + 1);
    }
    return step;
}

bool zAdvanceNoticeCountdown(int& countdownMs, int tickMs)
{
    if (countdownMs < 0)
        return false;
    countdownMs -= tickMs;
    // Reaching exactly 0 still counts as running. From 100 with ticks of 100, the first call gives
    // 0 and false, the second true. The reset to -1 makes later calls return false, so the end is
    // reported once.
    if (countdownMs >= 0)
        return false;
    countdownMs = -1;
    return true;
}

std::wstring zWordCountText(bool showWordCount, bool documentOpen, bool haveSelectedWindow, int count)
{
    if (!showWordCount || !documentOpen || !haveSelectedWindow || count < 0)
        return {};
    return std::to_wstring(count);
}

bool zWordCountRefreshDue(bool textChanged, bool dirty, int64_t msSinceRefresh)
{
    return textChanged || dirty || msSinceRefresh > 1000;
}

bool zUserIdleLongEnough(int64_t msSinceActivity)
{
    // The absolute value makes a large negative difference, as after the clock was set back, count
    // as idle too.
    return std::llabs(msSinceActivity) > 30000;
}

