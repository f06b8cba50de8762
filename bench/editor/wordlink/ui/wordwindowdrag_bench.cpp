// The Word integration window dragged by its handle with the real pointer (the toolkit's input
// simulator: a press, 200 pointer steps, a release): counter "motions" the motion events the
// handle got, "stores" the times the window stored its place, "key_writes" the configuration
// writes made meanwhile, "part_writes" what one store per motion event (four keys each) would
// have written, and "ratio" stores over motions (goal at most 1/200, 0.005). Printed, never
// asserted. A display is needed: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <wx/eventfilter.h>
#include <wx/fileconf.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>

#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "bench/toolkit_ui.h"
#include "editor/wordlink/wordwindow_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// A configuration store in memory that counts the values written to it.
class CCountingConfig : public wxFileConfig
{
public:
    CCountingConfig() : wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0) {}
    int m_nWrites = 0;

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        ++m_nWrites;
        return wxFileConfig::DoWriteString(key, value);
    }
};

// Counts the motion events that reach the window's handle.
class CMotionCount : public wxEventFilter
{
public:
    explicit CMotionCount(wxWindow* handle) : m_pHandle(handle) { wxEvtHandler::AddFilter(this); }
    ~CMotionCount() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MOTION) {
            auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (w && (w == m_pHandle || w->GetParent() == m_pHandle))
                ++m_nMotions;
        }
        return Event_Skip;
    }
    int m_nMotions = 0;

private:
    wxWindow* m_pHandle;
};

// Lets the toolkit handle what has arrived for about `ms` milliseconds.
void Pump(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    do
        wxYield();
    while (Clock::now() < end);
}

void BM_WordWindowDragWrites(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_wordlink_ui")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    zRegisterWebViewKind();
    const int steps = static_cast<int>(state.range(0));
    auto* config = new CCountingConfig;
    wxConfigBase* before = g_pConfig;
    g_pConfig = config;
    int motions = 0, stores = 0, writes = 0;
    for (auto _ : state) {
        auto* word = new CDlgWord(nullptr);
        wxWindow* handle = word->GetMoveHandle();
        for (int i = 0; i < 100 && !handle->IsShownOnScreen(); ++i)
            Pump(20);
        Pump(200);
        CMotionCount count(handle);
        const int stored = word->GetGeometryWrites();
        const int written = config->m_nWrites;
        wxUIActionSimulator pointer;
        const wxPoint from = handle->GetScreenPosition() + wxPoint(6, 6);
        pointer.MouseMove(from);
        Pump(30);
        pointer.MouseDown();
        Pump(30);
        for (int i = 1; i <= steps; ++i) {
            pointer.MouseMove(from - wxPoint(i, i));
            Pump(2);
        }
        pointer.MouseUp();
        for (int i = 0; i < 100 && handle->HasCapture(); ++i)
            Pump(20);
        Pump(100);
        motions = count.m_nMotions;
        stores = word->GetGeometryWrites() - stored;
        writes = config->m_nWrites - written;
        word->Destroy();
        Pump(50);
    }
    g_pConfig = before;
    delete config;
    state.counters["motions"] = motions;
    state.counters["stores"] = stores;
    state.counters["key_writes"] = writes;
    state.counters["part_writes"] = 4.0 * motions;
    state.counters["ratio"] = motions > 0 ? static_cast<double>(stores) / motions : 0;
}

BENCHMARK(BM_WordWindowDragWrites)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
