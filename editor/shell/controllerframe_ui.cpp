// The frame's side of the command controller: what the controllers ask of the main window.
#include "editor/shell/framewindow_ui.h"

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
