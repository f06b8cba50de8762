/*
 * Builds and runs the dialog for cross-reference types and their label sets. List rows and choice
 * positions double as indexes into the zcDTD, so a handler passes its selected row straight to the
 * functions of reftypes.h and, on success, brings the controls into line. Selecting a type selects
 * the same row in both label lists, whose own handlers load the text boxes; typing there writes
 * the label back. m_bSettingText separates text set by the program from text typed by the user. A
 * deleted type's row is taken out by the Evt_RefTypePreDelete handler, not by the button's
 * handler.
 */
#include "editor/structure/reftypes_ui.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "Shared/controls/listwidth_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/structure/reftypes.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

namespace {

wxString T(const char* key)
{
    return zTranslate(key);
}

// Selecting a row from code raises the list's selected event just as a click does, and the dialog
// relies on that to run OnList, OnListLSS and OnListLSP. A row out of range is ignored, so callers
// may pass one for an empty list.
void SelectRow(wxListCtrl* list, long row)
{
    if (row < 0 || row >= list->GetItemCount())
        return;
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
}

}  // namespace

// Only selection is handled for the lists, not deselection, so the remembered rows keep their
// values until another row is selected or the code resets them.
wxBEGIN_EVENT_TABLE(CDlgRefTypes, wxDialog)
    EVT_LIST_ITEM_SELECTED(CDlgRefTypes::ID_TYPES, CDlgRefTypes::OnList)
    EVT_CHOICE(CDlgRefTypes::ID_LABELSETS, CDlgRefTypes::OnChoiceLS)
    EVT_LIST_ITEM_SELECTED(CDlgRefTypes::ID_LIST_SINGLE, CDlgRefTypes::OnListLSS)
    EVT_LIST_ITEM_SELECTED(CDlgRefTypes::ID_LIST_PLURAL, CDlgRefTypes::OnListLSP)
    EVT_TEXT(CDlgRefTypes::ID_TEXT_SINGLE, CDlgRefTypes::OnLabelSChange)
    EVT_TEXT(CDlgRefTypes::ID_TEXT_PLURAL, CDlgRefTypes::OnLabelPChange)
    EVT_BUTTON(CDlgRefTypes::ID_ADD, CDlgRefTypes::OnAdd)
    EVT_BUTTON(CDlgRefTypes::ID_RENAME, CDlgRefTypes::OnRename)
    EVT_BUTTON(CDlgRefTypes::ID_REMOVE, CDlgRefTypes::OnRemove)
    EVT_BUTTON(CDlgRefTypes::ID_MOVEUP, CDlgRefTypes::OnMoveUp)
    EVT_BUTTON(CDlgRefTypes::ID_MOVEDOWN, CDlgRefTypes::OnMoveDn)
    EVT_BUTTON(CDlgRefTypes::ID_ADDLS, CDlgRefTypes::OnAddLS)
    EVT_BUTTON(CDlgRefTypes::ID_CLONELS, CDlgRefTypes::OnDupLS)
    EVT_BUTTON(CDlgRefTypes::ID_RENAMELS, CDlgRefTypes::OnRenLS)
    EVT_BUTTON(CDlgRefTypes::ID_REMOVELS, CDlgRefTypes::OnRemLS)
wxEND_EVENT_TABLE()

CDlgRefTypes::CDlgRefTypes(zcDocument* doc, wxWindow* parent, const wxSize& size)
    : wxDialog(parent, wxID_ANY, T("REFERENCETYPES_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_pDoc(doc), m_pDTD(doc ? doc->GetDTD() : nullptr)
{
    // Paired with zDebugContextLeave in the destructor.
    zDebugContextEnter(L"DlgRefTypes");
    wxBusyCursor busy;
    ZASSERT(m_pDTD);
    auto* panel = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* typesBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, T("REFERENCETYPES_HEADER_TYPES"));
    // The controls of a group are children of its static box, not of the panel, as wxWidgets
    // recommends for static box sizers.
    wxWindow* tb = typesBox->GetStaticBox();
    m_pRList = new wxListCtrl(tb, ID_TYPES, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pRList->AppendColumn(T("REFERENCETYPES_TYPE"), wxLIST_FORMAT_LEFT, 120);
    m_pRList->AppendColumn(T("REFERENCETYPES_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 80);
    typesBox->Add(m_pRList, 1, wxEXPAND | wxALL, 3);
    auto* typeButtons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> tbuttons[] = {{ID_ADD, "REFERENCETYPES_ADD"},
                                                    {ID_RENAME, "REFERENCETYPES_RENAME"},
                                                    {ID_REMOVE, "REFERENCETYPES_REMOVE"},
                                                    {ID_MOVEUP, "REFERENCETYPES_MOVE_UP"},
                                                    {ID_MOVEDOWN, "REFERENCETYPES_MOVE_DOWN"}};
    for (const auto& [id, key] : tbuttons)
        typeButtons->Add(new wxButton(tb, id, T(key)), 0, wxEXPAND | wxALL, 2);
    typesBox->Add(typeButtons, 0, wxALL, 3);
    columns->Add(typesBox, 1, wxEXPAND | wxALL, 5);

    auto* setsBox = new wxStaticBoxSizer(wxVERTICAL, panel, T("REFERENCETYPES_LABELSETS"));
    wxWindow* sb = setsBox->GetStaticBox();
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_pLSChoice = new wxChoice(sb, ID_LABELSETS);
    top->Add(m_pLSChoice, 1, wxALIGN_TOP | wxALL, 3);
    auto* setButtons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> sbuttons[] = {{ID_ADDLS, "REFERENCETYPES_LABELSETS_ADD"},
                                                    {ID_CLONELS, "REFERENCETYPES_LABELSETS_CLONE"},
                                                    {ID_RENAMELS, "REFERENCETYPES_LABELSETS_RENAME"},
                                                    {ID_REMOVELS, "REFERENCETYPES_LABELSETS_REMOVE"}};
    for (const auto& [id, key] : sbuttons)
        setButtons->Add(new wxButton(sb, id, T(key)), 0, wxEXPAND | wxALL, 2);
    top->Add(setButtons, 0, wxALL, 3);
    setsBox->Add(top, 0, wxEXPAND);
    // The single and plural labels in two columns of one width, each growing alike.
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    // Builds one label column and hands its list and text box back through the reference
    // parameters, so the members are set by the two calls below. The returned sizers are kept
    // because their widths are evened out once the lists are filled.
    auto column = [&](const char* heading, int listId, int textId, wxListCtrl*& list, CTextCtrl*& text) {
        auto* c = new wxBoxSizer(wxVERTICAL);
        c->Add(new wxStaticText(sb, wxID_ANY, T(heading)), 0, wxBOTTOM, 3);
        list = new wxListCtrl(sb, listId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
        list->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 200);
        c->Add(list, 1, wxEXPAND | wxBOTTOM, 3);
        text = new CTextCtrl(sb, textId, false);
        c->Add(text, 0, wxEXPAND);
        return c;
    };
    wxSizer* singles = column("REFERENCETYPES_LABEL_SINGLE", ID_LIST_SINGLE, ID_TEXT_SINGLE, m_pLSSList, m_pLabelSText);
    wxSizer* plurals = column("REFERENCETYPES_LABEL_PLURAL", ID_LIST_PLURAL, ID_TEXT_PLURAL, m_pLSPList, m_pLabelPText);
    labels->Add(singles, 1, wxEXPAND | wxRIGHT, 3);
    labels->Add(plurals, 1, wxEXPAND | wxLEFT, 3);
    setsBox->Add(labels, 1, wxEXPAND | wxALL, 3);
    columns->Add(setsBox, 1, wxEXPAND | wxALL, 5);
    panel->SetSizer(columns);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    // No handler here takes wxID_OK, so wxDialog's own handling applies: shown modelessly, the
    // dialog is hidden, not destroyed.
    sizer->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(sizer);

    FillTypeList();
    // No type is selected yet, so the buttons that act on one start disabled;
    // OnRefSelectionChanged enables them later.
    for (int id : {ID_RENAME, ID_REMOVE, ID_MOVEUP, ID_MOVEDOWN})
        FindWindow(id)->Enable(false);
    m_pLabelSText->Enable(false);
    m_pLabelPText->Enable(false);
    // Choosing a set from code sends no choice event, so the label lists have to be filled by the
    // explicit call that follows.
    RebuildLabelSetList();
    RefreshLabelSetR();

    m_pLSSList->SetToolTip(
        "Alternate cross-reference label for output when followed by one cross-reference. Double-click to rename a "
        "label.");
    m_pLSPList->SetToolTip(
        "Alternate cross-reference label for output when followed by more than one cross-reference. Double-click to "
        "rename a label.");
    // Double-click or Enter in either list goes to one handler, which tells the lists apart by the
    // event's object.
    m_pLSSList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRefTypes::OnListItemActivated, this);
    m_pLSPList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRefTypes::OnListItemActivated, this);
    // The dialog registers itself as listener and gets that pointer back in the static OnEvent;
    // the destructor must remove it before the object is gone.
    Evt_RefTypePreDelete.AddHandler(this, &CDlgRefTypes::OnEvent);
    // Every list as wide as its columns, the two label columns alike, and the dialog never
    // smaller than its controls need, whatever size its opener asked for.
    zFitListColumns(m_pRList);
    // The widest of four values counts for both columns: fitted lists of 180 and 240 with sizer
    // minima of 200 and 210 give 240 to each. This runs after the lists are filled, so that their
    // texts can be taken into account.
    const int labelWidth = std::max({zFitListColumns(m_pLSSList), zFitListColumns(m_pLSPList),
                                     singles->CalcMin().x, plurals->CalcMin().x});
    // A height of -1 leaves the vertical minimum to the sizer.
    singles->SetMinSize(wxSize(labelWidth, -1));
    plurals->SetMinSize(wxSize(labelWidth, -1));
    KeepControlsWhole();
    // Shown, the toolkit knows its controls' final sizes (labels grow a little).
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // Skipping lets other handlers of the show event run as well.
        event.Skip();
        if (event.IsShown())
            KeepControlsWhole();
    });
    Centre();
}

void CDlgRefTypes::KeepControlsWhole()
{
    const wxSize need = GetBestSize();
    SetMinSize(need);
    const wxSize has = GetSize();
    // Width and height grow separately and never shrink: a need of 600 by 400 against a present
    // 700 by 300 gives 700 by 400.
    if (has.x < need.x || has.y < need.y)
        SetSize(std::max(has.x, need.x), std::max(has.y, need.y));
    // Needed even when the size stays as it was, since then no size event would lay the controls
    // out again.
    Layout();
}

CDlgRefTypes::~CDlgRefTypes()
{
    // Must happen while the object is still alive, because the event holds a bare pointer to it.
    Evt_RefTypePreDelete.RemoveHandler(this);
    zDebugContextLeave(L"DlgRefTypes");
}

// Row i shows type i, and the handlers depend on this when they pass a row as a type index.
// Refilling leaves m_nRSelectedRefType as it was, so the move handlers select a row again
// afterwards.
void CDlgRefTypes::FillTypeList()
{
    m_pRList->DeleteAllItems();
    // Without a definition the loop ends at once and the list stays empty.
    for (int i = 0; m_pDTD && i < m_pDTD->GetNumCrossRefTypes(); ++i) {
        const zcRefType* t = m_pDTD->GetCrossRefTypeByIndex((unsigned)i);
        const long row = m_pRList->InsertItem(i, t->GetName());
        m_pRList->SetItem(row, 1, wxString::Format("%d", t->GetID()));
    }
}

// Works from m_nRSelectedRefType and the row count, so it must run after a change to either. With
// three rows and row 2 selected, moving up is possible but moving down is not, as 2 < 2 fails;
// with -1 all four buttons are off.
void CDlgRefTypes::OnRefSelectionChanged()
{
    const int rows = m_pRList->GetItemCount();
    FindWindow(ID_MOVEUP)->Enable(m_nRSelectedRefType > 0);
    FindWindow(ID_MOVEDOWN)->Enable(m_nRSelectedRefType >= 0 && m_nRSelectedRefType < rows - 1);
    FindWindow(ID_RENAME)->Enable(m_nRSelectedRefType >= 0);
    FindWindow(ID_REMOVE)->Enable(m_nRSelectedRefType >= 0);
}

void CDlgRefTypes::SelectType(int row)
{
    SelectRow(m_pRList, row);
}

// Carries the selection over to the label lists, which works because label p belongs to type p. It
// goes one way only: selecting a label does not select its type. With no set chosen the label
// lists are empty and SelectRow does nothing.
void CDlgRefTypes::OnList(wxListEvent& event)
{
    m_nRSelectedRefType = (int)event.GetIndex();
    if (m_nRSelectedRefType >= 0) {
        SelectRow(m_pLSSList, m_nRSelectedRefType);
        SelectRow(m_pLSPList, m_nRSelectedRefType);
    }
    OnRefSelectionChanged();
}

// Positions in the choice equal set indexes. The first set ends up chosen whatever was chosen
// before, and callers follow with RefreshLabelSetR to show it.
void CDlgRefTypes::RebuildLabelSetList()
{
    m_pLSChoice->Clear();
    for (int i = 0; m_pDTD && i < m_pDTD->GetNumRefLabelSets(); ++i)
        m_pLSChoice->Append(m_pDTD->GetRefLabelSet(i)->GetName());
    if (m_pLSChoice->GetCount() > 0)
        m_pLSChoice->SetSelection(0);
}

void CDlgRefTypes::OnChoiceLS(wxCommandEvent&)
{
    RefreshLabelSetR();
}

// Shows the chosen set from scratch. The selected labels are forgotten and the boxes emptied and
// disabled, so a later edit can't land on a label of the set shown before. With no set chosen, the
// lists stay empty and only adding a set remains possible.
void CDlgRefTypes::RefreshLabelSetR()
{
    m_pLSSList->DeleteAllItems();
    m_pLSPList->DeleteAllItems();
    m_nSelectedLSS = m_nSelectedLSP = -1;
    m_bSettingText = true;
    // ChangeValue sends no text event, unlike SetValue; the flag guards the label handlers here as
    // well.
    m_pLabelSText->ChangeValue(wxString());
    m_pLabelPText->ChangeValue(wxString());
    m_bSettingText = false;
    m_pLabelSText->Enable(false);
    m_pLabelPText->Enable(false);
    const int chosen = m_pLSChoice->GetSelection();
    // A missing definition is never dereferenced here, because then the choice is empty and its
    // selection is -1.
    if (const zcRefLabelSet* set = chosen >= 0 ? m_pDTD->GetRefLabelSet(chosen) : nullptr)
        for (int p = 0; p < set->GetNumLabels(); ++p) {
            m_pLSSList->InsertItem(p, set->GetLabelByIndexS(p));
            m_pLSPList->InsertItem(p, set->GetLabelByIndexP(p));
        }
    for (int id : {ID_CLONELS, ID_RENAMELS, ID_REMOVELS})
        FindWindow(id)->Enable(chosen >= 0);
}

// Loads the selected label into the box for editing. The text is read from the set, not from the
// list row.
void CDlgRefTypes::OnListLSS(wxListEvent& event)
{
    const zcRefLabelSet* set = m_pDTD->GetRefLabelSet(m_pLSChoice->GetSelection());
    if (!set)
        return;
    m_nSelectedLSS = (int)event.GetIndex();
    m_pLabelSText->Enable(true);
    // SetValue raises the text event. Without the flag OnLabelSChange would write the unchanged
    // label back, marking the document dirty on a mere selection.
    m_bSettingText = true;
    m_pLabelSText->SetValue(set->GetLabelByIndexS(m_nSelectedLSS));
    m_bSettingText = false;
}

// The plural counterpart of OnListLSS, with its own selected row, so the two lists can stand on
// different labels.
void CDlgRefTypes::OnListLSP(wxListEvent& event)
{
    const zcRefLabelSet* set = m_pDTD->GetRefLabelSet(m_pLSChoice->GetSelection());
    if (!set)
        return;
    m_nSelectedLSP = (int)event.GetIndex();
    m_pLabelPText->Enable(true);
    m_bSettingText = true;
    m_pLabelPText->SetValue(set->GetLabelByIndexP(m_nSelectedLSP));
    m_bSettingText = false;
}

// Runs on each change of the box, so every keystroke is written to the definition and announced;
// there is no separate step to apply it.
void CDlgRefTypes::OnLabelSChange(wxCommandEvent&)
{
    if (m_bSettingText || m_nSelectedLSS < 0 || m_pLSChoice->GetSelection() < 0)
        return;
    const wxString text = m_pLabelSText->GetValue();
    // The list row follows only when the label was accepted, so the list keeps matching the
    // definition.
    if (zSetRefLabel(m_pDoc, m_pLSChoice->GetSelection(), m_nSelectedLSS, false, text.ToStdWstring(), this))
        m_pLSSList->SetItemText(m_nSelectedLSS, text);
}

// Same path as the single label, with the plural flag set and the plural list updated.
void CDlgRefTypes::OnLabelPChange(wxCommandEvent&)
{
    if (m_bSettingText || m_nSelectedLSP < 0 || m_pLSChoice->GetSelection() < 0)
        return;
    const wxString text = m_pLabelPText->GetValue();
    if (zSetRefLabel(m_pDoc, m_pLSChoice->GetSelection(), m_nSelectedLSP, true, text.ToStdWstring(), this))
        m_pLSPList->SetItemText(m_nSelectedLSP, text);
}

void CDlgRefTypes::OnListItemActivated(wxListEvent& event)
{
    auto* list = dynamic_cast<wxListCtrl*>(event.GetEventObject());
    if (list == m_pLSSList || list == m_pLSPList)
        DoGetNewLabelValue(list, event.GetIndex());
}

// Asks for a new text and puts it in the matching box instead of writing it directly. The label
// written is the one in m_nSelectedLSS or m_nSelectedLSP, not the row passed in, so that row must
// already be selected, as it is after a double-click.
void CDlgRefTypes::DoGetNewLabelValue(wxListCtrl* list, long row)
{
    zLogUsage("func,CDlgRefTypes::DoGetNewLabelValue");
    if (row < 0 || row >= list->GetItemCount())
        return;
    const wxString old = list->GetItemText(row);
    // With user interaction switched off no prompt may open, so the label stays as it is.
    if (zApp()->GetNoUserInteraction())
        return;
    std::wstring text;
    // Cancelling or leaving the text as it was changes nothing. An empty text is let through, so a
    // label can be cleared this way.
    if (!moGetTextFromUser(text, "Enter new value for alternative cross-reference label", "Rename Label", old, this, -1,
                           -1, false, false, true) ||
        wxString(text) == old)
        return;
    // The box's change event writes the label.
    (list == m_pLSSList ? m_pLabelSText : m_pLabelPText)->SetValue(text);
}

void CDlgRefTypes::OnAdd(wxCommandEvent&)
{
    std::wstring name;
    if (!moGetTextFromUser(name, T("REFERENCETYPES_NAME"), T("REFERENCETYPES_NAME"), wxString(), this) || name.empty())
        return;
    // The type goes to the end of the definition, so the rows below are appended instead of
    // refilling the lists, and the current selection survives.
    const int id = zAddRefType(m_pDoc, name, this);
    if (id < 0)
        return;
    const long row = m_pRList->InsertItem(m_pRList->GetItemCount(), name);
    m_pRList->SetItem(row, 1, wxString::Format("%d", id));
    // The label lists show rows only while a set is chosen; each then gets the name, the same text
    // zAddRefType gave both labels.
    if (m_pLSChoice->GetSelection() >= 0) {
        m_pLSSList->InsertItem(m_pLSSList->GetItemCount(), name);
        m_pLSPList->InsertItem(m_pLSPList->GetItemCount(), name);
    }
    // The selection is the same but the row count has grown: with row 2 of three selected, moving
    // down was off and is now possible.
    OnRefSelectionChanged();
}

void CDlgRefTypes::OnRename(wxCommandEvent&)
{
    const zcRefType* type = m_nRSelectedRefType >= 0 ? m_pDTD->GetCrossRefTypeByIndex((unsigned)m_nRSelectedRefType)
                                                     : nullptr;
    if (!type)
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("REFERENCETYPES_RENAME_MSG"), T("REFERENCETYPES_RENAME_TITLE"), type->GetName(),
                           this) ||
        name.empty())
        return;
    // Only the type's name changes; the label lists need no refresh because the labels keep their
    // texts.
    if (!zRenameRefType(m_pDoc, m_nRSelectedRefType, name, this))
        return;
    m_pRList->SetItemText(m_nRSelectedRefType, name);
    SelectType(m_nRSelectedRefType);
}

void CDlgRefTypes::OnRemove(wxCommandEvent&)
{
    if (m_nRSelectedRefType < 0)
        return;
    if (zMessageBox(T("REFERENCETYPES_DELETE_CONFIRM"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    // The row is copied first, because OnEvent sets m_nRSelectedRefType to -1 when the type's
    // deletion is announced.
    int b = m_nRSelectedRefType;
    zsRefTypeDeletion result;
    {
        // The busy cursor ends with this scope, before a message box can appear.
        wxBusyCursor busy;
        result = zDeleteRefType(m_pDoc, b, this);
    }
    // Nothing was deleted, so the lists still match; the message gives the number of entries that
    // could not be checked out.
    if (!result.bDeleted) {
        zMessageBox(zTranslateWith("REFERENCETYPES_DELETE_REFUSED", std::to_wstring(result.aRefused.size())),
                    T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // OnEvent refilled the labels while the type was still in the definition; this fill reads the
    // set after the deletion.
    RefreshLabelSetR();
    const int rows = m_pRList->GetItemCount();
    // The row is already out of the list here. The selection stays at the same position or moves
    // to the new last row: deleting row 3 of four leaves three rows and selects row 2. After the
    // last type has gone, b is -1 and nothing is selected.
    if (b >= rows)
        b = rows - 1;
    if (b >= 0)
        SelectType(b);
}

// Takes the row of a type about to be deleted out of the list. The type must still be in the
// definition, because its ID is looked up there to find the row.
void CDlgRefTypes::OnEvent(zcEvent*, void* listener, void*, void* data)
{
    auto* self = static_cast<CDlgRefTypes*>(listener);
    // The event carries the ID itself in the pointer value, not an address to read from.
    const int id = (int)(intptr_t)data;
    for (int c = 0; c < self->m_pDTD->GetNumCrossRefTypes(); ++c) {
        if (self->m_pDTD->GetCrossRefTypeByIndex((unsigned)c)->GetID() != id)
            continue;
        if (c < self->m_pRList->GetItemCount())
            self->m_pRList->DeleteItem(c);
        // Forgets the selection before the buttons are updated, so they go off until another row
        // is selected.
        if (self->m_nRSelectedRefType == c)
            self->m_nRSelectedRefType = -1;
        self->OnRefSelectionChanged();
        self->RefreshLabelSetR();
        break;
    }
}

void CDlgRefTypes::OnMoveUp(wxCommandEvent&)
{
    // Row 0 has nothing above it; the button is disabled for it and when nothing is selected.
    if (ZASSERT(m_nRSelectedRefType > 0))
        return;
    const int s = m_nRSelectedRefType, t = s - 1;
    if (!zSwapRefTypes(m_pDoc, s, t, this))
        return;
    // The labels move with their types, so both the types and the labels are filled again. The
    // selection comes last, since OnList then selects the matching rows in the refilled label
    // lists and updates m_nRSelectedRefType. Moving up from row 2 ends with row 1 selected.
    FillTypeList();
    RefreshLabelSetR();
    SelectType(t);
}

void CDlgRefTypes::OnMoveDn(wxCommandEvent&)
{
    // The last row has no neighbour below: with four rows, 0 to 2 may move down.
    if (ZASSERT(m_nRSelectedRefType >= 0 && m_nRSelectedRefType < m_pRList->GetItemCount() - 1))
        return;
    const int s = m_nRSelectedRefType, t = s + 1;
    if (!zSwapRefTypes(m_pDoc, s, t, this))
        return;
    // Same order as in OnMoveUp, so the selection follows the moved type to its new row.
    FillTypeList();
    RefreshLabelSetR();
    SelectType(t);
}

void CDlgRefTypes::OnAddLS(wxCommandEvent&)
{
    std::wstring name;
    if (!moGetTextFromUser(name, T("REFERENCETYPES_LABELSETS_NAME"), T("REFERENCETYPES_LABELSETS_NAME_TITLE"),
                           wxString(), this) ||
        name.empty())
        return;
    const int index = zAddRefLabelSet(m_pDoc, name, this);
    if (index < 0)
        return;
    // The choice is unsorted, so the appended name lands at the index just returned for the set.
    m_pLSChoice->Append(name);
    m_pLSChoice->SetSelection(index);
    // Selecting from code sends no choice event, so the new set's labels are shown explicitly.
    RefreshLabelSetR();
}

void CDlgRefTypes::OnDupLS(wxCommandEvent&)
{
    const int chosen = m_pLSChoice->GetSelection();
    const zcRefLabelSet* set = chosen >= 0 ? m_pDTD->GetRefLabelSet(chosen) : nullptr;
    if (!set)
        return;
    // The suggestion is only a starting text and may be changed; names are not compared with those
    // of other sets.
    const wxString suggestion = wxString(set->GetName()) + " - " + T("REFERENCETYPES_LABELSETS_CLONE_ADDTEXT");
    std::wstring name;
    if (!moGetTextFromUser(name, T("REFERENCETYPES_LABELSETS_NAME"), T("REFERENCETYPES_LABELSETS_NAME_TITLE"),
                           suggestion, this) ||
        name.empty())
        return;
    // The copy is appended and becomes the chosen set, so further label edits go to it and leave
    // the source alone.
    const int index = zCloneRefLabelSet(m_pDoc, chosen, name, this);
    if (index < 0)
        return;
    m_pLSChoice->Append(name);
    m_pLSChoice->SetSelection(index);
    RefreshLabelSetR();
}

void CDlgRefTypes::OnRenLS(wxCommandEvent&)
{
    const int chosen = m_pLSChoice->GetSelection();
    const zcRefLabelSet* set = chosen >= 0 ? m_pDTD->GetRefLabelSet(chosen) : nullptr;
    if (!set)
        return;
    std::wstring name;
    // Only cancelling stops here; unlike when adding or cloning, an empty name is passed on.
    if (!moGetTextFromUser(name, T("REFERENCETYPES_LABELSETS_RENAME_MSG"), T("REFERENCETYPES_LABELSETS_RENAME_TITLE"),
                           set->GetName(), this))
        return;
    if (!zRenameRefLabelSet(m_pDoc, chosen, name, this))
        return;
    m_pLSChoice->SetString(chosen, name);
    // Keeps the renamed set chosen once its text has been replaced; the labels are the same and
    // need no refresh.
    m_pLSChoice->SetSelection(chosen);
}

void CDlgRefTypes::OnRemLS(wxCommandEvent&)
{
    const int chosen = m_pLSChoice->GetSelection();
    if (chosen < 0)
        return;
    if (zMessageBox(T("REFERENCETYPES_LABELSETS_REMOVE_CONFIRM"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    if (!zRemoveRefLabelSet(m_pDoc, chosen, this))
        return;
    // Later sets move down by one, so the choice is rebuilt to keep positions equal to set
    // indexes, and the first set becomes the chosen one. After the last set has gone,
    // RefreshLabelSetR finds nothing chosen and disables the clone, rename and remove buttons.
    RebuildLabelSetList();
    RefreshLabelSetR();
}
