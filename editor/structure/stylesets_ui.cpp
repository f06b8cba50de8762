/*
 * Fills a list with one row per style set in document order, so a row number is also the index of
 * its set. A button handler checks the selection, calls an edit function that changes the
 * document, and stops at Refused if that fails. On success it patches just the rows concerned
 * instead of refilling the list. The handlers share m_nSelected; UpdateControlStates derives the
 * buttons from it and from the set count, which is read from the document each time.
 */
#include "editor/structure/stylesets_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/styleedit.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"

namespace {
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Gives an empty string for a null set or a set without a name, so callers can pass the result of
// a lookup straight to a row or a prompt.
wxString NameOf(const zcStyles* set)
{
    const wchar_t* name = set ? set->GetName() : nullptr;
    return wxString(name ? name : L"");
}
}  // namespace

wxBEGIN_EVENT_TABLE(CDlgStyleSets, wxDialog)
    EVT_LIST_ITEM_SELECTED(CDlgStyleSets::ID_LIST, CDlgStyleSets::OnListStyleSets)
    EVT_BUTTON(CDlgStyleSets::ID_CLONE, CDlgStyleSets::OnAddStyleSet)
    EVT_BUTTON(CDlgStyleSets::ID_RENAME, CDlgStyleSets::OnRenStyleSet)
    EVT_BUTTON(CDlgStyleSets::ID_DELETE, CDlgStyleSets::OnDelStyleSet)
    EVT_BUTTON(CDlgStyleSets::ID_MOVEUP, CDlgStyleSets::OnStyleSetMoveU)
    EVT_BUTTON(CDlgStyleSets::ID_MOVEDOWN, CDlgStyleSets::OnStyleSetMoveD)
wxEND_EVENT_TABLE()

CDlgStyleSets::CDlgStyleSets(zcDocument* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, T("STYLESETS_TITLE"), wxDefaultPosition, wxSize(384, 288),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc)
{
    // A null document is treated like one without sets, so the rest of the constructor needs no
    // separate case for it.
    const bool none = !doc || doc->GetNumStyleSets() == 0;
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, T("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
    m_pButtonClone = new wxButton(this, ID_CLONE, T("STYLESETS_CLONE") + (none ? " / Add New" : ""));
    m_pButtonRename = new wxButton(this, ID_RENAME, T("STYLESETS_RENAME"));
    m_pButtonDelete = new wxButton(this, ID_DELETE, T("STYLESETS_DELETE"));
    m_pButtonMoveUp = new wxButton(this, ID_MOVEUP, T("STYLESETS_MOVE_UP"));
    m_pButtonMoveDown = new wxButton(this, ID_MOVEDOWN, T("STYLESETS_MOVE_DOWN"));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* b : {m_pButtonClone, m_pButtonRename, m_pButtonDelete, m_pButtonMoveUp, m_pButtonMoveDown})
        buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 3);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pList, 1, wxEXPAND | wxALL, 5);
    row->Add(buttons, 0, wxALL, 5);
    auto* close = new wxButton(this, wxID_OK, T("DIALOG_CLOSE"));
    close->SetDefault();
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(row, 1, wxEXPAND);
    page->Add(close, 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(page);
    const unsigned count = doc ? doc->GetNumStyleSets() : 0;
    for (unsigned i = 0; i < count; ++i)
        m_pList->InsertItem(static_cast<long>(i), NameOf(doc->GetStyleSet(i)));
    // In a document without sets only the first set can be made.
    m_pButtonClone->Enable(none && zMayEditStructure(doc));
    for (wxButton* b : {m_pButtonRename, m_pButtonDelete, m_pButtonMoveUp, m_pButtonMoveDown})
        b->Enable(false);
    // With an empty list SelectRow returns at once: the button states set just above stay in
    // force, and m_nSelected is 0 although there is no row 0. This is why the rename handler tests
    // the set count as well as the selection.
    m_nSelected = 0;
    SelectRow(0);
}

// Selects, focuses and scrolls to a row, then brings m_nSelected and the buttons into line. A row
// outside the list changes nothing, not even m_nSelected.
void CDlgStyleSets::SelectRow(int row)
{
    if (row < 0 || row >= m_pList->GetItemCount())
        return;
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(row);
    // Set here and not left to the selection event, because selecting a row that is already
    // selected need not raise one, while the buttons may still have to change after a move or a
    // deletion.
    m_nSelected = row;
    UpdateControlStates();
}

void CDlgStyleSets::OnListStyleSets(wxListEvent& event)
{
    m_nSelected = static_cast<int>(event.GetIndex());
    moLog("CDlgStyleSets::OnListStyleSets(%d)", m_nSelected);
    UpdateControlStates();
}

void CDlgStyleSets::UpdateControlStates()
{
    const unsigned count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    const zsStyleSetButtons b = zStyleSetButtons(m_nSelected, count, zMayEditStructure(m_pDoc));
    // The second condition keeps the button usable in a document without sets, where it makes the
    // first set instead of a clone.
    m_pButtonClone->Enable(b.bClone || (count == 0 && zMayEditStructure(m_pDoc)));
    m_pButtonRename->Enable(b.bRename);
    m_pButtonDelete->Enable(b.bDelete);
    m_pButtonMoveUp->Enable(b.bUp);
    m_pButtonMoveDown->Enable(b.bDown);
}

// Common end of the handlers when an edit function reports failure. They call it before touching
// the list, so the rows still match the document.
void CDlgStyleSets::Refused()
{
    moLog("CDlgStyleSets: a change was refused");
    zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
}

void CDlgStyleSets::OnAddStyleSet(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    // Read before the change, because it picks both the suggested name and the function that makes
    // the set; afterwards the count is no longer 0.
    const bool none = m_pDoc->GetNumStyleSets() == 0;
    if (!none && m_nSelected < 0)
        return;
    std::wstring name;
    const wxString initial = none ? wxString("Default styles") : NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(m_nSelected)));
    if (!moGetTextFromUser(name, T("STYLESETS_ENTER_NAME"), T("STYLESETS_ENTER_NAME_TITLE"), initial, this))
        return;
    zcStyles* set = none ? zAddFirstStyleSet(m_pDoc, name, this) : zCloneStyleSetAt(m_pDoc, m_nSelected, name, this);
    if (!set) {
        Refused();
        return;
    }
    // The new set is taken to be the last one, so its row is the new count minus one: cloning in a
    // document with 2 sets gives 3 sets and row 2.
    const int row = static_cast<int>(m_pDoc->GetNumStyleSets()) - 1;
    m_pList->InsertItem(row, NameOf(set));
    SelectRow(row);
}

void CDlgStyleSets::OnRenStyleSet(wxCommandEvent&)
{
    if (m_nSelected < 0 || !m_pDoc || m_pDoc->GetNumStyleSets() == 0)
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("STYLESETS_RENAME_ENTER_NAME"), T("STYLESETS_RENAME_ENTER_NAME_TITLE"),
                           NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(m_nSelected))), this))
        return;
    if (!zRenameStyleSetAt(m_pDoc, m_nSelected, name)) {
        Refused();
        return;
    }
    m_pList->SetItemText(m_nSelected, wxString(name));
}

void CDlgStyleSets::OnDelStyleSet(wxCommandEvent&)
{
    // With fewer than two sets nothing is deleted, so the dialog cannot remove the document's last
    // set.
    if (m_nSelected < 0 || !m_pDoc || m_pDoc->GetNumStyleSets() < 2)
        return;
    if (zMessageBox(T("STYLESETS_DELETE_ARE_YOU_SURE"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    const int row = m_nSelected;
    if (!zDeleteStyleSetAt(m_pDoc, row)) {
        Refused();
        return;
    }
    m_pList->DeleteItem(row);
    // Deleting shifts the later sets down by one, so the row to select is taken from the
    // document's current set and not from the old row number.
    SelectRow(m_pDoc->GetCurrentStyleSet());
}

void CDlgStyleSets::OnStyleSetMoveU(wxCommandEvent&)
{
    if (m_nSelected <= 0 || !m_pDoc)
        return;
    // Kept in a local because SelectRow overwrites m_nSelected, while the scrolling at the end
    // still counts from the old row.
    const int s = m_nSelected;
    if (zMoveStyleSet(m_pDoc, s, true) < 0) {
        Refused();
        return;
    }
    // A move exchanges two neighbours, so two rows are read again from the document. Moving row 2
    // up rewrites rows 1 and 2, selects row 1 and scrolls row 0 into view, which shows where the
    // next move would lead.
    m_pList->SetItemText(s - 1, NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(s - 1))));
    m_pList->SetItemText(s, NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(s))));
    SelectRow(s - 1);
    if (s - 2 >= 0)
        m_pList->EnsureVisible(s - 2);
}

void CDlgStyleSets::OnStyleSetMoveD(wxCommandEvent&)
{
    // The last set cannot move down: with 3 sets and row 2 selected, 2 + 1 >= 3 returns here.
    if (m_nSelected < 0 || !m_pDoc || m_nSelected + 1 >= static_cast<int>(m_pDoc->GetNumStyleSets()))
        return;
    const int s = m_nSelected;
    if (zMoveStyleSet(m_pDoc, s, false) < 0) {
        Refused();
        return;
    }
    m_pList->SetItemText(s, NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(s))));
    m_pList->SetItemText(s + 1, NameOf(m_pDoc->GetStyleSet(static_cast<unsigned>(s + 1))));
    SelectRow(s + 1);
}
