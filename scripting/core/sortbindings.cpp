#include "scripting/core/sortbindings.h"

#include <lua.hpp>

#include <string>

#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "scripting/runtime/binding.h"

namespace {

/// The block at `idx` and its size at `idx + 1`: a string (or nil) and a size not above its length.
bool CheckBlock(lua_State* L, int idx, zsLuaFailure& f, const char* name, std::string& block)
{
    if (!(lua_isnil(L, idx) || lua_type(L, idx) == LUA_TSTRING)) {
        zLuaCheckObject(L, idx, "string", f, zLUA_NIL_REFUSED);
        return zLuaFailArgument(f, name), false;
    }
    if (!zLuaCheckNumber(L, idx + 1, f) || !zLuaCheckNoMore(L, idx + 2, f))
        return zLuaFailArgument(f, name), false;
    size_t length = 0;
    const char* bytes = lua_isnil(L, idx) ? nullptr : lua_tolstring(L, idx, &length);
    const long long size = zLuaToInt64(L, idx + 1);
    if (size < 0 || static_cast<unsigned long long>(size) > length) {
        zLuaFailText(f, std::string(name) + ": the size " + std::to_string(size) + " is not within the block's " +
                            std::to_string(length) + " bytes; nothing was changed");
        return false;
    }
    block.assign(bytes ? bytes : "", static_cast<size_t>(size));
    return true;
}

template <bool Init>
int StoreBlock(lua_State* L, zsLuaFailure& f)
{
    const char* name = Init ? "InitUsingCfgData" : "SetCfgData";
    if (!zLuaCheckObject(L, 1, "zcSortMethod", f, zLUA_SELF))
        return zLuaFailArgument(f, name);
    std::string block;
    if (!CheckBlock(L, 2, f, name, block))
        return 0;
    auto* self = static_cast<zcSortMethod*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, name);
    bool ok = true;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, name, 1));
        if (!gate.Allowed())
            return 0;
        const void* data = block.empty() ? nullptr : block.data();
        if (Init)
            ok = self->InitUsingCfgData(data, static_cast<unsigned>(block.size()));
        else
            self->SetCfgData(data, static_cast<unsigned>(block.size()));
    }
    if (!Init)
        return 0;
    zLuaPushBoolean(L, ok);
    return 1;
}

int GetCfgData(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "const zcSortMethod", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "GetCfgData");
    auto* self = static_cast<const zcSortMethod*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "GetCfgData");
    const char* data = static_cast<const char*>(self->GetCfgData());
    lua_pushlstring(L, data ? data : "", data ? self->GetCfgSize() : 0);
    return 1;
}

int InitializeSort(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcSort", f, zLUA_SELF))
        return zLuaFailArgument(f, "InitializeSort");
    std::string block;
    if (!CheckBlock(L, 2, f, "InitializeSort", block))
        return 0;
    auto* self = static_cast<zcSort*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "InitializeSort");
    int rc = 0;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, "InitializeSort", 1));
        if (!gate.Allowed())
            return 0;
        rc = self->InitializeSort(block.empty() ? nullptr : block.data(), static_cast<unsigned>(block.size()));
    }
    zLuaPushInteger(L, rc);
    return 1;
}

}  // namespace

void zLuaOpenSortMethods(lua_State* L)
{
    zLuaAddFunction(L, "zcSortMethod", "InitUsingCfgData", zLuaEntry<StoreBlock<true>>);
    zLuaAddFunction(L, "zcSortMethod", "SetCfgData", zLuaEntry<StoreBlock<false>>);
    zLuaAddFunction(L, "zcSortMethod", "GetCfgData", zLuaEntry<GetCfgData>);
    zLuaAddFunction(L, "zcSort", "InitializeSort", zLuaEntry<InitializeSort>);
}
