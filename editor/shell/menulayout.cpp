/*
 * Describes the whole menu bar as plain data, without touching the toolkit. zBuildMenuLayout takes
 * one snapshot of the registered data sources, then lets one function per top menu append its
 * specs to the layout, in the order the menus appear on the bar. The editor and the reader share
 * these functions, most of which return early with a shorter menu for the reader. Items made from
 * data sources get an identifier from a block's first value plus the source's index, and the
 * layout also lists those identifiers separately so that the frame can update the items later.
 */
#include "editor/shell/menulayout.h"

#include <algorithm>
#include <cwctype>

#include "Shared/localisation/translate.h"
#include "editor/shell/commandids.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"

namespace {
/// A catalogue text used as a format with one text argument: the first "%s" (or "%ls") takes the
/// argument and "%%" becomes "%". Nothing else is interpreted, so a text with other "%" signs is
/// shown as written.
std::wstring FormatWithText(const std::wstring& format, const std::wstring& arg)
{
    // Built one character at a time; the argument is copied in whole and not scanned again, so a
    // "%" inside a name stays as it is.
    std::wstring out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == L'%' && i + 1 < format.size())
        {
            // Checked first, so that "100%%s" gives "100%s" and the "s" is not taken for a
            // placeholder.
            if (format[i + 1] == L'%')
            {
                out += L'%';
                ++i;
                continue;
            }
            // Only the first placeholder is filled: "%s and %s" with "A" gives "A and %s".
            if (!used && format[i + 1] == L's')
            {
                out += arg;
                used = true;
                ++i;
                continue;
            }
            // Near the end of the text compare sees fewer than two characters and simply does not
            // match.
            if (!used && format.compare(i + 1, 2, L"ls") == 0)
            {
                out += arg;
                used = true;
                // Two steps here and one in the loop pass over all three characters of "%ls".
                i += 2;
                continue;
            }
        }
        // Reached by ordinary characters, by a "%" at the very end and by any "%" that starts
        // nothing known.
        out += format[i];
    }
    return out;
}

/// The label of a data source's item: FormatWithText, except that a name which already starts
/// with the words the format puts before it ("Open " of "&Open %s...") takes their place, so
/// that the verb is not doubled; the format's own spelling and mnemonic stay.
std::wstring SourceLabel(const std::wstring& format, const std::wstring& name)
{
    // Only "%s" is looked for. A format that uses "%ls", or that begins with the placeholder, has
    // no leading words to compare and is filled in the plain way.
    const size_t at = format.find(L"%s");
    if (at == std::wstring::npos || at == 0)
        return FormatWithText(format, name);
    // The mnemonic sign is dropped for the comparison, since a name would not carry it: "&Open "
    // is compared as "Open ".
    std::wstring before;
    for (size_t i = 0; i < at; ++i)
        if (format[i] != L'&')
            before += format[i];
    // The words must end in a space, so that only whole words count: "OpenOffice" does not start
    // with "Open ". The name must also be longer than them, or nothing would be left to show. The
    // size test comes before std::equal, which reads as many characters from the name as `before`
    // has.
    const bool starts = !before.empty() && before.back() == L' ' && name.size() > before.size() &&
                        std::equal(before.begin(), before.end(), name.begin(), [](wchar_t a, wchar_t b) {
                            return std::towlower(a) == std::towlower(b);
                        });
    if (!starts)
        return FormatWithText(format, name);
    // With "&Open %s..." and the name "open Word file", the five characters "open " are cut from
    // the name and the label becomes "&Open Word file...".
    return FormatWithText(format.substr(0, at) + L"%s" + format.substr(at + 2), name.substr(before.size()));
}

zsMenuItemSpec Separator()
{
    zsMenuItemSpec item;
    item.eKind = MITEM_SEPARATOR;
    return item;
}

/// An item labelled by catalogue key K with the help text of K + "2".
zsMenuItemSpec Key(int id, const char* key, const wchar_t* icon = L"",
                   zeMenuItemKind kind = MITEM_NORMAL)
{
    zsMenuItemSpec item;
    item.eKind = kind;
    item.nID = id;
    item.sLabel = zTranslate(key);
    item.sHelp = zTranslate(std::string(key) + "2");
    item.sIcon = icon;
    return item;
}

zsMenuItemSpec Check(int id, const char* key, bool checked)
{
    // The icon is left empty because zFillMenu gives check items no image.
    zsMenuItemSpec item = Key(id, key, L"", MITEM_CHECK);
    item.bChecked = checked;
    return item;
}

/// An item with the label and help texts given.
zsMenuItemSpec Text(int id, const std::wstring& label, const std::wstring& help,
                    const wchar_t* icon = L"", zeMenuItemKind kind = MITEM_NORMAL)
{
    zsMenuItemSpec item;
    item.eKind = kind;
    item.nID = id;
    item.sLabel = label;
    item.sHelp = help;
    item.sIcon = icon;
    return item;
}

zsMenuItemSpec Submenu(int id, const std::wstring& label, const std::wstring& help,
                       zeSubmenu which)
{
    zsMenuItemSpec item;
    item.eKind = MITEM_SUBMENU;
    item.nID = id;
    item.sLabel = label;
    item.sHelp = help;
    // The kind is the key under which zFillMenu records the finished menu, and so the way
    // BuildMenuBar finds it again.
    item.eSubmenu = which;
    return item;
}

zsMenuItemSpec NamedCall(const std::wstring& label, const std::wstring& help,
                         const char* interfaceName, const char* method)
{
    // No identifier is set: zFillMenu lets the toolkit choose one, so such an item cannot be
    // addressed by the identifier lists or the state updates.
    zsMenuItemSpec item;
    item.eKind = MITEM_NAMED_CALL;
    item.sLabel = label;
    item.sHelp = help;
    item.sInterface = interfaceName;
    item.sMethod = method;
    return item;
}

zsMenuSpec Menu(zeTopMenu which, const char* titleKey)
{
    zsMenuSpec menu;
    menu.eMenu = which;
    menu.sTitleKey = titleKey;
    menu.sTitle = zTranslate(titleKey);
    return menu;
}

/// One registered source as the menus see it.
struct SourceInfo
{
    // Position in the registry. It is added to the first identifier of a block, so the source at
    // index 2 has ID_IO_OPEN_FIRST + 2 for opening and ID_IO_IMPORT_FIRST + 2 for importing.
    int nIndex;
    // The name as registered; the menu code escapes its ampersands before using it in a label.
    std::wstring sName;
    // Key of the merge-only map that CFrameWindow::IsMergeOnlyImport searches.
    std::wstring sTag;
    // IOFLAG_ bits. Several may be set, so one source can appear in several menus.
    int nFlags;
};

std::vector<SourceInfo> ReadSources(const zcIORegistry* registry)
{
    std::vector<SourceInfo> sources;
    // Without a registry the menus are still built, just with no source items.
    if (!registry)
        return sources;
    // The count is read again after each index: registration may change it meanwhile.
    for (unsigned i = 0; i < registry->GetNumIO() && i < unsigned(ID_IO_BLOCK_SIZE); ++i)
    {
        const zGUID guid = registry->GetIOType(int(i));
        sources.push_back({int(i), registry->GetIOName(guid), registry->GetIOTag(guid),
                           registry->GetIOFlags(guid)});
    }
    // The loop stops at the block size, because a higher index would give an identifier beyond the
    // block. Sources past that point are logged as a number only.
    if (registry->GetNumIO() > unsigned(ID_IO_BLOCK_SIZE))
        moLog("InitMenus: %u data sources registered; only the first %d get menu items",
              registry->GetNumIO(), int(ID_IO_BLOCK_SIZE));
    return sources;
}

/// The Import submenu: every source with the import bit.
void AddImportMenu(std::vector<zsMenuItemSpec>& items, const std::vector<SourceInfo>& sources, zsMenuLayout& layout)
{
    zsMenuItemSpec import = Submenu(ID_FILE_IMPORT_MENU, zTranslate("MENU_FILE_IMPORT"), L"", SUBMENU_IMPORT);
    for (const SourceInfo& source : sources)
    {
        // Logged ahead of the filter, so the log names sources without the import bit as well.
        moLog(L"Importer: %ls", source.sName.c_str());
        if (!(source.nFlags & IOFLAG_IMPORT))
            continue;
        zcLog::LogStr("Adding to import menu");
        // The index is the one in the registry, not the position in this submenu. If only sources
        // 1 and 4 can import, the identifiers are the block's first plus 1 and plus 4.
        const int id = ID_IO_IMPORT_FIRST + source.nIndex;
        // An ampersand in a menu label marks a mnemonic, so one that belongs to the name has to be
        // escaped.
        const std::wstring name = zEscapeMenuAmpersands(source.sName);
        import.aChildren.push_back(Text(id, name, name));
        layout.aImportIDs.push_back(id);
        // Entered for importing sources only. Sources with the same tag share one entry, and the
        // last of them decides.
        layout.mapMergeOnlyImport[source.sTag] = (source.nFlags & IOFLAG_MERGEONLY) != 0;
    }
    import.bEnabled = !import.aChildren.empty();
    // The enabled state is set before the move, as the submenu must not be used afterwards. With
    // no importer the submenu stays visible but disabled.
    items.push_back(std::move(import));
}

void AddFileMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in,
                 const std::vector<SourceInfo>& sources, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_FILE, "MENU_FILE");
    auto& items = menu.aItems;

    if (build == BUILD_EDITOR)
        items.push_back(Key(ID_FILE_NEW, "MENU_FILE_NEW", L"NewDocument.png"));
    for (const SourceInfo& source : sources)
    {
        if (!(source.nFlags & IOFLAG_OPEN))
            continue;
        // The first source that can open files gets its own label text and the icon. The test is
        // on the list filled below, so it means the first one that passed the filter, whatever its
        // index.
        const bool first = layout.aOpenIDs.empty();
        // The name is escaped before SourceLabel joins it to the format, so the format's own
        // mnemonic sign is left alone.
        zsMenuItemSpec item = Text(ID_IO_OPEN_FIRST + source.nIndex,
                                   SourceLabel(zTranslate(first ? "MENU_FILE_OPEN_FIRST" : "MENU_FILE_OPEN"),
                                               zEscapeMenuAmpersands(source.sName)),
                                   zTranslate("MENU_FILE_OPEN2"), first ? L"OpenDocument.png" : L"");
        items.push_back(item);
        // Kept in menu order; BuildMenuBar copies the list to the frame.
        layout.aOpenIDs.push_back(item.nID);
    }
    if (build == BUILD_EDITOR)
    {
        const std::wstring multi = L"Open for Multi-Document Smart-Search";
        items.push_back(Text(ID_FILE_MULTIDOC_SEARCH, multi, multi, L"MultiDocument.png"));
    }
    // Left without children here; the frame fills in the recent files once the menu exists.
    items.push_back(Submenu(ID_FILE_RECENT_MENU, zTranslate("MENU_FILE_RECENT"), L"", SUBMENU_RECENT));
    items.push_back(Separator());
    items.push_back(Key(ID_FILE_CLOSE, "MENU_FILE_CLOSE"));
    // The reader's menu ends in this branch, so its lists for Save as, export and entry export
    // stay empty and the matching submenus are never made.
    if (build == BUILD_READER)
    {
        // The reader imports a file as a new document (an import into an open one is refused).
        AddImportMenu(items, sources, layout);
        items.push_back(Key(ID_FILE_EXIT, "MENU_FILE_EXIT", L"Exit.png"));
        layout.aMenus.push_back(std::move(menu));
        return;
    }
    items.push_back(Key(ID_FILE_SAVE, "MENU_FILE_SAVE", L"Save.png"));
    for (const SourceInfo& source : sources)
    {
        if (!(source.nFlags & IOFLAG_SAVEAS))
            continue;
        // Works like the open items, but with a list of its own: a source can be the first to save
        // without being the first to open.
        const bool first = layout.aSaveAsIDs.empty();
        zsMenuItemSpec item = Text(ID_IO_SAVEAS_FIRST + source.nIndex,
                                   SourceLabel(zTranslate(first ? "MENU_FILE_SAVEAS_FIRST" : "MENU_FILE_SAVEAS"),
                                               zEscapeMenuAmpersands(source.sName)),
                                   zTranslate("MENU_FILE_SAVEAS2"));
        items.push_back(item);
        layout.aSaveAsIDs.push_back(item.nID);
    }

    // These items must be entered in aExportItems before those of the Export submenu, because the
    // frame keeps a flat list and a count of the leading Save a copy items.
    zsMenuItemSpec saveCopy = Submenu(ID_FILE_SAVEACOPY_MENU, zTranslate("MENU_FILE_SAVEACOPY"), L"", SUBMENU_SAVECOPY);
    for (const SourceInfo& source : sources)
    {
        if (!(source.nFlags & IOFLAG_SAVEACOPY))
            continue;
        // Taken from the export block, not from a block of its own. A source at index 3 with both
        // the save-a-copy and the export bit has ID_IO_EXPORT_FIRST + 3 in both submenus.
        const int id = ID_IO_EXPORT_FIRST + source.nIndex;
        saveCopy.aChildren.push_back(Text(id, zEscapeMenuAmpersands(source.sName), zTranslate("MENU_FILE_SAVEACOPY2")));
        // The flag tells the two uses of a shared identifier apart when states are applied.
        layout.aExportItems.push_back({id, true});
    }
    // Has to be read before the submenu is moved into the list.
    saveCopy.bEnabled = !saveCopy.aChildren.empty();
    items.push_back(std::move(saveCopy));
    items.push_back(Separator());

    AddImportMenu(items, sources, layout);

    zsMenuItemSpec exports = Submenu(ID_FILE_EXPORT_MENU, zTranslate("MENU_FILE_EXPORT"), L"", SUBMENU_EXPORT);
    for (const SourceInfo& source : sources)
    {
        if (!(source.nFlags & IOFLAG_EXPORT))
            continue;
        const int id = ID_IO_EXPORT_FIRST + source.nIndex;
        exports.aChildren.push_back(
            Text(id, zEscapeMenuAmpersands(source.sName), zTranslate("MENU_FILE_EXPORTACOPY_FORMATTED")));
        // A source that is also in Save a copy gets a second entry here, with the same identifier
        // and the flag off.
        layout.aExportItems.push_back({id, false});
    }
    items.push_back(std::move(exports));

    zsMenuItemSpec exportEntry =
        Submenu(ID_FILE_EXPORTENTRY_MENU, L"Export entry", L"", SUBMENU_EXPORTENTRY);
    for (const SourceInfo& source : sources)
    {
        if (!(source.nFlags & IOFLAG_EXPORTENTRY))
            continue;
        // Entry export has its own identifier block, so exporting one entry is never confused with
        // exporting the document through the same source.
        const int id = ID_IO_EXPORTENTRY_FIRST + source.nIndex;
        exportEntry.aChildren.push_back(
            Text(id, zEscapeMenuAmpersands(source.sName), L"Export entry"));
        layout.aExportEntryIDs.push_back(id);
    }
    items.push_back(std::move(exportEntry));

    items.push_back(Separator());
    items.push_back(Key(ID_FILE_BACKUP, "MENU_FILE_CREATEBACKUP"));
    items.push_back(Separator());
    items.push_back(Key(ID_FILE_COMPARE, "MENU_FILE_COMPAREMERGE", L"Compare.png"));
    items.push_back(Text(ID_FILE_COMPARE_TEXT, L"Compare/Merge as formatted output text [beta]",
                         L"Compare/Merge as formatted output text"));
    items.push_back(Separator());
    items.push_back(Key(ID_FILE_EXIT, "MENU_FILE_EXIT", L"Exit.png"));
    // `items` refers into `menu`, so nothing may be added through it after this move.
    layout.aMenus.push_back(std::move(menu));
}

void AddEditMenu(zsMenuLayout& layout, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_EDIT, "MENU_EDIT");
    auto& items = menu.aItems;
    if (build == BUILD_READER)
    {
        // Searching is all the reader offers here; the other items of this menu are for the
        // editor.
        items.push_back(Key(ID_EDIT_FIND, "MENU_EDIT_FIND", L"Search.png"));
        layout.aMenus.push_back(std::move(menu));
        return;
    }
    items.push_back(Key(ID_EDIT_RESTORE, "MENU_EDIT_RESTORE", L"Restore.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_EDIT_FIND, "MENU_EDIT_FIND", L"Search.png"));
    items.push_back(Key(ID_EDIT_REPLACE, "MENU_EDIT_SEARCHANDREPLACE"));
    items.push_back(Text(ID_EDIT_NEXT_FILTER_MATCH, zTranslate("Go to next filter match") + L"\tCtrl+G",
                         zTranslate("Select next matching filtered node")));
    items.push_back(Separator());
    zsMenuItemSpec multi =
        NamedCall(L"Multi-Document Smart-Search", L"", "TmpWasFrm", "mdm/open");
    // NamedCall takes no icon, so it is set on the finished item.
    multi.sIcon = L"MultiDocument.png";
    items.push_back(multi);
    items.push_back(Separator());
    items.push_back(Key(ID_EDIT_TAG, "MENU_EDIT_TAG", L"Tag.png"));

    struct TagRow
    {
        const char* key;
        const wchar_t* icon;
    };
    // The rows must stay in the order of the identifiers, since the loop below pairs row i with
    // the group's first identifier plus i.
    const TagRow rows[] = {{"MENU_EDIT_TAG_ALL", L""},
                           {"MENU_EDIT_TAG_RANGE", L""},
                           {"MENU_EDIT_TAGS_CLEAR", L"ClearTags.png"},
                           {"MENU_EDIT_TAGS_INVERT", L""},
                           {"MENU_EDIT_TAGS_FILTER", L"Filter.png"}};
    // The brackets tell the two groups apart, as both use the same five texts. With the catalogue
    // text "All sections" a label starts with "[All sections] ".
    const std::wstring allPrefix = L"[" + zTranslate("GENERIC_ALL_SECTIONS") + L"] ";
    const std::wstring currentPrefix = L"[" + zTranslate("GENERIC_CURRENT_SECTION") + L"] ";
    for (int group = 0; group < 2; ++group)
    {
        // Both identifier ranges have to be five consecutive values in the same order. In the
        // second group row 1 is meant to be ID_EDIT_TAG_RANGE_CURRENT, which the shortcut test
        // below relies on.
        const int first = group == 0 ? ID_EDIT_TAG_ALL : ID_EDIT_TAG_ALL_CURRENT;
        const std::wstring& prefix = group == 0 ? allPrefix : currentPrefix;
        for (int i = 0; i < 5; ++i)
        {
            std::wstring label = prefix + zTranslate(rows[i].key);
            // Text after a tab is shown by the toolkit as the shortcut and works as an
            // accelerator, so it is given to this one item only; on two items it would be
            // ambiguous.
            if (group == 1 && first + i == ID_EDIT_TAG_RANGE_CURRENT)
                label += L"\tCtrl+Shift+Enter";
            items.push_back(Text(first + i, label, zTranslate(std::string(rows[i].key) + "2"), rows[i].icon));
        }
    }
    items.push_back(Check(ID_EDIT_SHOW_TAGGED, "MENU_EDIT_SHOW_TAGGED", false));
    items.push_back(Key(ID_EDIT_NEXT_TAGGED, "MENU_EDIT_NEXT_TAGGED"));
    items.push_back(
        Text(ID_EDIT_VIEW_TAGGED, L"View tagged entries",
             L"Display all tagged entries to the Preview Area (warning: this can be slow)"));
    items.push_back(Separator());
    items.push_back(Text(ID_EDIT_PASTE_CORPUS_EXAMPLES, L"Paste Examples From zdCorpus\tCtrl+Shift+F7",
                         zTranslate("Paste Examples From zdCorpus"), L"zdCorpus.png"));
    items.push_back(Separator());
    items.push_back(Text(ID_EDIT_COPY_ENTRY_LIST, L"Copy entry list",
                         L"Copy entire entry list to clipboard"));
    items.push_back(NamedCall(L"Copy section names",
                              L"Copy all section names for current document to clipboard",
                              "MiscCommands", "CopySectionNames"));
    items.push_back(Separator());
    items.push_back(Key(ID_EDIT_COPY_MAINKEY, "MENU_EDIT_COPYMAINKEY", L"Clipboard.png"));
    items.push_back(Key(ID_EDIT_COPY_ENTRY_TEXT, "MENU_EDIT_COPYENTRYTEXT"));
    items.push_back(Key(ID_EDIT_COPY_ENTRY_HTML, "MENU_EDIT_COPYENTRYHTML"));
    items.push_back(Text(ID_EDIT_COPY_ENTRY_XML, L"Copy entry &XML", L"Copy entry XML"));
    layout.aMenus.push_back(std::move(menu));
}

zsMenuItemSpec HtmlProviderSubmenu(const zsMenuLayoutInputs& in)
{
    zsMenuItemSpec sub = Submenu(ID_VIEW_HTMLPROVIDER_MENU, zTranslate("MENU_VIEW_HTMLPROVIDER"),
                                 zTranslate("MENU_VIEW_HTMLPROVIDER2"), SUBMENU_HTMLPROVIDER);
    // The items are check items, not radio items, so the toolkit does not clear the others.
    // CFrameWindow::OnViewHtmlProvider sets all three marks itself after a choice.
    zsMenuItemSpec wx =
        Text(ID_VIEW_HTMLPROVIDER_WX, L"wxWidgets [not recommended - last resort or low-power-usage selection]",
             zTranslate("MENU_VIEW_HTMLPROVIDER_WX"), L"", MITEM_CHECK);
    // The kinds 0, 1 and 2 belong to the three items in the order they are listed below. A stored
    // value outside that range leaves all of them unchecked.
    wx.bChecked = in.nHtmlProviderKind == 0;
    const std::wstring ie = zTranslate("MENU_VIEW_HTMLPROVIDER_IE");
    zsMenuItemSpec browser = Text(ID_VIEW_HTMLPROVIDER_IE,
                                  ie + L" [use as fallback IF wxWebView and/or CEF3 fail]", ie,
                                  L"", MITEM_CHECK);
    browser.bChecked = in.nHtmlProviderKind == 1;
    const std::wstring web = L"wxWebView [Edge / Internet Explorer] [recommended default]";
    zsMenuItemSpec webview = Text(ID_VIEW_HTMLPROVIDER_WEBVIEW, web, web, L"", MITEM_CHECK);
    webview.bChecked = in.nHtmlProviderKind == 2;
    // The braces copy the three items, so every change to them has to come before this line.
    sub.aChildren = {wx, browser, webview};
    return sub;
}

void AddViewMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_VIEW, "MENU_VIEW");
    auto& items = menu.aItems;
    // This item and the next two appear in both builds but at different places, so they are made
    // once up front and added where each build wants them.
    zsMenuItemSpec statusBar = Check(ID_VIEW_STATUSBAR, "MENU_VIEW_STATUSBAR", in.bStatusBarShown);
    zsMenuItemSpec expanded = Key(ID_WINDOW_EXPANDED, "MENU_WINDOW_EXPANDED", L"SideBySideView.png");
    zsMenuItemSpec fullscreen = Key(ID_VIEW_FULLSCREEN, "MENU_VIEW_FULLSCREEN", L"Fullscreen.png");
    // Shared by both builds, which end their menu with the same three zoom items. It holds a
    // reference to the list and so must be called before the menu is moved.
    auto addZoom = [&items] {
        items.push_back(Key(ID_VIEW_ZOOMDEFAULT, "MENU_VIEW_ZOOMDEFAULT", L"Zoom.png"));
        items.push_back(Key(ID_VIEW_ZOOMIN, "MENU_VIEW_ZOOMIN", L"ZoomIn.png"));
        items.push_back(Key(ID_VIEW_ZOOMOUT, "MENU_VIEW_ZOOMOUT", L"ZoomOut.png"));
    };
    if (build == BUILD_READER)
    {
        // The fan-outs item reads the same option as in the editor, so both builds show the stored
        // choice.
        items.push_back(Check(ID_VIEW_FANOUTS, "MENU_VIEW_FANOUTS", in.bShowFanouts));
        items.push_back(Separator());
        items.push_back(statusBar);
        items.push_back(expanded);
        items.push_back(fullscreen);
        items.push_back(Separator());
        items.push_back(HtmlProviderSubmenu(in));
        items.push_back(Separator());
        addZoom();
        layout.aMenus.push_back(std::move(menu));
        return;
    }
    items.push_back(Check(ID_VIEW_LINKEDVIEW, "MENU_VIEW_LINKEDVIEW", false));
    items.push_back(Text(ID_VIEW_LINKEDVIEW_TE, zTranslate("Bilingual Linked View (TE)"),
                         zTranslate("Toggle TE Linked View (in Bilingual View, show entries on other side "
                                    "with Translation Equivalent that matches lemma sign of current entry)"),
                         L"", MITEM_CHECK));
    items.push_back(Check(ID_VIEW_FANOUTS, "MENU_VIEW_FANOUTS", in.bShowFanouts));
    items.push_back(
        Text(ID_VIEW_XMLVIEW, zTranslate("Toggle XML view"), zTranslate("Toggle XML view"), L"", MITEM_CHECK));
    items.push_back(Separator());
    items.push_back(statusBar);
    items.push_back(expanded);
    // From the status bar to the zoom items the editor follows the reader's order, with its own
    // items in between.
    items.push_back(fullscreen);
    items.push_back(Separator());
    items.push_back(HtmlProviderSubmenu(in));
    items.push_back(Separator());
    items.push_back(Check(ID_VIEW_ATTRIBUTECOLOURS, "MENU_VIEW_ATTRIBUTECOLOURS",
                          in.bUseColoursInAttributesWindow));
    items.push_back(
        Check(ID_VIEW_WIDETOOLSWINDOW, "MENU_VIEW_WIDETOOLSWINDOW", in.bWideToolsWindow));
    items.push_back(Separator());
    items.push_back(Check(ID_VIEW_TREEVIEWDRAGANDDROP, "MENU_VIEW_TREEVIEWDRAGANDDROP",
                          in.bTreeViewDragAndDrop));
    items.push_back(Key(ID_VIEW_TOGGLETREEVIEW, "MENU_VIEW_TOGGLETREEVIEW"));
    items.push_back(Key(ID_VIEW_TREEVIEW, "MENU_VIEW_TREEVIEW", L"Tree.png"));
    items.push_back(Separator());
    items.push_back(Text(ID_VIEW_FOCUS_PREVIEW, L"Focus Preview Area\tCtrl+Shift+P",
                         L"Set focus to Preview Area"));
    items.push_back(Separator());
    addZoom();
    layout.aMenus.push_back(std::move(menu));
}

void AddEntryMenu(zsMenuLayout& layout, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_ENTRY, "MENU_ENTRY");
    auto& items = menu.aItems;
    // The web and image searches are the reader's whole menu and a late group in the editor's.
    auto searches = [&items] {
        items.push_back(Key(ID_ENTRY_WEBSEARCH, "MENU_ENTRY_WEBSEARCH", L"Google.png"));
        items.push_back(Key(ID_ENTRY_IMAGESEARCH, "MENU_ENTRY_IMAGESEARCH"));
    };
    if (build == BUILD_READER)
    {
        searches();
        layout.aMenus.push_back(std::move(menu));
        return;
    }
    items.push_back(Key(ID_ENTRY_NEW, "MENU_ENTRY_NEWENTRY", L"NewEntry.png"));
    items.push_back(Key(ID_ENTRY_DUPLICATE, "MENU_ENTRY_DUPLICATE"));
    items.push_back(Key(ID_ENTRY_DELETE, "MENU_ENTRY_DELETE", L"Dustbin.png"));
    items.push_back(Key(ID_ENTRY_DELETE_TAGGED, "CMD_DELETE_TAGGED"));
    items.push_back(Separator());
    items.push_back(Key(ID_ENTRY_NEW_TE, "MENU_ENTRY_NEW_TE"));
    items.push_back(Key(ID_ENTRY_NEW_DEFINITION, "MENU_ENTRY_NEW_DEFINITION"));
    items.push_back(Separator());
    items.push_back(Key(ID_ENTRY_TOGGLE_INCOMPLETE, "MENU_ENTRY_TOGGLEINCOMPLETE"));
    items.push_back(Separator());
    const struct
    {
        int id;
        const char* key;
        const wchar_t* icon;
    } navigation[] = {{ID_ENTRY_FIRST, "MENU_ENTRY_FIRST", L"First.png"},
                      {ID_ENTRY_PREVIOUS, "MENU_ENTRY_PREVIOUS", L"Previous.png"},
                      {ID_ENTRY_NEXT, "MENU_ENTRY_NEXT", L"Next.png"},
                      {ID_ENTRY_LAST, "MENU_ENTRY_LAST", L"Last.png"}};
    // Text is used with an empty help text, so no key with "2" at its end is looked up for these
    // four.
    for (const auto& row : navigation)
        items.push_back(Text(row.id, zTranslate(row.key), L"", row.icon));
    items.push_back(Separator());
    searches();
    items.push_back(Separator());
    items.push_back(Key(ID_ENTRY_REVERSE, "MENU_ENTRY_REVERSELEMMA", L"Reverse.png"));
    layout.aMenus.push_back(std::move(menu));
}

void AddDatabaseMenu(zsMenuLayout& layout)
{
    zsMenuSpec menu = Menu(TOP_DATABASE, "MENU_DATABASE");
    auto& items = menu.aItems;
    items.push_back(Key(ID_DICT_PROPERTIES, "MENU_DATABASE_PROPERTIES"));
    items.push_back(Key(ID_DICT_DTD, "MENU_DATABASE_DTD", L"EditDtd.png"));
    items.push_back(Key(ID_DICT_REFTYPES, "MENU_DATABASE_REFERENCETYPES"));
    items.push_back(NamedCall(L"Edit sections", L"", "TmpWasFrm", "documenttools.edit_sections"));
    items.push_back(Key(ID_DICT_SAVEDTD, "MENU_DATABASE_SAVEDTD"));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_LOCK, "MENU_DATABASE_LOCK", L"", MITEM_CHECK));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_USERMANAGEMENT, "MENU_DATABASE_USERMANAGEMENT", L"Users.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_SORTING, "MENU_DATABASE_SORTING", L"Sort.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_FULLSTATISTICS, "MENU_DATABASE_FULLSTATISTICS", L"Statistics.png"));
    items.push_back(Key(ID_DICT_ELEMENTSTATISTICS, "MENU_DATABASE_ELEMENTSTATISTICS"));
    items.push_back(Key(ID_DICT_RULER, "MENU_DATABASE_RULER", L"Ruler.png"));
    items.push_back(Key(ID_DICT_RULERSAVE, "MENU_DATABASE_RULERSAVE"));
    // The same command is also in the Tools menu, so its identifier occurs twice in the layout.
    // States are applied per menu, and each of the two items needs its own state.
    items.push_back(Key(ID_TOOLS_WORDCOUNT, "MENU_TOOLS_WORDCOUNT"));
    items.push_back(
        Key(ID_DICT_USERSTATISTICS, "MENU_DATABASE_USERSTATISTICS", L"UserStatistics.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_ERRORCHECK, "MENU_DATABASE_ERRORCHECK", L"ErrorCheck.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_DICT_FULLREVERSAL, "MENU_DATABASE_FULLREVERSAL"));
    layout.aMenus.push_back(std::move(menu));
}

void AddFormatMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_FORMAT, "MENU_FORMAT");
    auto& items = menu.aItems;
    // The four items made before the branch are used by both builds. They are copied into the
    // list, so their order here does not matter.
    zsMenuItemSpec selectedOnly =
        Check(ID_FORMAT_PREVIEWSELECTEDONLY, "MENU_FORMAT_PREVIEWSELECTEDONLY",
              in.bPreviewSelectedOnly);
    zsMenuItemSpec underline = Check(ID_FORMAT_UNDERLINEHYPERLINKS,
                                     "MENU_FORMAT_UNDERLINEHYPERLINKS", in.bUnderlineLinks);
    zsMenuItemSpec allStyleSets = Check(ID_FORMAT_PREVIEWALLSTYLESETS,
                                        "MENU_FORMAT_PREVIEWALLSTYLESETS", in.bPreviewAllStyleSets);
    zsMenuItemSpec styleSet = Key(ID_FORMAT_STYLESET, "MENU_FORMAT_STYLESET");
    if (build == BUILD_READER)
    {
        items.push_back(selectedOnly);
        items.push_back(underline);
        items.push_back(Separator());
        items.push_back(allStyleSets);
        items.push_back(styleSet);
        layout.aMenus.push_back(std::move(menu));
        return;
    }
    items.push_back(Key(ID_FORMAT_STYLES, "MENU_FORMAT_STYLES", L"Styles.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_FORMAT_LOADCOLOURSCHEME, "MENU_FORMAT_COLOURSCHEME"));
    items.push_back(Key(ID_FORMAT_SAVECOLOURSCHEME, "MENU_FORMAT_SAVECOLOURSCHEME"));
    items.push_back(Separator());
    zsMenuItemSpec highlight = Submenu(ID_FORMAT_HIGHLIGHT_MENU, zTranslate("MENU_HIGHLIGHT"), L"-", SUBMENU_HIGHLIGHT);
    // Each row ties a command to its text and to the option that gives its first check mark; a new
    // highlight choice needs one row here and a field in the layout inputs.
    const struct
    {
        int id;
        const char* key;
        bool checked;
    } rows[] = {
        {ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, "MENU_HIGHLIGHT_UNDEFINED_TES", in.bHighlightUndefinedTES},
        {ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, "MENU_HIGHLIGHT_UNDEFINED_EX", in.bHighlightUndefinedEX},
        {ID_FORMAT_HIGHLIGHT_DUPLICATES, "MENU_HIGHLIGHT_DUPLICATES", in.bHighlightDuplicates}};
    for (const auto& row : rows)
    {
        zsMenuItemSpec item = Text(row.id, zTranslate(row.key), L"-", L"", MITEM_CHECK);
        // Text knows nothing of check marks, so the option's value is set on the item before it is
        // copied into the submenu.
        item.bChecked = row.checked;
        highlight.aChildren.push_back(item);
    }
    items.push_back(std::move(highlight));
    items.push_back(Separator());
    items.push_back(Check(ID_FORMAT_HIGHLIGHTSELECTED, "MENU_FORMAT_HIGHLIGHTSELECTED",
                          in.bHighlightSelected));
    items.push_back(
        Check(ID_FORMAT_CLICKTOSELECT, "MENU_FORMAT_CLICKTOSELECT", in.bClickToSelect));
    items.push_back(selectedOnly);
    items.push_back(Check(ID_FORMAT_PREVIEWSELECTEDSUBTREE, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE",
                          in.bPreviewSelectedSubtree));
    items.push_back(underline);
    items.push_back(Separator());
    items.push_back(Check(ID_FORMAT_SHOWALL, "MENU_FORMAT_SHOWALL", in.bShowAll));
    items.push_back(Separator());
    items.push_back(allStyleSets);
    items.push_back(styleSet);
    layout.aMenus.push_back(std::move(menu));
}

// The reader's Tools menu: the options only.
void AddReaderToolsMenu(zsMenuLayout& layout)
{
    // Placed under the same top menu value as the editor's fuller menu, so the frame finds the
    // Tools menu in either build.
    zsMenuSpec menu = Menu(TOP_TOOLS, "MENU_TOOLS");
    menu.aItems.push_back(Key(ID_TOOLS_OPTIONS, "MENU_TOOLS_OPTIONS", L"Options.png"));
    layout.aMenus.push_back(std::move(menu));
}

void AddToolsMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in)
{
    zsMenuSpec menu = Menu(TOP_TOOLS, "MENU_TOOLS");
    auto& items = menu.aItems;
    items.push_back(Key(ID_TOOLS_OPTIONS, "MENU_TOOLS_OPTIONS", L"Options.png"));
    items.push_back(Separator());
    items.push_back(Key(ID_TOOLS_CHARACTER, "MENU_TOOLS_CHARACTER", L"Character.png"));
    items.push_back(Text(ID_TOOLS_GLYPH_LOOKUP, L"Shapecatcher (external tool)",
                         L"Open https://shapecatcher.com"));
    items.push_back(Key(ID_TOOLS_WORDCOUNT, "MENU_TOOLS_WORDCOUNT"));
    items.push_back(Text(ID_TOOLS_WORDCOUNT_TAGGED, zTranslate("MENU_TOOLS_WORDCOUNT") + L" (Tagged)",
                         zTranslate("MENU_TOOLS_WORDCOUNT2")));
    items.push_back(Separator());
    items.push_back(Key(ID_TOOLS_ADMIN, "MENU_TOOLS_ADMIN"));
    // The nine items up to and including this separator take positions 0 to 8, so the next one has
    // position 9. Adding or removing an item above shifts the place where the plug-in items go.
    items.push_back(Separator());
    // The tool plug-in items are inserted here, from position 9, when the menu exists.
    const std::wstring word = zTranslate("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION");
    zsMenuItemSpec wordItem =
        Text(ID_TOOLS_WORD_INTEGRATION, word, word, L"MicrosoftWord.png", MITEM_CHECK);
    wordItem.sCheckedIcon = L"MicrosoftWordOn.png";
    // Reflects the stored option when the menu is built, not whether the integration is running.
    wordItem.bChecked = in.bWordIntegration;
    items.push_back(wordItem);
    items.push_back(Separator());
    items.push_back(Check(ID_TOOLS_RAYT, "MENU_TOOLS_RAYT", in.bEnableRAYT));
    items.push_back(Key(ID_TOOLS_RAYTHELP, "MENU_TOOLS_RAYTHELP"));
    layout.aMenus.push_back(std::move(menu));
}

void AddWindowMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in)
{
    zsMenuSpec menu = Menu(TOP_WINDOW, "MENU_WINDOW");
    auto& items = menu.aItems;
    items.push_back(Key(ID_WINDOW_NEXT, "MENU_WINDOW_NEXT"));
    items.push_back(Key(ID_WINDOW_PREVIOUS, "MENU_WINDOW_PREVIOUS"));
    // zReadMenuLayoutInputs sets this when the interface is registered. Without it the two items
    // are left out, so no command node is made for a missing target.
    if (in.bWindowCommands)
    {
        // Command nodes carry an interface and a method instead of an identifier. The two stand
        // next to each other, so zFillMenu hands them over in one batch, and the separator below
        // ends it.
        zsMenuItemSpec first;
        first.eKind = MITEM_COMMAND_NODE;
        first.sLabel = L"First window";
        first.sHelp = L"Select first section window of a multi-section document";
        first.sInterface = "WindowCommands";
        first.sMethod = "SectionWindowFirst";
        // A copy of the first item keeps the kind and the interface; only the texts and the method
        // differ.
        zsMenuItemSpec last = first;
        last.sLabel = L"Last window";
        last.sHelp = L"Select last section window of a multi-section document";
        last.sMethod = "SectionWindowLast";
        items.push_back(first);
        items.push_back(last);
    }
    items.push_back(Separator());
    zsMenuItemSpec tabbed = Text(ID_WINDOW_TABBED, L"Use &tabbed window mode",
                                 L"Use tabbed window mode", L"", MITEM_CHECK);
    tabbed.bChecked = in.bTabbedView;
    items.push_back(tabbed);
    items.push_back(Key(ID_WINDOW_ALWAYSONTOP, "MENU_WINDOW_ALWAYSONTOP", L"", MITEM_CHECK));
    items.push_back(Separator());
    items.push_back(Key(ID_WINDOW_SWOP, "MENU_WINDOW_SWOP"));
    // This command is also in the View menu, so it too occurs twice among the layout's
    // identifiers.
    items.push_back(Key(ID_WINDOW_EXPANDED, "MENU_WINDOW_EXPANDED", L"SideBySideView.png"));
    layout.aMenus.push_back(std::move(menu));
}

void AddLanguageMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in)
{
    // With one catalogue or none there is nothing to choose, and the frame's language menu pointer
    // stays null.
    if (in.aCatalogs.size() < 2)
        return;
    zsMenuSpec menu = Menu(TOP_LANGUAGE, "MENU_LANGUAGE");
    // An empty setting means English. The name must match a catalogue's name exactly, including
    // case, or no item is marked.
    const std::wstring current = in.sCurrentCatalog.empty() ? L"English" : in.sCurrentCatalog;
    const std::wstring help = zTranslate("MENU_TOGGLE_LOCALISATION");
    int id = ID_LANGUAGE_FIRST;
    for (const std::wstring& name : in.aCatalogs)
    {
        // The identifiers have a fixed range; catalogues beyond it get no item, so they cannot
        // take the identifiers of other commands.
        if (id > ID_LANGUAGE_LAST)
            break;
        // Each wide character is narrowed by itself, so the key equals the name only for plain
        // ASCII names.
        std::string key(name.begin(), name.end());
        // Identifiers follow the order of the catalogue list: the first has ID_LANGUAGE_FIRST, the
        // second the next value. The label is the catalogue name's own translation.
        zsMenuItemSpec item = Text(id++, g_LocEngine.FindTranslation(key), help, L"", MITEM_RADIO);
        // Names are unique in a sound list, so one radio item is marked at most.
        item.bChecked = name == current;
        menu.aItems.push_back(item);
    }
    layout.aMenus.push_back(std::move(menu));
}

void AddHelpMenu(zsMenuLayout& layout, const zsMenuLayoutInputs& in, zeMenuBuild build)
{
    zsMenuSpec menu = Menu(TOP_HELP, "MENU_HELP");
    auto& items = menu.aItems;
    if (build == BUILD_EDITOR)
    {
        items.push_back(Key(ID_HELP_USERGUIDE, "MENU_HELP_USERGUIDE", L"Help.png"));
        items.push_back(Key(ID_HELP_FAQ, "MENU_HELP_FAQ"));
        items.push_back(Key(ID_HELP_VIDEOS, "MENU_HELP_VIDEOS", L"Videos.png"));
        items.push_back(Separator());
    }
    items.push_back(Key(ID_HELP_WEBSITE, "MENU_HELP_WEBSITE", L"Website.png"));
    items.push_back(Key(ID_HELP_SUPPORT, "MENU_HELP_SUPPORT"));
    items.push_back(Separator());
    items.push_back(Key(ID_HELP_UPDATES, "MENU_HELP_UPDATES"));
    // Added only when the setting is on, so turning it on shows the item after the next build of
    // the menus.
    if (in.bAutoUpdate)
        items.push_back(Key(ID_HELP_AUTOUPDATE, "MENU_HELP_AUTOUPDATE", L"", MITEM_CHECK));
    items.push_back(Separator());
    // The catalogue text carries a placeholder for the program's name; a text without one is shown
    // unchanged and the name is left out.
    items.push_back(Text(ID_HELP_ABOUT, FormatWithText(zTranslate("MENU_HELP_ABOUT"), in.sAppName),
                         zTranslate("MENU_HELP_ABOUT2")));
    layout.aMenus.push_back(std::move(menu));
}

void CollectIDs(const std::vector<zsMenuItemSpec>& items, std::vector<int>& ids)
{
    for (const zsMenuItemSpec& item : items)
    {
        // Zero counts as having no identifier.
        if (item.nID != 0)
            ids.push_back(item.nID);
        // A submenu's own identifier comes before those of its children, which gives the order in
        // which a user reads the menu.
        CollectIDs(item.aChildren, ids);
    }
}
}  // namespace


zsMenuLayout zBuildMenuLayout(const zsMenuLayoutInputs& in, zeMenuBuild build)
{
    zsMenuLayout layout;
    // Read once, so that all loops of the File menu see the same sources with the same indexes,
    // even if another one is registered meanwhile.
    const std::vector<SourceInfo> sources = ReadSources(in.pRegistry);
    AddFileMenu(layout, in, sources, build);
    AddEditMenu(layout, build);
    AddViewMenu(layout, in, build);
    AddEntryMenu(layout, build);
    // The order of these calls is the order on the bar: Database stands between Entry and Format
    // and exists only in the editor.
    if (build == BUILD_EDITOR)
        AddDatabaseMenu(layout);
    AddFormatMenu(layout, in, build);
    if (build == BUILD_EDITOR)
        AddToolsMenu(layout, in);
    else
        AddReaderToolsMenu(layout);
    AddWindowMenu(layout, in);
    // Only the reader chooses its language in a menu, and AddLanguageMenu may still add nothing.
    if (build == BUILD_READER)
        AddLanguageMenu(layout, in);
    AddHelpMenu(layout, in, build);
    return layout;
}

// Duplicates are kept, since a command may stand in two menus: word count is in both Database and
// Tools, and an export source can be in two submenus. A caller that needs distinct values has to
// remove the repeats.
std::vector<int> zLayoutCommandIDs(const zsMenuLayout& layout)
{
    std::vector<int> ids;
    for (const zsMenuSpec& menu : layout.aMenus)
        CollectIDs(menu.aItems, ids);
    return ids;
}
