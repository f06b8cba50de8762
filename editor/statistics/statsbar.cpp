/*
 * Writes the parts that statistics pages have in common and counts a structure's elements and
 * attributes. A page starts with one of the two headers, which differ in where their colours come
 * from, and can then take the command bar, whose look the caller gets first and may complete with
 * a token. Everything is appended to the caller's string as UTF-8, so the order of the calls is
 * the order on the page.
 */
#include "editor/statistics/statsbar.h"

#include <vector>

#include "Shared/fonts/fontcheck.h"
#include "editor/shell/commandids.h"
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/globals.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

const char* const kPlainLinks = "a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
const char* const kColouredLinks =
    "a{color:#3030F0;text-decoration:none;}\r\na:hover{color:#3030F0;text-decoration:underline}";
// Names the table parts as well as the body, so that their backgrounds are set to white too.
const char* const kWhitePage = "body,p,td,table,tr,div{background-color:#FFFFFF;color:black;}";

std::vector<std::string> StyleSheetLine()
{
    // The path becomes a file URL first and is then escaped for HTML, because it stands inside a
    // quoted href attribute.
    const std::wstring url = zPathToFileURL(zPathCombineW(g_sDataPath, L"Preview/stats.css"));
    return {"<link href=\"" + zToUTF8(zEscapeHTMLChars(url)) + "\" rel=\"stylesheet\" type=\"text/css\" >"};
}

std::string Label(const char* key) { return zToUTF8(zEscapeHTMLChars(zTranslate(key))); }

// A menu text without its mnemonic and accelerator, escaped.
std::string MenuLabel(const char* key)
{
    return zToUTF8(zEscapeHTMLChars(zStripMenuLabel(zTranslate(key))));
}

}  // namespace

std::string zGetLinkCSS(zcDocument* doc)
{
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    const zcStyle* entry = styles ? styles->FindElementStyleByID((int)ELEMID_ENTRY) : nullptr;
    if (!entry)
        return kPlainLinks;
    // Only a six-character value is tested for darkness, for example 202020. An empty value or one
    // of another length gets the plain links.
    const std::string background = zToUTF8(entry->GetColourB());
    return background.size() == 6 && zIsColourDarkish(background) ? kColouredLinks : kPlainLinks;
}

void zStatsAppendHeader(std::string& page, zcDocument* doc)
{
    const std::vector<std::string> head = StyleSheetLine();
    const std::string links = zGetLinkCSS(doc);
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, links.c_str(), &head);
}

void zStatsAppendPlainHeader(std::string& page)
{
    const std::vector<std::string> head = StyleSheetLine();
    // Fixed text and background colours, and the white page rules in place of the document's link
    // style, make this head independent of the document.
    zGenerateHTMLHeader(page, "-", false, nullptr, "000000", "FFFFFF", kWhitePage, &head);
}

// The token is left empty; a caller whose page needs one sets it before writing the bar.
zsStatsBarLook zStatsBarLookNow()
{
    zsStatsBarLook look;
    look.bUnicodeFont = moFontExists(L"Arial Unicode MS");
    look.bSimpleView = zSelectedBrowserComponent == zHTMLVIEW_SIMPLE;
    return look;
}

void zStatsAppendCommandBar(std::string& page, const zsStatsBarLook& look)
{
    page += look.bUnicodeFont ? "<div style=\"border-bottom:1px solid #808080;font-family:arial unicode ms,arial\" "
                                "class=\"zCmdBar\"><font style=\"font-size:1em;\">"
                              : "<div style=\"border-bottom:1px solid #808080;font-family:arial\" "
                                "class=\"zCmdBar\"><font style=\"font-size:1em;\">";
    // A label is finished HTML and is written as it stands, so the literal ones below already
    // carry their entities. A null command marks the word count, which is a menu command and not a
    // page.
    struct Item
    {
        const char* command;
        std::string label;
        bool separator;
    };
    const Item items[] = {
        {"STATS/", zStrSpacesToNbsp(Label("PREVIEW_ELEMENTSTATISTICS")), true},
        {"STATS_EXTENDED/", zStrSpacesToNbsp(Label("PREVIEW_FULLSTATISTICS")), true},
        {"STATS_CHILDPARENT/", zStrSpacesToNbsp("Child&lt;-Parent"), true},
        {"STATS_EXTENDED/", zStrSpacesToNbsp("Parent-&gt;Child"), true},
        {"STATS_FIELD_DISTRIBUTION/", zStrSpacesToNbsp("Field distribution"), true},
        {"STATS_LUA/", zStrSpacesToNbsp("Lua Scripts "), true},
        {"STATS_DOC_MEMORY_USAGE/", "Memory Analysis", true},
        {"STATS_ENTITIES/", zStrSpacesToNbsp(Label("DTD_TAB_ENTITIES")), true},
        {"STATS_RULER_TOOL/", zStrSpacesToNbsp(MenuLabel("MENU_DATABASE_RULER")), true},
        {nullptr, zStrSpacesToNbsp(MenuLabel("MENU_TOOLS_WORDCOUNT")), true},
        {"STATS_DOC_FONTS/", Label("GENERIC_FONTS"), false},
    };
    int n = 0;
    for (const Item& item : items) {
        page += "<a class=\"zCmd\" href=\"zedra://";
        page += item.command ? std::string(item.command)
                             : "UI_CMD:" + std::to_string((int)ID_TOOLS_WORDCOUNT) + "/" +
                                   (look.sToken.empty() ? "" : "?zt=" + look.sToken);
        page += "\">" + item.label + "</a>";
        if (item.separator && look.bSimpleView)
            page += " | ";
        // Breaks the line after the second link, so moving or inserting items at the front changes
        // which ones stand on the first line.
        if (++n == 2)
            page += "<br>";
    }
    page += "</font></div>";
}

// A null structure gives 0 and a null element is passed over. With ten elements of which three are
// special, the result is 10 or 7, depending on includeSpecial.
int zStatsCountElements(zcDTD* dtd, bool includeSpecial)
{
    int n = 0;
    for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i))
            n += includeSpecial || !zIsSpecialElement(e->GetID()) ? 1 : 0;
    return n;
}

// Attributes are added up per element, so a name used on two elements counts twice. Leaving out a
// special element leaves out its attributes too.
int zStatsCountAttributes(zcDTD* dtd, bool includeSpecial)
{
    int n = 0;
    for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i))
            if (includeSpecial || !zIsSpecialElement(e->GetID()))
                n += (int)e->GetNumAttributes();
    return n;
}
