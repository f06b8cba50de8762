/*
 * Puts the editor's hooks in place, runs its start-up, then queues the scenario and the window's
 * close for the event loop. When the loop ends, the checks' report becomes the exit status.
 */
#include "tests/gui/common/scenarioapp_ui.h"

#include "editor/shell/framewindow_ui.h"
#include "Shared/app/scriptbindinghook.h"
#include "editor/shell/stresstesthook.h"
#include "editor/shell/toolshook.h"
#ifndef ZD_READER
#include "Shared/stresstest/stresstests.h"
#include "editor/stresstest/monkey_ui.h"
#include "editor/tools/toolplugins_ui.h"
#endif
#include "scripting/app/zedrapackage_ui.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/chooserstate_ui.h"

namespace zdgui
{
bool CScenarioApp::OnInit()
{
    // Set ahead of ZedraApp::OnInit, since start-up registers these bindings in the new Lua state.
    zSetScriptBindingRegistrar(BindingRegistrar());
#ifndef ZD_READER
    zSetStressTestWindowSide(
        {&StressTestTick, &zRegisterStressTestTools, &zUnregisterStressTestTools, &StressTestIdleTick});
    zSetStressTestStopAction(&zRestoreFrameAfterStressRun);
    zSetToolPluginsSide({&zRegisterBuiltInTools, &zUnregisterBuiltInTools});
#endif
    if (!ZedraApp::OnInit())
        return false;
    StartChooserStateReport();
    Started();
    return true;
}

void CScenarioApp::Started()
{
    // Both run in one queued call, so the close follows RunSteps.
    CallAfter([this] {
        RunSteps(GetFrame());
        CloseFrame();
    });
}

void (*CScenarioApp::BindingRegistrar() const)()
{
    return &zRegisterLuaBindings;
}

int CScenarioApp::OnRun()
{
    return ExitStatus(ZedraApp::OnRun());
}

// The loop's own status is ignored here.
int CScenarioApp::ExitStatus(int)
{
    return ReportFailures();
}

void CScenarioApp::CloseFrame()
{
    if (m_bClosed)
        return;
    // Set before Close, so a call made while the window is closing returns at once.
    m_bClosed = true;
    if (CFrameWindow* frame = GetFrame())
        frame->Close(true);
}
} // namespace zdgui

ZedraApp& wxGetApp()
{
    return *static_cast<ZedraApp*>(wxApp::GetInstance());
}
