// The corpus word list of about 200 MB (the GCIDE text of the Debian fixture five times) beside
// the Python recount of the same files (goal: at most 1.0 of its time) and beside a
// `tr -cs | sort | uniq -c` pipeline (ratio printed; its word rule is coarser). A second shape:
// about 60 MB of Cyrillic and Arabic lines with a distinct word on each (1.2 million words in
// the list), counted with a progress display, beside the same Python recount.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/wordlist.h"
#include "quendle/runtime/progress.h"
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

// A display that costs what a redraw costs: a tenth of a millisecond of work per update.
class SlowDisplay : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override
    {
        ++m_nUpdates;
        const auto until = Clock::now() + std::chrono::microseconds(100);
        while (Clock::now() < until) {
        }
        return true;
    }
    int m_nUpdates = 0;
};

void BM_WordlistOfDistinctWords(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / "zd_wordlist_bench_distinct.txt";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1200000; ++i) {
            const std::string n = std::to_string(i);
            if (i % 2)
                out << "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE" << n << " \xD0\xB2 \xD0\xB4\xD0\xBE\xD0\xBC\xD0\xB5 "
                    << "\xD1\x81\xD1\x82\xD0\xBE\xD1\x8F\xD0\xBB\xD0\xBE \xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE.\n";
            else
                out << "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9" << n << " \xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xA8\xD9\x8A\xD8\xAA "
                    << "\xD8\xA7\xD9\x84\xD9\x82\xD8\xAF\xD9\x8A\xD9\x85.\n";
        }
    }
    double ours = 0;
    size_t words = 0;
    int updates = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        corpus.GetMemCache().SetMaxBytes(0);
        corpus.AddText(zFromUTF8(file.string()), L"", L"", false, L"", L"utf-8");
        zWordlist list;
        SlowDisplay display;
        const auto t0 = Clock::now();
        zGenerateWordlist(&corpus, list, 1, &display);
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        words = list.size();
        updates = display.m_nUpdates;
    }
    const double python =
        Seconds("python3 '" + std::string(ZD_RECOUNT_SCRIPT) + "' '" + file.string() + "' utf-8 > /dev/null");
    std::error_code ignored;
    fs::remove(file, ignored);
    state.counters["words"] = double(words);
    state.counters["updates"] = updates;
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;  // goal <= 1.0
}

BENCHMARK(BM_Wordlist)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WordlistOfDistinctWords)->Unit(benchmark::kMillisecond)->Iterations(1);
