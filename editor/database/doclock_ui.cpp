/*
 * Runs the dialogs a database driver needs while it waits or has lost its logon. The driver calls
 * zShowDocLockWait repeatedly with the users still logged on; each call refreshes one shared
 * window, pumps events for up to a second and reports whether to go on waiting. A final call with
 * null removes the window. zAskODBCRelogon is separate and makes a single logon attempt.
 */
#include "editor/database/doclock_ui.h"

#include <wx/wx.h>

#include <chrono>
#include <thread>

#include "Shared/dialogs/logon_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/database/odbc.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"

namespace {

/// The users-still-logged-on window; Escape and the close box only mark it cancelled.
class CDlgDocLock : public wxDialog
{
public:
    explicit CDlgDocLock(zcODBC* driver)
        : wxDialog(nullptr, wxID_ANY, "Request Lock: Users Still Logged In", wxDefaultPosition, wxSize(300, 400),
                   wxDEFAULT_DIALOG_STYLE | wxCLIP_CHILDREN),
          m_pDriver(driver)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(CreateTextSizer("The following users need to log out before\nthe document can be locked:"), 0,
                   wxALL | wxEXPAND, 5);
        m_pUserList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCLIP_CHILDREN);
        sizer->Add(m_pUserList, 1, wxALL | wxEXPAND, 5);
        sizer->Add(new wxStaticText(this, wxID_ANY,
                                    "(If there are stale logins, log the user(s)\non/off again to clear them.)"),
                   0, wxALL | wxEXPAND, 5);
        auto* force = new wxButton(this, wxID_ANY, "Force logoff");
        sizer->Add(force, 0, wxALL | wxEXPAND, 5);
        SetSizer(sizer);
        SetSize(wxSize(300, 400));
        force->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ForceLogoffUsers(); });
        // The event is not skipped, so the default handling does not destroy the dialog while
        // zShowDocLockWait still uses its pointer. The flag ends the wait, and the later call with
        // null removes the window.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_bCancelled = true; });
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                m_bCancelled = true;
            else
                event.Skip();
        });
    }
    bool IsCancelled() const { return m_bCancelled; }
    void SetUsers(const std::vector<std::pair<uint32_t, std::wstring>>& users)
    {
        m_aUsers = users;
        if (m_pUserList->GetCount() == users.size())
            return;
        m_pUserList->Clear();
        for (const auto& [id, name] : users)
            m_pUserList->Append(wxString(name));
    }

private:
    void ForceLogoffUsers()
    {
        moLog("CDlgDocLockController::ForceLogoffUsers");
        // In a run without user interaction the question is left out and the logoff goes ahead as
        // if confirmed. Otherwise No is the default button, and any answer but Yes changes
        // nothing.
        if (!(zApp() && zApp()->GetNoUserInteraction()) &&
            zMessageBox("NB: You should only do this if you are sure these are genuinely stale logons and not active "
                        "logons. Are you sure you wish to proceed?",
                        zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
            return;
        // Works on the list from the latest SetUsers call. The window stays open; the wait ends
        // when the driver finds the users gone.
        for (const auto& [id, name] : m_aUsers)
            m_pDriver->SetUserLoggedInState(id, 0);
    }

    zcODBC* m_pDriver;
    wxListBox* m_pUserList = nullptr;
    std::vector<std::pair<uint32_t, std::wstring>> m_aUsers;
    // Never reset, so once cancelled, every further call for this window answers false without
    // waiting. A new wait gets a new dialog and starts with false.
    bool m_bCancelled = false;
};

// Null when no wait is running. It outlives the single calls so that the window stays up between
// them.
CDlgDocLock* g_pDocLockDialog = nullptr;

}  // namespace

bool zShowDocLockWait(zcODBC* driver, const std::vector<std::pair<uint32_t, std::wstring>>* waiting)
{
    if (!waiting) {
        if (g_pDocLockDialog)
            g_pDocLockDialog->Destroy();
        // wxWidgets deletes a top-level window with a delay, so the pointer is dropped at once to
        // make the next wait create its own window.
        g_pDocLockDialog = nullptr;
        return true;
    }
    if (!g_pDocLockDialog) {
        g_pDocLockDialog = new CDlgDocLock(driver);
        g_pDocLockDialog->Show();
    }
    g_pDocLockDialog->SetUsers(*waiting);
    // About a second of events for the window only; the driver reads the users again after it.
    // The yield's own disabler must spare the window too (with none named it disables every
    // window, and Force logoff, Escape and the close box could not be used).
    wxWindowDisabler others(g_pDocLockDialog);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Cancelling ends the loop early. The 30 ms sleep keeps it from spinning, which leaves at most
    // about 33 rounds per call.
    while (std::chrono::steady_clock::now() < until && !g_pDocLockDialog->IsCancelled()) {
        wxTheApp->SafeYieldFor(g_pDocLockDialog, wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return !g_pDocLockDialog->IsCancelled();
}

bool zAskODBCRelogon(zcDocument* doc, const std::wstring& name)
{
    zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    // Without a user manager or a user to ask, the answer is false and no dialog appears.
    if (!users || (zApp() && zApp()->GetNoUserInteraction()))
        return false;
    std::wstring user = name, password;
    // Logon is tried only if the dialog was confirmed; `user` starts with the given name but may
    // come back changed.
    const bool ok = GetUserNameAndPassword(nullptr, user, password, zTranslate("LOGON_TITLE")) &&
                    users->Logon(user, password);
    std::fill(password.begin(), password.end(), L'D');
    return ok;
}
