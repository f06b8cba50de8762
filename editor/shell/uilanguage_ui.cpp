// The interface-language switch on the frame: relabels the menus item by item and the title.
#include <wx/config.h>
#include <wx/menu.h>

#include "Shared/localisation/catalogs.h"
#include "editor/preview/startpage_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/programinfo.h"
#include "editor/shell/uilanguage.h"
#include "platform/configstore.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

// An id that the menu and its submenus do not hold is passed over without a message, as is a null
// menu, so the relabelling table may name items that this frame does not have.
void CFrameWindow::SetMenuItemText(wxMenu* menu, int id, const wxString& label, const wxString& help)
{
    wxMenuItem* item = menu ? menu->FindItem(id) : nullptr;
    if (!item)
        return;
    wxString text = label;
    // A label without an accelerator keeps the one the item had, so a relabelled item still
    // answers its keyboard shortcut.
    const wxString old = item->GetItemLabel();
    // Everything from the tab on is the accelerator. With an old label of "Save\tCtrl+S", the new
    // text "Speichern" becomes "Speichern\tCtrl+S", while a new text with its own tab is used
    // unchanged.
    if (text.Find('\t') == wxNOT_FOUND && old.Find('\t') != wxNOT_FOUND)
        text += old.Mid(old.Find('\t'));
    item->SetItemLabel(text);
    item->SetHelp(help);
}

void CFrameWindow::UILangChanged()
{
    zcDebugInfo scope("UILangChanged");
    // Set before the table is built below, because the About label is made from this name.
    g_sAppName = zLocalisedAppName(g_LocEngine);
    // Maps the table's menu codes to this frame's menu pointers. A null result is allowed: the
    // title loop skips it and SetMenuItemText returns at once.
    auto menuOf = [this](zeTopMenu m) -> wxMenu* {
        switch (m)
        {
        case TOP_FILE: return m_pFileMenu;
        case TOP_EDIT: return m_pEditMenu;
        case TOP_VIEW: return m_pViewMenu;
        case TOP_ENTRY: return m_pEntryMenu;
        case TOP_DATABASE: return m_pDatabaseMenu;
        case TOP_FORMAT: return m_pFormatMenu;
        case TOP_TOOLS: return m_pToolsMenu;
        case TOP_WINDOW: return m_pWindowMenu;
        case TOP_LANGUAGE: return m_pLanguageMenu;
        case TOP_HELP: return m_pHelpMenu;
        }
        return nullptr;
    };
    // The position is found by comparing menu pointers rather than taken from the enum value, so
    // titles land on the right menu even when the bar leaves some menus out.
    if (wxMenuBar* bar = GetMenuBar())
        for (const auto& [menu, title] : zBuildTopMenuTitles(g_LocEngine, zIsReader()))
            for (size_t pos = 0; menuOf(menu) && pos < bar->GetMenuCount(); ++pos)
                if (bar->GetMenu(pos) == menuOf(menu))
                    bar->SetMenuLabel(pos, title);

    bool autoUpdate = false;
    if (g_pConfig)
        g_pConfig->Read(wxT("/Settings/AutoUpdate"), &autoUpdate, false);
    for (const zsMenuRelabel& row : zBuildMenuRelabelTable(g_LocEngine, g_sAppName, autoUpdate, zIsReader()))
        SetMenuItemText(menuOf(row.eMenu), row.nID, row.sLabel, row.sHelp);

    // The start page's texts come from the catalogue too.
    if (auto* page = dynamic_cast<CStartPage*>(m_pStartPage))
        page->RefreshAndCenter();
    UpdateTitle();
}

void CFrameWindow::OnInterfaceLanguage(wxCommandEvent& event)
{
    // An id below ID_LANGUAGE_FIRST wraps to a huge unsigned value, so the single upper-bound test
    // rejects ids on both sides of the range.
    const size_t index = (size_t)(event.GetId() - ID_LANGUAGE_FIRST);
    if (index >= g_aCatalogs.size())
        return;
    std::wstring catalog = g_aCatalogs[index];
    // English has no catalogue to load over it and is passed on as an empty name. The comparison
    // ignores case, and only the local copy is cleared, so the list entry is still there for the
    // log line.
    if (wxString(catalog).IsSameAs(wxT("English"), false))
        catalog.clear();
    if (!zSwitchInterfaceLanguage(g_LocEngine, catalog))
        moLog(L"The interface language %ls could not be loaded", g_aCatalogs[index].c_str());
}
