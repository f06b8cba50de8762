// Start-up of the editor beside its reference, in one run and under the same display: the time
// from launching `zedra --nouserinteraction --autoexit <sample>` until its log marks the end of the
// command line's requests ("<App:AutoExit>": the frame is shown and the sample is open with its
// section windows), against the time from launching a minimal toolkit program until its one frame
// is shown with its one web view page loaded (reference/). Runs alternate, five of each; the
// counters give the best and the median of each and the ratio of the medians. Needs a display.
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

constexpr int kRuns = 5;
constexpr auto kLimit = std::chrono::seconds(120);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PrivateHome(const fs::path& home)
{
    for (const char* sub : {"", "/config", "/data", "/cache"})
        fs::create_directories(home.string() + sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
}

/// Milliseconds until the reference printed "ready"; -1 when it did not.
double RunReference(const fs::path& home)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PrivateHome(home);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(ZD_BENCH_REFERENCE, ZD_BENCH_REFERENCE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    double ms = -1;
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
        if (text.find("ready\n") != std::string::npos) {
            ms = Ms(Clock::now() - start);
            break;
        }
    }
    close(out[0]);
    kill(pid, SIGKILL);  // its shutdown is not measured
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

/// Milliseconds until the editor's log marked the end of its command-line requests; -1 when it
/// did not within the limit.
double RunEditor(const fs::path& home, const fs::path& document)
{
    const fs::path log = home / "data" / "Zedra" / "Log.txt";
    fs::remove(log);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PrivateHome(home);
        execl(ZD_BENCH_EDITOR, ZD_BENCH_EDITOR, "--nouserinteraction", "--autoexit", document.c_str(),
              static_cast<char*>(nullptr));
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
            if (seen.find("<App:AutoExit>") != std::string::npos) {
                ms = Ms(Clock::now() - start);
                break;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (ms < 0)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_EditorStartupVersusReference(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under scripts/with-xvfb");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("zd-startup-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path document = dir / "sample.zddict";
    fs::copy_file(ZD_BENCH_SAMPLE, document, fs::copy_options::overwrite_existing);
    std::vector<double> editor, reference;
    for (auto _ : state) {
        // A first run of each fills the caches of the system and of the web engine.
        RunReference(dir / "reference");
        RunEditor(dir / "editor", document);
        for (int i = 0; i < kRuns; ++i) {
            const double r = RunReference(dir / "reference");
            const double e = RunEditor(dir / "editor", document);
            if (r < 0 || e < 0) {
                state.SkipWithError(r < 0 ? "the reference did not get ready" : "the editor did not get ready");
                break;
            }
            reference.push_back(r);
            editor.push_back(e);
        }
        state.SetIterationTime(editor.empty() ? 0 : Median(editor) / 1000);
    }
    if (!editor.empty()) {
        state.counters["editor_best_ms"] = *std::min_element(editor.begin(), editor.end());
        state.counters["editor_median_ms"] = Median(editor);
        state.counters["reference_best_ms"] = *std::min_element(reference.begin(), reference.end());
        state.counters["reference_median_ms"] = Median(reference);
        state.counters["ratio_to_reference"] = Median(editor) / Median(reference);
    }
    fs::remove_all(dir);
}

BENCHMARK(BM_EditorStartupVersusReference)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
