// The controller's display switches, the tool items' icons and the preview's developer tools in
// the real editor on the sample (switches.sh runs it and looks for the inspector's window):
// - "ADMIN: Show Debug Info" chosen with the keyboard in the preview's configuration menu shows
//   the debug lines in the preview at once, and chosen again hides them (screenshots);
// - a tool item whose function has an icon in the tools' icon map shows it in the Tools menu
//   (screenshot of the open menu), one whose file is missing or not a PNG shows none;
// - "Preview Area dev tools" of the quick-settings menu tells the user why not for a document that
//   is not trusted and opens the inspector for a trusted one.
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/plugins/plugins.h"
#include "editor/control/commandmenus.h"
#include "editor/control/controller.h"
#include "editor/preview/configmenu.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolsmenu.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// Answers every dialog (the program's message boxes) with OK and keeps its texts.
class CMessageRecorder : public wxModalDialogHook
{
public:
    std::vector<std::string> m_aMessages;

protected:
    int Enter(wxDialog* dialog) override
    {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            text += " | " + box->GetMessage();
        for (wxWindow* child : dialog->GetChildren())
            if (wxDynamicCast(child, wxStaticText))
                text += " | " + child->GetLabel();
        m_aMessages.push_back(text.utf8_str().data());
        std::fprintf(stderr, "NOTE: dialog answered: %s\n", m_aMessages.back().c_str());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

void ToolWithIcon() {}
void ToolIconMissing() {}
void ToolIconNotPNG() {}

/// Chooses the item of the quick-settings menu with this label as a user's choice reaches it: the
/// menu built with its dispatcher pushed onto the frame and the item's event sent to the frame.
bool ChooseQuickSetting(CFrameWindow* frame, const wxString& label)
{
    auto* helper = new zcMenuHelper();
    frame->PushEventHandler(helper);
    bool found = false;
    {
        wxMenu menu;
        zCreateCommandMenuItems2(&menu, zBuildHamburgerMenuNodes(zGetController()), helper);
        const int id = menu.FindItem(label);
        found = id != wxNOT_FOUND;
        if (found)
            CommandFrom(frame, id);
    }
    frame->RemoveEventHandler(helper);
    delete helper;
    return found;
}

/// How many times Up reaches the debug item from the bottom of the open configuration menu (the
/// menu's own description, as the window builds it for an administrator).
int UpsToDebugInfo(bool webView)
{
    zsConfigMenuState state;
    state.bAdministration = true;
    state.bWebView = webView;
    state.nNumSections = 2;
    const std::vector<zsConfigMenuItem> items = zBuildPreviewConfigMenu(state);
    int ups = 0;
    bool after = false;
    for (const zsConfigMenuItem& i : items) {
        if (i.sLabel == L"ADMIN: Show Debug Info")
            after = true;
        else if (after && i.eKind != zsConfigMenuItem::SEPARATOR)
            ++ups;
    }
    return after ? ups + 1 : -1;
}

/// Opens the preview's configuration menu and chooses "ADMIN: Show Debug Info" with the keyboard.
bool ChooseDebugInfoInConfigMenu(CSection* s)
{
    const int ups = UpsToDebugInfo(s->GetPreviewView() && s->GetPreviewView()->SupportsScripts());
    if (ups < 0)
        return false;
    const bool before = g_bShowDebugInfo;
    wxTimer choose, escape;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        for (int i = 0; i < ups; ++i)
            sim.Char(WXK_UP);
        sim.Char(WXK_RETURN);
    });
    // A menu the keys did not reach is closed all the same.
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    choose.StartOnce(1000);
    escape.StartOnce(10000);
    s->ICallMethod_Preview("config_menu", {});
    escape.Stop();
    return SettleUntil([&] { return g_bShowDebugInfo != before; }, 300);
}

bool DebugInfoSwitch(CFrameWindow* frame, const wxString& shots)
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the sample's first section has a window"))
        return false;
    s->SetSelectedEntry(nullptr, true);
    const auto shows = [&] { return s->GetPreviewPage().find("RepairDupIDsOnSave:") != std::string::npos; };
    bool ok = Check(SettleUntil([&] { return s->GetPreviewPage().find("DocumentInfo") != std::string::npos; }, 500) &&
                        !shows(),
                    "without a selected entry the preview shows the document information, no debug lines");
    zSetAdvancedAdministration(true);
    ok &= Check(ChooseDebugInfoInConfigMenu(s) && g_bShowDebugInfo,
                "\"ADMIN: Show Debug Info\" chosen in the preview's configuration menu switches debug information on");
    ok &= Check(SettleUntil(shows, 300), "the preview shows the debug lines at once");
    ShotOfDisplay(frame, shots, "debuginfo-on.png");
    ok &= Check(ChooseDebugInfoInConfigMenu(s) && !g_bShowDebugInfo, "chosen again it switches debug information off");
    ok &= Check(SettleUntil([&] { return !shows(); }, 300), "and the preview hides the debug lines at once");
    ShotOfDisplay(frame, shots, "debuginfo-off.png");
    zSetAdvancedAdministration(false);
    return ok;
}

/// The Tools menu's item whose label holds `text`; null when none does.
wxMenuItem* ToolsItem(CFrameWindow* frame, const wxString& text, int* menuIndex = nullptr)
{
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t m = 0; bar && m < bar->GetMenuCount(); ++m)
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            if (item->GetItemLabelText().Contains(text)) {
                if (menuIndex)
                    *menuIndex = static_cast<int>(m);
                return item;
            }
    return nullptr;
}

bool ToolIcons(CFrameWindow* frame, const fs::path& work, const wxString& shots)
{
    const fs::path icon = work / "toolicon.png", missing = work / "nothere.png", notPNG = work / "notpng.png";
    fs::copy_file(fs::path(g_sDataPath) / "Images" / "Menu" / "Help.png", icon, fs::copy_options::overwrite_existing);
    std::ofstream(notPNG) << "this is text, not an image";
    zSetToolIcon(&ToolWithIcon, icon.wstring());
    zSetToolIcon(&ToolIconMissing, missing.wstring());
    zSetToolIcon(&ToolIconNotPNG, notPNG.wstring());
    // Registering fires the registry's event, on which the frame rebuilds the tool items.
    const zGUID ids[] = {zRegisterToolPlugin(&ToolWithIcon, L"Tool with an icon", L"-"),
                         zRegisterToolPlugin(&ToolIconMissing, L"Tool with a missing icon", L"-"),
                         zRegisterToolPlugin(&ToolIconNotPNG, L"Tool with a text file as icon", L"-")};
    Settle();
    int menuIndex = -1;
    wxMenuItem* with = ToolsItem(frame, "Tool with an icon", &menuIndex);
    wxMenuItem* without = ToolsItem(frame, "Tool with a missing icon");
    wxMenuItem* text = ToolsItem(frame, "Tool with a text file as icon");
    bool ok = Check(with && without && text, "the three tool items are in the Tools menu");
    ok &= Check(with && with->GetBitmap().IsOk() && with->GetBitmap().GetWidth() > 0,
                "the tool whose function has an icon shows it");
    ok &= Check(without && !without->GetBitmap().IsOk(), "the tool whose icon file is missing shows none");
    ok &= Check(text && !text->GetBitmap().IsOk(), "the tool whose icon file is not a PNG shows none");
    const std::string log = zcLog::GetRecentLines(200);
    ok &= Check(log.find("no icon from " + missing.string()) != std::string::npos &&
                    log.find("no icon from " + notPNG.string()) != std::string::npos,
                "each icon left out is named in the log");

    // The open Tools menu, shot: F10 opens the first menu, Right moves along the bar.
    if (menuIndex >= 0 && !shots.empty()) {
        bool open = false;
        auto opened = [&](wxMenuEvent& e) {
            open = true;
            e.Skip();
        };
        frame->Bind(wxEVT_MENU_OPEN, opened);
        frame->Raise();
        Settle();
        wxUIActionSimulator sim;
        sim.Char(WXK_F10);
        for (int i = 0; i < menuIndex; ++i)
            sim.Char(WXK_RIGHT);
        SettleUntil([&] { return open; }, 300);
        Settle(30);
        ShotOfDisplay(nullptr, shots, "tools-menu-icons.png");
        sim.Char(WXK_ESCAPE);
        sim.Char(WXK_ESCAPE);
        Settle(20);
        frame->Unbind(wxEVT_MENU_OPEN, opened);
    }
    for (const zGUID& id : ids)
        if (g_pPluginRegistry)
            g_pPluginRegistry->UnregisterPlugin(id);
    Settle();
    ok &= Check(!ToolsItem(frame, "Tool with an icon"), "unregistered, the tool items leave the Tools menu");
    return ok;
}

bool DevTools(CFrameWindow* frame, const fs::path& work, CMessageRecorder& messages)
{
    CSection* s = Section(0);
    zcDocument* doc = s ? s->GetDocument() : nullptr;
    if (!Check(doc && zApp()->GetCurrentIO() && zDocumentScripts(doc).empty(), "the sample carries no script"))
        return false;
    const auto told = [&] {
        for (const std::string& m : messages.m_aMessages)
            if (m.find("developer tools open only") != std::string::npos)
                return true;
        return false;
    };
    bool ok = true;
    // A document with a script the user has not trusted: told why, nothing opened.
    doc->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", L"function main() return 'toolbar' end");
    ok &= Check(ChooseQuickSetting(frame, "Preview Area dev tools"), "the quick-settings menu has \"Preview Area dev tools\"");
    ok &= Check(SettleUntil(told, 300), "for a page of a document that is not trusted the user is told why");
    ok &= Check(zcLog::GetRecentLines(40).find("inspector opened") == std::string::npos, "and no inspector opens");

    // Trusted: the inspector opens (the script finds its window by name).
    zGetDocumentTrust().Trust(zApp()->GetCurrentIO()->GetDatasource(), zDocumentScriptsHash(doc));
    messages.m_aMessages.clear();
    ok &= Check(ChooseQuickSetting(frame, "Preview Area dev tools") &&
                    SettleUntil([] { return zcLog::GetRecentLines(40).find("inspector opened") != std::string::npos; },
                                300),
                "for a page of a trusted document the item opens the inspector");
    std::fprintf(stderr, "devtools: asked\n");
    const fs::path found = work / "inspector";
    ok &= Check(WaitFor([&] { return fs::exists(found); }), "the script looked for the inspector's window");
    std::string answer;
    std::ifstream(found) >> answer;
    ok &= Check(answer == "found", "the inspector's window is on the display (" + answer + ")");
    ok &= Check(!told(), "nothing was said against it");
    doc->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", L"");
    return ok;
}

class CSwitchesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string workEnv = Env("ZD_SCENARIO_WORK");
        if (!frame || !Check(!workEnv.empty(), "ZD_SCENARIO_WORK names the work folder"))
            return;
        const fs::path work = workEnv;
        const std::string shotsEnv = Env("ZD_SCREENSHOTS");
        const wxString shots = shotsEnv.empty() ? wxString((work / "shots").string()) : wxString(shotsEnv);
        const fs::path sample = work / "sample.zddict";
        fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample, fs::copy_options::overwrite_existing);
        zApp()->SetNoUserInteraction(true);
        const bool opened = frame->OpenDocument(sample.wstring(), false, true) && g_pDoc;
        zApp()->SetNoUserInteraction(false);
        if (!Check(opened, "open the sample"))
            return;
        CMessageRecorder messages;
        messages.Register();
        DebugInfoSwitch(frame, shots);
        ToolIcons(frame, work, shots);
        DevTools(frame, work, messages);
        messages.Unregister();
        zApp()->SetNoUserInteraction(true);
        Check(true, "switches done");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CSwitchesApp)
