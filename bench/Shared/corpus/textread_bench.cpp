// The GCIDE text of the Debian fixture cut into 400 texts, read line by line through the corpus
// reader: the first read (from the files, filling the memory cache) beside Python iterating the
// same files' lines in the same run (goal: at most 1.0 of Python's time), the second read from the
// cache (goal: at most half the first), and the resident memory it took (goal: its peak within the
// cache limit plus 50 MB); and access granted to each of 100,000 texts beside adding them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/textreader.h"
#include "bench/common/cputime.h"
#include "bench/common/memory.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Builds the fixture's texts and cuts the dictionary text into `parts` files; their paths.
std::vector<fs::path> CutDictionary(const fs::path& folder, int parts)
{
    const fs::path fixture = folder / "debian";
    const std::string command = "python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" + fixture.string() +
                                "' --text-only > /dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(fixture / "gcide" / "gcide.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<fs::path> paths;
    const size_t per = (lines.size() + size_t(parts) - 1) / size_t(parts);
    for (int p = 0; p < parts; ++p) {
        paths.push_back(folder / ("gcide-" + std::to_string(p) + ".txt"));
        std::ofstream out(paths.back(), std::ios::binary);
        for (size_t i = size_t(p) * per; i < std::min(lines.size(), size_t(p + 1) * per); ++i)
            out << lines[i] << '\n';
    }
    return paths;
}

// Python's time to iterate the files' lines, and the lines it counted; -1 when it fails.
double PythonSeconds(const fs::path& list, long& counted)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys,time\n"
        "paths=open(sys.argv[1],encoding='utf-8').read().split('\\n')[:-1]\n"
        "s=time.perf_counter(); n=0; b=0\n"
        "for p in paths:\n"
        "  for line in open(p,encoding='utf-8',errors='replace',newline=''):\n"
        "    n+=1; b+=len(line)\n"
        "print(time.perf_counter()-s, n)\" '" +
        list.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[128] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    if (pclose(p) != 0 || !got)
        return -1;
    double seconds = -1;
    return std::sscanf(buf, "%lf %ld", &seconds, &counted) == 2 ? seconds : -1;
}

// Reads every text line by line; the lines and bytes seen.
long ReadAll(CCorpus& corpus, const std::vector<zHANDLE>& handles, size_t& bytes, int& fromCache)
{
    zcCorpusTextReader reader;
    long lines = 0;
    bytes = 0;
    fromCache = 0;
    std::string line;
    for (zHANDLE h : handles) {
        if (!reader.OpenText(&corpus, h))
            return -1;
        fromCache += reader.IsFromCache();
        while (reader.ReadLine(line)) {
            ++lines;
            bytes += line.size();
        }
    }
    return lines;
}

void BM_ReadDictionaryTexts(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "zd_textread_bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<fs::path> paths = CutDictionary(folder, int(state.range(0)));
    if (paths.empty()) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    const fs::path list = folder / "list.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (const fs::path& p : paths)
            out << p.string() << '\n';
    }
    double first = 0, second = 0, python = 0;
    long lines = 0, again = 0, counted = 0, rssGrowthKB = 0;
    uint64_t limit = 0, cachedBytes = 0;
    int cachedFirst = 0, cachedSecond = 0;
    for (auto _ : state) {
        zdbench::PeakMeter meter;
        meter.Start();
        CCorpus corpus(nullptr, 0, L"bench");
        limit = corpus.GetMemCache().GetMaxBytes();
        std::vector<zHANDLE> handles;
        for (const fs::path& p : paths)
            handles.push_back(corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8")->GetHandle());
        size_t bytes = 0;
        auto t0 = Clock::now();
        lines = ReadAll(corpus, handles, bytes, cachedFirst);
        first = Seconds(t0);
        t0 = Clock::now();
        again = ReadAll(corpus, handles, bytes, cachedSecond);
        second = Seconds(t0);
        rssGrowthKB = meter.PeakBeyondKB();
        cachedBytes = corpus.GetMemCache().GetUsedBytes();
        state.PauseTiming();
        python = PythonSeconds(list, counted);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    if (lines <= 0 || again != lines || python <= 0 || counted != lines) {
        state.SkipWithError("the reader and Python saw other lines");
        return;
    }
    state.counters["texts"] = double(paths.size());
    state.counters["lines"] = double(lines);
    state.counters["first_ms"] = first * 1e3;
    state.counters["cached_ms"] = second * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = first / python;                  // goal <= 1.0
    state.counters["cached_ratio"] = second / first;                  // goal <= 0.5
    state.counters["texts_from_cache"] = cachedSecond;
    state.counters["cache_mb"] = double(cachedBytes) / 1048576;
    state.counters["rss_peak_growth_mb"] = double(rssGrowthKB) / 1024;
    state.counters["rss_goal_mb"] = double(limit) / 1048576 + 50;     // goal: growth below this
}

} // namespace

BENCHMARK(BM_ReadDictionaryTexts)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

// Access granted once to each of 100,000 texts, as the word list's and the search's workers ask
// for it, beside adding the same texts to the corpus, in CPU seconds of this thread (goal: ratio
// at most 1.0; a grant that walked the corpus took seconds, all under the corpus lock).
void BM_GrantManyTexts(benchmark::State& state)
{
    constexpr size_t kTexts = 100000;
    CCorpus corpus(nullptr, 0, L"grants");
    std::vector<zHANDLE> handles;
    const double add0 = zdbench::ThreadCPU();
    for (size_t i = 0; i < kTexts; ++i)
        handles.push_back(corpus.AddText(L"/no/such/folder/t" + std::to_wstring(i) + L".txt", L"", L"", false)->GetHandle());
    const double adding = zdbench::ThreadCPU() - add0;
    double granting = 0;
    size_t granted = 0;
    for (auto _ : state) {
        const double cpu0 = zdbench::ThreadCPU();
        for (zHANDLE h : handles) {
            zcTextAccess access;
            granted += access.RequestAccess(&corpus, h);
        }
        granting = zdbench::ThreadCPU() - cpu0;
    }
    state.counters["granted"] = double(granted);
    state.counters["cpu_ms"] = granting * 1e3;
    state.counters["add_cpu_ms"] = adding * 1e3;
    state.counters["ratio_add"] = adding > 0 ? granting / adding : -1;
}
BENCHMARK(BM_GrantManyTexts)->Unit(benchmark::kMillisecond)->Iterations(1);
