/*
 * Supplies the texts that change with the interface language and carries out the switch itself.
 * Two builders look up the labels and help of menu items and the titles of the top menus, and
 * return them as plain tables without touching a menu. The switch replaces the chosen catalogue
 * and loads it into the engine, and on failure puts the earlier choice back. Tables hold finished
 * text, so they have to be built again after a successful switch.
 */
#include "editor/shell/uilanguage.h"

#include <wx/config.h>

#include "Shared/localisation/catalogs.h"
#include "Shared/text/menulabel.h"
#include "editor/shell/commandids.h"
#include "editor/shell/programinfo.h"
#include "platform/configstore.h"
#include "quendle/loc/locengine.h"

// Each row names a top menu, a command id, a label and a help text. The reader gets no Database
// rows and only the options row for Tools.
std::vector<zsMenuRelabel> zBuildMenuRelabelTable(const zcLocalisationEngine& loc, const std::wstring& appName,
                                                  bool autoUpdate, bool reader)
{
    std::vector<zsMenuRelabel> rows;
    auto T = [&](const std::string& key) { return loc.FindTranslation(key); };
    // The help text is stored under the label's key with "2" added: "MENU_EDIT_FIND" gives the
    // label and "MENU_EDIT_FIND2" the help.
    auto key = [&](zeTopMenu m, int id, const char* k) { rows.push_back({m, id, T(k), T(std::string(k) + "2")}); };
    // For items that don't follow this pairing: fixed texts, labels put together here, or one text
    // that serves as both label and help.
    auto text = [&](zeTopMenu m, int id, const std::wstring& label, const std::wstring& help) {
        rows.push_back({m, id, label, help});
    };

    key(TOP_VIEW, ID_VIEW_LINKEDVIEW, "MENU_VIEW_LINKEDVIEW");
    // Here the English wording itself is the catalogue key, so changing a letter of it loses the
    // translation.
    text(TOP_VIEW, ID_VIEW_LINKEDVIEW_TE, T("Bilingual Linked View (TE)"),
         T("Toggle TE Linked View (in Bilingual View, show entries on other side with Translation Equivalent "
           "that matches lemma sign of current entry)"));
    key(TOP_VIEW, ID_VIEW_FANOUTS, "MENU_VIEW_FANOUTS");
    key(TOP_VIEW, ID_VIEW_STATUSBAR, "MENU_VIEW_STATUSBAR");
    // This command stands in both the View and the Window menu, so it has a row for each; the word
    // count likewise has one for Database and one for Tools.
    key(TOP_VIEW, ID_WINDOW_EXPANDED, "MENU_WINDOW_EXPANDED");
    key(TOP_VIEW, ID_VIEW_FULLSCREEN, "MENU_VIEW_FULLSCREEN");
    key(TOP_VIEW, ID_VIEW_HTMLPROVIDER_MENU, "MENU_VIEW_HTMLPROVIDER");
    text(TOP_VIEW, ID_VIEW_XMLVIEW, T("Toggle XML view"), T("Toggle XML view"));
    key(TOP_VIEW, ID_VIEW_ATTRIBUTECOLOURS, "MENU_VIEW_ATTRIBUTECOLOURS");
    key(TOP_VIEW, ID_VIEW_WIDETOOLSWINDOW, "MENU_VIEW_WIDETOOLSWINDOW");
    key(TOP_VIEW, ID_VIEW_TREEVIEWDRAGANDDROP, "MENU_VIEW_TREEVIEWDRAGANDDROP");
    key(TOP_VIEW, ID_VIEW_TOGGLETREEVIEW, "MENU_VIEW_TOGGLETREEVIEW");
    key(TOP_VIEW, ID_VIEW_TREEVIEW, "MENU_VIEW_TREEVIEW");
    key(TOP_VIEW, ID_VIEW_ZOOMDEFAULT, "MENU_VIEW_ZOOMDEFAULT");
    key(TOP_VIEW, ID_VIEW_ZOOMIN, "MENU_VIEW_ZOOMIN");
    key(TOP_VIEW, ID_VIEW_ZOOMOUT, "MENU_VIEW_ZOOMOUT");
    // The HTML-provider submenu, searched through the View menu.
    text(TOP_VIEW, ID_VIEW_HTMLPROVIDER_WX, L"wxWidgets", T("MENU_VIEW_HTMLPROVIDER_WX"));
    text(TOP_VIEW, ID_VIEW_HTMLPROVIDER_WEBVIEW, L"wxWidgets", T("MENU_VIEW_HTMLPROVIDER_WX"));
    text(TOP_VIEW, ID_VIEW_HTMLPROVIDER_IE, T("MENU_VIEW_HTMLPROVIDER_IE"), T("MENU_VIEW_HTMLPROVIDER_IE"));

    key(TOP_EDIT, ID_EDIT_RESTORE, "MENU_EDIT_RESTORE");
    key(TOP_EDIT, ID_EDIT_FIND, "MENU_EDIT_FIND");
    key(TOP_EDIT, ID_EDIT_REPLACE, "MENU_EDIT_SEARCHANDREPLACE");
    text(TOP_EDIT, ID_EDIT_NEXT_FILTER_MATCH, T("Next filter match\tCtrl+G"), T("Select next matching filtered node"));
    key(TOP_EDIT, ID_EDIT_TAG, "MENU_EDIT_TAG");
    // The order must match the order of the command ids, because the loops below pair key and id
    // by index.
    const char* const tagKeys[] = {"MENU_EDIT_TAG_ALL", "MENU_EDIT_TAG_RANGE", "MENU_EDIT_TAGS_CLEAR",
                                   "MENU_EDIT_TAGS_INVERT", "MENU_EDIT_TAGS_FILTER"};
    // The same five commands exist for all sections and for the current one; the bracketed prefix
    // is what tells their labels apart.
    const std::wstring all = L"[" + T("GENERIC_ALL_SECTIONS") + L"] ";
    const std::wstring current = L"[" + T("GENERIC_CURRENT_SECTION") + L"] ";
    // Needs five consecutive ids starting at ID_EDIT_TAG_ALL. For i = 2 the id is ID_EDIT_TAG_ALL
    // + 2, the label is the "all" prefix and the text of "MENU_EDIT_TAGS_CLEAR", and the help
    // comes from "MENU_EDIT_TAGS_CLEAR2".
    for (int i = 0; i < 5; ++i)
        text(TOP_EDIT, ID_EDIT_TAG_ALL + i, all + T(tagKeys[i]), T(std::string(tagKeys[i]) + "2"));
    // The same pairing for the current section, with five consecutive ids from
    // ID_EDIT_TAG_ALL_CURRENT. The help texts are shared with the group above.
    for (int i = 0; i < 5; ++i)
        text(TOP_EDIT, ID_EDIT_TAG_ALL_CURRENT + i, current + T(tagKeys[i]), T(std::string(tagKeys[i]) + "2"));
    key(TOP_EDIT, ID_EDIT_SHOW_TAGGED, "MENU_EDIT_SHOW_TAGGED");
    key(TOP_EDIT, ID_EDIT_NEXT_TAGGED, "MENU_EDIT_NEXT_TAGGED");
    text(TOP_EDIT, ID_EDIT_VIEW_TAGGED, L"View tagged entries",
         L"Display all tagged entries to the Preview Area (warning: this can be slow)");
    text(TOP_EDIT, ID_EDIT_PASTE_CORPUS_EXAMPLES, L"Paste Examples From zdCorpus\tCtrl+Shift+F7",
         T("Paste Examples From zdCorpus"));
    key(TOP_EDIT, ID_EDIT_COPY_MAINKEY, "MENU_EDIT_COPYMAINKEY");
    key(TOP_EDIT, ID_EDIT_COPY_ENTRY_TEXT, "MENU_EDIT_COPYENTRYTEXT");
    key(TOP_EDIT, ID_EDIT_COPY_ENTRY_HTML, "MENU_EDIT_COPYENTRYHTML");
    text(TOP_EDIT, ID_EDIT_COPY_ENTRY_XML, L"Copy entry XML", L"Copy entry XML");

    key(TOP_ENTRY, ID_ENTRY_NEW, "MENU_ENTRY_NEWENTRY");
    key(TOP_ENTRY, ID_ENTRY_DUPLICATE, "MENU_ENTRY_DUPLICATE");
    key(TOP_ENTRY, ID_ENTRY_DELETE, "MENU_ENTRY_DELETE");
    key(TOP_ENTRY, ID_ENTRY_DELETE_TAGGED, "CMD_DELETE_TAGGED");
    key(TOP_ENTRY, ID_ENTRY_NEW_TE, "MENU_ENTRY_NEW_TE");
    key(TOP_ENTRY, ID_ENTRY_NEW_DEFINITION, "MENU_ENTRY_NEW_DEFINITION");
    key(TOP_ENTRY, ID_ENTRY_REVERSE, "MENU_ENTRY_REVERSELEMMA");
    key(TOP_ENTRY, ID_ENTRY_TOGGLE_INCOMPLETE, "MENU_ENTRY_TOGGLEINCOMPLETE");
    key(TOP_ENTRY, ID_ENTRY_WEBSEARCH, "MENU_ENTRY_WEBSEARCH");
    key(TOP_ENTRY, ID_ENTRY_IMAGESEARCH, "MENU_ENTRY_IMAGESEARCH");

    // The reader has no Database menu, as its list of titles below shows too.
    if (!reader)
    {
        key(TOP_DATABASE, ID_DICT_PROPERTIES, "MENU_DATABASE_PROPERTIES");
        key(TOP_DATABASE, ID_DICT_DTD, "MENU_DATABASE_DTD");
        key(TOP_DATABASE, ID_DICT_REFTYPES, "MENU_DATABASE_REFERENCETYPES");
        key(TOP_DATABASE, ID_DICT_SAVEDTD, "MENU_DATABASE_SAVEDTD");
        key(TOP_DATABASE, ID_DICT_LOCK, "MENU_DATABASE_LOCK");
        key(TOP_DATABASE, ID_DICT_USERMANAGEMENT, "MENU_DATABASE_USERMANAGEMENT");
        key(TOP_DATABASE, ID_DICT_SORTING, "MENU_DATABASE_SORTING");
        key(TOP_DATABASE, ID_DICT_ELEMENTSTATISTICS, "MENU_DATABASE_ELEMENTSTATISTICS");
        key(TOP_DATABASE, ID_DICT_FULLSTATISTICS, "MENU_DATABASE_FULLSTATISTICS");
        key(TOP_DATABASE, ID_DICT_RULER, "MENU_DATABASE_RULER");
        key(TOP_DATABASE, ID_DICT_RULERSAVE, "MENU_DATABASE_RULERSAVE");
        key(TOP_DATABASE, ID_TOOLS_WORDCOUNT, "MENU_TOOLS_WORDCOUNT");
        key(TOP_DATABASE, ID_DICT_USERSTATISTICS, "MENU_DATABASE_USERSTATISTICS");
        key(TOP_DATABASE, ID_DICT_ERRORCHECK, "MENU_DATABASE_ERRORCHECK");
        key(TOP_DATABASE, ID_DICT_FULLREVERSAL, "MENU_DATABASE_FULLREVERSAL");
    }

    key(TOP_FORMAT, ID_FORMAT_STYLES, "MENU_FORMAT_STYLES");
    key(TOP_FORMAT, ID_FORMAT_LOADCOLOURSCHEME, "MENU_FORMAT_COLOURSCHEME");
    key(TOP_FORMAT, ID_FORMAT_SAVECOLOURSCHEME, "MENU_FORMAT_SAVECOLOURSCHEME");
    key(TOP_FORMAT, ID_FORMAT_HIGHLIGHTSELECTED, "MENU_FORMAT_HIGHLIGHTSELECTED");
    key(TOP_FORMAT, ID_FORMAT_CLICKTOSELECT, "MENU_FORMAT_CLICKTOSELECT");
    key(TOP_FORMAT, ID_FORMAT_PREVIEWSELECTEDSUBTREE, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE");
    key(TOP_FORMAT, ID_FORMAT_PREVIEWSELECTEDONLY, "MENU_FORMAT_PREVIEWSELECTEDONLY");
    key(TOP_FORMAT, ID_FORMAT_UNDERLINEHYPERLINKS, "MENU_FORMAT_UNDERLINEHYPERLINKS");
    key(TOP_FORMAT, ID_FORMAT_SHOWALL, "MENU_FORMAT_SHOWALL");
    key(TOP_FORMAT, ID_FORMAT_PREVIEWALLSTYLESETS, "MENU_FORMAT_PREVIEWALLSTYLESETS");
    key(TOP_FORMAT, ID_FORMAT_STYLESET, "MENU_FORMAT_STYLESET");

    // The one label that goes through ProcessMenuString first; its help is used as the catalogue
    // gives it.
    text(TOP_TOOLS, ID_TOOLS_OPTIONS, ProcessMenuString(T("MENU_TOOLS_OPTIONS")), T("MENU_TOOLS_OPTIONS2"));
    if (!reader)
    {
        key(TOP_TOOLS, ID_TOOLS_CHARACTER, "MENU_TOOLS_CHARACTER");
        text(TOP_TOOLS, ID_TOOLS_GLYPH_LOOKUP, L"Shapecatcher (external tool)", L"Open https://shapecatcher.com");
        key(TOP_TOOLS, ID_TOOLS_WORDCOUNT, "MENU_TOOLS_WORDCOUNT");
        // Made from the plain word-count label and its help, with the English suffix added, so it
        // needs no catalogue entry of its own.
        text(TOP_TOOLS, ID_TOOLS_WORDCOUNT_TAGGED, T("MENU_TOOLS_WORDCOUNT") + L" (Tagged)",
             T("MENU_TOOLS_WORDCOUNT2"));
        key(TOP_TOOLS, ID_TOOLS_ADMIN, "MENU_TOOLS_ADMIN");
        text(TOP_TOOLS, ID_TOOLS_WORD_INTEGRATION, T("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION"),
             T("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION"));
        key(TOP_TOOLS, ID_TOOLS_RAYT, "MENU_TOOLS_RAYT");
        key(TOP_TOOLS, ID_TOOLS_RAYTHELP, "MENU_TOOLS_RAYTHELP");
    }

    key(TOP_WINDOW, ID_WINDOW_NEXT, "MENU_WINDOW_NEXT");
    key(TOP_WINDOW, ID_WINDOW_PREVIOUS, "MENU_WINDOW_PREVIOUS");
    text(TOP_WINDOW, ID_WINDOW_TABBED, L"Use &tabbed window mode", L"Use tabbed window mode");
    key(TOP_WINDOW, ID_WINDOW_ALWAYSONTOP, "MENU_WINDOW_ALWAYSONTOP");
    key(TOP_WINDOW, ID_WINDOW_SWOP, "MENU_WINDOW_SWOP");
    key(TOP_WINDOW, ID_WINDOW_EXPANDED, "MENU_WINDOW_EXPANDED");

    key(TOP_HELP, ID_HELP_USERGUIDE, "MENU_HELP_USERGUIDE");
    key(TOP_HELP, ID_HELP_FAQ, "MENU_HELP_FAQ");
    key(TOP_HELP, ID_HELP_VIDEOS, "MENU_HELP_VIDEOS");
    key(TOP_HELP, ID_HELP_WEBSITE, "MENU_HELP_WEBSITE");
    key(TOP_HELP, ID_HELP_SUPPORT, "MENU_HELP_SUPPORT");
    key(TOP_HELP, ID_HELP_UPDATES, "MENU_HELP_UPDATES");
    // Without automatic updates there is no row for that command.
    if (autoUpdate)
        key(TOP_HELP, ID_HELP_AUTOUPDATE, "MENU_HELP_AUTOUPDATE");
    // The About label names the program; the application name replaces the first "%s" (a
    // catalogue text is never used as a format string).
    std::wstring about = T("MENU_HELP_ABOUT");
    // With the name "Demo", "About %s" becomes "About Demo". A translation without the placeholder
    // is kept as it is.
    if (const size_t p = about.find(L"%s"); p != std::wstring::npos)
        about.replace(p, 2, appName);
    text(TOP_HELP, ID_HELP_ABOUT, about, T("MENU_HELP_ABOUT2"));
    return rows;
}

// Returns the titles in the order of the table used. The reader's table lacks Database and has
// Language just before Help.
std::vector<std::pair<zeTopMenu, std::wstring>> zBuildTopMenuTitles(const zcLocalisationEngine& loc, bool reader)
{
    // Holds keys, not texts: the tables are static and outlive a language switch, while the
    // translation is looked up on each call.
    static const std::pair<zeTopMenu, const char*> kEditor[] = {
        {TOP_FILE, "MENU_FILE"},     {TOP_EDIT, "MENU_EDIT"},     {TOP_VIEW, "MENU_VIEW"},
        {TOP_ENTRY, "MENU_ENTRY"},   {TOP_DATABASE, "MENU_DATABASE"}, {TOP_FORMAT, "MENU_FORMAT"},
        {TOP_TOOLS, "MENU_TOOLS"},   {TOP_WINDOW, "MENU_WINDOW"}, {TOP_HELP, "MENU_HELP"}};
    static const std::pair<zeTopMenu, const char*> kReader[] = {
        {TOP_FILE, "MENU_FILE"},     {TOP_EDIT, "MENU_EDIT"},     {TOP_VIEW, "MENU_VIEW"},
        {TOP_ENTRY, "MENU_ENTRY"},   {TOP_FORMAT, "MENU_FORMAT"}, {TOP_TOOLS, "MENU_TOOLS"},
        {TOP_WINDOW, "MENU_WINDOW"}, {TOP_LANGUAGE, "MENU_LANGUAGE"}, {TOP_HELP, "MENU_HELP"}};
    std::vector<std::pair<zeTopMenu, std::wstring>> out;
    if (reader)
        for (const auto& [menu, k] : kReader)
            out.emplace_back(menu, loc.FindTranslation(k));
    else
        for (const auto& [menu, k] : kEditor)
            out.emplace_back(menu, loc.FindTranslation(k));
    return out;
}

std::wstring zLocalisedAppName(const zcLocalisationEngine& loc)
{
    // The key is tested first, so the built-in program name is used only when the catalogue has no
    // name of its own.
    if (loc.HasKey("APPLICATION_NAME"))
        return loc.FindTranslation("APPLICATION_NAME");
    const std::string name = zGetProgramName();
    // Widens byte by byte, which is right only as long as the program name is plain ASCII.
    return std::wstring(name.begin(), name.end());
}

// Makes `catalog` the chosen catalogue and loads it into the engine. Returns false with the
// earlier choice restored when it cannot be loaded; settings are saved only after success.
bool zSwitchInterfaceLanguage(zcLocalisationEngine& engine, const std::wstring& catalog)
{
    const std::wstring previous = g_sCatalogFile;
    // The path lookup takes no argument, so the new choice has to be in the global before it is
    // called. Each failure below must therefore put the previous value back.
    g_sCatalogFile = catalog;
    const std::wstring path = zLocalisationGetChosenCatalogPath();
    // The catalogue is read once on the side first, so one that cannot be read changes nothing.
    zcLocalisationEngine probe;
    // An empty path means there is no file to try, so the probe is skipped and the load below
    // decides.
    if (!path.empty() && !probe.LoadLocStrings(path, false, false))
    {
        g_sCatalogFile = previous;
        return false;
    }
    // This load works on the live engine, which a failure may leave half changed. The old choice
    // is restored first and the catalogues are then loaded again, so that the reload picks up the
    // previous language.
    if (!zLocalisationLoadCatalogs(engine))
    {
        g_sCatalogFile = previous;
        zLocalisationLoadCatalogs(engine);
        return false;
    }
    // Reached only once the new catalogue is in use, so a failed switch is never stored. The flush
    // writes the choice out now rather than when the program ends.
    zLocalisationSaveSettings();
    if (g_pConfig)
        g_pConfig->Flush();
    return true;
}
