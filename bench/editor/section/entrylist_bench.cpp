// The entry list on a section of 1,000,000 entries, each beside the core's own sort of the same
// headwords: opening the section into the list (one row per entry, and sorted by an attribute),
// one quick search, and one entry's rename re-sorting its row. Window-free; run by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/section/sectionentries.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sortplugin.h"

namespace
{

/// Made-up headwords from a fixed syllable list, the same every run.
std::wstring Word(unsigned& state)
{
    static const wchar_t* const parts[] = {L"la", L"ven", L"tor", L"mi", L"sal", L"ru", L"dae", L"ko", L"lin",
                                           L"thar", L"e", L"qua", L"nor", L"i", L"sel", L"va", L"un", L"dor"};
    std::wstring w;
    // Unsigned arithmetic wraps around, so one start value gives the same sequence on every run.
    // The low bits of such a generator repeat after a few steps, which is why both picks shift
    // them away first. From state 1 this line gives 1103527590; shifted by 12 that is 269415,
    // which leaves 3 when divided by 4, so the first word has five syllables.
    state = state * 1103515245u + 12345u;
    const int syllables = 2 + static_cast<int>((state >> 12) % 4);
    for (int k = 0; k < syllables; ++k) {
        state = state * 1103515245u + 12345u;
        // The 18 must equal the number of strings in parts. Two syllables allow only 18 * 18 = 324
        // words, so a large section holds repeated headwords.
        w += parts[(state >> 8) % 18];
    }
    return w;
}

/// A dictionary with one section of `count` entries, sorted by the section's collation.
struct Dictionary
{
    zcDocument doc;
    zcLanguage* language = nullptr;
    // Kept in the order generated, not in the section's sorted order, so words[i] need not be the
    // headword of entry i. The core sort points into these strings, so the vector must stay
    // unchanged after construction.
    std::vector<std::wstring> words;

    explicit Dictionary(int count)
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
        language = dict->GetLanguage(0);
        unsigned state = 1;
        for (int i = 0; i < count; ++i) {
            words.push_back(Word(state));
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(words.back().c_str());
            language->AddChildLast(e);
        }
        // One sort after the last append, rather than finding a place for each entry as it comes.
        language->ResortEntries(true, false, false);
    }
};

Dictionary& Million()
{
    // Built by whichever benchmark calls first and then shared for the rest of the run. Callers
    // fetch it ahead of their timing loops to keep the building out of the results. A change to an
    // entry stays visible to later callers.
    static Dictionary d(1000000);
    return d;
}

void BM_CoreSortOfTheSameHeadwords(benchmark::State& state)
{
    Dictionary& d = Million();
    for (auto _ : state) {
        // Filled anew in each pass, so the time covers making the items as well as sorting them.
        std::vector<zsSortItem> items(d.words.size());
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].pText = d.words[i].c_str();
            items[i].nIndex = static_cast<uint32_t>(i);
        }
        benchmark::DoNotOptimize(zSortItems(d.language->GetSectionSort(), items));
    }
}
BENCHMARK(BM_CoreSortOfTheSameHeadwords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenSectionIntoTheList(benchmark::State& state)
{
    Dictionary& d = Million();
    zcSectionEntries entries(&d.doc, d.language, nullptr, nullptr);
    for (auto _ : state) {
        entries.RebuildLemmaList();
        benchmark::DoNotOptimize(entries.GetModel().GetCount());
    }
}
BENCHMARK(BM_OpenSectionIntoTheList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenSectionSortedByTheLemmaSignAttribute(benchmark::State& state)
{
    Dictionary& d = Million();
    zcSectionEntries entries(&d.doc, d.language, nullptr, nullptr);
    // Set once ahead of the loop; this is all that differs from BM_OpenSectionIntoTheList.
    entries.SetSortByAttr(d.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    for (auto _ : state) {
        entries.RebuildLemmaList();
        benchmark::DoNotOptimize(entries.GetModel().GetCount());
    }
}
BENCHMARK(BM_OpenSectionSortedByTheLemmaSignAttribute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickSearch(benchmark::State& state)
{
    Dictionary& d = Million();
    zcSectionEntries entries(&d.doc, d.language, nullptr, nullptr);
    entries.RebuildLemmaList();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entries.GetModel().FindSearchTarget(d.words[i]));
        // 7919 shares no factor with 1,000,000, so every index comes up once before any repeats:
        // 0, 7919, 15838 and so on, wrapping from 997794 to 5713.
        i = (i + 7919) % d.words.size();
    }
}
BENCHMARK(BM_QuickSearch)->Unit(benchmark::kMicrosecond);

void BM_RenameReSortsOneRow(benchmark::State& state)
{
    Dictionary& d = Million();
    zcSectionEntries entries(&d.doc, d.language, nullptr, nullptr);
    entries.RebuildLemmaList();
    zcEntry* entry = d.language->GetEntry(d.language->GetNumEntries() / 2);
    const std::wstring original = entry->GetLemmaSignL();
    bool renamed = false;
    for (auto _ : state) {
        entry->SetLemmaSign(renamed ? original.c_str() : L"aaaaa");
        renamed = !renamed;
        entries.LemmaSignHasChanged(entry);
    }
    state.counters["full scans"] = static_cast<double>(entries.GetModel().GetFullScans());
}
BENCHMARK(BM_RenameReSortsOneRow)->Unit(benchmark::kMicrosecond);

} // namespace
