// Deleting every 20th entry of a section one by one through the section's deletion within one
// removal run (as the batch deletion of tagged entries does), with the entry list open on the
// section and a list view that keeps its row count: for 20,000 and for 200,000 entries. The cost of one deletion must not grow
// with the section, so the "ratio" counter (time per deletion on the large section over time per
// deletion on the small one) stays near 1; a list that scans every row per deletion gives about
// 10. Window-free; run by hand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Shared/testdata/testdata.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/sectionentries.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{

/// Made-up headwords of the shared test-data generator (mostly Latin, some Greek and Hebrew),
/// made unique by a number.
std::wstring Word(int n)
{
    static const wchar_t* const languages[] = {L"en", L"en", L"en", L"el", L"he"};
    return zGenFakeWord(languages[n % 5]) + L" " + std::to_wstring(n);
}

/// The list as a window shows it: a row count and a selected row, nothing drawn.
struct CountingView : zcSectionEntriesView
{
    size_t rows = 0;
    long selected = -1;
    long refreshed = 0;
    void SetRowCount(size_t count) override { rows = count; }
    void RefreshRows(long first, long last) override { refreshed += last - first + 1; }
    long GetSelectedRow() const override { return selected; }
    void SelectRow(long row) override { selected = row; }
    void RecentChanged() override {}
    void SelectionChanged(bool) override {}
    void StartSearchTimer() override {}
    void ShowMessage(const std::wstring&, const std::wstring&, bool) override {}
    void ReselectAfterLock(zcEntry*) override {}
};

int g_owner;  // stands for the section window

/// Seconds per deletion of every 20th entry of a fresh section of `count` entries.
double SecondsPerDeletion(int count)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    zcLanguage* language = dict->GetLanguage(0);
    zSeedTestData(1);
    std::vector<zcEntry*> victims;
    for (int i = 0; i < count; ++i) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(Word(i).c_str());
        language->AddChildLast(e);
        if (i % 20 == 0)
            victims.push_back(e);
    }
    language->ResortEntries(true, false, false);
    zApp()->AppSetDoc(&doc);
    CountingView view;
    zcSectionEntries entries(&doc, language, &g_owner, &view);
    entries.RegisterEventHandlers();
    entries.RebuildLemmaList();

    const auto start = std::chrono::steady_clock::now();
    entries.BeginRemovalRun();
    for (zcEntry* e : victims)
        zDeleteEntry(entries, e, true);
    entries.EndRemovalRun();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    zApp()->AppSetDoc(nullptr);
    return took.count() / static_cast<double>(victims.size());
}

void BM_DeleteEveryTwentiethEntry(benchmark::State& state)
{
    double small = 0, large = 0;
    for (auto _ : state) {
        small = SecondsPerDeletion(20000);
        large = SecondsPerDeletion(200000);
    }
    state.counters["us per deletion, 20k"] = small * 1e6;
    state.counters["us per deletion, 200k"] = large * 1e6;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_DeleteEveryTwentiethEntry)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
