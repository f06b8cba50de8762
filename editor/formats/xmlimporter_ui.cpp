/*
 * Supplies the file selector for XML imports and the modal options dialog, which has the signature
 * the importers' factories call through a function pointer.
 */
#include "editor/formats/xmlimporter_ui.h"

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/importfile_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

bool SelectDataSource_XMLImporter(std::wstring& path)
{
    const wxString filter = g_LocEngine.FindTranslation("FILETYPE_XML") + " (*.xml)|*.xml|" +
                            g_LocEngine.FindTranslation("FILETYPE_ALL") + " (*.*)|*.*";
    return zAskFileToImport(filter, path, "SelectDataSource_XMLImporter");
}

void XMLImportOptions(bool generic)
{
    zcDebugInfo scope(generic ? "XMLImportGenericOptions" : "XMLImportOptions");
    moLog("%s", generic ? "XMLImportGenericOptions" : "XMLImportOptions");
    // Made on the heap and ended with Destroy, as wxWidgets wants for top-level windows. The edits
    // go to the options store, so the result of ShowModal is not needed.
    auto* dialog = new CDlgProperties(nullptr, zGetOptions(), L"XML Import Options", L"/Importers/XML", L"", L"");
    dialog->ShowModal();
    dialog->Destroy();
}
