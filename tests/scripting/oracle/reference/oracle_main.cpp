// The reference for the binding run time: the toy package bound by the generic binding tool on
// Lua 5.1. Reads probe scripts from standard input, each ended by a line "----", runs each in a
// fresh state and prints one line per probe: "ok: <results>" or "error: <message>", with the
// message's position taken off and line breaks written as "\n".
#include <cstdio>
#include <iostream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

int tolua_toy_open(lua_State* L);

// The toy classes report their end for our run time; nothing listens here.
void zNotifyObjectDestroyed(void*) {}

namespace {

std::string Escape(std::string text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string Run(const std::string& script)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_toy_open(L);
    std::string out;
    if (luaL_loadbuffer(L, script.data(), script.size(), "=probe") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        if (error.rfind("probe:", 0) == 0)
            error = error.substr(error.find(' ') + 1);
        out = "error: " + error;
    } else {
        out = "ok:";
        for (int i = 1; i <= lua_gettop(L); ++i) {
            out += i == 1 ? " " : ", ";
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    return Escape(out);
}

}  // namespace

int main()
{
    std::string line, script;
    while (std::getline(std::cin, line)) {
        if (line == "----") {
            std::printf("%s\n", Run(script).c_str());
            script.clear();
        } else {
            script += line + "\n";
        }
    }
    return 0;
}
