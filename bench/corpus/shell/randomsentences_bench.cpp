// The random sentence selector: 10,000 distinct sentences drawn from the Debian text fixture four
// times over (about 230 MB, each file read and cut once when first drawn), beside the same draw in
// Python (random_sentences.py) in the same run; goal: a ratio of at most 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "corpus/shell/randomsentences.h"
#include "quendle/text/encoding.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The fixture built into a folder of this run, its files listed four times (four copies).
zsSentenceSources FixtureSources(const fs::path& dir, std::string& error)
{
    zsSentenceSources s;
    // The script's output is thrown away, so its exit status is the only sign of failure; the
    // quotes keep a path with spaces in one piece.
    const std::string build = "/usr/bin/python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" +
                              (dir / "debian").string() + "' --text-only >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) {
        error = "the Debian fixture could not be built (scripts/install-deps)";
        return s;
    }
    // Each copy puts the same files under paths of their own, so the selector gets four separate
    // entries for every usable manifest line.
    for (int copy = 0; copy < 4; ++copy) {
        const fs::path to = dir / ("copy" + std::to_string(copy));
        std::error_code ec;
        fs::copy(dir / "debian", to, fs::copy_options::recursive, ec);
        std::ifstream manifest(dir / "debian" / "manifest.tsv");
        // A manifest line is a relative path, a tab and an encoding name: "a/b.txt", tab, "utf-8"
        // gives the path below this copy and the name to look up.
        for (std::string line; std::getline(manifest, line);) {
            const size_t tab = line.find('\t');
            const fs::path path = to / line.substr(0, tab);
            const uintmax_t size = fs::file_size(path, ec);
            // file_size resets ec when it succeeds, so this tests the one file and not the copy
            // above; a file that was not copied is left out here, and nTotal counts only listed
            // files.
            if (ec || size == 0)
                continue;
            s.aFiles.push_back({path.wstring(), zGetEncodingByName(line.substr(tab + 1), zENCODING_UTF8), size});
            s.nTotal += size;
        }
    }
    return s;
}

void BM_RandomSentences(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("zd_randomsentences_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string error;
    const zsSentenceSources sources = FixtureSources(dir, error);
    if (sources.aFiles.empty()) {
        state.SkipWithError(error.c_str());
        fs::remove_all(dir);
        return;
    }
    {
        // The block closes the stream, so the list is complete on disk before Python reads it.
        std::ofstream list(dir / "list.tsv");
        for (const zsSentenceSource& f : sources.aFiles)
            list << zToUTF8(f.sPath) << "\t" << f.nSize << "\n";
    }
    const int count = 10000;
    double ours = 0, python = 0;
    zsSentenceRunResult r;
    for (auto _ : state) {
        // Seeded afresh in each pass, so a repeated pass draws the same numbers; the Python
        // command gets the same seed as its last argument.
        std::mt19937 engine(7);
        const auto t0 = Clock::now();
        // The shift drops one of the engine's 32 bits so that the number fits a non-negative int:
        // 4294967295 becomes 2147483647.
        r = zRunRandomSentences(sources, count, (dir / "ours.txt").wstring(),
                                [&engine] { return static_cast<int>(engine() >> 1); });
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        const std::string command = "/usr/bin/python3 '" + std::string(ZD_RANDOM_SENTENCES_SCRIPT) + "' '" +
                                    (dir / "list.tsv").string() + "' " + std::to_string(count) + " '" +
                                    (dir / "python.txt").string() + "' 7";
        // This time covers the whole command, with the interpreter's start-up.
        const auto t1 = Clock::now();
        const int rc = std::system(command.c_str());
        python = std::chrono::duration<double>(Clock::now() - t1).count();
        state.ResumeTiming();
        if (rc != 0) {
            state.SkipWithError("the Python draw failed");
            break;
        }
    }
    fs::remove_all(dir);
    state.counters["MB"] = double(sources.nTotal) / 1048576.0;
    state.counters["sentences"] = double(r.nChosen);
    state.counters["files_read"] = double(r.nFilesRead);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;  // goal <= 1.0
}

} // namespace

// A single pass is enough for the counters: ours and python are overwritten in each pass, not
// summed.
BENCHMARK(BM_RandomSentences)->Unit(benchmark::kMillisecond)->Iterations(1);
