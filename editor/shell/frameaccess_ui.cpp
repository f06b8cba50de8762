// Reaching the main frame from anywhere (the frame pointer, posted commands, its tool windows),
// the frame's reactions to program events, and the placement helpers of remembering dialogs.
#include "editor/shell/frameaccess_ui.h"

#include "editor/publishing/onlineupload.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/menu.h>

#include "Shared/controls/windowposition_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framelayout.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

extern CFrameWindow* g_pMainFrame;

CFrameWindow* zGetFrame()
{
    return g_pMainFrame;
}

void zPostMenuCommand(int id)
{
    if (!g_pMainFrame)
        return;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(g_pMainFrame);
    // Queues a copy of the event, so the local one may go out of scope before the command runs.
    g_pMainFrame->GetEventHandler()->AddPendingEvent(event);
}

namespace {

// The program events the frame reacts to, in subscription order.
zcEvent* const kFrameEvents[] = {
    &Evt_SpecialFieldsChanged, &Evt_DirtyStateChanged,   &Evt_DTDStructureHasChanged,
    &Evt_EntryPreDelete,       &Evt_StyleSetDeleted,     &Evt_StyleSetAdded,
    &Evt_UserLogon,            &Evt_UserLogoff,          &Evt_PrivilegesChanged,
    &Evt_UserManagementStatusChanged, &Evt_CreateDoc,
};

} // namespace

void CFrameWindow::SubscribeFrameEvents()
{
    // The frame is the key the handler is stored under, which lets UnsubscribeFrameEvents remove
    // it without keeping the lambda. The lambda holds a bare pointer to the frame, so it must be
    // removed before the frame goes away.
    for (zcEvent* evt : kFrameEvents)
        evt->AddHandler(this, [this](zcEvent* e, void* a, void* b) { OnFrameEvent(e, a, b); });
}

void CFrameWindow::UnsubscribeFrameEvents()
{
    // Goes through the same table backwards, so an event added to the table is subscribed and
    // removed without further changes.
    for (auto it = std::rbegin(kFrameEvents); it != std::rend(kFrameEvents); ++it)
        (*it)->RemoveHandler(this);
}

// Events are told apart by address. What `a` points to depends on the event: it is compared with
// the open document for a dirty-state change and with that document's user manager for a privilege
// change.
void CFrameWindow::OnFrameEvent(zcEvent* evt, void* a, void*)
{
    if (evt == &Evt_StyleSetDeleted || evt == &Evt_StyleSetAdded) {
        // Switching needs at least two style sets, so deleting the second last one disables the
        // command and adding a second enables it. The menu bar may lack the item, hence the lookup
        // first.
        if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(ID_FORMAT_STYLESET))
            bar->Enable(ID_FORMAT_STYLESET, g_pDoc && g_pDoc->GetNumStyleSets() > 1);
    } else if (evt == &Evt_SpecialFieldsChanged) {
        TBDestroy();
        TBCreate();
    } else if (evt == &Evt_DirtyStateChanged) {
        // Reports from a document other than the open one leave the title alone.
        if (g_pDoc && a == g_pDoc)
            UpdateTitle();
    } else if (evt == &Evt_DTDStructureHasChanged) {
        if (zcIO* io = zApp()->GetCurrentIO())
            io->ClearRestoreInfo();
        UpdateEntryMenuStates();
        // While a document is still being created, only the restore information and the entry menu
        // follow the structure; toolbars and windows are left alone until later.
        if (!m_bDocumentBeingCreated) {
            if (!m_bToolbarFollows) {
                TBDestroy();
                TBCreate();
            }
            zRefreshAllWindows();
        }
    } else if (evt == &Evt_UserLogon || evt == &Evt_UserLogoff) {
        UpdateStatusBar1();
        UpdatePrivilegeMenuStates();
    } else if (evt == &Evt_PrivilegesChanged) {
        if (g_pDoc && a == g_pDoc->GetUserManager())
            UpdatePrivilegeMenuStates();
    } else if (evt == &Evt_UserManagementStatusChanged) {
        UpdatePrivilegeMenuStates();
    } else if (evt == &Evt_CreateDoc) {
        // A new document starts both watches afresh and drops any notice left showing from before.
        m_oBackupWatch.Start();
        m_oDocumentWatch.Start(0);
        m_sNotice.clear();
        m_nNoticeCountdownMs = -1;
    }
}

void CFrameWindow::CloseOpenDialogs()
{
    CloseToolsWindows();
    CloseBrowserWindows();
    // Addresses of the frame's own members, so that the loop can clear them and not just copies of
    // them.
    wxWindow** const windows[] = {&m_pMultiDocManager, &m_pCharacterTool, &m_pLocalisationEditor, &m_pCompareWindow,
                                  &m_pRulerTool,        &m_pFindDialog,    &m_pXRefTypesWindow};
    for (wxWindow** w : windows) {
        if (*w) {
            // The member is cleared before the window is destroyed, so code that runs during the
            // destruction and looks at it finds null instead of a window on its way out.
            wxWindow* window = *w;
            *w = nullptr;
            window->Destroy();
        }
    }
}

void CFrameWindow::ForgetCompareDialog()
{
    // Lets go of the window without destroying it; CloseOpenDialogs then passes over it.
    m_pCompareWindow = nullptr;
}

void zReadWindowPosition(wxWindow* reference, wxConfigBase* config, int& x, int& y, int& width, int& height,
                         int defaultWidth, int defaultHeight)
{
    // A non-positive default is reported; the placement then uses 1.
    zSoftAssert(defaultWidth > 0, "Zedra\\ZedraFrm", __LINE__, "nDefaultW>0", nullptr);
    zSoftAssert(defaultHeight > 0, "Zedra\\ZedraFrm", __LINE__, "nDefaultH>0", nullptr);
    int displayIndex = reference ? wxDisplay::GetFromWindow(reference) : wxNOT_FOUND;
    // No reference, or one that lies on no display, falls back on the first display.
    if (displayIndex == wxNOT_FOUND)
        displayIndex = 0;
    const wxRect display = wxDisplay(static_cast<unsigned>(displayIndex)).GetClientArea();
    // Keeps its default values when there is no reference window.
    zsWindowRect ref;
    if (reference) {
        const wxPoint p = reference->GetPosition();
        const wxSize s = reference->GetSize();
        ref = {p.x, p.y, s.GetWidth(), s.GetHeight()};
    }
    const zsWindowRect r =
        zPlaceDialog(ref, display.GetWidth(), display.GetHeight(), defaultWidth, defaultHeight, zReadStoredRect(config));
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
    moLog("zReadWindowPosition: %d %d %d %d", x, y, width, height);
}

void zWriteWindowPosition(wxConfigBase* config, wxWindow* window)
{
    if (!config || !window)
        return;
    const wxPoint p = window->GetPosition();
    const wxSize s = window->GetSize();
    zWriteWindowRect(config, {p.x, p.y, s.GetWidth(), s.GetHeight()});
}


void zWaitForExistingExportToFinish()
{
    // Leaves early so that the two log lines appear only when there was something to wait for.
    if (!zOnlineUploadRunning())
        return;
    moLog("zWaitForExistingExportToFinish");
    // Other handlers run during each round, so callers must not assume that the program's state is
    // the same after this call as before it.
    while (zOnlineUploadRunning())
        zFakeIdleProcessMessageLoop(10);
    moLog("zWaitForExistingExportToFinish: the upload has finished");
}
