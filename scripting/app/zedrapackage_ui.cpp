#include "scripting/app/zedrapackage_ui.h"

#include "Shared/messages/messagebox.h"
#include "quendle/base/log.h"
#include "Shared/localisation/translate.h"
#include "quendle/lua/luastate.h"
#include "scripting/core/eventbindings.h"
#include "scripting/core/propertysecrets.h"
#include "scripting/core/registrybindings.h"
#ifndef ZD_READER
#include "editor/shell/formattedexports.h"
#include "editor/shell/registration.h"
#include "Shared/options/options.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"
#endif
#include "scripting/core/sortbindings.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"
#include "scripting/runtime/luabinding.h"

// The generated package (tools/bindgen from scripting/decl/zedra.pkg).
extern const zsLuaPackageCounts kLuaPackageCounts_Zedra;
int zLuaOpenPackage_Zedra(lua_State* L);

namespace {

void ShowScriptFailure(const std::wstring& text)
{
    zMessageBox(wxString(text), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

// The generated package, then the hand-written functions the declarations do not carry yet.
bool OpenPackage(lua_State* L, zsLuaBindingTotals* totals)
{
    if (!L)
        return false;
    zLuaOpenPackage_Zedra(L);
    zLuaOpenEventMethods(L);
    zLuaOpenPropertySecrets(L);
    zLuaOpenSortMethods(L);
    zLuaOpenRegistryMethods(L);
    return zLuaBindingsOpen(L, totals);
}

}  // namespace

int tolua_Zedra_open(lua_State* L)
{
    OpenPackage(L, nullptr);
    return 1;
}

void zRegisterLuaBindings()
{
#ifndef ZD_READER
    // A script's export through the registry gets the record the program's File > Export gives.
    zSetExportRecordMaker([](const zGUID& exporter, zcDocument*) -> std::shared_ptr<void> {
        if (exporter == zStringToGUID(HTMLEXPORTER_GUID_TEXT))
            return std::make_shared<zsHTMLExportOptions>(zHTMLExportRecord(*zGetOptions()));
        return nullptr;
    });
#endif
    // Every runner's scripts go through the one run sequence, their changes through the gate.
    zSetScriptFailureReporter(&ShowScriptFailure);
    zInstallScriptRuns();
    // Structure changes on the open document run the structure editor's operations.
    zSetStructureEditorOps(&zStructureEditorOpsOfEditor());
    zcLuaLock lock;
    zsLuaBindingTotals totals;
    if (!OpenPackage(g_pLua, &totals)) {
        moLogError("zRegisterLuaBindings: there is no Lua state");
        return;
    }
    const zsLuaPackageCounts& c = kLuaPackageCounts_Zedra;
    moLog("zRegisterLuaBindings: %d class(es), %d function registration(s), %d variable(s), %d constant(s); "
          "%d program function(s)",
          c.nClasses, c.nFunctions, c.nVariables, c.nConstants, totals.nFunctions);
}
