// The frame's status bar (transient messages, current user, server, cache and word count) and its
// title.
#include "editor/shell/framewindow_ui.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framestatus.h"
#include "editor/shell/placeholders.h"
#include "editor/server/serverstart.h"
#include "Shared/stresstest/stresstests.h"
#include "platform/power.h"
#include "quendle/base/globals.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"

// Field 0 takes the width that is left, while fields 1 and 2 are fixed at 90 and 300 pixels. The
// bar must be stored before the two updates, as both return at once without it.
void CFrameWindow::CreateFrameStatusBar()
{
    m_pStatusBar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    const int widths[3] = {-1, 90, 300};
    m_pStatusBar->SetFieldsCount(3, widths);
    UpdateStatusBar1();
    UpdateStatusBar2();
}

// A missing bar or a field out of range is ignored, so callers need not know whether the status
// bar is switched on.
void CFrameWindow::SetStatusFieldText(const wxString& text, int field)
{
    if (!m_pStatusBar || field < 0 || field >= m_pStatusBar->GetFieldsCount())
        return;
    // An unchanged text is not set again, so the periodic refreshes cause no repaint.
    if (m_pStatusBar->GetStatusText(field) != text)
        m_pStatusBar->SetStatusText(text, field);
}

// Without a document, a user manager or a current user the text is empty, which clears the name of
// an earlier user.
void CFrameWindow::UpdateStatusBar1()
{
    if (!m_pStatusBar)
        return;
    std::wstring text;
    if (g_pDoc) {
        const zcUserManager* users = g_pDoc->GetUserManager();
        const zcUser* user = users ? users->GetCurrentUser() : nullptr;
        text = zStatusUserText(user != nullptr, user ? user->GetName() : std::wstring(),
                               user ? static_cast<int>(user->GetID()) : 0);
    }
    SetStatusFieldText(text, 1);
}

void CFrameWindow::UpdateStatusBar2()
{
    if (!m_pStatusBar)
        return;
    const std::wstring server = GetZDServerStatus();
    std::wstring database;
    // The total adds up the entries of all sections and skips null ones. It is the base of the
    // percentage, so a total of 0 leaves the database part empty.
    if (g_pDoc && g_pDoc->GetNumSections() > 0) {
        long total = 0;
        for (int i = 0; i < g_pDoc->GetNumSections(); ++i)
            if (zcLanguage* section = g_pDoc->GetSection(static_cast<unsigned>(i)))
                total += section->GetNumEntries();
        zcIO* io = zApp()->GetCurrentIO();
        if (total > 0 && io && g_pIORegistry) {
            const zeCacheStatusKind kind = zCacheStatusKindOf(io->GetDatasourceType(), g_pIORegistry->GetIOFlags(io));
            // The source is asked for its status values only when its kind has a text to show, so
            // other sources are spared the call.
            if (kind != zeCacheStatusKind::None) {
                std::map<std::wstring, std::wstring> info;
                io->GetIOStatusInfo(info);
                database = zStatusDatabaseText(kind, total, info);
            }
        }
    }
#ifdef ZD_READER
    // The reader build keeps this field empty whatever was gathered above.
    SetStatusFieldText(wxString(), 2);
#else
    SetStatusFieldText(zStatusField2Text(server, database, g_Options.m_bShowWordCount, m_sWordCountText), 2);
#endif
}

void CFrameWindow::UpdateTitle()
{
    zsTitleInputs in;
    in.appName = g_sAppName;
    in.stressTestText = zStressTestsGetStatusText();
    in.documentOpen = g_pDoc != nullptr;
    in.datasourceName = m_sDatasourceName;
    in.dirty = g_pDoc && g_pDoc->IsDirty();
    // The translations are looked up only with a document open, the one case in which
    // zBuildFrameTitle uses them.
    if (g_pDoc) {
        in.untitledText = g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNTITLED");
        in.unsavedText = g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES");
    }
    in.notice = m_sNotice.ToStdWstring();
    in.debugInfo = g_bShowDebugInfo;
    in.powerStatusKnown = g_PowerStatus.IsKnown();
    // Unknown power state gives 255, running on battery 0 and mains power 1.
    in.acLineStatus = g_PowerStatus.IsKnown() ? (g_PowerStatus.IsOnBattery() ? 0 : 1) : 255;
    in.timerPeriod = zcTimers::GetTimerPeriod();
    in.onBattery = g_PowerStatus.IsOnBattery();
    in.lowBattery = g_PowerStatus.IsBatteryLow();
    in.lowPowerMode = g_bLowPowerMode;
    const wxString title(zBuildFrameTitle(in));
    // Setting the same title again is avoided, so frequent calls do not make the title bar
    // repaint.
    if (title != GetTitle())
        SetTitle(title);
}

// Shows the notice in field 0 and in the title. The title keeps it until m_sNotice is replaced,
// while ShowEntryCounts may overwrite field 0 earlier.
void CFrameWindow::SetStatusNotice(const wxString& text, int displayMs)
{
    m_sNotice = text;
    m_nNoticeCountdownMs = displayMs;
    SetStatusFieldText(text, 0);
    UpdateTitle();
}

void CFrameWindow::OnViewStatusBar(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewStatusBar");
    // Switching off clears m_pStatusBar first, which turns the update methods into no-ops. The
    // frame then lets go of the bar before it is destroyed, so it does not lay out a dead window.
    if (m_pStatusBar && m_pStatusBar->IsShown()) {
        m_bShowStatusBar = false;
        wxStatusBar* bar = m_pStatusBar;
        m_pStatusBar = nullptr;
        bar->Hide();
        SetStatusBar(nullptr);
        bar->Destroy();  // a hidden bar kept around would pile up with every toggle
    } else {
        // A new bar gets fields 1 and 2 filled at once; field 0 stays empty until the next
        // message.
        if (!m_pStatusBar)
            CreateFrameStatusBar();
        m_bShowStatusBar = true;
        m_pStatusBar->Show();
    }
    if (wxMenuBar* bar = GetMenuBar())
        if (bar->FindItem(ID_VIEW_STATUSBAR))
            bar->Check(ID_VIEW_STATUSBAR, m_bShowStatusBar);
    // The bar's height is added to or taken from the client area, so the child windows need new
    // sizes.
    RepositionWindows();
}
