// The F5 filter panel in the real editor under the virtual display, with the sample (first
// section window), chosen by ZD_FILTER_SCENARIO:
// - "trees": first a user filter applied in the second window before its F5 tab was ever shown,
//   which the panel made afterwards lists and offers to unapply; then F5 pressed; "Element: References" ticked by a click on its tick box and "Element:
//   Example" by Space; Apply shows as many entries as xmllint counts in the sample's native XML
//   (ZD_COUNT_*); Space again unticks; an exclusion with mode 0; Unapply keeps the ticks; Go to
//   next walks the matches; Auto-check lists the matches in the preview's error box; a structure
//   change is listed after the next idle pass, also one made by the error check's DTD fix link;
// - "lists": with "TreeSelectionList" off the panel shows two check lists, level-1 conditions
//   indented, and a ticked item filters;
// - "large": a generated dictionary of 100,000 entries and a slow user filter: the progress
//   dialog appears, Cancel is clicked halfway, the previous filter stays; Tag matches with that
//   filter ticked is cancelled by a real click on its progress dialog;
// - "menus": attended; the Quick-filter button's menu walked with the arrow keys: "'Incomplete'
//   entries", "Save filter condition selection" named by typing into the real dialog, "Load
//   saved filter" re-ticking it, the visualization page's boxes (one condition, then a
//   combination of three); Advanced, "Filter element actions", "Delete ALL matching nodes"
//   answered No, then Yes, then File > Save;
// - "reopened": the saved file opened again has none of the deleted nodes;
// - "reader" (the reader build): no tabs, F5 shows no filter panel, the entry list's "Current
//   entry" quick filter and the entry-set quick filters work, the snapshot one is not offered, a
//   node action and the parser-match actions change nothing.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/appoptions.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/filtertool.h"
#include "Shared/messages/popup_ui.h"
#include "editor/shell/commandids.h"
#include "quendle/filter/nodeset.h"
#include "quendle/lua/luastate.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "editor/control/parsersearch.h"
#include "quendle/model/noderef.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/searchpanel_ui.h"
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

int CountElement(zcLanguage* section, const wchar_t* name);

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

/// The error check's DTD fix link as the user follows it: an entry gets a child its element does
/// not permit, Dictionary > Error check reports it with "[FIX IN DTD]", a real click on that link
/// allows the child, and F5 lists the new child condition after the next idle pass.
void CheckFixLinkListsItsCondition(CFrameWindow* frame, CSection* s, wxTreeCtrl* include)
{
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    zcDTD* dtd = g_pDoc->GetDTD();
    zcElement* parentType = nullptr;
    zcElement* childType = nullptr;
    zcEntry* entry = section->GetEntry(section->GetNumEntries() / 2);
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    for (zcNode* parent : nodes) {
        zcElement* pe = parent->GetElement();
        if (!pe || childType || parent->IsKindOfClass(NODE_REFERENCES))
            continue;
        for (unsigned i = 0; i < dtd->GetNumElements() && !childType; ++i) {
            zcElement* e = dtd->GetElement(i);
            const int cls = e->GetClass();
            if (zIsSpecialElement(e->GetID()) || cls == NODE_ENTRY || cls == NODE_SUBENTRY || cls == NODE_REFERENCES ||
                e->IsGroup() || pe->FindChildByID(e->GetID()) ||
                Row(include, wxString(pe->GetName()) + " has child " + e->GetName()).IsOk())
                continue;
            zcDocumentWriteLock lock(g_pDoc);
            parent->AddChildLast(g_pDoc->AllocateElementByID(e->GetID()));
            parentType = pe;
            childType = e;
        }
    }
    if (!Check(childType != nullptr, "an entry got a child its element does not permit"))
        return;
    const wxString condition = wxString(parentType->GetName()) + " has child " + childType->GetName();
    CHtmlProvider* report = s->GetSearchPanel()->GetResultsView();
    Script(report, "document.body.innerHTML='';'ok'");
    MenuCommand(frame, ID_DICT_ERRORCHECK);
    const wxString link = wxString::Format("a[href^=\"zedra://FIX_MISSINGCHILDRELATIONINDTD:%u,%u/\"]",
                                           static_cast<unsigned>(parentType->GetID()),
                                           static_cast<unsigned>(childType->GetID()));
    const wxString count = "String(document.querySelectorAll('" + link + "').length)";
    if (!Check(WaitFor([&] { return std::atoi(Script(report, count).c_str()) > 0; }, 600),
               "Dictionary > Error check reports the child with a DTD fix link"))
        return;
    Check(!Row(include, condition).IsOk(), "F5 has no \"" + condition.ToStdString() + "\" before the fix");
    Check(ClickPagePoint(report, PointOf(link)), "the DTD fix link is clicked in the report");
    Check(WaitFor([&] { return parentType->FindChildByID(childType->GetID()) != nullptr; }, 400),
          "the fix allows the child in the structure");
    const wxTreeItemId added = WaitFor([&] { return Row(include, condition).IsOk(); }, 400) ? Row(include, condition)
                                                                                         : wxTreeItemId();
    if (added.IsOk())
        include->EnsureVisible(added);
    Check(ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-after-dtd-fix.png"),
          "screenshot filter-after-dtd-fix.png kept");
    Check(added.IsOk(), "the DTD fix link's new condition is listed in F5 after the next idle pass: \"" +
                            condition.ToStdString() + "\"");
}

/// A filter applied in a window whose F5 tab was never shown: the panel, made when it is first
/// asked for, lists the filter under "User filters:", ticks nothing and offers Unapply.
void CheckPanelMadeAfterAFilter(CSection* s)
{
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    if (!Check(section->GetNumEntries() > 1, "the second window's section has entries"))
        return;
    zcEntry* entry = section->GetEntry(1);
    s->AddTemporaryUserFilter(std::make_unique<zcFilterEntrySetID>(std::set<moID>{entry->GetID()}));
    Settle(5);
    Check(Rows(s) == 1 && s->GetCurrentFilter(), "a user filter of one entry is applied in the second window");
    CFilter* panel = s->GetFilterPanel();
    if (!Check(panel && panel->GetTreeI() && panel->GetButton(CFilter::ID_UNAPPLY), "the panel has its controls"))
        return;
    const wxTreeItemId users = Row(panel->GetTreeI(), "User filters:");
    Check(users.IsOk() && panel->GetTreeI()->GetChildrenCount(users, false) == 1,
          "the panel made after the filter lists it under \"User filters:\"");
    Check(panel->GetButton(CFilter::ID_UNAPPLY)->IsEnabled(), "the panel made after the filter offers Unapply");
    s->RemoveCurrentFilter();
    Settle(5);
    Check(!panel->GetButton(CFilter::ID_UNAPPLY)->IsEnabled() && Rows(s) == section->GetNumEntries(),
          "the filter removed, the panel no longer offers Unapply");
}

void CheckTrees(CFrameWindow* frame)
{
    if (zGetNumWindows() > 1 && Section(1))
        CheckPanelMadeAfterAFilter(Section(1));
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
    {
        // The applied filter's matches are marked in the preview (the examples' values).
        CHtmlProvider* view = s->GetPreviewView();
        const wxString marks = "String(document.querySelectorAll(\"span.zdhl[style*='2F6FD0']\").length)";
        Check(view && WaitFor([&] { return !s->IsPreviewRefreshPending() && std::atoi(Script(view, marks).c_str()) > 0; },
                              600),
              "the applied filter's matches are marked in the preview");
        Check(ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-matches-marked.png"),
              "screenshot filter-matches-marked.png kept");
    }
    ClickRowText(include, example);
    Key(WXK_SPACE);
    Settle(5);
    Check(include->GetItemState(example) == 0 && tool.m_apFilterConditionsI.size() == 1, "Space again unticks it");
    Click(panel->GetButton(CFilter::ID_APPLY));
    Check(Rows(s) == EnvCount("ZD_COUNT_REFS") && Rows(s) < all,
          "Apply with \"Element: References\" shows xmllint's count of count(//Lemma[.//References]): " +
              std::to_string(Rows(s)));
    {
        // A user's script sees the applied filter: its text is the ticked row's label, and the entries
        // it passes are the filtered list's rows.
        zsScriptRun run;
        run.sName = L"filter.lua";
        run.bInteractive = false;
        std::wstring out;
        const int rc = zRunScriptText(
            run,
            L"function main() local f = g_pDoc:GetCurrentFilter(0) local sec = g_pDoc:GetDictionary():GetLanguage(0) "
            L"local n = 0 for i = 0, sec:GetNumEntries() - 1 do if f:Pass(sec:GetEntry(i)) then n = n + 1 end end "
            L"return f:GetFilterString() .. '|' .. n end",
            out);
        const std::wstring want = include->GetItemText(refs).ToStdWstring() + L"|" + std::to_wstring(Rows(s));
        Check(rc == zLUA_OK && out == want, "a script's GetCurrentFilter(0) reads the ticked row's label and passes "
                                            "the filtered list's rows: " + zToUTF8(out) + ", the panel: " + zToUTF8(want));
    }
    Check(panel->GetButton(CFilter::ID_UNAPPLY)->IsEnabled(), "Unapply is enabled while a filter is applied");
    Check(ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-panel.png"),
          "screenshot filter-panel.png kept");

    // Reset clears the ticks and both modes and switches the real-time check off; one exclusion
    // with exclude mode 0 still hides its entries.
    Click(panel->GetAutoCheck());
    Check(s->GetRealtimeFilterCheck(), "Auto-check is on before Reset");
    Click(panel->GetButton(CFilter::ID_RESET));
    Check(tool.m_apFilterConditionsI.empty() && include->GetItemState(refs) == 0, "Reset clears the ticks");
    Check(tool.m_nModeI == 0 && tool.m_nModeE == 0 && panel->GetModeI()->GetSelection() == 0 &&
              panel->GetModeE()->GetSelection() == 0,
          "Reset sets both modes to 0 and the panel shows it");
    Check(!s->GetRealtimeFilterCheck() && !panel->GetAutoCheck()->GetValue(),
          "Reset switches Auto-check off, its box too");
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
    // One line in the preview's error box per example of the selected entry.
    CHtmlProvider* view = s->GetPreviewView();
    const wxString rows = "String((document.body.innerText.match(/Filter auto-check condition match/g)||[]).length)";
    std::vector<zcNode*> examples;
    if (zcEntry* selected = s->GetSelectedEntry()) {
        std::vector<zcNode*> below;
        selected->GetAllDescendants(below);
        for (zcNode* n : below)
            if (n->GetElement() && std::wstring(n->GetElement()->GetName()) == L"Example")
                examples.push_back(n);
    }
    wxString shown;
    const bool listed = view && !examples.empty() && WaitFor([&] {
        shown = Script(view, rows);
        return !s->IsPreviewRefreshPending() && std::atoi(shown.c_str()) == static_cast<int>(examples.size());
    }, 600);
    Check(listed,
          "Auto-check lists \"Filter auto-check condition match\" once per example of the selected entry in the "
          "preview's error box: " + shown.ToStdString() + " of " + std::to_string(examples.size()));
    const wxString linked = wxString::Format("String(document.querySelectorAll('a[href=\"zedra://ELEMENT:%u/\"]').length)",
                                             examples.empty() ? 0u : static_cast<unsigned>(examples[0]->GetID()));
    Check(view && std::atoi(Script(view, linked).c_str()) > 0, "each line links to its example");
    Check(ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-autocheck-errorbox.png"),
          "screenshot filter-autocheck-errorbox.png kept");
    Click(panel->GetAutoCheck());
    Check(WaitFor([&] { return !s->IsPreviewRefreshPending() && Script(view, rows) == "0"; }, 600),
          "Auto-check off removes the lines");

    // Parser-match actions: a rules file of the user's rules folder searched through the
    // controller (its filter is applied), then the entry list's "Apply parser-match 'actions'" on
    // the filtered entries deletes every cross-reference list that follows a sense.
    {
        auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
        const std::wstring rulesFolder = zGetParserRulesFolder();
        zEnsureFolderTreeExists(rulesFolder);
        std::ofstream(zToUTF8(zPathCombineW(rulesFolder, L"discard-references.txt")))
            << "root=Sense,References\naction:References=discard\n";
        Check(zcInterfaceRegistry::ICallMethodInNamedInterface(
                  "controller", "FilterParserMatches",
                  {L"FindAllMatching", zDocumentToHandleText(g_pDoc), L"", L"discard-references.txt"}),
              "the controller runs the parser search of a rules file");
        zcFilter* rules = s->GetCurrentFilter();
        const int matched = Rows(s);
        std::vector<zcEntry*> listed;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (rules && rules->Pass(section->GetEntry(i), nullptr))
                listed.push_back(section->GetEntry(i));
        Check(rules && matched > 0 && matched == static_cast<int>(listed.size()) && matched < all,
              "its filter lists the entries with references after a sense: " + std::to_string(matched));
        const int references = CountElement(section, L"References");
        s->GetSectionCommands()->ICallMethod("ApplyActionToEntries", {L"ParserApplyActions", L"filtered"});
        Settle(5);
        bool changed = true;
        for (zcEntry* e : listed)
            changed &= e->HasChanged() && !rules->Pass(e, nullptr);
        Check(changed && CountElement(section, L"References") + matched <= references && g_pDoc->IsDirty(),
              "the actions delete those references and mark the entries changed: " +
                  std::to_string(references - CountElement(section, L"References")) + " deleted");
        Click(panel->GetButton(CFilter::ID_UNAPPLY));
    }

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

    CheckFixLinkListsItsCondition(frame, s, include);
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
        wxMicroSleep(30);  // sound sleep: a slow filter, so the Cancel click lands while it runs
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

    // Tag matches with the slow filter ticked: Cancel clicked halfway keeps what was tagged.
    if (!panel)
        return;
    auto tagging = std::make_unique<CSlowFilter>(total / 2);
    CSlowFilter* tagger = tagging.get();
    s->GetFilters()->AddTemporaryUserFilter(std::move(tagging));
    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    tool.Clear();
    tool.SelectFilterConditionI(tagger, true);
    panel->UpdateFilterControls();
    Click(panel->GetButton(CFilter::ID_TAG));
    std::vector<zcEntry*> tagged;
    s->GetTaggedEntries(tagged);
    std::fprintf(stderr, "INFO: Tag matches cancelled after %d entries, %d tagged\n", tagger->m_nClickedAt,
                 static_cast<int>(tagged.size()));
    Check(tagger->m_nClickedAt == total / 2 && tagger->m_nSeen < total,
          "Tag matches shows its progress dialog and a real click on Cancel stops it");
    Check(!tagged.empty() && static_cast<int>(tagged.size()) <= tagger->m_nSeen / 2,
          "the entries tagged before Cancel stay tagged, no more: " + std::to_string(tagged.size()));
}

/// The entry list's "Quick-filter: Current entry" (a command of the section window's menus) lists
/// the selected entry alone.
void CheckCurrentEntryQuickFilter(CSection* s, zcEntry* entry)
{
    s->SetSelectedEntry(entry, true);
    Settle(5);
    CommandFrom(s, 12268);
    Settle(5);
    Check(Rows(s) == 1 && s->GetCurrentFilter() && s->GetCurrentFilter()->Pass(entry, nullptr),
          "the entry list's \"Current entry\" quick filter lists the selected entry alone");
}

/// Walks the pop-up menu a click opens with the keys, as a person does: Down until the panel is
/// told the wanted item is highlighted, Right into a submenu, Return on the last item of `path`
/// (-1: the first item highlighted). Nothing is pressed before the menu is open: the key
/// simulator lets pending events run, and the click opening the menu inside this timer's own
/// call would leave the timer unable to fire in the menu's loop.
class CMenuWalker : public wxTimer
{
public:
    CMenuWalker(wxWindow* owner, std::vector<int> path) : m_pOwner(owner), m_aPath(std::move(path))
    {
        m_pOwner->Bind(wxEVT_MENU_HIGHLIGHT, &CMenuWalker::OnHighlight, this);
        m_pOwner->Bind(wxEVT_MENU_OPEN, &CMenuWalker::OnOpen, this);
        Start(150);
    }
    ~CMenuWalker() override
    {
        Stop();
        m_pOwner->Unbind(wxEVT_MENU_HIGHLIGHT, &CMenuWalker::OnHighlight, this);
        m_pOwner->Unbind(wxEVT_MENU_OPEN, &CMenuWalker::OnOpen, this);
    }
    void Notify() override
    {
        if (m_bDone || !m_bOpen || ++m_nTicks > 80)
            return;
        wxUIActionSimulator sim;
        const int want = m_aPath[m_nStep];
        if (m_nHighlighted != 0 && (want == -1 || m_nHighlighted == want)) {
            m_nHighlighted = 0;
            if (++m_nStep == m_aPath.size()) {
                m_bDone = true;
                sim.Char(WXK_RETURN);
            } else {
                sim.Char(WXK_RIGHT);
            }
            return;
        }
        sim.Char(WXK_DOWN);
    }
    bool m_bDone = false;

private:
    void OnHighlight(wxMenuEvent& event)
    {
        if (event.GetMenuId() != wxID_NONE)  // wxID_NONE: nothing highlighted any more
            m_nHighlighted = event.GetMenuId();
        event.Skip();
    }
    void OnOpen(wxMenuEvent& event)
    {
        m_bOpen = true;
        event.Skip();
    }
    bool m_bOpen = false;
    wxWindow* m_pOwner;
    std::vector<int> m_aPath;
    size_t m_nStep = 0;
    int m_nHighlighted = 0;
    int m_nTicks = 0;
};

/// Clicks the button and walks its pop-up menu; true when the item was chosen.
bool ChooseFromButtonMenu(CFilter* panel, int button, std::vector<int> path)
{
    CMenuWalker walker(panel, std::move(path));
    ClickCentre(panel->GetButton(button));
    for (int i = 0; i < 400 && !walker.m_bDone; ++i)
        Settle(1);
    Settle(10);
    return walker.m_bDone;
}

void WaitForAnswer(DialogDriver& driver)
{
    for (int i = 0; i < 300 && driver.m_aSeen.empty(); ++i)
        Settle(1);
    for (int i = 0; i < 300; ++i) {
        bool open = false;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal())
                open = true;
        if (!open)
            break;
        Settle(1);
    }
    Settle(5);
}

int CountElement(zcLanguage* section, const wchar_t* name)
{
    int n = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        std::vector<zcNode*> all;
        section->GetEntry(i)->GetAllDescendants(all);
        for (zcNode* node : all)
            if (node->GetElement() && std::wstring(node->GetElement()->GetName()) == name)
                ++n;
    }
    return n;
}

void CheckMenus(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    CFilter* panel = ShowPanel(frame, s);
    if (!panel || !panel->GetTreeI())
        return;
    zApp()->SetNoUserInteraction(false);
    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    wxTreeCtrl* include = panel->GetTreeI();

    // "'Incomplete' entries" by the keys: the two entries marked incomplete are listed.
    zcEntry* first = section->GetEntry(1);
    zcEntry* second = section->GetEntry(3);
    first->SetIncomplete(true);
    second->SetIncomplete(true);
    Check(ChooseFromButtonMenu(panel, CFilter::ID_QUICKFILTER, {CFilter::ID_QUICK + 0}),
          "a real click on Quick-filter opens its menu and the keys choose \"'Incomplete' entries\"");
    Check(Rows(s) == 2 && s->GetEntryList()->GetItemCount() == 2 && s->GetCurrentFilter() &&
              s->GetCurrentFilter()->Pass(first, nullptr) && s->GetCurrentFilter()->Pass(second, nullptr),
          "the quick filter lists exactly the two incomplete entries: " + std::to_string(Rows(s)));
    Check(tool.m_apFilterConditionsI.size() == 1 && tool.m_apFilterConditionsI[0] == s->GetCurrentFilter(),
          "the quick filter is the only ticked condition");
    CheckCurrentEntryQuickFilter(s, section->GetEntry(5));
    first->SetIncomplete(false);
    second->SetIncomplete(false);

    // Save the ticks under a typed name.
    Click(panel->GetButton(CFilter::ID_RESET));
    Click(panel->GetButton(CFilter::ID_UNAPPLY));
    const wxTreeItemId example = Row(include, "Element: Example");
    Check(example.IsOk() && ClickTickBox(include, example) && tool.m_apFilterConditionsI.size() == 1,
          "\"Element: Example\" is ticked by a click");
    zcFilter* exampleFilter = tool.m_apFilterConditionsI.empty() ? nullptr : tool.m_apFilterConditionsI[0];
    {
        DialogDriver driver([](wxDialog* d) {
            wxTextCtrl* text = nullptr;
            for (wxWindow* w : d->GetChildren())
                if (!text)
                    text = wxDynamicCast(w, wxTextCtrl);
            if (!text) {
                for (wxWindowList::compatibility_iterator n = d->GetChildren().GetFirst(); n; n = n->GetNext())
                    for (wxWindow* c : n->GetData()->GetChildren())
                        if (!text)
                            text = wxDynamicCast(c, wxTextCtrl);
            }
            if (text && text->GetValue() != "Examples & more") {
                FocusByClick(text, wxPoint(5, 5));
                text->SelectAll();
                Key(WXK_DELETE);
                XdoType("Examples & more", 20, 10);
                return;
            }
            ClickWindow(ButtonOf(d, wxID_OK));
        });
        Check(ChooseFromButtonMenu(panel, CFilter::ID_QUICKFILTER, {CFilter::ID_SAVE_FILTER}),
              "the keys choose \"Save filter condition selection\"");
        WaitForAnswer(driver);
        Check(!driver.m_aTexts.empty() && driver.m_aTexts[0].Contains("Enter name for saved set of filter conditions"),
              "the real name dialog asks for the name");
    }
    const std::wstring saved = zPathCombineW(CFilter::GetSavedFiltersFolder(), L"Examples & more.txt");
    std::wstring text;
    Check(zLoadFileIntoString(saved, text) && text.find(L"FilterConditionsI[0]:Root/") != std::wstring::npos &&
              text.find(L"/Element: Example\n") != std::wstring::npos,
          "the typed name is the saved file's name and it names the ticked condition");

    // Load it back after a reset.
    Click(panel->GetButton(CFilter::ID_RESET));
    Check(tool.m_apFilterConditionsI.empty(), "Reset clears the ticks");
    Check(ChooseFromButtonMenu(panel, CFilter::ID_QUICKFILTER, {CFilter::ID_LOAD_FILTER_MENU, CFilter::ID_SAVED_FILTER}),
          "\"Load saved filter\" lists the saved selection and the keys choose it");
    {
        std::unique_ptr<wxMenu> menu(panel->BuildQuickFiltersMenu());
        wxMenuItem* item = menu->FindItem(CFilter::ID_SAVED_FILTER);
        Check(item && item->GetItemLabelText() == "Examples  more", "the listed name has its mnemonic marker removed: " +
                                                                      (item ? item->GetItemLabelText().utf8_string() : std::string()));
    }
    Check(tool.m_apFilterConditionsI == std::vector<zcFilter*>{exampleFilter} && include->GetItemState(example) == 1 &&
              !s->GetCurrentFilter(),
          "loading ticks \"Element: Example\" again, not applied");

    // The visualization page: one box for the one ticked condition.
    Check(ChooseFromButtonMenu(panel, CFilter::ID_QUICKFILTER, {CFilter::ID_QUICK + 4}),
          "the keys choose \"Filter visualization (beta)\"");
    CHtmlProvider* page = g_pPopupHtml;
    const wxString boxes = "String(document.querySelectorAll('.htreenode').length)";
    Check(page && WaitFor([&] { return Script(page, boxes) == "1"; }, 600),
          "the visualization page shows one box per filter node: " + (page ? Script(page, boxes).utf8_string() : "-"));
    zClosePopup();
    Settle(5);
    // A combination: two include conditions ("any of") and one exclusion give one box per node of
    // the built tree (the "and", the "or", the negation and the three conditions).
    {
        const wxTreeItemId refs = Row(include, "Element: References");
        const wxTreeItemId senseE = Row(panel->GetTreeE(), "Element: Sense");
        Check(ClickTickBox(include, refs) && ClickTickBox(panel->GetTreeE(), senseE) &&
                  tool.m_apFilterConditionsI.size() == 2 && tool.m_apFilterConditionsE.size() == 1 && tool.m_nModeI == 1,
              "\"Element: References\" is ticked beside it and \"Element: Sense\" excluded");
        std::vector<zcFilter*> built;
        std::function<int(zcFilter*)> nodes = [&](zcFilter* f) {
            int n = f ? 1 : 0;
            for (zcFilter* operand : f ? f->m_apFilters : std::vector<zcFilter*>())
                n += nodes(operand);
            return n;
        };
        const int want = nodes(BuildFilterTree(tool, built));
        zDeleteBuiltFilters(built);
        Check(ChooseFromButtonMenu(panel, CFilter::ID_QUICKFILTER, {CFilter::ID_QUICK + 4}),
              "the keys choose \"Filter visualization (beta)\" again");
        page = g_pPopupHtml;
        wxString shown;
        const bool all = page && WaitFor([&] {
            shown = Script(page, boxes);
            return std::atoi(shown.c_str()) == want;
        }, 600);
        Check(all && want == 6, "the combination's page shows one box per filter node: " + shown.utf8_string() + " of " +
                                    std::to_string(want));
        if (page && g_pPopup)
            Check(ShotOfDisplay(g_pPopup, wxString::FromUTF8(Env("ZD_SHOTS")), "filter-visualization.png"),
                  "screenshot filter-visualization.png kept");
        zClosePopup();
        Settle(5);
        Click(panel->GetButton(CFilter::ID_RESET));
    }

    // "More filters", the depth filter: the depth typed into the real number dialog; the new user
    // filter is applied and lists the entries with a node that deep (none in the sample, while
    // the default depth 1 would list them all).
    {
        DialogDriver driver([](wxDialog* d) {
            wxSpinCtrl* spin = nullptr;
            for (wxWindow* w : d->GetChildren())
                if (!spin)
                    spin = wxDynamicCast(w, wxSpinCtrl);
            if (spin && spin->GetValue() != 4) {
                FocusByClick(spin, wxPoint(5, 5));
                Key('A', wxMOD_CONTROL);
                XdoType("4", 20, 10);
                Key(WXK_TAB);
                return;
            }
            ClickWindow(ButtonOf(d, wxID_OK));
        });
        Check(ChooseFromButtonMenu(panel, CFilter::ID_ADVANCED, {CFilter::ID_MORE_FILTERS_MENU, CFilter::ID_MORE_FILTERS}),
              "a click on Advanced and the keys choose \"More filters\", the depth filter");
        WaitForAnswer(driver);
        zcFilterNodeDepth deep(g_pDoc, 4);
        int want = 0;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            want += deep.Pass(section->GetEntry(i), nullptr);
        zcFilter* applied = s->GetCurrentFilter();
        Check(driver.m_aSeen.size() == 1 && applied && applied->GetFilterString() == deep.GetFilterString() &&
                  Rows(s) == want && want < section->GetNumEntries(),
              "the depth typed in the dialog filters the entries with a node that deep: " + std::to_string(Rows(s)) +
                  " of " + std::to_string(want));
        const zcTreeItem* users = s->GetFilterCatalogue().GetUserFiltersCategory();
        Check(users && users->GetNumChildren() > 0, "the depth filter is listed under \"User filters:\"");
        Click(panel->GetButton(CFilter::ID_UNAPPLY));
        Click(panel->GetButton(CFilter::ID_RESET));
    }

    // "Install custom user Lua element filter": the script chosen in the real file chooser (the
    // shell driver types the path) is copied into the user's element-query folder and listed by
    // the rebuilt catalogue.
    {
        const std::string work = Env("ZD_FILTER_WORK");
        const std::string script = work + "/long-senses.lua";
        std::ofstream(script) << "function main(node) return false end\n";
        auto luaRows = [&] {
            const wxTreeItemId category = Row(include, "Lua script filters:");
            return category.IsOk() ? include->GetChildrenCount(category, false) : 0;
        };
        const size_t before = luaRows();
        std::ofstream(work + "/answer.new") << script;
        std::rename((work + "/answer.new").c_str(), (work + "/answer").c_str());
        Check(ChooseFromButtonMenu(panel, CFilter::ID_ADVANCED, {CFilter::ID_LUA_FILTER + 1}),
              "a click on Advanced and the keys choose \"Install custom user Lua element filter\"");
        auto listed = [&] {
            const zcFilterCatalogue& c = s->GetFilterCatalogue();
            for (size_t i = 0; i < c.GetNumConditions(); ++i)
                if (c.GetFilter(i) && c.GetFilter(i)->GetFilterString() == L"long-senses")
                    return true;
            return false;
        };
        const std::wstring installed = zPathCombineW(
            zLuaFilterInstallFolder(zGetUserDocumentsFolder(), zApp()->GetAppName(), zeLuaFilterKind::ElementQuery),
            L"long-senses.lua");
        Check(WaitFor(listed, 600) && zFileExists(installed) && luaRows() == before + 1,
              "the chosen script is copied into the element-query folder and listed in F5");
        // The rebuilt catalogue holds new conditions: tick "Element: Example" again.
        ClickTickBox(include, Row(include, "Element: Example"));
        exampleFilter = tool.m_apFilterConditionsI.empty() ? nullptr : tool.m_apFilterConditionsI[0];
    }

    // Delete every Example node: No leaves them, Yes deletes them and marks their entries.
    const int examples = CountElement(section, L"Example");
    std::vector<zcEntry*> holders;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (exampleFilter && exampleFilter->Pass(section->GetEntry(i), nullptr))
            holders.push_back(section->GetEntry(i));
    Check(examples > 0 && !holders.empty(), "the sample has examples: " + std::to_string(examples));
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        Check(ChooseFromButtonMenu(panel, CFilter::ID_ADVANCED, {-1, CFilter::ID_FILTER_ACTION}),
              "a click on Advanced and the keys choose \"Delete ALL matching nodes\"");
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0].Contains("[No*]") && !driver.m_aTexts.empty() &&
                  driver.m_aTexts[0].Contains("Number of matching elements: " + std::to_string(examples)),
              "the action asks first, No the default, with the number of matches");
    }
    Check(CountElement(section, L"Example") == examples && !holders.front()->HasChanged(), "answered No, nothing changed");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); });
        ChooseFromButtonMenu(panel, CFilter::ID_ADVANCED, {-1, CFilter::ID_FILTER_ACTION});
        WaitForAnswer(driver);
    }
    bool allChanged = true;
    for (zcEntry* e : holders)
        allChanged &= e->HasChanged();
    Check(CountElement(section, L"Example") == 0 && allChanged && g_pDoc->IsDirty(),
          "answered Yes, every example is gone and its entry marked changed");
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    save.SetEventObject(frame);
    frame->ProcessWindowEvent(save);
    Settle(20);
    Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save saves the document");
    zApp()->SetNoUserInteraction(true);
}

void CheckReader(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(!s->GetFilterPanel(), "the reader has no filter panel, so no F5 menus");
    Check(!s->GetNotebook(), "the reader's section window has no tabs, so no F5 tab");
    // F5 pressed on the entry list opens nothing either.
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F5);
    Settle(20);
    Check(!s->GetFilterPanel() && !s->GetNotebook() && frame->IsShown(), "F5 pressed in the reader shows no filter panel");
    CheckCurrentEntryQuickFilter(s, section->GetEntry(2));
    section->GetEntry(4)->SetChanged(true, false);
    zcInterface* commands = s->GetSectionCommands();
    commands->ICallMethod("QuickFilterModified", {});
    Settle(5);
    Check(Rows(s) == 1 && s->GetCurrentFilter()->Pass(section->GetEntry(4), nullptr),
          "the reader's \"QuickFilterModified\" lists the one changed entry");
    const wxString before = s->GetCurrentFilter()->GetFilterString();
    commands->ICallMethod("QuickFilterSnapshots", {});
    Settle(5);
    Check(s->GetCurrentFilter() && s->GetCurrentFilter()->GetFilterString() == before,
          "the snapshot quick filter does not exist in the reader");
    const int examples = CountElement(section, L"Example");
    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    tool.Clear();
    for (size_t i = 0; i < s->GetFilterCatalogue().GetNumConditions(); ++i)
        if (s->GetFilterCatalogue().GetFilter(i)->GetFilterString() == L"Element: Example")
            tool.SelectFilterConditionI(s->GetFilterCatalogue().GetFilter(i), true);
    s->Do_Filter_Action(0);
    Settle(5);
    Check(tool.m_apFilterConditionsI.size() == 1 && examples > 0 && CountElement(section, L"Example") == examples &&
              !g_pDoc->IsDirty(),
          "a node action changes nothing in the reader");

    // Parser-match actions: the rules' search lists its entries, but applying the actions to them
    // changes nothing.
    const std::wstring rulesFolder = zGetParserRulesFolder();
    zEnsureFolderTreeExists(rulesFolder);
    std::ofstream(zToUTF8(zPathCombineW(rulesFolder, L"discard-references.txt")))
        << "root=Sense,References\naction:References=discard\n";
    zcInterfaceRegistry::ICallMethodInNamedInterface(
        "controller", "FilterParserMatches", {L"FindAllMatching", zDocumentToHandleText(g_pDoc), L"", L"discard-references.txt"});
    Settle(5);
    const int references = CountElement(section, L"References");
    Check(zGetParserAnalyzer() && references > 0, "the reader's parser search loads the rules");
    commands->ICallMethod("ApplyActionToEntries", {L"ParserApplyActions", L"all"});
    Settle(5);
    Check(CountElement(section, L"References") == references && !g_pDoc->IsDirty(),
          "the parser-match actions change nothing in the reader");
    section->GetEntry(4)->SetChanged(false, false);
}

void CheckReopened()
{
    CSection* s = Section(0);
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(section->GetNumEntries() > 0 && CountElement(section, L"Example") == 0,
          "opened again, the saved document has no example left");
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
        else if (scenario == "menus")
            CheckMenus(frame);
        else if (scenario == "reopened")
            CheckReopened();
        else if (scenario == "reader")
            CheckReader(frame);
        else
            Check(false, "a known scenario was named");
        if (g_pDoc)
            g_pDoc->ClearDirty();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CFilterScenarioApp)
