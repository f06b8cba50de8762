// The F5 filter panel in the real editor under the virtual display, with the sample (first
// section window), chosen by ZD_FILTER_SCENARIO:
// - "trees": F5 pressed; "Element: References" ticked by a click on its tick box and "Element:
//   Example" by Space; Apply shows as many entries as xmllint counts in the sample's native XML
//   (ZD_COUNT_*); Space again unticks; an exclusion with mode 0; Unapply keeps the ticks; Go to
//   next walks the matches; Auto-check marks the match in the preview; a structure change is
//   listed after the next idle pass;
// - "lists": with "TreeSelectionList" off the panel shows two check lists, level-1 conditions
//   indented, and a ticked item filters;
// - "large": a generated dictionary of 100,000 entries and a slow user filter: the progress
//   dialog appears, Cancel is clicked halfway, the previous filter stays.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/filtertool.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "../messages/dialogdriver.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

int EnvCount(const char* name)
{
    return std::atoi(Env(name).c_str());
}

long Rows(CSection* s)
{
    return s->GetEntryList()->GetItemCount();
}

/// The first row (depth first) whose text is `text`.
wxTreeItemId RowByText(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& text)
{
    if (from.IsOk() && from != tree->GetRootItem() && tree->GetItemText(from) == text)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk(); c = tree->GetNextChild(from, cookie))
        if (const wxTreeItemId found = RowByText(tree, c, text); found.IsOk())
            return found;
    return wxTreeItemId();
}

wxTreeItemId Row(wxTreeCtrl* tree, const wxString& text)
{
    return RowByText(tree, tree->GetRootItem(), text);
}

/// Clicks the row's tick box with the real pointer: the point left of the text that the tree
/// itself calls the state image.
bool ClickTickBox(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    tree->EnsureVisible(row);
    Settle(5);
    wxRect text;
    if (!tree->GetBoundingRect(row, text, true))
        return false;
    const int y = text.y + text.height / 2;
    for (int x = text.x - 1; x > text.x - 60 && x >= 0; --x) {
        int flags = 0;
        if (tree->HitTest(wxPoint(x, y), flags) == row && (flags & wxTREE_HITTEST_ONITEMSTATEICON)) {
            ClickAt(tree->ClientToScreen(wxPoint(x, y)));
            Settle(5);
            return true;
        }
    }
    return false;
}

/// Clicks the row's text (selects it and gives the tree the keys).
void ClickRowText(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    tree->EnsureVisible(row);
    Settle(5);
    wxRect text;
    tree->GetBoundingRect(row, text, true);
    FocusByClick(tree, wxPoint(text.x + std::min(text.width / 2, 20), text.y + text.height / 2));
    Settle(5);
}

void Click(wxWindow* w)
{
    ClickCentre(w);
    Settle(10);
}

bool HasReferences(zcNode* entry)
{
    std::vector<zcNode*> all;
    if (entry)
        entry->GetAllDescendants(all);
    for (zcNode* n : all)
        if (n->GetElement() && std::wstring(n->GetElement()->GetName()) == L"References")
            return true;
    return false;
}

/// Chooses a mode as the radio box's own event does.
void ChooseMode(wxRadioBox* radio, int choice)
{
    radio->SetSelection(choice);
    wxCommandEvent event(wxEVT_RADIOBOX, radio->GetId());
    event.SetInt(choice);
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
    Settle(3);
}

CFilter* ShowPanel(CFrameWindow* frame, CSection* s)
{
    frame->Raise();
    s->OnZDSetFocus();
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F5);
    CFilter* panel = s->GetFilterPanel();
    Check(panel && WaitFor([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, 400),
          "F5 pressed on the keyboard shows the filter panel");
    return panel;
}

void CheckTrees(CFrameWindow* frame)
{
    CSection* s = Section(0);
    const int all = EnvCount("ZD_COUNT_ALL");
    if (!Check(all > 0 && static_cast<zcLanguage*>(s->GetSectionNode())->GetNumEntries() == all,
               "the first window shows the sample's first section: " + std::to_string(all) + " entries"))
        return;
    CFilter* panel = ShowPanel(frame, s);
    if (!panel || !Check(panel->GetTreeI() && panel->GetTreeE() && !panel->GetListI(), "the panel shows two trees"))
        return;
    wxTreeCtrl* include = panel->GetTreeI();
    wxTreeCtrl* exclude = panel->GetTreeE();
    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    const wxTreeItemId category = Row(include, "Has/is element:");
    const wxTreeItemId refs = Row(include, "Element: References");
    const wxTreeItemId example = Row(include, "Element: Example");
    if (!Check(category.IsOk() && refs.IsOk() && example.IsOk() && include->GetItemParent(refs) == category,
               "the elements are listed under \"Has/is element:\""))
        return;
    Check(include->IsExpanded(category) && !include->IsExpanded(Row(include, "Is-not-element:")),
          "categories are expanded except those left collapsed");

    Check(ClickTickBox(include, refs) && include->GetItemState(refs) == 1 && tool.m_apFilterConditionsI.size() == 1,
          "a click on the tick box ticks \"Element: References\"");
    Check(tool.m_nModeI == 1 && panel->GetModeI()->GetSelection() == 1,
          "ticking the first condition switches the include mode to \"any of\"");
    ClickRowText(include, example);
    Key(WXK_SPACE);
    Settle(5);
    Check(include->GetItemState(example) == 1 && tool.m_apFilterConditionsI.size() == 2, "Space ticks \"Element: Example\"");
    Check(panel->GetModeI()->GetLabel().StartsWith("[2] "), "the include label counts two conditions: " +
                                                                 panel->GetModeI()->GetLabel().ToStdString());

    Click(panel->GetButton(CFilter::ID_APPLY));
    Check(Rows(s) == EnvCount("ZD_COUNT_ANY"),
          "Apply with any of the two shows xmllint's count: " + std::to_string(Rows(s)));
    ClickRowText(include, example);
    Key(WXK_SPACE);
    Settle(5);
    Check(include->GetItemState(example) == 0 && tool.m_apFilterConditionsI.size() == 1, "Space again unticks it");
    Click(panel->GetButton(CFilter::ID_APPLY));
    Check(Rows(s) == EnvCount("ZD_COUNT_REFS") && Rows(s) < all,
          "Apply with \"Element: References\" shows xmllint's count of count(//Lemma[.//References]): " +
              std::to_string(Rows(s)));
    Check(panel->GetButton(CFilter::ID_UNAPPLY)->IsEnabled(), "Unapply is enabled while a filter is applied");
    ShotOfWindow(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-panel.png");

    // Reset clears the ticks; one exclusion with exclude mode 0 still hides its entries.
    Click(panel->GetButton(CFilter::ID_RESET));
    Check(tool.m_apFilterConditionsI.empty() && include->GetItemState(refs) == 0, "Reset clears the ticks");
    const wxTreeItemId refsE = Row(exclude, "Element: References");
    Check(ClickTickBox(exclude, refsE) && exclude->GetItemState(refsE) == 1 && tool.m_apFilterConditionsE.size() == 1,
          "a click ticks \"Element: References\" in the exclude tree");
    ChooseMode(panel->GetModeE(), 0);
    Click(panel->GetButton(CFilter::ID_APPLY));
    Check(tool.m_nModeE == 0 && Rows(s) == EnvCount("ZD_COUNT_NOREFS"),
          "one exclude condition with mode 0 hides its entries: " + std::to_string(Rows(s)));
    Click(panel->GetButton(CFilter::ID_UNAPPLY));
    Check(Rows(s) == all && !s->GetCurrentFilter(), "Unapply brings every entry back");
    Check(exclude->GetItemState(refsE) == 1 && tool.m_apFilterConditionsE.size() == 1, "the ticks stay after Unapply");

    // Go to next walks the matches of the ticked conditions (applied or not).
    Click(panel->GetButton(CFilter::ID_RESET));
    ClickTickBox(include, refs);
    Click(panel->GetButton(CFilter::ID_GOTO));
    zcEntry* first = s->GetSelectedEntry();
    zcNode* node = s->GetSelectedNode();
    Check(first && HasReferences(first) && node && node->GetElement() &&
              std::wstring(node->GetElement()->GetName()) == L"References",
          "Go to next selects a References node");
    Click(panel->GetButton(CFilter::ID_GOTO));
    zcEntry* second = s->GetSelectedEntry();
    Check(second && second != first && HasReferences(second), "Go to next again moves on to the next match");

    // Auto-check marks the match in the preview of the selected entry (an example: its values are
    // shown).
    ClickTickBox(include, refs);
    ClickTickBox(include, example);
    Check(tool.m_apFilterConditionsI.size() == 1 && tool.m_apFilterConditionsI[0] != nullptr &&
              tool.m_apFilterConditionsI[0]->GetFilterString() == L"Element: Example",
          "only \"Element: Example\" is ticked");
    Click(panel->GetAutoCheck());
    Check(s->GetRealtimeFilterCheck() && panel->GetAutoCheck()->GetValue(), "a click on Auto-check switches it on");
    CHtmlProvider* view = s->GetPreviewView();
    const wxString marked = "String(document.querySelectorAll(\"span.zdhl[style*='C04040']\").length)";
    Check(view && WaitFor([&] { return !s->IsPreviewRefreshPending() && std::atoi(Script(view, marked).c_str()) > 0; }, 600),
          "Auto-check marks the match in the preview");
    Click(panel->GetAutoCheck());
    Check(WaitFor([&] { return !s->IsPreviewRefreshPending() && Script(view, marked) == "0"; }, 600),
          "Auto-check off removes the marks");

    // A structure change: the new child-count condition is listed after the next idle pass.
    zcDTD* dtd = g_pDoc->GetDTD();
    zcElement* sense = dtd->FindElementByName(L"Sense");
    auto* note = new zcElement(dtd);
    note->SetName(L"Note");
    note->SetID(dtd->AssignTypeID());
    dtd->AddElement(note);
    sense->AddChildElement(note, CHILD_ZEROORMORE, 0);
    for (int i = 0; i < 3; ++i)
        zDTDStructureHasChanged(g_pDoc, true);
    Check(!Row(include, "Sense has child Note").IsOk(), "the catalogue waits for the idle pass");
    Check(WaitFor([&] { return Row(include, "Sense has child Note").IsOk(); }, 400) &&
              tool.m_apFilterConditionsI.empty(),
          "a structure change lists its new condition after the next idle pass");
}

void CheckLists(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CFilter* panel = ShowPanel(frame, s);
    if (!panel || !Check(panel->GetListI() && panel->GetListE() && !panel->GetTreeI(), "the panel shows two check lists"))
        return;
    const zcFilterCatalogue& catalogue = s->GetFilterCatalogue();
    wxCheckListBox* list = panel->GetListI();
    Check(list->GetCount() == catalogue.GetNumConditions() && panel->GetListE()->GetCount() == list->GetCount(),
          "both lists hold every condition");
    int level1 = -1, refs = -1;
    for (size_t i = 0; i < catalogue.GetNumConditions(); ++i) {
        if (level1 < 0 && catalogue.GetLevel(i) == 1)
            level1 = static_cast<int>(i);
        if (refs < 0 && catalogue.GetFilter(i)->GetFilterString() == L"Element: References")
            refs = static_cast<int>(i);
    }
    if (level1 >= 0)
        Check(list->GetString(static_cast<unsigned>(level1)).StartsWith("    "), "list items are indented");
    else
        std::printf("NOTE: the sample has no level-1 condition to look at\n");
    if (!Check(refs >= 0, "\"Element: References\" is listed"))
        return;
    list->EnsureVisible(refs);
    list->SetSelection(refs);
    FocusByClick(list, wxPoint(list->GetClientSize().x - 4, 4));
    list->SetSelection(refs);
    Key(WXK_SPACE);
    Settle(5);
    Check(list->IsChecked(static_cast<unsigned>(refs)) && s->GetFilters()->GetFilterTool().m_apFilterConditionsI.size() == 1,
          "Space ticks the selected list item");
    Click(panel->GetButton(CFilter::ID_APPLY));
    Check(Rows(s) == EnvCount("ZD_COUNT_REFS"), "a ticked list item filters like its tree row");
}

/// A user filter that takes its time (about 30 microseconds an entry) and passes every second
/// entry; once `at` entries were looked at it clicks Cancel of the progress dialog shown then.
class CSlowFilter : public zcFilter
{
public:
    explicit CSlowFilter(int at) : m_nAt(at) {}
    const zGUID& GetGUID() const override
    {
        static const zGUID g = zStringToGUID(L"{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}");
        return g;
    }
    bool Pass(zcNode*, std::vector<zsHighlight>*) override
    {
        ++m_nSeen;
        wxMicroSleep(30);
        if (m_nClickedAt < 0 && m_nSeen >= m_nAt)
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(w, wxGenericProgressDialog); dialog && dialog->IsShownOnScreen())
                    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
                        m_nClickedAt = m_nSeen;
                        ClickWindow(cancel);
                    }
        return m_nSeen % 2 == 0;
    }
    std::wstring GetFilterString() override { return L"[slow test filter]"; }
    bool RequiresLoadedEntries() override { return false; }
    int m_nSeen = 0;
    int m_nClickedAt = -1;

private:
    int m_nAt;
};

void CheckLarge(CFrameWindow* frame)
{
    CSection* s = Section(0);
    const int total = static_cast<zcLanguage*>(s->GetSectionNode())->GetNumEntries();
    if (!Check(total >= 100000 && Rows(s) == total, "the generated section lists its entries: " + std::to_string(total)))
        return;
    CFilter* panel = ShowPanel(frame, s);
    auto owned = std::make_unique<CSlowFilter>(total / 2);
    CSlowFilter* slow = owned.get();
    s->AddTemporaryUserFilter(std::move(owned));
    Settle(10);
    std::fprintf(stderr, "INFO: Cancel clicked after %d of %d entries\n", slow->m_nClickedAt, total);
    Check(slow->m_nClickedAt == total / 2, "the progress dialog was shown and Cancel clicked halfway");
    Check(slow->m_nSeen < total, "the work stopped after Cancel: " + std::to_string(slow->m_nSeen) + " entries looked at");
    Check(!s->GetCurrentFilter() && Rows(s) == total, "the previous filter (none) stays and every entry is listed");
    Check(panel && panel->GetTreeI() && Row(panel->GetTreeI(), "[slow test filter]").IsOk(),
          "the filter is listed under \"User filters:\"");
}

class CFilterScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1 && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_FILTER_SCENARIO");
        if (scenario == "trees")
            CheckTrees(frame);
        else if (scenario == "lists")
            CheckLists(frame);
        else if (scenario == "large")
            CheckLarge(frame);
        else
            Check(false, "a known scenario was named");
        if (g_pDoc)
            g_pDoc->ClearDirty();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CFilterScenarioApp)
