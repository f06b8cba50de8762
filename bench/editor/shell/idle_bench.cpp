// CPU time the editor uses while it sits idle with the sample dictionary open: the program is
// started on the current display with private settings folders, given a few seconds to load,
// and its user and system times are read from /proc/<pid>/stat at the start and the end of a
// 10-second window. The counters report the CPU share over that window (near zero when the
// timers and idle handlers do nothing needless).
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/common/editorstart.h"

namespace {

namespace fs = std::filesystem;

// utime + stime of the process in clock ticks; -1 when it cannot be read.
long long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

void BM_EditorIdleCpu(benchmark::State& state)
{
    if (!zdbench::HaveDisplay(state))
        return;
    const zdbench::CRunFolder folder("zd-idle", ZD_BENCH_SAMPLE);
    const fs::path& dir = folder.Dir();
    const fs::path& document = folder.Sample();
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    constexpr int kWindowSeconds = 10;

    double cpuPercent = 0;
    for (auto _ : state) {
        const pid_t pid = zdbench::StartEditor(ZD_BENCH_EDITOR, dir / "home", document);
        std::this_thread::sleep_for(std::chrono::seconds(5));  // start-up and loading
        const long long before = CpuTicks(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
        const long long after = CpuTicks(pid);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (before < 0 || after < 0) {
            state.SkipWithError("the editor ended before the measurement finished");
            break;
        }
        cpuPercent = (after - before) / ticksPerSecond / kWindowSeconds * 100.0;
        state.SetIterationTime(kWindowSeconds);
    }
    state.counters["idle_cpu_percent"] = cpuPercent;
}

BENCHMARK(BM_EditorIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
