// The search-index passes of the publishing package (main index "i", full text "f" and, with a
// client marker, the field index "j" and field full text "g") beside the entries pass of the same
// run, over the generated 100,000-entry dictionary of the package benchmark (two sections,
// references, homonyms, long and short entries, Greek and Hebrew headwords). The run's progress
// is asked at every entry; the time from one step to the next is counted to the pass the step
// names. Counters: "index_ratio" (index and full-text passes / entries pass; goal at most 1.5
// without client fields), in BM_IndexPassesClientB with client B's marker set (8 fields) the
// same ratio (four of the fields named by element types the fixture fills); "entries_s",
// "index_s", "files". Printed, never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/publishing/onlineexporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct zsQuietUI : zcOnlineExportUI {
    bool IsInteractive() const override { return false; }
    bool Confirm(const std::wstring&) override { return true; }
    bool AskPassword(std::wstring&) override { return false; }
    void ShowMessage(const std::wstring&) override {}
};

// Counts the time from each step to the next to the pass the step's text names.
class CPassClock : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override { m_Last = Clock::now(); }
    bool ShouldUpdate() override { return true; }
    bool Update(int, const std::wstring& text) override
    {
        const Clock::time_point now = Clock::now();
        if (m_pCurrent)
            *m_pCurrent += std::chrono::duration<double>(now - m_Last).count();
        m_Last = now;
        auto starts = [&](const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; };
        if (starts(L"Generating entries"))
            m_pCurrent = &entries;
        else if (starts(L"Generating forward index") || starts(L"Generating full index"))
            m_pCurrent = &index;
        else
            m_pCurrent = &other;
        return true;
    }
    /// Counts the time since the last step; called when the run is over.
    void Stop() { Update(0, L""); }

    double entries = 0, index = 0, other = 0;

private:
    Clock::time_point m_Last = Clock::now();
    double* m_pCurrent = nullptr;
};

void BM_IndexPasses(benchmark::State& state, bool clientB)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, (int)state.range(0), 1, zeFixtureShape::Rich);
    if (clientB) {
        // Client B's dictionary: its marker in the name, and four of its eight fields named by
        // element types the fixture fills (the other four find no element and are reported).
        doc.GetDictionary()->SetDatabaseName(L"bench client dictionary");
        const std::pair<moID, const wchar_t*> names[] = {{ELEMID_DEFINITION, L"Definisie"},
                                                         {ELEMID_EXAMPLE, L"SitaatGrp"},
                                                         {ELEMID_TE, L"Uitdrukking"},
                                                         {ELEMID_SUBENTRY, L"Samestelling"}};
        for (const auto& [id, name] : names)
            if (zcElement* e = doc.GetDTD()->GetElementByID(id))
                e->SetName(name);
    }
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-indexpasses-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        SOnlineExportOptions record;
        record.OutputFolder = zFromUTF8(dir.string());
        record.TablePrefix = L"t";
        record.OutputDropTables = record.OutputCreateTables = record.OutputDeleteEntries = true;
        record.BatchSize = 10000000;  // one delete per table
        if (clientB)
            record.ClientMarkerB = L"client dictionary";
        CPassClock clock;
        SExportOptions options;
        options.pProgress = &clock;
        zsQuietUI ui;
        COnlineExporter run(&doc, &record, options, ui);
        const int result = run.Run();
        clock.Stop();
        state.counters["entries_s"] = clock.entries;
        state.counters["index_s"] = clock.index;
        state.counters["other_s"] = clock.other;
        state.counters["index_ratio"] = clock.entries > 0 ? clock.index / clock.entries : 0;
        state.counters["files"] = (double)run.Files().size();
        state.counters["written"] = result == 1 ? 1 : 0;
    }
    fs::remove_all(dir);
}

void BM_IndexPassesNoClientFields(benchmark::State& state) { BM_IndexPasses(state, false); }
void BM_IndexPassesClientB(benchmark::State& state) { BM_IndexPasses(state, true); }

BENCHMARK(BM_IndexPassesNoClientFields)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IndexPassesClientB)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
