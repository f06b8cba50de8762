// Add folder of the corpus configuration dialog on a folder of many small files (spread over
// subfolders, added recursively with every file type), through the dialog's code path: the
// texts added, then the dialog built with its texts grid filled. Counters: "seconds" (goal at most
// 3 for 20,000 files; 40,000 within 2.2 times the 20,000 figure, no quadratic duplicate check),
// "texts" and "find_files", the count `find <folder> -type f | wc -l` gives for the same folder,
// with "find_seconds", its time, and "ratio_to_find", the dialog's time over it.
// A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/corpus/configure.h"
#include "Shared/corpus/configuredialog_ui.h"
#include "Shared/corpus/corpus.h"
#include "bench/toolkit_ui.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{
fs::path MakeFolder(int files)
{
    const fs::path folder = fs::temp_directory_path() / ("zd_addfolder_bench_" + std::to_string(files));
    const fs::path done = folder.string() + ".done";
    if (fs::exists(done))
        return folder;
    fs::remove_all(folder);
    for (int i = 0; i < files; ++i) {
        const fs::path dir = folder / ("d" + std::to_string(i / 500));
        if (i % 500 == 0)
            fs::create_directories(dir);
        std::ofstream(dir / ("text" + std::to_string(i) + ".txt")) << "a small text number " << i << "\n";
    }
    std::ofstream{done};
    return folder;
}

long FindCount(const fs::path& folder)
{
    FILE* p = popen(("find '" + folder.string() + "' -type f | wc -l").c_str(), "r");
    if (!p)
        return -1;
    long n = -1;
    if (std::fscanf(p, "%ld", &n) != 1)
        n = -1;
    pclose(p);
    return n;
}

void BM_AddFolderThroughTheDialog(benchmark::State& state)
{
    if (!zBenchStartToolkit("addfolder_bench")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const fs::path folder = MakeFolder(int(state.range(0)));
    const std::wstring entry = zCorpusAddFolderTypes().back();
    double seconds = 0;
    size_t texts = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        const auto t0 = std::chrono::steady_clock::now();
        zAddCorpusFolder(corpus, zFromUTF8(folder.string()), entry, true);
        {
            CDlgCorpConfigure dialog(nullptr, &corpus);
            benchmark::DoNotOptimize(&dialog);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        texts = corpus.GetNumTexts();
    }
    const auto f0 = std::chrono::steady_clock::now();
    const long found = FindCount(folder);
    const double findSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count();
    state.counters["seconds"] = seconds;
    state.counters["texts"] = double(texts);
    state.counters["find_files"] = double(found);
    state.counters["find_seconds"] = findSeconds;
    state.counters["ratio_to_find"] = findSeconds > 0 ? seconds / findSeconds : 0;
}
BENCHMARK(BM_AddFolderThroughTheDialog)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
