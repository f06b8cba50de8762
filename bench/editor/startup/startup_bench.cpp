// Start-up of the editor beside its reference, in one run and under the same display, both clocks
// stopped at the same point: the window is shown, its web views have loaded their pages and the
// first idle pass after that ran. For the editor that is the time from launching
// `zedra --nouserinteraction <sample>` until its log says "<App:Ready>"; for the reference, a
// minimal toolkit program with one frame holding one web view (reference/), until it prints
// "ready". Neither shutdown is measured. Runs alternate, five of each; the counters give the best
// and the median of each and the ratio of the medians. Needs a display.
//
// Opening a large dictionary: the editor started the same way on a native file of 117,000 short
// entries (the fixture's short shape) and on the sample, alternated; what the large file costs the
// editor (the difference of the medians: the start-up is the same) beside the core's own open of
// the same file plus one entry-list build per section, in a child process (best of the runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "bench/common/editorstart.h"
#include "editor/section/sectionentries.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using zdbench::Clock;
using zdbench::Median;
using zdbench::Ms;
using zdbench::PrivateHome;

constexpr int kRuns = 5;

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

/// Milliseconds until the editor's log said it was ready; -1 when it did not within the limit.
double RunEditor(const fs::path& home, const fs::path& document)
{
    return zdbench::RunEditorUntilReady(ZD_BENCH_EDITOR, home, document);
}

void BM_EditorStartupVersusReference(benchmark::State& state)
{
    if (!zdbench::HaveDisplay(state))
        return;
    const zdbench::CRunFolder folder("zd-startup", ZD_BENCH_SAMPLE);
    const fs::path& dir = folder.Dir();
    const fs::path& document = folder.Sample();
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
}

BENCHMARK(BM_EditorStartupVersusReference)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kLargeEntries = 117000;

/// Milliseconds of the core's open of `document` and one entry-list build of each section, run in
/// a child so that the parent's heap does not shape it; -1 when the open failed.
double RunCoreOpen(const fs::path& document)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const Clock::time_point start = Clock::now();
        zcDocument doc;
        zcZedraFile io;
        io.AttachDoc(&doc);
        int progress = 0;
        std::wstring status;
        double ms = -1;
        if (io.OpenDatasource(zFromUTF8(document.string())) >= 0 && io.LoadDictionary(progress, status) == 0) {
            for (int i = 0; i < doc.GetNumSections(); ++i) {
                zcSectionEntries entries(&doc, doc.GetSection(static_cast<unsigned>(i)), nullptr, nullptr, i);
                entries.RebuildLemmaList();
            }
            ms = Ms(Clock::now() - start);
        }
        const std::string line = std::to_string(ms) + "\n";
        (void)!write(out[1], line.data(), line.size());
        _exit(0);  // the document is left to the exit, as the editor's close is not measured
    }
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text.empty() ? -1 : std::stod(text);
}

void BM_EditorOpensALargeDictionary(benchmark::State& state)
{
    if (!zdbench::HaveDisplay(state))
        return;
    const zdbench::CRunFolder folder("zd-largeopen", ZD_BENCH_SAMPLE);
    const fs::path& dir = folder.Dir();
    const fs::path& sample = folder.Sample();
    const fs::path large = dir / "large.zddict";
    {
        // Made in a child too: the fixture's tree would otherwise stay in this process's heap.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(zWriteFixtureFiles(kLargeEntries, (dir / "large").string(), nullptr, nullptr, 1,
                                     zeFixtureShape::Short) ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the large dictionary could not be written");
            return;
        }
    }
    std::vector<double> editorLarge, editorSample, core;
    for (auto _ : state) {
        // Each document has a home of its own: what one run remembers never shapes the other's.
        RunEditor(dir / "editor-sample", sample);
        RunEditor(dir / "editor-large", large);
        for (int i = 0; i < kRuns; ++i) {
            const double l = RunEditor(dir / "editor-large", large);
            const double s = RunEditor(dir / "editor-sample", sample);
            const double c = RunCoreOpen(large);
            if (l < 0 || s < 0 || c < 0) {
                state.SkipWithError(c < 0 ? "the core could not open the large dictionary" : "the editor did not get ready");
                break;
            }
            editorLarge.push_back(l);
            editorSample.push_back(s);
            core.push_back(c);
        }
        state.SetIterationTime(editorLarge.empty() ? 0 : Median(editorLarge) / 1000);
    }
    if (!editorLarge.empty()) {
        const double opening = Median(editorLarge) - Median(editorSample);
        const double reference = *std::min_element(core.begin(), core.end());
        state.counters["editor_large_median_ms"] = Median(editorLarge);
        state.counters["editor_sample_median_ms"] = Median(editorSample);
        state.counters["editor_open_ms"] = opening;
        state.counters["core_open_and_lists_best_ms"] = reference;
        state.counters["ratio_to_core"] = opening / reference;
    }
}

BENCHMARK(BM_EditorOpensALargeDictionary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
