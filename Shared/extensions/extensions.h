#pragma once
// Extensions: the overview page of spell checkers and optional external tools, and the web page
// where the user fetches them.
#include <map>
#include <string>
#include <vector>

class zcCheckerManager;

/// What the spell-checker manager reports: loaded checkers (name to language) and installed ones
/// (name to description).
struct zsSpellCheckerSummary
{
    std::map<std::wstring, std::wstring> mapLoaded;
    std::map<std::wstring, std::wstring> mapInstalled;
};

/// The address of the extensions web page (its path is "/extensions/").
extern const wchar_t* const zEXTENSIONS_PAGE_ADDRESS;

/// The overview page as UTF-8 HTML: the spell-checker counts and numbered lists (left out when
/// `checkers` is null, as in the reader) and the optional external tools of g_ExternalTools.
/// Every name, language and description is HTML-escaped.
std::string zBuildExtensionsPage(const zsSpellCheckerSummary* checkers);

/// Opens the extensions web page in the browser; a browser that cannot start is not reported.
void Tools_GetExtensions();

/// The manager's loaded and installed checkers as the overview page lists them.
zsSpellCheckerSummary zGetSpellCheckerSummary(const zcCheckerManager& manager);

/// The folder where the user puts extensions: documents folder, application name, "Plugins";
/// empty when the documents folder is unknown.
std::wstring zGetExtensionsFolder(const std::wstring& documentsFolder, const std::wstring& appName);

/// Installs the spelling dictionaries the user placed in the extensions folder (its "Spell"
/// subfolder, where start-up looks, and the folder itself): each ".dic"/".aff" pair not yet known
/// is registered with the manager. Returns the names installed (empty when there were none).
std::vector<std::wstring> zInstallExtensions(const std::wstring& extensionsFolder, zcCheckerManager& manager);

/// The message that reports installed items: "Successfully installed the following:", a blank
/// line, one line per item, a blank line and the restart note (lines end with CR LF).
std::wstring zInstalledExtensionsMessage(const std::vector<std::wstring>& installed);
