/*
 * Builds the HTML page that lists spell checkers and external tools, and installs dictionaries the
 * user has put into the extensions folder. The page works from a zsSpellCheckerSummary taken
 * beforehand, so it needs no checker manager itself. For an installation, zGetExtensionsFolder
 * gives the folder, zInstallExtensions scans it and returns what is new, and
 * zInstalledExtensionsMessage turns that list into the text for the user.
 */
#include "Shared/extensions/extensions.h"

#include "Shared/spelling/checkermanager.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

const wchar_t* const zEXTENSIONS_PAGE_ADDRESS = L"https://zedra.example/extensions/";

namespace {
// Escaping works on the wide text, before the conversion to the page's UTF-8. Text from outside
// goes through here so that a name such as "a<b" cannot open a tag.
std::string Esc(const std::wstring& s) { return zToUTF8(zEscapeHTMLChars(s)); }
}  // namespace

std::string zBuildExtensionsPage(const zsSpellCheckerSummary* checkers)
{
    std::string html =
        "<html><head><meta charset=\"utf-8\"><title>-</title></head>"
        "<body text=\"#000000\" bgcolor=\"#FFFFFF\" style=\"font-family: Arial,Verdana;font-size:1em\">";
    if (checkers) {
        html += "<b>Number of spellcheckers loaded:</b> " + std::to_string(checkers->mapLoaded.size()) + "<br>";
        int n = 0;
        for (const auto& [name, lang] : checkers->mapLoaded)
            html += std::to_string(++n) + ". " + Esc(name) + " : " + Esc(lang) + "<br>";
        html += "<br><b>Number of spellcheckers installed:</b> " + std::to_string(checkers->mapInstalled.size()) + "<br>";
        // The second list is numbered from 1 again.
        n = 0;
        for (const auto& [name, description] : checkers->mapInstalled)
            html += std::to_string(++n) + ". <b>" + Esc(name) + "</b> : " + Esc(description) + "<br>";
    }
    moLog("External tools");
    html += "<h2>Optional External Tools</h2><p>";
    for (const std::wstring& name : g_ExternalTools.GetNames())
        html += "<b>" + Esc(name) + "</b> : " + Esc(g_ExternalTools.GetDescription(name)) + "<br>";
    html += "</p></body></html>";
    return html;
}

void Tools_GetExtensions()
{
    moLog("Tools_GetExtensions");
    zShellExecuteW(zEXTENSIONS_PAGE_ADDRESS);
}

zsSpellCheckerSummary zGetSpellCheckerSummary(const zcCheckerManager& manager)
{
    // The maps are held by value, so the summary does not follow later changes in the manager.
    zsSpellCheckerSummary out;
    out.mapLoaded = manager.GetLoadedCheckers();
    out.mapInstalled = manager.GetInstalledCheckers();
    return out;
}

std::wstring zGetExtensionsFolder(const std::wstring& documentsFolder, const std::wstring& appName)
{
    // The empty result is passed on as "folder unknown"; zInstallExtensions returns early on it.
    if (documentsFolder.empty())
        return {};
    return zPathCombine(zPathCombine(documentsFolder, appName), L"Plugins");
}

std::vector<std::wstring> zInstallExtensions(const std::wstring& extensionsFolder, zcCheckerManager& manager)
{
    std::vector<std::wstring> installed;
    if (extensionsFolder.empty())
        return installed;
    // This has to be a copy taken before the scan, since the new checkers are found by comparing
    // names: with A known before and A and B afterwards, only "Spell checker: B" is returned.
    const auto before = manager.GetInstalledCheckers();
    for (const std::wstring& folder : {zPathCombine(extensionsFolder, L"Spell"), extensionsFolder})
        manager.ScanForInstalledCheckers(folder);
    for (const auto& [name, description] : manager.GetInstalledCheckers())
        if (!before.count(name))
            installed.push_back(L"Spell checker: " + name);
    return installed;
}

std::wstring zInstalledExtensionsMessage(const std::vector<std::wstring>& installed)
{
    // An empty list would still give the success text, so the caller tests for that first. Each
    // item ends its own line, and the line break that starts the closing note makes the blank
    // line.
    std::wstring text = L"Successfully installed the following:\r\n\r\n";
    for (const std::wstring& item : installed)
        text += item + L"\r\n";
    text += L"\r\nPlease restart the application for the changes to take effect.";
    return text;
}
