#pragma once
// The window-free part of the Tools menu: the items of the registered tool plug-ins and the
// replace-as-you-type help page.
#include <map>
#include <string>
#include <vector>

#include "quendle/io/pluginregistry.h"
#include "quendle/text/guid.h"

struct SRAYTEntry;

/// The most tool plug-in items the Tools menu shows.
constexpr int zMAX_TOOL_PLUGIN_ITEMS = 80;

/// One tool plug-in item of the Tools menu.
struct zsToolPluginItem
{
    int nID = 0;          ///< ID_TOOLS_PLUGIN_FIRST + position
    std::wstring sLabel;  ///< "&1. " ... "&9. ", "&0. ", then no prefix; "&" of the name doubled
    std::wstring sHelp;   ///< the name with "&" doubled
    zGUID guid{};
    std::wstring sIconPath;  ///< the icon the tools table stored for the tool's function; "" none
};

/// The tools' icons: the full path of a PNG file by tool function. The tools table stores one
/// for each of its rows that has an icon (a later call for the same function replaces it); the
/// Tools menu reads them. Kept until the program ends. GUI thread only.
extern std::map<TOOLPLUGIN_PROC, std::wstring> g_mapToolIcons;
/// Stores (or replaces) the icon of `proc`; a null function stores nothing.
void zSetToolIcon(TOOLPLUGIN_PROC proc, const std::wstring& path);
/// The icon path stored for `proc`; "" when none is.
std::wstring zToolIconPath(TOOLPLUGIN_PROC proc);

/// The items for the tool plug-ins of the registry, in registry order, skipping plug-ins that
/// are not tools or are excluded from the menu; at most zMAX_TOOL_PLUGIN_ITEMS. Null gives none.
/// Each carries the icon path stored for its function.
std::vector<zsToolPluginItem> zBuildToolPluginItems(const zcPluginRegistry* registry);

/// The GUID of the tool plug-in shown at `position` (0-based, counted as zBuildToolPluginItems
/// counts); false when there is none.
bool zFindToolPluginAt(const zcPluginRegistry* registry, int position, zGUID& guid);

/// The fonts of the help page: "Arial Unicode MS,Arial,Times New Roman" when the first is
/// installed, else "Arial,Times New Roman".
std::wstring zRAYTHelpFontList(bool arialUnicodeInstalled);

/// The replace-as-you-type help page (UTF-8 HTML): the page title is the application name and
/// ": Replace-as-you-type"; a print hint unless the page is shown by the toolkit's own HTML
/// window; one row per record, with a heading row whenever the section changes.
std::string zBuildRAYTHelpPage(const std::wstring& appName, const std::wstring& fontList,
                               bool toolkitHtmlView, const std::vector<SRAYTEntry>& records);
