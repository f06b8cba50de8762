// "the" (about 1.09 million matches) over the fixture's five 40 MB GCIDE texts through the editor's
// F6 corpus panel, beside the same search without windows in the same run: "panel_ms" runs from
// the query until the grid shows every result, "alone_ms" from the query until the search ended;
// "panel_ratio" (goal at most 1.1) over eight repetitions, four of them with the panel run first
// (each order's ratio printed too). "longest_tick_ms" is the panel's longest timer tick while the
// results streamed in (goal under 50). Each run has a corpus of its own and starts after every
// text was read through once untimed, so neither finds the other's data in the file cache or the
// corpus memory cache. A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/searchpanel_ui.h"
#include "Shared/options/options.h"
#include "bench/Shared/corpus/gcidetexts.h"
#include "bench/toolkit_ui.h"
#include "quendle/text/utf.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Reads every text through once, so that the timed run after it starts with them in the file cache.
void WarmFileCache(const std::vector<std::filesystem::path>& files)
{
    std::vector<char> buffer(1 << 20);
    for (const std::filesystem::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
}

std::unique_ptr<CCorpus> MakeCorpus(const std::vector<std::filesystem::path>& files)
{
    auto corpus = std::make_unique<CCorpus>(nullptr, 0, L"bench");
    for (const std::filesystem::path& p : files)
        corpus->AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
    return corpus;
}

void BM_PanelSearch(benchmark::State& state)
{
    if (!zBenchStartToolkit("panel_bench")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const zdbench::CorpusBenchTexts& f = zdbench::CorpusBenchFiles();
    if (!f.ok) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", true);
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 2000000);
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    size_t rows = 0, shown = 0;
    long longest = 0;
    // The search alone, from the query until it ended.
    const auto runAlone = [&] {
        std::unique_ptr<CCorpus> corpus = MakeCorpus(f.whole);
        WarmFileCache(f.whole);
        const auto t0 = Clock::now();
        CCorpusSearch* s = corpus->GetSearchByID(corpus->Search(L"the"));
        while (s->IsRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double took = Seconds(t0);
        rows = s->GetNumberRows();
        corpus->ClearSearches();
        corpus->ProcessIdle();
        return took;
    };
    // Through the panel, from the query until the grid shows every result: its timer and the grid
    // run on this thread's event loop.
    const auto runPanel = [&] {
        std::unique_ptr<CCorpus> corpus = MakeCorpus(f.whole);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel_bench", wxDefaultPosition, wxSize(1000, 700));
        auto* panel = new CDlgCorpSearch(corpus.get(), frame, nullptr, nullptr);
        frame->Show();
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        while (loop.Pending())
            loop.Dispatch();
        WarmFileCache(f.whole);
        const auto t0 = Clock::now();
        panel->StartSearch(L"the");
        for (;;) {
            loop.DispatchTimeout(5);
            CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
            if (cur && !cur->IsRunning() && panel->GetGrid()->GetNumberRows() == int(cur->GetNumberRows()))
                break;
        }
        const double took = Seconds(t0);
        shown = size_t(panel->GetGrid()->GetNumberRows());
        longest = std::max(longest, panel->GetLongestTickMicros());
        panel->Detach();
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
        corpus->ClearSearches();
        corpus->ProcessIdle();
        return took;
    };
    // Even repetitions run the search alone first, odd ones the panel first; each order's ratio is
    // printed beside the overall one, so an advantage of going second shows as their difference.
    double alone[2] = {0, 0}, panelTime[2] = {0, 0};
    int repetition = 0;
    for (auto _ : state) {
        const int order = repetition++ % 2;
        if (order == 0) {
            alone[0] += runAlone();
            panelTime[0] += runPanel();
        } else {
            panelTime[1] += runPanel();
            alone[1] += runAlone();
        }
    }
    const double aloneAll = alone[0] + alone[1], panelAll = panelTime[0] + panelTime[1];
    state.SetLabel("the, 5 x 40 MB");
    state.counters["results"] = double(rows);
    state.counters["rows_shown"] = double(shown);
    state.counters["alone_ms"] = aloneAll * 1e3 / repetition;
    state.counters["panel_ms"] = panelAll * 1e3 / repetition;
    state.counters["panel_ratio"] = panelAll / aloneAll;  // goal <= 1.1
    state.counters["ratio_alone_first"] = alone[0] > 0 ? panelTime[0] / alone[0] : 0;
    state.counters["ratio_panel_first"] = alone[1] > 0 ? panelTime[1] / alone[1] : 0;
    state.counters["longest_tick_ms"] = double(longest) / 1e3;  // goal < 50
}
BENCHMARK(BM_PanelSearch)->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace
