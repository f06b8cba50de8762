// Lua wrappers of the section window's commands. A section object is a table holding the window's
// section index; each method looks the window up again, so a script never reaches a window that
// has been destroyed.
#include "scripting/app/sectionbindings_ui.h"

#include <lua.hpp>

#include <string>

#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "scripting/runtime/luabinding.h"

namespace {

const char* const kSectionMeta = "zd.section";

CSectionWindow* SectionAt(int index)
{
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSectionWindow*>(zGetWindow(i)); s && s->GetSectionIndex() == index)
            return s;
    return nullptr;
}

/// The window of the section object at argument 1; raises a Lua error when there is none.
CSectionWindow* CheckSection(lua_State* L)
{
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1))
        return luaL_error(L, "a section window method needs the section object (use the colon form)"), nullptr;
    luaL_getmetatable(L, kSectionMeta);
    const bool ours = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (!ours)
        return luaL_error(L, "a section window method needs the section object"), nullptr;
    lua_getfield(L, 1, "index");
    const int index = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    CSectionWindow* window = SectionAt(index);
    if (!window)
        luaL_error(L, "the section window has been closed");
    return window;
}

/// The gate's answer for a section command that changes the document (it asks, checks out and
/// announces itself): raises the refusal while a read-only script runs.
void CheckMayChange(lua_State* L, CSectionWindow* window, const char* name)
{
    std::string refusal;
    {
        zsLuaFailure failure;
        zsLuaEffectCall call;
        call.eEffect = zLUA_EFFECT_COMMAND;
        call.pName = name;
        call.pObject = window->GetDocument();
        call.pType = "zcDocument";
        zcLuaEffectScope scope(failure, call);
        if (scope.Allowed())
            return;
        refusal = failure.sText;
    }
    lua_pushlstring(L, refusal.data(), refusal.size());
    lua_error(L);
}

#ifndef ZD_READER
/// AddExampleFromXML(text): adds the sentences of the corpus program's example text.
int LuaAddExampleFromXML(lua_State* L)
{
    CSectionWindow* window = CheckSection(L);
    const char* text = luaL_checkstring(L, 2);
    CheckMayChange(L, window, "AddExampleFromXML");
    window->AddExampleFromXML(zFromUTF8(text));
    return 0;
}
#endif

int LuaEntryWebSearch(lua_State* L)
{
    CheckSection(L)->EntryWebSearch();
    return 0;
}

int LuaEntryWebImageSearch(lua_State* L)
{
    CheckSection(L)->EntryWebImageSearch();
    return 0;
}

int LuaRecreateBilingualRefs(lua_State* L)
{
    CSectionWindow* window = CheckSection(L);
    CheckMayChange(L, window, "RecreateBilingualRefs");
    window->RecreateBilingualRefs();
    return 0;
}

/// DoErrorCheck(): checks the section's entries and shows the report in its search tab.
int LuaDoErrorCheck(lua_State* L)
{
    CheckSection(L)->DoErrorCheck();
    return 0;
}

int LuaGetSelectedSectionWindow(lua_State* L)
{
    auto* frame = static_cast<CFrameWindow*>(zGetLuaFrame());
    CSectionWindow* window = frame ? frame->GetSelectedSectionWindow() : nullptr;
    if (!window || window->GetSectionIndex() < 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    lua_pushinteger(L, window->GetSectionIndex());
    lua_setfield(L, -2, "index");
    if (luaL_newmetatable(L, kSectionMeta)) {
        static const luaL_Reg methods[] = {
#ifndef ZD_READER
            {"AddExampleFromXML", LuaAddExampleFromXML},
#endif
            {"EntryWebSearch", LuaEntryWebSearch},
            {"EntryWebImageSearch", LuaEntryWebImageSearch},
            {"RecreateBilingualRefs", LuaRecreateBilingualRefs},
            {"DoErrorCheck", LuaDoErrorCheck},
            {nullptr, nullptr},
        };
        lua_newtable(L);
        luaL_setfuncs(L, methods, 0);
        lua_setfield(L, -2, "__index");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
    return 1;
}

}  // namespace

void zAddSectionBindings()
{
    zAddLuaFrameMethod("GetSelectedSectionWindow", LuaGetSelectedSectionWindow);
}
