// The frame's side of the command controller: what the controllers ask of the main window.
#include "editor/shell/framewindow_ui.h"

#include "Shared/about/help_ui.h"
#include "editor/shell/powermode.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"

void CFrameWindow::GetControllerFrameSize(int& width, int& height) const
{
    GetSize(&width, &height);
}

// Builds a fresh list on each call. The kind test comes first and the cast then drops whatever is
// not a CSectionWindow, so callers never meet a null pointer. The pointers are borrowed: the list
// must not be kept across anything that can close a window.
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
    // wxPostEvent queues a copy of the event, so the command runs from the event loop after the
    // caller has returned, not inside this call.
    wxCommandEvent event(wxEVT_MENU, id);
    wxPostEvent(const_cast<CFrameWindow*>(this), event);
}

void CFrameWindow::ApplyToolbarIconSizes(bool mainToolbar)
{
    // The main toolbar is the frame's own; the preview toolbars are built with the section windows.
    if (mainToolbar)
        TBCreate();
    else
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
    // operator[] makes an empty slot for a URL seen for the first time. The reference stays valid
    // because std::map does not move its elements.
    wxWindow*& slot = m_mBrowserWindows[url];
    if (slot) {
        wxWindow* old = slot;
        // Emptied before Destroy, so the slot never points at a window that is going away. If the
        // destroy event arrives after the new window is stored, it no longer matches the slot.
        slot = nullptr;
        old->Destroy();
    }
    auto* window = new CDlgHelp(this, url.c_str(), -1, -1, 800, 600);
    window->SetBrowserWindow(true);
    slot = window;
    // The slot forgets the window when it goes, whoever closes it.
    window->Bind(wxEVT_DESTROY, &CFrameWindow::OnBrowserWindowDestroyed, this);
    window->Show();
    window->LoadPage(url.c_str());
}

void CFrameWindow::OnBrowserWindowDestroyed(wxWindowDestroyEvent& event)
{
    // Matches by pointer, not by URL: destroy events of child controls propagate here too, and
    // they match no slot.
    for (auto& entry : m_mBrowserWindows)
        if (entry.second == event.GetWindow())
            entry.second = nullptr;
    event.Skip();
}

wxWindow* CFrameWindow::GetBrowserWindow(const std::wstring& url) const
{
    const auto it = m_mBrowserWindows.find(url);
    // Null covers both a URL that was never opened and one whose window has been closed.
    return it == m_mBrowserWindows.end() ? nullptr : it->second;
}

void CFrameWindow::CloseBrowserWindows()
{
    for (auto& entry : m_mBrowserWindows) {
        if (wxWindow* window = entry.second) {
            entry.second = nullptr;
            // Unbound before Destroy, because the destruction may come later and must not call
            // back into a frame that may itself be closing.
            window->Unbind(wxEVT_DESTROY, &CFrameWindow::OnBrowserWindowDestroyed, this);
            window->Destroy();
        }
    }
}
