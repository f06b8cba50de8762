// The frame's side of promote, demote and paste as sub-entries: the commands act on the node
// selected in the selected section window and run through that document's controller.
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/control/subentries.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "Shared/editing/editgate.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"

// The cast gives null both for a null window and for one whose class lacks the interface, so
// callers must test the result.
const zcTaggedEntriesSource* CFrameWindow::GetTaggedEntriesSource(CSectionWindow* window) const
{
    return dynamic_cast<const zcTaggedEntriesSource*>(window);
}

zcElementDetailsTarget* CFrameWindow::GetElementDetailsTarget(CSectionWindow* window) const
{
    return dynamic_cast<zcElementDetailsTarget*>(window);
}

void CFrameWindow::OnSubentryCommand(wxCommandEvent& event)
{
    zcDebugInfo scope("CFrameWindow::OnSubentryCommand");
    // The command is dropped, not queued, so it has to be issued again after the load.
    if (g_bInRequestLoad) {
        moLog("Abandoning the sub-entry command as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    CSectionWindow* window = GetSelectedSectionWindow();
    zcDocument* doc = window ? window->GetDocument() : nullptr;
    CController* controller = zGetController();
    // A missing window, document or controller all end as a null docController, so one test covers
    // them. Past that test `window` cannot be null, which the call to GetSelectedNode relies on.
    CDocController* docController = controller && doc ? controller->GetDocController(doc) : nullptr;
    if (!docController) {
        OnCommandNotAvailable(event);
        return;
    }
    zcNode* node = window->GetSelectedNode();
    // SUBENTRYCMD_DEMOTE_TAGGED passes without a selected node, so DoSubentryCommand can receive
    // null for that command.
    if (!node && event.GetId() != SUBENTRYCMD_DEMOTE_TAGGED) {
        moLog("CFrameWindow::OnSubentryCommand(%d): no node is selected", event.GetId());
        return;
    }
    docController->DoSubentryCommand(event.GetId(), node);
}
