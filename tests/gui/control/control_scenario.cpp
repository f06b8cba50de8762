// The editor started for real (no user interaction) with a scenario run against its main frame and
// command controller before the unattended exit: the controller exists and is bound to the frame;
// File > New and File > Close go through the document manager; per-document properties survive
// Save and reopen; the linked-view command toggles through the controller; closing a document
// that a background reader holds waits for the reader. Each step prints one line; the log order
// is checked by scenario.sh.
#include <wx/app.h>
#include <wx/menu.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/scriptbindinghook.h"
#include "editor/shell/zedraapp_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"
#include "scripting/app/zedrapackage_ui.h"

namespace fs = std::filesystem;

namespace {

bool Check(bool ok, const char* step)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", step);
    return ok;
}

bool Command(CFrameWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    return frame->ProcessWindowEvent(event);
}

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
    Command(frame, ID_FILE_NEW);
    ok &= Check(g_pDoc && DocumentHasControllers(controller),
                "File > New gives the document its per-document and check-out controllers");

    const bool linked = g_bLinkedViewTE;
    Command(frame, ID_VIEW_LINKEDVIEW_TE);
    wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(ID_VIEW_LINKEDVIEW_TE) : nullptr;
    ok &= Check(g_bLinkedViewTE == !linked && (!item || !item->IsCheckable() || item->IsChecked() == g_bLinkedViewTE),
                "View > linked view toggles through the controller and its check mark follows");
    Command(frame, ID_VIEW_LINKEDVIEW_TE);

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
    Command(frame, ID_FILE_CLOSE);
    ok &= Check(!g_pDoc && g_CheckoutControllers.Size() == checkoutsBefore,
                "File > Close drops the document and its check-out controller");

    ok &= Check(frame->OpenDocument(file.wstring(), false, true) && DocumentHasControllers(controller),
                "reopening gives the document its controllers again");
    zcProperties* props = g_pDoc ? g_pDoc->GetProperties() : nullptr;
    ok &= Check(props && props->GetBool(L"References", L"AllowRefsToAllNodeTypes", false) &&
                    !props->GetBool(L"References", L"AllowRefsToAllSections", true) &&
                    props->GetString(L"UserInterface", L"AutoNewEditControls", L"") == L"Sense/Definition",
                "per-document properties survive Save and reopen");

    ok &= Check(CloseWhileReading(frame), "closing waits for a background reader, then closes");
    fs::remove_all(work);
    return Check(ok, "the scenario ran to its end");
}

/// The editor's application object with the scenario after start-up.
class CControlScenarioApp : public ZedraApp
{
public:
    bool OnInit() override
    {
        zSetScriptBindingRegistrar(&zRegisterLuaBindings);
        if (!ZedraApp::OnInit())
            return false;
        m_nStatus = GetFrame() && RunScenario(GetFrame()) ? 0 : 1;
        return true;
    }
    int OnRun() override
    {
        ZedraApp::OnRun();
        return m_nStatus;
    }

private:
    int m_nStatus = 1;
};

wxAppConsole* CreateScenarioApp()
{
    return new CControlScenarioApp;
}

wxAppInitializer g_ScenarioInitializer(CreateScenarioApp);

}  // namespace

ZedraApp& wxGetApp()
{
    return *static_cast<ZedraApp*>(wxApp::GetInstance());
}

wxIMPLEMENT_WXWIN_MAIN
