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

pid_t StartEditor(const fs::path& home, const fs::path& document)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* sub : {"", "/config", "/data", "/cache"})
            fs::create_directories(home.string() + sub);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        execl(ZD_BENCH_EDITOR, ZD_BENCH_EDITOR, "--nouserinteraction", document.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void BM_EditorIdleCpu(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("zd-idle-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path document = dir / "sample.zddict";
    fs::copy_file(ZD_BENCH_SAMPLE, document, fs::copy_options::overwrite_existing);
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    constexpr int kWindowSeconds = 10;

    double cpuPercent = 0;
    for (auto _ : state) {
        const pid_t pid = StartEditor(dir / "home", document);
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
    fs::remove_all(dir);
}

BENCHMARK(BM_EditorIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
