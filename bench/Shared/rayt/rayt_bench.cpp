// Cost of one keystroke through the replace-as-you-type matcher with a 10,000-record table.
#include "Shared/rayt/rayt.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<SRAYTEntry> MakeTable(size_t n)
{
    std::vector<SRAYTEntry> table;
    table.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        SRAYTEntry e;
        e.sFrom = L"q" + std::to_wstring(i) + (i % 2 ? L":" : L"");
        e.bLettersOnly = false;
        if (i % 3 == 0) {
            e.sFrom = L"abbr" + std::wstring(1, wchar_t(L'a' + i % 26)) + std::wstring(1, wchar_t(L'a' + (i / 26) % 26));
            e.bLettersOnly = true;
        }
        e.sTo = L"replacement";
        table.push_back(std::move(e));
    }
    return table;
}

void BM_KeystrokeNoMatch(benchmark::State& state)
{
    const auto table = MakeTable(static_cast<size_t>(state.range(0)));
    const std::wstring text = L"The quick brown fox jumps over the lazy do";
    std::wstring repl;
    for (auto _ : state) {
        long pos = static_cast<long>(text.size());
        benchmark::DoNotOptimize(zRAYT(table, text, L'g', pos, repl));
    }
}
BENCHMARK(BM_KeystrokeNoMatch)->Arg(10000);

void BM_KeystrokeWordEnd(benchmark::State& state)
{
    const auto table = MakeTable(static_cast<size_t>(state.range(0)));
    const std::wstring text = L"The quick brown fox abbrzz";
    std::wstring repl;
    for (auto _ : state) {
        long pos = static_cast<long>(text.size());
        benchmark::DoNotOptimize(zRAYT(table, text, L' ', pos, repl));
    }
}
BENCHMARK(BM_KeystrokeWordEnd)->Arg(10000);

}  // namespace
