/*
 * Lets the user pick a folder, a file type and whether subfolders count. Typing, browsing and the
 * initial folder all go through the path field, whose change event makes OnDirectoryChange enable
 * OK only for an existing folder. The results are read from the controls by the getters, so the
 * dialog object must outlive the calls to them.
 */
#include "Shared/dialogs/selectdir_ui.h"

#include "Shared/localisation/translate.h"

#include "quendle/base/log.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CDlgSelectDirectory::CDlgSelectDirectory(wxWindow* parent, const std::vector<std::wstring>& fileTypes,
                                         const wxString& folder)
    : wxDialog(parent, wxID_ANY, zTranslate("DLG_CHOOSE_A_FOLDER"), wxDefaultPosition, wxSize(500, 200),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    moLog("CDlgSelectDirectory::CDlgSelectDirectory");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_pPathCtrl = new wxTextCtrl(this, ID_PATH, wxString(), wxDefaultPosition, wxSize(300, -1));
    left->Add(m_pPathCtrl, 1, wxEXPAND | wxALL, 2);
    m_pFileTypeChoice = new wxChoice(this, wxID_ANY);
    for (const std::wstring& type : fileTypes)
        m_pFileTypeChoice->Append(type);
    // With no file types nothing is selected, and GetFileTypeString returns an empty string.
    if (!fileTypes.empty())
        m_pFileTypeChoice->SetSelection(0);
    left->Add(m_pFileTypeChoice, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
    row->Add(left, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxButton(this, ID_BROWSE, zTranslate("FILE_BROWSE")), 0, wxALIGN_CENTER | wxALL, 2);
    m_pRecursiveCheck = new wxCheckBox(this, wxID_ANY, zTranslate("FOLDER_RECURSIVE"));
    m_pRecursiveCheck->SetValue(true);
    right->Add(m_pRecursiveCheck, 0, wxALIGN_CENTER | wxALL, 2);
    row->Add(right, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND);
    top->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pOK = new wxButton(this, wxID_OK, zTranslate("DIALOG_OK"));
    // Stays disabled until the path has been checked.
    m_pOK->Enable(false);
    buttons->Add(m_pOK, 0, wxALIGN_CENTER | wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, zTranslate("DIALOG_CANCEL")), 0, wxALIGN_CENTER | wxALL, 2);
    top->Add(buttons, 0, wxALIGN_LEFT);
    SetSizer(top);
    // Bound only now because the handler uses m_pOK, and before the SetValue below so that the
    // initial folder is checked as well.
    m_pPathCtrl->Bind(wxEVT_TEXT, &CDlgSelectDirectory::OnDirectoryChange, this);
    Bind(wxEVT_BUTTON, &CDlgSelectDirectory::OnBrowse, this, ID_BROWSE);
    CentreOnScreen();
    m_pPathCtrl->SetValue(folder);
    // SetValue of the same (empty) text sends no change event: decide OK once here as well.
    m_pOK->Enable(!m_pPathCtrl->GetValue().empty() && wxDir::Exists(m_pPathCtrl->GetValue()));
}

CDlgSelectDirectory::~CDlgSelectDirectory()
{
    moLog("CDlgSelectDirectory::~CDlgSelectDirectory");
}

void CDlgSelectDirectory::OnDirectoryChange(wxCommandEvent&)
{
    moLog("CDlgSelectDirectory::OnDirectoryChange");
    const wxString path = m_pPathCtrl->GetValue();
    // Runs on every change of the text, so a half-typed path disables OK until it names a folder
    // again.
    m_pOK->Enable(!path.empty() && wxDir::Exists(path));
}

void CDlgSelectDirectory::OnBrowse(wxCommandEvent&)
{
    moLog("CDlgSelectDirectory::OnBrowse");
    wxDirDialog chooser(this, "Choose a directory", m_pPathCtrl->GetValue());
    // SetValue sends the change event, so the chosen folder passes the same check as a typed one.
    // Cancelling leaves the path as it was.
    if (chooser.ShowModal() == wxID_OK)
        m_pPathCtrl->SetValue(chooser.GetPath());
}

// Returns the text as it stands in the field. It is known to have named an existing folder only
// when the dialog was closed with OK; after Cancel it may be anything typed.
wxString CDlgSelectDirectory::GetPath() const
{
    return m_pPathCtrl->GetValue();
}

wxString CDlgSelectDirectory::GetFileTypeString() const
{
    return m_pFileTypeChoice->GetStringSelection();
}

// True unless the user clears the box, which the constructor ticks.
bool CDlgSelectDirectory::IsRecursive() const
{
    return m_pRecursiveCheck->GetValue();
}
