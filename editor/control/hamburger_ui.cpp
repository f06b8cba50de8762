// The quick-settings (hamburger) menu popped up over the main frame: built from its description
// (commandmenus.h), bound through a command dispatcher pushed onto the frame while it is open.
#include "editor/control/controller.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "editor/control/commandmenus.h"
#include "editor/control/controllerframe.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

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
        if (!zApp()->GetNoUserInteraction())
            frame->PopupMenu(&menu);
    }
    frame->RemoveEventHandler(handler);
    delete handler;
}
