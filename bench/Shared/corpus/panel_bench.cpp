// "the" (about 1.09 million matches) over the fixture's five 40 MB GCIDE texts through the editor's
// F6 corpus panel, beside the same search without windows in the same run: "panel_ms" runs from
// the query until the grid shows every result, "alone_ms" from the query until the search ended;
// "panel_ratio" (goal at most 1.1). "longest_tick_ms" is the panel's longest timer tick while the
// results streamed in (goal under 50). A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
    double alone = 0, panelTime = 0;
    size_t rows = 0, shown = 0;
    long longest = 0;
    for (auto _ : state) {
        CCorpus corpus(nullptr, 0, L"bench");
        for (const std::filesystem::path& p : f.whole)
            corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"", L"utf-8");
        // The search alone.
        auto t0 = Clock::now();
        CCorpusSearch* s = corpus.GetSearchByID(corpus.Search(L"the"));
        while (s->IsRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        alone = Seconds(t0);
        rows = s->GetNumberRows();
        corpus.ClearSearches();
        corpus.ProcessIdle();

        // Through the panel: its timer and the grid run on this thread's event loop.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel_bench", wxDefaultPosition, wxSize(1000, 700));
        auto* panel = new CDlgCorpSearch(&corpus, frame, nullptr, nullptr);
        frame->Show();
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        while (loop.Pending())
            loop.Dispatch();
        t0 = Clock::now();
        panel->StartSearch(L"the");
        for (;;) {
            loop.DispatchTimeout(5);
            CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
            if (cur && !cur->IsRunning() && panel->GetGrid()->GetNumberRows() == int(cur->GetNumberRows()))
                break;
        }
        panelTime = Seconds(t0);
        shown = size_t(panel->GetGrid()->GetNumberRows());
        longest = panel->GetLongestTickMicros();
        panel->Detach();
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
        corpus.ClearSearches();
        corpus.ProcessIdle();
    }
    state.SetLabel("the, 5 x 40 MB");
    state.counters["results"] = double(rows);
    state.counters["rows_shown"] = double(shown);
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["panel_ms"] = panelTime * 1e3;
    state.counters["panel_ratio"] = panelTime / alone;     // goal <= 1.1
    state.counters["longest_tick_ms"] = double(longest) / 1e3;  // goal < 50
}
BENCHMARK(BM_PanelSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
