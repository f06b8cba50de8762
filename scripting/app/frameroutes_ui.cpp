/*
 * Passes script calls on the main frame to the frame window, adding type casts and guards. The
 * getters for languages and section windows narrow the frame's answer with dynamic_cast, so an
 * object of another class reaches the script as null. Document commands hold a gate from
 * DocumentCommand while the frame works, and those that may close or rebuild section windows call
 * zRefuseClosingWindowsNow before it. A refusal is thrown ahead of the frame's call, so the frame
 * has not started on a refused command.
 */
#include "scripting/app/frameroutes_ui.h"

#include "editor/shell/currentdoc.h"
#include "scripting/core/commandgate.h"

namespace {

/// A document command: the gate's document-life question on the open document.
zcCommandGate DocumentCommand(const char* name)
{
    // g_pDoc is read on each call, so the gate concerns the document open when the command starts,
    // even if the command then replaces it.
    return zcCommandGate(name, zLUA_EFFECT_DOCUMENT_LIFE, g_pDoc);
}

}  // namespace

zcLanguage* zFrameGetCurrentLanguage(lua_State*, CFrameWindow* self)
{
    return dynamic_cast<zcLanguage*>(self->GetCurrentLanguage());
}

CSection* zFrameGetSelectedSectionWindow(lua_State*, CFrameWindow* self)
{
    return dynamic_cast<CSection*>(self->GetSelectedSectionWindow());
}

CSection* zFrameGetSectionWindow(lua_State*, CFrameWindow* self, zcNode* node)
{
    return node ? dynamic_cast<CSection*>(self->GetSectionWindow(node)) : nullptr;
}

CZDWindow* zFrameGetSelectedWindow(lua_State*, CFrameWindow* self)
{
    return self->GetSelectedWindow();
}

void zFrameSetSelectedTabBySectionWindow(lua_State*, CFrameWindow* self, CSection& section)
{
    self->SetSelectedTabBySectionWindow(&section);
}

void zFrameOpenDocument(lua_State*, CFrameWindow* self, const std::wstring& path, bool quiet, bool updateRecent)
{
    zRefuseClosingWindowsNow();
    // The gate needs a name: a temporary would be destroyed at the end of this line, before the
    // frame opens the document.
    const zcCommandGate gate = DocumentCommand("OpenDocument");
    // Both flags are bool, so swapping them would still compile: quiet comes before updateRecent.
    self->OpenDocument(path, quiet, updateRecent);
}

void zFrameLoadMRUItem(lua_State*, CFrameWindow* self, const std::wstring& path)
{
    zRefuseClosingWindowsNow();
    const zcCommandGate gate = DocumentCommand("LoadMRUItem");
    self->LoadMRUItem(path);
}

bool zFrameTryCloseCurrentDocument(lua_State*, CFrameWindow* self)
{
    zRefuseClosingWindowsNow();
    const zcCommandGate gate = DocumentCommand("TryCloseCurrentDocument");
    return self->TryCloseCurrentDocument();
}

bool zFrameCloseApplication(lua_State*, CFrameWindow* self)
{
    zRefuseClosingWindowsNow();
    const zcCommandGate gate = DocumentCommand("CloseApplication");
    return self->CloseApplication();
}

void zFrameOnSectionsChanged(lua_State*, CFrameWindow* self)
{
    zRefuseClosingWindowsNow();
    const zcCommandGate gate = DocumentCommand("OnSectionsChanged");
    self->OnSectionsChanged();
}

bool zFrameSave(lua_State*, CFrameWindow* self)
{
    const zcCommandGate gate = DocumentCommand("Save");
    return self->Save();
}

bool zFrameTakeCareOfDirtyDocument(lua_State*, CFrameWindow* self)
{
    const zcCommandGate gate = DocumentCommand("TakeCareOfDirtyDocument");
    return self->TakeCareOfDirtyDocument();
}

bool zFrameDoSaveAs(lua_State* L, CFrameWindow* self)
{
    // The gate is left to the overload with a path, so it is asked once.
    return zFrameDoSaveAs(L, self, std::wstring());
}

bool zFrameDoSaveAs(lua_State*, CFrameWindow* self, const std::wstring& path)
{
    const zcCommandGate gate = DocumentCommand("DoSaveAs");
    return self->DoSaveAs(path);
}

bool zFrameSaveAs(lua_State* L, CFrameWindow* self, const zGUID& type)
{
    return zFrameSaveAs(L, self, type, std::wstring());
}

bool zFrameSaveAs(lua_State*, CFrameWindow* self, const zGUID& type, const std::wstring& path)
{
    const zcCommandGate gate = DocumentCommand("SaveAs");
    return self->SaveAs(type, path);
}

void zFrameDoExportByIOName(lua_State*, CFrameWindow* self, const std::wstring& name)
{
    const zcCommandGate gate = DocumentCommand("DoExportByIOName");
    self->DoExportByIOName(name);
}
