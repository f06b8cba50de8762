/*
 * Keeps a process-wide list of named C functions and installs them as globals in Lua states.
 * Adding a name stores it and, if the core's state already carries the opened mark in its
 * registry, installs it there at once; opening a state sets that mark and installs the whole list.
 * Both take the lock before they touch the list.
 */
#include "scripting/runtime/luabinding.h"

#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "quendle/lua/luastate.h"
#include "scripting/runtime/binding.h"

namespace {

const char* const kOpenedKey = "zd.bindings.opened";

struct zsBinding
{
    std::string sName;
    lua_CFunction fn = nullptr;
};

// Guarded by zcLuaLock.
std::vector<zsBinding> s_aFunctions;

void Remember(std::vector<zsBinding>& list, const char* name, lua_CFunction fn)
{
    // A linear search keeps one entry per name, so the size reported in the totals counts distinct
    // names.
    for (zsBinding& b : list) {
        if (b.sName == name) {
            b.fn = fn;
            return;
        }
    }
    list.push_back({name, fn});
}

void InstallFunction(lua_State* L, const zsBinding& b)
{
    // Its name as the first upvalue: what the run time reports a failure of it with.
    lua_pushstring(L, b.sName.c_str());
    lua_pushcclosure(L, b.fn, 1);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, b.sName.c_str());
    lua_setglobal(L, b.sName.c_str());
}

// True once the bindings were opened in the core's current state.
bool Installed()
{
    if (!g_pLua)
        return false;
    const bool installed = lua_getfield(g_pLua, LUA_REGISTRYINDEX, kOpenedKey) != LUA_TNIL;
    // lua_getfield pushes a value even when the key is missing (nil), so the pop is needed on both
    // outcomes to keep the stack level.
    lua_pop(g_pLua, 1);
    return installed;
}

}  // namespace

bool zLuaBindingsOpen(lua_State* L, zsLuaBindingTotals* totals)
{
    zcLuaLock lock;
    if (!L || !zLuaRuntimeOpen(L))
        return false;
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kOpenedKey);
    for (const zsBinding& b : s_aFunctions)
        InstallFunction(L, b);
    if (totals)
        totals->nFunctions = static_cast<int>(s_aFunctions.size());
    return true;
}

void zAddLuaFunction(const char* name, lua_CFunction fn)
{
    if (!name || !*name || !fn)
        return;
    zcLuaLock lock;
    Remember(s_aFunctions, name, fn);
    if (Installed())
        InstallFunction(g_pLua, {name, fn});
}
