// What the corpus records of an added page (date, title, address), over every page of the
// installed handbook (all languages), beside the same scan in Python in the same run; goal: a
// ratio of at most 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus/shell/addfile.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> HandbookPages()
{
    std::vector<std::string> pages;
    if (FILE* p = popen("dpkg -L debian-handbook 2>/dev/null", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            if (s.find("/html/") != std::string::npos && s.size() > 5 && s.compare(s.size() - 5, 5, ".html") == 0)
                pages.push_back(s);
        }
        pclose(p);
    }
    return pages;
}

void BM_ScanHandbookPages(benchmark::State& state)
{
    const std::vector<std::string> pages = HandbookPages();
    if (pages.empty()) {
        state.SkipWithError("debian-handbook is not installed (scripts/install-deps)");
        return;
    }
    size_t titled = 0;
    double ours = 0, python = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        titled = 0;
        for (const std::string& page : pages)
            titled += !zScanPageMetadata(zFromUTF8(page), L"").sTitle.empty();
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        const std::string list = "/tmp/zd_addfile_bench_pages.txt";
        if (FILE* f = std::fopen(list.c_str(), "w")) {
            for (const std::string& page : pages)
                std::fprintf(f, "%s\n", page.c_str());
            std::fclose(f);
        }
        const std::string command =
            "/usr/bin/python3 '" + std::string(ZD_PAGE_METADATA_SCRIPT) + "' - < " + list + " > /dev/null";
        const auto t1 = Clock::now();
        const int rc = std::system(command.c_str());
        python = std::chrono::duration<double>(Clock::now() - t1).count();
        std::remove(list.c_str());
        if (rc != 0) {
            state.SkipWithError("the Python scan failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages.size());
    state.counters["titled"] = double(titled);
    state.counters["ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;  // goal <= 1.0
}

} // namespace

BENCHMARK(BM_ScanHandbookPages)->Unit(benchmark::kMillisecond)->Iterations(1);
