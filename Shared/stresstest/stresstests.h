#pragma once
// The stress-test system's state: whether runs may be started (the configuration file opened or
// enabling was forced at start-up), whether one runs, the action catalogue and configuration,
// the programmed actions, the worker threads and the run's record. The window side (the tester
// that acts on the editor, monkey_ui.h) reads and drives it from the frame's timer. GUI thread
// only, except that the worker threads read the running flag.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/monkeyconfig.h"
#include "Shared/stresstest/programmed.h"
#include "Shared/stresstest/runrecord.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstest.h"
#include "Shared/stresstest/threadexercises.h"
#include "quendle/base/stopwatch.h"

/// What the command line adds to a run: a seed to replay and a number of actions after which the
/// run ends and the program closes (0: run until stopped).
struct zsStressRunRequest
{
    std::optional<uint32_t> nSeed;
    uint64_t nMaxActions = 0;
    /// Minutes of run time after which the run ends likewise (0: no limit).
    uint64_t nMaxMinutes = 0;
    /// Worker threads; unset: one per hardware thread.
    std::optional<unsigned> nThreads;
    /// The run takes its next action as soon as the program is idle after the last one, instead
    /// of on the next tick of the frame's timer; the same seed draws the same actions at either
    /// pace. Set for a run that ends by itself (an action count or minutes): it closes the program
    /// at its end, so nobody watches it.
    bool bIdlePace = false;
};

/// The request from the command line's texts; a text that is not a whole number is logged and
/// left out. A run given an end (actions or minutes above 0) goes at the idle pace.
zsStressRunRequest zStressRunRequestFromCommandLine(const std::wstring& seed, const std::wstring& actions,
                                                    const std::wstring& threads, const std::wstring& minutes = L"");

/// The process's stress-test state.
struct zsStressTestState
{
    bool bEnabled = false;
    bool bRunning = false;
    unsigned nRuns = 0;
    std::wstring sConfigPath;
    zsMonkeyConfig Config;
    zcStressActionTable Actions;
    zcProgrammedActions Programmed;
    zcStressTestStack SubTesters;
    zcStressRandom Random;
    /// The run's choice of when to act and which action: a stream of its own, so that what the
    /// actions draw inside (which depends on the document, the windows and the saved settings)
    /// never shifts the sequence a seed gives.
    zcStressRandom Choice;
    zcTestThreads Threads;
    zcStressRunRecord Record;
    zsStressRunRequest Request;
    uint64_t nTicks = 0;
    std::string sLastAction;
    /// Run time of every run since the program started: resumed at each start, paused at each stop.
    zcStopWatch RunWatch;
    /// "MaxAttrLen" as read at the start: the longest text the random edits aim for.
    uint32_t nMaxAttrLen = 1000000;
    /// "MaxEntries" as read at the start: a section holding this many entries gets no new ones.
    int nMaxEntries = 200000;
    /// Where the export actions write; inside the run's own folder, empty when it could not be made.
    std::wstring sExportFolder;
};
zsStressTestState& zStressTests();

/// Start-up: with `force` (source tree, or a start switch with its confirmation number) the
/// system is enabled whatever the file; otherwise only when the configuration file opens. Logs
/// the seed it draws ("InitStressTestSystem: Random Seed Used: %d") and each configuration line.
void InitStressTestSystem(const std::wstring& configFile, bool force);
/// The command line's additions for the runs to come.
void zSetStressRunRequest(const zsStressRunRequest& request);
bool zStressTestSystemEnabled();
/// Number of runs started since the program started.
int zStressTestStartCount();
bool zStressTestsRunning();
/// The stress tester's tick does nothing while this count is above 0.
int zStressTestSuppression();
/// Held by a procedure that waits on its own while a run lasts (the database reconnect): the
/// suppression count is one higher for as long as it is held.
class zcStressTestPause
{
public:
    zcStressTestPause();
    ~zcStressTestPause();
    zcStressTestPause(const zcStressTestPause&) = delete;
    zcStressTestPause& operator=(const zcStressTestPause&) = delete;

private:
    bool m_bRaised = false;
};
/// "MaxAttrLen" brought into range: 100 to 1,000,000,000 (a negative value is taken as the
/// largest).
uint32_t zStressTestMaxAttrLen(long long optionValue);
/// The line the stop logs between two rules: "NUMTICKS=<ticks> RUNTIME <d>d <hh>:<mm>:<ss>".
std::string zStressTestStopSummary(uint64_t ticks, uint64_t runMs);
/// Starts a run when enabled and none runs: the catalogue is rebuilt with the configuration's
/// weights and the options' enable groups, the generator seeded (the seed logged as
/// "StressTests: seed %u"), the worker threads started and no-user-interaction switched on. The
/// window side takes it from the next timer tick.
void zStressTestsStart();
/// Ends the run: clears the running flag, joins the worker threads, logs the summary between two
/// rules, switches no-user-interaction back to what it was. Unless a fatal error or an assertion
/// is being reported, the section layout the run may have scrambled goes back to its defaults
/// ("/UserInterface/Section" "PreviewWidth" 0.55, "EditPanelsHeight" 0.6, "SidePanelWidth" 140)
/// and the stop action runs.
void zStressTestsStop();
/// What the window side does at a stop that restores the layout (the main frame brought back from
/// the minimised state and refreshed); empty: nothing.
void zSetStressTestStopAction(std::function<void()> action);
/// The frame title's status while a run lasts: " [MONKEYS:<actions> actions, seed <seed>]".
std::wstring zStressTestsGetStatusText();
/// Queues an action by name to run once the run has lasted `dueMs`; an unknown name queues nothing
/// and logs the error "Unknown action specified (<name>)".
void zStressTests_AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& argument);
/// The action ID of a name, or -1.
int zFindActionByName(const std::wstring& name);
/// Adds the "/StressTest" options (enable groups, limits, checks) to the options store.
void zStressTestOptions_SetupOptions();
