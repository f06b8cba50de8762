// The full statistics page of the benchmark fixture whose structure has 200 more element types
// (as the page benchmark builds it) shown in the program's web view: the page handed to the view
// as the section window hands it, from the call until the view reports the page loaded, beside
// the same page saved as a file and loaded into the same view, in the same run. "view_ratio"
// (target 1.2 or less): the handed page's time divided by the file's, each the fastest of five
// alternating runs. A display is needed (run under xvfb-run). ZD_BENCH_STATS_ENTRIES sets the
// number of entries (1,000,000 by default).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "Shared/testdata/fixture.h"
#include "bench/editor/statistics/statsbench.h"
#include "bench/toolkit_ui.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statspages.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"

namespace fs = std::filesystem;

namespace
{

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

// Seconds from `hand` until the view reports a page loaded; negative when none came in 60 s.
double UntilLoaded(CHtmlProvider* view, const std::function<void()>& hand)
{
    bool loaded = false;
    const size_t handle = view->AddPageLoadedCallback([&loaded] { loaded = true; });
    const auto t0 = std::chrono::steady_clock::now();
    hand();
    const auto limit = t0 + std::chrono::seconds(60);
    while (!loaded && std::chrono::steady_clock::now() < limit) {
        // No event loop runs here: a yield makes one for the events that are waiting.
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        if (!loaded)
            wxMilliSleep(1);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    view->RemovePageLoadedCallback(handle);
    return loaded ? s : -1;
}

void BM_FullPageInWebView(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_statistics_ui")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    zRegisterWebViewKind();
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, Entries(), 1, zeFixtureShape::Short);
    zdbench::AddUnusedElementTypes(*doc);
    zApp()->AppSetDoc(doc.get());
    zcDictionary* dict = doc->GetDictionary();
    zcNode* first = dict->GetSection(0);
    std::string html;
    {
        CStatisticsView census(doc.get(), nullptr);
        census.Recount(first, first, true);
        zsStatsPageOptions options;
        options.bExtended = true;
        options.bMultiSection = dict->GetNumSections() > 1;
        zStatsAppendMain(html, census, options);
    }
    const fs::path file = fs::temp_directory_path() / ("zd-bench-statsview-" + std::to_string(::getpid()) + ".html");
    std::ofstream(file, std::ios::binary) << html;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Statistics", wxDefaultPosition, wxSize(1000, 800));
    CHtmlProvider* view = CreateHTMLWindow(frame, frame, nullptr, nullptr, 1);
    view->GetWindow()->SetSize(frame->GetClientSize());
    frame->Show();
    const bool web = dynamic_cast<CHtmlProviderWXWebkit*>(view) != nullptr;
    // A first page starts the engine, which neither measure should pay for.
    UntilLoaded(view, [&] { view->SetPage8("<html><body><p>-</p></body></html>"); });
    double handed = 1e9, loaded = 1e9;
    bool failed = false;
    for (auto _ : state) {
        for (int run = 0; run < 5 && !failed; ++run) {
            const double a = UntilLoaded(view, [&] { view->SetPage8(html); });
            const double b = UntilLoaded(view, [&] { view->LoadPage(file.wstring().c_str()); });
            failed = a < 0 || b < 0;
            handed = std::min(handed, a);
            loaded = std::min(loaded, b);
        }
    }
    if (!web)
        state.SkipWithError("the web view could not be made");
    else if (failed)
        state.SkipWithError("the view did not report a page loaded within 60 s");
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["web_view"] = web ? 1 : 0;
    state.counters["page_MB"] = html.size() / 1048576.0;
    state.counters["handed_s"] = handed;
    state.counters["file_s"] = loaded;
    state.counters["view_ratio"] = loaded > 0 ? handed / loaded : 0;
    DeleteHTMLWindow(&view);
    frame->Destroy();
    zApp()->AppSetDoc(nullptr);
    fs::remove(file);
}

}  // namespace

BENCHMARK(BM_FullPageInWebView)->Unit(benchmark::kMillisecond)->Iterations(1);
