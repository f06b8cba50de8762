#include "tests/gui/common/scenarioapp_ui.h"

#include "editor/shell/framewindow_ui.h"
#include "editor/shell/scriptbindinghook.h"
#include "scripting/app/zedrapackage_ui.h"
#include "tests/gui/common/check.h"

namespace zdgui
{
bool CScenarioApp::OnInit()
{
    zSetScriptBindingRegistrar(&zRegisterLuaBindings);
    if (!ZedraApp::OnInit())
        return false;
    CallAfter([this] {
        RunScenario(GetFrame());
        CloseFrame();
    });
    return true;
}

void CScenarioApp::CloseFrame()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    if (CFrameWindow* frame = GetFrame())
        frame->Close(true);
}

int CScenarioApp::OnRun()
{
    ZedraApp::OnRun();
    return ReportFailures();
}
} // namespace zdgui

ZedraApp& wxGetApp()
{
    return *static_cast<ZedraApp*>(wxApp::GetInstance());
}
