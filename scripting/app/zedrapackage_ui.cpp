#include "scripting/app/zedrapackage_ui.h"

#include "Shared/messages/messagebox.h"
#include "Shared/localisation/translate.h"
#ifndef ZD_READER
#include "editor/shell/formattedexports.h"
#include "editor/shell/registration.h"
#include "Shared/options/options.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"
#endif
#include "scripting/core/programpackage.h"
#include "scripting/core/registrybindings.h"
#include "scripting/core/scriptrun.h"
#include "scripting/core/structureeditorops.h"
#include "scripting/runtime/binding.h"

// The generated package (tools/bindgen from scripting/decl/zedra.pkg).
extern const zsLuaPackageCounts kLuaPackageCounts_Zedra;
int zLuaOpenPackage_Zedra(lua_State* L);

namespace {

void ShowScriptFailure(const std::wstring& text)
{
    zMessageBox(wxString(text), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

}  // namespace

int tolua_Zedra_open(lua_State* L)
{
    zOpenProgramPackage(L, &zLuaOpenPackage_Zedra);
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
    zRegisterProgramPackage(&zLuaOpenPackage_Zedra, kLuaPackageCounts_Zedra);
}
