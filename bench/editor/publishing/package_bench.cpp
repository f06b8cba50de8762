// The publishing package of a generated 100,000-entry dictionary (the fixture's two sections,
// cross-references, homonyms, long and short entries, Greek and Hebrew headwords) beside the
// formatted text export of the same dictionary (zExportTextFile), in one run. Counters:
// "package_ratio" (package time / text time, goal at most 4; "package_cpu_ratio" the same in CPU
// seconds, fairer on a shared machine) and "memory_ratio" (the process's peak resident memory
// while the package is written, the document included, / the same while the text is exported;
// goal at most 1.5). What each adds beyond the resident document is printed beside it
// ("package_peak_MB", "text_peak_MB": the text export streams and adds next to nothing, so
// their quotient says little). Timings are
// printed, never asserted. With ZD_BENCH_KEEP_PACKAGE=<folder> set, each package is copied into
// <folder>/<benchmark name> (to compare the bytes of two builds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Shared/testdata/fixture.h"
#include "bench/common/cputime.h"
#include "bench/common/memory.h"
#include "editor/publishing/onlineexporter.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;

struct zsQuietUI : zcOnlineExportUI {
    bool IsInteractive() const override { return false; }
    bool Confirm(const std::wstring&) override { return true; }
    bool AskPassword(std::wstring&) override { return false; }
    void ShowMessage(const std::wstring&) override {}
};

template <class F>
double Measured(F&& f, double& peakMB, double& cpuSeconds, double& residentPeakMB)
{
    zdbench::PeakMeter meter;
    meter.Start();
    const double c0 = zdbench::ProcessCPU();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuSeconds = zdbench::ProcessCPU() - c0;
    peakMB = meter.PeakBeyondKB() / 1024.0;
    residentPeakMB = meter.StartKB() / 1024.0 + peakMB;
    return seconds;
}

void BM_PackageBesideTextExport(benchmark::State& state, const char* name, zeFixtureShape shape,
                                 uint32_t batchSize = 50000)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, (int)state.range(0), 1, shape);
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-publishing-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir / "package");
        SOnlineExportOptions record;
        record.OutputFolder = zFromUTF8((dir / "package").string());
        record.TablePrefix = L"t";
        record.OutputDropTables = record.OutputCreateTables = record.OutputDeleteEntries = true;
        record.BatchSize = batchSize;
        zsQuietUI ui;
        int result = 0;
        size_t files = 0;
        double packagePeak = 0, textPeak = 0, packageCPU = 0, textCPU = 0, packageResident = 0, textResident = 0;
        const double package = Measured(
            [&] {
                COnlineExporter run(&doc, &record, SExportOptions{}, ui);
                result = run.Run();
                files = run.Files().size();
            },
            packagePeak, packageCPU, packageResident);
        bool text = false;
        const double textSeconds = Measured(
            [&] { text = zExportTextFile(&doc, zFromUTF8((dir / "text.txt").string()), nullptr, SExportOptions{}); },
            textPeak, textCPU, textResident);
        uintmax_t bytes = 0;
        for (const auto& f : fs::directory_iterator(dir / "package"))
            bytes += f.file_size();
        if (const char* keep = std::getenv("ZD_BENCH_KEEP_PACKAGE"); keep && *keep) {
            const fs::path to = fs::path(keep) / name;
            fs::remove_all(to);
            fs::create_directories(to.parent_path());
            fs::copy(dir / "package", to, fs::copy_options::recursive);
        }
        state.counters["package_s"] = package;
        state.counters["text_s"] = textSeconds;
        state.counters["package_ratio"] = textSeconds > 0 ? package / textSeconds : 0;
        state.counters["package_cpu_ratio"] = textCPU > 0 ? packageCPU / textCPU : 0;
        state.counters["package_cpu_s"] = packageCPU;
        state.counters["text_cpu_s"] = textCPU;
        state.counters["package_peak_MB"] = packagePeak;
        state.counters["text_peak_MB"] = textPeak;
        state.counters["package_resident_MB"] = packageResident;
        state.counters["text_resident_MB"] = textResident;
        state.counters["memory_ratio"] = textResident > 0 ? packageResident / textResident : 0;
        state.counters["package_MB"] = bytes / 1048576.0;
        state.counters["files"] = (double)files;
        state.counters["written"] = result == 1 && text ? 1 : 0;
    }
    fs::remove_all(dir);
}

void BM_PackageRich(benchmark::State& state) { BM_PackageBesideTextExport(state, "rich", zeFixtureShape::Rich); }
void BM_PackageShort(benchmark::State& state) { BM_PackageBesideTextExport(state, "short", zeFixtureShape::Short); }

// The default BatchSize writes 1,600 delete files (each alone, as the receiver wants them); with
// one delete per table the entries' own cost shows.
void BM_PackageShortOneDelete(benchmark::State& state)
{
    BM_PackageBesideTextExport(state, "short-one-delete", zeFixtureShape::Short, 10000000);
}

BENCHMARK(BM_PackageRich)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PackageShort)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PackageShortOneDelete)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
