/*
 * Lists the ".lang" files of the shipped and the user folder, keeps the choice in g_sCatalogFile
 * and loads the texts into an engine. zLocalisationInit has to run before
 * zLocalisationLoadSettings, because it clears the choice and sets the folder against which the
 * remembered one is checked. Loading uses the folder and the choice, not the lists.
 */
#include "Shared/localisation/catalogs.h"

#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

#include <wx/confbase.h>

std::wstring g_sCatalogFolder;
std::wstring g_sCatalogFolderUser;
std::wstring g_sCatalogFile;
std::vector<std::wstring> g_aCatalogs;
std::set<std::wstring> g_setUserCatalogs;

void zLocalisationInit()
{
    g_sCatalogFile.clear();
    if (g_sCatalogFolder.empty())
        g_sCatalogFolder = zPathCombine(g_sDataPath, L"Catalogs/");
    zLocalisationRefreshCatalogsList();
}

void zLocalisationRefreshCatalogsList()
{
    g_aCatalogs.clear();
    g_setUserCatalogs.clear();
    if (!g_sCatalogFolderUser.empty() && zFolderExists(g_sCatalogFolderUser)) {
        std::vector<std::wstring> files;
        zFindAllFilesW(g_sCatalogFolderUser, L"*.lang", files, false);
        for (const std::wstring& f : files) {
            moLog(L"zLocalisationInit: Found user catalog: \"%ls\"", f.c_str());
            g_setUserCatalogs.insert(f);
        }
    }
    // The user catalogues are already listed here, so a missing shipped folder leaves only
    // g_aCatalogs empty.
    if (g_sCatalogFolder.empty() || !zFolderExists(g_sCatalogFolder))
        return;
    std::vector<std::wstring> files;
    zFindAllFiles(g_sCatalogFolder, L"*.lang", files, false);
    for (const std::wstring& f : files) {
        const std::wstring name = zFilenameGetNameWithoutExt(zFilenameGetNameWithoutPath(f));
        moLog(L"zLocalisationInit: Found catalog: \"%ls.lang\"", name.c_str());
        g_aCatalogs.push_back(name);
    }
}

void zLocalisationLoadSettings()
{
    if (!g_pConfig)
        return;
    g_sCatalogFile = g_pConfig->Read("/Localisation/CatalogFile", wxString()).ToStdWstring();
    // The choice is tried both as a path and as a name: "German" survives if "German.lang" exists
    // in g_sCatalogFolder.
    if (!g_sCatalogFile.empty() && !zFileExists(g_sCatalogFile)
        && !zFileExists(g_sCatalogFolder + g_sCatalogFile + L".lang"))
        g_sCatalogFile.clear();
    moLog(L"CATALOG: %ls", g_sCatalogFile.c_str());
}

void zLocalisationSaveSettings()
{
    if (!g_pConfig)
        return;
    g_pConfig->Write("/Localisation/CatalogFile", wxString(g_sCatalogFile.c_str()));
}

void zLocalisationDone()
{
    g_aCatalogs.clear();
    g_setUserCatalogs.clear();
}

std::wstring zLocalisationGetChosenCatalogPath()
{
    if (g_sCatalogFile.empty())
        return {};
    if (zFileExists(g_sCatalogFile))
        return g_sCatalogFile;
    return g_sCatalogFolder + g_sCatalogFile + L".lang";
}

bool zLocalisationLoadCatalogs(zcLocalisationEngine& engine)
{
    if (!engine.LoadLocStrings(g_sCatalogFolder + L"English.lang", true, true))
        return false;
    // English is already loaded as the base. Only the bare name is caught; a user catalogue's full
    // path is still loaded over it.
    if (!g_sCatalogFile.empty() && zStrToLower(g_sCatalogFile) != L"english") {
        const std::wstring chosen = zLocalisationGetChosenCatalogPath();
        // A failure here is logged but does not change the result, since the English texts remain
        // usable.
        if (!engine.LoadLocStrings(chosen, false, false))
            moLogError(L"The interface catalogue \"%ls\" could not be loaded; the texts stay English", chosen.c_str());
    }
    return true;
}
