// The quick-settings (hamburger) menu popped up over the main frame: built from its description
// (commandmenus.h), bound through a command dispatcher pushed onto the frame while it is open.
// While stress tests run it is never shown: five of its enabled items, drawn with the run's
// seeded generator, are run instead.
#include "editor/control/controller.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <vector>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/control/commandmenus.h"
#include "editor/control/controllerframe.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

namespace {

/// The command ids of the menu's enabled items a stress run may pick, submenus' items included,
/// in menu order.
void EnabledCommandIDs(const wxMenu* menu, std::vector<int>& ids)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator() || !item->IsEnabled())
            continue;
        if (const wxMenu* sub = item->GetSubMenu())
            EnabledCommandIDs(sub, ids);
        else if (zHamburgerItemForStressRuns(item->GetItemLabelText().ToStdWstring()))
            ids.push_back(item->GetId());
    }
}

/// Five items picked with the run's generator, each run as its choice from the menu would.
void RunStressPicks(wxMenu& menu, wxEvtHandler* handler)
{
    std::vector<int> ids;
    EnabledCommandIDs(&menu, ids);
    if (ids.empty())
        return;
    for (int i = 0; i < 5; ++i) {
        const int id = ids[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(ids.size())))];
        moLog("HamburgerMenu.ProcessEvent");
        const wxMenuItem* item = menu.FindItem(id);
        moLog("HamburgerMenu: item \"%s\"", item ? item->GetItemLabelText().utf8_str().data() : "?");
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&menu);
        // Only the menu's own bindings: an unbound item (Cancel) does nothing, as when chosen.
        handler->ProcessEventLocally(event);
        moLog("HamburgerMenu.ProcessEvent done");
    }
}

}  // namespace

void CController::PopupHamburgerMenu()
{
    zcDebugInfo scope("CController::PopupHamburgerMenu");
    moLog("HAMBURGERMENU");
    wxWindow* frame = m_pFrame ? m_pFrame->GetControllerParent() : nullptr;
    if (!frame)
        return;
    auto* handler = new zcMenuHelper();
    frame->PushEventHandler(handler);
    {
        wxMenu menu;
        menu.AppendSeparator();
        zCreateCommandMenuItems2(&menu, zBuildHamburgerMenuNodes(this), handler);
        menu.AppendSeparator();
        menu.Append(wxID_CANCEL, "Cancel");
        if (zStressTestsRunning())
            RunStressPicks(menu, handler);
        else if (!zApp()->GetNoUserInteraction())
            frame->PopupMenu(&menu);
    }
    frame->RemoveEventHandler(handler);
    delete handler;
}
