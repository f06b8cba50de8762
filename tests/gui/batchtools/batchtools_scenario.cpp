// "Optimize PNGs" started for real from zdCorpus's Tools menu on a corpus of PNG files
// (batchtools.sh): the progress dialog's text, the tool chosen again while it runs, Cancel part
// way, then a run without the optimiser on PATH. Each check prints one "PASS:" or "FAIL:" line;
// the shell driver checks the files and the log.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/webmedia/batchqueue.h"
#include "Shared/corpus/corpus.h"
#include "quendle/base/globals.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;
using Step = CStepDriver::Step;

// The ids of this process's children, of those named `name` when given (from /proc).
std::set<std::string> Children(const char* name = nullptr)
{
    std::set<std::string> ids;
    const std::string self = std::to_string(::getpid());
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string pid, comm, state, ppid;
            if (stat >> pid >> comm >> state >> ppid && ppid == self && (!name || comm == std::string("(") + name + ")"))
                ids.insert(pid);
        }
        ::closedir(d);
    }
    return ids;
}

// The number of this process's children named ffmpeg.
int FFmpegChildren()
{
    return static_cast<int>(Children("ffmpeg").size());
}

// Counts its ticks while a batch runs: the window's events are handled during the run. Also
// counts those while ffmpeg runs, and keeps the file numbers the progress dialog showed.
class CTickCounter : public wxTimer
{
public:
    CTickCounter() { Start(20); }
    void Notify() override;
    int m_nTicks = 0;
    int m_nTicksDuringFFmpeg = 0;
    std::set<int> m_Numbers;
};

wxGenericProgressDialog* ShownProgress()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxGenericProgressDialog*>(w); p && p->IsShownOnScreen())
            return p;
    return nullptr;
}

// The progress dialog's message ("" when none is shown).
std::string ProgressText()
{
    wxGenericProgressDialog* p = ShownProgress();
    return p ? p->GetMessage().utf8_string() : std::string();
}

// The n of "Busy [n/total]", or 0.
int BusyNumber(const std::string& text)
{
    const size_t at = text.find("Busy [");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 6);
}

// Whether a batch went on since the last call: its progress dialog shows another text or it
// started a program (a converter) it had not started before.
class CBatchMoves
{
public:
    bool operator()()
    {
        bool moved = false;
        if (std::string text = ProgressText(); text != m_sText) {
            m_sText = std::move(text);
            moved = true;
        }
        for (const std::string& id : Children())
            moved = m_Started.insert(id).second || moved;
        return moved;
    }

    // What it saw last, for a failure's report: the progress text, the progress dialogs among
    // the top-level windows (how many of them on screen) and the programs started.
    std::string Seen() const
    {
        int dialogs = 0, shown = 0;
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<wxGenericProgressDialog*>(w)) {
                ++dialogs;
                shown += w->IsShownOnScreen() ? 1 : 0;
            }
        return "progress \"" + m_sText + "\", " + std::to_string(dialogs) + " progress dialog(s), " +
               std::to_string(shown) + " on screen, " + std::to_string(m_Started.size()) + " program(s) started";
    }

private:
    std::string m_sText;
    std::set<std::string> m_Started;
};

void CTickCounter::Notify()
{
    if (!zBatchIsRunning())
        return;
    ++m_nTicks;
    if (FFmpegChildren() > 0)
        ++m_nTicksDuringFFmpeg;
    if (const int n = BusyNumber(ProgressText()))
        m_Numbers.insert(n);
}

class CBatchToolsScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
private:
    int ToolId(const wxString& caption)
    {
        wxMenuBar* bar = Frame()->GetMenuBar();
        for (int id = ID_CORPUS_PLUGIN_FIRST; id < ID_CORPUS_PLUGIN_FIRST + 40; ++id)
            if (wxMenuItem* item = bar->FindItem(id); item && item->GetItemLabelText().AfterFirst(' ') == caption)
                return id;
        return 0;
    }

    // Clicks OK on every message box shown, keeping their texts, until one holds `until`. The box
    // is the last shown dialog that is not the batch's progress: a batch that ends at once can
    // bring its progress up after the box that tells its end.
    Step Boxes(const std::string& until, std::string& texts)
    {
        return [until, &texts] {
            wxDialog* d = nullptr;
            const std::vector<ModalShowing>& open = OpenModalDialogs();
            for (auto it = open.rbegin(); it != open.rend() && !d; ++it)
                if (it->pDialog->IsShownOnScreen() && !dynamic_cast<wxGenericProgressDialog*>(it->pDialog))
                    d = it->pDialog;
            if (d)
                if (wxWindow* ok = ButtonOf(d, wxID_OK)) {
                    for (wxWindow* child : d->GetChildren())
                        if (!wxDynamicCast(child, wxButton) && !child->GetLabel().empty())
                            texts += child->GetLabel().utf8_string() + " | ";
                    ClickCentreNoWait(ok);
                }
            return texts.find(until) != std::string::npos;
        };
    }

    void Run()
    {
        SetSettleRunsQueuedCalls(true);
        if (Env("ZD_BATCH_CHECK") == "convert")
            RunConvert();
        else
            RunOptimize();
        std::printf("LOG: %s\n", wxString(g_sLogFilename).utf8_string().c_str());
        std::fflush(stdout);
        if (Frame())
            Frame()->Close(true);
    }

    // "Batch process files" over three images and a one-minute video: the dialog goes through the
    // four files, Cancel pressed while ffmpeg encodes the video ends it at once.
    void RunConvert()
    {
        CCorpus* corpus = zGetCorpusDocument()->GetCorpus();
        Check(Frame() && corpus && corpus->GetNumTexts() == 4, "the corpus of three images and a video opened");
        const int batch = ToolId("Batch process files");
        Check(batch != 0, "Tools lists Batch process files");
        CTickCounter ticks;
        using Clock = std::chrono::steady_clock;
        Clock::time_point clicked{}, ended{};
        int clicks = 0, ticksAtClick = 0;
        std::string texts;
        Step encoding = [&] {
            return BusyNumber(ProgressText()) == 4 && FFmpegChildren() > 0 && ticks.m_nTicksDuringFFmpeg >= 10;
        };
        Step cancel = [&] {
            if (ended == Clock::time_point{} && clicked != Clock::time_point{} && FFmpegChildren() == 0)
                ended = Clock::now();
            if (wxGenericProgressDialog* p = ShownProgress()) {
                // A click lost while the button was drawn is made again half a second later.
                if (clicks++ % 10 == 0 && FFmpegChildren() > 0)
                    if (wxWindow* button = p->FindWindow(wxID_CANCEL)) {
                        if (clicked == Clock::time_point{}) {
                            clicked = Clock::now();
                            ticksAtClick = ticks.m_nTicksDuringFFmpeg;
                        }
                        ClickCentreNoWait(button);
                    }
                return false;
            }
            return clicked != Clock::time_point{} && !zBatchIsRunning();
        };
        {
            CStepDriver driver({encoding, cancel, Boxes("CANCELLED", texts)});
            driver.SetProgress(CBatchMoves());
            Check(MenuBarCommand(Frame(), batch), "Tools > Batch process files ran");
            SettleUntil([&] { return driver.Finished(); }, 400);
            Check(driver.Finished(), "every step of the run was taken");
        }
        if (ended == Clock::time_point{} && FFmpegChildren() == 0)
            ended = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended - clicked).count();
        // That the encode was stopped rather than run to its end shows in what it leaves: nothing
        // written beside the video (convert.sh) and the batch's CANCELLED. The time from the click
        // to ffmpeg's end (well under a second on an idle machine) is printed, not held to.
        Check(clicked != Clock::time_point{} && ended != Clock::time_point{},
              "ffmpeg ended after the Cancel (" + std::to_string(ms) + " ms)");
        Check(FFmpegChildren() == 0, "no ffmpeg is left running");
        Check(ticks.m_Numbers == std::set<int>{1, 2, 3, 4}, "the dialog went through the four files");
        Check(ticksAtClick >= 10, "the window handled timer events while ffmpeg ran (" + std::to_string(ticksAtClick) + ")");
        Check(texts.find("CANCELLED") != std::string::npos && texts.find("CANCELLED!") == std::string::npos,
              "the batch ends with CANCELLED (the user's cancel, not a failed encode): " + texts);
        Check(!zBatchIsRunning(), "no batch runs after the cancel");
        Check(true, "the checks ran to their end");
    }

    void RunOptimize()
    {
        CCorpus* corpus = zGetCorpusDocument()->GetCorpus();
        Check(Frame() && corpus && corpus->GetNumTexts() == 200, "the corpus of 200 PNG files opened");
        const int optimize = ToolId("Optimize PNGs");
        Check(optimize != 0 && ToolId("Batch process files") != 0, "Tools lists both batch tools");

        CTickCounter ticks;
        std::string seen, again, texts;
        int cancelledAt = 0, clicks = 0;
        bool refused = false;
        Step busy = [&] {
            seen = ProgressText();
            return BusyNumber(seen) >= 20;
        };
        // Chosen again while it runs: refused, the running batch goes on.
        Step chooseAgain = [&] {
            refused = MenuBarCommand(Frame(), optimize) && zBatchIsRunning();
            return true;
        };
        Step cancel = [&] {
            if (wxGenericProgressDialog* p = ShownProgress()) {
                const int n = BusyNumber(p->GetMessage().utf8_string());
                if (n < 40)
                    return false;
                // A click lost while the button was drawn is made again a moment later (all 200
                // files may be done within seconds on an idle machine).
                if (clicks++ % 3 == 0)
                    if (wxWindow* button = p->FindWindow(wxID_CANCEL)) {
                        cancelledAt = n;
                        ClickCentreNoWait(button);
                    }
                return false;
            }
            return cancelledAt != 0 && !zBatchIsRunning();
        };
        {
            CStepDriver driver({busy, chooseAgain, Boxes("already running", again), cancel, Boxes("CANCELLED", texts)});
            driver.SetProgress(CBatchMoves());
            Check(MenuBarCommand(Frame(), optimize), "Tools > Optimize PNGs ran");
            SettleUntil([&] { return driver.Finished(); }, 400);
            Check(driver.Finished(), "every step of the run was taken");
        }
        Check(seen.find("Busy [") != std::string::npos && seen.find("/200] (converted:") != std::string::npos,
              "the dialog shows the progress: " + seen);
        Check(refused, "choosing the tool while it runs returns at once, the batch still running");
        Check(again.find("A batch is already running") != std::string::npos, "and says so: " + again);
        Check(texts.find("CANCELLED") != std::string::npos && texts.find("CANCELLED!") == std::string::npos,
              "the batch ends with CANCELLED (a cancel, not a failed job): " + texts);
        Check(!zBatchIsRunning(), "no batch runs after the cancel");
        Check(ticks.m_nTicks >= 10, "the window handled timer events during the run (" + std::to_string(ticks.m_nTicks) + ")");
        std::printf("CANCELLED_AT: %d\n", cancelledAt);

        // Without the optimiser on PATH: the warning, and every job fails without touching a file.
        setenv("PATH", Env("ZD_SCENARIO_EMPTY_PATH").c_str(), 1);
        std::string missing;
        {
            // The last box comes once the batch has gone through every file, which takes long on
            // a loaded machine: the wait for it is bounded while the batch goes on by the ticks
            // without progress.
            CBatchMoves moves;
            CStepDriver driver({Boxes("DONE!", missing)});
            driver.SetProgress(std::ref(moves));
            Check(MenuBarCommand(Frame(), optimize), "Optimize PNGs ran again without the optimiser");
            SettleUntil([&] { return driver.Finished(); }, 400);
            Check(driver.Finished(), "the run without the optimiser ended (the boxes: " + missing + "; " + moves.Seen() + ")");
        }
        Check(missing.find("OPTIMIZEPNGS:WARNING:pngcrush not found") != std::string::npos,
              "the missing optimiser is told: " + missing);
        Check(true, "the checks ran to their end");
    }
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CBatchToolsScenarioApp)
