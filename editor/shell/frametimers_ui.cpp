// The frame's three timers and its idle and paint handlers: the periodic duties (power check,
// watch folders, automatic backup and its countdown, the notice, the word count), the data
// source's idle processing after 30 seconds without input, and the XML editor's delayed edits.
#include "editor/shell/framewindow_ui.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "Shared/app/fakeidle_ui.h"
#include "Shared/folders/appfolders.h"
#include "Shared/options/appoptions.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "Shared/editqueue/editqueue.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frametimers.h"
#include "editor/shell/placeholders.h"
#include "editor/shell/stresstesthook.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/sectionwindow_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

void CFrameWindow::BindFrameEvents()
{
    Bind(wxEVT_TIMER, &CFrameWindow::FrmTimer, this, ID_TIMER_FRAME);
    Bind(wxEVT_TIMER, &CFrameWindow::UIdle, this, ID_TIMER_USER_IDLE);
    Bind(wxEVT_TIMER, &CFrameWindow::OnTimerQ, this, ID_TIMER_QUEUE);
    Bind(wxEVT_IDLE, &CFrameWindow::FrmIdle, this);
    Bind(wxEVT_PAINT, &CFrameWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &CFrameWindow::OnSize, this);
}

void CFrameWindow::StartTimers()
{
#ifdef ZD_READER
    m_FrameTimer.Start(250);
    m_UserIdleTimer.Start(g_bLowPowerMode ? 500 : 250);
#else
    const zsPowerTimerIntervals intervals = zGetPowerTimerIntervals(g_bLowPowerMode, zIsRunningFromSourceTree());
    m_UserIdleTimer.Start(intervals.nUserIdle);
    m_FrameTimer.Start(intervals.nFrame);
    m_QueueTimer.Start(intervals.nQueue);
#endif
}

void CFrameWindow::ApplyTimerIntervals()
{
    zcDebugInfo scope("CFrameWindow::ApplyPowerMode");
    const bool frameRunning = m_FrameTimer.IsRunning();
    StartTimers();
    if (!frameRunning)
        m_FrameTimer.Stop();  // a closing window keeps its frame timer stopped
}

void CFrameWindow::SetBackupClock(zfnMonotonicClock clock)
{
    const bool running = m_oBackupWatch.IsRunning();
    m_oBackupWatch.SetClock(clock);
    if (!running)
        m_oBackupWatch.Pause();
}

void CFrameWindow::StopFrameTimer()
{
    m_FrameTimer.Stop();
}

void CFrameWindow::StartFrameTimer()
{
#ifdef ZD_READER
    m_FrameTimer.Start(250);
#else
    m_FrameTimer.Start(zGetPowerTimerIntervals(g_bLowPowerMode, zIsRunningFromSourceTree()).nFrame);
#endif
}

void CFrameWindow::FrmTimer(wxTimerEvent&)
{
    zcDebugInfo scope("FrmTimer");
    const int tickMs = m_FrameTimer.GetInterval();

    // 1. Power check, at most every 20 seconds; it may switch the power-saving mode on.
    m_bPowerChecked = false;
    m_pPowerWatch->Tick(zMonotonicMicro() / 1000);
    if (m_bPowerChecked)
        UpdateTitle();

    // 2. Stress test: one action per tick while a run lasts; the title carries its status.
    zStressTestWindowTick();
    if (zStressTestsRunning())
        UpdateTitle();

    // 3. Watch folders (skipped while a document loads).
    if (!m_bLoadingDatasource)
        WatchFolderTick(tickMs);

    // 5. Automatic backup and its countdown.
    if (g_pDoc && !m_bLoadingDatasource && !g_pDoc->LockedForWriting()) {
        const zsAutoBackupStep step = zAutoBackupStep(g_Options.m_bDoAutomaticBackups,
                                                      static_cast<long>(g_Options.m_nAutomaticBackupInterval),
                                                      m_oBackupWatch.GetTime());
        if (step.kind == zsAutoBackupStep::Backup) {
            m_oBackupWatch.Start();
            m_oBackupWatch.Pause();  // the backup's own duration does not count
            AutoBackup();
            m_oBackupWatch.Resume();
        } else if (step.kind == zsAutoBackupStep::Countdown) {
            wxString text(g_LocEngine.FindTranslation("AUTOBACKUP_COUNTDOWN"));
            text.Replace("%d", wxString::Format("%d", step.secondsLeft));
            m_sNotice = text;
            UpdateTitle();
            SetStatusFieldText(m_sNotice, 0);
        }
    }

    // 6. The transient notice runs out.
    if (m_nNoticeCountdownMs >= 0) {
        if (zAdvanceNoticeCountdown(m_nNoticeCountdownMs, tickMs))
            m_sNotice.clear();
        SetStatusFieldText(m_sNotice, 0);
        UpdateTitle();
    }

    // 7. The entry counts follow entries made and deleted (field 0 shows them again when they
    // changed; section windows come and go through CreateSectionWindows and DeleteSectionWindows).
    if (!m_bLoadingDatasource && !m_anShownEntryCounts.empty() && EntryCounts() != m_anShownEntryCounts)
        ShowEntryCounts();

    // 8. Word count of the selected entry, and field 2 at least once a second.
    CSectionWindow* selected = GetSelectedSectionWindow();
    const std::wstring words = zWordCountText(g_Options.m_bShowWordCount, g_pDoc != nullptr, selected != nullptr,
                                              selected ? selected->GetSelectedEntryWordCount() : -1);
    const bool changed = words != m_sWordCountText;
    if (changed)
        m_sWordCountText = words;
    if (zWordCountRefreshDue(changed, m_bWordCountDirty, m_WordCountWatch.GetTime())) {
        m_WordCountWatch.Start();
        m_bWordCountDirty = false;
        UpdateStatusBar2();
    }
}

void CFrameWindow::UIdle(wxTimerEvent&)
{
    zcDebugInfo scope("UIdle");
    zcAppContext* app = zApp();
    if (!app->CanBackgroundProcess())
        return;
    zcBackgroundProcessingLocker noBackgroundWork;
    const int64_t idleMs = zcDateTime::Now().MsSince(app->GetLastActivity());
    if (!zUserIdleLongEnough(idleMs))
        return;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && loop->IsYielding()) {
        app->SetLastActivity();
        return;
    }
    zcIO* io = app->GetCurrentIO();
    if (!io)
        return;
    CSectionWindow* window = GetSelectedSectionWindow();
    zcEntry* entry = window ? window->GetSelectedEntry() : nullptr;
    if (!io->ProcessUserIdle(app->GetLastActivity(), entry)) {
        moLog("ProcessUserIdle false");
        if (window)
            window->SetSelectedEntry(nullptr, true);
    }
}

void CFrameWindow::OnTimerQ(wxTimerEvent&)
{
    zcDebugInfo scope("CFrameWindow::OnTimerQ");
    zProcessEditEvents(g_bLowPowerMode ? 500 : 100);
}

void CFrameWindow::FrmIdle(wxIdleEvent& event)
{
    zcDebugInfo scope("FrmIdle");
    UpdateSelectedWindow(false, nullptr);
    event.Skip();
}

void CFrameWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    UpdateSelectedWindow(true, &dc);
    m_pLastSelectedWindow = nullptr;
}

void zFakeIdleProcessMessageLoop(unsigned milliseconds)
{
    zcDebugInfo scope("zFakeIdleProcessMessageLoop");
    zFakeIdleProcessMessageLoopFor([]() -> wxWindow* { return zGetFrame(); }, milliseconds);
}
