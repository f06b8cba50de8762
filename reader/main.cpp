// Entry point of the dictionary reader: the editor's application built with ZD_READER, with the
// same script package.
#include "Shared/app/scriptbindinghook.h"
#include "editor/shell/zedraapp_ui.h"
#include "scripting/app/zedrapackage_ui.h"

wxIMPLEMENT_APP_NO_MAIN(ZedraApp);

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    zSetScriptBindingRegistrar(&zRegisterLuaBindings);
    return wxEntry(argc, argv);
}
