/*
 * Holds the one stress-test state of the process and takes a run from start-up to its stop.
 * InitStressTestSystem decides whether runs are allowed and draws a first seed; zStressTestsStart
 * then rebuilds the catalogue, seeds the generators, resets the record and starts the worker
 * threads, and zStressTestsStop undoes this in turn. The actions themselves are not run here: this
 * code prepares the state and queues programmed actions by name. Both start and stop return at
 * once when there is nothing to do, so repeated calls are harmless to the counts.
 */
#include "Shared/stresstest/stresstests.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <thread>

#include "Shared/options/options.h"
#include "Shared/stresstest/layoutsetting.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/text/format.h"
#include "quendle/runtime/appcontext.h"

namespace
{

// The application's no-user-interaction setting as the last start found it; the stop puts it back.
bool s_bNoUserInteractionBefore = false;
std::function<void()> s_StopAction;

// Enable groups and their options; a group left out is always on.
const zeStressGroup kGroups[] = {zeStressGroup::Filters, zeStressGroup::SortBy,   zeStressGroup::Replace,
                                 zeStressGroup::Corpus,  zeStressGroup::Exporters, zeStressGroup::FakeIdle};

bool GroupEnabled(zeStressGroup group)
{
    const zsStressGroupOption option = zStressGroupOption(group);
    return zGetOptions()->GetBool(option.sPath, option.sKey, true);
}

// The catalogue with the configuration file's weights and the options' enable groups.
void BuildCatalogue(zsStressTestState& s)
{
    // Init comes first because the file's weights and the enable groups are applied on top of its
    // table.
    s.Actions.Init(GroupEnabled(zeStressGroup::Maximize), GroupEnabled(zeStressGroup::Minimize));
    if (!s.sConfigPath.empty()) {
        // A local record takes the settings read here, so s.Config, and with it the configured
        // seed, stays as start-up read it. Only the weights in s.Actions are refreshed at each
        // start.
        zsMonkeyConfig config;
        zReadMonkeyConfigFile(s.sConfigPath, config, s.Actions);
    }
    for (zeStressGroup group : kGroups)
        s.Actions.EnableGroup(group, GroupEnabled(group));
}

}  // namespace

zsStressTestState& zStressTests()
{
    static zsStressTestState state;
    return state;
}

// In a ZD_READER build this does nothing, so bEnabled stays false and zStressTestsStart returns at
// once.
void InitStressTestSystem(const std::wstring& configFile, bool force)
{
#ifdef ZD_READER
    (void)configFile;
    (void)force;
#else
    zsStressTestState& s = zStressTests();
    const uint32_t seed = zStressSeedFromClock();
    moLog("InitStressTestSystem: Random Seed Used: %d", static_cast<int>(seed));
    s.Random.Seed(seed);
    s.Actions.Init();
    std::vector<std::wstring> lines;
    // The file is tried even when force is set. If it cannot be opened then, the system is enabled
    // with sConfigPath empty, and BuildCatalogue skips the file.
    const bool opened = !configFile.empty() && zReadMonkeyConfigFile(configFile, s.Config, s.Actions, &lines);
    if (!opened && !force) {
        if (!configFile.empty())
            moLog(L"StressTests[%ls] Error opening file", configFile.c_str());
        return;
    }
    s.bEnabled = true;
    moLog(L"StressTests[%ls] Enabling", configFile.c_str());
    if (opened) {
        s.sConfigPath = configFile;
        moLog(L"StressTests[%ls] Opened config file", configFile.c_str());
        for (const std::wstring& line : lines)
            moLog(L"%ls", line.c_str());
        // nSeed is optional, so a configured seed of 0 still counts as given and replaces the
        // clock's.
        if (s.Config.nSeed) {
            s.Random.Seed(*s.Config.nSeed);
            moLog("InitStressTestSystem: Random Seed OVERRIDE: %d", static_cast<int>(*s.Config.nSeed));
        }
    }
#endif
}

zsStressRunRequest zStressRunRequestFromCommandLine(const std::wstring& seed, const std::wstring& actions,
                                                    const std::wstring& threads, const std::wstring& minutes)
{
    zsStressRunRequest r;
    // An empty text means the option was not given and is passed over silently. The accepted range
    // is 0 to 4294967295 for all four options, also for the 64-bit fields; "-1" or "4294967296" is
    // logged and ignored.
    auto number = [](const wchar_t* option, const std::wstring& text) -> std::optional<long long> {
        if (text.empty())
            return std::nullopt;
        auto n = zStressParseWholeNumber(text);
        if (!n || *n < 0 || *n > UINT32_MAX) {
            moLog(L"StressTests: %ls \"%ls\" is not a number; ignored", option, text.c_str());
            return std::nullopt;
        }
        return n;
    };
    if (auto n = number(L"--stresstestseed", seed))
        r.nSeed = static_cast<uint32_t>(*n);
    if (auto n = number(L"--stresstestactions", actions))
        r.nMaxActions = static_cast<uint64_t>(*n);
    if (auto n = number(L"--stresstestthreads", threads))
        r.nThreads = static_cast<unsigned>(*n);
    if (auto n = number(L"--stresstestminutes", minutes))
        r.nMaxMinutes = static_cast<uint64_t>(*n);
    // Actions "500" sets the idle pace; actions "0" with no minutes leaves it off, since 0 means
    // no end.
    r.bIdlePace = r.nMaxActions > 0 || r.nMaxMinutes > 0;
    return r;
}

void zSetStressRunRequest(const zsStressRunRequest& request)
{
    // Seed and thread count are read by the next start, so a run already going keeps its own.
    zStressTests().Request = request;
}

bool zStressTestSystemEnabled()
{
    return zStressTests().bEnabled;
}

int zStressTestStartCount()
{
    return static_cast<int>(zStressTests().nRuns);
}

bool zStressTestsRunning()
{
    return zStressTests().bRunning;
}

namespace {
std::atomic<int> g_nSuppression{0};
}  // namespace

int zStressTestSuppression() { return g_nSuppression.load(); }

zcStressTestPause::zcStressTestPause()
{
    // Remembers whether this object raised the count. A run may start or stop while the pause is
    // held, so the destructor cannot ask again whether one is running without risking an unmatched
    // decrement or a count left raised.
    if (zStressTestsRunning()) {
        ++g_nSuppression;
        m_bRaised = true;
    }
}

zcStressTestPause::~zcStressTestPause()
{
    if (m_bRaised)
        --g_nSuppression;
}

void zStressTestOptions_SetupOptions()
{
    zcOptions* o = zGetOptions();
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests", L"Fullscreen", L"true",
                   L"Enable/disable 'fullscreen toggle' tests.");
    o->AddProperty(zTYPE_BOOL, L"/StressTest", L"SuppressWxWidgetsAssertions", L"false",
                   L"Completely suppress the toolkit's debug assertion messages during a run (they are modal and "
                   L"would stop an unattended run). They are not redirected: they are ignored until the program ends.");
    o->AddProperty(zTYPE_INTEGER, L"/StressTest", L"NumSectionsToCreate", L"2", L"2=bilingual, 1=monolingual, etc.");
    o->AddProperty(zTYPE_INTEGER, L"/StressTest", L"MaxEntries", L"200000",
                   L"Attempt to keep the number of entries in each section at no more than this (best effort).");
    o->AddProperty(zTYPE_INTEGER, L"/StressTest", L"MaxAttrLen", L"100000",
                   L"Maximum attribute length to create (the random edits aim below it).");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Checks", L"RefCacheChecks", L"true",
                   L"After each stress-test action, check the cross-reference cache and the document's consistency");
    o->AddProperty(zTYPE_INTEGER, L"/StressTest/Checks", L"FullCheckEvery", L"50",
                   L"After most actions only what the action could have changed is checked; every this many actions, "
                   L"and at the end of a run, the whole document is (1: always the whole document)");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Checks", L"StopOnFailedCheck", L"true",
                   L"A failed check stops the run, writes its report and ends the program with a non-zero status");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Frame", L"Maximize", L"true", L"Enable frame maximize/restore tests");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Frame", L"Minimize", L"true",
                   L"Enable frame minimize/unminimize tests");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Corpus", L"CorpusTests", L"true", L"Enable corpus-related tests");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Miscellaneous", L"FakeIdle", L"true",
                   L"Enable 'fake idle' random long 'do nothing' periods.");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Exporters", L"Enable", L"true", L"Enable/disable exporter tests.");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Filters", L"Enable", L"true",
                   L"Enable/disable filter-related tests.");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/SortBy", L"Enable", L"true", L"Enable/disable sort-by tests.");
    o->AddProperty(zTYPE_BOOL, L"/StressTest/Tests/Replace", L"Enable", L"true",
                   L"Enable/disable find and replace tests.");
}

void zStressTestsStart()
{
    zsStressTestState& s = zStressTests();
    if (!s.bEnabled || s.bRunning)
        return;
    moLog("zStressTestsStart");
    // The options are registered before BuildCatalogue and the limits below read them.
    zStressTestOptions_SetupOptions();
    BuildCatalogue(s);
    // The command line's seed wins, then the configuration's. Without either, the first run takes
    // the seed logged at start-up and later runs draw a new one from the clock. With a given seed,
    // every run of the process therefore starts from the same one.
    const uint32_t seed = s.Request.nSeed   ? *s.Request.nSeed
                          : s.Config.nSeed  ? *s.Config.nSeed
                          : s.nRuns == 0    ? s.Random.GetSeed()
                                            : zStressSeedFromClock();
    s.Random.Seed(seed);
    // Derived from the same seed but different from it, so Choice replays along with Random
    // without repeating its sequence.
    s.Choice.Seed(seed ^ 0x9e3779b9u);
    // Dialog testers draw with rand: seeded alike, a run replays from its seed.
    std::srand(seed);
    moLog("StressTests: seed %u", seed);
    s.Record.Begin(seed, L"");
    s.nTicks = 0;
    s.sLastAction.clear();
    s.SubTesters.Clear();
    s.nMaxAttrLen = zStressTestMaxAttrLen(zGetOptions()->GetInt(L"/StressTest", L"MaxAttrLen", 1000000));
    s.nMaxEntries = zGetOptions()->GetInt(L"/StressTest", L"MaxEntries", 200000);
    // Set before the worker threads start, because they read this flag.
    s.bRunning = true;
    ++s.nRuns;
    // Started once and resumed afterwards, so the run time adds up over all runs.
    if (s.nRuns == 1)
        s.RunWatch.Start();
    else
        s.RunWatch.Resume();
    // Must be read before the next line overwrites it, or the stop would restore the run's own
    // setting.
    s_bNoUserInteractionBefore = zApp()->GetNoUserInteraction();
    zApp()->SetNoUserInteraction(true);
    // An explicit 0 is passed on as 0; only an unset value falls back to the hardware's thread
    // count, which the standard library may also report as 0 when unknown.
    const unsigned threads = s.Request.nThreads ? *s.Request.nThreads : std::thread::hardware_concurrency();
    s.Threads.Start(threads, seed);
}

void zStressTestsStop()
{
    zsStressTestState& s = zStressTests();
    if (!s.bRunning)
        return;
    moLog("zStressTestsStop");
    // Cleared before the threads are joined, so that workers can see the run is over.
    s.bRunning = false;
    s.Threads.Stop();
    s.SubTesters.Clear();
    s.RunWatch.Pause();
    const std::string rule = "|" + std::string(35, '-');
    moLog("%s", rule.c_str());
    moLog("|%s", zStressTestStopSummary(s.nTicks, static_cast<uint64_t>(s.RunWatch.GetTime())).c_str());
    moLog("%s", rule.c_str());
    // While a fatal error or an assertion is being reported, the layout and the window side are
    // left alone; the steps after this block are done in either case.
    if (!zApp()->IsHandlingFatalException() && !zcErrorHandlers::IsReportingAssertion()) {
        zGetOptions()->SetDouble(kStressLayoutGroup, L"PreviewWidth", 0.55);
        zGetOptions()->SetDouble(kStressLayoutGroup, L"EditPanelsHeight", 0.6);
        zGetOptions()->SetInt(kStressLayoutGroup, L"SidePanelWidth", 140);
        if (s_StopAction)
            s_StopAction();
    }
    zApp()->SetNoUserInteraction(s_bNoUserInteractionBefore);
    moLog("StressTests: stopped after %llu action(s), seed %u, run %u",
          static_cast<unsigned long long>(s.Record.NumActions()), s.Record.Seed(), s.nRuns);
}

void zSetStressTestStopAction(std::function<void()> action)
{
    s_StopAction = std::move(action);
}

std::wstring zStressTestsGetStatusText()
{
    const zsStressTestState& s = zStressTests();
    if (!s.bRunning)
        return L"";
    return L" [MONKEYS:" + std::to_wstring(s.Record.NumActions()) + L" actions, seed " +
           std::to_wstring(s.Record.Seed()) + L", threads=" + std::to_wstring(s.Threads.Count()) + L"]";
}

uint32_t zStressTestMaxAttrLen(long long optionValue)
{
    // Negative values go straight to the upper limit; clamping alone would turn -1 into 100. A
    // value of 0 or 50 becomes 100.
    if (optionValue < 0)
        return 1000000000u;
    return static_cast<uint32_t>(std::clamp(optionValue, 100LL, 1000000000LL));
}

std::string zStressTestStopSummary(uint64_t ticks, uint64_t runMs)
{
    const uint64_t seconds = runMs / 1000;
    // Days are split off first and the hours taken modulo 24: 93784000 ms is 93784 s, printed as
    // "1d 02:03:04".
    return zStrFormat8("NUMTICKS=%d RUNTIME %dd %02d:%02d:%02d", static_cast<int>(static_cast<int32_t>(ticks)),
                       static_cast<int>(seconds / 86400), static_cast<int>(seconds / 3600 % 24),
                       static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

int zFindActionByName(const std::wstring& name)
{
    return zStressTests().Actions.FindByName(name);
}

void zStressTests_AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& argument)
{
    // The name is resolved when queued, and only the ID is stored. Neither start nor stop clears
    // this queue, so an action queued before a run is still there when it begins.
    const int id = zFindActionByName(name);
    if (id < 0) {
        moLogError(L"Unknown action specified (%ls)", name.c_str());
        return;
    }
    zStressTests().Programmed.Add(dueMs, id, argument);
}
