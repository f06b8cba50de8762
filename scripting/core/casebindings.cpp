#include "scripting/core/casebindings.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <string_view>

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

namespace {

using zfnMapCase = size_t (*)(std::string_view, char*, bool&);

// Room for the mapping of a text longer than a word, kept at its largest size from call to call.
char* GrownRoom(size_t size)
{
    thread_local std::string room;
    if (room.size() < size)
        room.resize(size);
    return room.data();
}

int MappedCase(lua_State* L, zsLuaFailure& f, const char* name, zfnMapCase map)
{
    // One string, the common call, passes the checks without asking them.
    if (!(lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TSTRING) &&
        !(zLuaCheckString(L, 1, f, 0) && zLuaCheckNoMore(L, 2, f)))
        return zLuaFailArgument(f, name);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 1, &size);  // a number becomes its text in place; nil: null
    const std::string_view text = bytes ? std::string_view(bytes) : std::string_view();
    // A word maps on the stack, a longer text into the kept room: a call allocates nothing.
    char local[1024];
    char* out = 4 * text.size() > sizeof local ? GrownRoom(4 * text.size()) : local;
    bool wellFormed = true;
    const size_t written = map(text, out, wellFormed);
    const bool passedBack = bytes && wellFormed && text.size() == size;
    // A text the mapping leaves as it was is the same Lua string: no new one is made.
    if (passedBack && written == size && std::memcmp(out, bytes, size) == 0)
        lua_pushvalue(L, 1);
    else
        lua_pushlstring(L, out, written);
    if (passedBack) {
        lua_pushvalue(L, 1);
    } else {
        const std::string back = zToUTF8(zFromUTF8(text));
        lua_pushlstring(L, back.data(), back.size());
    }
    return 2;
}

}  // namespace

int zLuaMakeLower(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zMakeLower", zLowerUTF8); }
int zLuaMakeUpper(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zMakeUpper", zUpperUTF8); }
int zLuaStrToLower(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zStrToLower", zLowerUTF8); }
int zLuaStrToUpper(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zStrToUpper", zUpperUTF8); }
