/*
 * Builds the list chooser: a read-only help text, a one-column list, and OK and Cancel buttons.
 * The constructor puts the create-new entry first and the DTD's lists after it. Selecting a row
 * runs OnListSelected, which turns the row into a list ID through zListIDForChooserRow and stores
 * it for the caller to read once the dialog has closed.
 */
#include "editor/structure/selectlist_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "Shared/localisation/translate.h"
#include "editor/structure/selectlist.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

}  // namespace

wxBEGIN_EVENT_TABLE(CDlgSelectList, wxDialog)
    EVT_LIST_ITEM_SELECTED(CDlgSelectList::ID_LIST, CDlgSelectList::OnListSelected)
wxEND_EVENT_TABLE()

CDlgSelectList::CDlgSelectList(zcDocument* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, T("SELECTLIST_TITLE"), wxDefaultPosition, wxSize(320, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* help = new wxTextCtrl(this, wxID_ANY, T("SELECTLIST_HELP"), wxDefaultPosition, wxSize(-1, 60),
                                wxTE_READONLY | wxTE_MULTILINE | wxTE_WORDWRAP | wxBORDER_STATIC);
    help->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    sizer->Add(help, 0, wxEXPAND | wxALL, 5);
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->AppendColumn(T("SELECTLIST_LIST"), wxLIST_FORMAT_LEFT, 320);
    m_pList->InsertItem(0, T("SELECTLIST_CREATE_NEW"));
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    // List i goes to row i + 1 because row 0 is taken; zListIDForChooserRow takes the 1 off again,
    // so list 2 stands in row 3. Without a DTD the create-new row stands alone.
    for (unsigned i = 0; dtd && i < dtd->GetNumLists(); ++i)
        m_pList->InsertItem(static_cast<long>(i) + 1, wxString(dtd->GetAttrList(i)->GetName()));
    sizer->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, T("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    Layout();
    // Row 0 maps to ID 0, the initial value of m_nSelectedListID, so pressing OK at once asks for
    // a new list.
    m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->SetFocus();
    Centre();
}

void CDlgSelectList::OnListSelected(wxListEvent& event)
{
    m_nSelectedListID = zListIDForChooserRow(m_pDoc ? m_pDoc->GetDTD() : nullptr, static_cast<int>(event.GetIndex()));
}
