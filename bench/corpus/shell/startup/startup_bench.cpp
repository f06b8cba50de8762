// Start-up of the corpus program beside the editor's, in one run and under the same display:
// `zdcorpus --nouserinteraction --autoexit` and `zedra --nouserinteraction --autoexit`, each in a
// private home with nothing to open. The clock stops when the program's log says "<App:AutoExit>"
// (start-up done; the first pass of the event loop then closes it) and again when it has exited.
// Runs alternate, five of each after one of each that fills the system's caches; the counters give
// the medians and their ratio. Goal: the corpus program's start-up at most the editor's (ratio 1.0).
#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/common/editorstart.h"

namespace {

namespace fs = std::filesystem;
using zdbench::Clock;
using zdbench::Median;
using zdbench::Ms;

constexpr int kRuns = 5;

struct Run
{
    double startedMs = -1;  // until the log's "<App:AutoExit>"
    double exitedMs = -1;   // until the process ended with status 0
};

// Starts `program --nouserinteraction --autoexit` in the private home `home` and times it; the log
// is `log` below the home's data folder. A run that takes over a minute is killed (both -1).
Run RunAutoExit(const char* program, const fs::path& home, const fs::path& log)
{
    std::error_code ignored;
    fs::remove(log, ignored);
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        zdbench::PrivateHome(home);
        execl(program, program, "--nouserinteraction", "--autoexit", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    std::streamoff offset = 0;
    int status = -1;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (run.startedMs < 0) {
            std::ifstream in(log, std::ios::binary);
            if (in) {
                in.seekg(offset);
                std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                offset += static_cast<std::streamoff>(more.size());
                seen = seen.substr(seen.size() > 64 ? seen.size() - 64 : 0) + more;
                if (seen.find("<App:AutoExit>") != std::string::npos)
                    run.startedMs = Ms(Clock::now() - start);
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.startedMs >= 0)
                run.exitedMs = Ms(Clock::now() - start);
            else
                run.startedMs = -1;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return Run();
}

void BM_CorpusStartupBesideTheEditors(benchmark::State& state)
{
    if (!zdbench::HaveDisplay(state))
        return;
    const fs::path dir = fs::temp_directory_path() / ("zd-corpus-startup-" + std::to_string(getpid()));
    const fs::path corpusHome = dir / "corpus", editorHome = dir / "editor";
    const fs::path corpusLog = corpusHome / "data" / "zdCorpus" / "Log64.txt";
    const fs::path editorLog = editorHome / "data" / "Zedra" / "Log.txt";
    std::vector<double> corpusStart, corpusExit, editorStart, editorExit;
    for (auto _ : state) {
        RunAutoExit(ZD_BENCH_CORPUS, corpusHome, corpusLog);
        RunAutoExit(ZD_BENCH_EDITOR, editorHome, editorLog);
        for (int i = 0; i < kRuns; ++i) {
            const Run c = RunAutoExit(ZD_BENCH_CORPUS, corpusHome, corpusLog);
            const Run e = RunAutoExit(ZD_BENCH_EDITOR, editorHome, editorLog);
            if (c.exitedMs < 0 || e.exitedMs < 0) {
                state.SkipWithError(c.exitedMs < 0 ? "the corpus program's automatic-exit run failed"
                                                   : "the editor's automatic-exit run failed");
                break;
            }
            corpusStart.push_back(c.startedMs);
            corpusExit.push_back(c.exitedMs);
            editorStart.push_back(e.startedMs);
            editorExit.push_back(e.exitedMs);
        }
        state.SetIterationTime(corpusStart.empty() ? 0 : Median(corpusStart) / 1000);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (corpusStart.empty())
        return;
    state.counters["corpus_start_ms"] = Median(corpusStart);
    state.counters["corpus_exit_ms"] = Median(corpusExit);
    state.counters["editor_start_ms"] = Median(editorStart);
    state.counters["editor_exit_ms"] = Median(editorExit);
    state.counters["ratio"] = Median(corpusStart) / Median(editorStart);
    state.counters["goal_met"] = Median(corpusStart) <= Median(editorStart) ? 1 : 0;
}

BENCHMARK(BM_CorpusStartupBesideTheEditors)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
