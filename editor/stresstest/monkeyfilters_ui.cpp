// The stress tester's filter, search, sort-by and index-by actions: the F5 filter panel's ticks,
// modes and buttons, the F3 search, the F4 sort-by choice and the main toolbar's index-by choice,
// each driven through its control as a user's click or choice would.
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/formatpanel_ui.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolbars_ui.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"

namespace
{

// Returned by reference, so the draws made here advance the stress tester's own generator and not
// a copy; adding, removing or reordering a draw shifts the results of later ones.
zcStressRandom& Random()
{
    return zStressTests().Random;
}

// Every row of the tree from `row` down, `row` first (pre-order).
void AllTreeRows(wxTreeCtrl* tree, const wxTreeItemId& row, std::vector<wxTreeItemId>& out)
{
    // An invalid item ends the walk: a tree without a root adds nothing, and so does a missing
    // tree.
    if (!tree || !row.IsOk())
        return;
    out.push_back(row);
    // The cookie holds the position among this row's children. Each level of the recursion has its
    // own, so walking a child's subtree does not disturb the loop over its siblings.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(row, cookie); child.IsOk(); child = tree->GetNextChild(row, cookie))
        AllTreeRows(tree, child, out);
}

// Sends the control's own event, as a user's click or choice raises it.
void Raise(wxWindow* control, wxEventType type, int value = 0)
{
    if (!control)
        return;
    // In wxWidgets, setting a control's value from code (SetSelection, Check, SetValue) sends no
    // command event, so callers set the control first and then call this to make the handlers run.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    // A choice's own event carries the selected text as well as the index. With nothing selected
    // GetSelection is negative, and the string stays empty.
    if (auto* choice = dynamic_cast<wxChoice*>(control); choice && choice->GetSelection() >= 0)
        event.SetString(choice->GetString(static_cast<unsigned>(choice->GetSelection())));
    // ProcessEvent runs the handlers before it returns, so callers can compare the list before and
    // after the call.
    control->GetEventHandler()->ProcessEvent(event);
}

// Does nothing when the panel is null or has no button with this id.
void Press(CFilter* panel, int id)
{
    if (wxButton* button = panel ? panel->GetButton(id) : nullptr)
        Raise(button, wxEVT_BUTTON);
}

void ShowFilterPage(CSection* w)
{
    if (w->GetFilterPanel())
        w->SetSelectedTab(w->GetFilterPanel(), false);
}

// A random choice of the include (or exclude) mode box, with the box's notification.
void RandomMode(CFilter* panel, bool include)
{
    wxRadioBox* box = include ? panel->GetModeI() : panel->GetModeE();
    // An empty box is left alone, since there would be no mode to draw.
    if (!box || box->GetCount() == 0)
        return;
    const int mode = Random().Below(static_cast<int>(box->GetCount()));
    // Selected before the event is raised, so a handler reads the same mode from the box as from
    // the event.
    box->SetSelection(mode);
    Raise(box, wxEVT_RADIOBOX, mode);
}

// A tick set or cleared in a condition view: a row of the tree or, with the flat lists, an item.
void ToggleCondition(CFilter* panel, bool include)
{
    wxTreeCtrl* tree = include ? panel->GetTreeI() : panel->GetTreeE();
    // The tree is used only while it is shown; otherwise the flat list takes the tick.
    if (tree && tree->IsShown()) {
        tree->SetFocus();
        std::vector<wxTreeItemId> rows;
        AllTreeRows(tree, tree->GetRootItem(), rows);
        if (rows.empty())
            return;
        // The count is drawn once, as 0, 1 or 2, so the action may change nothing. Rows are drawn
        // independently and the same one can come up twice.
        for (int n = Random().Below(3); n > 0; --n) {
            const wxTreeItemId row = rows[static_cast<size_t>(Random().Below(static_cast<int>(rows.size())))];
            // The root is in the collected rows but is not a condition. Drawing it uses up a turn:
            // with n starting at 2 and one root hit, at most one row is toggled.
            if (row == tree->GetRootItem())
                continue;
            moLog(L"FILTER:Toggle [%ls]", tree->GetItemText(row).ToStdWstring().c_str());
            tree->EnsureVisible(row);
            tree->SelectItem(row);
            panel->DoItemStateToggle(tree, row);
        }
        return;
    }
    wxCheckListBox* list = include ? panel->GetListI() : panel->GetListE();
    if (!list || list->GetCount() == 0)
        return;
    for (int n = Random().Below(3); n > 0; --n) {
        const int item = Random().Below(static_cast<int>(list->GetCount()));
        // Inverts the current tick, so an item drawn twice ends as it began.
        list->Check(static_cast<unsigned>(item), !list->IsChecked(static_cast<unsigned>(item)));
        Raise(list, wxEVT_CHECKLISTBOX, item);
    }
}

// Goes through both the include and exclude sides, tree and flat list alike, whichever view is
// shown. Each ticked condition is cleared singly with its own notification, as if unticked by
// hand.
void ClearConditions(CFilter* panel)
{
    for (wxTreeCtrl* tree : {panel->GetTreeI(), panel->GetTreeE()}) {
        std::vector<wxTreeItemId> rows;
        // A missing tree is passed with an invalid item and yields no rows, so the loop below
        // never touches the null pointer.
        AllTreeRows(tree, tree ? tree->GetRootItem() : wxTreeItemId(), rows);
        // The rows are gathered before any is toggled, but each state is read only when its turn
        // comes. A row that an earlier toggle has already cleared is therefore not toggled back
        // on. Only state 1 is treated as ticked.
        for (const wxTreeItemId& row : rows)
            if (row != tree->GetRootItem() && tree->GetItemState(row) == 1)
                panel->DoItemStateToggle(tree, row);
    }
    for (wxCheckListBox* list : {panel->GetListI(), panel->GetListE()})
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            if (list->IsChecked(i)) {
                list->Check(i, false);
                Raise(list, wxEVT_CHECKLISTBOX, static_cast<int>(i));
            }
}

// Include or exclude filter: a random mode, the page shown, the current filter removed, Apply.
void ApplyFilter(CSection* w, CFilter* panel, bool include)
{
    moLog(include ? "FILTER:Apply include Filter" : "FILTER:Apply exclude Filter");
    // -1 in the log means the window has no entry list, as distinct from 0 for an empty one.
    const long before = w->GetEntryList() ? w->GetEntryList()->GetItemCount() : -1;
    RandomMode(panel, include);
    ShowFilterPage(w);
    // The filter in force is removed first, and only if there is one, so Apply is not pressed on
    // top of an earlier filter.
    if (w->GetCurrentFilter())
        Press(panel, CFilter::ID_UNAPPLY);
    Press(panel, CFilter::ID_APPLY);
    moLog("FILTER:Done apply Filter (list rows %ld -> %ld)", before,
          w->GetEntryList() ? w->GetEntryList()->GetItemCount() : -1L);
}

void FilterAction(CSection* w, int id)
{
    CFilter* panel = w ? w->GetFilterPanel() : nullptr;
    if (!panel)
        return;
    switch (id) {
    case SA_FILTER_CLEAR_CONDITIONS:
        return ClearConditions(panel);
    case SA_FILTER_TICK_CONDITIONS_I:
    case SA_FILTER_TICK_CONDITIONS_E:
        return ToggleCondition(panel, id == SA_FILTER_TICK_CONDITIONS_I);
    case SA_FILTER_INCLUDE:
    case SA_FILTER_EXCLUDE:
        return ApplyFilter(w, panel, id == SA_FILTER_INCLUDE);
    case SA_FILTER_UNAPPLY: {
        moLog("FILTER:Unapply filter");
        const long before = w->GetEntryList() ? w->GetEntryList()->GetItemCount() : -1;
        // With no filter in force nothing is pressed, yet both log lines are still written.
        if (w->GetCurrentFilter()) {
            Press(panel, CFilter::ID_UNAPPLY);
            ShowFilterPage(w);
        }
        moLog("FILTER:Done unapply filter (list rows %ld -> %ld)", before,
              w->GetEntryList() ? w->GetEntryList()->GetItemCount() : -1L);
        return;
    }
    case SA_FILTER_GOTO:
        moLog("FILTER:Apply goto filter");
        // Goto, like tagging below, draws from the include mode box and leaves any current filter
        // in place.
        RandomMode(panel, true);
        ShowFilterPage(w);
        Press(panel, CFilter::ID_GOTO);
        moLog("FILTER:Done apply goto filter");
        return;
    case SA_FILTER_TAG:
    case SA_FILTER_UNTAG:
        moLog(id == SA_FILTER_TAG ? "FILTER:Tag matches" : "FILTER:Untag matches");
        RandomMode(panel, true);
        ShowFilterPage(w);
        Press(panel, id == SA_FILTER_TAG ? CFilter::ID_TAG : CFilter::ID_UNTAG);
        return;
    case SA_FILTER_TOGGLE_AUTOCHECK:
        if (wxCheckBox* box = panel->GetAutoCheck()) {
            // The new value is the opposite of the window's setting, not of the box's own tick.
            // The box must hold it before the event is raised.
            box->SetValue(!w->GetRealtimeFilterCheck());
            moLog("FILTER:Real-time check %s", box->GetValue() ? "on" : "off");
            Raise(box, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0);
        }
        return;
    default:
        return;
    }
}

// The F3 page, a random search text typed into its box, and the search run.
void Search(CSection* w)
{
    CSearch* panel = w ? w->GetSearchPanel() : nullptr;
    if (!panel)
        return;
    w->SetSelectedTab(panel, false);
    panel->OnSelected();
    const std::wstring text = zStressRandomSearchText(Random());
    moLog(L"SEARCH:[%ls]", text.c_str());
    // The box and DoSearch get the same text, so the panel shows what was searched for.
    panel->SetSearchText(text);
    w->DoSearch(text, false);
    moLog("SEARCH:Done (%d matches)", w->GetSearchResults().nMatches);
}

// The F4 sort-by choice: a random field other than the first (42), or back to the first (43).
void SortBy(CSection* w, bool clear)
{
    wxChoice* choice = w && w->GetFormatPanel() ? w->GetFormatPanel()->GetSortByChoice() : nullptr;
    if (!choice)
        return;
    const int count = static_cast<int>(choice->GetCount());
    // Going back to the first field needs one item; choosing another field needs at least two,
    // because the first is excluded.
    if (clear ? count < 1 : count < 2)
        return;
    // With 5 fields, Below(4) gives 0 to 3 and the added 1 makes it 1 to 4, so index 0 is never
    // drawn here.
    const int index = clear ? 0 : Random().Below(count - 1) + 1;
    // Taken before the event, because the handler may reorder the list. Only the first 40 rows are
    // compared by default, so a change further down is logged as the same.
    const std::wstring before = zMonkeyListRows(w);
    moLog("SORTBY:%d (Count:%d)", index, count);
    choice->SetSelection(index);
    moLog(L"SORTBY:%ls", choice->GetString(static_cast<unsigned>(index)).ToStdWstring().c_str());
    Raise(choice, wxEVT_CHOICE, index);
    moLog("SORTBY:Done, the list order %s", zMonkeyListRows(w) == before ? "is the same" : "changed");
}

// The main toolbar's index-by choice: a random item chosen as a user chooses it.
void IndexBy(zcMonkeyRun& run)
{
    CFrameWindow* frame = zGetFrame();
    wxChoice* choice = frame && frame->GetMainToolbar() ? frame->GetMainToolbar()->GetIndexByChoice() : nullptr;
    if (!choice || !g_pDoc || choice->GetCount() == 0)
        return;
    const int index = Random().Below(static_cast<int>(choice->GetCount()));
    // The window may be null here: the choice is still made, and both row texts are empty and
    // compare equal.
    CSection* w = run.Window();
    const std::wstring before = zMonkeyListRows(w);
    moLog("Monkey:SetIndexBy %d", index);
    choice->SetSelection(index);
    Raise(choice, wxEVT_CHOICE, index);
    moLog("Monkey:SetIndexBy %d: Done, the list rows %s", index - 1,
          zMonkeyListRows(w) == before ? "are the same" : "changed");
}

}  // namespace

// Returns an empty string for a null window, a missing list or an empty one. It reads column 0
// alone, so differences in other columns do not show.
std::wstring zMonkeyListRows(CSection* window, int max)
{
    CZDListCtrl* list = window ? window->GetEntryList() : nullptr;
    std::wstring rows;
    // The smaller of the two bounds ends the loop: 120 rows with a max of 40 give 40 lines, 7 rows
    // give 7.
    for (long i = 0; list && i < std::min<long>(list->GetItemCount(), max); ++i)
        rows += list->OnGetItemText(i, 0).ToStdWstring() + L"\n";
    return rows;
}

bool zMonkeyFilterAction(zcMonkeyRun& run, int id)
{
    // False means only that the action belongs to another family. An action of this family returns
    // true even when it found no window, panel or control to work on.
    if (zMonkeyActionBody(id) != zeMonkeyBody::Filters)
        return false;
    switch (id) {
    case SA_F3_SEARCH:
        Search(run.Window());
        break;
    case SA_SORTBY:
    case SA_SORTBY_CLEAR:
        SortBy(run.Window(), id == SA_SORTBY_CLEAR);
        break;
    case SA_INDEXBY:
        IndexBy(run);
        break;
    default:
        FilterAction(run.Window(), id);
        break;
    }
    return true;
}
