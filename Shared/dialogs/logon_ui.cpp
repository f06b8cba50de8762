/*
 * Asks for a user name and password in a modal dialog. GetUserNameAndPassword runs a CDlgLogon;
 * OnOK copies the fields into the dialog's members, and the function passes them on to its caller
 * only after wxID_OK. WipePassword runs on both ways out and again in the destructor, so it has to
 * bear repeated calls.
 */
#include "Shared/dialogs/logon_ui.h"
#include "Shared/dialogs/pngfile_ui.h"

#include "Shared/localisation/translate.h"
#include "Shared/text/windowtext_ui.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Overwrites every character in place, so the text leaves no copy behind.
void Overwrite(wxString& text)
{
    // The length stays the same: "abc" becomes "DDD", and an empty text is left empty.
    for (size_t i = 0; i < text.length(); ++i)
        text[i] = 'D';
}

} // namespace

// Creation by class name uses the default constructor, which leaves both control pointers null.
wxIMPLEMENT_DYNAMIC_CLASS(CDlgLogon, wxDialog);

CDlgLogon::CDlgLogon(wxWindow* parent, const wxString& userName, const wxString& password, const wxString& title,
                     long buttons)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(420, 230), wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* picture = new wxBoxSizer(wxVERTICAL);
    picture->AddStretchSpacer();
    picture->Add(new wxStaticBitmap(this, wxID_ANY, zLoadPngFile(g_sDataPath + L"/Images/CrystalProject/48x48/apps/password.png")),
                 0, wxALL, 2);
    picture->AddStretchSpacer();
    row->Add(picture, 0, wxEXPAND | wxALL, 2);
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(CreateTextSizer(zTranslate("LOGON_USERNAME")), 0, wxEXPAND | wxALL, 2);
    m_pUserNameCtrl = new wxTextCtrl(this, ID_USERNAME, userName);
    fields->Add(m_pUserNameCtrl, 0, wxEXPAND | wxALL, 2);
    fields->Add(CreateTextSizer(zTranslate("LOGON_PASSWORD")), 0, wxEXPAND | wxALL, 2);
    m_pPasswordCtrl = new wxTextCtrl(this, ID_PASSWORD, password, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    fields->Add(m_pPasswordCtrl, 0, wxEXPAND | wxALL, 2);
    fields->AddStretchSpacer();
    row->Add(fields, 1, wxEXPAND | wxALL, 2);
    top->Add(row, 1, wxEXPAND);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // The mask lets only OK and Cancel through, dropping other bits such as the wxCENTRE that
    // GetUserNameAndPassword passes.
    if (wxSizer* buttonRow = CreateStdDialogButtonSizer(buttons & (wxOK | wxCANCEL)))
        top->Add(buttonRow, 0, wxEXPAND | wxALL, 10);
    Bind(wxEVT_BUTTON, &CDlgLogon::OnOK, this, wxID_OK);
    SetSizer(top);
    zFitToMinSize(this, wxSize(420, 230));
    CentreOnScreen();
    // With the name already known the password comes next; selecting its text lets typing replace
    // it.
    if (!userName.empty()) {
        m_pPasswordCtrl->SetFocus();
        if (!password.empty())
            m_pPasswordCtrl->SelectAll();
    } else {
        m_pUserNameCtrl->SetFocus();
    }
    Raise();
}

CDlgLogon::~CDlgLogon()
{
    // The child controls still exist here, as the base class destroys them after this body has
    // run.
    WipePassword();
}

void CDlgLogon::WipePassword()
{
    Overwrite(m_strPassword);
    // The pointer is null after default construction. ChangeValue, unlike SetValue, sends no text
    // event.
    if (m_pPasswordCtrl)
        m_pPasswordCtrl->ChangeValue(m_strPassword);
}

void CDlgLogon::OnOK(wxCommandEvent&)
{
    // The members must be filled before EndModal, because the caller reads them and not the
    // controls.
    m_strUserName = m_pUserNameCtrl->GetValue();
    m_strPassword = m_pPasswordCtrl->GetValue();
    EndModal(wxID_OK);
}

bool GetUserNameAndPassword(wxWindow* parent, std::wstring& userName, std::wstring& password, const wxString& title)
{
    moLog("GetUserNameAndPassword");
    CDlgLogon dialog(parent, userName, password, title, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK) {
        dialog.WipePassword();
        return false;
    }
    // Both copies have to be taken before WipePassword, which would leave only "D"s to hand over.
    userName = dialog.m_strUserName.ToStdWstring();
    password = dialog.m_strPassword.ToStdWstring();
    dialog.WipePassword();
    wxMilliSleep(20);
    return true;
}

