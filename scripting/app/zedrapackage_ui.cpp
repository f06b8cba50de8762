#include "scripting/app/zedrapackage_ui.h"

#include "Shared/messages/messagebox.h"
#include "quendle/base/log.h"
#include "Shared/localisation/translate.h"
#include "quendle/lua/luastate.h"
#include "scripting/app/framebindings_ui.h"
#include "scripting/app/sectionbindings_ui.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/luabinding.h"

namespace {

void ShowScriptFailure(const std::wstring& text)
{
    zMessageBox(wxString(text), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

bool OpenPackage(lua_State* L, zsLuaBindingTotals* totals)
{
    zAddFrameBindings();
    zAddSectionBindings();
    return zLuaBindingsOpen(L, totals);
}

}  // namespace

int tolua_Zedra_open(lua_State* L)
{
    OpenPackage(L, nullptr);
    return 1;
}

void zRegisterLuaBindings()
{
    // Every runner's scripts go through the one run sequence, their changes through the gate.
    zSetScriptFailureReporter(&ShowScriptFailure);
    zInstallScriptRuns();
    zcLuaLock lock;
    zsLuaBindingTotals totals;
    if (!OpenPackage(g_pLua, &totals)) {
        moLogError("zRegisterLuaBindings: there is no Lua state");
        return;
    }
    moLog("zRegisterLuaBindings: %d function(s), %d frame method(s)", totals.nFunctions, totals.nFrameMethods);
}
