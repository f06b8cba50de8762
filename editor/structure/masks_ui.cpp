/*
 * Drives three linked lists in which each selection fills the next: a style set gives its masks,
 * and a mask gives the items of its list. Normal flow is AddAllStyleSets, RefreshMaskList,
 * OnListMasks, RefreshItems, with the list controls' selection events carrying part of it. The
 * shared state is two row numbers, m_nStyleSet and m_nSelectedMask, which also index the
 * document's style sets and the set's masks; StyleSet and SelectedMask look the objects up anew
 * for each use. User edits pass MayChange before they reach the zMask functions. Init has to run
 * before document events have an effect.
 */
#include "editor/structure/masks_ui.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/masks.h"
#include "editor/structure/selectlist_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// The constructor and destructor both walk this table, so an event added here is subscribed and
// released together. EventCallback picks out the three style-set events and treats the others as
// list changes.
zcEvent* const kEvents[] = {&Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,   &Evt_ListAdded,
                            &Evt_ListChanged,     &Evt_ListRemoved,     &Evt_ListItemRemoved, &Evt_ListItemRenamed};

// Ignores a row outside the list, so -1 or an index into an empty list does no harm. Selecting a
// row makes the control raise its item-selected event, which is how OnListStyleSets and
// OnListMasks come to run after a refill.
void Select(wxListCtrl* ctrl, long row)
{
    if (row >= 0 && row < ctrl->GetItemCount())
        ctrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CMasks, wxPanel)
    EVT_LIST_ITEM_SELECTED(CMasks::ID_STYLESETS, CMasks::OnListStyleSets)
    EVT_LIST_ITEM_SELECTED(CMasks::ID_MASKS, CMasks::OnListMasks)
    EVT_BUTTON(CMasks::ID_ADD, CMasks::OnAdd)
    EVT_BUTTON(CMasks::ID_DELETE, CMasks::OnDelete)
    EVT_CHECKLISTBOX(CMasks::ID_ITEMS, CMasks::OnCheckItem)
wxEND_EVENT_TABLE()

CMasks::CMasks(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    for (zcEvent* evt : kEvents)
        evt->AddHandler(this, &CMasks::EventCallback);
}

CMasks::~CMasks()
{
    // Uses the same owner and callback pair as the constructor; a handler left behind would be
    // called with a pointer to a destroyed panel.
    for (zcEvent* evt : kEvents)
        evt->RemoveHandler(this, &CMasks::EventCallback);
}

void CMasks::EventCallback(zcEvent* evt, void* owner, void*, void*)
{
    auto* self = static_cast<CMasks*>(owner);
    // The subscription starts in the constructor, but the controls exist only after Init, so
    // earlier events are dropped.
    if (!self->m_pStyleSetList)
        return;
    if (evt == &Evt_StyleSetRenamed || evt == &Evt_StyleSetDeleted || evt == &Evt_StyleSetAdded)
        self->AddAllStyleSets();
    else
        self->RefreshMaskList();
}

void CMasks::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pStyleSetList = new wxListCtrl(this, ID_STYLESETS, wxDefaultPosition, wxSize(240, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pStyleSetList->InsertColumn(0, T("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
    m_pMaskList = new wxListCtrl(this, ID_MASKS, wxDefaultPosition, wxSize(240, -1),
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    m_pMaskList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 140);
    m_pButtonAdd = new wxButton(this, ID_ADD, "Add");
    m_pButtonDelete = new wxButton(this, ID_DELETE, "Delete");
    m_pButtonDelete->Disable();
    m_pButtonAdd->Enable(zMayEditStructure(doc));
    m_pCheckItems = new wxCheckListBox(this, ID_ITEMS);
    m_pCheckItems->Disable();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pButtonAdd, 0, wxRIGHT, 4);
    buttons->Add(m_pButtonDelete);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pStyleSetList, 0, wxBOTTOM, 4);
    left->Add(m_pMaskList, 1, wxBOTTOM, 4);
    left->Add(buttons);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND | wxALL, 4);
    top->Add(m_pCheckItems, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);
    // Must come after all controls are created, because the refill also clears and disables the
    // check list and the Delete button.
    AddAllStyleSets();
}

zcStyles* CMasks::StyleSet() const
{
    return m_pDoc && m_nStyleSet >= 0 ? m_pDoc->GetStyleSet(static_cast<unsigned>(m_nStyleSet)) : nullptr;
}

// Null when there is no style set, no mask collection or no selected row, so callers need to test
// only this result.
zcMask* CMasks::SelectedMask() const
{
    zcStyles* styles = StyleSet();
    return styles && styles->GetMasks() && m_nSelectedMask >= 0
               ? styles->GetMasks()->GetMask(static_cast<unsigned>(m_nSelectedMask))
               : nullptr;
}

// Checks the privilege at the moment of the change, since the Add button's state is set just once,
// in Init. A refusal is logged and shown to the user.
bool CMasks::MayChange()
{
    if (zMayEditStructure(m_pDoc))
        return true;
    moLog("CMasks: change refused");
    zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    return false;
}

void CMasks::AddAllStyleSets()
{
    m_pStyleSetList->DeleteAllItems();
    const unsigned count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    m_nStyleSet = m_pDoc ? m_pDoc->GetCurrentStyleSet() : -1;
    // The cast turns -1 into the largest unsigned value, so one comparison catches both a missing
    // current set and an index past the end. Either falls back to row 0.
    if (static_cast<unsigned>(m_nStyleSet) >= count)
        m_nStyleSet = 0;
    for (unsigned i = 0; i < count; ++i)
        m_pStyleSetList->InsertItem(static_cast<long>(i), wxString(m_pDoc->GetStyleSet(i)->GetName()));
    Select(m_pStyleSetList, m_nStyleSet);
    // Called directly as well, so that the mask list is also emptied when there is no row to
    // select.
    RefreshMaskList();
}

void CMasks::OnListStyleSets(wxListEvent& event)
{
    m_nStyleSet = static_cast<int>(event.GetIndex());
    moLog("CMasks::OnListStyleSets(%d)", m_nStyleSet);
    RefreshMaskList();
}

void CMasks::RefreshMaskList()
{
    m_pMaskList->DeleteAllItems();
    // Forget the old mask before anything reads it; OnListMasks sets the index again once a row is
    // selected.
    m_nSelectedMask = -1;
    m_pCheckItems->Disable();
    m_pButtonDelete->Disable();
    zcStyles* styles = StyleSet();
    zcMasks* masks = styles ? styles->GetMasks() : nullptr;
    if (!masks) {
        RefreshItems();
        return;
    }
    for (unsigned i = 0; i < masks->GetNumMasks(); ++i) {
        const zcMask* mask = masks->GetMask(i);
        // A mask without a list still gets a blank row, because row numbers must stay equal to
        // mask indexes.
        m_pMaskList->InsertItem(static_cast<long>(i), mask->pList ? wxString(mask->pList->GetName()) : wxString());
    }
    if (masks->GetNumMasks() > 0)
        Select(m_pMaskList, 0);
    else
        RefreshItems();
}

void CMasks::OnListMasks(wxListEvent& event)
{
    m_nSelectedMask = static_cast<int>(event.GetIndex());
    moLog("CMasks::OnListMasks(%d)", m_nSelectedMask);
    const bool may = m_nSelectedMask >= 0 && zMayEditStructure(m_pDoc);
    m_pCheckItems->Enable(may);
    m_pButtonDelete->Enable(may);
    RefreshItems();
}

void CMasks::RefreshItems()
{
    m_pCheckItems->Clear();
    const zcMask* mask = SelectedMask();
    if (!mask || !mask->pList)
        return;
    for (unsigned j = 0; j < mask->pList->GetNumItems(); ++j) {
        const wchar_t* text = mask->pList->GetItemText(j);
        const int row = m_pCheckItems->Append(wxString(text ? text : L""));
        // The tick is looked up by item ID, not by row number; OnCheckItem, in contrast, hands the
        // row number to zMaskSetItem.
        m_pCheckItems->Check(static_cast<unsigned>(row), mask->IsMasked(mask->pList->GetItemID(j)));
    }
}

void CMasks::OnCheckItem(wxCommandEvent& event)
{
    const int item = event.GetInt();
    // The control has already flipped the tick when this event arrives, so a refused change is
    // undone by reloading the ticks from the mask.
    if (!SelectedMask() || item < 0 || !MayChange()) {
        RefreshItems();
        return;
    }
    zMaskSetItem(m_pDoc, StyleSet(), m_nSelectedMask, item, m_pCheckItems->IsChecked(static_cast<unsigned>(item)));
}

void CMasks::OnAdd(wxCommandEvent&)
{
    zcStyles* styles = StyleSet();
    if (!styles || !MayChange())
        return;
    CDlgSelectList chooser(m_pDoc, this);
    if (chooser.ShowModal() == wxID_CANCEL)
        return;
    const moID id = chooser.GetSelectedListID();
    int index = -1;
    // An ID of 0 from the chooser stands for a new list, whose name is asked for next; other
    // values must be found in the DTD.
    if (id != 0) {
        zcAttrList* list = m_pDoc->GetDTD()->FindListByID(id);
        if (!list) {
            moLog("CMasks::OnAdd: no list %u", id);
            return;
        }
        index = zMaskAdd(m_pDoc, styles, list);
    } else {
        std::wstring name;
        if (!moGetTextFromUser(name, T("DTD_LISTS_LISTS_NAME"), T("DTD_LISTS_LISTS_NAME_TITLE"), wxString(), nullptr))
            return;
        // The new list is announced as a structure change and arrives through Evt_ListAdded,
        // which rebuilds the mask list; the new mask is selected below.
        index = zMaskAddForNewList(m_pDoc, styles, name);
    }
    // A negative index means no mask was added. MayChange is called for its message, which appears
    // only if the privilege is missing.
    if (index < 0) {
        MayChange();
        return;
    }
    // The refresh selects row 0, so the row of the new mask has to be selected after it.
    RefreshMaskList();
    Select(m_pMaskList, index);
}

void CMasks::OnDelete(wxCommandEvent&)
{
    if (!SelectedMask() || !MayChange())
        return;
    if (zMessageBox(T("DTD_MASK_DELETE_ARE_YOU_SURE"), T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                    this) != wxYES)
        return;
    const int index = m_nSelectedMask;
    if (!zMaskDelete(m_pDoc, StyleSet(), index))
        return;
    // Removing the same row keeps the later rows in step with the mask indexes. No other mask is
    // selected afterwards, so the items are cleared and Delete stays disabled until the user picks
    // a row.
    m_pMaskList->DeleteItem(index);
    m_pCheckItems->Clear();
    m_pCheckItems->Disable();
    m_nSelectedMask = -1;
    m_pButtonDelete->Disable();
}
