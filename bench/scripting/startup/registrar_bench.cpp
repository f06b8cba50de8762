// The editor's start-up with the whole script package beside the same start-up with the
// registrar left out, in one run and on the same display: from launching the editor
// (`--nouserinteraction <sample>`) until its log says "<App:Ready>" (the window shown, its pages
// loaded, the first idle pass run). Runs alternate, seven of each after one of each to fill the
// caches; the counters give the best and the median of each and the ratio of the medians (goal:
// at most 1.05). Needs a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr auto kLimit = std::chrono::seconds(120);

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/// Milliseconds until the editor's log said it was ready; -1 when it did not within the limit.
double RunEditor(const fs::path& home, const fs::path& document, bool withPackage)
{
    for (const char* sub : {"", "/config", "/data", "/cache"})
        fs::create_directories(home.string() + sub);
    const fs::path log = home / "data" / "Zedra" / "Log.txt";
    fs::remove(log);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        if (!withPackage)
            setenv("ZD_NO_SCRIPT_BINDINGS", "1", 1);
        execl(ZD_BENCH_EDITOR, ZD_BENCH_EDITOR, "--nouserinteraction", document.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    std::string seen;
    std::streamoff offset = 0;
    while (Clock::now() - start < kLimit) {
        std::ifstream in(log, std::ios::binary);
        if (in) {
            in.seekg(offset);
            std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            offset += static_cast<std::streamoff>(more.size());
            seen = seen.substr(seen.size() > 64 ? seen.size() - 64 : 0) + more;
            if (seen.find("<App:Ready>") != std::string::npos) {
                ms = Ms(Clock::now() - start);
                break;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);  // the shutdown is not measured
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartupWithThePackageVersusWithout(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under scripts/with-xvfb");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("zd-registrar-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path document = dir / "sample.zddict";
    fs::copy_file(ZD_BENCH_SAMPLE, document, fs::copy_options::overwrite_existing);
    std::vector<double> with, without;
    for (auto _ : state) {
        RunEditor(dir / "with", document, true);
        RunEditor(dir / "without", document, false);
        for (int i = 0; i < kRuns; ++i) {
            const double w = RunEditor(dir / "with", document, true);
            const double o = RunEditor(dir / "without", document, false);
            if (w < 0 || o < 0) {
                state.SkipWithError("the editor did not get ready");
                break;
            }
            with.push_back(w);
            without.push_back(o);
        }
        state.SetIterationTime(with.empty() ? 0 : Median(with) / 1000);
    }
    if (!with.empty()) {
        state.counters["with_package_best_ms"] = *std::min_element(with.begin(), with.end());
        state.counters["with_package_median_ms"] = Median(with);
        state.counters["without_best_ms"] = *std::min_element(without.begin(), without.end());
        state.counters["without_median_ms"] = Median(without);
        state.counters["ratio"] = Median(with) / Median(without);
    }
    fs::remove_all(dir);
}

BENCHMARK(BM_StartupWithThePackageVersusWithout)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
