// Sorting generated words with the Welsh digraph sort, and the cost of the generators themselves.
#include "Shared/sorts/welshsort.h"
#include "Shared/testdata/testdata.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void BM_WelshSortFakeWords(benchmark::State& state)
{
    zSeedTestData(42);
    std::vector<std::wstring> words;
    for (int64_t i = 0; i < state.range(0); ++i)
        words.push_back(zGenFakeWord(L""));
    CWelshSort sort;
    sort.InitializeSort(nullptr, 0);
    for (auto _ : state) {
        auto copy = words;
        std::sort(copy.begin(), copy.end(),
                  [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a.c_str(), b.c_str()) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_WelshSortFakeWords)->Arg(10000);

void BM_GenFakeSentence(benchmark::State& state)
{
    zSeedTestData(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(zGenFakeSentenceRandomLanguage(1, 20, true));
}
BENCHMARK(BM_GenFakeSentence);

}  // namespace
