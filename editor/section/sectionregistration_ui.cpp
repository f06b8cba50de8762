// Hands the main frame the section windows when the program is loaded. The frame lives below
// the section windows and reaches them only through these hooks; the programs' link takes this
// file in by its symbol (zd_link_section_windows, editor/CMakeLists.txt).
#include "editor/control/namedinterfaces.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionwindowctrl.h"
#include "editor/section/sectionwindowctrl_ui.h"
#include "editor/shell/sectionwindow_ui.h"

namespace
{
bool RegisterSectionWindows()
{
    zsSectionWindowHooks hooks;
    hooks.pfnCreate = [](wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section) -> CSectionWindow* {
        return CSection::Create(parent, id, doc, section);
    };
    hooks.pfnWindowsCreated = &zSetSectionFirstIdleCountdown;
    hooks.pfnWindowNext = &CSectionWindowController::SectionWindowNext;
    hooks.pfnWindowPrevious = &CSectionWindowController::SectionWindowPrevious;
    zSetSectionWindowHooks(hooks);
    zsSectionWindowMoves moves;
    moves.pfnFirst = &CSectionWindowController::SectionWindowFirst;
    moves.pfnLast = &CSectionWindowController::SectionWindowLast;
    moves.pfnNext = &CSectionWindowController::SectionWindowNext;
    moves.pfnPrevious = &CSectionWindowController::SectionWindowPrevious;
    zSetSectionWindowMoves(moves);
    return true;
}
} // namespace

extern "C" const bool zd_section_windows_registered = RegisterSectionWindows();
