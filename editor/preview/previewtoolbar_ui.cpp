/*
 * Builds, updates and removes the preview toolbar from one table of tools. Creation turns each row
 * into a button with a fresh id, links that id to an interface method through the menu helper, and
 * records it under the command name. zUpdatePreviewToolbarStatus later uses the same map to find
 * the button for a reported state. The helper is pushed onto the toolbar as an event handler, so
 * removal has to take it off before the toolbar is deleted.
 */
#include "editor/preview/previewtoolbar_ui.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Shared/localisation/translate.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/options/options.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"

// An explicit 16 or 32 wins over the level. For example, setting 0 with level 1 gives
// "/Common/Icons/32", setting 0 with level 0 gives "/16", and setting 16 with level 1 still gives
// "/16".
std::wstring zPreviewToolbarIconFolder(const std::wstring& dataFolder, int iconSizeSetting, int toolbarIconLevel)
{
    const wchar_t* size = iconSizeSetting == 16 ? L"16" : iconSizeSetting == 32 ? L"32"
                                                      : (toolbarIconLevel == 1 ? L"32" : L"16");
    return dataFolder + L"/Common/Icons/" + size;
}

namespace
{
struct zsPreviewTool
{
    const char* method;
    bool bCheck;
    const char* label;     ///< a fixed label, or null: the translation of labelKey
    const char* labelKey;
    const char* icon;
    const char* help;      ///< a fixed help text, or null: the translation of helpKey
    const char* helpKey;
};

// Rows appear on the toolbar in this order. In each row exactly one of label and labelKey is set,
// and likewise one of help and helpKey, since the null one selects the other. The method string
// serves both as the interface call and as the end of the command name.
const zsPreviewTool kTools[] = {
    {"print", false, "Print Preview Area Contents", nullptr, "Print.png", "Print Preview Area contents", nullptr},
    {"toggle_multiple_style_sets_columns_view", true, "Toggle Multi-Stylesets Multi-Columns View", nullptr,
     "Columns.png", "Toggle Preview Area mode in which all style-sets are displayed at once in columns", nullptr},
    {"ToggleSelectedEntryOnly", true, nullptr, "MENU_FORMAT_PREVIEWSELECTEDONLY", "One.png", nullptr,
     "MENU_FORMAT_PREVIEWSELECTEDONLY"},
    {"ToggleNotes", true, nullptr, "SPECIALTYPES_NOTES", "Notes.png", nullptr, "EXPORT_SHOW_NOTES"},
    {"toggle_show_usernames", true, nullptr, "FORMAT_SHOW_USERNAMES", "Users.png", nullptr, "FORMAT_SHOW_USERNAMES"},
    {"toggle_show_timestamps", true, nullptr, "FORMAT_SHOW_TIMESTAMPS", "DateTime.png", nullptr,
     "EXPORT_SHOW_TIMESTAMPS"},
    {"toggle_spellchecking", true, "Toggle Spellcheck", nullptr, "Spelling.png",
     "Toggle spellchecking in Preview Area [requires appropriate spellcheckers to be installed in your user "
     "Plugins/Extensions folder]",
     nullptr},
    {"ShowDocumentInfo", false, "Show Document Info", nullptr, "DocInfo.png", "Document information and statistics",
     nullptr},
    {"config_menu", false, "Preview Config", nullptr, "PreviewConfig.png",
     "Display the Preview Area local-user-configuration menu", nullptr},
};

wxBitmap LoadImageHelper(const std::wstring& path)
{
    zcDebugInfo scope("LoadImageHelper");
    wxBitmap bitmap;
    // A missing icon yields an invalid bitmap without a load attempt, which would make the toolkit
    // log an error.
    if (wxFileName::FileExists(path))
        bitmap.LoadFile(path, wxBITMAP_TYPE_PNG);
    return bitmap;
}
} // namespace

wxToolBar* zCreatePreviewToolbar(wxWindow* parent, zcInterface* target, zcMenuHelper& handler, zPreviewToolMap& tools)
{
    zcDebugInfo scope("CSection::CreateToolbar2");
    zcLog::Log(L"CSection::CreateToolbar2");
    auto* toolbar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    const int setting = zGetOptions()->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0);
    // With level 0 only a setting of exactly 32 selects the large icons; an unset option reads as
    // 0 and gives the 16 folder.
    const std::wstring folder = zPreviewToolbarIconFolder(g_sDataPath, setting, 0);
    for (const zsPreviewTool& t : kTools) {
        const std::string command = std::string("preview_area/") + t.method;
        // The translated labels are shared with menus and may carry mnemonic or accelerator codes,
        // which a toolbar would show as plain text.
        const wxString label = t.label ? wxString(t.label) : wxStripMenuCodes(zTranslate(t.labelKey), 3);
        const wxString help = t.help ? wxString(t.help) : wxString(zTranslate(t.helpKey));
        const wxBitmap bitmap = LoadImageHelper(folder + L"/" + wxString(t.icon).ToStdWstring());
        wxToolBarToolBase* tool = t.bCheck ? toolbar->AddCheckTool(wxID_ANY, label, bitmap, wxNullBitmap, help)
                                           : toolbar->AddTool(wxID_ANY, label, bitmap, help);
        // The map key has the prefix, for example "preview_area/ToggleNotes", while the interface
        // call below takes the bare "ToggleNotes". States given to zUpdatePreviewToolbarStatus
        // must use the prefixed form.
        tools[command] = tool->GetId();
        handler.LinkIDToInterfaceCall(target, nullptr, tool->GetId(), t.method, {});
    }
    // The toolbar does not own the handler: it must outlive the toolbar or be removed first, as
    // zDeletePreviewToolbar does.
    toolbar->PushEventHandler(&handler);
    zcLog::LogStr("Toolbar2:Realize");
    // Tools added before this call become visible only through it, so it has to follow the loop.
    toolbar->Realize();
    zcLog::LogStr("Toolbar2:Addtosizer");
    if (wxSizer* sizer = parent->GetSizer())
        sizer->Insert(0, toolbar, 0, wxEXPAND | wxALL, 0);
    zcLog::LogStr("Toolbar2:Create:Done");
    return toolbar;
}

void zUpdatePreviewToolbarStatus(wxToolBar* toolbar, const zPreviewToolMap& tools,
                                 const std::map<std::string, bool>& states)
{
    if (!toolbar)
        return;
    // Commands absent from states keep their current look. ToggleTool sends no command event, so
    // showing a state does not call the interface method again.
    for (const auto& [command, on] : states) {
        auto it = tools.find(command);
        if (it != tools.end())
            toolbar->ToggleTool(it->second, on);
    }
}

// Takes the pointer by reference and nulls it, so a second call does nothing.
void zDeletePreviewToolbar(wxToolBar*& toolbar, zcMenuHelper& handler)
{
    zcDebugInfo scope("CSection::DelToolbar2");
    zcLog::Log(L"CSection::DelToolbar2");
    if (!toolbar)
        return;
    zcLog::LogStr("~Section:Toolbar2:PopEventHandler");
    // A window must not be destroyed with a pushed handler still on it. Removing it by address
    // leaves the helper itself alive for its owner.
    toolbar->RemoveEventHandler(&handler);
    zcLog::LogStr("~Section:Delete toolbar2");
    delete toolbar;
    toolbar = nullptr;
    zcLog::LogStr("~Section:Delete toolbar2 done");
}
