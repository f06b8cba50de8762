/*
 * Builds the frame's menu bar from a toolkit-free layout and keeps its items enabled and checked
 * as the document, selection and windows change. Options, configuration and frame state are
 * gathered into layout inputs, the resulting specs become wxMenu objects, and the frame stores the
 * menu pointers and identifier lists that later updates need. Each update gathers state inputs,
 * has a list of states computed from them and applies that list to the menus and the toolbar.
 * InitMenus has to come first, because it creates the handler that menu items are linked in;
 * DoneMenus removes that handler again.
 */
#include "editor/shell/mainmenu_ui.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "Shared/localisation/catalogs.h"
#include "Shared/menus/commandnode.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/menustate.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/shell/toolbars_ui.h"
#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"

namespace
{
wxItemKind ToolkitKind(zeMenuItemKind kind)
{
    // Separators, submenus and the two kinds of interface call are dealt with in zFillMenu before
    // this is reached, so the default stands for plain items.
    switch (kind)
    {
    case MITEM_CHECK:
        return wxITEM_CHECK;
    case MITEM_RADIO:
        return wxITEM_RADIO;
    default:
        return wxITEM_NORMAL;
    }
}

void AppendNamedCall(wxMenu* menu, const zsMenuItemSpec& spec, zcMenuHelper* handler)
{
    std::wstring iconPath;
    // "MultiDocument.png" becomes Images/Menu/MultiDocument.png under the data path. An empty name
    // stays empty, so that no folder is passed as an image.
    if (!spec.sIcon.empty())
        iconPath = zPathCombine(zPathCombine(g_sDataPath, L"Images/Menu"), spec.sIcon);
    wxMenuItem* item = zAppendMenuItem(menu, wxID_ANY, spec.sLabel, spec.sHelp, iconPath);
    if (!item || !handler)
        return;
    // The interface is looked up while the menu is built, so one that is registered later is
    // linked only when the menus are built again.
    zcInterface* target = zcInterfaceRegistry::FindNamedInterface(spec.sInterface);
    if (!target)
    {
        moLog("Menu item \"%s\": the interface \"%s\" is not registered; the item does nothing",
              wxString(spec.sLabel).utf8_str().data(), spec.sInterface.c_str());
        return;
    }
    // The item was added with wxID_ANY, so its identifier is known only now and has to be read
    // back from the item.
    handler->LinkIDToInterfaceCall(target, nullptr, item->GetId(), spec.sMethod, {});
}
// Declared here because InitMenus uses it ahead of its definition further down.
zsMenuStateInputs FrameInputs(const CFrameWindow* frame, zcDocument* doc);
}  // namespace

void zFillMenu(wxMenu* menu, const std::vector<zsMenuItemSpec>& items, zcMenuHelper* handler,
               std::map<zeSubmenu, wxMenu*>& submenus)
{
    // Neighbouring command nodes are collected here and handed over in one call. For node, node,
    // separator, the two nodes are appended together before the separator.
    std::vector<zsCommandNode> nodes;
    auto flushNodes = [&] {
        if (!nodes.empty())
            zCreateCommandMenuItems2(menu, nodes, handler);
        // Without this the next flush would append the same nodes again.
        nodes.clear();
    };
    for (const zsMenuItemSpec& spec : items)
    {
        // Waiting nodes go in before an item of another kind, which keeps the order of the specs.
        if (spec.eKind != MITEM_COMMAND_NODE)
            flushNodes();
        switch (spec.eKind)
        {
        case MITEM_SEPARATOR:
            menu->AppendSeparator();
            break;
        case MITEM_SUBMENU:
        {
            // Only the web-engine and highlight submenus carry a title (GTK shows it as an item).
            const bool titled =
                spec.eSubmenu == SUBMENU_HTMLPROVIDER || spec.eSubmenu == SUBMENU_HIGHLIGHT;
            wxMenu* sub = titled ? new wxMenu(spec.sLabel) : new wxMenu();
            // The same map is passed down, so submenus at any depth end up in it. A second submenu
            // of one kind would replace the first.
            zFillMenu(sub, spec.aChildren, handler, submenus);
            menu->Append(spec.nID, spec.sLabel, sub, spec.sHelp);
            // Enabling works by identifier within the menu, so it has to follow the Append.
            if (!spec.bEnabled)
                menu->Enable(spec.nID, false);
            submenus[spec.eSubmenu] = sub;
            break;
        }
        case MITEM_NAMED_CALL:
            AppendNamedCall(menu, spec, handler);
            break;
        case MITEM_COMMAND_NODE:
        {
            zcInterface* target = zcInterfaceRegistry::FindNamedInterface(spec.sInterface);
            zsCommandNode node(spec.sLabel, target, spec.sMethod);
            node.SetDescription(spec.sHelp);
            node.m_bVariantCall = true;
            nodes.push_back(node);
            break;
        }
        default:
        {
            // GTK draws no image on check and radio items (and complains when given one).
            const bool plain = spec.eKind == MITEM_CHECK || spec.eKind == MITEM_RADIO;
            wxMenuItem* item = zAppendMenuItemWithBitmap(
                menu, spec.nID, spec.sLabel, spec.sHelp, plain ? wxString() : wxString(spec.sIcon),
                ToolkitKind(spec.eKind), plain ? wxString() : wxString(spec.sCheckedIcon));
            // The toolkit accepts a check mark only on check and radio items.
            if (item && item->IsCheckable() && spec.bChecked)
                item->Check(true);
            if (item && !spec.bEnabled)
                item->Enable(false);
            break;
        }
        }
    }
    // Nodes at the end of the list have no following item to flush them.
    flushNodes();
}

zsMenuLayoutInputs zReadMenuLayoutInputs(const CFrameWindow* frame)
{
    zsMenuLayoutInputs in;
    in.pRegistry = g_pIORegistry;
    in.sAppName = g_sAppName;
    const COptions& o = g_Options;
    in.bShowTagged = o.m_bShowTagged;
    in.bShowFanouts = o.m_bShowFanouts;
    in.bUseColoursInAttributesWindow = o.m_bUseColoursInAttributesWindow;
    in.bWideToolsWindow = o.m_bWideToolsWindow;
    in.bTreeViewDragAndDrop = o.m_bTreeViewDragAndDrop;
    in.bHighlightSelected = o.m_bHighlightSelected;
    in.bClickToSelect = o.m_bClickToSelect;
    in.bPreviewSelectedOnly = o.m_bPreviewSelectedOnly;
    in.bPreviewSelectedSubtree = o.m_bPreviewSelectedSubtree;
    in.bUnderlineLinks = o.m_bUnderlineLinks;
    in.bPreviewAllStyleSets = o.m_bPreviewAllStyleSets;
    in.bShowAll = o.m_bShowAll;
    in.bHighlightUndefinedTES = o.m_bHighlightUndefinedTES;
    in.bHighlightUndefinedEX = o.m_bHighlightUndefinedEX;
    in.bHighlightDuplicates = o.m_bHighlightDuplicates;
    in.bEnableRAYT = o.m_bEnableRAYT;
    // Without the options object the field keeps its default.
    if (const zcOptions* options = zGetOptions())
        in.bWordIntegration =
            options->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", false);
    // A null frame is allowed; the status bar and tabbed fields then keep their defaults.
    if (frame)
    {
        in.bStatusBarShown = frame->IsStatusBarShown();
        in.bTabbedView = frame->IsTabbedMode();
    }
    if (g_pConfig)
    {
        // The store is shared, so its current path is put back after the reads for whoever set it.
        const wxString oldPath = g_pConfig->GetPath();
        // With nothing stored the kind is 2, which HtmlProviderSubmenu shows as a check mark on
        // the web view item.
        long kind = 2;
        g_pConfig->Read("/WebLayoutEngine/SelectedBrowserComponent", &kind, 2L);
        in.nHtmlProviderKind = int(kind);
        bool autoUpdate = false;
        g_pConfig->Read("/Settings/AutoUpdate", &autoUpdate, false);
        in.bAutoUpdate = autoUpdate;
        g_pConfig->SetPath(oldPath);
    }
    in.bWindowCommands = zcInterfaceRegistry::FindNamedInterface("WindowCommands") != nullptr;
    in.aCatalogs = g_aCatalogs;
    in.sCurrentCatalog = g_sCatalogFile;
    return in;
}

wxMenuBar* CFrameWindow::BuildMenuBar()
{
    const zsMenuLayout layout = zBuildMenuLayout(zReadMenuLayoutInputs(this), zThisMenuBuild());
    wxMenuBar* bar = new wxMenuBar();
    std::map<zeSubmenu, wxMenu*> submenus;
    // Database and Language are missing from some layouts. After a rebuild their old pointers
    // would otherwise still point into the deleted menu bar.
    m_pDatabaseMenu = m_pToolsMenu = m_pLanguageMenu = nullptr;
    for (const zsMenuSpec& spec : layout.aMenus)
    {
        wxMenu* menu = new wxMenu(0L);
        zFillMenu(menu, spec.aItems, m_pCommandHandler, submenus);
        // From here on the bar owns the menu; the frame's pointers only refer to it.
        bar->Append(menu, spec.sTitle);
        switch (spec.eMenu)
        {
        case TOP_FILE: m_pFileMenu = menu; break;
        case TOP_EDIT: m_pEditMenu = menu; break;
        case TOP_VIEW: m_pViewMenu = menu; break;
        case TOP_ENTRY: m_pEntryMenu = menu; break;
        case TOP_DATABASE: m_pDatabaseMenu = menu; break;
        case TOP_FORMAT: m_pFormatMenu = menu; break;
        case TOP_TOOLS: m_pToolsMenu = menu; break;
        case TOP_WINDOW: m_pWindowMenu = menu; break;
        case TOP_LANGUAGE: m_pLanguageMenu = menu; break;
        case TOP_HELP: m_pHelpMenu = menu; break;
        }
    }
    // A kind the layout did not make gives null. The reader, for one, has no Export or Highlight
    // submenu, and ApplyMenuStates skips null menus.
    auto sub = [&submenus](zeSubmenu which) {
        const auto it = submenus.find(which);
        return it == submenus.end() ? nullptr : it->second;
    };
    m_pRecentMenu = sub(SUBMENU_RECENT);
    m_pSaveCopyMenu = sub(SUBMENU_SAVECOPY);
    m_pImportMenu = sub(SUBMENU_IMPORT);
    m_pExportMenu = sub(SUBMENU_EXPORT);
    m_pExportEntryMenu = sub(SUBMENU_EXPORTENTRY);
    m_pHtmlProviderMenu = sub(SUBMENU_HTMLPROVIDER);
    m_pHighlightMenu = sub(SUBMENU_HIGHLIGHT);
    m_aOpenIDs = layout.aOpenIDs;
    m_aSaveAsIDs = layout.aSaveAsIDs;
    m_aImportIDs = layout.aImportIDs;
    // The list is appended to below, so a rebuild has to start from an empty one.
    m_aExportIDs.clear();
    m_nSaveCopyItems = 0;
    for (const zsExportItem& item : layout.aExportItems)
    {
        m_aExportIDs.push_back(item.nID);
        // This count marks where the Save a copy identifiers end in the flat list; ExportItems
        // uses it to split the list again.
        m_nSaveCopyItems += item.bInSaveCopyMenu ? 1 : 0;
    }
    m_aExportEntryIDs = layout.aExportEntryIDs;
    m_mapMergeOnlyImport = layout.mapMergeOnlyImport;
    return bar;
}

void CFrameWindow::InitMenus()
{
    moLog("CFrameWindow::InitMenus");
    // The handler and the update binding are made once; without this test a second call would push
    // another handler.
    if (!m_pCommandHandler)
    {
        m_pCommandHandler = new zcMenuHelper();
        PushEventHandler(m_pCommandHandler);
        // Restore follows edits of the selected entry, which change no menu state by themselves.
        Bind(wxEVT_UPDATE_UI,
             [this](wxUpdateUIEvent& event) {
                 const zsMenuStateInputs in = FrameInputs(this, zApp()->GetDoc());
                 // When the computed states do not mention the item, it is disabled.
                 event.Enable(zEntryMenuStates(in, zThisMenuBuild()).IsEnabled(PLACE_EDIT, ID_EDIT_RESTORE).value_or(false));
             },
             ID_EDIT_RESTORE);
    }
    // The global command-ID table is searched once the frame exists (and only once).
    if (std::find(g_CommandIDTables.begin(), g_CommandIDTables.end(), &g_CommandIDTable) == g_CommandIDTables.end())
        g_CommandIDTables.push_back(&g_CommandIDTable);
    SetMenuBar(BuildMenuBar());
}

void CFrameWindow::DoneMenus()
{
    if (!m_pCommandHandler)
        return;
    // The handler must leave the frame's event chain before it is deleted, and a window must not
    // be destroyed with a pushed handler still on it.
    RemoveEventHandler(m_pCommandHandler);
    delete m_pCommandHandler;
    // A repeated call now returns at once, and InitMenus can start afresh.
    m_pCommandHandler = nullptr;
}

void CFrameWindow::RebuildMenusAndToolbars()
{
    wxMenuBar* old = GetMenuBar();
    // Detaching ends the frame's hold on the old bar without deleting it.
    DetachMenuBar();
    SetMenuBar(BuildMenuBar());
    // The old bar goes last: BuildMenuBar has by then pointed the frame's menu members at the new
    // menus.
    delete old;
    // The layout holds neither recent files nor plug-in items, so both are filled in again after
    // each rebuild.
    UpdateMRUMenu();
    UpdateToolsPluginsMenu();
    if (m_pMainToolbar)
    {
        TBDestroy();
        TBCreate();
    }
    // The new items carry only the states of the layout, so the document's states are applied once
    // everything exists.
    UpdateMenuStates(zApp()->GetDoc() != nullptr);
}

bool CFrameWindow::IsMergeOnlyImport(const std::wstring& tag) const
{
    // A tag that is not in the map, such as that of a source without import, answers false.
    const auto it = m_mapMergeOnlyImport.find(tag);
    return it != m_mapMergeOnlyImport.end() && it->second;
}

namespace
{
/// The enable-state inputs for `doc` (null: no document) with the frame's windows and selection.
zsMenuStateInputs FrameInputs(const CFrameWindow* frame, zcDocument* doc)
{
    const CSectionWindow* section = frame->GetSelectedSectionWindow();
    // Without a section window there is no selected entry either; the test also keeps the null
    // pointer from being followed.
    zsMenuStateInputs in = zReadMenuStateInputs(doc, zApp()->GetCurrentIO(), int(zGetNumWindows()),
                                                section != nullptr, section && section->GetSelectedEntry());
    // The data source's ability is not enough: the selected entry must have something to restore.
    in.bCanRestore = in.bCanRestore && section && section->CanRestoreSelectedEntry();
    return in;
}

std::vector<zsExportItem> ExportItems(const std::vector<int>& ids, size_t saveCopyItems)
{
    // The Save a copy identifiers come first; an identifier of a source listed in both submenus
    // appears once per submenu.
    std::vector<zsExportItem> items;
    // With identifiers 10, 11, 10 and a count of 2, the items are 10 and 11 for Save a copy, then
    // 10 for Export.
    for (size_t i = 0; i < ids.size(); ++i)
        items.push_back({ids[i], i < saveCopyItems});
    return items;
}
}  // namespace

void CFrameWindow::ApplyMenuStates(const zcMenuStates& states)
{
    // Gives null for the toolbar, which is handled separately, and for menus the current layout
    // lacks; the states for those are then skipped.
    auto menuOf = [this](zeMenuPlace place) -> wxMenu* {
        switch (place)
        {
        case PLACE_FILE: return m_pFileMenu;
        case PLACE_SAVECOPY: return m_pSaveCopyMenu;
        case PLACE_EXPORT: return m_pExportMenu;
        case PLACE_EDIT: return m_pEditMenu;
        case PLACE_VIEW: return m_pViewMenu;
        case PLACE_ENTRY: return m_pEntryMenu;
        case PLACE_DATABASE: return m_pDatabaseMenu;
        case PLACE_FORMAT: return m_pFormatMenu;
        case PLACE_HIGHLIGHT: return m_pHighlightMenu;
        case PLACE_TOOLS: return m_pToolsMenu;
        case PLACE_WINDOW: return m_pWindowMenu;
        case PLACE_TOOLBAR: return nullptr;
        }
        return nullptr;
    };
    for (const zsMenuState& state : states.m_aEnable)
    {
        if (state.ePlace == PLACE_TOOLBAR)
        {
            // The toolbar need not hold every tool that the states name.
            if (m_pMainToolbar && m_pMainToolbar->FindById(state.nID))
                m_pMainToolbar->EnableTool(state.nID, state.bOn);
            continue;
        }
        // wxMenu::Enable expects an identifier it contains. FindItem searches submenus too, which
        // is why Save a copy and Export, which can share identifiers, are places of their own.
        if (wxMenu* menu = menuOf(state.ePlace); menu && menu->FindItem(state.nID))
            menu->Enable(state.nID, state.bOn);
    }
    for (const zsMenuState& state : states.m_aCheck)
    {
        if (state.ePlace == PLACE_TOOLBAR)
        {
            if (m_pMainToolbar && m_pMainToolbar->FindById(state.nID))
                m_pMainToolbar->ToggleTool(state.nID, state.bOn);
            continue;
        }
        if (wxMenu* menu = menuOf(state.ePlace))
            if (wxMenuItem* item = menu->FindItem(state.nID); item && item->IsCheckable())
                item->Check(state.bOn);
    }
}

void CFrameWindow::UpdateMenuStates(bool open)
{
    // With `open` false the document counts as gone, even if the application still holds one.
    zcDocument* doc = open ? zApp()->GetDoc() : nullptr;
    zsMenuStateInputs in = FrameInputs(this, doc);
    // The caller's word overrides whatever FrameInputs worked out.
    in.bOpen = open;
    ApplyMenuStates(zDocumentMenuStates(in, m_aSaveAsIDs, ExportItems(m_aExportIDs, m_nSaveCopyItems),
                                        zThisMenuBuild()));
}

void CFrameWindow::UpdateEntryMenuStates()
{
    const zsMenuStateInputs in = FrameInputs(this, zApp()->GetDoc());
    ApplyMenuStates(zEntryMenuStates(in, zThisMenuBuild()));
}

void CFrameWindow::UpdatePrivilegeMenuStates()
{
    const zsMenuStateInputs in = FrameInputs(this, zApp()->GetDoc());
    ApplyMenuStates(zPrivilegeMenuStates(in, ExportItems(m_aExportIDs, m_nSaveCopyItems),
                                         zThisMenuBuild()));
}

void CFrameWindow::UpdateWindowMenuStates()
{
    // Only the number of windows is filled in; the other inputs keep their defaults.
    zsMenuStateInputs in;
    in.nWindows = int(zGetNumWindows());
    ApplyMenuStates(zWindowMenuStates(in));
}
