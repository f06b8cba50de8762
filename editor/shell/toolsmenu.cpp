/*
 * Turns the plug-in registry into Tools menu items and finds the plug-in behind a chosen item.
 * Both go through one walk of the registry, so the position behind an item's id and the position
 * looked up later are counted alike. The item builder also picks up the icon paths stored by tool
 * function. The help page is separate: a single HTML string put together from the replacement
 * records.
 */
#include "editor/shell/toolsmenu.h"

#include "Shared/options/appoptions.h"
#include "Shared/text/menulabel.h"
#include "editor/shell/commandids.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{

// Calls fn(plugin, position) for each plug-in shown in the Tools menu; stops when fn says so.
template <class F>
void ForEachToolPlugin(const zcPluginRegistry* registry, F fn)
{
    if (!registry)
        return;
    // Counts shown plug-ins only, while i counts registry slots. With a tool, an importer and a
    // second tool registered, the tools get positions 0 and 1, not 0 and 2.
    int position = 0;
    for (int i = 0; i < registry->GetNumPlugins() && position < zMAX_TOOL_PLUGIN_ITEMS; ++i)
    {
        zsPlugin p;
        if (!registry->GetPlugin(i, p) || p.nKind != zPLUGIN_KIND_TOOL || p.bExcludeFromToolsMenu)
            continue;
        if (!fn(p, position++))
            return;
    }
}

// Escapes first, then encodes, so the markup characters are replaced while the text is still wide.
std::string E(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }

}  // namespace

std::map<TOOLPLUGIN_PROC, std::wstring> g_mapToolIcons;

void zSetToolIcon(TOOLPLUGIN_PROC proc, const std::wstring& path)
{
    if (proc)
        g_mapToolIcons[proc] = path;
}

std::wstring zToolIconPath(TOOLPLUGIN_PROC proc)
{
    const auto it = proc ? g_mapToolIcons.find(proc) : g_mapToolIcons.end();
    return it == g_mapToolIcons.end() ? std::wstring() : it->second;
}

std::vector<zsToolPluginItem> zBuildToolPluginItems(const zcPluginRegistry* registry)
{
    std::vector<zsToolPluginItem> items;
    ForEachToolPlugin(registry, [&](const zsPlugin& p, int i) {
        zsToolPluginItem item;
        item.nID = ID_TOOLS_PLUGIN_FIRST + i;
        item.sHelp = EscapeMenuString(p.sName);
        // Position 0 gives "&1. ", position 8 gives "&9. ", position 9 gives "&0. "; from position
        // 10 on the label is the bare name, as the digits are used up.
        if (i < 9)
            item.sLabel = L"&" + std::to_wstring(i + 1) + L". ";
        else if (i == 9)
            item.sLabel = L"&0. ";
        item.sLabel += item.sHelp;
        item.guid = p.guid;
        item.sIconPath = zToolIconPath(p.pfnProc);
        items.push_back(std::move(item));
        return true;
    });
    return items;
}

bool zFindToolPluginAt(const zcPluginRegistry* registry, int position, zGUID& guid)
{
    bool found = false;
    ForEachToolPlugin(registry, [&](const zsPlugin& p, int i) {
        // Returning true goes on to the next plug-in, false ends the walk; guid is written only on
        // a match.
        if (i != position)
            return true;
        guid = p.guid;
        found = true;
        return false;
    });
    return found;
}

std::wstring zRAYTHelpFontList(bool arialUnicodeInstalled)
{
    return arialUnicodeInstalled ? L"Arial Unicode MS,Arial,Times New Roman" : L"Arial,Times New Roman";
}

std::string zBuildRAYTHelpPage(const std::wstring& appName, const std::wstring& fontList,
                               bool toolkitHtmlView, const std::vector<SRAYTEntry>& records)
{
    const std::string font = E(fontList);
    const std::string cell = " style=\"font-size:1.2em; border:1px solid #F0F0F0; margin:0px\"";
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>" +
                       E(appName) + ": Replace-as-you-type</title></head><body style=\"font-family:" + font +
                       "\" text=\"#000000\" bgcolor=\"#FFFFFF\">";
    if (!toolkitHtmlView)
        html += "<p style=\"font-size:1.1em\"><b>" + E(appName) +
                "</b><br>You can print this by right-clicking here and selecting \"Print\".</p>";
    html += "<p><table border=0 cellspacing=1 cellpadding=0><tr>\r\n";
    html += "<td valign=top><table border=0 cellspacing=0 cellpadding=0>\r\n";
    // Starts empty, so leading records without a section get no heading row. Sections are compared
    // with the previous record only: the order A, B, A gives three headings, so the records should
    // come grouped.
    std::wstring previous;
    for (const SRAYTEntry& r : records)
    {
        if (r.sSection != previous)
        {
            html += "<tr><td" + cell + "></td><td" + cell + ">&nbsp;</td><td" + cell + "><font face=\"" + font +
                    "\"><b>" + (r.sSection.empty() ? std::string("&nbsp;") : E(r.sSection)) +
                    "</b></font></td></tr>\r\n";
            previous = r.sSection;
        }
        html += "<tr><td" + cell + "><font face=\"" + font + "\">" + E(r.sFrom) + "</font></td><td" + cell +
                "><font face=\"" + font + "\">" + E(r.sTo) + "</font></td><td" + cell + ">" +
                (r.sDescription.empty() ? std::string("&nbsp;") : E(r.sDescription)) + "</td></tr>\r\n";
    }
    html += "</table></td>\r\n</tr></table></body></html>";
    return html;
}
