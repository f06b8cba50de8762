/*
 * Shows list-valued attributes of nodes side by side, each as a caption over a check list, in a
 * panel that scrolls horizontally. SetColumns takes the plans, reuses or creates the controls and
 * fills them from the attribute values, then LayoutColumns places them. A user's tick goes through
 * OnCheckLists into the edit function and is reported to the m_fnEdited callback, or taken back
 * when the edit is refused. Plans hold plain node pointers, so CheckForRemovedNodeControls must
 * run while removed nodes still exist, to cut their columns off.
 */
#include "editor/entry/listpanel_ui.h"

#include <wx/checklst.h>
#include <wx/stattext.h>

#include <algorithm>

#include "editor/entry/attributeedits.h"
#include "editor/entry/attributepanel_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace
{
// Column i's check list has the id kFirstListID + i, which OnCheckLists turns back into the column
// index.
constexpr int kFirstListID = 10606;
constexpr int kCaptionHeight = 22;

// Null when the plan has no node, the node is no element or the attribute is not found; callers
// then treat the column as having no list.
zcAttribute* AttributeOf(const zsF2ColumnPlan& plan)
{
    zcElement* elem = plan.m_pNode ? plan.m_pNode->GetElement() : nullptr;
    return elem ? elem->FindAttributeByID(plan.m_nAttrID) : nullptr;
}
} // namespace

CAttributes2::CAttributes2(wxWindow* parent, wxWindowID id)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxTAB_TRAVERSAL)
{
    SetScrollRate(10, 0);
    const wxEventTypeTag<wxScrollWinEvent> scrolls[] = {
        wxEVT_SCROLLWIN_TOP,      wxEVT_SCROLLWIN_BOTTOM,   wxEVT_SCROLLWIN_LINEUP,     wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP,   wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};
    for (const auto& type : scrolls)
        Bind(type, &CAttributes2::OnScroll, this);
    Bind(wxEVT_SIZE, &CAttributes2::OnSize, this);
}

CAttributes2::~CAttributes2()
{
    DestroyColumns();
}

// A third of the panel, or a seventh in the wide layout, kept within 80 to 160 pixels. A 600 pixel
// panel gives 160 normally (200 capped) and 85 when wide; at 300 the wide layout gives 80 (42
// raised).
int CAttributes2::ColumnWidthFor(int panelWidth, bool wideTools)
{
    return std::max(80, std::min(panelWidth / (wideTools ? 7 : 3), 160));
}

void CAttributes2::SetWideToolsLayout(bool wide)
{
    if (wide == m_bWideTools)
        return;
    m_bWideTools = wide;
    m_nColumnWidth = ColumnWidthFor(GetClientSize().GetWidth(), m_bWideTools);
    LayoutColumns();
}

void CAttributes2::DestroyColumns()
{
    for (Column& c : m_aColumns) {
        c.m_pCaption->Destroy();
        c.m_pList->Destroy();
    }
    m_aColumns.clear();
}

wxCheckListBox* CAttributes2::GetCheckList(size_t i) const
{
    return i < m_aColumns.size() ? m_aColumns[i].m_pList : nullptr;
}

wxStaticText* CAttributes2::GetCaption(size_t i) const
{
    return i < m_aColumns.size() ? m_aColumns[i].m_pCaption : nullptr;
}

// Unlike the two getters above, an index past the end throws std::out_of_range.
const zsF2ColumnPlan& CAttributes2::GetColumnPlan(size_t i) const
{
    return m_aColumns.at(i).m_Plan;
}

void CAttributes2::SetColumns(zcDocument* doc, const std::vector<zsF2ColumnPlan>& columns)
{
    m_pDoc = doc;
    Freeze();
    // The columns there are show the new plans; only those past their number are made, only
    // those past the plans' number destroyed.
    const size_t wanted = std::min(columns.size(), kMaxF2Columns);
    while (m_aColumns.size() > wanted) {
        m_aColumns.back().m_pCaption->Destroy();
        m_aColumns.back().m_pList->Destroy();
        m_aColumns.pop_back();
    }
    for (size_t i = 0; i < wanted; ++i) {
        const zsF2ColumnPlan& plan = columns[i];
        // Columns are added one at a time at the end, so i never exceeds the size and ids stay
        // consecutive.
        if (i == m_aColumns.size()) {
            Column c;
            c.m_pCaption = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                            wxBORDER_STATIC | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
            c.m_pList = new wxCheckListBox(this, kFirstListID + static_cast<int>(i));
            c.m_pList->Bind(wxEVT_CHECKLISTBOX, &CAttributes2::OnCheckLists, this);
            m_aColumns.push_back(c);
        }
        Column& c = m_aColumns[i];
        // Compared before the plan is overwritten, since afterwards the two would always match.
        const bool otherNode = c.m_Plan.m_pNode != plan.m_pNode || c.m_Plan.m_nAttrID != plan.m_nAttrID;
        c.m_Plan = plan;
        wxString caption(plan.m_sCaption);
        // A single ampersand in a label marks a mnemonic and would not be displayed; doubling it
        // shows one.
        caption.Replace("&", "&&");
        if (c.m_pCaption->GetLabel() != caption)
            c.m_pCaption->SetLabel(caption);
        zApplyStyleColoursToLabel(doc, c.m_pCaption, plan.m_pNode ? plan.m_pNode->GetElementTypeID() : 0,
                                  plan.m_nAttrID);
        c.m_pList->Enable(!plan.m_bReadOnly);
        Fill(c);
        // Another node's list shows from its first item, as a new one would.
        if (otherNode && c.m_pList->GetCount() > 0)
            c.m_pList->SetFirstItem(0);
    }
    Scroll(0, 0);
    m_nColumnWidth = ColumnWidthFor(GetClientSize().GetWidth(), m_bWideTools);
    LayoutColumns();
    Thaw();
}

// Without an attribute or list, both arrays stay empty, so old items are cleared and nothing is
// checked.
void CAttributes2::Fill(Column& c)
{
    zcAttribute* attr = AttributeOf(c.m_Plan);
    zcAttrList* list = attr ? attr->GetList() : nullptr;
    wxArrayString items;
    std::vector<bool> checked;
    if (list) {
        for (unsigned i = 0; i < list->GetNumItems(); ++i) {
            wxString text(list->GetItemText(i));
            text.Replace("&", "&&");
            items.Add(text);
        }
        checked.assign(items.size(), false);
        // An unset value reads as an empty list.
        for (int itemID : c.m_Plan.m_pNode->GetAttributeListN(attr)) {
            // The value holds item ids, not positions; an id the list doesn't know is skipped.
            const int index = list->GetIndexFromID(itemID);
            if (index >= 0)
                checked[static_cast<size_t>(index)] = true;
        }
    }
    // The items are set again only when the list differs; the checks always follow the value.
    if (c.m_pList->GetStrings() != items) {
        c.m_pList->Clear();
        if (!items.empty())
            c.m_pList->Append(items);
    }
    // Check() sends no wxEVT_CHECKLISTBOX, so filling never comes back as a user edit.
    for (unsigned i = 0; i < checked.size(); ++i)
        if (c.m_pList->IsChecked(i) != checked[i])
            c.m_pList->Check(i, checked[i]);
}

void CAttributes2::LayoutColumns()
{
    if (m_aColumns.empty()) {
        SetVirtualSize(0, 0);
        return;
    }
    const wxSize client = GetClientSize();
    // Few columns are widened to fill the panel.
    const int fill = std::max(client.GetWidth(), 10) / static_cast<int>(m_aColumns.size());
    // This only ever widens, so callers reset the width with ColumnWidthFor when the panel or the
    // columns change. With 600 pixels, two columns grow from 160 to 300; five keep 160 and scroll
    // over 800.
    m_nColumnWidth = std::max(m_nColumnWidth, fill);
    SetVirtualSize(static_cast<int>(m_aColumns.size()) * m_nColumnWidth, client.GetHeight());
    const int height = std::max(client.GetHeight(), kCaptionHeight + 10);
    for (size_t i = 0; i < m_aColumns.size(); ++i) {
        // Child windows are placed in visible coordinates, so the scroll offset has to be taken
        // off the column's logical position.
        const wxPoint at = CalcScrolledPosition(wxPoint(static_cast<int>(i) * m_nColumnWidth, 0));
        m_aColumns[i].m_pCaption->SetSize(at.x, 0, m_nColumnWidth, kCaptionHeight);
        m_aColumns[i].m_pList->SetSize(at.x, kCaptionHeight, m_nColumnWidth, height - kCaptionHeight);
    }
}

void CAttributes2::OnSize(wxSizeEvent& event)
{
    event.Skip();
    m_nColumnWidth = ColumnWidthFor(GetClientSize().GetWidth(), m_bWideTools);
    LayoutColumns();
}

void CAttributes2::OnScroll(wxScrollWinEvent& event)
{
    // The window scrolls first; the columns are then placed where the new position puts them.
    event.Skip();
    CallAfter([this] { LayoutColumns(); });
}

void CAttributes2::OnCheckLists(wxCommandEvent& event)
{
    // An id below the first wraps to a huge unsigned value, so the one test below rejects both
    // ends.
    const size_t k = static_cast<size_t>(event.GetId() - kFirstListID);
    if (k >= m_aColumns.size())
        return;
    Column& c = m_aColumns[k];
    zcAttribute* attr = AttributeOf(c.m_Plan);
    if (!attr || !attr->GetList())
        return;
    const unsigned item = static_cast<unsigned>(event.GetInt());
    const int itemID = attr->GetList()->GetItemID(item);
    // The control has already toggled when the event arrives, so this is the state the user wants.
    const bool checked = c.m_pList->IsChecked(item);
    const zcEditSenderScope sender(m_pEditSender);
    if (zEditMultiListItem(c.m_Plan.m_pNode, c.m_Plan.m_nAttrID, itemID, checked)) {
        if (m_fnEdited)
            m_fnEdited(c.m_Plan.m_pNode, c.m_Plan.m_nAttrID);
        return;
    }
    // The edit was not made, so the box goes back to what the value still says.
    c.m_pList->Check(item, !checked);
}

// Keeps columns whose node is `entry` or lies below it. The others, or all when `entry` is null,
// stay visible but disabled until SetColumns gives them a new plan.
void CAttributes2::CheckForRemovedNodeControls(zcEntry* entry)
{
    for (Column& c : m_aColumns) {
        bool inside = false;
        for (zcNode* p = c.m_Plan.m_pNode; entry && p; p = p->GetParent())
            inside = inside || p == entry;
        if (inside)
            continue;
        c.m_Plan.m_pNode = nullptr;
        c.m_Plan.m_nAttrID = 0;
        c.m_pList->Disable();
    }
}
