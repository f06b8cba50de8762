// The editor started for real with a scenario after its start-up, chosen by ZD_REVERSAL_SCENARIO
// (the sample comes from the command line):
// - "edit" (attended): in the English window, "apple" is reversed with the Reverse button beside
//   the entry list and "cold" with Entry > Reverse, both dialogs answered with a real click on
//   their OK button; for "dream" a real click on the page's link excludes one candidate first;
//   Entry > Reverse on "fly" is answered Cancel and changes nothing. The linked-view list and the
//   linked-view page in the other window's preview follow. Then a sense of "bird" is selected,
//   Edit > Paste corpus examples takes the example text another program (xclip) put on the
//   clipboard, and a Lua script adds one more through the section object's AddExampleFromXML.
//   File > Save through its menu command.
// - "verify" (unattended): the reopened file holds the reversed entries, their equivalents and
//   incomplete marks, and the examples; Entry > Reverse without anyone to answer changes nothing.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Shared/editing/scriptruns.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/control/controller.h"
#include "editor/section/dlgreverse_ui.h"
#include "editor/section/reversal.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma)
{
    const auto found = section ? section->FindEntries(lemma) : std::vector<zcEntry*>();
    return found.empty() ? nullptr : found.front();
}

std::vector<std::wstring> TEsOf(zcEntry* e)
{
    std::vector<std::wstring> out;
    if (!e)
        return out;
    std::vector<zcNode*> nodes;
    e->FindDescendantsOfElementType(ELEMID_TE, nodes);
    for (zcNode* n : nodes)
        out.push_back(zGetReverseNodeText(n, 0));
    return out;
}

std::string Join(const std::vector<std::wstring>& v)
{
    std::wstring s;
    for (const auto& t : v)
        s += (s.empty() ? L"" : L",") + t;
    return zToUTF8(s);
}

/// Drives the next reversal dialog one step per timer tick, so that the dialog's own loop runs in
/// between (the web view hands clicked links on from there): each step returns true when it is
/// done; the last one clicks the button `button`.
struct DialogDriver
{
    using Step = std::function<bool(CDlgReverse*)>;
    wxTimer timer;
    bool drove = false;
    int waits = 0;
    size_t next = 0;
    std::vector<Step> steps;
    DialogDriver(std::vector<Step> inside, int button) : steps(std::move(inside))
    {
        steps.push_back([button](CDlgReverse* dialog) {
            ClickCentre(dialog->FindWindow(button));
            return true;
        });
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer.Start(50);
    }
    void Tick()
    {
        CDlgReverse* dialog = ModalOfType<CDlgReverse>();
        if (!drove) {
            if (!dialog && ++waits < 600)
                return;
            if (!Check(dialog != nullptr, "the reversal dialog is open")) {
                timer.Stop();
                return;
            }
            drove = true;
            waits = 0;
            return;
        }
        if (!dialog) {
            timer.Stop();
            Check(next == steps.size(), "the dialog ended after its last step");
            return;
        }
        if (next >= steps.size()) {
            if (++waits > 100) {
                Check(false, "the button ends the dialog");
                dialog->EndModal(wxID_CANCEL);
            }
            return;
        }
        if (steps[next](dialog)) {
            ++next;
            waits = 0;
        } else if (++waits > 200) {
            Check(false, "a dialog step did not finish");
            next = steps.size() - 1;
        }
    }
};

void Reverse(CFrameWindow* frame, CSection* en, CSection* lo)
{
    auto* english = static_cast<zcLanguage*>(en->GetSectionNode());
    auto* lorvan = static_cast<zcLanguage*>(lo->GetSectionNode());
    zcEntry* apple = Lemma(english, L"apple");
    zcEntry* cold = Lemma(english, L"cold");
    zcEntry* dream = Lemma(english, L"dream");
    zcEntry* fly = Lemma(english, L"fly");
    if (!Check(apple && cold && dream && fly, "the sample holds apple, cold, dream and fly"))
        return;
    const int before = lorvan->GetNumEntries();
    zcEntry* unven = Lemma(lorvan, L"unven");
    zcEntry* torqua = Lemma(lorvan, L"torqua");
    const size_t unvenTEs = TEsOf(unven).size();
    const size_t torquaTEs = TEsOf(torqua).size();

    // 1. apple: the Reverse button beside the entry list, OK.
    en->SetSelectedEntry(apple, true);
    en->OnZDSetFocus();
    Settle();
    {
        DialogDriver d({[](CDlgReverse* dialog) {
                           Check(dialog->GetNumToReverse() == 1, "apple: one candidate to reverse (laven is there already)");
                           Check(dialog->GetPage().find("vadaenor") != std::string::npos, "apple: the page offers vadaenor");
                           return true;
                       }},
                       wxID_OK);
        ClickCentre(en->GetSideControl("entry/reverse"));
        SettleUntil([&] { return d.drove && !ModalOfType<CDlgReverse>(); });
    }
    zcEntry* vadaenor = Lemma(lorvan, L"vadaenor");
    Check(vadaenor && Join(TEsOf(vadaenor)) == "apple", "apple: a new entry vadaenor carries the TE apple");
    Check(vadaenor && vadaenor->IsNew() && vadaenor->HasChanged() && vadaenor->IsIncomplete(),
          "apple: the new entry is marked new, changed and incomplete");
    Check(lo->GetSelectedEntry() == vadaenor, "apple: the other window selects the new entry");

    // 2. cold: Entry > Reverse, OK: one new entry and one attached equivalent.
    en->SetSelectedEntry(cold, true);
    Settle();
    {
        DialogDriver d({[](CDlgReverse* dialog) {
                           Check(dialog->GetNumToReverse() == 2, "cold: two candidates (a new entry and an attachment)");
                           return true;
                       }},
                       wxID_OK);
        MenuCommand(frame, ID_ENTRY_REVERSE);
        SettleUntil([&] { return d.drove && !ModalOfType<CDlgReverse>(); });
    }
    zcEntry* ethartor = Lemma(lorvan, L"ethartor");
    Check(ethartor && Join(TEsOf(ethartor)) == "cold", "cold: a new entry ethartor carries the TE cold");
    Check(unven && TEsOf(unven).size() == unvenTEs + 1 && TEsOf(unven).back() == L"cold",
          "cold: the existing entry unven gets cold as a further TE");
    Check(unven && unven->HasChanged() && unven->IsIncomplete(), "cold: unven is marked changed and incomplete");

    // 3. dream: a click on the page excludes seltore, then OK attaches to torqua only.
    en->SetSelectedEntry(dream, true);
    Settle();
    {
        size_t seltore = 0;
        auto find = [&seltore](CDlgReverse* dialog) {
            zcReverseCandidates& c = dialog->GetCandidates();
            seltore = c.GetNumCandidates();
            for (size_t j = 0; j < c.GetNumCandidates(); ++j)
                if (c.GetReversedText(j) == L"seltore")
                    seltore = j;
            Check(seltore < c.GetNumCandidates(), "dream: seltore is candidate " + std::to_string(seltore));
            return true;
        };
        // A real click where the page shows the link. The candidate numbers of these links read like
        // ports to the web engine (1 is one it blocks): the view must hand them on all the same.
        auto click = [&seltore](CDlgReverse* dialog) {
            const std::string href = "zedra://EX:" + std::to_string(seltore) + "/";
            CHtmlProvider* view = dialog->GetView();
            if (!Check(view->SupportsScripts(), "dream: the dialog's view is the web view"))
                return true;
            wxPoint p;
            if (!ScreenPointOf(view, PointOf("a[href=\"" + href + "\"]"), p))
                return false;
            ClickAt(p);
            return true;
        };
        auto excluded = [&seltore](CDlgReverse* dialog) {
            return dialog->GetCandidates().IsExcluded(seltore) &&
                   dialog->GetPage().find("zedra://IN:" + std::to_string(seltore) + "/") != std::string::npos;
        };
        auto left = [](CDlgReverse* dialog) {
            Check(true, "dream: the click excluded seltore and the page offers to include it again");
            Check(dialog->GetNumToReverse() == 1, "dream: one candidate left");
            return true;
        };
        DialogDriver d({find, click, excluded, left}, wxID_OK);
        MenuCommand(frame, ID_ENTRY_REVERSE);
        SettleUntil([&] { return d.drove && !ModalOfType<CDlgReverse>(); });
    }
    Check(!Lemma(lorvan, L"seltore"), "dream: the excluded seltore was not created");
    Check(torqua && TEsOf(torqua).size() == torquaTEs + 1 && TEsOf(torqua).back() == L"dream",
          "dream: torqua gets dream as a further TE");

    // 4. fly: Cancel changes nothing.
    en->SetSelectedEntry(fly, true);
    Settle();
    const int beforeCancel = lorvan->GetNumEntries();
    zcEntry* daeunko = Lemma(lorvan, L"daeunko");
    const size_t daeunkoTEs = TEsOf(daeunko).size();
    {
        DialogDriver d({}, wxID_CANCEL);
        MenuCommand(frame, ID_ENTRY_REVERSE);
        SettleUntil([&] { return d.drove && !ModalOfType<CDlgReverse>(); });
    }
    Check(lorvan->GetNumEntries() == beforeCancel && TEsOf(daeunko).size() == daeunkoTEs,
          "fly: Cancel changes nothing");
    Check(lorvan->GetNumEntries() == before + 2, "the Lorvan section gained exactly two entries");

    // The linked view. The sample's sections name their translation-equivalent field: apple's
    // list names vadaenor, and a click on that row selects it in the Lorvan window.
    en->SetSelectedEntry(apple, true);
    Settle();
    wxListCtrl* list = en->GetLinkedList();
    Check(english->m_aTEDesc.size() == 1 && english->m_aTEDesc[0].elemID == ELEMID_TE,
          "linked view: the English section names its TE field");
    long vadaenorRow = -1;
    for (long row = 0; list && row < list->GetItemCount(); ++row)
        if (list->GetItemText(row) == "vadaenor")
            vadaenorRow = row;
    Check(vadaenorRow >= 0, "linked view: apple's list names vadaenor");
    lo->SetSelectedEntry(nullptr, true);
    Settle();
    if (vadaenorRow >= 0 && ClickRow(list, vadaenorRow)) {
        Check(SettleUntil([&] { return lo->GetSelectedEntry() == vadaenor; }, 200),
              "linked view: a click on the row selects vadaenor in the Lorvan window");
    }
    MenuCommand(frame, ID_VIEW_LINKEDVIEW);
    Settle();
    Check(g_bLinkedView && lo->GetPreviewPage().find("[apple]") != std::string::npos,
          "linked view: the Lorvan preview shows the page for apple");
    MenuCommand(frame, ID_VIEW_LINKEDVIEW);
    Settle();
    Check(!g_bLinkedView, "linked view: the mode is off again");
}

void Examples(CFrameWindow* frame, CSection* en)
{
    auto* english = static_cast<zcLanguage*>(en->GetSectionNode());
    zcEntry* bird = Lemma(english, L"bird");
    zcNode* sense = bird ? bird->GetNthChildOfElementType(ELEMID_SENSE, 0) : nullptr;
    if (!Check(sense != nullptr, "bird has a sense"))
        return;
    en->SetSelectedEntry(bird, true);
    Settle();
    Check(en->GetEntries()->SetNodeSelection(bird, sense, 0, false, true) && en->GetSelectedNode() == sense,
          "the sense of bird is the selected node");
    bird->ClearEditedFlags();
    const int examples = sense->GetNumChildrenOfElementType(ELEMID_EXAMPLE);
    en->OnZDSetFocus();
    MenuCommand(frame, ID_EDIT_PASTE_CORPUS_EXAMPLES);
    Settle();
    zcNode* pasted = sense->GetNthChildOfElementType(ELEMID_EXAMPLE, examples);
    Check(pasted && std::wstring(pasted->GetAttributeSByID(1)) == L"The bird & the <cat> sang." &&
              std::wstring(pasted->GetAttributeSByID(3)) == L"Field notes",
          "Edit > Paste corpus examples added the clipboard's example with its source");
    Check(bird->HasChanged() && g_pDoc->IsDirty(), "the entry is marked changed after the paste");

    bird->ClearEditedFlags();
    const std::wstring script =
        L"function main()\n"
        L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
        L"local example, source = s:AddExample('Birds fly south.', 'Atlas')\n"
        L"assert(example and source == 'Atlas', 'AddExample gave no example')\n"
        L"return 'done'\n"
        L"end";
    // A script the core starts by itself reads only: the command is refused.
    std::wstring result;
    int rc = zLuaExecuteScriptFromString(script, result);
    Check(rc != zLUA_OK && result.find(L"AddExample: documents cannot be changed") != std::wstring::npos &&
              !sense->GetNthChildOfElementType(ELEMID_EXAMPLE, examples + 1) && !bird->HasChanged(),
          "a script run outside the program's run sequence is refused the change: " + zToUTF8(result));
    // The user's script runs as the Tools menu runs it.
    zsScriptRun run;
    run.sName = L"example script";
    rc = zRunScriptText(run, script, result);
    Check(rc == zLUA_OK && result == L"done", "the script ran: " + zToUTF8(result));
    zcNode* scripted = sense->GetNthChildOfElementType(ELEMID_EXAMPLE, examples + 1);
    Check(scripted && std::wstring(scripted->GetAttributeSByID(1)) == L"Birds fly south.",
          "AddExample from a script added the example");
    Check(bird->HasChanged(), "the entry is marked changed after the script");

    // The entry's own element holds no examples: a call of three sentences with the entry
    // selected is refused with one message.
    if (!Check(scripted && en->GetEntries()->SetNodeSelection(bird, bird, 0, false, true) &&
                   en->GetSelectedNode() == bird,
               "the entry is the selected node"))
        return;
    bird->ClearEditedFlags();
    CMessageHook hook;
    hook.Register();
    en->AddExampleFromXML(L"<zdCorpus><sentence>One.</sentence><sentence>Two.</sentence>"
                          L"<sentence>Three.</sentence></zdCorpus>");
    Settle();
    hook.Unregister();
    Check(hook.m_aMessages.size() == 1 && hook.m_aMessages[0].Contains("can not have a child"),
          "three sentences the selected node cannot take give one message (" +
              std::to_string(hook.m_aMessages.size()) + ")");
    Check(bird->GetNumChildrenOfElementType(ELEMID_EXAMPLE) == 0 &&
              sense->GetNumChildrenOfElementType(ELEMID_EXAMPLE) == examples + 2 && !bird->HasChanged(),
          "and nothing was added or marked changed");
}

void Edit(CFrameWindow* frame)
{
    CSection* en = SectionShowing(0);
    CSection* lo = SectionShowing(1);
    if (!Check(en && lo, "two section windows"))
        return;
    frame->Raise();
    Settle();
    Reverse(frame, en, lo);
    Examples(frame, en);
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Verify(CFrameWindow* frame)
{
    auto* english = g_pDoc->GetDictionary()->GetLanguage(0);
    auto* lorvan = g_pDoc->GetDictionary()->GetLanguage(1);
    zcEntry* vadaenor = Lemma(lorvan, L"vadaenor");
    zcEntry* ethartor = Lemma(lorvan, L"ethartor");
    zcEntry* unven = Lemma(lorvan, L"unven");
    zcEntry* torqua = Lemma(lorvan, L"torqua");
    Check(vadaenor && Join(TEsOf(vadaenor)) == "apple" && vadaenor->IsIncomplete(),
          "reopened: vadaenor with TE apple, incomplete");
    Check(ethartor && Join(TEsOf(ethartor)) == "cold" && ethartor->IsIncomplete(),
          "reopened: ethartor with TE cold, incomplete");
    Check(unven && TEsOf(unven).back() == L"cold" && unven->IsIncomplete(), "reopened: unven keeps its further TE cold");
    Check(torqua && TEsOf(torqua).back() == L"dream" && torqua->IsIncomplete(),
          "reopened: torqua keeps its further TE dream");
    Check(!Lemma(lorvan, L"seltore"), "reopened: no seltore");
    zcEntry* bird = Lemma(english, L"bird");
    std::vector<zcNode*> examples;
    if (bird)
        bird->FindDescendantsOfElementType(ELEMID_EXAMPLE, examples);
    bool pasted = false, scripted = false;
    for (zcNode* e : examples) {
        pasted = pasted || std::wstring(e->GetAttributeSByID(1)) == L"The bird & the <cat> sang.";
        scripted = scripted || std::wstring(e->GetAttributeSByID(1)) == L"Birds fly south.";
    }
    Check(pasted && scripted, "reopened: both examples are in bird");

    // Clipboard text that is not the corpus program's adds nothing (and, unattended, asks nothing).
    CSection* s = SectionShowing(0);
    if (s && bird && Check(wxTheClipboard->Open(), "the clipboard opens")) {
        wxTheClipboard->SetData(new wxTextDataObject("just some text"));
        wxTheClipboard->Close();
        zcNode* sense = bird->GetNthChildOfElementType(ELEMID_SENSE, 0);
        s->SetSelectedEntry(bird, true);
        Settle();
        s->GetEntries()->SetNodeSelection(bird, sense, 0, false, true);
        s->OnZDSetFocus();
        const size_t before = examples.size();
        MenuCommand(frame, ID_EDIT_PASTE_CORPUS_EXAMPLES);
        Settle();
        std::vector<zcNode*> after;
        bird->FindDescendantsOfElementType(ELEMID_EXAMPLE, after);
        Check(after.size() == before && !g_pDoc->IsDirty(), "unattended: pasting other clipboard text adds nothing");
    }

    // Without anyone to answer the dialog nothing is reversed.
    CSection* en = SectionShowing(0);
    zcEntry* fly = Lemma(english, L"fly");
    if (en && fly) {
        const int before = lorvan->GetNumEntries();
        en->SetSelectedEntry(fly, true);
        en->OnZDSetFocus();
        Settle();
        MenuCommand(frame, ID_ENTRY_REVERSE);
        Settle();
        Check(!ModalOfType<CDlgReverse>() && lorvan->GetNumEntries() == before && !g_pDoc->IsDirty(),
              "unattended: Entry > Reverse changes nothing");
    }
}

class CReversalScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        // The views hand links on as calls queued for after the current event: waits run them,
        // also inside the reversal dialog's modal loop.
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            return;
        Settle();
        const std::string scenario = Env("ZD_REVERSAL_SCENARIO");
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "verify")
            Verify(frame);
        else
            Check(false, "a known scenario was named");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CReversalScenarioApp)
