#pragma once
// The stress-test system's state: whether runs may be started (the configuration file opened or
// enabling was forced at start-up), whether one runs, the action catalogue and configuration,
// the programmed actions, the worker threads and the run's record. The window side (the tester
// that acts on the editor, monkey_ui.h) reads and drives it from the frame's timer. GUI thread
// only, except that the worker threads read the running flag.
#include <cstdint>
#include <optional>
#include <string>

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/monkeyconfig.h"
#include "Shared/stresstest/programmed.h"
#include "Shared/stresstest/runrecord.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstest.h"
#include "Shared/stresstest/threadexercises.h"

/// What the command line adds to a run: a seed to replay and a number of actions after which the
/// run ends and the program closes (0: run until stopped).
struct zsStressRunRequest
{
    std::optional<uint32_t> nSeed;
    uint64_t nMaxActions = 0;
    /// Worker threads; unset: one per hardware thread.
    std::optional<unsigned> nThreads;
};

/// The request from the command line's texts; a text that is not a whole number is logged and
/// left out.
zsStressRunRequest zStressRunRequestFromCommandLine(const std::wstring& seed, const std::wstring& actions,
                                                    const std::wstring& threads);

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
/// Starts a run when enabled and none runs: the catalogue is rebuilt with the configuration's
/// weights and the options' enable groups, the generator seeded (the seed logged as
/// "StressTests: seed %u"), the worker threads started and no-user-interaction switched on. The
/// window side takes it from the next timer tick.
void zStressTestsStart();
/// Ends the run: clears the running flag, joins the worker threads, switches no-user-interaction
/// back to what it was.
void zStressTestsStop();
/// The frame title's status while a run lasts: " [MONKEYS:<actions> actions, seed <seed>]".
std::wstring zStressTestsGetStatusText();
/// Queues an action by name to run once the run has lasted `dueMs`; unknown names are logged.
void zStressTests_AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& argument);
/// The action ID of a name, or -1.
int zFindActionByName(const std::wstring& name);
/// Adds the "/StressTest" options (enable groups, checks) to the options store.
void zStressTestOptions_SetupOptions();
