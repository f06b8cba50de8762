/*
 * Connects the extension functions to the user interface: one function shows the overview page in
 * a popup, the other runs the installation with g_CheckerManager and reports how it ended.
 */
#include "Shared/extensions/extensions_ui.h"

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/spelling/checkermanager.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

void Tools_ShowExtensions(const zsSpellCheckerSummary* checkers, wxWindow* parent)
{
    moLog("Tools_ShowExtensions");
    zShowPopupHTML(parent, "Extensions", zFromUTF8(zBuildExtensionsPage(checkers)));
}

void Tools_InstallExtensions(const std::wstring& extensionsFolder, wxWindow* parent)
{
    moLog("Tools_InstallExtensions");
    // Tested here because zInstallExtensions returns an empty list for an empty folder too, and
    // the user would then be told that nothing was found instead of that the folder is unknown.
    if (extensionsFolder.empty()) {
        moLogVisibleWarning("Error getting UserDocumentsFolder");
        return;
    }
    const std::vector<std::wstring> installed = zInstallExtensions(extensionsFolder, g_CheckerManager);
    if (installed.empty()) {
        // Nothing to install: the user is told where the program looked.
        zMessageBox(wxString::Format("No extensions to install were found in %s.", wxString(extensionsFolder)),
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
        return;
    }
    zMessageBox(zInstalledExtensionsMessage(installed), zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                parent);
}
