// Two languages added to a 100,000-entry termbase (English and French terms, Greek and Hebrew
// among them) that translate-toolkit's csv2tbx wrote from a generated CSV and the TBX driver
// read, beside the native XML export of the same termbase (one pass over every entry) in the
// same run, each the best of three: "setup_ms" beside "native_xml_ms", "export_ratio" the first
// over the second (goal: at most 1). "cpu_ratio" compares the CPU time of the thread on each side
// (the least of three each), steadier than wall time where the machine's load preempts the run
// (this machine has no instruction counter).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <time.h>

#include "editor/formats/tbximporter.h"
#include "editor/settings/termbasesetup.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

double ThreadCPU()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Took {
    double wall = 0, cpu = 0;
};

Took Seconds(const std::function<void()>& f)
{
    const double cpu0 = ThreadCPU();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), ThreadCPU() - cpu0};
}

// The least of the runs so far, side by side for wall and CPU time.
void KeepLeast(Took& least, const Took& run, bool first)
{
    least.wall = first ? run.wall : std::min(least.wall, run.wall);
    least.cpu = first ? run.cpu : std::min(least.cpu, run.cpu);
}

// The termbase file, written once per run; empty when csv2tbx is missing or fails.
fs::path TermbaseFile(int entries)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-termbase-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path csv = dir / "terms.csv", tbx = dir / "terms.tbx";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "\"source\",\"target\"\n";
        for (int i = 0; i < entries; ++i) {
            const std::string n = std::to_string(i);
            if (i % 10 == 3)  // Greek
                out << "\"\xCF\x8C\xCF\x81\xCE\xBF\xCF\x82 " << n << "\",\"terme grec " << n << "\"\n";
            else if (i % 10 == 7)  // Hebrew
                out << "\"\xD7\x9E\xD7\x95\xD7\xA0\xD7\x97 " << n << "\",\"terme h\xC3\xA9" "breu " << n << "\"\n";
            else
                out << "\"term " << n << "\",\"terme " << n << "\"\n";
        }
    }
    if (std::system(("csv2tbx '" + csv.string() + "' '" + tbx.string() + "' > /dev/null 2>&1").c_str()) != 0)
        return {};
    // csv2tbx names the target language "xx".
    std::stringstream text;
    text << std::ifstream(tbx, std::ios::binary).rdbuf();
    std::string s = text.str();
    for (size_t at = 0; (at = s.find("xml:lang=\"xx\"", at)) != std::string::npos;)
        s.replace(at, 13, "xml:lang=\"fr\"");
    std::ofstream(tbx, std::ios::binary | std::ios::trunc) << s;
    return tbx;
}

void BM_AddTwoTermbaseLanguages(benchmark::State& state)
{
    const int n = 100000;
    static const fs::path file = TermbaseFile(n);
    if (file.empty()) {
        state.SkipWithError("csv2tbx failed or is not installed (scripts/install-deps)");
        return;
    }
    // Both times are the best of three fresh loads: the export of a just-read termbase, then the
    // set-up on it (a single run of either varies by half on a busy machine).
    Took setup, exportSeconds;
    size_t added = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            state.PauseTiming();
            zcDocument doc;
            zsTBXImportSettings settings;
            CTBXImporter io(settings);
            io.AttachDoc(&doc);
            io.OpenDatasource(zFromUTF8(file.string()));
            int progress = 0;
            std::wstring status;
            if (io.LoadDictionary(progress, status) != 0 || io.GetEntriesLoaded() < n) {
                state.SkipWithError("the TBX load failed");
                return;
            }
            std::string xml;
            KeepLeast(exportSeconds, Seconds([&] { zWriteNativeXML(&doc, xml); }), run == 0);
            state.ResumeTiming();
            zsTermbaseSetup languages;
            languages.m_aLanguages = {{L"German", L"de"}, {L"Arabic", L"ar"}};
            zsTermbaseSetupResult result;
            KeepLeast(setup, Seconds([&] { result = SetupTermbaseLanguages(&doc, languages); }), run == 0);
            if (result.eResult != zeTermbaseSetup::Done) {
                state.SkipWithError(zToUTF8(L"the set-up refused: " + result.sMessage).c_str());
                return;
            }
            added = result.aAdded.size();
            io.DetachDoc();
        }
    }
    state.counters["entries"] = n;
    state.counters["languages_added"] = double(added);
    state.counters["setup_ms"] = setup.wall * 1e3;
    state.counters["native_xml_ms"] = exportSeconds.wall * 1e3;
    state.counters["export_ratio"] = exportSeconds.wall > 0 ? setup.wall / exportSeconds.wall : 0;  // goal <= 1
    state.counters["cpu_ratio"] = exportSeconds.cpu > 0 ? setup.cpu / exportSeconds.cpu : 0;
    std::error_code ignored;
    fs::remove_all(file.parent_path(), ignored);  // the CSV and the TBX file (26 MB)
}

} // namespace

BENCHMARK(BM_AddTwoTermbaseLanguages)->Unit(benchmark::kMillisecond)->Iterations(1);
