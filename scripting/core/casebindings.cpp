#include "scripting/core/casebindings.h"

#include <lua.hpp>

#include <string>
#include <string_view>

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

namespace {

int MappedCase(lua_State* L, zsLuaFailure& f, const char* name, bool (*map)(std::string_view, std::string&))
{
    if (!(zLuaCheckString(L, 1, f, 0) && zLuaCheckNoMore(L, 2, f)))
        return zLuaFailArgument(f, name);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 1, &size);  // a number becomes its text in place; nil: null
    const std::string_view text = bytes ? std::string_view(bytes) : std::string_view();
    // Kept at its largest size from call to call: a call allocates nothing once it has grown.
    thread_local std::string mapped;
    const bool wellFormed = map(text, mapped);
    lua_pushlstring(L, mapped.data(), mapped.size());
    if (bytes && wellFormed && text.size() == size) {
        lua_pushvalue(L, 1);
    } else {
        mapped = zToUTF8(zFromUTF8(text));
        lua_pushlstring(L, mapped.data(), mapped.size());
    }
    return 2;
}

}  // namespace

int zLuaMakeLower(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zMakeLower", zLowerUTF8); }
int zLuaMakeUpper(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zMakeUpper", zUpperUTF8); }
int zLuaStrToLower(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zStrToLower", zLowerUTF8); }
int zLuaStrToUpper(lua_State* L, zsLuaFailure& f) { return MappedCase(L, f, "zStrToUpper", zUpperUTF8); }
