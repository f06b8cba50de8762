// The frame's Tools menu: replace-as-you-type switch and help page, the tool plug-in items, and
// the commands whose windows the program does not have yet.
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>

#include "Shared/fonts/fontcheck.h"
#include "Shared/menus/menuimage.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/subtreeforms.h"
#include "editor/database/dbadmin_ui.h"
#include "editor/settings/optionsdialog_ui.h"
#include "editor/settings/optionsedit.h"
#include "editor/shell/currentdoc.h"
#include "quendle/model/checkout.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/runtime/appcontext.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/wordwindowhook_ui.h"
#include "platform/configstore.h"
#include "Shared/options/options.h"
#include <wx/config.h>
#include <wx/toolbar.h>
#include "editor/shell/helplinks.h"
#include "Shared/about/help_ui.h"
#include "Shared/characters/charhelper_ui.h"
#include "editor/shell/uilanguage.h"
#include "editor/shell/mainmenu_ui.h"
#include "editor/shell/toolsmenu.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

/// A tool item's icon: a shipped image name through the image table as every menu image, any
/// other file when it decodes as PNG with a positive width. Invalid, with one log line, when the
/// file is missing, unreadable or not a PNG.
wxBitmap ToolIcon(const std::wstring& path)
{
    zcDebugInfo scope("ToolIcon");
    if (path.empty())
        return wxBitmap();
    wxBitmap bitmap;
    if (zFindImageSource(path)) {
        bitmap = zLoadNamedImage(path, 16);
    } else if (zFileExists(path)) {
        // LoadFile can only decode PNG once a handler for it is registered. The check keeps a
        // second one from being added, and wxImage owns the handler afterwards.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Silences the toolkit's own load errors until the end of this block, so a bad file leaves
        // just the log line below.
        wxLogNull quiet;
        wxImage image;
        if (image.LoadFile(wxString(path), wxBITMAP_TYPE_PNG) && image.IsOk() && image.GetWidth() > 0)
            bitmap = wxBitmap(image);
    }
    if (!bitmap.IsOk() || bitmap.GetWidth() <= 0) {
        moLog(L"Tools menu: no icon from %ls (missing, unreadable or not a PNG image)", path.c_str());
        return wxBitmap();
    }
    return bitmap;
}

}  // namespace

void CFrameWindow::OnToolsAdministration(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsAdministration");
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    if (!doc)
        return;
    // One window per frame, made on first use; another document needs a new one.
    auto* admin = static_cast<CDlgAdmin*>(m_pAdminDialog);
    // The dialog is tied to the document it was made for. The old window's destroy event may
    // arrive after the new one is stored; the pointer comparison in its handler then keeps the new
    // pointer from being cleared.
    if (admin && admin->GetDocument() != doc) {
        admin->Destroy();
        admin = nullptr;
    }
    if (!admin) {
        CDlgAdmin::Hooks hooks;
        hooks.refreshAll = [] { zRefreshAllWindows(); };
        hooks.filterNodeID = [this](moID id) {
            std::vector<CSectionWindow*> windows;
            if (CController* controller = zGetController())
                controller->GetAllSectionWindows(windows);
            // Each section window that can take filters gets a filter object of its own, because
            // ownership passes to the window.
            for (CSectionWindow* window : windows)
                if (auto* target = dynamic_cast<zcSectionFilterTarget*>(window))
                    target->AddTemporaryUserFilter(std::make_unique<zcFilterNodeID>(id));
        };
        admin = new CDlgAdmin(this, doc, std::move(hooks));
        m_pAdminDialog = admin;
        admin->Bind(wxEVT_DESTROY, [this, admin](wxWindowDestroyEvent& event) {
            event.Skip();
            // Destroy events of child controls travel up to the dialog as well, so the handler
            // checks that the dialog itself is going. Clearing the member lets the next command
            // make a new window instead of raising a dead one.
            if (event.GetWindow() == admin && m_pAdminDialog == admin)
                m_pAdminDialog = nullptr;
        });
    }
    admin->Show();
    admin->Raise();
}

void CFrameWindow::OnToolsCharacterInformation(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsCharacterInformation");
    if (CController* controller = zGetController())
        controller->OpenCharacterTool(L"");
}

void CFrameWindow::OpenCharacterTool(const std::wstring& text, int width, int height)
{
    // A new helper replaces an earlier one.
    if (m_pCharacterTool)
        m_pCharacterTool->Destroy();
    // Stored at once, so the destroy handler of a replaced helper no longer matches
    // m_pCharacterTool and leaves the new pointer alone.
    auto* helper = new CDlgCharacterHelper(this, -1, -1, width, height, text);
    m_pCharacterTool = helper;
    helper->Bind(wxEVT_DESTROY, [this, helper](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() == helper && m_pCharacterTool == helper)
            m_pCharacterTool = nullptr;
    });
    helper->Show();
}

void CFrameWindow::OnToolsMSWordIntegration(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsMSWordIntegration");
    ToggleWordIntegration();
}

// Closes the panel if it is open, otherwise creates it through the installed hook, or says that
// the feature is not available. The stored preference follows the first two cases and is left as
// it was in the third.
void CFrameWindow::ToggleWordIntegration()
{
    zcDebugInfo scope("ToggleWord");
    zLogUsage("cmd,CFrameWindow::ToggleWordIntegration");
    const zsWordWindowHooks& hooks = zGetWordWindowHooks();
    if (m_pWordPanel) {
        zGetOptions()->SetBool(ZD_WORD_PREFERENCE_GROUP, ZD_WORD_PREFERENCE_KEY, false);
        wxWindow* window = m_pWordPanel;
        // Cleared before the window is destroyed, so nothing that runs meanwhile can reach the
        // dying panel through the member.
        m_pWordPanel = nullptr;
        window->Destroy();
    } else if (!hooks.pfnCreate) {
        SayNotAvailable(wxT("Word-processor integration"));
    } else {
        zGetOptions()->SetBool(ZD_WORD_PREFERENCE_GROUP, ZD_WORD_PREFERENCE_KEY, true);
        m_pWordPanel = hooks.pfnCreate(this);
    }
    if (g_pConfig)
        g_pConfig->Flush();
    // A click on a check item flips its mark by itself. Setting the mark from the panel pointer
    // puts it right again when no panel came up, and also covers calls that did not come from the
    // menu.
    if (m_pToolsMenu && m_pToolsMenu->FindItem(ID_TOOLS_WORD_INTEGRATION))
        m_pToolsMenu->Check(ID_TOOLS_WORD_INTEGRATION, m_pWordPanel != nullptr);
    if (wxToolBar* bar = GetToolBar(); bar && bar->FindById(ID_TOOLS_WORD_INTEGRATION))
        bar->ToggleTool(ID_TOOLS_WORD_INTEGRATION, m_pWordPanel != nullptr);
}

// Brings the panel back when the stored preference says it was on. Unlike the toggle it neither
// writes the preference nor shows a message when no creator is installed.
void CFrameWindow::StartWordIntegration()
{
    const zsWordWindowHooks& hooks = zGetWordWindowHooks();
    if (m_pWordPanel || !hooks.pfnCreate ||
        !zGetOptions()->GetBool(ZD_WORD_PREFERENCE_GROUP, ZD_WORD_PREFERENCE_KEY, false))
        return;
    m_pWordPanel = hooks.pfnCreate(this);
    if (m_pToolsMenu && m_pToolsMenu->FindItem(ID_TOOLS_WORD_INTEGRATION))
        m_pToolsMenu->Check(ID_TOOLS_WORD_INTEGRATION, m_pWordPanel != nullptr);
}

bool CFrameWindow::WordCommand(const std::string& sub, const std::vector<std::wstring>& args)
{
    moLog("CFrameWindow::WordCommand(%s)", sub.c_str());
    const zsWordWindowHooks& hooks = zGetWordWindowHooks();
    // Without an open panel, or without a command hook, the base class answers the command.
    if (!m_pWordPanel || !hooks.pfnCommand)
        return zcControllerFrame::WordCommand(sub, args);
    return hooks.pfnCommand(m_pWordPanel, sub, args);
}

void CFrameWindow::OnToolsOptions(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsOptions");
    wxDialog* dialog = zCreateOptionsDialog(this, [this](bool newCatalogue) { OpenLocalisationEditor(newCatalogue); });
    // Edits are applied on OK only; after any other result the dialog just goes.
    if (dialog->ShowModal() == wxID_OK) {
        zApplyOptionsEdit(this);
        if (g_pDoc)
            if (zcCheckoutController* checkout = g_CheckoutControllers.Find(g_pDoc))
                checkout->SetAutoCheckout(g_Options.m_bAutoCheckout);
    }
    // ShowModal leaves the dialog alive, so it has to be destroyed here on either result.
    dialog->Destroy();
}

void CFrameWindow::OnToolsPlugin(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnToolsPlugin");
    zGUID guid;
    // The item's id gives its position: ID_TOOLS_PLUGIN_FIRST + 2 is the third plug-in shown. This
    // relies on the menu being rebuilt whenever a plug-in comes or goes, which the frame's event
    // handlers do. A null registry finds nothing, so the calls below are not reached with one.
    if (!zFindToolPluginAt(g_pPluginRegistry, event.GetId() - ID_TOOLS_PLUGIN_FIRST, guid))
        return;
    zsPlugin plugin;
    g_pPluginRegistry->FindPlugin(guid, plugin);
    // Names the plug-in in the debug context for as long as it runs.
    zcDebugContext context(L"Plugin(" + plugin.sName + L")");
    moLog(L"OnToolsPlugin: Invoking plugin %ls", plugin.sName.c_str());
    g_pPluginRegistry->InvokePlugin(guid, nullptr);
}

void CFrameWindow::OnToolsToggleRAYT(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsToggleRAYT");
    g_Options.m_bEnableRAYT = !g_Options.m_bEnableRAYT;
    if (m_pToolsMenu && m_pToolsMenu->FindItem(ID_TOOLS_RAYT))
        m_pToolsMenu->Check(ID_TOOLS_RAYT, g_Options.m_bEnableRAYT);
    SaveOptions();
}

void CFrameWindow::OnToolsShowRAYTHelp(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsShowRAYTHelp");
    auto* help = static_cast<CDlgHelp*>(NewHelpWindow(g_LocEngine.FindTranslation("RAYT_HELP_TITLE")));
    const std::wstring fonts = zRAYTHelpFontList(moFontExists(L"Arial Unicode MS"));
    // Provider kind 0 is the toolkit's own HTML view, for which the page leaves out its print
    // hint.
    const bool toolkitView = zReadMenuLayoutInputs(this).nHtmlProviderKind == 0;
    help->SetHtml(zBuildRAYTHelpPage(zLocalisedAppName(g_LocEngine), fonts, toolkitView,
                                     g_Options.m_aRAYT));
}

// Rebuilds the plug-in block of the menu: takes out the items and the separator of the last build,
// then inserts the current ones at the same place. Safe to repeat, since m_aToolPluginIDs records
// what the last build added.
void CFrameWindow::UpdateToolsPluginsMenu()
{
    zcDebugInfo scope("CFrameWindow::UpdateToolsPluginsMenu");
    if (!m_pToolsMenu)
        return;
    // The plug-in block starts after nine fixed entries, at positions 0 to 8. Adding or removing a
    // fixed entry above it means changing this number.
    const size_t kFirst = 9;
    if (!m_aToolPluginIDs.empty())
    {
        for (int id : m_aToolPluginIDs)
            if (wxMenuItem* item = m_pToolsMenu->FindChildItem(id))
                m_pToolsMenu->Destroy(item);
        m_aToolPluginIDs.clear();
        // With the plug-in items gone, the separator that followed them has moved up. Three items
        // at 9 to 11 had it at 12; now it is at 9. It is looked for only when the last build added
        // items, so a fixed separator there is left alone otherwise.
        if (m_pToolsMenu->GetMenuItemCount() > kFirst)
            if (wxMenuItem* sep = m_pToolsMenu->FindItemByPosition(kFirst); sep && sep->IsSeparator())
                m_pToolsMenu->Destroy(sep);
    }
    // Inserting beyond the end of a menu fails, so a menu shorter than the fixed part gets no
    // plug-ins. Exactly nine entries is fine: the first insert then appends.
    if (m_pToolsMenu->GetMenuItemCount() < kFirst)
        return;
    size_t pos = kFirst;
    for (const zsToolPluginItem& item : zBuildToolPluginItems(g_pPluginRegistry))
    {
        auto* menuItem = new wxMenuItem(m_pToolsMenu, item.nID, item.sLabel, item.sHelp);
        // The bitmap is set before the item is inserted, as some ports of the toolkit need it that
        // way. A tool without a usable icon still gets its item.
        if (const wxBitmap icon = ToolIcon(item.sIconPath); icon.IsOk())
            menuItem->SetBitmap(icon);
        m_pToolsMenu->Insert(pos++, menuItem);
        m_aToolPluginIDs.push_back(item.nID);
    }
    // pos now stands just past the last item, so the separator closes the block. Without plug-ins
    // no separator is added.
    if (!m_aToolPluginIDs.empty())
        m_pToolsMenu->InsertSeparator(pos);
}
