#include "Shared/controls/popupmenu_ui.h"

#include "quendle/base/debug.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace {

// Catches the menu's commands on the window's handler chain and keeps them from the window.
void zPopupMenuHelper(wxCommandEvent& event, int* result)
{
    zcDebugInfo scope("zPopupMenuHelper");
    *result = event.GetId() - kPopupMenuFirstId;
}

} // namespace

int zPopupMenu(wxWindow* window, const std::vector<std::wstring>& labels, const std::vector<bool>* checks)
{
    zcDebugInfo scope("zPopupMenu");
    if (!window)
        return -1;
    wxMenu menu;
    for (size_t i = 0; i < labels.size(); ++i) {
        const int id = kPopupMenuFirstId + static_cast<int>(i);
        if (checks) {
            menu.AppendCheckItem(id, labels[i]);
            menu.Check(id, i < checks->size() && (*checks)[i]);
        } else {
            menu.Append(id, labels[i]);
        }
    }
    int result = -1;
    auto* handler = new wxEvtHandler;
    handler->Bind(wxEVT_MENU, [&result](wxCommandEvent& event) { zPopupMenuHelper(event, &result); });
    window->PushEventHandler(handler);
    window->PopupMenu(&menu);
    window->PopEventHandler(true);
    // Only the menu's own items count; any other command seen meanwhile is no choice.
    if (result < 0 || result >= static_cast<int>(labels.size()))
        result = -1;
    return result;
}
