// The editor's start-up with the whole script package beside the same start-up with the
// registrar left out, in one run and on the same display: from launching the editor
// (`--nouserinteraction <sample>`) until its log says "<App:Ready>" (the window shown, its pages
// loaded, the first idle pass run). Runs alternate, seven of each after one of each to fill the
// caches; the counters give the best and the median of each and the ratio of the medians (goal:
// at most 1.05). Needs a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/common/editorstart.h"

namespace {

namespace fs = std::filesystem;
using zdbench::Median;

constexpr int kRuns = 7;

/// Milliseconds until the editor's log said it was ready, with the whole script package or with
/// the registrar left out; -1 when it did not get ready.
double RunEditor(const fs::path& home, const fs::path& document, bool withPackage)
{
    if (withPackage)
        return zdbench::RunEditorUntilReady(ZD_BENCH_EDITOR, home, document);
    return zdbench::RunEditorUntilReady(ZD_BENCH_EDITOR, home, document, {{"ZD_NO_SCRIPT_BINDINGS", "1"}});
}

void BM_StartupWithThePackageVersusWithout(benchmark::State& state)
{
    if (!zdbench::HaveDisplay(state))
        return;
    const zdbench::CRunFolder folder("zd-registrar", ZD_BENCH_SAMPLE);
    const fs::path& dir = folder.Dir();
    const fs::path& document = folder.Sample();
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
}

BENCHMARK(BM_StartupWithThePackageVersusWithout)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
