// Entry point of the corpus program: hands its script package to start-up (which opens it after
// the options), then runs the application.
#include "Shared/app/scriptbindinghook.h"
#include "corpus/scripting/corpuspackage_ui.h"
#include "corpus/shell/corpusapp_ui.h"

wxIMPLEMENT_APP_NO_MAIN(CCorpusApp);

int main(int argc, char** argv)
{
    zSetScriptBindingRegistrar(&zRegisterCorpusLuaBindings);
    return wxEntry(argc, argv);
}
