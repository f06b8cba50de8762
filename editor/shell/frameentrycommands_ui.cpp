// The frame's Entry menu commands that act on the selected section window's entry, and the
// linked-view switch of the View menu.
#include <wx/menu.h>

#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/programevents.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"

void CFrameWindow::OnEntryReverse(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEntryReverse");
    // Without a selected section window the command is recorded but does nothing else.
    if (CSectionWindow* window = GetSelectedSectionWindow())
        window->ReverseEntry();
}

void CFrameWindow::OnEntryWebSearch(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEntryWebSearch");
    if (CSectionWindow* window = GetSelectedSectionWindow())
        window->EntryWebSearch();
}

void CFrameWindow::OnEntryImageSearch(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEntryImageSearch");
    if (CSectionWindow* window = GetSelectedSectionWindow())
        window->EntryWebImageSearch();
}

void CFrameWindow::OnViewToggleLinkedView(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewToggleLinkedView");
    // Flipped before the event is triggered, so listeners that read the global see the new mode.
    g_bLinkedView = !g_bLinkedView;
    // The item may be absent from the bar, and Check is valid only for a checkable item, hence
    // both tests.
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(ID_VIEW_LINKEDVIEW); item && item->IsCheckable())
            item->Check(g_bLinkedView);
    // Triggered even when there was no menu item to mark, since the mode itself has changed.
    Evt_LinkedViewModeChanged.Trigger(this, nullptr);
}
