#include "Shared/extensions/extensions.h"

#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

const wchar_t* const zEXTENSIONS_PAGE_ADDRESS = L"https://zedra.example/extensions/";

namespace {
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
