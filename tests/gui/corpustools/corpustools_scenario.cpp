// The corpus program's Tools rows and its stress tester, started for real on the Debian fixture's
// corpus file (corpustools.sh). ZD_SCENARIO_MODE "tools": Select random sentences with 1000
// typed and the output file chosen in the desktop's chooser, a second run cancelled half way,
// Tools > Lua with a script that answers and one that fails. "stress": the tester started and
// stopped by its keys, its steps, the title, the interaction mode, the crawler tabs' downloads it
// started ending with its run without a box, and a menu command afterwards.
// Each check prints one "PASS:" or "FAIL:" line; the shell driver checks the files.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/progdlg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/corpusmonkey.h"
#include "corpus/webmedia/panelspider_ui.h"
#include "corpus/webmedia/spider.h"
#include "Shared/corpus/corpus.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

size_t LineCount(const fs::path& p)
{
    std::ifstream in(p);
    size_t n = 0;
    for (std::string l; std::getline(in, l);)
        ++n;
    return n;
}

std::string Utf8(const std::wstring& s)
{
    return wxString(s).utf8_string();
}

class CCorpusToolsScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
private:
    std::string Tr(const char* key) { return Utf8(g_LocEngine.FindTranslation(key)); }

    // The next file chooser is answered with `path` by the shell driver (typed, then Return).
    void Answer(const fs::path& path, const char* key)
    {
        std::ofstream(m_Work / "answer.new") << path.string() << "\n\n" << key << "\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }

    using Step = CStepDriver::Step;

    // A step that clicks OK on the message box titled `title` and keeps its text.
    Step Box(const std::string& title, std::string& text)
    {
        return [this, title, &text] {
            wxDialog* d = TopModal();
            if (!d || !d->IsShownOnScreen() || d->GetTitle().utf8_string() != title)
                return false;
            text.clear();
            for (wxWindow* child : d->GetChildren())
                if (!wxDynamicCast(child, wxButton))
                    text += child->GetLabel().utf8_string() + "\n";
            ClickCentreNoWait(ButtonOf(d, wxID_OK));
            return true;
        };
    }

    Step TypeCount(const std::string& count)
    {
        return On<CDlgTextInput>([count](CDlgTextInput* d) {
            auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            if (!field || field->GetValue() != "1000")
                return false;
            TypeOver(field, count);
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        });
    }

    void RunTool(int index, std::vector<Step> steps, const std::string& what)
    {
        CStepDriver driver(std::move(steps));
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + index), what + ": the Tools row ran");
        SettleUntil([&] { return driver.Finished(); }, 400);
        Check(driver.Finished(), what + ": every dialog was answered");
    }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        SetSettleRunsQueuedCalls(true);
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() > 0, "the corpus file on the command line opened");
        if (Env("ZD_SCENARIO_MODE") == "stress")
            Stress();
        else
            Tools();
        Check(true, "the checks ran to their end");
        if (Frame())
            Frame()->Close(true);
    }

    void Tools()
    {
        wxMenu* tools = Frame()->GetMenuBar()->GetMenu(2);
        Check(tools->FindItem(ID_CORPUS_PLUGIN_FIRST + 3) &&
                  tools->FindItem(ID_CORPUS_PLUGIN_FIRST + 3)->GetItemLabelText() == "4. Select random sentences",
              "Tools lists Select random sentences");

        // 1000 sentences into a file chosen in the chooser.
        const fs::path first = m_Work / "sentences.txt";
        Answer(first, "ctrl+a");
        std::string summary;
        RunTool(3, {TypeCount("1000"), Box(Tr("MESSAGETITLE_INFO"), summary)}, "random sentences");
        Check(summary.find("1000 sentences were written") != std::string::npos, "one summary at the end: " + summary);
        Check(LineCount(first) == 1000, "the file holds 1000 lines (" + std::to_string(LineCount(first)) + ")");

        // A large count, cancelled once a few hundred lines are written.
        const fs::path partial = m_Work / "partial.txt";
        Answer(partial, "ctrl+a");
        bool cancelled = false;
        int calls = 0;
        Step cancel = [&] {
            if (LineCount(partial) < 300)
                return false;
            wxGenericProgressDialog* shown = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* p = dynamic_cast<wxGenericProgressDialog*>(w); p && p->IsShownOnScreen())
                    shown = p;
            // Done once the progress dialog has gone after a click; a click that was lost (the
            // pointer reached the button as it was drawn) is made again half a second later.
            if (!shown)
                return cancelled;
            if (calls++ % 10 == 0)
                if (wxWindow* button = shown->FindWindow(wxID_CANCEL)) {
                    ClickCentreNoWait(button);
                    cancelled = true;
                }
            return false;
        };
        RunTool(3, {TypeCount("200000"), cancel, Box(Tr("MESSAGETITLE_INFO"), summary)}, "cancelled run");
        Check(cancelled, "Cancel was clicked in the progress dialog");
        Check(summary.find("Cancelled:") != std::string::npos, "the summary says it was cancelled: " + summary);
        const size_t kept = LineCount(partial);
        Check(kept >= 300 && kept < 200000, "the partial file keeps what was written (" + std::to_string(kept) + ")");

        // Tools > Lua: a script's answer, then a script's error with its line.
        const fs::path hello = m_Work / "hello.lua";
        std::ofstream(hello) << "function main()\n  return 'Texts: ' .. tostring(1 + 2)\nend\n";
        Answer(hello, "ctrl+l");
        std::string text;
        RunTool(0, {Box(Tr("MESSAGETITLE_INFO"), text)}, "Lua");
        Check(text.find("Texts: 3") != std::string::npos, "the script's message is shown: " + text);
        const fs::path broken = m_Work / "broken.lua";
        std::ofstream(broken) << "function main()\n  local t = nil\n  return t.field\nend\n";
        Answer(broken, "ctrl+l");
        RunTool(0, {Box(Tr("MESSAGETITLE_WARNING"), text)}, "Lua error");
        Check(text.find("failed") != std::string::npos && text.find("broken.lua:3:") != std::string::npos,
              "the error is shown with its line: " + text);

        // The folders go to the desktop's opener (recorded by the shell driver's stand-in).
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + 1), "Open document folder ran");
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + 2), "Open application log folder ran");
        std::printf("LOG: %s\n", Utf8(g_sLogFilename).c_str());
        std::fflush(stdout);
        // The extensions overview in its popup window.
        auto popup = [] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = dynamic_cast<wxTopLevelWindow*>(w); t && t->IsShownOnScreen() && t->GetTitle() == "Extensions")
                    return t;
            return static_cast<wxTopLevelWindow*>(nullptr);
        };
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + 4) &&
                  WaitUntil([&] { return popup() != nullptr; }, "the extensions window"),
              "Show installed extensions opens its window");
        if (wxTopLevelWindow* w = popup())
            w->Close(true);
    }

    static uint64_t Resident()
    {
        zcProcessMemoryInfo mem;
        return mem.GetMemUsageInfo() ? mem.GetWorkingSetSize() : 0;
    }

    void Stress()
    {
        zcCorpusMonkey& monkey = zCorpusMonkey();
        wxMenuBar* bar = Frame()->GetMenuBar();
        Check(monkey.IsEnabled() && bar->FindItem(ID_CORPUS_STRESS_START) && bar->FindItem(ID_CORPUS_STRESS_STOP),
              "enabled by the confirmed switch: Tools offers Start and Stop");
        Check(monkey.GetSpeedPercent() == 100, "the configuration file set the speed to 100");
        Check(!zApp()->GetNoUserInteraction(), "user interaction is on before the start");
        const uint64_t before = Resident();

        // The keys, as a user presses them, on the main window.
        FocusByClick(Frame(), wxPoint(Frame()->GetClientSize().x / 2, Frame()->GetClientSize().y / 2));
        Key(WXK_F1, wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
        Check(WaitUntil([&] { return monkey.IsRunning(); }, "the tester to run"), "Ctrl+Alt+Shift+F1 started it");
        Check(zApp()->GetNoUserInteraction(), "no user interaction while it runs");

        // The frame's timer steps too; more timer events are sent here so that 5,000 steps fit
        // the check's time, with the events of the window processed in between.
        bool titled = false;
        std::string title;
        for (int round = 0; monkey.GetTicks() < 5000 && round < 200000; ++round) {
            monkey.TimerTick();
            if (round % 10 == 0) {
                Settle(1);
                const std::string t = Frame()->GetTitle().utf8_string();
                if (t.find("|Texts=") != std::string::npos && t.find("|LastAction=") != std::string::npos) {
                    titled = true;
                    title = t;
                }
            }
        }
        Check(monkey.GetTicks() >= 5000, "5,000 steps ran (" + std::to_string(monkey.GetTicks()) + ")");
        Check(titled, "the title showed the status text: " + title);

        // The stop comes while a crawler tab still holds downloads the tester started from its
        // local addresses (a tab is opened as the tester does when none is left).
        auto crawlerTabs = [&] {
            std::vector<CPanelSpider*> tabs;
            for (size_t i = 0; i < Frame()->GetNumPanels(); ++i)
                if (auto* tab = dynamic_cast<CPanelSpider*>(Frame()->GetPanel(i)); tab && tab->GetSpider())
                    tabs.push_back(tab);
            return tabs;
        };
        auto testerDownloads = [&] {
            size_t n = 0;
            for (CPanelSpider* tab : crawlerTabs())
                n += tab->GetSpider()->HasTesterDownloads() ? 1 : 0;
            return n;
        };
        if (crawlerTabs().empty())
            Check(MenuBarCommand(Frame(), ID_CORPUS_SPIDER) && SettleUntil([&] { return !crawlerTabs().empty(); }),
                  "a crawler tab opened for the stop");
        Check(SettleUntil([&] { return testerDownloads() > 0; }, 2000),
              "a crawler tab holds the tester's downloads before the stop");
        // Any box shown from here on is noted and answered, so that one fails the check at once.
        DialogDriver boxes([](wxDialog* d) { ClickCentreNoWait(ButtonOf(d, wxID_OK)); });

        Key(WXK_F2, wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
        Check(WaitUntil([&] { return !monkey.IsRunning(); }, "the tester to stop"), "Ctrl+Alt+Shift+F2 stopped it");
        // The stop itself drops them in every tab (the wait above returns once the key's handler
        // has run): no tab keeps one until its own timer comes round.
        const bool ended = testerDownloads() == 0;
        std::string held;
        for (CPanelSpider* tab : crawlerTabs())
            if (tab->GetSpider()->HasTesterDownloads())
                held += " " + std::to_string(tab->GetSpider()->GetTotalNumJobs());
        Check(ended, "the tester's downloads ended with its stop (tabs still holding some, with their queues:" + held + ")");
        Check(!zApp()->GetNoUserInteraction(), "user interaction is back on after the stop");
        const uint64_t ticks = monkey.GetTicks();
        Settle(20);
        Check(monkey.GetTicks() == ticks, "no step after the stop");

        // The window still answers: a zoom step changes the table's font setting.
        const double font = zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", 0);
        Check(MenuBarCommand(Frame(), ID_CORPUS_ZOOM_IN) &&
                  SettleUntil([&] {
                      return zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", 0) != font;
                  }),
              "View > Zoom in still works after the run");
        std::string shown;
        for (const wxString& text : boxes.m_aTexts)
            shown += " [" + text.utf8_string() + "]";
        Check(boxes.m_aSeen.empty(), "no box came up after the stop:" + shown);
        const long long growth = static_cast<long long>(Resident() >> 20) - static_cast<long long>(before >> 20);
        std::printf("INFO: resident memory %llu MB before, %llu MB after (growth %lld MB)\n",
                    static_cast<unsigned long long>(before >> 20), static_cast<unsigned long long>(Resident() >> 20),
                    growth);
        std::printf("STEPS: %llu\nLOG: %s\n", static_cast<unsigned long long>(ticks), Utf8(g_sLogFilename).c_str());
        std::fflush(stdout);
    }

    fs::path m_Work;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusToolsScenarioApp)
