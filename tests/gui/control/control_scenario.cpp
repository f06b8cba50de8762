// The editor started for real (no user interaction) with a scenario run against its main frame and
// command controller before the unattended exit: the controller exists and is bound to the frame;
// File > New and File > Close go through the document manager; per-document properties survive
// Save and reopen; the linked-view command toggles through the controller; closing a document
// that a background reader holds waits for the reader; node and quick-settings menus built from
// their descriptions run the chosen item. Each step prints one line; the log order is checked by
// scenario.sh. With ZD_SCENARIO_POPUP set it instead runs from the event loop: it pops the
// quick-settings menu up for real (popup.sh answers it with the keyboard) and opens browser windows.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "editor/control/commandmenus.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/base/globals.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


bool DocumentHasControllers(CController* controller)
{
    CDocController* dc = g_pDoc ? controller->GetDocController(g_pDoc) : nullptr;
    return dc && dc->GetDocument() == g_pDoc && g_CheckoutControllers.Find(g_pDoc);
}

/// Closes the current document while another thread holds its read lock; the reader lets go only
/// once the deletion has said that it waits for it (or after a long safety wait, which the log
/// order then shows as a failure).
bool CloseWhileReading(CFrameWindow* frame)
{
    std::mutex mx;
    std::condition_variable cv;
    bool reading = false;
    zcDocument* doc = g_pDoc;
    std::thread reader([&] {
        zcDocumentReadLock lock(doc);
        {
            std::lock_guard<std::mutex> l(mx);
            reading = true;
        }
        cv.notify_all();
        for (int i = 0; i < 3000; ++i) {
            if (zcLog::GetRecentLines(50).find("waiting for 1 reader(s) of the document") != std::string::npos)
                break;
            // sound sleep: a bounded poll on a worker thread, which has no event loop to wait in
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        moLog("scenario: the reader releases the document");
    });
    {
        std::unique_lock<std::mutex> l(mx);
        cv.wait(l, [&] { return reading; });
    }
    moLog("scenario: close with a reader");
    const bool closed = frame->TryCloseCurrentDocument() && !g_pDoc;
    reader.join();
    return closed;
}

/// The identifier of the first item labelled `label` in the menu or its submenus; -1 when absent.
int FindItem(wxMenu* menu, const wxString& label)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetSubMenu()) {
            const int id = FindItem(item->GetSubMenu(), label);
            if (id != -1)
                return id;
        } else if (item->GetItemLabelText().EndsWith(label)) {
            return item->GetId();
        }
    }
    return -1;
}

/// Builds a menu from command nodes with a dispatcher pushed onto the frame and chooses the item
/// of that label as the user would (a menu event reaching the frame). False when it is missing.
bool ChooseFromDescription(CFrameWindow* frame, const std::vector<zsCommandNode>& nodes, const wxString& label)
{
    auto* helper = new zcMenuHelper();
    frame->PushEventHandler(helper);
    bool found = false;
    {
        wxMenu menu;
        zCreateCommandMenuItems2(&menu, nodes, helper);
        const int id = FindItem(&menu, label);
        found = id != -1;
        if (found)
            CommandFrom(frame, id);
    }
    frame->RemoveEventHandler(helper);
    delete helper;
    return found;
}

/// The quick-settings menu popped up for real (user interaction on), from the running event loop;
/// the script drives the keyboard while it is open (Up twice past "Cancel" to "All section windows
/// mode", Return).
bool RunPopup(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    const bool before = zcSettings::bAllSections;
    frame->Raise();
    std::fprintf(stderr, "popup: open\n");
    CommandFrom(frame, ID_QUICK_SETTINGS_MENU);
    zApp()->SetNoUserInteraction(true);
    return Check(zcSettings::bAllSections == !before, "the quick-settings menu pops up and the keyboard chooses an item");
}

/// Browser windows (the web view needs the running event loop): only web addresses, one window
/// per address.
bool RunBrowserWindows(CFrameWindow* frame)
{
    bool ok = true;
    const std::wstring page = L"https://zedra.example/help";
    ok &= Check(!zOpenBrowser("javascript:alert(1)") && !zOpenBrowser("file:///etc/passwd"),
                "browser windows refuse addresses that are not http or https");
    zOpenBrowser(zToUTF8(page));
    wxWindow* first = frame->GetBrowserWindow(page);
    zOpenBrowser(zToUTF8(page));
    wxWindow* second = frame->GetBrowserWindow(page);
    wxTheApp->ProcessIdle();
    int open = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel() == wxString(page) && w->IsShown())
            ++open;
    ok &= Check(first && second && first != second && open == 1,
                "opening the same address twice leaves one browser window, the newer one");
    frame->CloseBrowserWindows();

    return ok;
}

bool RunScenario(CFrameWindow* frame)
{
    bool ok = true;
    CController* controller = zGetController();
    ok &= Check(controller && controller->GetFrame() == static_cast<zcControllerFrame*>(frame) &&
                    zcInterfaceRegistry::FindNamedInterface("controller"),
                "the editor starts with the controller bound to its frame");
    if (!ok)
        return false;

    const size_t checkoutsBefore = g_CheckoutControllers.Size();
    moLog("scenario: File > New");
    CommandFrom(frame, ID_FILE_NEW);
    ok &= Check(g_pDoc && DocumentHasControllers(controller),
                "File > New gives the document its per-document and check-out controllers");

    const bool linked = g_bLinkedViewTE;
    CommandFrom(frame, ID_VIEW_LINKEDVIEW_TE);
    wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(ID_VIEW_LINKEDVIEW_TE) : nullptr;
    ok &= Check(g_bLinkedViewTE == !linked && (!item || !item->IsCheckable() || item->IsChecked() == g_bLinkedViewTE),
                "View > linked view toggles through the controller and its check mark follows");
    CommandFrom(frame, ID_VIEW_LINKEDVIEW_TE);

    const fs::path work = fs::temp_directory_path() / ("zd_control_scenario_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path file = work / "props.zddict";
    if (g_pDoc) {
        g_pDoc->GetProperties()->SetBool(L"References", L"AllowRefsToAllNodeTypes", true);
        g_pDoc->GetProperties()->SetString(L"UserInterface", L"AutoNewEditControls", L"Sense/Definition");
    }
    ok &= Check(frame->DoSaveAs(file.wstring()), "save the new document");

    moLog("scenario: File > Close");
    CommandFrom(frame, ID_FILE_CLOSE);
    ok &= Check(!g_pDoc && g_CheckoutControllers.Size() == checkoutsBefore,
                "File > Close drops the document and its check-out controller");

    ok &= Check(frame->OpenDocument(file.wstring(), false, true) && DocumentHasControllers(controller),
                "reopening gives the document its controllers again");
    zcProperties* props = g_pDoc ? g_pDoc->GetProperties() : nullptr;
    ok &= Check(props && props->GetBool(L"References", L"AllowRefsToAllNodeTypes", false) &&
                    !props->GetBool(L"References", L"AllowRefsToAllSections", true) &&
                    props->GetString(L"UserInterface", L"AutoNewEditControls", L"") == L"Sense/Definition",
                "per-document properties survive Save and reopen");

    // The node commands of the dictionary's first section, built from their description.
    zcNode* section = g_pDoc && g_pDoc->GetDictionary() ? g_pDoc->GetDictionary()->GetLanguage(0) : nullptr;
    std::vector<zsCommandNode> nodeCommands;
    zGenerateCommandsNode(section, nodeCommands);
    moLog("scenario: node menu");
    ok &= Check(section && nodeCommands.size() == 5 && ChooseFromDescription(frame, nodeCommands, "Node Info") &&
                    zcLog::GetRecentLines(40).find("ID: " + std::to_string(section->GetID())) != std::string::npos,
                "a node menu built from its description runs Node Info for its node");
    wxString copied;
    if (section && ChooseFromDescription(frame, nodeCommands, "Copy to Clipboard: Generate XML") &&
        wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
    }
    ok &= Check(section && copied.ToStdWstring() == section->GenerateXML(true, false),
                "the node menu's XML copy puts the section's XML on the clipboard");

    // The quick-settings menu from its description: an item chosen runs its command.
    const bool allSections = zcSettings::bAllSections;
    ok &= Check(ChooseFromDescription(frame, zBuildHamburgerMenuNodes(controller), "All section windows mode") &&
                    zcSettings::bAllSections == !allSections,
                "the quick-settings menu built from its description toggles the all-sections mode");
    zcSettings::bAllSections = allSections;
    // Through the frame's command in an unattended run: the menu is built and not shown.
    CommandFrom(frame, ID_QUICK_SETTINGS_MENU);
    ok &= Check(zcLog::GetRecentLines(20).find("HAMBURGERMENU") != std::string::npos,
                "the quick-settings command reaches the controller's menu");

    ok &= Check(CloseWhileReading(frame), "closing waits for a background reader, then closes");
    fs::remove_all(work);
    return Check(ok, "the scenario ran to its end");
}

/// The editor's application object with the scenario after start-up.
class CControlScenarioApp : public CScenarioApp
{
    void Started() override
    {
        if (std::getenv("ZD_SCENARIO_POPUP")) {
            // Run without --autoexit: the menu opens once the event loop runs, then the window closes.
            CallAfter([this] {
                m_nStatus = GetFrame() && RunPopup(GetFrame()) && RunBrowserWindows(GetFrame()) ? 0 : 1;
                CloseFrame();
            });
            return;
        }
        m_nStatus = GetFrame() && RunScenario(GetFrame()) ? 0 : 1;
    }
    int ExitStatus(int) override { return m_nStatus; }
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CControlScenarioApp)
