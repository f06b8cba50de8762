/*
 * Drives the Find and Replace dialog at random during a stress run. The constructor fills the
 * inherited action list once; after that each Tick either ends the tester or has DoRandomAction
 * run one registered action. The actions reach the dialog through its child windows' names,
 * through its public methods, or through the selected section of the main frame. They hold the
 * dialog as a plain pointer, so the dialog must outlive the last tick that runs an action.
 */
#include "editor/search/dlgsearchandreplacetester_ui.h"

#include <wx/choice.h>
#include <wx/combobox.h>

#include <cstdlib>
#include <memory>

#include "Shared/stresstest/stresstests.h"
#include "Shared/stresstest/wxactions_ui.h"
#include "editor/search/dlgsearchandreplace_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"

namespace
{
const wchar_t kAlphabetA[] = L"abdeiklnorstvw ";
const wchar_t kAlphabetB[] = L"a.*+?()[]{}\\|^$, <&\u00e9";

// Searches only below the dialog, and gives null both for a missing control and for one of another
// type, so callers test the result.
wxComboBox* Combo(wxWindow* dlg, const wxString& name)
{
    return dlg ? dynamic_cast<wxComboBox*>(wxWindow::FindWindowByName(name, dlg)) : nullptr;
}

// Called while the list is being filled, so the named controls must exist before the tester is
// constructed; one that is missing leaves its action with wxID_NONE for good.
int IDOf(wxWindow* dlg, const wxString& name)
{
    wxWindow* w = dlg ? wxWindow::FindWindowByName(name, dlg) : nullptr;
    return w ? w->GetId() : wxID_NONE;
}

CSection* SelectedSection()
{
    CFrameWindow* frame = zGetFrame();
    return frame ? dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()) : nullptr;
}
} // namespace

zcStressTestDlgReplace::zcStressTestDlgReplace(CDlgSearchAndReplace* dlg)
    : m_pDlg(dlg)
{
    InitTester();
}

void zcStressTestDlgReplace::InitTester()
{
    // The constructor already calls this; the count test keeps a second call from registering
    // every action twice.
    if (m_Actions.GetNumActions() != 0 || !m_pDlg)
        return;
    // The lambdas copy this local instead of capturing the tester, so they do not see m_pDlg being
    // cleared; Tick tests it before running any of them.
    CDlgSearchAndReplace* dlg = m_pDlg;
    int id = 1;
    auto add = [&](int weight, const wchar_t* name, const wchar_t* cls, zcAction* action) {
        m_Actions.AddAction(id++, weight, name, cls, action);
    };
    auto text = [&](const wchar_t* name, const wxString& field, const wchar_t* alphabet) {
        add(40, name, L"zcActionFuncC0", new zcActionFuncC0([dlg, field, alphabet] {
                // A hidden field is left alone, and then no text is drawn for it either.
                if (wxComboBox* c = Combo(dlg, field); c && c->IsShownOnScreen())
                    c->SetValue(wxString(zStressRandomJumble(alphabet, 1, 6)));
                return 0;
            }));
    };
    auto toggle = [&](const wchar_t* name, const wxString& box) {
        add(10, name, L"zcActionToggleCheckbox", new zcActionToggleCheckbox(dlg, IDOf(dlg, box)));
    };
    auto press = [&](int weight, const wchar_t* name, const wxString& button) {
        add(weight, name, L"zcActionPressButton", new zcActionPressButton(dlg, IDOf(dlg, button)));
    };
    auto call = [&](int weight, const wchar_t* name, std::function<int()> fn) {
        add(weight, name, L"zcActionFuncC0", new zcActionFuncC0(std::move(fn)));
    };
    text(L"Text_FindA", wxT("FindWhat"), kAlphabetA);
    text(L"Text_FindB", wxT("FindWhat"), kAlphabetB);
    text(L"Text_ReplaceA", wxT("ReplaceWith"), kAlphabetA);
    text(L"Text_ReplaceB", wxT("ReplaceWith"), kAlphabetB);
    call(10, L"Find_Recent", [dlg] {
        // One draw whatever the list holds: a run with the same seed draws the same numbers.
        const unsigned draw = static_cast<unsigned>(std::rand());
        wxComboBox* c = Combo(dlg, wxT("FindWhat"));
        // The count test also guards the remainder against division by zero. A draw of 17 over 5
        // recent searches gives 17 % 5 = 2, the third one.
        if (c && c->GetCount() > 0)
            c->SetValue(c->GetString(draw % c->GetCount()));
        return 0;
    });
    call(5, L"Find_Clear", [dlg] {
        if (wxComboBox* c = Combo(dlg, wxT("FindWhat")))
            c->SetValue(wxString());
        return 0;
    });
    toggle(L"Check_MatchCase", wxT("MatchCase"));
    toggle(L"Check_WholeWord", wxT("WholeWord"));
    toggle(L"Check_RegularExpression", wxT("RegularExpression"));
    toggle(L"Check_IgnoreDiacritics", wxT("IgnoreDiacritics"));
    toggle(L"Check_BulkReplace", wxT("BulkReplace"));
    call(5, L"Mode_FieldsOrXML", [dlg] {
        // Between field search and XML search, as the search-mode choice does.
        auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(wxT("SearchMode"), dlg));
        if (!choice || !choice->IsShownOnScreen())
            return 0;
        // The list position doubles as the mode value, and any mode other than field search goes
        // back to field search.
        choice->SetSelection(choice->GetSelection() == SEARCHMODE_FIELDS ? SEARCHMODE_XML : SEARCHMODE_FIELDS);
        // SetSelection sends no event in wxWidgets, so one is built and processed here; without it
        // the dialog's own handler would not learn of the change.
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetInt(choice->GetSelection());
        event.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(event);
        return 0;
    });
    press(40, L"Button_FindNext", wxT("FindNext"));
    press(20, L"Button_Replace", wxT("Replace"));
    // Yes or No from the run's own source, drawn at every press so that a seed replays; the
    // dialog's questions then take that answer.
    auto replaceAll = std::make_shared<zcActionPressButton>(dlg, IDOf(dlg, wxT("ReplaceAll")));
    // This press action is not in the list itself: the lambda owns it, through a shared_ptr
    // because std::function needs a callable that can be copied.
    call(10, L"Button_ReplaceAll", [dlg, replaceAll] {
        const bool yes = zStressTests().Random.Below(2) == 1;
        moLog("zcStressTestDlgReplace: Replace all answered %s", yes ? "Yes" : "No");
        dlg->SetStressTestConfirms(yes);
        const int result = replaceAll->Do();
        // The answer holds for this press only, so the result is kept until it has been set back.
        dlg->SetStressTestConfirms(false);
        return result;
    });
    press(5, L"Button_TagAll", wxT("TagAll"));
    press(5, L"Button_UntagAll", wxT("UntagAll"));
    press(5, L"Button_FilterPlus", wxT("FilterPlus"));
    press(5, L"Button_FilterMinus", wxT("FilterMinus"));
    press(2, L"Button_ListMatches", wxT("ListMatches"));
    call(5, L"Mode_Find", [dlg] {
        dlg->SetMode(false);
        return 0;
    });
    call(5, L"Mode_Replace", [dlg] {
        dlg->SetMode(true);
        return 0;
    });
    call(20, L"Key_Enter", [dlg] {
        dlg->DoFind();
        return 0;
    });
    call(10, L"Entry_Next", [] {
        if (CSection* s = SelectedSection())
            s->EntryNext();
        return 0;
    });
    call(5, L"Entry_First", [] {
        if (CSection* s = SelectedSection())
            s->EntryFirst();
        return 0;
    });
    call(5, L"Filter_Remove", [] {
        if (CSection* s = SelectedSection(); s && s->GetCurrentFilter())
            s->RemoveCurrentFilter();
        return 0;
    });
}

int zcStressTestDlgReplace::Tick()
{
    if (!m_pDlg)
        return -1;
    // Counted before the test: ticks 1 to 300 go on, and the 301st ends the tester.
    if (++m_nTicks > kTicksLimit)
        return -1;
    const int r = std::rand() % 1000;
    // Of the 1000 values, 0 to 3 close the dialog, 4 to 10 end the tester with the dialog left
    // open, and the other 989 run an action.
    if (r < 4) {
        zcLog::LogStr("zcStressTestDlgReplace: closing the dialog");
        CDlgSearchAndReplace* dlg = m_pDlg;
        // Both sides drop their pointers before Close, so neither reaches the other while the
        // dialog shuts down; the local copy is what makes the last two calls possible.
        m_pDlg = nullptr;
        dlg->ForgetStressTest();
        dlg->Close();
        return -1;
    }
    if (r < 11)
        return -1;
    return DoRandomAction();
}
