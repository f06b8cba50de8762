#pragma once
// Start-up as a list of named phases run in order. The runner writes the start-up log's phase
// marks (narrow lines written whole, such as "<App:Frame>"), the timing line of each timed phase
// ("InitTime[LoadOptions]:12ms", from a stop-watch restarted before the phase) and, at the end,
// "<App:InitSuccess>" and the whole run's "InitTime[AppOnInit]:..ms".
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Shared/app/windowplacement.h"
#include "quendle/base/stopwatch.h"

/// One phase of start-up as the list names it.
struct zsStartupPhase
{
    /// The phase's name; a timed phase's timing line carries it.
    std::string sName;
    /// Marks logged whole just before the phase runs.
    std::vector<std::string> aMarksBefore;
    /// Mark logged whole just after it ran; empty for none.
    std::string sMarkAfter;
    bool bTimed = false;
    /// Left out of the reader's list.
    bool bEditorOnly = false;
};

/// The editor's start-up phases in their order; for the reader without the editor-only ones.
std::vector<zsStartupPhase> zGetStartupPhases(bool reader);

/// A phase's work: returns "" when it succeeded, else the reason start-up cannot go on.
using zStartupPhaseFn = std::function<std::string()>;

/// Runs a list of start-up phases in order, writing their marks and timings to the log. The whole
/// run is timed from the runner's construction.
class zcStartupRunner
{
public:
    /// Gives the phase of that name its work. `wanted`, when given, is asked when the phase's turn
    /// comes; false skips the phase together with its marks and timing.
    void Bind(const std::string& name, zStartupPhaseFn run, std::function<bool()> wanted = {});

    /// For each phase: its marks before, its work (timed when the phase is), its timing line, its
    /// mark after; then "<App:InitSuccess>" and "InitTime[AppOnInit]:<ms>ms". A phase whose work
    /// fails, or that was given no work, stops the run: the error "Start-up stopped in phase
    /// "<name>": <reason>" is logged, no later phase runs and the result is false.
    bool Run(const std::vector<zsStartupPhase>& phases);

private:
    struct SBinding
    {
        zStartupPhaseFn fnRun;
        std::function<bool()> fnWanted;
    };
    std::map<std::string, SBinding> m_Bindings;
    zcStopWatch m_Whole;
    zcStopWatch m_Phase;
};

/// Writes the environment block of the log (a line of dashes, date, paths, version, system,
/// type sizes, memory, ..., a line of dashes). `reader` adds the pointer-size line; `stressEnabled`
/// says whether the stress-test system is on at this point.
void zLogStartupEnvironment(bool reader, bool stressEnabled);
