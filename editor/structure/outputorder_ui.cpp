/*
 * Shows the children of one element in the order a style set gives them, and lets the user move
 * them or switch their visibility. Two inputs decide the content: m_pOrder, taken from the
 * selected style set, and m_pElement, given through SetElement; Items joins them and yields null
 * if either is missing. A change of either input ends in FillChildList, which rebuilds the rows.
 * m_nSelectedItem is both the selected row and the index of the order item, so rows and items must
 * stay in the same order.
 */
#include "editor/structure/outputorder_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/styleedit.h"
#include "editor/structure/styles_ui.h"
#include "editor/structure/stylesets_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

namespace {
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

zcEvent* const kEvents[] = {&Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,
                            &Evt_ElementAttributeDeleted, &Evt_ElementChildRelationsChanged};
}  // namespace

wxBEGIN_EVENT_TABLE(COutputOrder, wxPanel)
    EVT_LIST_ITEM_SELECTED(COutputOrder::ID_STYLESETS, COutputOrder::OnListStyleSets)
    EVT_BUTTON(COutputOrder::ID_EDIT_STYLESETS, COutputOrder::OnEditStyleSets)
    EVT_LIST_ITEM_SELECTED(COutputOrder::ID_CHILDREN, COutputOrder::OnListChildren)
    EVT_BUTTON(COutputOrder::ID_MOVEUP, COutputOrder::OnMoveUp)
    EVT_BUTTON(COutputOrder::ID_MOVEDOWN, COutputOrder::OnMoveDown)
    EVT_CHECKBOX(COutputOrder::ID_VISIBLE, COutputOrder::OnCheckVisible)
wxEND_EVENT_TABLE()

COutputOrder::COutputOrder(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    // Handlers are registered under this panel as owner, which is how the destructor can remove
    // them without naming the lambda. Events may come before Init, so the refill methods test
    // whether their controls exist.
    for (zcEvent* evt : kEvents)
        evt->AddHandler(this, [this](zcEvent* e, void* sender, void* data) { OnEvent(e, sender, data); });
}

COutputOrder::~COutputOrder()
{
    for (zcEvent* evt : kEvents)
        evt->RemoveHandler(this);
}

void COutputOrder::Init(zcDocument* doc)
{
    m_pDoc = doc;
    // Read once and used for enabling controls. The edit handlers still deal with a refusal when a
    // change is actually tried.
    m_bMayEdit = zMayEditStructure(doc);
    m_nStyleSet = doc ? doc->GetCurrentStyleSet() : -1;
    if (doc && m_nStyleSet >= 0 && m_nStyleSet < static_cast<int>(doc->GetNumOrders()))
        m_pOrder = doc->GetOrderByIndex(static_cast<unsigned>(m_nStyleSet));

    m_pStyleSetList = new wxListCtrl(this, ID_STYLESETS, wxDefaultPosition, wxSize(300, 140),
                                     wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pStyleSetList->InsertColumn(0, T("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 280);
    m_pButtonEdit = new wxButton(this, ID_EDIT_STYLESETS, T("STYLESETS_EDIT"));
    m_pButtonEdit->Enable(m_bMayEdit);
    m_pChildList = new wxListCtrl(this, ID_CHILDREN, wxDefaultPosition, wxSize(300, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pChildList->InsertColumn(0, T("OUTPUTORDER_CHILD"), wxLIST_FORMAT_LEFT, 140);
    m_pChildList->InsertColumn(1, "  ", wxLIST_FORMAT_LEFT, 20);
    m_pChildList->InsertColumn(2, T("OUTPUTORDER_TYPE"), wxLIST_FORMAT_LEFT, 140);
    m_pButtonMoveUp = new wxButton(this, ID_MOVEUP, T("OUTPUTORDER_MOVE_UP"));
    m_pButtonMoveDown = new wxButton(this, ID_MOVEDOWN, T("OUTPUTORDER_MOVE_DOWN"));
    m_pCheckVisible = new wxCheckBox(this, ID_VISIBLE, T("OUTPUTORDER_VISIBLE"));
    m_pCheckVisible->Enable(false);
    auto help = [this](const char* key, int height) {
        auto* text = new wxTextCtrl(this, wxID_ANY, T(key), wxDefaultPosition, wxSize(-1, height),
                                    wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
        text->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
        return text;
    };
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pStyleSetList, 0, wxEXPAND | wxALL, 2);
    left->Add(m_pButtonEdit, 0, wxEXPAND | wxALL, 2);
    left->Add(m_pChildList, 1, wxEXPAND | wxALL, 2);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_pButtonMoveUp, 0, wxALL, 2);
    right->Add(m_pButtonMoveDown, 0, wxALL, 2);
    right->Add(help("OUTPUTORDER_HELP", 120), 0, wxEXPAND | wxALL, 2);
    right->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    right->Add(m_pCheckVisible, 0, wxALL, 2);
    right->Add(help("OUTPUTORDER_HELP_VISIBLE", 100), 0, wxEXPAND | wxALL, 2);
    auto* page = new wxBoxSizer(wxHORIZONTAL);
    page->Add(left, 0, wxEXPAND);
    page->Add(right, 1, wxEXPAND);
    SetSizer(page);
    // Comes last because it fills the child list and sets the state of the buttons and the check
    // box. It starts from the m_nStyleSet stored above.
    AddAllStyleSets();
}

void COutputOrder::AddAllStyleSets()
{
    if (!m_pStyleSetList)
        return;
    // The index is put aside and reset to -1, so that after the row is selected below it is
    // possible to tell whether OnListStyleSets has run.
    int restore = m_nStyleSet;
    m_nStyleSet = -1;
    const unsigned count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    // The cast makes -1 a huge value, so both a missing and a too large index become the last set.
    // With index 2 and only two sets left, the result is 1; with no sets it is -1, which takes the
    // empty branch below.
    if (static_cast<unsigned>(restore) >= count)
        restore = static_cast<int>(count) - 1;
    m_pStyleSetList->DeleteAllItems();
    for (unsigned i = 0; i < count; ++i) {
        const wchar_t* name = m_pDoc->GetStyleSet(i)->GetName();
        m_pStyleSetList->InsertItem(static_cast<long>(i), wxString(name ? name : L""));
    }
    if (restore < 0) {
        // With no style set left, the old order must not be used again, so it is dropped before
        // the child list is refilled.
        m_pOrder = nullptr;
        FillChildList();
        return;
    }
    m_pStyleSetList->SetItemState(restore, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (m_nStyleSet != restore) {
        // The toolkit raised no selection event (the row was selected before the refill).
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_STYLESETS);
        event.m_itemIndex = restore;
        OnListStyleSets(event);
    }
}

void COutputOrder::OnListStyleSets(wxListEvent& event)
{
    m_nStyleSet = static_cast<int>(event.GetIndex());
    moLog("COutputOrder::OnListStyleSets(%d)", m_nStyleSet);
    // FillChildList resets the selection to row 0, so the old row is kept here and selected again
    // if the new list is long enough. It is the position that is kept, not the child: row 3 is not
    // restored in a list of three rows.
    const int remembered = m_nSelectedItem;
    m_pOrder = m_pDoc && m_nStyleSet >= 0 && m_nStyleSet < static_cast<int>(m_pDoc->GetNumStyleSets())
                   ? m_pDoc->GetOrderByIndex(static_cast<unsigned>(m_nStyleSet))
                   : nullptr;
    FillChildList();
    if (remembered >= 0 && remembered < m_pChildList->GetItemCount())
        SelectChildRow(remembered);
}

// Special elements are treated like no element, which leaves the child list empty. May be called
// before Init, as RefreshChildList does nothing until the list exists.
void COutputOrder::SetElement(zcElement* elem)
{
    if (elem == m_pElement)
        return;
    m_pElement = elem && !zIsSpecialElement(elem->GetID()) ? elem : nullptr;
    RefreshChildList();
}

zcElementOrderItems* COutputOrder::Items() const
{
    return m_pElement && m_pOrder ? m_pOrder->GetOrderElement(m_pElement) : nullptr;
}

void COutputOrder::RefreshChildList()
{
    if (m_pChildList)
        FillChildList();
}

// Selects a row and makes sure m_nSelectedItem and the check box follow. A row that is already
// selected raises no event, so the update is done by hand; if the event did run, OnListChildren
// has done the work and it is not repeated.
void COutputOrder::SelectChildRow(int row)
{
    const bool already = m_pChildList->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    m_pChildList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (already || m_nSelectedItem != row) {
        m_nSelectedItem = row;
        UpdateVisibleCheckBox();
    }
}

void COutputOrder::FillChildList()
{
    m_pChildList->DeleteAllItems();
    m_nSelectedItem = -1;
    const bool both = m_pElement && m_pOrder;
    // The move buttons depend only on having an element, an order and the privilege, not on the
    // selected row. Moves past either end are stopped in OnMoveUp and OnMoveDown.
    m_pButtonMoveUp->Enable(both && m_bMayEdit);
    m_pButtonMoveDown->Enable(both && m_bMayEdit);
    m_pCheckVisible->Enable(both && m_bMayEdit);
    const zcElementOrderItems* items = Items();
    if (items) {
        for (unsigned i = 0; i < items->GetNumOrderItems(); ++i)
            AddOrderItemRow(static_cast<int>(i), items);
        if (m_pChildList->GetItemCount() > 0)
            SelectChildRow(0);
    }
    // Needed for an empty list, where no row is selected and the check box has to be cleared and
    // disabled.
    UpdateVisibleCheckBox();
}

// The row number is also the index of the order item that is read, so a row must be inserted at
// its item's own position.
void COutputOrder::AddOrderItemRow(int row, const zcElementOrderItems* items)
{
    const zsOrderRow r = zOrderRow(items, static_cast<unsigned>(row), m_pElement);
    m_pChildList->InsertItem(row, wxString(r.sName));
    m_pChildList->SetItem(row, 1, r.bVisible ? "y" : "");
    // The kind is either a translation key, which is converted to UTF-8 for the lookup, or text to
    // be shown as it is.
    m_pChildList->SetItem(row, 2, r.bKindIsKey ? T(zToUTF8(r.sKind).c_str()) : wxString(r.sKind));
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    if (r.bShaded) {
        // The shade is derived from the system's window colour, so it follows the user's colour
        // scheme. Grey text is applied only to shaded rows.
        wxColour shaded = window;
        zDarkenColour(shaded, 16);
        m_pChildList->SetItemBackgroundColour(row, shaded);
        if (r.bGrey)
            m_pChildList->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    } else if (r.bWindowColour) {
        m_pChildList->SetItemBackgroundColour(row, window);
    }
}

void COutputOrder::OnListChildren(wxListEvent& event)
{
    m_nSelectedItem = static_cast<int>(event.GetIndex());
    UpdateVisibleCheckBox();
}

// Takes the state from the order item itself, so it also serves to undo a tick that was refused.
// Without an item the box is unticked and disabled.
void COutputOrder::UpdateVisibleCheckBox()
{
    const zcElementOrderItems* items = Items();
    const zcOrderItem* item =
        items && m_nSelectedItem >= 0 ? items->GetOrderItem(static_cast<unsigned>(m_nSelectedItem)) : nullptr;
    m_pCheckVisible->Enable(item != nullptr && m_bMayEdit);
    m_pCheckVisible->SetValue(item && item->IsVisible());
}

void COutputOrder::Move(bool up)
{
    zcElementOrderItems* items = Items();
    if (!items || m_nSelectedItem < 0)
        return;
    const int s = m_nSelectedItem;
    const int to = zMoveOrderItem(m_pDoc, items, s, up, this);
    // A negative result means nothing was moved; the user gets a message only when the missing
    // privilege is the reason.
    if (to < 0) {
        if (!zMayEditStructure(m_pDoc))
            zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // Both rows are written again; the selection moves with the item.
    m_pChildList->DeleteItem(to);
    // The item's new neighbour was deleted from the list and is inserted again at the old
    // position. Moving C up in A, B, C gives s = 2 and to = 1: deleting row 1 leaves A, C, and
    // inserting the item now at index 2, which is B, gives A, C, B.
    AddOrderItemRow(s, items);
    m_pChildList->SetItemState(to, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Set directly, because the moved row may have stayed selected and then no selection event is
    // raised.
    m_nSelectedItem = to;
    m_pChildList->EnsureVisible(to);
    // After a move up, the row above is scrolled into view too, so the next place to move to can
    // be seen.
    if (up && to > 0)
        m_pChildList->EnsureVisible(to - 1);
    UpdateVisibleCheckBox();
}

void COutputOrder::OnMoveUp(wxCommandEvent&)
{
    if (m_nSelectedItem > 0)
        Move(true);
}

void COutputOrder::OnMoveDown(wxCommandEvent&)
{
    const zcElementOrderItems* items = Items();
    // The last item cannot move down: with three items, index 1 passes the test and index 2 does
    // not.
    if (items && m_nSelectedItem >= 0 && m_nSelectedItem + 1 < static_cast<int>(items->GetNumOrderItems()))
        Move(false);
}

void COutputOrder::OnCheckVisible(wxCommandEvent&)
{
    zcElementOrderItems* items = Items();
    if (!items || m_nSelectedItem < 0)
        return;
    bool done = false;
    const bool visible = zToggleOrderItem(m_pDoc, items, m_nSelectedItem, this, done);
    // The click has already changed the box, so it is set back from the item before the message is
    // shown.
    if (!done) {
        UpdateVisibleCheckBox();
        zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    m_pChildList->SetItem(m_nSelectedItem, 1, visible ? "y" : "");
    m_pCheckVisible->SetValue(visible);
}

void COutputOrder::OnEditStyleSets(wxCommandEvent&)
{
    // The dialog's result is not read; this page refills itself when the style-set events reach
    // OnEvent.
    CDlgStyleSets dlg(m_pDoc, this);
    dlg.ShowModal();
}

void COutputOrder::OnEvent(zcEvent* evt, void* sender, void* data)
{
    // A change of child relations leaves the style sets alone, so just the child list is refilled,
    // and only when the event carries neither sender nor data. The other subscribed events rebuild
    // the style-set list, which refills the child list as well.
    if (evt == &Evt_ElementChildRelationsChanged) {
        if (!sender && !data)
            RefreshChildList();
        return;
    }
    AddAllStyleSets();
}
