// Opening corpus files of 10,000 and 50,000 texts that carry every text's figures into the texts
// list, until its last row is on screen, beside the shell's window-free load of the same file
// (read and add, no window) measured in the same run. Goals: the list within 1.5 times the
// window-free load; 50,000 texts within 5.5 times the 10,000 figure. A display is needed (run
// under xvfb-run).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/corpus.h"
#include "bench/toolkit_ui.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpusfile.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"
#include "quendle/base/log.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A corpus file of `count` small texts that exist on disk, each with its figures.
fs::path MakeCorpusFile(const fs::path& folder, int count)
{
    const fs::path file = folder / ("bench-" + std::to_string(count) + ".zdcorpus");
    fs::create_directories(folder / "texts");
    zcDocument structure;
    zBuildCorpusStructure(structure);
    const fs::path tmpl = folder / "Template.zddtd";
    if (!fs::exists(tmpl))
        zWriteStructureFile(&structure, tmpl.wstring());
    std::vector<zsCorpusFileText> texts;
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / "texts" / ("text-" + std::to_string(i) + ".txt");
        if (!fs::exists(path))
            std::ofstream(path) << "a small text number " << i << "\n";
        zsCorpusFileText t;
        t.sFilename = path.wstring();
        t.sName = L"Text number " + std::to_wstring(i);
        t.sLanguage = L"en";
        t.sEncoding = L"utf-8";
        t.sDate = L"2024-05-01";
        t.sDateAdded = L"2026-12-19 10h00:00";
        t.sSourceURL = L"https://example.org/archive/" + std::to_wstring(i);
        t.stats.counts = {uint64_t(24 + i % 10), 5, 5, uint64_t(24 + i % 10), 18};
        texts.push_back(std::move(t));
    }
    std::wstring err;
    if (!zWriteCorpusFile(file.wstring(), tmpl.wstring(), texts, err))
        return {};
    return file;
}

struct Figures
{
    double peer = -1, list = -1;
};
std::map<int64_t, Figures> g_Figures;

void BM_OpenCorpusIntoTextsList(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_corpus_configure")) {
        state.SkipWithError("no display");
        return;
    }
    const int count = int(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("zd_configure_bench_" + std::to_string(getpid()));
    const fs::path file = MakeCorpusFile(folder, count);
    if (file.empty()) {
        state.SkipWithError("the corpus file could not be written");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 800));
    auto* book = new wxNotebook(frame, wxID_ANY);
    frame->Show();
    wxYield();
    Figures f;
    zcLogSuppressor quiet;  // both loads alike: the engine's lines per text are not what is measured
    for (auto _ : state) {
        // The peer: the shell's load without any window.
        {
            auto start = Clock::now();
            std::vector<zsCorpusFileText> texts;
            std::wstring err;
            const bool read = zReadCorpusFile(file.wstring(), texts, err) == zeCorpusRead::Ok;
            CCorpus corpus(nullptr, 0, L"Corpus", true);
            CCorpusDocument doc;
            doc.BeginLoading();
            zAddCorpusFileTexts(corpus, doc, texts);
            doc.EndLoading();
            f.peer = Seconds(start);
            if (!read || corpus.GetNumTexts() != size_t(count)) {
                state.SkipWithError("the window-free load did not come back whole");
                break;
            }
        }
        // The texts list: the same load with the panel listening, as the frame opens a file.
        CCorpus corpus(nullptr, 0, L"Corpus", true);
        CCorpusDocument* doc = zGetCorpusDocument();
        doc->SetCorpus(&corpus);
        auto* panel = new CCorpusConfigure(book, &corpus);
        panel->Init();
        book->AddPage(panel, "texts", true);
        frame->Layout();
        wxYield();
        auto start = Clock::now();
        std::vector<zsCorpusFileText> texts;
        std::wstring err;
        zReadCorpusFile(file.wstring(), texts, err);
        doc->BeginLoading();
        book->Freeze();
        zAddCorpusFileTexts(corpus, *doc, texts);
        book->Thaw();
        doc->EndLoading();
        panel->OnTimerTick();
        wxGrid* grid = panel->GetGrid();
        grid->MakeCellVisible(count - 1, 0);
        grid->Update();
        wxYield();
        f.list = Seconds(start);
        const bool shown = grid->GetNumberRows() == count && grid->IsVisible(count - 1, 0, false) &&
                           !grid->GetCellValue(count - 1, 7).empty();
        panel->Done();
        book->DeletePage(0);
        doc->SetCorpus(nullptr);
        if (!shown) {
            state.SkipWithError("the last row with its figures was not shown");
            break;
        }
    }
    frame->Destroy();
    wxYield();
    g_Figures[count] = f;
    state.counters["texts"] = count;
    state.counters["peer_ms"] = f.peer * 1e3;
    state.counters["list_ms"] = f.list * 1e3;
    state.counters["ratio_to_peer"] = f.list / f.peer;  // goal <= 1.5
    if (count == 50000 && g_Figures.count(10000))
        state.counters["ratio_to_10k"] = f.list / g_Figures[10000].list;  // goal <= 5.5
    fs::remove_all(folder);
}

BENCHMARK(BM_OpenCorpusIntoTextsList)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
