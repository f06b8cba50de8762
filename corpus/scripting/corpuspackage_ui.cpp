#include "corpus/scripting/corpuspackage_ui.h"

#include <wx/msgdlg.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "scripting/core/eventbindings.h"
#include "scripting/core/propertysecrets.h"
#include "scripting/core/registrybindings.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/sortbindings.h"
#include "scripting/runtime/binding.h"
#include "scripting/runtime/luabinding.h"

// The generated package (tools/bindgen, corpus variant of scripting/decl/zdcorpus.pkg).
extern const zsLuaPackageCounts kLuaPackageCounts_zdCorpus;
int zLuaOpenPackage_zdCorpus(lua_State* L);

namespace {

void ShowScriptFailure(const std::wstring& text)
{
    zMessageBox(wxString(text), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

bool OpenPackage(lua_State* L, zsLuaBindingTotals* totals)
{
    if (!L)
        return false;
    zLuaOpenPackage_zdCorpus(L);
    zLuaOpenEventMethods(L);
    zLuaOpenPropertySecrets(L);
    zLuaOpenSortMethods(L);
    zLuaOpenRegistryMethods(L);
    return zLuaBindingsOpen(L, totals);
}

}  // namespace

int tolua_zdCorpus_open(lua_State* L)
{
    OpenPackage(L, nullptr);
    return 1;
}

void zRegisterCorpusLuaBindings()
{
    zSetScriptFailureReporter(&ShowScriptFailure);
    zInstallScriptRuns();
    zcLuaLock lock;
    zsLuaBindingTotals totals;
    if (!OpenPackage(g_pLua, &totals)) {
        moLogError("zRegisterLuaBindings: there is no Lua state");
        return;
    }
    const zsLuaPackageCounts& c = kLuaPackageCounts_zdCorpus;
    moLog("zRegisterLuaBindings: %d class(es), %d function registration(s), %d variable(s), %d constant(s); "
          "%d program function(s)",
          c.nClasses, c.nFunctions, c.nVariables, c.nConstants, totals.nFunctions);
}
