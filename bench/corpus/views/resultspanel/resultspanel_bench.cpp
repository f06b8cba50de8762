// A search for "the" over about 1 GB of the Debian fixture's English text (the GCIDE dictionary,
// the Debian Reference and the English fortunes, one 42 MB text linked 25 times) shown in the real
// results tab while it runs, beside the same search with no tab open, in the same run (once
// before and once after the tab's run; their mean is the reference). Goals: the search with the
// tab within 1.1 times the one without; the tab's longest and 95th-percentile timer tick under
// 100 ms; a full repaint of the 60 or more visible lines while results stream in under 16 ms,
// beside its floor: the same repaint just before with the window's paint doing nothing, which is
// the toolkit's and the display server's own part under the machine's load at that moment
// (printed as well: the same with the search at rest, and at rest with every line new, beside
// the toolkit's own part of that: the words drawn there for the first time, each measured and
// drawn once straight through the toolkit, and the repaint's ratio to it).
// Printed as well: when the tab shows the collocates of all the results, and the search's ratio
// to `grep -ow the` over the same files (the engine's goal: at most 1.0). Every tenth match is
// kept (SampleEveryNthResult), so that the results of the whole gigabyte fit in memory while
// every byte is searched. ZD_BENCH_TEXT_MB sets another size; ZD_BENCH_TICKS prints every tick and
// every repaint (with the time the window thread spent on a CPU, waited for one, and its page
// faults meanwhile: the rest of a repaint's time it slept, on a lock or the display server);
// ZD_BENCH_NUMBERS draws the lines with their distance numbers.
// A display is needed: run under xvfb-run -s "-screen 0 1600x1600x24".
#include <benchmark/benchmark.h>

#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/options/options.h"
#include "bench/toolkit_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The texts: one English text of the fixture linked as often as the size asks.
std::vector<fs::path> Texts()
{
    static std::vector<fs::path> files = [] {
        std::vector<fs::path> out;
        const char* sizeText = std::getenv("ZD_BENCH_TEXT_MB");
        const long megabytes = sizeText ? std::max(1L, std::atol(sizeText)) : 1024;
        const fs::path folder = fs::temp_directory_path() / "zd_resultspanel_bench";
        const fs::path debian = folder / "debian", base = folder / "english.txt";
        if (!fs::exists(base)) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string command = "python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" +
                                        debian.string() + "' --text-only > /dev/null";
            if (std::system(command.c_str()) != 0)
                return out;
            std::ofstream text(base, std::ios::binary);
            std::vector<fs::path> parts = {debian / "gcide" / "gcide.txt", debian / "reference" / "debian-reference.en.txt"};
            for (const auto& e : fs::directory_iterator(debian / "fortunes" / "en"))
                parts.push_back(e.path());
            for (const fs::path& part : parts)
                text << std::ifstream(part, std::ios::binary).rdbuf() << "\n";
        }
        const auto bytes = static_cast<long>(fs::file_size(base));
        for (long n = 0, total = 0; total < megabytes * 1024 * 1024; ++n, total += bytes) {
            const fs::path link = folder / ("text-" + std::to_string(n) + ".txt");
            if (!fs::exists(link))
                fs::create_hard_link(base, link);
            out.push_back(link);
        }
        return out;
    }();
    return files;
}

void AddTexts(CCorpus& corpus)
{
    for (const fs::path& p : Texts())
        corpus.AddText(zFromUTF8(p.string()), L"", L"", false, L"en", L"utf-8");
}

// The search with no tab: polled as a tab's timer would find it.
double SearchAlone()
{
    CCorpus corpus(nullptr, 0, L"bench");
    AddTexts(corpus);
    const Clock::time_point start = Clock::now();
    CCorpusSearch* search = corpus.GetSearchByID(corpus.Search(L"the"));
    while (search && search->IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double ms = Ms(start, Clock::now());
    corpus.ClearSearches();
    corpus.ProcessIdle();
    return ms;
}

double ThreadCpuMs();
double ThreadRunQueueMs();
double ThreadFaults();

// Times each paint of the grid's lines while enabled, whatever asked for it (the tab's own
// refreshes as rows come in, or the bench's full repaints).
class CPaintTimer : public wxEventFilter
{
public:
    explicit CPaintTimer(wxWindow* window) : m_pWindow(window) { wxEvtHandler::AddFilter(this); }
    ~CPaintTimer() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (m_bInside || event.GetEventType() != wxEVT_PAINT || event.GetEventObject() != m_pWindow)
            return Event_Skip;
        if (m_bDrawNothing)
            return Event_Processed;  // the window's paint handler not run at all
        if (!m_bEnabled)
            return Event_Skip;
        m_bInside = true;
        const Clock::time_point start = Clock::now();
        const double cpu = ThreadCpuMs(), queued = ThreadRunQueueMs(), faults = ThreadFaults();
        const wxRect area = m_pWindow->GetUpdateRegion().GetBox();
        m_pWindow->ProcessWindowEventLocally(event);
        m_aPaints.push_back(Ms(start, Clock::now()));
        if (std::getenv("ZD_BENCH_TICKS"))
            std::fprintf(stderr, "paint at %.0f ms: %.1f ms (%.1f ms on a CPU, %.1f ms waiting for one, %.0f page faults; "
                                 "%d by %d pixels from y %d)\n",
                         Ms(m_Start, start), m_aPaints.back(), ThreadCpuMs() - cpu, ThreadRunQueueMs() - queued,
                         ThreadFaults() - faults, area.width, area.height, area.y);
        m_bInside = false;
        return Event_Processed;
    }

    bool m_bEnabled = true;
    bool m_bDrawNothing = false;  // paints of the window do nothing: the toolkit's own part alone
    std::vector<double> m_aPaints;

private:
    wxWindow* m_pWindow;
    bool m_bInside = false;
    Clock::time_point m_Start = Clock::now();
};

// Times each of the tab's timer ticks: the tick is run from here and the time taken recorded.
class CTickTimer : public wxEventFilter
{
public:
    explicit CTickTimer(wxWindow* panel) : m_pPanel(panel) { wxEvtHandler::AddFilter(this); }
    ~CTickTimer() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        auto* timerEvent = dynamic_cast<wxTimerEvent*>(&event);
        if (m_bInside || !timerEvent || timerEvent->GetTimer().GetOwner() != m_pPanel)
            return Event_Skip;
        m_bInside = true;
        const Clock::time_point start = Clock::now();
        m_pPanel->ProcessWindowEventLocally(event);
        m_aTicks.push_back(Ms(start, Clock::now()));
        if (std::getenv("ZD_BENCH_TICKS"))
            std::fprintf(stderr, "tick at %.0f ms: %.1f ms\n", Ms(m_Start, start), m_aTicks.back());
        m_bInside = false;
        return Event_Processed;
    }

    std::vector<double> m_aTicks;

private:
    wxWindow* m_pPanel;
    bool m_bInside = false;
    Clock::time_point m_Start = Clock::now();
};

double Percentile(std::vector<double> values, double share);

// The time the calling thread has spent on a CPU.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The calling thread's minor page faults so far.
double ThreadFaults()
{
    std::ifstream stat("/proc/thread-self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; ++i) {
    }
    return std::atof(field.c_str());
}

// The time the calling thread has waited for a CPU while ready to run (the scheduler's count).
double ThreadRunQueueMs()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long onCpu = 0, waiting = 0;
    stat >> onCpu >> waiting;
    return double(waiting) / 1e6;
}

struct PanelRun
{
    double ms = 0;           // until the tab shows the search finished
    double collocatesMs = 0; // until it shows the collocates of all the results
    size_t results = 0;
    std::vector<double> ticks, repaints;
    std::vector<double> paints;  // every paint of the lines while results stream in
    std::vector<double> repaintsQueued;  // of each repaint, the time the thread waited for a CPU
    std::vector<double> floors;  // just before each repaint, the same with the paint doing nothing
    std::vector<double> overFloors;  // each repaint less the floor measured just before it
    double repaintAtRest = 0;
    double repaintNew = 0;
    double repaintNewCpu = 0;
    double repaintFloorScreen = 0;  // a repaint of new lines, beside
    double newWordsToolkit = 0;     // its new words measured and drawn once through the toolkit
    double newWords = 0;
    int visibleRows = 0;
};

PanelRun SearchInPanel()
{
    PanelRun run;
    CCorpus corpus(nullptr, 0, L"bench");
    AddTexts(corpus);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1400, 1560));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    frame->Show();
    wxYield();

    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const Clock::time_point start = Clock::now();
    const int id = corpus.Search(L"the");
    // The tab takes the display toggles of the last one.
    if (std::getenv("ZD_BENCH_NUMBERS"))
        zLastResultsDisplayOptions().bNumbers = true;
    auto* panel = new CSearchResults(&corpus, frame, L"the", id);
    sizer->Add(panel, 1, wxEXPAND);
    frame->Layout();
    CTickTimer ticks(panel);
    CPaintTimer paints(panel->GetGrid()->GetGridWindow());

    // Watches for the end and repaints the whole grid now and then while results stream in.
    wxTimer watch;
    Clock::time_point lastRepaint = Clock::now();
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (panel->GetSearchState() == CSearchResults::StateFinished && run.ms == 0) {
            run.ms = Ms(start, Clock::now());
            paints.m_bEnabled = false;
        }
        CSearchResultsGrid* grid = panel->GetGrid();
        if (run.ms > 0) {
            if (!panel->IsCountingCollocates()) {
                run.collocatesMs = Ms(start, Clock::now());
                // The same repaint with the search at rest, for comparison (the median of nine).
                std::vector<double> atRest;
                for (int i = 0; i < 9; ++i) {
                    const Clock::time_point paint = Clock::now();
                    grid->GetGridWindow()->Refresh();
                    grid->GetGridWindow()->Update();
                    atRest.push_back(Ms(paint, Clock::now()));
                }
                std::sort(atRest.begin(), atRest.end());
                run.repaintAtRest = atRest[4];
                // A full repaint of lines none of which was drawn before (the worst case while
                // results stream in, without the search's load beside it): the grid jumps to
                // places far apart (the median of nine).
                // Its time on a CPU as well, which the machine's load changes less.
                std::vector<double> fresh, freshCpu;
                const int rows = grid->GetNumberRows();
                for (int i = 0; i < 9 && rows > 0; ++i) {
                    const Clock::time_point paint = Clock::now();
                    const double cpu = ThreadCpuMs();
                    grid->MakeCellVisible(std::min(rows - 1, (i + 1) * rows / 10), 0);
                    grid->GetGridWindow()->Refresh();
                    grid->GetGridWindow()->Update();
                    fresh.push_back(Ms(paint, Clock::now()));
                    freshCpu.push_back(ThreadCpuMs() - cpu);
                }
                run.repaintNew = Percentile(fresh, 0.5);
                run.repaintNewCpu = Percentile(freshCpu, 0.5);
                // The toolkit's own part of such a repaint: the words it measured for the first
                // time, each measured and drawn once straight through the toolkit, as the renderer
                // must do at least (the median of five places between those above).
                std::vector<double> screens, floors, counts;
                zsDrawnWords& words = grid->DrawnWords();
                for (int i = 0; i < 5 && rows > 0; ++i) {
                    std::unordered_set<std::wstring> known;
                    for (const auto& [word, size] : words.mapSizes)
                        known.insert(word);
                    const Clock::time_point paint = Clock::now();
                    grid->MakeCellVisible(std::min(rows - 1, (2 * i + 1) * rows / 20), 0);
                    grid->GetGridWindow()->Refresh();
                    grid->GetGridWindow()->Update();
                    screens.push_back(Ms(paint, Clock::now()));
                    std::vector<std::wstring> first;
                    for (const auto& [word, size] : words.mapSizes)
                        if (!known.count(word))
                            first.push_back(word);
                    wxBitmap bitmap(800, 40);
                    wxMemoryDC dc(bitmap);
                    dc.SetFont(words.textFont);
                    const Clock::time_point layout = Clock::now();
                    for (const std::wstring& word : first) {
                        const wxSize size = dc.GetTextExtent(word);
                        dc.DrawText(word, 0, size.y / 4);
                    }
                    floors.push_back(Ms(layout, Clock::now()));
                    counts.push_back(double(first.size()));
                }
                run.repaintFloorScreen = Percentile(screens, 0.5);
                run.newWordsToolkit = Percentile(floors, 0.5);
                run.newWords = Percentile(counts, 0.5);
                loop.Exit();
            }
            return;
        }
        const int visible = grid->GetGridWindow()->GetClientSize().y / grid->GetDefaultRowSize();
        if (grid->GetNumberRows() >= visible && Ms(lastRepaint, Clock::now()) > 500) {
            run.visibleRows = visible;
            // The toolkit's and the display server's own part of such a repaint at this moment
            // (under the same load): the window repainted with its paint handler doing nothing.
            paints.m_bDrawNothing = true;
            const Clock::time_point blank = Clock::now();
            grid->GetGridWindow()->Refresh();
            grid->GetGridWindow()->Update();
            run.floors.push_back(Ms(blank, Clock::now()));
            paints.m_bDrawNothing = false;
            const Clock::time_point paint = Clock::now();
            const double cpu = ThreadCpuMs(), queued = ThreadRunQueueMs(), faults = ThreadFaults();
            grid->GetGridWindow()->Refresh();
            grid->GetGridWindow()->Update();
            run.repaints.push_back(Ms(paint, Clock::now()));
            run.overFloors.push_back(run.repaints.back() - run.floors.back());
            run.repaintsQueued.push_back(ThreadRunQueueMs() - queued);
            if (std::getenv("ZD_BENCH_TICKS"))
                std::fprintf(stderr, "repaint at %.0f ms: %.1f ms (%.1f ms on a CPU, %.1f ms waiting for one, %.0f page faults; "
                                     "%.1f ms drawing nothing just before)\n",
                             Ms(start, paint), run.repaints.back(), ThreadCpuMs() - cpu, run.repaintsQueued.back(),
                             ThreadFaults() - faults, run.floors.back());
            lastRepaint = Clock::now();
        }
    });
    watch.Start(10);
    loop.Run();
    watch.Stop();
    if (CCorpusSearch* search = corpus.GetSearchByID(id))
        run.results = search->GetNumberRows();
    run.ticks = ticks.m_aTicks;
    run.paints = paints.m_aPaints;
    panel->Done();
    frame->Destroy();
    wxYield();
    corpus.ClearSearches();
    corpus.ProcessIdle();
    return run;
}

double GrepMs(long& matches)
{
    std::string command = "LC_ALL=C.UTF-8 grep -ow the";
    for (const fs::path& p : Texts())
        command += " '" + p.string() + "'";
    command += " | wc -l";
    const Clock::time_point start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    char line[64] = {};
    matches = pipe && std::fgets(line, sizeof line, pipe) ? std::atol(line) : -1;
    if (pipe)
        pclose(pipe);
    return Ms(start, Clock::now());
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_SearchThroughTheResultsTab(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_corpus_resultspanel")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    if (Texts().empty()) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 4000000);
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 10);
    long grepMatches = 0;
    double grep = 0, alone = 0;
    PanelRun panel;
    for (auto _ : state) {
        grep = GrepMs(grepMatches);  // also brings the texts into the page cache
        const double before = SearchAlone();
        panel = SearchInPanel();
        alone = (before + SearchAlone()) / 2;
    }
    double bytes = 0;
    for (const fs::path& p : Texts())
        bytes += double(fs::file_size(p));
    state.counters["text_mb"] = bytes / (1024 * 1024);
    state.counters["results"] = double(panel.results);
    state.counters["grep_matches"] = double(grepMatches);
    state.counters["alone_ms"] = alone;
    state.counters["tab_ms"] = panel.ms;
    state.counters["tab_ratio"] = alone > 0 ? panel.ms / alone : 0;  // goal <= 1.1
    state.counters["collocates_shown_ms"] = panel.collocatesMs;
    state.counters["ticks"] = double(panel.ticks.size());
    state.counters["tick_max_ms"] = Percentile(panel.ticks, 1.0);  // goal < 100
    state.counters["tick_p95_ms"] = Percentile(panel.ticks, 0.95);
    state.counters["visible_rows"] = panel.visibleRows;
    state.counters["repaint_max_ms"] = Percentile(panel.repaints, 1.0);  // goal < 16
    state.counters["repaint_median_ms"] = Percentile(panel.repaints, 0.5);
    // The floor: the same repaints with the window's paint doing nothing, each just before.
    state.counters["repaint_floor_max_ms"] = Percentile(panel.floors, 1.0);
    state.counters["repaint_floor_median_ms"] = Percentile(panel.floors, 0.5);
    state.counters["repaint_over_floor_max_ms"] = Percentile(panel.overFloors, 1.0);
    state.counters["paints"] = double(panel.paints.size());
    state.counters["paint_max_ms"] = Percentile(panel.paints, 1.0);
    state.counters["paint_p95_ms"] = Percentile(panel.paints, 0.95);
    state.counters["repaint_max_cpu_wait_ms"] = Percentile(panel.repaintsQueued, 1.0);
    state.counters["repaint_at_rest_ms"] = panel.repaintAtRest;
    state.counters["repaint_new_lines_ms"] = panel.repaintNew;
    state.counters["repaint_new_lines_cpu_ms"] = panel.repaintNewCpu;
    state.counters["new_lines_words_first_drawn"] = panel.newWords;
    state.counters["new_lines_toolkit_words_ms"] = panel.newWordsToolkit;
    state.counters["new_lines_toolkit_ratio"] =
        panel.newWordsToolkit > 0 ? panel.repaintFloorScreen / panel.newWordsToolkit : 0;
    state.counters["grep_ms"] = grep;
    state.counters["grep_ratio"] = grep > 0 ? alone / grep : 0;  // the engine's goal <= 1.0
}

} // namespace

BENCHMARK(BM_SearchThroughTheResultsTab)->Unit(benchmark::kMillisecond)->Iterations(1);
