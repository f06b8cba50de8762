// Add Multi's work without its window: every text file of a folder tree added to a corpus, then
// each one's encoding, language and direction detected, as the texts list's folder import does.
// Beside it in the same run, the read floor: find over the same tree with head -c 32768 of each
// file. Two trees of the Debian fixture's texts: 10,000 small files, 1,000 files of 1 MB.
// Goal: ratio (ours / floor) within 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path Folder()
{
    return fs::temp_directory_path() / "zd_addmulti_bench";
}

// The UTF-8 texts of the Debian fixture, joined; empty when the fixture cannot be built.
const std::string& Pool()
{
    static const std::string pool = [] {
        std::string out;
        const fs::path debian = Folder() / "debian";
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        if (std::system(("python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" + debian.string() +
                         "' --text-only > /dev/null 2>&1")
                            .c_str()) != 0)
            return out;
        std::ifstream manifest(debian / "manifest.tsv");
        for (std::string line; std::getline(manifest, line);) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos || line.substr(tab + 1) != "utf-8")
                continue;
            std::ifstream in(debian / line.substr(0, tab), std::ios::binary);
            out.append(std::istreambuf_iterator<char>(in), {});
            if (!out.empty() && out.back() != '\n')
                out += '\n';
        }
        return out;
    }();
    return pool;
}

// count files of about `bytes` each, cut from the pool at line ends, 100 to a subfolder.
bool MakeTree(const fs::path& tree, int count, size_t bytes)
{
    const std::string& pool = Pool();
    if (pool.size() < 1000000)
        return false;
    fs::remove_all(tree);
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        std::string piece;
        while (piece.size() < bytes) {
            const size_t n = std::min(bytes - piece.size(), pool.size() - at);
            piece.append(pool, at, n);
            at = (at + n) % pool.size();
        }
        while (at != 0 && at < pool.size() && pool[at - 1] != '\n')
            piece += pool[at++];
        at %= pool.size();
        const fs::path sub = tree / ("d" + std::to_string(i / 100));
        fs::create_directories(sub);
        std::ofstream(sub / ("t" + std::to_string(i) + ".txt"), std::ios::binary) << piece;
    }
    return true;
}

double AddMultiSeconds(const fs::path& tree, size_t& added, double& addingSeconds)
{
    CCorpus corpus(nullptr, 0, L"bench", true);
    const auto t0 = Clock::now();
    std::vector<CText*> texts;
    std::wstring password;
    corpus.AddTexts(&texts, zFromUTF8(tree.string()), L"*.txt", true, password, true);
    addingSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (CText* text : texts) {
        const int index = corpus.GetTextIndex(text);
        corpus.DetectTextEncoding(index);
        corpus.DetectTextLanguageAndDirection(index);
    }
    added = texts.size();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double FloorSeconds(const fs::path& tree)
{
    const std::string command =
        "find '" + tree.string() + "' -type f -name '*.txt' -print0 | xargs -0 head -q -c 32768 > /dev/null";
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Run(benchmark::State& state, const char* name, int count, size_t bytes)
{
    const fs::path tree = Folder() / name;
    if (!MakeTree(tree, count, bytes)) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    size_t added = 0;
    double ours = 0, floor = 0, adding = 0;
    for (auto _ : state) {
        floor = FloorSeconds(tree);
        ours = AddMultiSeconds(tree, added, adding);
    }
    state.counters["texts"] = double(added);
    state.counters["ms"] = ours * 1000;
    state.counters["adding_ms"] = adding * 1000;  // the texts added, before their detection
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? ours / floor : -1;
    state.counters["goal_met"] = floor > 0 && ours <= 3 * floor && added == size_t(count) ? 1 : 0;
    fs::remove_all(tree);
}

void BM_AddMultiSmallFiles(benchmark::State& state)
{
    Run(state, "small", 10000, 2000);
}

void BM_AddMultiLargeFiles(benchmark::State& state)
{
    Run(state, "large", 1000, size_t(1) << 20);
}

BENCHMARK(BM_AddMultiSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMultiLargeFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
