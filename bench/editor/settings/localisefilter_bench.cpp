// One keystroke in the localisation editor's filter on a catalogue of 10,000 keys (the index of the
// entries shown rebuilt, as the virtual list needs) beside grep -F of the same text over the same
// catalogue file, in the same run: "filter_ms", "grep_ms" and "ratio" = filter_ms / grep_ms
// (target 2 or less); "shown" and "grep_lines" must agree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/settings/localisemodel.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{
template <class F>
double Millis(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FilterKeystroke(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / ("zd-locfilter-" + std::to_string(::getpid()) + ".lang");
    {
        std::ofstream out(file, std::ios::binary);
        out << "ZDLANG 1\n";
        for (int i = 0; i < 10000; ++i)
            out << "KEY_" << i << "_TEXT\tOriginal text number " << i << " of the interface\tÜbersetzung " << i
                << (i % 7 == 0 ? " Fenster" : "") << "\n";
    }
    zcLocalisationEngine catalogue;
    catalogue.LoadLocStrings(zFromUTF8(file.string()), true, true);
    const std::wstring filter = L"Fenster";
    size_t shown = 0;
    double filterMs = 0, grepMs = 0;
    long grepLines = 0;
    const int rounds = 20;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            filterMs += Millis([&] { shown = zFilterLocEntries(catalogue, filter).size(); });
            grepMs += Millis([&] {
                const std::string command = "grep -c -F 'Fenster' '" + file.string() + "'";
                if (FILE* p = ::popen(command.c_str(), "r")) {
                    if (std::fscanf(p, "%ld", &grepLines) != 1)
                        grepLines = -1;
                    ::pclose(p);
                }
            });
        }
    }
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["grep_lines"] = static_cast<double>(grepLines);
    state.counters["filter_ms"] = filterMs / rounds;
    state.counters["grep_ms"] = grepMs / rounds;
    state.counters["ratio"] = grepMs > 0 ? filterMs / grepMs : 0;
    fs::remove(file);
}
} // namespace

BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1);
