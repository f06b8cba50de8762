#pragma once
// What the main frame's bound methods do beyond the frame's own call (decl/ui_frame.pkg routes):
// section windows reach scripts as CSection, languages as zcLanguage; the document commands ask
// the edit gate first (a document-life call: refused where documents may not change), and those
// that close or rebuild the section windows (OpenDocument, LoadMRUItem, TryCloseCurrentDocument,
// CloseApplication, OnSectionsChanged) are refused while a window's own script or a read-only run
// is under way. A refusal is thrown (core/commandgate.h). GUI thread.
#include <string>

#include "editor/section/section_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/guid.h"

struct lua_State;
class CZDWindow;

zcLanguage* zFrameGetCurrentLanguage(lua_State* L, CFrameWindow* self);
CSection* zFrameGetSelectedSectionWindow(lua_State* L, CFrameWindow* self);
/// Null for null.
CSection* zFrameGetSectionWindow(lua_State* L, CFrameWindow* self, zcNode* node);
CZDWindow* zFrameGetSelectedWindow(lua_State* L, CFrameWindow* self);
void zFrameSetSelectedTabBySectionWindow(lua_State* L, CFrameWindow* self, CSection& section);

void zFrameOpenDocument(lua_State* L, CFrameWindow* self, const std::wstring& path, bool quiet, bool updateRecent);
void zFrameLoadMRUItem(lua_State* L, CFrameWindow* self, const std::wstring& path);
bool zFrameTryCloseCurrentDocument(lua_State* L, CFrameWindow* self);
bool zFrameCloseApplication(lua_State* L, CFrameWindow* self);
void zFrameOnSectionsChanged(lua_State* L, CFrameWindow* self);
bool zFrameSave(lua_State* L, CFrameWindow* self);
bool zFrameTakeCareOfDirtyDocument(lua_State* L, CFrameWindow* self);
/// Save As a native dictionary file: asks for the name without `path`.
bool zFrameDoSaveAs(lua_State* L, CFrameWindow* self);
bool zFrameDoSaveAs(lua_State* L, CFrameWindow* self, const std::wstring& path);
/// Through the data source registered under `type`: asks for the name where it needs one and
/// `path` is not given.
bool zFrameSaveAs(lua_State* L, CFrameWindow* self, const zGUID& type);
bool zFrameSaveAs(lua_State* L, CFrameWindow* self, const zGUID& type, const std::wstring& path);
/// The export of the first registered source whose name is `name` exactly; nothing when none is.
void zFrameDoExportByIOName(lua_State* L, CFrameWindow* self, const std::wstring& name);
