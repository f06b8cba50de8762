/*
 * Moves a window whose corner is at 0 or less: (-8, 40) becomes (1, 40), (5, 7) stays.
 */
#include "Shared/controls/windowposition_ui.h"

#include <wx/window.h>

#include <algorithm>

void zEnsureWindowPositionPositive(wxWindow* window)
{
    if (!window)
        return;
    wxPoint p = window->GetPosition();
    if (p.x > 0 && p.y > 0)
        return;
    p.x = std::max(p.x, 1);
    p.y = std::max(p.y, 1);
    window->Move(p, 0);
}
