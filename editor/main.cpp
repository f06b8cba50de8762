// Entry point of the dictionary editor: hands the script bindings to start-up, then runs the
// application.
#include "Shared/app/scriptbindinghook.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/stresstesthook.h"
#include "editor/shell/toolshook.h"
#include "editor/stresstest/monkey_ui.h"
#include "editor/tools/toolplugins_ui.h"
#include "editor/shell/zedraapp_ui.h"
#include "scripting/app/zedrapackage_ui.h"

// This macro form defines no main of its own, which leaves room for the one below.
wxIMPLEMENT_APP_NO_MAIN(ZedraApp);

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    // The hooks are set before wxEntry, since that call runs start-up and the main loop and
    // returns only at exit. Builds with ZD_READER defined get the script bindings alone.
    zSetScriptBindingRegistrar(&zRegisterLuaBindings);
#ifndef ZD_READER
    zSetStressTestWindowSide(
        {&StressTestTick, &zRegisterStressTestTools, &zUnregisterStressTestTools, &StressTestIdleTick});
    zSetStressTestStopAction(&zRestoreFrameAfterStressRun);
    zSetToolPluginsSide({&zRegisterBuiltInTools, &zUnregisterBuiltInTools});
#endif
    return wxEntry(argc, argv);
}
