#include "scripting/app/zedrapackage_ui.h"

#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "scripting/app/framebindings_ui.h"
#include "scripting/app/sectionbindings_ui.h"
#include "scripting/runtime/luabinding.h"

namespace {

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
    zcLuaLock lock;
    zsLuaBindingTotals totals;
    if (!OpenPackage(g_pLua, &totals)) {
        moLogError("zRegisterLuaBindings: there is no Lua state");
        return;
    }
    moLog("zRegisterLuaBindings: %d function(s), %d frame method(s)", totals.nFunctions, totals.nFrameMethods);
}
