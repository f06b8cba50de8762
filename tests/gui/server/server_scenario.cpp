// The program's server started and stopped through the real menus: the hamburger menu is opened
// and its "[Advanced] Integrated Server" > "Start server" item clicked with the pointer; the
// settings dialog that follows is answered from outside (server.sh), which then queries the
// running server with curl; a stop file from the script lets the scenario open the menu bar's
// Tools menu and click "Stop zdServer". The stop comes while a request never ends: a worker
// thread keeps the document's write lock, and an "EntryList" waits for it inside its handler (the
// server log names the call). The stop returns all the same, the Tools menu opens again with a
// click, and the waiting request is abandoned (its connection closed, no answer).
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Shared/folders/appfolders.h"
#include "Shared/http/http.h"
#include "editor/control/controller.h"
#include "editor/server/serverstart.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace {
using namespace zdgui;

// The toolkit's calls that place a menu item on the screen, looked up at run time (the check
// builds against the wx headers only).
struct GtkRect
{
    int x, y, width, height;
};
using fnAllocation = void (*)(GtkWidget*, GtkRect*);
using fnWindow = void* (*)(GtkWidget*);
using fnOrigin = int (*)(void*, int*, int*);
using fnMapped = int (*)(GtkWidget*);

bool Mapped(GtkWidget* widget)
{
    static auto mapped = reinterpret_cast<fnMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    return widget && mapped && mapped(widget);
}

/// The middle of a shown menu item (or menu-bar title) on the screen; (-1, -1) when unknown.
wxPoint CentreOf(GtkWidget* widget)
{
    static auto allocation = reinterpret_cast<fnAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static auto window = reinterpret_cast<fnWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto origin = reinterpret_cast<fnOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    if (!widget || !allocation || !window || !origin || !Mapped(widget))
        return {-1, -1};
    GtkRect r{};
    allocation(widget, &r);
    void* gdk = window(widget);
    int x = 0, y = 0;
    if (!gdk || r.width <= 0 || r.height <= 0)
        return {-1, -1};
    origin(gdk, &x, &y);
    return {x + r.x + r.width / 2, y + r.y + r.height / 2};
}

/// The item of `menu` whose label is `label`, or that state marks in brackets or a number put in
/// front of ("[OFF] Start server", "2. Stop zdServer"), or that starts with it (a submenu's title
/// with a suffix).
wxMenuItem* ItemLabelled(wxMenu* menu, const wxString& label)
{
    for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
        if (!item->IsSeparator()) {
            wxString text = wxMenuItem::GetLabelText(item->GetItemLabel());
            text.Trim().Trim(false);
            if (text == label || text.StartsWith(label) || (text.StartsWith("[") && text.EndsWith("] " + label)) ||
                (wxIsdigit(text[0]) && text.EndsWith(". " + label)))
                return item;
        }
    return nullptr;
}

/// Clicks the shown item with the pointer; false when it is not on screen.
bool ClickItem(wxMenuItem* item)
{
    const wxPoint at = item ? CentreOf(item->GetMenuItem()) : wxPoint(-1, -1);
    if (at.x < 0)
        return false;
    ClickAt(at);
    return true;
}

/// The calls of `method` the server log names so far.
int LoggedCalls(const std::string& method)
{
    std::ifstream log(zToUTF8(zGetLogsFolder(L"Server")) + "/ServerLog.log");
    int n = 0;
    for (std::string line; std::getline(log, line);)
        n += line.find("METHOD:" + method) != std::string::npos &&
             line.compare(line.size() - method.size(), method.size(), method) == 0;
    return n;
}

/// A worker thread that keeps the document's write lock until Release: readers wait for it.
class CStuckWriter
{
public:
    explicit CStuckWriter(zcDocument* doc)
        : m_Thread([this, doc] {
              zcDocumentWriteLock lock(doc);
              m_bHeld = true;
              std::unique_lock guard(m_Mutex);
              m_Cond.wait(guard, [this] { return m_bRelease; });
          })
    {
    }
    ~CStuckWriter() { Release(); }
    bool Held() const { return m_bHeld; }
    void Release()
    {
        {
            std::lock_guard guard(m_Mutex);
            m_bRelease = true;
        }
        m_Cond.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    std::atomic<bool> m_bHeld{false};
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bRelease = false;
    std::thread m_Thread;
};

/// One request on its own thread; Done once it came back, with what it got.
class CRequest
{
public:
    explicit CRequest(const std::string& url)
        : m_Thread([this, url] {
              m_sAnswer = zPostURL(url, "{}", {"Content-Type: application/json"}, 1 << 24, 10, {}, &m_nResult);
              m_bDone = true;
          })
    {
    }
    ~CRequest()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    bool Done() const { return m_bDone; }
    /// Whether an answer came (libcurl's success and a body).
    bool Answered() const { return m_bDone && m_nResult == 0 && !m_sAnswer.empty(); }

private:
    std::atomic<bool> m_bDone{false};
    int m_nResult = -1;
    std::string m_sAnswer;
    std::thread m_Thread;
};

/// Opens the menu by clicks on its title (a click the menu did not take is given again).
bool OpenByClick(wxMenu* menu)
{
    const wxPoint title = menu ? CentreOf(menu->m_owner) : wxPoint(-1, -1);
    bool open = false;
    for (int i = 0; title.x >= 0 && i < 5 && !open; ++i) {
        ClickAt(title);
        open = SettleUntil([menu] { return Mapped(menu->m_menu); }, 100);
    }
    return open;
}

class CServerScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_pWatch = std::make_unique<CMenuWatch>();
        CallAfter([this] { StartStep(); });
    }

    CFrameWindow* Frame() const { return dynamic_cast<CFrameWindow*>(GetTopWindow()); }

    void StartStep()
    {
        const int port = std::stoi("0" + Env("ZD_SERVER_PORT"));
        Check(g_pDoc != nullptr && port > 0, "the sample is open and the script gave a port");
        Check(!zServerRunning() && GetZDServerStatus().empty(), "no server runs at start");
        std::fprintf(stderr, "DIALOG: the server settings open\n");
        std::fflush(stderr);
        bool submenu = false, start = false;
        const bool opened = WithMenu(
            [] {
                if (CController* controller = zGetController())
                    controller->PopupHamburgerMenu();
            },
            [&](wxMenu* top) {
                // A click on the submenu's title opens it; then its item is clicked.
                // The menu ignores a release that follows its opening too closely, so a click
                // the menu did not take is given again (a few times at most).
                wxMenuItem* title = ItemLabelled(top, "[Advanced] Integrated Server");
                wxMenu* sub = title ? title->GetSubMenu() : nullptr;
                const wxPoint at = title ? CentreOf(title->GetMenuItem()) : wxPoint(-1, -1);
                std::fprintf(stderr, "INFO: server submenu %s at %d,%d\n", sub ? "found" : "missing", at.x, at.y);
                for (int i = 0; sub && i < 5 && !submenu; ++i)
                    submenu = ClickItem(title) && SettleUntil([sub] { return Mapped(sub->m_menu); }, 100);
                std::fprintf(stderr, "INFO: server submenu %s\n", submenu ? "open" : "not open");
                for (int i = 0; submenu && i < 5 && !zServerRunning() && Mapped(sub->m_menu); ++i) {
                    Settle(20);
                    wxMenuItem* item = ItemLabelled(sub, "Start server");
                    const wxPoint p = item ? CentreOf(item->GetMenuItem()) : wxPoint(-1, -1);
                    std::fprintf(stderr, "INFO: Start server at %d,%d\n", p.x, p.y);
                    start = ClickItem(item) || start;
                }
            });
        Check(opened && submenu, "the hamburger menu opened and its server submenu opened by a click");
        Check(start, "Start server was clicked");
        // The settings dialog was answered from outside while the click was handled.
        Check(SettleUntil([] { return zServerRunning(); }, 500), "Start server started the server");
        Check(zServerPort() == port, "the server listens on the port set on the command line");
        Check(GetZDServerStatus() == L"Server Running (Port " + std::to_wstring(port) + L")",
              "the status bar text names the port");
        Check(ShotOfDisplay(Frame(), wxString(Env("ZD_SERVER_SHOTS")), "server-running.png"),
              "the running server's screenshot was taken");
        std::printf("server: running on port %d\n", zServerPort());
        std::fflush(stdout);
        // server.sh queries the server, then creates the stop file.
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!std::filesystem::exists(Env("ZD_SERVER_STOPFILE")))
                return;
            m_Timer.Stop();
            CallAfter([this] { StopStep(); });
        });
        m_Timer.Start(100);
    }

    void StopStep()
    {
        CFrameWindow* frame = Frame();
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        const int index = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
        wxMenu* tools = index != wxNOT_FOUND ? bar->GetMenu(static_cast<size_t>(index)) : nullptr;
        Check(tools != nullptr, "the menu bar has a Tools menu");
        // A request that does not end: "EntryList" waits in its handler for a writer that keeps
        // the document.
        if (!zIsCURLInitialized())
            CURLInit();
        CStuckWriter writer(g_pDoc);
        Check(SettleUntil([&writer] { return writer.Held(); }), "a worker thread holds the document's write lock");
        const int before = LoggedCalls("EntryList");
        CRequest request("http://127.0.0.1:" + std::to_string(zServerPort()) + "/jsonrpc/EntryList/");
        Check(SettleUntil([before] { return LoggedCalls("EntryList") > before; }),
              "the EntryList request runs in its handler (the server log names it)");
        Check(!request.Done(), "the request waits for the writer");
        if (tools) {
            Check(CentreOf(tools->m_owner).x >= 0, "the Tools menu's title is on screen");
            const bool open = OpenByClick(tools);
            Check(open, "a click opened the Tools menu");
            bool clicked = false;
            for (int i = 0; open && i < 5 && zServerRunning() && Mapped(tools->m_menu); ++i) {
                Settle(20);
                clicked = ClickItem(ItemLabelled(tools, "Stop zdServer")) || clicked;
                SettleUntil([] { return !zServerRunning(); }, 100);
            }
            Check(clicked, "Tools > Stop zdServer was clicked");
        }
        Check(SettleUntil([] { return !zServerRunning(); }, 500), "Stop zdServer stopped the server");
        Check(GetZDServerStatus().empty(), "the status bar text is gone");
        // The stop came back while the request still waits: the menu answers again.
        Check(!request.Done() || !request.Answered(), "the request still running at the stop got no answer");
        if (tools) {
            Check(OpenByClick(tools), "the Tools menu opens again after the stop");
            Check(ItemLabelled(tools, "Start zdServer") != nullptr, "the reopened Tools menu lists Start zdServer");
            bool closed = false;
            for (int i = 0; i < 5 && !closed; ++i) {
                Key(WXK_ESCAPE);
                closed = SettleUntil([tools] { return !Mapped(tools->m_menu); }, 100);
            }
            Check(closed, "Escape closes it");
        }
        writer.Release();
        Check(SettleUntil([&request] { return request.Done(); }), "the abandoned request ends once the writer is done");
        Check(!request.Answered(), "the abandoned request's connection was closed without an answer");
        std::printf("server: stopped\n");
        std::fflush(stdout);
        m_pWatch.reset();
        CloseFrame();
    }

    std::unique_ptr<CMenuWatch> m_pWatch;
    wxTimer m_Timer;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CServerScenarioApp)
