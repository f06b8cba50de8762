/*
 * Connects the generated Lua package to the program. Registration sets the message box as the
 * reporter of script failures, installs script runs and registers the package with its counts;
 * tolua_zdCorpus_open opens the same package on a given Lua state.
 */
#include "corpus/scripting/corpuspackage_ui.h"

#include <wx/msgdlg.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "scripting/core/programpackage.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// The generated package (tools/bindgen, corpus variant of scripting/decl/zdcorpus.pkg).
extern const zsLuaPackageCounts kLuaPackageCounts_zdCorpus;
int zLuaOpenPackage_zdCorpus(lua_State* L);

namespace {

void ShowScriptFailure(const std::wstring& text)
{
    zMessageBox(wxString(text), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

}  // namespace

int tolua_zdCorpus_open(lua_State* L)
{
    zOpenProgramPackage(L, &zLuaOpenPackage_zdCorpus);
    // Tells Lua that the value on top of the stack is the one result.
    return 1;
}

void zRegisterCorpusLuaBindings()
{
    zSetScriptFailureReporter(&ShowScriptFailure);
    zInstallScriptRuns();
    zRegisterProgramPackage(&zLuaOpenPackage_zdCorpus, kLuaPackageCounts_zdCorpus);
}
