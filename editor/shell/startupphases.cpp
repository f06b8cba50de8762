/*
 * Builds the ordered list of start-up phases, runs the work bound to them and writes the log's
 * description of program and machine. Work and phase are joined by name alone, so the name given
 * to Bind must match the list's spelling exactly. Run walks the list it is handed and looks each
 * phase up in the bindings, so the order of the Bind calls has no effect. The first phase that
 * fails or has no work ends the run before the success mark is written.
 */
#include "editor/shell/startupphases.h"

#include <clocale>
#include <cstdint>
#include <sys/statvfs.h>
#include <thread>

#include "editor/shell/programinfo.h"
#include "platform/machinememory.h"
#include "quendle/base/datetime.h"
#include "quendle/base/environment.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

// The reader's list is the full list filtered, so the phases left keep their relative order. For
// example, the reader drops TypingSettings, and Folders then follows Localisation directly.
std::vector<zsStartupPhase> zGetStartupPhases(bool reader)
{
    // Name, marks before, mark after, timed, editor only.
    const std::vector<zsStartupPhase> all = {
        // Identity, configuration store, paths and log.
        {"Identity", {}, "", false, false},
        {"Paths", {}, "", false, false},
        {"Log", {}, "", false, false},
        {"ErrorReports", {}, "", false, false},
        {"Environment", {}, "", false, false},
        // Installer block, localisation, settings, folders, HTTP client, power status.
        {"InstallerBlock", {}, "", false, false},
        {"Localisation", {}, "", false, false},
        {"TypingSettings", {}, "", false, true},
        {"Folders", {}, "", false, false},
        {"HTTP", {}, "", false, false},
        {"PowerStatus", {}, "", false, false},
        // Command line and start-up options.
        {"CommandLine", {}, "", false, false},
        {"AppOptions", {}, "", false, false},
        // Splash, text services and registrations.
        {"Splash", {}, "", false, false},
        {"Converters", {}, "", false, true},
        {"LoadUnihanDB", {}, "", true, false},
        {"FontInit", {}, "", true, false},
        {"LangDB", {}, "", true, false},
        {"Plugins", {}, "", true, false},
        {"Registrations", {}, "", false, false},
        {"Lua", {}, "", false, false},
        {"LoadOptions", {}, "", true, false},
        {"ServerManager", {}, "", false, true},
        // The command controller, before the frame.
        {"Controller", {"<App:Controller>"}, "", false, false},
        {"CorpusSearchProperties", {}, "", false, true},
        {"ErrReport", {}, "", true, false},
        {"LoadUseFonts", {}, "", true, false},
        {"InitChecker", {}, "", true, true},
        {"StressTest", {}, "", true, true},
        {"Plugins_Load", {}, "", true, true},
        // Main frame.
        {"WindowPlacement", {}, "", false, false},
        {"MessageBoxes", {}, "", false, false},
        {"CreateFrame", {"<App:Frame>"}, "", true, false},
        {"InitFrame", {"<App:ControllerFrameInit>"}, "", true, false},
        {"ShowFrame", {"<App:DottedFocus>", "<App:FrameShow>"}, "<App:FrameShown>", true, false},
        {"MaximizeFrame", {}, "", false, false},
        {"QuitWatch", {}, "", false, false},
        // After the frame.
        {"UsageLog", {"<App:ImprovementProgram>"}, "", false, true},
        {"UsageLogStartLines", {"<App:ImprovementProgram:DT>"}, "", false, true},
        {"Servers", {}, "", false, true},
        {"CommandLineRequests", {}, "", false, false},
        {"AutoExit", {"<App:AutoExit>"}, "", false, false},
        {"CheckNewVersion", {"<App:CheckNewVersion>"}, "<App:CheckNewVersion:Done>", false, false},
        {"StressTestsStart", {}, "", false, true},
        {"ServerStart", {}, "", false, false},
    };
    std::vector<zsStartupPhase> phases;
    for (const zsStartupPhase& p : all)
        if (!reader || !p.bEditorOnly)
            phases.push_back(p);
    return phases;
}

void zcStartupRunner::Bind(const std::string& name, zStartupPhaseFn run, std::function<bool()> wanted)
{
    // Binding a name again replaces both its work and its condition. A name that no list contains
    // is stored without complaint, so a misspelt one shows up only when Run finds the intended
    // phase without work.
    m_Bindings[name] = {std::move(run), std::move(wanted)};
}

bool zcStartupRunner::Run(const std::vector<zsStartupPhase>& phases)
{
    for (const zsStartupPhase& phase : phases) {
        const auto it = m_Bindings.find(phase.sName);
        // An empty function counts as no work, since calling an empty std::function throws. The
        // test comes before the condition is asked, so even a phase that will be skipped must have
        // work bound to it.
        if (it == m_Bindings.end() || !it->second.fnRun) {
            moLogError("Start-up stopped in phase \"%s\": the phase has no work", phase.sName.c_str());
            return false;
        }
        const SBinding& binding = it->second;
        // Because the condition is asked only now, its answer can depend on what earlier phases
        // did. A phase bound without a condition runs every time.
        if (binding.fnWanted && !binding.fnWanted())
            continue;
        for (const std::string& mark : phase.aMarksBefore)
            zcLog::LogStr(mark);
        // Restarted after the condition and the marks, so the time logged covers the phase's work
        // and not the logging before it.
        if (phase.bTimed)
            m_Phase.Start();
        // An empty string means success, so work that fails must return a non-empty reason or the
        // run carries on. Exceptions are not caught here and would leave Run without the error
        // line.
        const std::string failure = binding.fnRun();
        // A failed phase gets neither its timing line nor its mark after, but its marks before are
        // already in the log.
        if (!failure.empty()) {
            moLogError("Start-up stopped in phase \"%s\": %s", phase.sName.c_str(), failure.c_str());
            return false;
        }
        if (phase.bTimed)
            moLog("InitTime[%s]:%dms", phase.sName.c_str(), static_cast<int>(m_Phase.GetTimeLastSession()));
        if (!phase.sMarkAfter.empty())
            zcLog::LogStr(phase.sMarkAfter);
    }
    zcLog::LogStr("<App:InitSuccess>");
    // m_Whole is not restarted in Run, so this figure also includes untimed phases and the time
    // between constructing the runner and calling Run.
    moLog("InitTime[AppOnInit]:%dms", static_cast<int>(m_Whole.GetTimeLastSession()));
    return true;
}

// Figures that cannot be obtained shorten the block instead of stopping it: the disk lines need
// statvfs to succeed, the detailed memory lines a known total, and the MEMINFO lines a successful
// query. `stressEnabled` has no effect when `reader` is true.
void zLogStartupEnvironment(bool reader, bool stressEnabled)
{
    // The count comes first in this constructor. Swapped arguments would still compile, but would
    // give 45 copies of the character '1' in ASCII.
    const std::string dashes(49, '-');
    zcLog::LogStr(dashes);
    const zcDateTime now = zcDateTime::Now();
    moLog(L"DATETIME        : %ls %ls", now.FormatISODate().c_str(), now.FormatISOTime().c_str());
    moLog(L"App path (full) : %ls", g_sAppPathFull.c_str());
    moLog("App version     : %s", zGetProgramVersion());
    moLog("App major version: %d", zGetProgramMajorVersion());
    moLog("DOM version     : 2");
    moLog(L"Operating System: %ls", zGetOSName(zGetOSVersion()).c_str());
    // A null second argument only queries the locale and leaves it unchanged. The result may be
    // null, which must not reach %s.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    moLog("Locale          : %s", locale ? locale : "");
    moLog("Build date/time : %s %s", zGetBuildDate(), zGetBuildTime());
    moLog("Compiler        : %s", __VERSION__);
    moLog("Log level       : %d", 1);
    moLog(L"AppPathFull: %ls", g_sAppPathFull.c_str());
    moLog(L"AppPath    : %ls", g_sAppPath.c_str());
    moLog(L"LogFilename: %ls", g_sLogFilename.c_str());
    moLog(L"LibDataPath: %ls", g_sLibDataPath.c_str());
    moLog(L"DataPath   : %ls", g_sDataPath.c_str());
    moLog(L"AppDataPath: %ls", g_sAppDataPath.c_str());
    zcLog::LogStr("ExecPath   :");
    zcLog::Log(g_sExecPath);
    // hardware_concurrency may return 0, which means the count is unknown.
    moLog("Cores/CPUs      : %d", static_cast<int>(std::thread::hardware_concurrency()));
    moLog("64-bit          : %s", sizeof(void*) == 8 ? "YES" : "NO");
    // The value 1 in two bytes is stored as 01 00 on a little-endian machine and 00 01 on a
    // big-endian one, so looking at the first byte tells them apart.
    const uint16_t probe = 1;
    moLog("Little-endian   : %s", *reinterpret_cast<const uint8_t*>(&probe) == 1 ? "YES" : "NO");
    moLog("Size(wchar_t)   : %d", static_cast<int>(sizeof(wchar_t)));
    moLog("Size(wchar_t)    : %d", static_cast<int>(sizeof(wchar_t)));
    if (reader)
        moLog("size:pointer       : %s", sizeof(void*) == 8 ? "64-bit" : "32-bit");
    moLog("size:size_t      : %d", static_cast<int>(sizeof(size_t)));
    moLog("size:int         : %d", static_cast<int>(sizeof(int)));
    moLog("size:long        : %d", static_cast<int>(sizeof(long)));
    moLog("size:long long   : %d", static_cast<int>(sizeof(long long)));
    moLog("size:short       : %d", static_cast<int>(sizeof(short)));
    moLog(L"OS description  : %ls", zGetOSName(zGetOSVersion()).c_str());
    const zsMachineMemory mem = zGetMachineMemory();
    moLog("Free memory     : %s", zCommafyIntC(mem.available).c_str());
    struct statvfs vfs {};
    // File systems that report no blocks are left out. f_bavail counts the blocks open to
    // unprivileged users, so the free figure can be lower than the raw free space.
    if (statvfs(zToUTF8(g_sAppPath).c_str(), &vfs) == 0 && vfs.f_blocks > 0) {
        // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000 bytes.
        // Widening before the multiplication keeps a large disk from overflowing a narrower field
        // type.
        moLog("Disk free       : %s", zCommafyIntC(uint64_t(vfs.f_bavail) * vfs.f_frsize).c_str());
        moLog("Disk total      : %s", zCommafyIntC(uint64_t(vfs.f_blocks) * vfs.f_frsize).c_str());
    }
    // A total of zero is taken as unknown, and the test also protects the percentage below from
    // dividing by zero.
    const bool memKnown = mem.total > 0;
    if (memKnown) {
        // Multiplying first keeps the integer percentage: total 16000 and available 4000 give
        // 12000 * 100 / 16000 = 75, where dividing first would give 0.
        moLog("Memory in use       : %d%%",
              static_cast<int>((mem.total - mem.available) * 100 / mem.total));
        moLog("Physical memory     : %s", zCommafyIntC(mem.total).c_str());
        moLog("Physical memory free: %s", zCommafyIntC(mem.available).c_str());
        moLog("Paging file         : %s", zCommafyIntC(mem.swapTotal).c_str());
        moLog("Paging file free    : %s", zCommafyIntC(mem.swapFree).c_str());
        moLog("Virtual memory      : %s", zCommafyIntC(mem.commitLimit).c_str());
        // Committed memory can exceed the limit when the system overcommits. A limit of 8000 with
        // 9000 committed is logged as 0, where an unsigned difference would wrap to a huge number.
        moLog("Virtual memory free : %s",
              zCommafyIntC(mem.commitLimit > mem.committed ? mem.commitLimit - mem.committed : 0).c_str());
        moLog("Extended memory free: %s", zCommafyIntC(0).c_str());
    }
    // The outcome is just memKnown: it says whether a total was obtained above, and nothing is
    // initialised here.
    moLog("InitializeWin32MemInfo:%s (if this did not succeed it is nothing to worry about)",
          memKnown ? "SUCCEEDED" : "FAILED");
    zcProcessMemoryInfo pm;
    if (pm.GetMemUsageInfo()) {
        moLog("MEMINFO:WorkingSetSize=%s", zCommafyIntC(pm.GetWorkingSetSize()).c_str());
        moLog("MEMINFO:PeakWorkingSetSize=%s", zCommafyIntC(pm.GetPeakWorkingSetSize()).c_str());
        moLog("MEMINFO:PagefileUsage=%s", zCommafyIntC(pm.GetPagefileUsage()).c_str());
        moLog("MEMINFO:PeakPagefileUsage=%s", zCommafyIntC(pm.GetPeakPagefileUsage()).c_str());
    }
    if (!reader)
        moLog("MONKEYS         : %s", stressEnabled ? "Compiled,Enabled" : "Compiled,Disabled");
    zcLog::LogStr(dashes);
}
