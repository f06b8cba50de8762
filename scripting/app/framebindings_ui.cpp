// Lua wrappers of the main frame's document, import and export commands. A method wrapper runs
// only while the frame exists (the run time checks); argument 1 is the frame object, the
// command's own arguments follow.
#include "scripting/app/framebindings_ui.h"

#include <lua.hpp>

#include <string>

#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zedraapp_ui.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "scripting/runtime/luabinding.h"

namespace {

CFrameWindow* LuaFrame()
{
    return static_cast<CFrameWindow*>(zGetLuaFrame());
}

/// The gate's answer for a command that opens, saves or closes documents (refused while a
/// read-only script runs); false with the refusal pushed, for the caller to raise.
bool MayRunDocumentCommand(lua_State* L, const char* name)
{
    std::string refusal;
    {
        zsLuaFailure failure;
        zsLuaEffectCall call;
        call.eEffect = zLUA_EFFECT_DOCUMENT_LIFE;
        call.pName = name;
        call.pObject = g_pDoc;
        call.pType = "zcDocument";
        zcLuaEffectScope scope(failure, call);
        if (scope.Allowed())
            return true;
        refusal = failure.sText;
    }
    lua_pushlstring(L, refusal.data(), refusal.size());
    return false;
}

std::wstring LuaText(lua_State* L, int index)
{
    const char* s = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    return s ? zFromUTF8(s) : std::wstring();
}

int LuaSave(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "Save"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->Save());
    return 1;
}

/// SaveAs(type, [path]): the type is a registered GUID (either text form) or a registry tag.
int SaveAs(lua_State* L, zsLuaFailure& failure)
{
    const std::wstring type = LuaText(L, 2);
    zGUID guid;
    if (!zStringToGUID(guid, type) && !(g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(type.c_str(), guid)))
        return zLuaFailText(failure, "SaveAs: unknown data-source type");
    lua_pushboolean(L, LuaFrame()->SaveAs(guid, LuaText(L, 3)));
    return 1;
}

int LuaSaveAs(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "SaveAs"))
        return lua_error(L);
    return zLuaRunWrapper(L, SaveAs, "SaveAs");
}

int LuaDoSaveAs(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "DoSaveAs"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->DoSaveAs(LuaText(L, 2)));
    return 1;
}

/// OpenDocument(source, [updateRecent = true], [quiet = false])
int LuaOpenDocument(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "OpenDocument"))
        return lua_error(L);
    const std::wstring source = LuaText(L, 2);
    const bool updateRecent = lua_isnoneornil(L, 3) ? true : lua_toboolean(L, 3);
    const bool quiet = lua_isnoneornil(L, 4) ? false : lua_toboolean(L, 4);
    lua_pushboolean(L, LuaFrame()->OpenDocument(source, quiet, updateRecent));
    return 1;
}

int LuaLoadMRUItem(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "LoadMRUItem"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->LoadMRUItem(LuaText(L, 2)));
    return 1;
}

int LuaTakeCareOfDirtyDocument(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "TakeCareOfDirtyDocument"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->TakeCareOfDirtyDocument());
    return 1;
}

int LuaTryCloseCurrentDocument(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "TryCloseCurrentDocument"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->TryCloseCurrentDocument());
    return 1;
}

int LuaCloseApplication(lua_State* L)
{
    if (!MayRunDocumentCommand(L, "CloseApplication"))
        return lua_error(L);
    lua_pushboolean(L, LuaFrame()->CloseApplication());
    return 1;
}

#ifndef ZD_READER
/// DoExportByIOName(name, [target]): true when the export was written.
int LuaDoExportByIOName(lua_State* L)
{
    lua_pushboolean(L, LuaFrame()->DoExportByIOName(LuaText(L, 2), LuaText(L, 3)));
    return 1;
}
#endif

int LuaCloseOpenDialogs(lua_State*)
{
    if (CFrameWindow* frame = zGetFrame())
        frame->CloseOpenDialogs();
    return 0;
}

}  // namespace

void zAddFrameBindings()
{
    zSetLuaFrameProvider([]() -> void* { return wxTheApp ? wxGetApp().GetFrame() : nullptr; });

    zAddLuaFrameMethod("CloseOpenDialogs", LuaCloseOpenDialogs);

    zAddLuaFrameMethod("Save", LuaSave);
    zAddLuaFrameMethod("SaveAs", LuaSaveAs);
    zAddLuaFrameMethod("DoSaveAs", LuaDoSaveAs);
    zAddLuaFrameMethod("OpenDocument", LuaOpenDocument);
    zAddLuaFrameMethod("LoadMRUItem", LuaLoadMRUItem);
    zAddLuaFrameMethod("TakeCareOfDirtyDocument", LuaTakeCareOfDirtyDocument);
    zAddLuaFrameMethod("TryCloseCurrentDocument", LuaTryCloseCurrentDocument);
    zAddLuaFrameMethod("CloseApplication", LuaCloseApplication);
#ifndef ZD_READER
    zAddLuaFrameMethod("DoExportByIOName", LuaDoExportByIOName);
#endif
}
