#pragma once
// The interface-language switch, window-free part: the new labels and help texts of the frame's
// menu items, found by command id, and of its top-level menus, from the current catalogue.
// Items the table does not name (recent documents, the File menu's per-format items, tool
// plug-ins) keep their labels.
#include <string>
#include <vector>

#include "editor/shell/menulayout.h"

class zcLocalisationEngine;

/// One relabelled item: the top menu searched (with its submenus), the id, the texts.
struct zsMenuRelabel
{
    zeTopMenu eMenu;
    int nID;
    std::wstring sLabel;
    std::wstring sHelp;
};

/// The relabelling rows in the order they are applied; the About item comes last. The reader
/// build leaves out the menus it does not have. `appName` fills the About label; the automatic-
/// update item is included only when `autoUpdate` is set.
std::vector<zsMenuRelabel> zBuildMenuRelabelTable(const zcLocalisationEngine& loc, const std::wstring& appName,
                                                  bool autoUpdate, bool reader);

/// The top menus of the build, in menu-bar order, with their new titles.
std::vector<std::pair<zeTopMenu, std::wstring>> zBuildTopMenuTitles(const zcLocalisationEngine& loc, bool reader);

/// The application name in the catalogue's language ("APPLICATION_NAME"); the program's own name
/// when the catalogue does not have the key.
std::wstring zLocalisedAppName(const zcLocalisationEngine& loc);

/// Switches the interface language: makes `catalog` (a catalogue name in the shipped folder, a
/// full path of a user catalogue, or "" for English) the remembered choice and loads it into the
/// engine over English, which fires the engine's change event when it notifies. False, with the
/// previous choice kept, when the catalogue cannot be loaded.
bool zSwitchInterfaceLanguage(zcLocalisationEngine& engine, const std::wstring& catalog);
