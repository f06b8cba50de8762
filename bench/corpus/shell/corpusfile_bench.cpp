// Saving and then opening a corpus file of 50,000 and of 100,000 texts (goals: at most 2 s each
// for 50,000; 100,000 within 2.2 times the 50,000 figures), beside "sqlite3 <file> .dump" over
// the same file as the outside tool's time to read it all.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpusfile.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Figures
{
    double save = -1, open = -1, dump = -1;
};
std::map<int64_t, Figures> g_Figures;

void BM_SaveAndOpenCorpusFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("corpusfile-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    zcDocument structure;
    zBuildCorpusStructure(structure);
    const fs::path tmpl = folder / "Template.zddtd";
    zWriteStructureFile(&structure, tmpl.wstring());
    // Texts of the shape the program adds: paths, titles, dates, addresses, some statistics.
    CCorpus corpus(nullptr, 0, L"Corpus", true);
    CCorpusDocument doc;
    for (int i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        corpus.AddText(L"/home/user/corpus/texts/section-" + std::to_wstring(i / 1000) + L"/text-" + n + L".txt",
                       L"Text number " + n, L"", i % 7 == 0, i % 2 ? L"en" : L"de", L"utf-8", L"2024-05-01",
                       L"2026-12-19 10h00:00", L"https://example.org/archive/" + n);
        if (i % 3 == 0) {
            zsCachedStats s;
            s.counts = {uint64_t(i) * 17 + 1, 300, 1200, 7000, 80};
            doc.SetCachedStats(L"/home/user/corpus/texts/section-" + std::to_wstring(i / 1000) + L"/text-" + n + L".txt",
                               s);
        }
    }
    const fs::path file = folder / "bench.zdcorpus";
    Figures f;
    for (auto _ : state) {
        std::wstring err;
        auto start = Clock::now();
        const bool saved = zWriteCorpusFile(file.wstring(), tmpl.wstring(), zCorpusFileTexts(corpus, doc), err);
        f.save = Seconds(start);
        std::vector<zsCorpusFileText> texts;
        start = Clock::now();
        const bool read = zReadCorpusFile(file.wstring(), texts, err) == zeCorpusRead::Ok;
        CCorpus opened(nullptr, 0, L"Corpus", true);
        CCorpusDocument openedDoc;
        zAddCorpusFileTexts(opened, openedDoc, texts);
        f.open = Seconds(start);
        if (!saved || !read || opened.GetNumTexts() != size_t(count)) {
            state.SkipWithError("the corpus did not come back whole");
            break;
        }
    }
    const std::string dump = "sqlite3 '" + file.string() + "' .dump > /dev/null";
    const auto start = Clock::now();
    if (std::system(dump.c_str()) == 0)
        f.dump = Seconds(start);
    g_Figures[count] = f;
    state.counters["texts"] = count;
    state.counters["save_ms"] = f.save * 1e3;  // goal (50,000): <= 2000
    state.counters["open_ms"] = f.open * 1e3;  // goal (50,000): <= 2000
    state.counters["sqlite3_dump_ms"] = f.dump * 1e3;
    state.counters["file_mb"] = double(fs::file_size(file)) / 1048576;
    if (count == 100000 && g_Figures.count(50000)) {
        const Figures& half = g_Figures[50000];
        state.counters["save_ratio_to_50k"] = f.save / half.save;  // goal <= 2.2
        state.counters["open_ratio_to_50k"] = f.open / half.open;  // goal <= 2.2
    }
    fs::remove_all(folder);
}

BENCHMARK(BM_SaveAndOpenCorpusFile)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
