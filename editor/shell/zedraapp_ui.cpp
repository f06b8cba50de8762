#include "editor/shell/zedraapp_ui.h"

#include "Shared/app/quitwatch_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/programinfo.h"

ZedraApp::ZedraApp() = default;
ZedraApp::~ZedraApp() = default;

bool ZedraApp::OnInit()
{
    SetAppName(zGetProgramName());
    SetVendorName("Brenlow");

    for (int i = 1; i < argc; ++i) {
        const wxString arg = argv[i];
        if (arg == "--nouserinteraction")
            m_bNoUserInteraction = true;
        else if (arg == "--autoexit")
            m_bAutoExit = true;
    }

    m_pFrame = new CFrameWindow(zGetProgramName());
    SetTopWindow(m_pFrame);
    m_pFrame->Show();
    m_pQuitWatch = std::make_unique<CQuitWatch>();

    if (m_bAutoExit)
        CallAfter([this] { m_pFrame->Close(true); });
    return true;
}

int ZedraApp::OnExit()
{
    m_pQuitWatch.reset();
    return wxApp::OnExit();
}
