// The ruler tool opened as Dictionary > Ruler tool opens it (the dialog built and shown: rulers
// read from the document's block, both tabs and the web view made, the first page built and
// handed to the view) on the benchmark fixture, beside building the same page alone with the
// same chart pictures, in the same run: "open_ratio" (target 1.2 or less), each the fastest of
// seven runs, the sides taking turns at going first. The tool counts its first page on a worker
// and, once its windows are made, on its own thread too; "own_ratio" sets it beside the page
// built from counts shared out the same way (a worker and the calling thread), which leaves the
// dialog's own time: its windows, showing them and handing the page over. The web engine is
// started first by a view of its own, as the section windows' previews have started it in the
// editor before the tool opens. A display is needed
// (run under xvfb-run). ZD_BENCH_RULER_ENTRIES sets the number of entries (1,000,000 by default).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "Shared/testdata/fixture.h"
#include "bench/editor/statistics/statsbench.h"
#include "bench/toolkit_ui.h"
#include "editor/statistics/rulerchart_ui.h"
#include "editor/statistics/rulerpage.h"
#include "editor/statistics/rulers.h"
#include "editor/statistics/rulertool_ui.h"
#include "quendle/model/document.h"

namespace
{

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_RULER_ENTRIES"); }

// Runs of each side; the fastest counts. A single run of either varies by half on a busy machine.
constexpr int kRuns = 7;

using zdbench::Seconds;

void RemoveFiles(const std::vector<std::wstring>& files)
{
    for (const std::wstring& f : files)
        wxRemoveFile(wxString(f));
}

void BM_OpenRulerTool(benchmark::State& state, zeFixtureShape shape)
{
    if (!zBenchStartToolkit("bench_editor_statistics_ui")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    zRegisterWebViewKind();
    // The editor's section windows hold web views before any tool opens: the engine is started
    // by one here, not by the first dialog measured.
    static wxFrame* preview = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Preview");
        CreateHTMLWindow(frame, frame, nullptr, nullptr, 2);
        frame->Show();
        return frame;
    }();
    (void)preview;
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, Entries(), 1, shape);
    zdbench::StoreRulerBlock(*doc);
    const wxSize size(864, 640);
    double open = 1e9, alone = 1e9;
    size_t pageBytes = 0;
    bool web = false;
    // The page alone, built as the tool builds its first one: fresh lengths, the rulers read.
    const auto pageAlone = [&] {
        zcRulers ready;
        ready.SetDocument(doc.get());
        ready.LoadFromDocument();
        std::vector<std::wstring> pictures;
        alone = std::min(alone, Seconds([&] {
            zsRulerPageRequest r;
            r.pDoc = doc.get();
            r.pRulers = &ready;
            r.nCurRuler = 0;
            r.nDialogWidth = size.x;
            zcRulerTextLengths lengths;
            pageBytes = zBuildRulerPage(r, &lengths, &zWriteRulerChartPicture, pictures).size();
        }));
        RemoveFiles(pictures);
    };
    // The page built from counts that a worker and this thread make together, as the tool does.
    double shared = 1e9;
    const auto pageShared = [&] {
        zcRulers ready;
        ready.SetDocument(doc.get());
        ready.LoadFromDocument();
        std::vector<std::wstring> pictures;
        shared = std::min(shared, Seconds([&] {
            zsRulerPageRequest r;
            r.pDoc = doc.get();
            r.pRulers = &ready;
            r.nCurRuler = 0;
            r.nDialogWidth = size.x;
            zcRulerPageCounting counting(r);
            std::future<void> helper = std::async(std::launch::async, [&counting] { counting.Work(); });
            counting.Work();
            helper.get();
            const zsRulerCounts counts = counting.Result();
            r.pCounts = &counts;
            zcRulerTextLengths lengths;
            zBuildRulerPage(r, &lengths, &zWriteRulerChartPicture, pictures);
        }));
        RemoveFiles(pictures);
    };
    // The tool opened; false when its first page differs from the page built alone.
    const auto openTool = [&] {
        CDlgRulerTool* tool = nullptr;
        open = std::min(open, Seconds([&] {
            tool = new CDlgRulerTool(nullptr, doc.get(), size);
            tool->Show();
        }));
        web = dynamic_cast<CHtmlProviderWXWebkit*>(tool->GetHtmlView()) != nullptr;
        const size_t shown = tool->GetPage().size();
        delete tool;
        return shown;
    };
    // Before each side the toolkit handles what is pending (the last tool's view going away), as
    // the editor's idle event loop has when the user opens the tool.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto settle = [&] {
        for (int i = 0; i < 10000 && loop.Pending(); ++i)
            loop.Dispatch();
    };
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            settle();
            size_t shown = 0;
            if (run % 2 == 0) {
                pageAlone();
                settle();
                shown = openTool();
                settle();
                pageShared();
            } else {
                pageShared();
                settle();
                shown = openTool();
                settle();
                pageAlone();
            }
            if (shown != pageBytes) {
                state.SkipWithError("the tool's first page differs from the page built alone");
                return;
            }
        }
    }
    if (!web)
        state.SkipWithError("the tool's view is not the web view");
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["open_s"] = open;
    state.counters["page_s"] = alone;
    state.counters["page_KB"] = (double)pageBytes / 1024.0;
    state.counters["shared_s"] = shared;
    state.counters["open_ratio"] = alone > 0 ? open / alone : 0;
    state.counters["own_ratio"] = shared > 0 ? open / shared : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenRulerTool, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenRulerTool, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
