// Lua wrappers of the program's functions that wait for or ask about the user.
#include "scripting/app/framebindings_ui.h"

#include <lua.hpp>

#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "scripting/runtime/luabinding.h"

namespace {

int LuaNoUserInteraction(lua_State* L)
{
    lua_pushboolean(L, zNoUserInteraction() ? 1 : 0);
    return 1;
}

int LuaFakeIdleProcessMessageLoop(lua_State* L)
{
    const lua_Integer ms = luaL_optinteger(L, 1, 0);
    zFakeIdleProcessMessageLoop(ms > 0 ? static_cast<unsigned>(ms) : 0u);
    return 0;
}

}  // namespace

void zAddFrameBindings()
{
    zAddLuaFunction("zNoUserInteraction", LuaNoUserInteraction);
    zAddLuaFunction("zFakeIdleProcessMessageLoop", LuaFakeIdleProcessMessageLoop);
}
