// Window check of the stress tester driven from the Tools menu, inside the editor itself.
// ZD_STRESS_SCENARIO chooses the run:
// - "tools": Tools > Start runs actions on a copy of the configured document, each logged, until
//   it has drawn from every family of actions it may draw from; Tools >
//   Stop ends the run and leaves the editor usable; a second start with the same seed runs the
//   same sequence of actions at the idle pace of an unattended run, although the find settings
//   were changed between the runs (as the first run's last actions or the user may leave them),
//   and the runs leave those settings be.
// - "quicksettings": the quick-settings menu opened as a programmed action of a run: the menu is
//   not shown, five of its items are run ("HamburgerMenu.ProcessEvent" pairs in the log), and a
//   second start with the same seed runs the same five.
// - "zeroid": a run given MONKEY_SET_ZERO_ID as programmed actions: the checks after the action
//   name the node that lost its ID and end the program with a report (the script checks both).
// - "dropref": a run during which an edit adds a cross-reference list but drops the section's
//   reference-cache update; the checks after the next action must catch it, which ends the
//   program with the failed-check status and a report (the script checks both).
#include <wx/config.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/options/options.h"
#include "editor/search/searchengine.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/stresstest/monkey_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "platform/configstore.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

// The id of the Tools-menu item whose label contains `text`; -1 when there is none.
int ToolsItem(CFrameWindow* frame, const wxString& text)
{
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    for (size_t m = 0; bar && m < bar->GetMenuCount(); ++m)
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            if (item->GetItemLabel().Contains(text))
                return item->GetId();
    return -1;
}

bool Choose(CFrameWindow* frame, const wxString& text)
{
    const int id = ToolsItem(frame, text);
    if (id < 0)
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
    return true;
}

uint64_t Actions()
{
    return zStressTests().Record.NumActions();
}

std::vector<std::string> FirstActions(size_t n)
{
    const auto& last = zStressTests().Record.LastActions();
    return std::vector<std::string>(last.begin(), last.begin() + std::min(n, last.size()));
}

void ToolsRun(CFrameWindow* frame)
{
    constexpr uint64_t kActions = 40;
    Check(ToolsItem(frame, "Ctrl+Alt+Shift+F1") >= 0 && ToolsItem(frame, "Ctrl+Alt+Shift+F2") >= 0 &&
              ToolsItem(frame, "Ctrl+Alt+Shift+F3") >= 0 && ToolsItem(frame, "Edit Monkey.txt") >= 0,
          "the Tools menu lists start, stop, settings and Monkey.txt with their shortcuts");
    if (!Check(Choose(frame, "Start Million-monkey"), "Tools > Start Million-monkey Stress-tests"))
        return;
    Check(zStressTestsRunning(), "a run is going");
    Check(WaitFor([] { return Actions() >= kActions; }, 6000), "the run ran 40 actions");
    const std::vector<std::string> first = FirstActions(kActions);
    // The run goes on until it has drawn from every family it may draw from.
    const bool everyFamily = WaitFor([] { return zStressTests().Record.NeverDrawnFamilies().empty(); }, 9000);
    for (zeStressFamily f : zStressTests().Record.NeverDrawnFamilies())
        std::fprintf(stderr, "NEVER DRAWN: %s after %llu actions\n", zStressFamilyName(f),
                     static_cast<unsigned long long>(Actions()));
    Check(everyFamily, "the run drew actions of every enabled family");
    Check(g_pDoc != nullptr, "the run works on its own copy of the document");
    Check(frame->GetTitle().Contains("MONKEYS:"), "the title shows the run's status");
    Check(Choose(frame, "Stop Million-monkey"), "Tools > Stop Million-monkey Stress-tests");
    Check(!zStressTestsRunning() && zStressTests().Threads.Count() == 0, "the run and its threads ended");
    const uint64_t stoppedAt = Actions();
    Settle(30);
    Check(Actions() == stoppedAt, "no action runs after the stop");
    Check(g_pDoc && frame->GetSelectedSectionWindow(), "the editor still shows the document");
    if (CSectionWindow* w = frame->GetSelectedSectionWindow(); w && w->GetNumEntries() > 0) {
        w->EntryLast();
        w->EntryFirst();
        Check(w->GetSelectedEntry() != nullptr, "after the stop the entry list still selects entries");
    }
    Check(!frame->GetTitle().Contains("MONKEYS:"), "the title no longer shows a run");

    // Find settings other than the first run started with: XML search, expressions, a recent text.
    zcOptions* options = zGetOptions();
    options->SetInt(L"/Find", L"SearchMode", SEARCHMODE_XML);
    options->SetBool(L"/Find", L"RegularExpression", true);
    if (g_pConfig)
        g_pConfig->Write(wxT("/Find/Recent0"), wxT("e+"));

    // The same seed again, at the pace of a run nobody watches (each action as soon as the
    // program is idle): the same actions in the same order.
    zsStressRunRequest request = zStressTests().Request;
    request.bIdlePace = true;
    zSetStressRunRequest(request);
    if (!Check(Choose(frame, "Start Million-monkey"), "a second start with the same seed"))
        return;
    Check(WaitFor([] { return Actions() >= kActions; }, 6000), "the second run ran 40 actions");
    const std::vector<std::string> second = FirstActions(kActions);
    Choose(frame, "Stop Million-monkey");
    // The run's copy is saved, so that closing the editor asks nothing.
    Check(frame->Save(), "the run's copy of the document saves after the stop");
    wxString recent;
    Check(options->GetInt(L"/Find", L"SearchMode", 0) == SEARCHMODE_XML &&
              options->GetBool(L"/Find", L"RegularExpression", false) && g_pConfig &&
              g_pConfig->Read(wxT("/Find/Recent0"), &recent) && recent == wxT("e+"),
          "the run left the find settings and recent searches as they were");
    Check(first.size() == kActions && first == second, "the same seed gave the same 40 actions");
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        if (first[i] != second[i]) {
            std::fprintf(stderr, "DIFF: %s | %s\n", first[i].c_str(), second[i].c_str());
            break;
        }
}

// What an edit path that forgets the cache looks like: a references node added to an entry and
// the section's cache left marked up to date.
bool DropReferenceCacheUpdate()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    zcLanguage* section = dict && dict->GetNumLanguages() > 0 ? dict->GetLanguage(0) : nullptr;
    if (!section || section->GetNumEntries() < 2)
        return false;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        std::vector<zcNode*> refs;
        e->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
        if (!refs.empty())
            continue;
        zcNode* node = g_pDoc->AllocateElementByID(ELEMID_REFERENCES);
        if (!node)
            return false;
        section->RebuildRefCache(true);
        e->AddChildOrdered(node);
        static_cast<zcReferences*>(node)->AddRefEntry(section->GetEntry(i == 0 ? 1 : 0), 0);
        e->SetChanged(true, false);
        section->m_bRebuildRefCache = false;  // the dropped update
        std::fprintf(stderr, "INFO: dropped the reference-cache update for entry %u\n", (unsigned)e->GetID());
        return true;
    }
    return false;
}

void DropRefRun(CFrameWindow* frame)
{
    if (!Check(Choose(frame, "Start Million-monkey"), "Tools > Start Million-monkey Stress-tests"))
        return;
    Check(WaitFor([] { return Actions() >= 5; }, 3000), "the run ran 5 actions");
    // A harmless action next, so that nothing else rebuilds the cache before the checks look.
    zStressTests_AddProgrammedAction(0, L"SELECT_FIRST_ENTRY", L"");
    if (!Check(DropReferenceCacheUpdate(), "an edit dropped its reference-cache update"))
        return;
    // The checks after the next action end the program; coming back here means they missed it.
    const uint64_t at = Actions();
    WaitFor([at] { return Actions() > at + 3; }, 3000);
    Check(false, "the checks caught the dropped reference-cache update within the run");
}

/// The log file since the last start of a run.
std::string LogOfThisRun()
{
    std::ifstream in(fs::path(g_sLogFilename), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string log = ss.str();
    const size_t start = log.rfind("StressTests: seed ");
    return start == std::string::npos ? std::string() : log.substr(start);
}

/// The items the quick-settings menu ran in this run, and the number of its "ProcessEvent" and
/// "ProcessEvent done" pairs.
std::vector<std::string> QuickSettingsPicks(int& pairs)
{
    const std::string log = LogOfThisRun();
    std::vector<std::string> picks;
    pairs = 0;
    const std::string item = "HamburgerMenu: item \"";
    for (size_t p = log.find("HamburgerMenu.ProcessEvent"); p != std::string::npos;
         p = log.find("HamburgerMenu.ProcessEvent", p + 1)) {
        if (log.compare(p, 31, "HamburgerMenu.ProcessEvent done") == 0) {
            ++pairs;
            continue;
        }
        const size_t i = log.find(item, p);
        const size_t end = i == std::string::npos ? i : log.find('"', i + item.size());
        if (end == std::string::npos)
            continue;
        // The label without the state it shows ("[ON] ", "[9.0] "), which the first run changes.
        std::string label = log.substr(i + item.size(), end - i - item.size());
        if (label.rfind('[', 0) == 0 && label.find("] ") != std::string::npos)
            label = label.substr(label.find("] ") + 2);
        picks.push_back(label);
    }
    return picks;
}

/// One run whose first action opens the quick-settings menu; the items it ran.
std::vector<std::string> QuickSettingsRun(CFrameWindow* frame, const char* which)
{
    if (!Check(Choose(frame, "Start Million-monkey"), std::string("Tools > Start, ") + which))
        return {};
    zStressTests_AddProgrammedAction(0, L"MONKEY_MENUCOMMAND", L"zCMD_HAMBURGERMENU");
    int pairs = 0;
    WaitFor([&] {
        QuickSettingsPicks(pairs);
        return pairs >= 5;
    });
    Choose(frame, "Stop Million-monkey");
    const std::vector<std::string> picks = QuickSettingsPicks(pairs);
    Check(Actions() > 0, std::string("the ") + which + " run ran its actions");
    Check(LogOfThisRun().find("MenuCommand:zCMD_HAMBURGERMENU") != std::string::npos,
          std::string("the ") + which + " run opened the quick-settings menu as an action");
    Check(pairs == 5 && picks.size() == 5,
          std::string("the ") + which + " run logged five \"HamburgerMenu.ProcessEvent\" pairs (" +
              std::to_string(pairs) + " pairs, " + std::to_string(picks.size()) + " items)");
    for (const std::string& p : picks)
        std::fprintf(stderr, "INFO: %s run picked \"%s\"\n", which, p.c_str());
    return picks;
}

void QuickSettingsRuns(CFrameWindow* frame)
{
    const std::vector<std::string> first = QuickSettingsRun(frame, "first");
    const std::vector<std::string> second = QuickSettingsRun(frame, "second");
    Check(!first.empty() && first == second, "the same seed ran the same five quick-settings items");
    Check(frame->Save(), "the run's copy of the document saves after the runs");
}

// MONKEY_SET_ZERO_ID as programmed actions after a selection: the first that takes the ID of an
// element node stops the run with its report.
void ZeroIDRun(CFrameWindow* frame)
{
    if (!Check(Choose(frame, "Start Million-monkey"), "Tools > Start Million-monkey Stress-tests"))
        return;
    Check(WaitFor([] { return Actions() >= 5; }, 3000), "the run ran 5 actions");
    zStressTests_AddProgrammedAction(0, L"SELECT_FIRST_ENTRY", L"");
    for (int i = 0; i < 20; ++i)
        zStressTests_AddProgrammedAction(0, L"MONKEY_SET_ZERO_ID", L"");
    // The checks after the action end the program; coming back here means they missed it.
    const uint64_t at = Actions();
    WaitFor([at] { return Actions() > at + 25; }, 3000);
    Check(false, "the checks caught the node without an ID within the run");
}

class CStressScenario : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Env("ZD_STRESS_SCENARIO") == "dropref")
            DropRefRun(frame);
        else if (Env("ZD_STRESS_SCENARIO") == "quicksettings")
            QuickSettingsRuns(frame);
        else if (Env("ZD_STRESS_SCENARIO") == "zeroid")
            ZeroIDRun(frame);
        else
            ToolsRun(frame);
    }
};

} // namespace

ZD_SCENARIO_PROGRAM(CStressScenario);
