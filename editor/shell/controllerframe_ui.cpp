// The frame's side of the command controller: what the controllers ask of the main window.
#include "editor/shell/framewindow_ui.h"

#include "editor/shell/helpwindow_ui.h"
#include "editor/shell/powermode.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"

void CFrameWindow::GetControllerFrameSize(int& width, int& height) const
{
    GetSize(&width, &height);
}

std::vector<CSectionWindow*> CFrameWindow::GetSectionWindowList() const
{
    std::vector<CSectionWindow*> windows;
    for (unsigned i = 0; i < zGetNumWindows(); ++i) {
        CZDWindow* window = zGetWindow(i);
        if (window && window->GetWindowKind() == 0)
            if (auto* section = dynamic_cast<CSectionWindow*>(window))
                windows.push_back(section);
    }
    return windows;
}

std::vector<zcSectionSettingsTarget*> CFrameWindow::GetSectionSettingsTargets()
{
    std::vector<zcSectionSettingsTarget*> targets;
    for (CSectionWindow* window : GetSectionWindowList())
        targets.push_back(window);
    return targets;
}

unsigned CFrameWindow::GetWindowListCount() const
{
    return zGetNumWindows();
}

void CFrameWindow::PostMenuCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    wxPostEvent(const_cast<CFrameWindow*>(this), event);
}

void CFrameWindow::ApplyToolbarIconSizes(bool mainToolbar)
{
    if (mainToolbar)
        TBCreate();
    OnSectionsChanged();
}

bool CFrameWindow::IsLowPowerMode() const
{
    return g_bLowPowerMode;
}

void CFrameWindow::ToggleLowPowerMode()
{
    zToggleLowPowerMode();
}

void CFrameWindow::OpenBrowserWindow(const std::wstring& url)
{
    wxWindow*& slot = m_mBrowserWindows[url];
    if (slot) {
        // The old window keeps the slot only while it still names it, so the new one stays.
        slot->Destroy();
        slot = nullptr;
    }
    auto* window = new CHelpWindow(this, url, wxDefaultPosition, wxSize(800, 600), &slot);
    slot = window;
    window->Show();
    window->LoadURL(url);
}

wxWindow* CFrameWindow::GetBrowserWindow(const std::wstring& url) const
{
    const auto it = m_mBrowserWindows.find(url);
    return it == m_mBrowserWindows.end() ? nullptr : it->second;
}

void CFrameWindow::CloseBrowserWindows()
{
    for (auto& entry : m_mBrowserWindows) {
        if (auto* window = static_cast<CHelpWindow*>(entry.second)) {
            entry.second = nullptr;
            window->ForgetOwnerSlot();
            window->Destroy();
        }
    }
}
