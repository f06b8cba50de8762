#pragma once
// The interface-language catalogues (".lang" files) that can be chosen, the user's remembered
// choice ("/Localisation" "CatalogFile" in the configuration store) and the loading of the
// chosen catalogue over the English one.
#include <set>
#include <string>
#include <vector>

class zcLocalisationEngine;

/// Folder of the shipped catalogues, ending in "/"; set by start-up or by zLocalisationInit.
extern std::wstring g_sCatalogFolder;
/// Folder of the user's own catalogues; may be empty.
extern std::wstring g_sCatalogFolderUser;
/// The chosen catalogue: the full path of a user catalogue, a catalogue name (without ".lang")
/// in g_sCatalogFolder, or "" for the built-in English.
extern std::wstring g_sCatalogFile;
/// Names (without ".lang") of the shipped catalogues.
extern std::vector<std::wstring> g_aCatalogs;
/// Full paths of the user's catalogues, sorted.
extern std::set<std::wstring> g_setUserCatalogs;

/// Clears the choice, sets g_sCatalogFolder to the data folder's "Catalogs/" when it is empty and
/// lists the catalogues.
void zLocalisationInit();
/// Lists the catalogues of both folders again (replacing the lists).
void zLocalisationRefreshCatalogsList();
/// Reads the remembered choice; a choice whose file no longer exists becomes "" (English).
/// Nothing without a configuration store.
void zLocalisationLoadSettings();
/// Remembers the choice. Nothing without a configuration store.
void zLocalisationSaveSettings();
/// Empties the lists.
void zLocalisationDone();

/// The file of the chosen catalogue: g_sCatalogFile itself when such a file exists, else
/// g_sCatalogFolder + g_sCatalogFile + ".lang"; "" for English.
std::wstring zLocalisationGetChosenCatalogPath();

/// Loads "English.lang" of g_sCatalogFolder as the base catalogue, then the chosen catalogue
/// (unless it is English, compared without regard to case) over it, so that texts it lacks stay
/// English. False when the English catalogue cannot be loaded.
bool zLocalisationLoadCatalogs(zcLocalisationEngine& engine);
