#include "scripting/runtime/luabinding.h"

#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "quendle/lua/luastate.h"
#include "scripting/runtime/binding.h"

namespace {

const char* const kFrameKey = "zd.frame";
const char* const kFrameMethodsKey = "zd.frame.methods";

struct zsBinding
{
    std::string sName;
    lua_CFunction fn = nullptr;
};

// Guarded by zcLuaLock.
std::vector<zsBinding> s_aFunctions;
std::vector<zsBinding> s_aFrameMethods;
void* (*s_pfnFrameProvider)() = nullptr;

void Remember(std::vector<zsBinding>& list, const char* name, lua_CFunction fn)
{
    for (zsBinding& b : list) {
        if (b.sName == name) {
            b.fn = fn;
            return;
        }
    }
    list.push_back({name, fn});
}

// Runs a frame method only while the frame exists.
int CallFrameMethod(lua_State* L)
{
    lua_CFunction fn = lua_tocfunction(L, lua_upvalueindex(1));
    if (!zGetLuaFrame() || !fn)
        return luaL_error(L, "zGetFrame: there is no main window");
    return fn(L);
}

int GetFrame(lua_State* L)
{
    if (!zGetLuaFrame()) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kFrameKey);
    return 1;
}

void InstallFunction(lua_State* L, const zsBinding& b)
{
    lua_pushcfunction(L, b.fn);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, b.sName.c_str());
    lua_setglobal(L, b.sName.c_str());
}

void InstallFrameMethod(lua_State* L, const zsBinding& b)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kFrameMethodsKey);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, b.fn);
        lua_pushcclosure(L, CallFrameMethod, 1);
        lua_setfield(L, -2, b.sName.c_str());
    }
    lua_pop(L, 1);
}

// True once the bindings were opened in the core's current state.
bool Installed()
{
    if (!g_pLua)
        return false;
    const bool installed = lua_getfield(g_pLua, LUA_REGISTRYINDEX, kFrameMethodsKey) == LUA_TTABLE;
    lua_pop(g_pLua, 1);
    return installed;
}

}  // namespace

bool zLuaBindingsOpen(lua_State* L, zsLuaBindingTotals* totals)
{
    zcLuaLock lock;
    if (!L || !zLuaRuntimeOpen(L))
        return false;
    // The frame object: one table whose metatable looks its methods up.
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kFrameMethodsKey);
    lua_newtable(L);
    lua_newtable(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kFrameMethodsKey);
    lua_setfield(L, -2, "__index");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kFrameKey);
    lua_pushcfunction(L, GetFrame);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, "zGetFrame");
    lua_setglobal(L, "zGetFrame");

    for (const zsBinding& b : s_aFunctions)
        InstallFunction(L, b);
    for (const zsBinding& b : s_aFrameMethods)
        InstallFrameMethod(L, b);
    if (totals) {
        totals->nFunctions = static_cast<int>(s_aFunctions.size());
        totals->nFrameMethods = static_cast<int>(s_aFrameMethods.size());
    }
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

void zAddLuaFrameMethod(const char* name, lua_CFunction fn)
{
    if (!name || !*name || !fn)
        return;
    zcLuaLock lock;
    Remember(s_aFrameMethods, name, fn);
    if (Installed())
        InstallFrameMethod(g_pLua, {name, fn});
}

void zSetLuaFrameProvider(void* (*provider)())
{
    zcLuaLock lock;
    s_pfnFrameProvider = provider;
}

void* zGetLuaFrame()
{
    zcLuaLock lock;
    return s_pfnFrameProvider ? s_pfnFrameProvider() : nullptr;
}
