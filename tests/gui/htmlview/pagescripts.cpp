// What a page's own scripts can make a web view do, tried for real on a (virtual) display: a
// button calling window.open, clicked with the real pointer, and the same call from a script leave
// the program running and open nothing the user did not click; a page script that posts a
// made-up "user clicked" report and then navigates opens nothing; a link the user really clicks
// still reaches the owner. A browser window (served by a small local web server here) follows its
// links inside, loads an address written without its trailing "/" and follows redirects; its
// remote pages get no page host, reach no program link and cannot open the view's context menu. The help dialog loads another page of
// its help inside itself; every other link follows the views' rules (web addresses to the desktop's
// browser, local files elsewhere refused), and a page given as text follows no link inside.
#include "Shared/about/help_ui.h"
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/scripthost.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"

#include "quendle/base/thread.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/webpage_ui.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace zdgui;

std::vector<std::wstring> g_aOffered;
bool OwnerLinks(void*, const wchar_t* url)
{
    g_aOffered.push_back(url);
    return true;
}

const char* const kPage =
    "<html><body style='font-size:18px;margin:4px'>"
    "<div><button id='opener' onclick=\"window.open('https://example.org/popup')\">open a window</button></div>"
    "<div><button id='opener2' onclick=\"window.open('zedra://L:3/','_blank')\">open a program link</button></div>"
    "<div><a id='real' href='https://example.org/real'>a real link</a></div>"
    "<div><a id='target' target='_blank' href='https://example.org/blank'>a link to a new window</a></div>"
    "<div id='done'>ready</div>"
    "</body></html>";

bool ShowPage(CHtmlProvider* view, const std::string& page)
{
    int loaded = 0;
    const size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->SetPage8(page);
    const bool ok = WaitFor([&] { return loaded > 0; }) &&
                    WaitFor([&] { return Script(view, "String(!!document.getElementById('done'))") == "true"; });
    view->RemovePageLoadedCallback(handle);
    return ok;
}

// What the view's own context-menu script posts on a right click.
std::string ContextMenuPost()
{
    return std::string("window.webkit.messageHandlers.") + zPAGE_HOST_HANDLER +
           ".postMessage(JSON.stringify({contextmenu: true}));";
}

// The page still answers scripts: the engine and the program are alive.
bool Alive(CHtmlProvider* view)
{
    return Script(view, "String(1+1)") == "2";
}

// A web server on the loopback interface for the browser window: "/" and "/site" redirect,
// "/site/" links to "/site/next.html". One request per connection.
class LocalSite
{
public:
    LocalSite()
    {
        m_nSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_nSocket < 0 || bind(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || listen(m_nSocket, 8) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LocalSite()
    {
        m_bStop = true;
        shutdown(m_nSocket, SHUT_RDWR);
        close(m_nSocket);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    int Port() const { return m_nPort; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }

private:
    void Serve()
    {
        while (!m_bStop) {
            const int client = accept(m_nSocket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            const ssize_t got = read(client, buffer, sizeof buffer - 1);
            std::string request(buffer, got > 0 ? size_t(got) : 0);
            const size_t space = request.find(' ');
            const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
            std::string answer;
            auto page = [](const std::string& body) {
                return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body;
            };
            if (path == "/")
                answer = "HTTP/1.0 301 Moved\r\nLocation: /site\r\nContent-Length: 0\r\n\r\n";
            else if (path == "/site")
                answer = "HTTP/1.0 301 Moved\r\nLocation: /site/\r\nContent-Length: 0\r\n\r\n";
            else if (path == "/site/")
                answer = page("<html><body style='font-size:18px'><div id='done'>site</div>"
                              "<a id='next' href='/site/next.html'>next page</a></body></html>");
            else if (path == "/site/next.html")
                answer = page("<html><body><div id='arrived'>next</div></body></html>");
            else
                answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            (void)!write(client, answer.data(), answer.size());
            close(client);
        }
    }

    int m_nSocket = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

/// The help dialog follows no link inside itself except to another page of its help: a web link
/// opens in the desktop's browser, a local page outside the help's folder and any link of a page
/// given as text load nothing.
void CheckHelpLinks(wxFrame* frame)
{
    char pattern[] = "/tmp/zdhelpXXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    std::filesystem::create_directory(root / "help");
    WriteFile(root / "help" / "index.html",
              "<html><body style='font-size:18px'><div id='done'>help index</div>"
              "<p><a id='web' href='https://help.example.org/page'>on the web</a></p>"
              "<p><a id='outside' href='../outside.html'>a local page outside the help</a></p>"
              "<p><a id='inside' href='second.html'>another help page</a></p></body></html>");
    WriteFile(root / "help" / "second.html", "<html><body><div id='second'>second page</div></body></html>");
    WriteFile(root / "outside.html", "<html><body><div id='outside-page'>outside</div></body></html>");
    auto* help = new CDlgHelp(frame, L"Help", 20, 20, 600, 500);
    help->Show();
    CHtmlProvider* view = help->GetView();
    const auto showing = [&](const char* id) {
        return Script(view, wxString("String(!!document.getElementById('") + id + "'))") == "true";
    };
    help->LoadPage((root / "help" / "index.html").wstring().c_str());
    if (Check(WaitFor([&] { return showing("done"); }), "the help dialog shows its local page")) {
        CFakeOpener opener;
        Check(ClickPagePoint(view, PointOf("#web")), "the web link of the help page is clicked");
        Check(WaitFor([&] { return !opener.Opened().empty(); }, 500) &&
                  opener.Opened() == std::vector<std::string>{"https://help.example.org/page"},
              "a web link opens in the desktop's browser");
        Check(showing("done"), "and the help dialog keeps its page");
        Check(ClickPagePoint(view, PointOf("#outside")), "the link to a local page outside the help is clicked");
        Settle(50);
        Check(showing("done") && !showing("outside-page"), "a local page outside the help is not loaded");
        Check(opener.Opened().size() == 1, "nor opened elsewhere");
        Check(ClickPagePoint(view, PointOf("#inside")), "the link to another help page is clicked");
        Check(WaitFor([&] { return showing("second"); }), "another page of the help opens inside the dialog");
        Check(opener.Opened().size() == 1, "and nothing opens outside");
    }
    help->SetHtml("<html><body style='font-size:18px'><div id='done'>text page</div>"
                  "<p><a id='inside' href='file://" + (root / "help" / "second.html").string() +
                  "'>a help page</a></p></body></html>");
    if (Check(WaitFor([&] { return showing("done") && !showing("second"); }), "the dialog shows a page given as text")) {
        CFakeOpener opener;
        Check(ClickPagePoint(view, PointOf("#inside")), "its link to a local page is clicked");
        Settle(50);
        Check(showing("done") && !showing("second"), "a page given as text follows no link inside the dialog");
        Check(opener.Opened().empty(), "and its link to a local page opens nothing");
    }
    help->Destroy();
    Settle(10);
    std::filesystem::remove_all(root);
}

class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        CMenuWatch watch;
        zRegisterWebViewKind();
        zSelectedBrowserComponent = 2;
        Check(wxWebView::IsBackendAvailable(wxWebViewBackendDefault), "the web engine is available");

        auto* frame = new wxFrame(nullptr, wxID_ANY, "Page scripts", wxPoint(0, 0), wxSize(700, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        CHtmlProvider* view = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
        sizer->Add(view->GetWindow(), 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        frame->Raise();
        WaitFor([frame] { return frame->IsShownOnScreen(); });
        Check(ShowPage(view, kPage), "the page loads");

        // 1. window.open from a button the user really clicks, and from a script.
        g_aOffered.clear();
        Check(ClickPagePoint(view, PointOf("#opener")), "the window.open button is clicked");
        Settle(50);
        Check(Alive(view), "after a real click on a button calling window.open the program runs on");
        Check(g_aOffered.empty(), "a window a script asks for is not opened anywhere (nothing offered)");
        view->RunScript("window.open('https://example.org/script');", "test");
        Check(ClickPagePoint(view, PointOf("#opener2")), "the second window.open button is clicked");
        Settle(50);
        Check(Alive(view), "after window.open from a script the program runs on");
        // A new window is at most a navigation of this view under its rules: the web address is
        // refused, the program link reaches the owner as any program link of the page does.
        bool onlyProgramLink = true;
        for (const std::wstring& url : g_aOffered)
            onlyProgramLink = onlyProgramLink && url == L"zedra://L:3/";
        Check(onlyProgramLink, "script-made new windows open nothing outside the view's rules");

        // The same request from the program's own page opens the view's menu: the remote page's
        // case below would see it.
        Check(WithMenu([&] { view->RunScript(wxString::FromUTF8(ContextMenuPost()), "test"); }, [](wxMenu*) {}),
              "the program's page opens the view's context menu");

        // 2. A link the user clicks that asks for a new window is offered like any user link.
        g_aOffered.clear();
        Check(ClickPagePoint(view, PointOf("#target")), "the target=_blank link is clicked");
        WaitFor([] { return !g_aOffered.empty(); }, 500);
        Check(g_aOffered.size() == 1 && g_aOffered.front() == L"https://example.org/blank",
              "a really clicked link asking for a new window reaches the owner once");
        Check(Alive(view), "the program runs on after it");

        // 3. A page script forges the user-click report, then navigates: nothing is offered.
        g_aOffered.clear();
        view->RunScript(wxString::FromUTF8(std::string("window.webkit.messageHandlers.") + zPAGE_HOST_HANDLER +
                                           ".postMessage(JSON.stringify({userlink:'https://example.org/forged'}));"
                                           "window.webkit.messageHandlers." + zPAGE_HOST_HANDLER +
                                           ".postMessage('userlink 0000 https://example.org/forged');"
                                           "setTimeout(function(){location.href='https://example.org/forged';},50);"),
                        "test");
        Settle(100);
        Check(g_aOffered.empty(), "a forged user-click report followed by a script navigation opens nothing");
        // ... and a real click afterwards still works.
        Check(ShowPage(view, kPage), "the page loads again");
        g_aOffered.clear();
        Check(ClickPagePoint(view, PointOf("#real")), "the real link is clicked");
        WaitFor([] { return !g_aOffered.empty(); }, 500);
        Check(g_aOffered.size() == 1 && g_aOffered.front() == L"https://example.org/real",
              "a really clicked link reaches the owner");
        DeleteHTMLWindow(&view);

        // 4. A browser window: an address without its "/" and two redirects load, a link inside
        // browses inside, and the remote page gets no page host and reaches no program link.
        LocalSite site;
        if (Check(site.Port() > 0, "the local web site runs")) {
            CHtmlProvider* browser = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
            sizer->Add(browser->GetWindow(), 1, wxEXPAND);
            frame->Layout();
            browser->SetBrowserWindow(true);
            g_aOffered.clear();
            browser->LoadPage(zFromUTF8(site.Base()).c_str());
            Check(WaitFor([&] { return Script(browser, "String(!!document.getElementById('done'))") == "true"; }),
                  "an address without its trailing slash loads, through two redirects");
            Check(Script(browser, "typeof window.wxWebKitHost") == "undefined", "a remote page has no page host");
            Check(ClickPagePoint(browser, PointOf("#next")), "the link inside the site is clicked");
            Check(WaitFor([&] { return Script(browser, "String(!!document.getElementById('arrived'))") == "true"; }),
                  "a link inside a browser window browses inside it");
            browser->RunScript(wxString::FromUTF8(std::string("window.webkit.messageHandlers.") + zPAGE_HOST_HANDLER +
                                                  ".postMessage(JSON.stringify({programlink:'zedra://L:1/'}));"
                                                  "location.href='zedra://L:2/';"),
                               "test");
            Settle(50);
            Check(g_aOffered.empty(), "the remote pages reached nothing of the program (nothing offered)");
            // The context-menu request a program page's right click posts, posted by the remote
            // page's own script: no menu.
            Check(!WithMenu([&] { browser->RunScript(wxString::FromUTF8(ContextMenuPost()), "test"); },
                            [](wxMenu*) {}),
                  "a remote page's script cannot open the view's context menu");
            Check(Alive(browser), "the browser window runs on");
            DeleteHTMLWindow(&browser);
        }

        // 4b. A view closed while its scripts still run: their answers, which come after it is
        // gone, reach no one, and the program runs on.
        {
            CHtmlProvider* doomed = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
            sizer->Add(doomed->GetWindow(), 1, wxEXPAND);
            frame->Layout();
            Check(ShowPage(doomed, kPage), "a view to be closed loads its page");
            bool answered = false;
            const wxString busy = "var t = Date.now(); while (Date.now() - t < 150) {} 'late';";
            doomed->RunScriptWithResult(busy, [&answered](bool, const wxString&) { answered = true; });
            doomed->RunScript(busy, "test");
            wxWindow* window = doomed->GetWindow();
            DeleteHTMLWindow(&doomed);
            window->Destroy();
            CHtmlProvider* other = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
            sizer->Add(other->GetWindow(), 1, wxEXPAND);
            frame->Layout();
            // The other view's own busy script ends after the closed view's have.
            Check(ShowPage(other, kPage) &&
                      Script(other, "var t = Date.now(); while (Date.now() - t < 600) {} 'done';") == "done",
                  "another view answers after the closed view's scripts ended");
            Settle(50);
            Check(Alive(other), "the program runs on after a view closed with its scripts still running");
            Check(!answered, "the closed view's script answers no one");
            DeleteHTMLWindow(&other);
        }

        // 5. The help dialog with a local help page, its links clicked for real.
        CheckHelpLinks(frame);

        frame->Destroy();
        Settle(10);
        return false;
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
