/*
 * Opens a program's script package in a Lua state and adds the shared functions, either in a state
 * the caller passes or in g_pLua under its lock, where the totals are then logged.
 */
#include "scripting/core/programpackage.h"

#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "scripting/core/eventbindings.h"
#include "scripting/core/propertysecrets.h"
#include "scripting/core/registrybindings.h"
#include "scripting/core/sortbindings.h"
#include "scripting/runtime/binding.h"
#include "scripting/runtime/luabinding.h"

bool zOpenProgramPackage(lua_State* L, zLuaPackageOpener openPackage, zsLuaBindingTotals* totals)
{
    if (!L || !openPackage)
        return false;
    // The package comes first because zLuaOpenPropertySecrets wraps readers it finds in the
    // zcProperties global; run earlier, it would find none and wrap nothing.
    openPackage(L);
    zLuaOpenEventMethods(L);
    zLuaOpenPropertySecrets(L);
    return zLuaBindingsOpen(L, totals);
}

void zRegisterProgramPackage(zLuaPackageOpener openPackage, const zsLuaPackageCounts& counts)
{
    zcLuaLock lock;
    zsLuaBindingTotals totals;
    if (!zOpenProgramPackage(g_pLua, openPackage, &totals)) {
        moLogError("zRegisterLuaBindings: there is no Lua state");
        return;
    }
    moLog("zRegisterLuaBindings: %d class(es), %d function registration(s), %d variable(s), %d constant(s); "
          "%d program function(s)",
          counts.nClasses, counts.nFunctions, counts.nVariables, counts.nConstants, totals.nFunctions);
}
