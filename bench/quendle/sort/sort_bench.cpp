// Sort-key building and comparison with the locale sort and the table comparator, and
// sorting whole sections of lemmas through keys and through comparisons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/collator.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sorttable.h"
#include "quendle/sort/sortwindows.h"

namespace {

// Times the building of sort keys, single comparisons through a locale collator and a letter
// table, and the sorting of whole item lists. The first benchmarks draw their words from a
// generator with a fixed seed, so the same count gives the same list in each of them. The two
// section sorts share one body and differ only in the comparator they pass. The code-point
// benchmark lays out its own texts, times a reference sort beside ours, and keeps its medians in a
// static for the next row, so its smaller row has to run first.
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
        // The two indexes never meet: they would need 6i + 1 to be a multiple of 1000, but it is
        // odd. For i = 0 the pair is 0 and 1, for i = 1 it is 1 and 8.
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
    // Each letter is appended at the current end, so the table order is a to z, with the capital
    // listed before the small form. The words also contain letters such as ä, ß and é, which get
    // no entry here.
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
        // Built anew in each iteration, since the sort leaves its vector in order and a second
        // round would start from sorted input. The filling is inside the timed loop and counts
        // equally for both comparators.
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

// Without a sort method, as the reversal sorts the entries it made: short texts of one or two words
// laid out one after the other in item order. Counters: "ratio", the code-point sort's time over a
// plain stable sort by comparisons giving the same order (the reference, measured in the same
// run); "growth", the 200,000-item row's time over the 100,000-item row's, beside the reference's
// own ("reference_growth"). Medians of the iterations; caches are cleared before each sort.
void BM_SortSectionByCodePoints(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    std::mt19937 rng(5);
    const wchar_t* consonants = L"bcdfghjklmnprstvxyz";
    const wchar_t* vowels = L"aeiouy";
    std::vector<wchar_t> pool;
    std::vector<size_t> starts;
    for (size_t i = 0; i < n; ++i) {
        // Offsets are kept instead of pointers because the pool can move as it grows; addresses
        // are taken only once it is complete.
        starts.push_back(pool.size());
        const int words = rng() % 100 < 60 ? 1 : 2;
        for (int w = 0; w < words; ++w) {
            if (w)
                pool.push_back(L' ');
            // One to five syllables of a consonant and a vowel, so a word has 2 to 10 letters. The
            // moduli 19 and 6 are the lengths of the two letter strings and must change with them.
            for (unsigned s = rng() % 5 + 1, k = 0; k < s; ++k) {
                pool.push_back(consonants[rng() % 19]);
                pool.push_back(vowels[rng() % 6]);
            }
        }
        pool.push_back(0);
    }
    std::vector<char> flush(64 << 20);
    const auto fresh = [&]() {
        std::vector<zsSortItem> items;
        items.reserve(n);
        for (size_t i = 0; i < n; ++i)
            items.push_back({pool.data() + starts[i], 0, uint32_t(i)});
        // Runs after the items are filled, so that they are pushed out of the caches along with
        // the texts. One write in every 64 bytes is enough to touch the whole 64 MiB buffer.
        for (size_t i = 0; i < flush.size(); i += 64)
            ++flush[i];
        return items;
    };
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, reference;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<zsSortItem> items = fresh();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        zSortItems(nullptr, items);
        ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        // The reference gets the same unsorted items and a flushed cache again; without this it
        // would sort what the first sort had already put in order.
        items = fresh();
        const auto t1 = Clock::now();
        std::stable_sort(items.begin(), items.end(), [](const zsSortItem& a, const zsSortItem& b) {
            return zCmpLemma(nullptr, a.pText, a.nHomonym, b.pText, b.nHomonym) < 0;
        });
        reference.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
        benchmark::DoNotOptimize(items.data());
        state.ResumeTiming();
    }
    // Takes its vector by value, so sorting leaves the caller's times alone. It needs at least one
    // value; with 11 iterations it returns the sixth smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double mine = median(ours), plain = median(reference);
    state.counters["sort_ms"] = mine * 1e3;
    state.counters["reference_ms"] = plain * 1e3;
    state.counters["ratio"] = mine / plain;
    // Outlives the call, to carry one row's medians to the next. At 100,000 items it still holds 0
    // and no growth is reported; at 200,000 it holds 100,000, twice which is n, and both growth
    // counters are set. Running the larger row alone leaves them out.
    static std::pair<size_t, std::pair<double, double>> half{0, {0, 0}};
    if (half.first * 2 == n) {
        state.counters["growth"] = mine / half.second.first;
        state.counters["reference_growth"] = plain / half.second.second;
    }
    half = {n, {mine, plain}};
}
BENCHMARK(BM_SortSectionByCodePoints)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
