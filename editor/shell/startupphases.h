#pragma once
// Start-up bookkeeping written to the log: phase marks such as "<App:Frame>", the timing line of
// each timed phase ("InitTime[LoadOptions]:12ms") and the whole run ("InitTime[AppOnInit]:..").
#include <string>

#include "quendle/base/stopwatch.h"

/// Two stop-watches: one over the whole start-up, one restarted before each timed phase.
class zcStartupPhases
{
public:
    /// Writes a phase mark to the log as one whole line.
    static void Mark(const char* mark);
    /// Restarts the phase stop-watch.
    void StartPhase() { m_Phase.Start(); }
    /// Logs "InitTime[<name>]:<ms>ms" with the time since StartPhase, then restarts it.
    void EndPhase(const char* name);
    /// Logs "InitTime[AppOnInit]:<ms>ms" with the time since construction.
    void EndAll();

private:
    zcStopWatch m_Whole;
    zcStopWatch m_Phase;
};

/// Where and how large the main frame opens.
struct zsWindowPlacement
{
    int x = 0;
    int y = 0;
    int width = 780;
    int height = 585;
};

/// Makes stored window settings usable: at least 640 × 480; a negative position, or one at or
/// beyond the work area's width or height, becomes 0.
zsWindowPlacement zFitWindowPlacement(zsWindowPlacement placement, int workAreaWidth, int workAreaHeight);

/// Writes the environment block of the log (a line of dashes, date, paths, version, system,
/// type sizes, memory, ..., a line of dashes). `reader` adds the pointer-size line; `stressEnabled`
/// says whether the stress-test system is on at this point.
void zLogStartupEnvironment(bool reader, bool stressEnabled);
