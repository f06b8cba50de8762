// The upload window during the upload of the publishing package of a generated 100,000-entry
// dictionary (both fixture shapes) to the loopback stand-in of the publishing server (receiver.py
// answering at once, no SQL run). A 5 ms heartbeat timer runs beside the window's own timer; the
// longest gap between two heartbeats is the longest stall of the event loop while the upload runs.
// The reference, in the same run: the same event loop and heartbeat, no window, while curl -F
// posts the same archives one after another from another thread (the loop's own jitter on this
// machine while the same transfers happen). Counters: "longest_stall_ms" (goal under 200),
// "curl_stall_ms" and "stall_ratio" (the window's stall / the reference's), "longest_tick_ms" (the
// window's longest timer tick), "ticks", "upload_s", "curl_s", "upload_ratio", "files". Printed,
// never asserted. A display is needed: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Shared/testdata/fixture.h"
#include "bench/editor/publishing/receiverprocess.h"
#include "bench/toolkit_ui.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineupload.h"
#include "editor/publishing/queueprogress_ui.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct zsQuietUI : zcOnlineExportUI {
    bool IsInteractive() const override { return false; }
    bool Confirm(const std::wstring&) override { return true; }
    bool AskPassword(std::wstring&) override { return false; }
    void ShowMessage(const std::wstring&) override {}
};

// Times each timer tick of the upload window: the tick is run from here and its time recorded.
class CWindowTicks : public wxEventFilter
{
public:
    CWindowTicks() { wxEvtHandler::AddFilter(this); }
    ~CWindowTicks() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        auto* timerEvent = dynamic_cast<wxTimerEvent*>(&event);
        CDlgQueueProgress* dlg = CDlgQueueProgress::Running();
        if (m_bInside || !timerEvent || !dlg || timerEvent->GetTimer().GetOwner() != dlg)
            return Event_Skip;
        m_bInside = true;
        const Clock::time_point start = Clock::now();
        dlg->ProcessWindowEventLocally(event);
        m_nTicks++;
        m_Longest = std::max(m_Longest, Ms(start, Clock::now()));
        m_bInside = false;
        return Event_Processed;
    }

    int m_nTicks = 0;
    double m_Longest = 0;

private:
    bool m_bInside = false;
};

// Runs `loop` with a 5 ms heartbeat until `done` says so; the longest gap between two beats.
template <class Done>
double LongestGap(wxEventLoop& loop, Done done)
{
    double longest = 0;
    Clock::time_point last = Clock::now();
    bool exiting = false;
    wxTimer heartbeat;
    heartbeat.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, Ms(last, now));
        last = now;
        if (!exiting && done()) {
            exiting = true;
            loop.Exit();
        }
    });
    heartbeat.Start(5);
    loop.Run();
    heartbeat.Stop();
    return longest;
}

void BM_UploadWindowStall(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_publishing_ui")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    zcDocument doc;
    const auto shape = state.range(1) ? zeFixtureShape::Rich : zeFixtureShape::Short;
    state.SetLabel(zFixtureShapeName(shape));
    zBuildFixtureDictionary(doc, (int)state.range(0), 1, shape);
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-uploadwindow-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "package");
    SOnlineExportOptions record;
    record.OutputFolder = zFromUTF8((dir / "package").string());
    record.TablePrefix = L"t";
    record.OutputDropTables = record.OutputCreateTables = record.OutputDeleteEntries = true;
    zsQuietUI ui;
    COnlineExporter run(&doc, &record, SExportOptions{}, ui);
    const bool written = run.Run() == 1;
    const std::vector<std::wstring> files = run.Files();
    std::optional<zdbench::zcQuickReceiver> receiver;
    receiver.emplace(dir);
    zApp()->SetNoUserInteraction(true);  // no closing box to answer

    for (auto _ : state) {
        CWindowTicks ticks;
        double longestGap = 0, uploadSeconds = 0;
        {
            wxEventLoop loop;
            wxEventLoopActivator active(&loop);
            const Clock::time_point start = Clock::now();
            auto* dlg =
                new CDlgQueueProgress(std::make_unique<zcOnlineUpload>(files, zFromUTF8(receiver->URL()), L"pw", L"t"));
            dlg->Show();
            longestGap = LongestGap(loop, [&] { return !CDlgQueueProgress::Running(); });
            uploadSeconds = Ms(start, Clock::now()) / 1000;
            wxYield();  // the finished window goes
        }

        // The reference: curl posting the archives the upload left, while the loop only beats.
        std::atomic<bool> curlDone{false};
        std::atomic<int> curlFailures{0};
        double curlGap = 0, curlSeconds = 0;
        {
            wxEventLoop loop;
            wxEventLoopActivator active(&loop);
            const Clock::time_point start = Clock::now();
            std::thread poster([&] {
                for (const std::wstring& f : files) {
                    const std::string archive = zToUTF8(f) + ".zip";
                    if (!fs::exists(archive))
                        continue;
                    curlFailures += zdbench::Wait(zdbench::Spawn(
                                        {"curl", "-s", "-o", "/dev/null", "-F", "file1=@" + archive, "-F",
                                         "submit=send", "-F", std::string("magic=") + kOnlineUploadMagic, "-F",
                                         "uploadpass=pw", receiver->URL()})) != 0;
                }
                curlDone = true;
            });
            curlGap = LongestGap(loop, [&] { return curlDone.load(); });
            poster.join();
            curlSeconds = Ms(start, Clock::now()) / 1000;
        }
        state.counters["longest_stall_ms"] = longestGap;
        state.counters["curl_stall_ms"] = curlGap;
        state.counters["stall_ratio"] = curlGap > 0 ? longestGap / curlGap : 0;
        state.counters["longest_tick_ms"] = ticks.m_Longest;
        state.counters["ticks"] = ticks.m_nTicks;
        state.counters["upload_s"] = uploadSeconds;
        state.counters["curl_s"] = curlSeconds;
        state.counters["upload_ratio"] = curlSeconds > 0 ? uploadSeconds / curlSeconds : 0;
        state.counters["curl_failures"] = curlFailures.load();
        state.counters["files"] = (double)files.size();
        state.counters["written"] = written ? 1 : 0;
    }
    zApp()->SetNoUserInteraction(false);
    receiver.reset();
    fs::remove_all(dir);
}

BENCHMARK(BM_UploadWindowStall)->Args({100000, 0})->Args({100000, 1})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
