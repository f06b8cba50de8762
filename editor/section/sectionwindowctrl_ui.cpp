/*
 * Carries out the moves between section windows. The four commands differ only in the move and the
 * usage text they give to one shared routine. That routine collects the window count and the
 * focused index, lets zChooseSectionWindow pick the target, records it as the selected section and
 * then focuses its window.
 */
#include "editor/section/sectionwindowctrl_ui.h"

#include "Shared/usagelog/usagelog.h"
#include "editor/section/sectionwindowctrl.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "Shared/tabs/tabs_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/runtime/appcontext.h"

namespace
{
void Move(zeSectionWindowMove move, const char* usage)
{
    zLogUsage(usage);
    CFrameWindow* frame = zGetFrame();
    const unsigned count = zGetNumWindows();
    // Without a frame the index is -1, which next and previous treat as no focused window.
    const int focused = frame ? zFindWindowIndex(frame->GetFocusedWindow()) : -1;
    const zsSectionWindowTarget target = zChooseSectionWindow(move, count, focused);
    if (!target.bMove)
        return;
    if (target.bFromNoFocus) {
        zZedraApp()->SetSelectedSection(0);
        if (CZDWindow* first = zGetWindow(0))
            first->SetFocus();
    } else {
        CZDWindow* window = zGetWindow(static_cast<unsigned>(target.nIndex));
        const bool byIndex = move == zeSectionWindowMove::Next || move == zeSectionWindowMove::Previous;
        // First and last give up here if the window cannot be found, leaving the selected section
        // as it was. Next and previous go on: they record the new index and skip only the steps
        // that need a window.
        if (!window && !byIndex)
            return;
        zZedraApp()->SetSelectedSection(target.nIndex);
        if (window) {
            CTabs* tabs = frame ? frame->GetTabs() : nullptr;
            if (tabs) {
                window->Raise();
                window->Show();
                // With tabs only the chosen window stays visible. It is shown before the others
                // are hidden.
                for (unsigned i = 0; i < count; ++i)
                    if (CZDWindow* other = zGetWindow(i); other && other != window)
                        other->Hide();
            }
            window->SetFocus();
            if (tabs)
                tabs->SetSelection(static_cast<unsigned>(target.nIndex), false);
        }
    }
    if (frame)
        frame->UpdateEntryMenuStates();
}
} // namespace

void CSectionWindowController::SectionWindowFirst()
{
    Move(zeSectionWindowMove::First, "cmd,CSectionWindowController::SectionWindowFirst");
}

void CSectionWindowController::SectionWindowLast()
{
    Move(zeSectionWindowMove::Last, "cmd,CSectionWindowController::SectionWindowLast");
}

void CSectionWindowController::SectionWindowNext()
{
    Move(zeSectionWindowMove::Next, "cmd,CSectionWindowController::SectionWindowNext");
}

void CSectionWindowController::SectionWindowPrevious()
{
    Move(zeSectionWindowMove::Previous, "cmd,CSectionWindowController::SectionWindowPrevious");
}
