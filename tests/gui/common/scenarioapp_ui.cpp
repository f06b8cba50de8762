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
    Started();
    return true;
}

void CScenarioApp::Started()
{
    CallAfter([this] {
        RunSteps(GetFrame());
        CloseFrame();
    });
}

int CScenarioApp::OnRun()
{
    return ExitStatus(ZedraApp::OnRun());
}

int CScenarioApp::ExitStatus(int)
{
    return ReportFailures();
}

void CScenarioApp::CloseFrame()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    if (CFrameWindow* frame = GetFrame())
        frame->Close(true);
}
} // namespace zdgui

ZedraApp& wxGetApp()
{
    return *static_cast<ZedraApp*>(wxApp::GetInstance());
}
