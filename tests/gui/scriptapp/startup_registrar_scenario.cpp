// The editor's start-up with the program's script package, or, with ZD_NO_SCRIPT_BINDINGS set,
// with the registrar left out (scripts then see only the core's globals); it closes once started.
// The start-up benchmark of the package (bench/scripting/startup) times both.
#include <cstdlib>

#include "tests/gui/common/scenarioapp_ui.h"

namespace {

class CStartupRegistrarApp : public zdgui::CScenarioApp
{
    void (*BindingRegistrar() const)() override
    {
        return std::getenv("ZD_NO_SCRIPT_BINDINGS") ? nullptr : CScenarioApp::BindingRegistrar();
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CStartupRegistrarApp)
