/*
 * Puts a wrapper in front of five readers of zcProperties so that password values come back blank
 * in document scripts. Opening moves each generated reader into the Lua registry and installs a
 * wrapper under its old name. Each wrapper goes through Read, which decides on secrecy, calls the
 * stored reader and blanks the first result if needed.
 */
#include "scripting/core/propertysecrets.h"

#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

namespace {

const char* const kRegistryPrefix = "zd.properties.";

/// Whether the property the reader addressed (an index, or a path and key) holds a secret.
bool IsSecret(lua_State* L, bool byIndex)
{
    auto* set = lua_isuserdata(L, 1) || lua_istable(L, 1) ? static_cast<zcProperties*>(zLuaToObject(L, 1)) : nullptr;
    if (!set)
        return false;
    int index = -1;
    if (byIndex && lua_isnumber(L, 2))
        index = static_cast<int>(lua_tointeger(L, 2));
    else if (!byIndex && lua_isstring(L, 2) && lua_isstring(L, 3))
        index = set->FindPropertyIndex(zFromUTF8(lua_tostring(L, 2)), zFromUTF8(lua_tostring(L, 3)));
    // The sign test comes first: cast to unsigned, a -1 from a failed lookup would become a huge
    // number.
    return index >= 0 && static_cast<unsigned>(index) < set->GetNumProperties() &&
           set->GetPropertyVar(static_cast<unsigned>(index)).GetMetatype() == zMETATYPE_PASSWORD;
}

/// Calls the generated reader kept under `name`, then blanks its value in a document script.
int Read(lua_State* L, const char* name, bool byIndex, bool copy)
{
    // Decided before the call, because lua_call removes the arguments that IsSecret reads.
    const bool secret = zLuaInDocumentScript() && IsSecret(L, byIndex);
    const int args = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, (std::string(kRegistryPrefix) + name).c_str());
    // For two arguments the stack turns from set, index, reader into reader, set, index, as
    // lua_call expects; the results then start at slot 1.
    lua_insert(L, 1);
    lua_call(L, args, LUA_MULTRET);
    if (secret && lua_gettop(L) > 0) {
        // A returned property object is blanked in place, whereas a plain value is replaced on the
        // stack.
        if (copy) {
            if (auto* property = static_cast<zcProperty*>(zLuaToObject(L, 1)))
                property->SetValue(L"");
        } else {
            lua_pushstring(L, "");
            lua_replace(L, 1);
        }
    }
    return lua_gettop(L);
}

int GetPropertyValue(lua_State* L) { return Read(L, "GetPropertyValue", true, false); }
int GetProperty(lua_State* L) { return Read(L, "GetProperty", true, true); }
int GetString(lua_State* L) { return Read(L, "GetString", false, false); }
int GetStringS(lua_State* L) { return Read(L, "GetStringS", false, false); }
int GetValue(lua_State* L) { return Read(L, "GetValue", false, false); }

}  // namespace

void zLuaOpenPropertySecrets(lua_State* L)
{
    const struct
    {
        const char* name;
        lua_CFunction fn;
    } readers[] = {{"GetPropertyValue", GetPropertyValue},
                   {"GetProperty", GetProperty},
                   {"GetString", GetString},
                   {"GetStringS", GetStringS},
                   {"GetValue", GetValue}};
    const int top = lua_gettop(L);
    for (const auto& r : readers) {
        const std::string key = std::string(kRegistryPrefix) + r.name;
        // Wrapping twice would store the wrapper as its own reader, and Read would call itself
        // without end.
        if (lua_getfield(L, LUA_REGISTRYINDEX, key.c_str()) != LUA_TNIL) {
            lua_settop(L, top);
            continue;  // already wrapped
        }
        lua_settop(L, top);
        lua_getglobal(L, "zcProperties");
        if (!lua_isnil(L, -1))
            lua_getfield(L, -1, r.name);
        // Also false when zcProperties is missing, since the nil is then still on top.
        if (lua_isfunction(L, -1)) {
            lua_setfield(L, LUA_REGISTRYINDEX, key.c_str());
            zLuaAddFunction(L, "zcProperties", r.name, r.fn);
        }
        lua_settop(L, top);
    }
}
