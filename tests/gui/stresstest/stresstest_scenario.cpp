// Window check of the stress tester driven from the Tools menu, inside the editor itself.
// ZD_STRESS_SCENARIO chooses the run:
// - "tools": Tools > Start runs actions on a copy of the configured document, each logged, until
//   it has drawn from every family of actions it may draw from; Tools >
//   Stop ends the run and leaves the editor usable; a second start with the same seed runs the
//   same sequence of actions, although the find settings were changed between the runs (as the
//   first run's last actions or the user may leave them), and the runs leave those settings be.
// - "zeroid": a run given MONKEY_SET_ZERO_ID as programmed actions: the checks after the action
//   name the node that lost its ID and end the program with a report (the script checks both).
// - "dropref": a run during which an edit adds a cross-reference list but drops the section's
//   reference-cache update; the checks after the next action must catch it, which ends the
//   program with the failed-check status and a report (the script checks both).
#include <wx/config.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include "Shared/options/options.h"
#include "editor/search/searchengine.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/stresstest/monkey_ui.h"
#include "Shared/stresstest/stresstests.h"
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

    // The same seed again: the same actions in the same order.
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
        else if (Env("ZD_STRESS_SCENARIO") == "zeroid")
            ZeroIDRun(frame);
        else
            ToolsRun(frame);
    }
};

} // namespace

ZD_SCENARIO_PROGRAM(CStressScenario);
