// The corpus word list of about 200 MB (the GCIDE text of the Debian fixture five times) beside
// the Python recount of the same files (goal: at most 1.0 of its time) and beside a
// `tr -cs | sort | uniq -c` pipeline (ratio printed; its word rule is coarser).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/wordlist.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The five texts, made at the first call in a folder removed at the process's exit (empty when the
// fixture could not be built).
std::vector<fs::path> Files()
{
    struct Remover
    {
        fs::path folder;
        ~Remover()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    };
    static const Remover remover{fs::temp_directory_path() / "zd_wordlist_bench"};
    static std::vector<fs::path> files = [] {
        std::vector<fs::path> out;
        const fs::path& folder = remover.folder;
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path debian = folder / "debian";
        const std::string command = "python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" +
                                    debian.string() + "' --text-only > /dev/null";
        if (std::system(command.c_str()) != 0)
            return out;
        for (int i = 0; i < 5; ++i) {
            out.push_back(folder / ("gcide-" + std::to_string(i) + ".txt"));
            fs::copy_file(debian / "gcide" / "gcide.txt", out.back());
        }
        return out;
    }();
    return files;
}

double Seconds(const std::string& command)
{
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Wordlist(benchmark::State& state)
{
    const std::vector<fs::path> files = Files();
    if (files.empty()) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    std::string args, names;
    for (const fs::path& p : files) {
        args += " '" + p.string() + "' utf-8";
        names += " '" + p.string() + "'";
    }
    double ours = 0;
    size_t words = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        corpus.GetMemCache().SetMaxBytes(0);
        for (const fs::path& p : files)
            corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
        zWordlist list;
        const auto t0 = Clock::now();
        zGenerateWordlist(&corpus, list, 1);
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        words = list.size();
    }
    const double python = Seconds("python3 '" + std::string(ZD_RECOUNT_SCRIPT) + "'" + args + " > /dev/null");
    const double pipeline = Seconds("cat" + names + " | LC_ALL=C.UTF-8 tr -cs '[:alnum:]' '\\n' | LC_ALL=C sort | uniq -c > /dev/null");
    state.counters["words"] = double(words);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;  // goal <= 1.0
    state.counters["pipeline_ms"] = pipeline * 1e3;
    state.counters["pipeline_ratio"] = ours / pipeline;
}

} // namespace

BENCHMARK(BM_Wordlist)->Unit(benchmark::kMillisecond)->Iterations(1);
