// The PNG optimisation queue over 200 of the shipped icons beside a plain shell loop running the
// optimiser with the same option on copies of the same files, in the same run. Goal: a ratio of at
// most 1.05 (what the queue adds — tool lookup, times, the checked replace — stays under 5 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "corpus/webmedia/batchjobs.h"
#include "corpus/webmedia/batchqueue.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Names each copy by its index in `from`, so icons with equal file names from different folders
// cannot overwrite one another. The result keeps the order of `from`.
std::vector<fs::path> Copies(const fs::path& folder, const std::vector<fs::path>& from)
{
    fs::create_directories(folder);
    std::vector<fs::path> out;
    for (size_t i = 0; i < from.size(); ++i) {
        out.push_back(folder / (std::to_string(i) + ".png"));
        fs::copy_file(from[i], out.back(), fs::copy_options::overwrite_existing);
    }
    return out;
}

void BM_OptimizePNGs(benchmark::State& state)
{
    // Checked before the scratch folder is made, so this early return leaves nothing to remove.
    if (std::system("command -v pngcrush >/dev/null 2>&1") != 0) {
        state.SkipWithError("pngcrush is not installed (scripts/install-deps)");
        return;
    }
    std::vector<fs::path> icons;
    for (const auto& e : fs::recursive_directory_iterator(ZD_IMAGES_DIR))
        if (e.path().extension() == ".png")
            icons.push_back(e.path());
    // Directory iteration has no fixed order; sorting first makes the cut below pick the same
    // icons for the same tree. The minimum keeps resize from adding empty paths: 120 icons stay
    // 120, 350 become 200.
    std::sort(icons.begin(), icons.end());
    icons.resize(std::min<size_t>(icons.size(), 200));
    const fs::path root = fs::temp_directory_path() / ("zd_optimizepng_bench_" + std::to_string(::getpid()));
    // Set before the queue runs, so anything cached under this variable lands below root and goes
    // with it at the end.
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    double ours = 0, loop = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::wstring> files;
        for (const fs::path& p : Copies(root / "queue", icons))
            files.push_back(zFromUTF8(p.string()));
        const std::vector<fs::path> plain = Copies(root / "loop", icons);
        state.ResumeTiming();

        zsBatchQueueHooks hooks;
        hooks.fnMakeJob = [](const zsBatchJobSpec&, const std::wstring& path) {
            return std::make_unique<zcBatchJobOptimizePNG>(path);
        };
        const auto t0 = Clock::now();
        zRunBatchQueue(files, true, hooks);
        ours = std::chrono::duration<double>(Clock::now() - t0).count();

        state.PauseTiming();
        // The shell expands *.png once, before the first pass, and the .out results do not match
        // it, so each copy is handled once. A failed cd skips the loop and gives a non-zero rc.
        const std::string command = "cd '" + (root / "loop").string() +
                                    "' && for f in *.png; do pngcrush -reduce \"$f\" \"$f.out\" >/dev/null 2>&1; done";
        const auto t1 = Clock::now();
        const int rc = std::system(command.c_str());
        loop = std::chrono::duration<double>(Clock::now() - t1).count();
        // The library stops the timer itself when the range loop ends, so it must be running again
        // by then.
        state.ResumeTiming();
        if (rc != 0) {
            state.SkipWithError("the shell loop failed");
            break;
        }
    }
    fs::remove_all(root);
    state.counters["files"] = double(icons.size());
    state.counters["ms"] = ours * 1e3;
    state.counters["loop_ms"] = loop * 1e3;
    // For example, 10.4 s against 10 s gives 1.04, within the goal.
    state.counters["loop_ratio"] = ours / loop;  // goal <= 1.05
}

} // namespace

// ours and loop keep only the last pass, so one iteration loses no measurement.
BENCHMARK(BM_OptimizePNGs)->Unit(benchmark::kMillisecond)->Iterations(1);
