#pragma once
// The log-on dialog.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

/// Asks for a user name and a password, starting from `userName` and `password`. On OK both
/// references get the typed values and the answer is true; otherwise they stay and the answer is
/// false. The password is never logged, stored or shown: the dialog's own copy and its field are
/// overwritten before the dialog goes.
bool GetUserNameAndPassword(wxWindow* parent, std::wstring& userName, std::wstring& password,
                            const wxString& title);

/// The dialog of GetUserNameAndPassword: a password picture beside the user-name and password
/// fields; the password field has the focus when a user name is given (its text selected).
class CDlgLogon : public wxDialog
{
public:
    CDlgLogon(wxWindow* parent, const wxString& userName, const wxString& password, const wxString& title,
              long buttons);
    ~CDlgLogon() override;
    enum { ID_USERNAME = 10899, ID_PASSWORD = 10900 };

    wxTextCtrl* m_pUserNameCtrl = nullptr;
    wxTextCtrl* m_pPasswordCtrl = nullptr;
    wxString m_strUserName;
    wxString m_strPassword;

    /// Overwrites the dialog's copy of the password with "D"s, and its field with that text.
    void WipePassword();

private:
    void OnOK(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDlgLogon);
    CDlgLogon() = default;
};

