#include "editor/shell/framewindow_ui.h"

#include <wx/config.h>
#include <wx/icon.h>

#include "Shared/folders/appfolders.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "Shared/controls/markupkeys.h"
#include "Shared/tabs/tabs_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "platform/power.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/objectlife.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"

namespace {

// The HTML views' work-around setting that the core library reads through its pointer.
int g_nHtmlProviderTempWorkaround = 2;

// Logs the time a construction step took and starts timing the next one.
class StepTimer
{
public:
    void End(const char* step)
    {
        moLog("InitTime[%s]:%dms", step, static_cast<int>(m_Watch.GetTime()));
        m_Watch.Start();
    }

private:
    zcStopWatch m_Watch;
};

} // namespace

CFrameWindow* g_pMainFrame = nullptr;

CFrameWindow::CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size, bool startPage)
    : wxFrame(nullptr, 500, title, position, size, wxDEFAULT_FRAME_STYLE),
      m_FrameTimer(this, ID_TIMER_FRAME),
      m_UserIdleTimer(this, ID_TIMER_USER_IDLE),
      m_QueueTimer(this, ID_TIMER_QUEUE)
{
    zcStopWatch whole;
    StepTimer step;
    m_pPowerWatch = std::make_unique<zcPowerWatch>([this]() -> const zcPowerStatus& {
        m_bPowerChecked = true;
        g_PowerStatus.CheckSystemPowerStatus();
        return g_PowerStatus;
    });
    m_pPowerWatch->Tick(zMonotonicMicro() / 1000);  // the first check comes 20 s from now

    g_pnUseHtmlProviderTempWorkaround = &g_nHtmlProviderTempWorkaround;
    g_pMainFrame = this;

    m_pInterface = std::make_unique<zcInterfaceFrame>([this](const std::wstring& text) {
        SetStatusFieldText(text, 0);
    });
    zcInterfaceRegistry::RegisterNamedInterface("frame", m_pInterface.get());

    const wxString icon = wxString(g_sDataPath) + "/Images/zedra.png";
    if (wxFileExists(icon))
        SetIcon(wxIcon(icon, wxBITMAP_TYPE_PNG));
    step.End("SetIcon");

#ifdef ZD_READER
    m_bTabbedMode = false;
#else
    // Declared here so that the stored preference is read from the configuration store.
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/UserInterface", L"TabbedMode", L"true");
    m_bTabbedMode = zGetOptions()->GetBool(L"/UserInterface", L"TabbedMode", true);
#endif
    m_nMRUMenuItems = 12;
    m_bShowStatusBar = true;
    if (g_pConfig) {
        g_pConfig->SetPath("/Window");
        g_pConfig->Read("StatusBar", &m_bShowStatusBar, true);
    }

    zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());
    step.End("MRU");

    InitMenus();
    InitDocumentCommands();
    InitImportExportCommands();
    step.End("Menu");

    OnDocumentChanged(nullptr);
    step.End("OnDocumentChanged");

    UpdateTitle();
    step.End("UpdateTitle");

    if (m_bShowStatusBar)
        CreateFrameStatusBar();
    step.End("StatusBar");
#ifndef ZD_READER
    StartWordIntegration();
#endif
    step.End("DlgWord");

    m_oBackupWatch.Pause();
    m_oDocumentWatch.Pause();
    m_nNoticeCountdownMs = -1;
    step.End("StartTimer");

    if (startPage) {
        zcLog::LogStr("<Frm:ShowStartPage>");
        ShowStartPage();
        step.End("StartPage");
    }

    // Dropped files reach the frame through the drop target that the import commands install.
    zcLog::LogStr("<Frm:DragAcceptFiles>");

    zcLog::LogStr("<Frm:RegisterEvents>");
    BindFrameEvents();
    SubscribeFrameEvents();

    zcLog::LogStr("<Frm:RegisterToolPlugins>");
    InitToolsConcern();
    step.End("RegisterToolPlugins");

    zcLog::LogStr("<Frm:StartWinTimers>");
    zSetPowerModeApplier([this]() { ApplyTimerIntervals(); });
    StartTimers();

    moLog("InitTime[FRAME_CTOR]:%dms", static_cast<int>(whole.GetTime()));
    zcLog::LogStr("<Frm:/CTOR>");
}

CFrameWindow::~CFrameWindow()
{
    zNotifyObjectDestroyed(this);  // a script's value of the frame dies with it
    zcLog::LogStr("CFrameWindow::~CFrameWindow");
    if (CController* controller = zGetController(); controller && controller->GetFrame() == this)
        controller->SetFrame(nullptr);
    CloseBrowserWindows();  // they point into the frame's table of browser windows
    DoneToolsConcern();  // its handlers point at the frame and its menus
    {
        zcDebugInfo scope("PopFrmEvtHandler");
        DoneMenus();
    }
    zcInterfaceRegistry::UnregisterNamedInterface("frame");
    m_pInterface.reset();
    g_pMainFrame = nullptr;
    zSetPowerModeApplier(nullptr);

    m_QueueTimer.Stop();
    m_UserIdleTimer.Stop();
    m_FrameTimer.Stop();
    m_bClosing = true;
    UnsubscribeFrameEvents();

    if (m_pStartPage) {
        m_pStartPage->Destroy();
        m_pStartPage = nullptr;
    }
    CloseOpenDialogs();

    {
        zcDebugInfo scope("CloseDoc");
        if (zcDocument* doc = g_pDoc) {
            OnDocumentClosing(doc);
            DeleteSectionWindows();
            Delete_IO();
            Delete_Doc(doc);
        }
    }
    // The window list never outlives the frame that owns its windows.
    DeleteSectionWindows();
    m_pLastSelectedWindow = nullptr;
    m_pStatusBar = nullptr;
    m_sDatasourceName.clear();
    if (g_pnUseHtmlProviderTempWorkaround == &g_nHtmlProviderTempWorkaround)
        g_pnUseHtmlProviderTempWorkaround = nullptr;
}
