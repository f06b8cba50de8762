#pragma once
// Extensions: the overview page of spell checkers and optional external tools, and the web page
// where the user fetches them.
#include <map>
#include <string>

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
