// Sort-key building and comparison with the locale sort and the table comparator, and
// sorting whole sections of lemmas through keys and through comparisons.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/collator.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sorttable.h"
#include "quendle/sort/sortwindows.h"

namespace {

std::vector<std::wstring> MakeLemmas(size_t n)
{
    static const wchar_t* kLetters = L"abcdefghijklmnopqrstuvwxyzäöüßéèê";
    const size_t nLetters = std::wcslen(kLetters);
    std::mt19937 rng(42);
    std::vector<std::wstring> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::wstring w;
        size_t len = 3 + rng() % 10;
        for (size_t k = 0; k < len; ++k)
            w += kLetters[rng() % nLetters];
        if (rng() % 4 == 0)
            w[0] = wchar_t(std::towupper(w[0]));
        out.push_back(std::move(w));
    }
    return out;
}

void BM_CollatorSortKey(benchmark::State& state)
{
    zcCollator coll("de");
    auto words = MakeLemmas(1000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(coll.GetSortKey(words[i++ % words.size()]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CollatorSortKey);

void BM_CollatorCmp(benchmark::State& state)
{
    zcCollator coll("de");
    auto words = MakeLemmas(1000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(coll.Cmp(words[i % 1000].c_str(), words[(i * 7 + 1) % 1000].c_str()));
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CollatorCmp);

void BM_SortTableCmp(benchmark::State& state)
{
    zcSortTable table;
    zcSortTable::SSortTable primary(L"Primary");
    for (wchar_t c = L'a'; c <= L'z'; ++c)
        primary.InsertCharacter(primary.GetNumEntries(), std::wstring(1, c),
                                {std::wstring(1, wchar_t(std::towupper(c))), std::wstring(1, c)});
    table.AddTable(primary);
    auto words = MakeLemmas(1000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Cmp(words[i % 1000].c_str(), words[(i * 7 + 1) % 1000].c_str()));
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SortTableCmp);

// Sorting a section: keys (locale sort) against plain comparisons (same order, no keys).
class CmpOnly : public zcStrCmp {
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override { return m_Sort.Cmp(a, b); }
    zcSortWindows m_Sort{"de"};
};

void SortSection(benchmark::State& state, zcStrCmp* cmp)
{
    auto words = MakeLemmas(size_t(state.range(0)));
    for (auto _ : state) {
        std::vector<zsSortItem> items;
        items.reserve(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            items.push_back({words[i].c_str(), 0, uint32_t(i)});
        zSortItems(cmp, items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_SortSectionWithKeys(benchmark::State& state)
{
    zcSortWindows sort("de");
    SortSection(state, &sort);
}
BENCHMARK(BM_SortSectionWithKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortSectionByComparison(benchmark::State& state)
{
    CmpOnly cmp;
    SortSection(state, &cmp);
}
BENCHMARK(BM_SortSectionByComparison)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
