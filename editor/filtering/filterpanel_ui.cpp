/*
 * Runs the filter panel: it shows the catalogue's conditions twice, once to include and once to
 * exclude, and keeps the ticks in step with the filter tool model. Init creates the controls and
 * must come first; RebuildFilterConditionsListUI then fills the views, and UpdateFilterControls
 * copies the model's selection into them. User ticks travel the other way, through
 * DoItemStateToggle for trees or OnFields for check lists, into the model. Applying, tagging and
 * jumping are passed on to the section. Either the two trees or the two lists exist, and the
 * pointers of the other pair stay null.
 */
#include "editor/filtering/filterpanel_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

#include "Shared/localisation/translate.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filterlayout.h"
#include "editor/filtering/filtertool.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/filter/treeitem.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/interface.h"

namespace
{
/// Row texts are cut here; the filter keeps its whole text.
constexpr size_t kMaxRowText = 2000;

wxString RowText(const std::wstring& text)
{
    return wxString(text.size() > kMaxRowText ? text.substr(0, kMaxRowText) : text);
}

/// A 13 by 13 tick box: grey frame, light fill, a black tick when ticked.
wxBitmap TickBox(bool ticked)
{
    wxBitmap bitmap(13, 13);
    wxMemoryDC dc(bitmap);
    dc.SetBrush(wxBrush(wxColour(250, 250, 250)));
    dc.SetPen(wxPen(wxColour(128, 128, 128)));
    dc.DrawRectangle(0, 0, 13, 13);
    // The tick is two strokes of a pen 2 wide: down from (3,6) to (5,9), then up to (10,3).
    if (ticked) {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawLine(3, 6, 5, 9);
        dc.DrawLine(5, 9, 10, 3);
    }
    // The bitmap has to be released from the drawing context before it is handed out for use
    // elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Gives null for an invalid row and for a row without data, such as a root just made by AddRoot,
// so callers may pass any row they hold.
zcTreeItem* ItemOf(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    auto* data = row.IsOk() ? dynamic_cast<zcTreeItemData*>(tree->GetItemData(row)) : nullptr;
    return data ? data->m_pItem : nullptr;
}

// Node type 1 marks a filter condition, and the static_cast depends on that test. Category rows
// give null, which is how the tick code tells them apart.
zcFilter* FilterOf(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    zcTreeItem* item = ItemOf(tree, row);
    return item && item->GetNodeType() == 1 ? static_cast<zcTreeItem_FilterCondition*>(item)->GetFilter() : nullptr;
}
} // namespace

zcTreeItemData::zcTreeItemData(zcTreeItem* item) : m_pItem(item)
{
    wxASSERT_MSG(m_pItem != nullptr, "m_pItem!=NULL");
}

// The width the tree's rows under expanded parents take at their indentation, with room for its
// scroll bar; 0 for an empty tree.
static int ShownRowsWidth(wxTreeCtrl* tree)
{
    int width = 0;
    if (!tree || tree->IsEmpty())
        return width;
    // The walker calls itself for nested rows, which a plain auto lambda cannot do by name, hence
    // std::function.
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
             item = tree->GetNextChild(parent, cookie)) {
            wxRect r;
            // Rows without a rectangle on screen report false and are left out. The last argument
            // asks for the text's rectangle instead of the full row, whose width would follow the
            // window and not the condition.
            if (tree->GetBoundingRect(item, r, true)) {
                // GetRight names the last pixel inside, so 1 is added: a text at 20 that is 100
                // wide has its right at 119 and needs 120.
                int right = r.GetRight() + 1, y = 0;
                // Undoes sideways scrolling, so the needed width does not shrink as the user
                // scrolls. With the view moved 50 to the right, an edge seen at 70 counts as 120.
                tree->CalcUnscrolledPosition(right, 0, &right, &y);
                width = std::max(width, right);
            }
            if (tree->IsExpanded(item))
                walk(item);
        }
    };
    walk(tree->GetRootItem());
    // Zero stays zero, so an empty tree does not push the layout towards stacked views.
    return width ? width + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree) + 8 : 0;
}

// Key presses and double clicks in the trees are missing here because such events do not travel up
// to the parent window; Init binds them on the trees themselves.
wxBEGIN_EVENT_TABLE(CFilter, wxPanel)
    EVT_SIZE(CFilter::OnSize)
    EVT_RADIOBOX(CFilter::ID_MODE_I, CFilter::OnModeI)
    EVT_RADIOBOX(CFilter::ID_MODE_E, CFilter::OnModeE)
    EVT_BUTTON(CFilter::ID_APPLY, CFilter::OnApply)
    EVT_BUTTON(CFilter::ID_UNAPPLY, CFilter::OnUnapply)
    EVT_BUTTON(CFilter::ID_RESET, CFilter::OnReset)
    EVT_BUTTON(CFilter::ID_ADVANCED, CFilter::OnCommand)
    EVT_BUTTON(CFilter::ID_QUICKFILTER, CFilter::OnCommand)
    EVT_BUTTON(CFilter::ID_GOTO, CFilter::OnCommand)
    EVT_BUTTON(CFilter::ID_TAG, CFilter::OnCommand)
    EVT_BUTTON(CFilter::ID_UNTAG, CFilter::OnCommand)
    EVT_CHECKBOX(CFilter::ID_AUTOCHECK, CFilter::OnCommand)
    EVT_CHECKLISTBOX(CFilter::ID_LIST_I, CFilter::OnFieldsI)
    EVT_CHECKLISTBOX(CFilter::ID_LIST_E, CFilter::OnFieldsE)
    EVT_TREE_STATE_IMAGE_CLICK(CFilter::ID_TREE_I, CFilter::OnItemStateClick)
    EVT_TREE_STATE_IMAGE_CLICK(CFilter::ID_TREE_E, CFilter::OnItemStateClick)
    EVT_MENU_RANGE(CFilter::ID_FILTER_ACTION, CFilter::ID_SEARCH_QUICKSET_LAST, CFilter::OnMenuCommand)
wxEND_EVENT_TABLE()

CFilter::CFilter(zcFilterPanelHost* section, zcFilterTool* tool, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                 const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style), m_pFilterToolModel(tool), m_pSection(section)
{
    wxASSERT_MSG(m_pFilterToolModel != nullptr, "m_pFilterToolModel!=NULL");
}

// The map also holds the Auto-check box, which is no button, so its ID gives null just as an
// unknown ID does.
wxButton* CFilter::GetButton(int id) const
{
    const auto it = m_mapControls.find(id);
    return it == m_mapControls.end() ? nullptr : dynamic_cast<wxButton*>(it->second);
}

// Builds the controls once, after construction and before the views are filled. Size events and
// control updates that arrive earlier are turned away by null checks in OnSize and
// UpdateFilterControls.
void CFilter::Init()
{
    const wxString include(zTranslate("FILTER_INCLUDE")), exclude(zTranslate("FILTER_SUBTRACT"));
    // A choice's position is the mode number stored in the model, 0 to 3, and the tooltips below
    // follow the same order. Reordering one of these arrays means reordering the others and
    // checking FollowMode, which relies on 0 and 1.
    const wxString choicesI[] = {zTranslate("FILTER_ALL_ENTRIES"), zTranslate("FILTER_ANY_OF"),
                                 zTranslate("FILTER_ALL_OF"), "All on same node"};
    const wxString choicesE[] = {zTranslate("FILTER_NO_ENTRIES"), zTranslate("FILTER_ANY_OF"),
                                 zTranslate("FILTER_ALL_OF"), "All on same node"};
    m_pModeRadioI = new wxRadioBox(this, ID_MODE_I, include, wxDefaultPosition, wxDefaultSize, 4, choicesI, 1,
                                   wxRA_SPECIFY_COLS);
    m_pModeRadioE = new wxRadioBox(this, ID_MODE_E, exclude, wxDefaultPosition, wxDefaultSize, 4, choicesE, 1,
                                   wxRA_SPECIFY_COLS);
    static const wchar_t* const tipsI[] = {
        L"Automatically match all entries by default (tick one or more conditions below to find/show entries that match those conditions)",
        L"Match ENTRY if ANY of the ticked conditions below are present anywhere within the entry",
        L"Match ENTRY if ALL of the ticked conditions below are present anywhere within the entry",
        L"Match ENTRY if ALL of the ticked conditions below are present ON A SPECIFIC INDIVIDUAL ELEMENT simultaneously (i.e. find ELEMENTS that match ALL of the ticked conditions below) [Node intersection]"};
    static const wchar_t* const tipsE[] = {
        L"Hide no entries by default (tick one or more conditions below if you want to exclude entries that match those conditions)",
        L"Hide entries that contain ANY of the ticked conditions below (i.e. show entries that contain NONE of the ticked conditions below)",
        L"Hide entries that contain ALL of the ticked conditions below (i.e. show entries that do NOT contain ALL of the ticked conditions below)",
        L"Hide entries in which we match any ELEMENTS for which ALL of the ticked conditions below are present on that element [Node intersection]"};
    for (unsigned i = 0; i < 4; ++i) {
        m_pModeRadioI->SetItemToolTip(i, tipsI[i]);
        m_pModeRadioE->SetItemToolTip(i, tipsE[i]);
    }

    // This setting decides which pair of views exists, and later code reads it again when filling
    // them. Changing it after Init would leave the existing views empty at the next rebuild.
    if (m_pFilterToolModel->m_bUseFilterSelectTree) {
        // The root row is hidden because it only holds the others together. Multiple selection
        // lets the space bar tick several rows at once.
        const long treeStyle = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT |
                               wxTR_FULL_ROW_HIGHLIGHT | wxTR_MULTIPLE;
        m_pFilterTreeI = new wxTreeCtrl(this, ID_TREE_I, wxDefaultPosition, wxDefaultSize, treeStyle);
        m_pFilterTreeE = new wxTreeCtrl(this, ID_TREE_E, wxDefaultPosition, wxDefaultSize, treeStyle);
        for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE}) {
            tree->Bind(wxEVT_KEY_DOWN, &CFilter::TreeOnChar, this);
            tree->Bind(wxEVT_LEFT_DCLICK, &CFilter::TreeOnMouseDoubleClick, this);
        }
    } else {
        m_pFilterFieldsI = new wxCheckListBox(this, ID_LIST_I);
        m_pFilterFieldsE = new wxCheckListBox(this, ID_LIST_E);
    }

    m_pApply = new wxButton(this, ID_APPLY, zTranslate("FILTER_APPLY"));
    m_pUnapply = new wxButton(this, ID_UNAPPLY, zTranslate("FILTER_UNAPPLY"));
    m_pReset = new wxButton(this, ID_RESET, zTranslate("FILTER_RESET"));
    m_pAdvanced = new wxButton(this, ID_ADVANCED, "Advanced");
    m_pAutoCheck = new wxCheckBox(this, ID_AUTOCHECK, "Auto-check");
    m_pAutoCheck->SetValue(m_pSection && m_pSection->GetRealtimeFilterCheck());
    m_pQuickFilter = new wxButton(this, ID_QUICKFILTER, "Quick-filter >>");
    m_pGoToNext = new wxButton(this, ID_GOTO, "Go to next");
    m_pTagMatches = new wxButton(this, ID_TAG, "Tag matches");
    m_pUntagMatches = new wxButton(this, ID_UNTAG, "Untag matches");
    m_mapControls = {{ID_APPLY, m_pApply},       {ID_UNAPPLY, m_pUnapply},       {ID_RESET, m_pReset},
                     {ID_ADVANCED, m_pAdvanced}, {ID_AUTOCHECK, m_pAutoCheck},   {ID_QUICKFILTER, m_pQuickFilter},
                     {ID_GOTO, m_pGoToNext},     {ID_TAG, m_pTagMatches},        {ID_UNTAG, m_pUntagMatches}};

    // These buttons wait for UpdateFilterControls, which enables them again, with Unapply
    // depending on whether a filter is applied. Reset and Quick-filter are usable from the start.
    m_pApply->Disable();
    m_pUnapply->Disable();
    for (wxButton* b : {m_pAdvanced, m_pGoToNext, m_pTagMatches, m_pUntagMatches})
        b->Disable();

    zApplyButtonImages({{ID_APPLY, L"Filter.png"},
                        {ID_UNAPPLY, L"Unapply.png"},
                        {ID_RESET, L"Reset.png"},
                        {ID_ADVANCED, L"Caution.png"},
                        {ID_GOTO, L"FindNext.png"},
                        {ID_TAG, L"Tag.png"},
                        {ID_UNTAG, L"ClearTags.png"}},
                       m_mapControls);

    // The short names link each control to its help text: the call at the end of Init matches the
    // two maps by name, so a name must be spelled the same in both.
    const std::pair<const wchar_t*, wxWindow*> named[] = {
        {L"apply", m_pApply},     {L"unapply", m_pUnapply},       {L"reset", m_pReset},
        {L"goto", m_pGoToNext},   {L"tag", m_pTagMatches},        {L"untag", m_pUntagMatches},
        {L"advanced", m_pAdvanced}, {L"quickfilter", m_pQuickFilter}, {L"autocheck", m_pAutoCheck}};
    for (const auto& [name, control] : named)
        m_ControlMap.Add(name, control);
    m_mapHelpTexts = {
        {L"apply", L"Apply the selected conditions as a filter"},
        {L"unapply", L"Unapply the currently selected filter, if any (but doesn't clear selected conditions)"},
        {L"reset", L"Clear the currently selected conditions (but doesn't unapply currently applied filter, if any)"},
        {L"goto", L"Jump to the next entry or element matching the currently selected conditions (whether applied as filter or not)"},
        {L"tag", L"Tag all entries that match the currently selected conditions (whether applied as filter or not)"},
        {L"untag", L"Untag all entries that match the currently selected conditions (whether applied as filter or not)"},
        {L"advanced", L"Apply an 'action' to all elements/nodes that match the currently selected conditions (whether applied as filter or not)"},
        {L"quickfilter", L"Some convenient 'instant filters', or save or reload the set of selected conditions (whether applied as filter or not)"},
        {L"autocheck", L"If ticked, the currently selected filter conditions will be applied as a 'real-time error check' in the Preview Area for the selected entry"}};

    // Opening or closing a category changes the widest visible row and may switch the layout. The
    // event is skipped so that the tree still handles it, and the resize is posted with CallAfter
    // so that it measures the rows after the change.
    if (m_pFilterTreeI) {
        for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE})
            for (const auto& type : {wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSED})
                tree->Bind(type, [this](wxTreeEvent& event) {
                    event.Skip();
                    CallAfter([this] { SendSizeEvent(); });
                });
        for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE}) {
            tree->AddRoot("Root");
            // The order of the images gives the row states their meaning: 0 is the empty box and 1
            // the ticked one. AssignStateImageList makes the tree the owner of the list, so each
            // tree gets its own and neither is deleted here.
            auto* states = new wxImageList(13, 13);
            states->Add(TickBox(false));
            states->Add(TickBox(true));
            tree->AssignStateImageList(states);
        }
    }
    zApplyControlTooltipsByName(m_ControlMap, m_mapHelpTexts);
}

// Measures the controls, lets zLayoutFilterPanel do the arithmetic and then moves everything. It
// is also run through SendSizeEvent when the rows change while the window's size does not.
void CFilter::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A size event can arrive before Init has made the controls.
    if (!m_pApply)
        return;
    // The buttons share one size, the largest best width and height among them. Best sizes of 90
    // by 25 and 120 by 23 give 120 by 25.
    int bw = 0, bh = 0;
    for (wxControl* c : {static_cast<wxControl*>(m_pApply), static_cast<wxControl*>(m_pUnapply),
                         static_cast<wxControl*>(m_pReset), static_cast<wxControl*>(m_pAdvanced),
                         static_cast<wxControl*>(m_pQuickFilter), static_cast<wxControl*>(m_pGoToNext),
                         static_cast<wxControl*>(m_pTagMatches), static_cast<wxControl*>(m_pUntagMatches)}) {
        const wxSize best = c->GetBestSize();
        bw = std::max(bw, best.x);
        bh = std::max(bh, best.y);
    }
    // The taller mode box sets the height for both, so the two views start on the same line when
    // side by side.
    const int rh = std::max(m_pModeRadioI->GetBestSize().y, m_pModeRadioE->GetBestSize().y);
    const wxSize size = GetClientSize();
    // The widest condition either view shows (its rows under expanded parents).
    int viewWidth = 0;
    // A list keeps its best size once computed, so the stored value is dropped first; otherwise
    // rows added since then would not count.
    for (wxCheckListBox* list : {m_pFilterFieldsI, m_pFilterFieldsE})
        if (list) {
            list->InvalidateBestSize();
            viewWidth = std::max(viewWidth, list->GetBestSize().x);
        }
    for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE})
        viewWidth = std::max(viewWidth, ShownRowsWidth(tree));
    const zsFilterPanelLayout l = zLayoutFilterPanel(size.x, size.y, bw, bh, rh, viewWidth);
    auto place = [](wxWindow* w, const zsWindowRect& r) {
        if (w)
            w->SetSize(r.x, r.y, r.width, r.height);
    };
    place(m_pApply, l.apply);
    place(m_pUnapply, l.unapply);
    place(m_pReset, l.reset);
    place(m_pAdvanced, l.advanced);
    place(m_pAutoCheck, l.autoCheck);
    place(m_pQuickFilter, l.quickFilter);
    place(m_pGoToNext, l.goToNext);
    place(m_pTagMatches, l.tagMatches);
    place(m_pUntagMatches, l.untagMatches);
    // The mode boxes and views go where the layout says, whichever kind of view was created; the
    // unused kind is null and takes no part.
    place(m_pModeRadioI, l.modeI);
    place(m_pModeRadioE, l.modeE);
    place(m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI, l.viewI);
    place(m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE, l.viewE);
}

void CFilter::OnModeI(wxCommandEvent& event)
{
    // The event's number is the index of the choice, which is the mode itself. Nothing is filtered
    // until the user applies.
    m_pFilterToolModel->m_nModeI = event.GetInt();
}

void CFilter::OnModeE(wxCommandEvent& event)
{
    m_pFilterToolModel->m_nModeE = event.GetInt();
}

void CFilter::OnApply(wxCommandEvent&)
{
    moLog("OnApply");
    zcStopWatch watch;
    m_pSection->ApplyFilter();
    moLogN("FILTER:");
    moLog("ApplyFilter: Took %d ms", static_cast<int>(watch.GetTime()));
}

void CFilter::OnUnapply(wxCommandEvent&)
{
    moLog("OnUnapply");
    // Without an applied filter there is nothing to remove, so the section is not asked and no
    // busy cursor appears.
    if (!m_pSection->GetCurrentFilter()) {
        moLog("OnUnapply: no current filter");
        return;
    }
    wxBusyCursor busy;
    m_pSection->RemoveCurrentFilter();
}

void CFilter::OnReset(wxCommandEvent&)
{
    moLog("OnReset");
    m_pSection->DoResetFilter();
}

// One handler serves the buttons and the box that need no logic of their own; the ID picks the
// call.
void CFilter::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_ADVANCED: ShowAdvancedMenu(); break;
    case ID_QUICKFILTER: ShowQuickFiltersMenu(); break;
    case ID_AUTOCHECK:
        moLog("CSection::SetRealtimeFilterCheck");
        m_pSection->SetRealtimeFilterCheck(m_pAutoCheck->GetValue(), true);
        break;
    case ID_GOTO: m_pSection->Filter_Goto(); break;
    // The argument means untag: false sets the tags and true, in the next case, clears them.
    case ID_TAG: m_pSection->Filter_Tag(false); break;
    case ID_UNTAG: m_pSection->Filter_Tag(true); break;
    default: break;
    }
}

// Empties both views and fills them again from the catalogue. Ticks are not restored here, so
// UpdateFilterControls has to follow if the model holds a selection.
void CFilter::RebuildFilterConditionsListUI()
{
    zcDebugInfo cleared("CFilter::FiltersCleared");
    if (m_pFilterFieldsI) {
        m_pFilterFieldsI->Clear();
        m_pFilterFieldsE->Clear();
    }
    for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE})
        if (tree) {
            tree->Freeze();
            tree->DeleteAllItems();
            // DeleteAllItems takes the root with it, and the build below needs a root row to start
            // from.
            tree->AddRoot("Root");
            tree->Thaw();
        }
    // Unset parents tell BuildFilterSelectionTreeView that its next item belongs on the root row.
    // The old row IDs are also dead after the deletion.
    m_idParentI = m_idParentE = wxTreeItemId();
    // Freezing holds back repainting while rows are added one by one. Each window frozen here is
    // thawed once further down, and an early return between the two would leave it blank.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pFilterTreeI), static_cast<wxWindow*>(m_pFilterTreeE),
                        static_cast<wxWindow*>(m_pFilterFieldsI), static_cast<wxWindow*>(m_pFilterFieldsE)})
        if (w)
            w->Freeze();
    const zcFilterCatalogue& catalogue = m_pSection->GetFilterCatalogue();
    if (!m_pFilterToolModel->m_bUseFilterSelectTree) {
        // A counter instead of a flag lets such stretches nest; OnFields ignores events while it
        // is above 0.
        ++m_nSuppressFieldEvents;
        // Conditions are added in catalogue order, because OnFields and UpdateFilterControls use a
        // row's number as the condition's index. Skipping one here would shift the rows after it.
        // Depth is shown with four spaces a level, so level 2 starts after eight.
        for (size_t i = 0; i < catalogue.GetNumConditions(); ++i)
            AppendFilterListItem(static_cast<int>(i), wxString(std::wstring(catalogue.GetLevel(i) * 4, L' ')) +
                                                          RowText(catalogue.GetFilter(i)->GetFilterString()));
        --m_nSuppressFieldEvents;
    } else if (catalogue.GetRootItem()) {
        BuildFilterSelectionTreeView(catalogue.GetRootItem());
    }
    for (wxCheckListBox* list : {m_pFilterFieldsI, m_pFilterFieldsE})
        if (list)
            list->Thaw();
    for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE})
        if (tree) {
            // Rows are expanded before the thaw, so the tree is painted once in its final shape.
            ExpandFilterTreeItems(tree, tree->GetRootItem());
            tree->Thaw();
        }
    // Wider conditions may take the views one above the other.
    CallAfter([this] { SendSizeEvent(); });
}

// Adds one catalogue item to both trees and then its children, recursively. The parent rows are
// passed in the two members, not as arguments: unset parents place the item on the root row, set
// ones append it below them.
void CFilter::BuildFilterSelectionTreeView(zcTreeItem* item)
{
    if (!m_pFilterTreeI || !m_pFilterTreeE || !item)
        return;
    wxTreeItemId rowI, rowE;
    if (m_idParentI.IsOk() && m_idParentE.IsOk()) {
        wxString text;
        if (item->GetNodeType() != 0) {
            // A condition without a filter gets no row, and whatever lies below it is left out
            // too.
            zcFilter* filter = static_cast<zcTreeItem_FilterCondition*>(item)->GetFilter();
            if (!filter)
                return;
            text = RowText(filter->GetFilterString());
        } else {
            text = RowText(static_cast<zcTreeItem_Category*>(item)->GetName());
        }
        rowI = m_pFilterTreeI->AppendItem(m_idParentI, text);
        rowE = m_pFilterTreeE->AppendItem(m_idParentE, text);
        // Setting state 0 is what gives a condition its empty tick box. Categories get no state,
        // so they show no box, and are set in bold instead.
        if (item->GetNodeType() != 0) {
            m_pFilterTreeI->SetItemState(rowI, 0);
            m_pFilterTreeE->SetItemState(rowE, 0);
        } else {
            m_pFilterTreeI->SetItemBold(rowI);
            m_pFilterTreeE->SetItemBold(rowE);
        }
    } else {
        rowI = m_pFilterTreeI->GetRootItem();
        rowE = m_pFilterTreeE->GetRootItem();
    }
    // A tree deletes its rows' data itself, so each tree needs its own object; sharing one would
    // delete it twice. Both objects point to the same catalogue item.
    m_pFilterTreeI->SetItemData(rowI, new zcTreeItemData(item));
    m_pFilterTreeE->SetItemData(rowE, new zcTreeItemData(item));
    if (item->GetNumChildren() > 0) {
        // The parents are saved and put back around the children. If category A has children and B
        // follows it, B would otherwise be hung below A.
        const wxTreeItemId savedI = m_idParentI, savedE = m_idParentE;
        m_idParentI = rowI;
        m_idParentE = rowE;
        for (size_t i = 0; i < item->GetNumChildren(); ++i)
            BuildFilterSelectionTreeView(item->GetChild(i));
        m_idParentI = savedI;
        m_idParentE = savedE;
    }
}

// Shows a filter added after the last rebuild without building everything again. In list form it
// goes on the end, which fits the row numbering only if the item is also the last condition in the
// catalogue.
void CFilter::AddUserFilterToSelectionTree(zcTreeItem_FilterCondition* item)
{
    const zcFilterCatalogue& catalogue = m_pSection->GetFilterCatalogue();
    if (!item)
        return;
    if (!m_pFilterToolModel->m_bUseFilterSelectTree) {
        AppendFilterListItem(item->GetNumber(), "*  " + RowText(item->GetFilter()->GetFilterString()));
        return;
    }
    zcTreeItem* category = catalogue.GetUserFiltersCategory();
    if (!m_pFilterTreeI || !m_pFilterTreeE || !category)
        return;
    // Both rows are looked up before either tree is changed, so the two trees gain the row
    // together or not at all.
    const wxTreeItemId rowI = FindTreeNodeByItemData(m_pFilterTreeI, m_pFilterTreeI->GetRootItem(), category);
    const wxTreeItemId rowE = FindTreeNodeByItemData(m_pFilterTreeE, m_pFilterTreeE->GetRootItem(), category);
    if (!rowI.IsOk() || !rowE.IsOk())
        return;
    m_idParentI = rowI;
    m_idParentE = rowE;
    BuildFilterSelectionTreeView(item);
    // Cleared again so that the next full build starts at the root and not below this category.
    m_idParentI = m_idParentE = wxTreeItemId();
    // Opens the category so that the new condition can be seen straight away.
    m_pFilterTreeI->Expand(rowI);
    m_pFilterTreeE->Expand(rowE);
}

// The number is not used; the text is added at the end of both lists, which keeps their rows
// aligned.
void CFilter::AppendFilterListItem(int, const wxString& text)
{
    for (wxCheckListBox* list : {m_pFilterFieldsI, m_pFilterFieldsE})
        if (list)
            list->Append(text);
}

// Searches depth first and returns the first row that carries the item, or an invalid ID if none
// does. The item must not be null, since a row without data would count as a match for it.
wxTreeItemId FindTreeNodeByItemData(wxTreeCtrl* tree, const wxTreeItemId& start, const zcTreeItem* item)
{
    if (!tree || !start.IsOk())
        return start;
    if (ItemOf(tree, start) == item)
        return start;
    // The cookie holds the position among one row's children, so each level of the recursion needs
    // its own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(start, cookie); child.IsOk(); child = tree->GetNextChild(start, cookie)) {
        const wxTreeItemId found = FindTreeNodeByItemData(tree, child, item);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

void CFilter::ExpandFilterTreeItems(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(row, cookie); child.IsOk(); child = tree->GetNextChild(row, cookie)) {
        if (!tree->ItemHasChildren(child))
            continue;
        zcTreeItem* item = ItemOf(tree, child);
        // Flag 1 keeps a category closed at first. The walk still goes into it, so its
        // subcategories are already open when the user expands it.
        const bool collapsed = item && item->GetNodeType() == 0 && static_cast<zcTreeItem_Category*>(item)->GetFlag() == 1;
        if (!collapsed)
            tree->Expand(child);
        ExpandFilterTreeItems(tree, child);
    }
}

// Mode 0 stands for all entries on the include side and none on the exclude side, so a first tick
// moves that side on to mode 1, any of the ticked conditions. Modes 1 to 3 are left alone, and
// removing the last tick does not return the mode to 0.
void CFilter::FollowMode(bool include)
{
    zcFilterTool& tool = *m_pFilterToolModel;
    if (include && !tool.m_apFilterConditionsI.empty() && tool.m_nModeI == 0) {
        // SetSelection sends no event, so OnModeI will not run and the model has to be set here as
        // well.
        tool.m_nModeI = 1;
        m_pModeRadioI->SetSelection(1);
    } else if (!include && !tool.m_apFilterConditionsE.empty() && tool.m_nModeE == 0) {
        tool.m_nModeE = 1;
        m_pModeRadioE->SetSelection(1);
    }
}

// Turns one tick round in the view, then in the model, then adjusts the mode and the counts. The
// mode step must follow the model change, because it looks at the selection just made.
void CFilter::DoItemStateToggle(wxTreeCtrl* tree, const wxTreeItemId& row)
{
    if (!tree || !row.IsOk())
        return;
    zcFilter* filter = FilterOf(tree, row);
    if (filter) {
        // The value is the new state: a row at 0 is about to be ticked, a row at 1 to be cleared.
        const bool ticked = tree->GetItemState(row) == 0;
        tree->SetItemState(row, ticked ? 1 : 0);
        const bool include = tree == m_pFilterTreeI;
        if (include)
            m_pFilterToolModel->SelectFilterConditionI(filter, ticked);
        else
            m_pFilterToolModel->SelectFilterConditionE(filter, ticked);
        FollowMode(include);
    }
    UpdateSelectedFilterInfo();
}

// Carries the selection from the model to the rows, the reverse of DoItemStateToggle. Filters are
// compared by address, so the set must hold the same objects as the catalogue behind the rows.
void CFilter::UpdateTreeItemStates(wxTreeCtrl* tree, const wxTreeItemId& row, const std::vector<zcFilter*>& set)
{
    if (!tree || !row.IsOk())
        return;
    if (zcFilter* filter = FilterOf(tree, row))
        tree->SetItemState(row, std::find(set.begin(), set.end(), filter) != set.end() ? 1 : 0);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(row, cookie); child.IsOk(); child = tree->GetNextChild(row, cookie))
        UpdateTreeItemStates(tree, child, set);
}

void CFilter::OnItemStateClick(wxTreeEvent& event)
{
    if (!m_pFilterToolModel->m_bUseFilterSelectTree)
        return;
    // Both trees share this handler, and the sender's ID tells which side was clicked.
    DoItemStateToggle(event.GetId() == ID_TREE_I ? m_pFilterTreeI : m_pFilterTreeE, event.GetItem());
}

void CFilter::TreeOnChar(wxKeyEvent& event)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
    // Space with a modifier key is left to the tree.
    if (tree && event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers()) {
        wxArrayTreeItemIds rows;
        tree->GetSelections(rows);
        // Each selected row flips by itself: with one ticked and one clear, the two swap instead
        // of ending up alike.
        for (const wxTreeItemId row : rows)
            DoItemStateToggle(tree, row);
        if (rows.empty())
            UpdateSelectedFilterInfo();
        // Space also selects in the toolkit's tree; the tick is the only effect wanted.
        return;
    }
    event.Skip();
}

void CFilter::TreeOnMouseDoubleClick(wxMouseEvent& event)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
    if (!tree)
        return;
    int flags = 0;
    // A double click below the last row hits nothing and is ignored. On a category row the call
    // leaves the ticks alone and refreshes the counts.
    const wxTreeItemId row = tree->HitTest(event.GetPosition(), flags);
    if (row.IsOk())
        DoItemStateToggle(tree, row);
}

// The check list's counterpart of DoItemStateToggle, shared by both sides. The row number doubles
// as the catalogue index, which holds because the rows were added in that order.
void CFilter::OnFields(wxCommandEvent& event, bool include)
{
    if (m_nSuppressFieldEvents > 0)
        return;
    const int number = event.GetInt();
    // A negative number would turn into a huge index when cast to size_t, so it is raised to 0
    // first.
    zcFilter* filter = m_pSection->GetFilterCatalogue().GetFilter(static_cast<size_t>(std::max(number, 0)));
    if (!filter)
        return;
    wxCheckListBox* list = include ? m_pFilterFieldsI : m_pFilterFieldsE;
    // The list has already changed its box when the event arrives, so the new state is read here,
    // whereas the tree code has to set it.
    const bool ticked = list->IsChecked(static_cast<unsigned>(number));
    if (include)
        m_pFilterToolModel->SelectFilterConditionI(filter, ticked);
    else
        m_pFilterToolModel->SelectFilterConditionE(filter, ticked);
    FollowMode(include);
    UpdateSelectedFilterInfo();
}

void CFilter::OnFieldsI(wxCommandEvent& event)
{
    OnFields(event, true);
}

void CFilter::OnFieldsE(wxCommandEvent& event)
{
    OnFields(event, false);
}

// Brings every control in line with the model, for use after the selection changes by other means
// than a click, as when a saved filter is loaded. Before Init it does nothing.
void CFilter::UpdateFilterControls()
{
    if (!m_pModeRadioI)
        return;
    UpdateSelectedFilterInfo();
    const zcFilterTool& tool = *m_pFilterToolModel;
    const zcFilterCatalogue& catalogue = m_pSection->GetFilterCatalogue();
    if (m_pFilterFieldsI) {
        m_pFilterFieldsI->Freeze();
        m_pFilterFieldsE->Freeze();
        // Ticks set by code must not come back through OnFields as if the user had made them.
        ++m_nSuppressFieldEvents;
        wxASSERT(m_pFilterFieldsI->GetCount() == m_pFilterFieldsE->GetCount());
        for (unsigned i = 0; i < m_pFilterFieldsI->GetCount(); ++i) {
            zcFilter* filter = catalogue.GetFilter(i);
            m_pFilterFieldsI->Check(i, filter && tool.IsSelectedI(filter));
            m_pFilterFieldsE->Check(i, filter && tool.IsSelectedE(filter));
        }
        --m_nSuppressFieldEvents;
        m_pFilterFieldsI->Thaw();
        m_pFilterFieldsE->Thaw();
    }
    // The radio box has just four choices, so a mode outside them is shown as the nearest: 5
    // appears as 3.
    m_pModeRadioI->SetSelection(std::clamp(tool.m_nModeI, 0, 3));
    m_pModeRadioE->SetSelection(std::clamp(tool.m_nModeE, 0, 3));
    for (wxTreeCtrl* tree : {m_pFilterTreeI, m_pFilterTreeE})
        if (tree) {
            tree->Freeze();
            // Each tree gets its own side's selection, so the same condition can be ticked in one
            // and clear in the other.
            UpdateTreeItemStates(tree, tree->GetRootItem(),
                                 tree == m_pFilterTreeI ? tool.m_apFilterConditionsI : tool.m_apFilterConditionsE);
            tree->Thaw();
        }
    for (wxButton* b : {m_pApply, m_pAdvanced, m_pGoToNext, m_pTagMatches, m_pUntagMatches, m_pReset})
        if (b)
            b->Enable();
    // Unapply depends on an applied filter, not on ticks: it can be available with nothing ticked,
    // and greyed with many.
    m_pUnapply->Enable(m_pSection->GetCurrentFilter() != nullptr);
}

// Puts the number of ticked conditions before each mode box's title, so three ticks show as [3]
// and none shows the bare title. The same counts go to the status bar.
void CFilter::UpdateSelectedFilterInfo()
{
    if (!m_pFilterToolModel || !m_pModeRadioI)
        return;
    const std::wstring include = zTranslate("FILTER_INCLUDE"), exclude = zTranslate("FILTER_SUBTRACT");
    const size_t nI = m_pFilterToolModel->m_apFilterConditionsI.size();
    const size_t nE = m_pFilterToolModel->m_apFilterConditionsE.size();
    m_pModeRadioI->SetLabel(nI ? wxString::Format("[%d] %s", static_cast<int>(nI), include) : wxString(include));
    m_pModeRadioE->SetLabel(nE ? wxString::Format("[%d] %s", static_cast<int>(nE), exclude) : wxString(exclude));
    const wxString status = wxString::Format("%s %d condition(s) selected, %s %d condition(s) selected", include,
                                             static_cast<int>(nI), exclude, static_cast<int>(nE));
    // The frame is reached by its registered name, so the panel needs no pointer to it.
    zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {status.ToStdWstring()});
}
