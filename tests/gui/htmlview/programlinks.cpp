// Program links clicked for real in the web view on a (virtual) display. The program's links read
// like "zedra://WORD:N/", which the web engine takes for a host and a port: it refuses to follow a
// link whose number is a port it blocks, rewrites numbers with leading zeros and drops links whose
// "port" is no number at all. Every such link must reach the view's owner exactly as the page
// wrote it, and so must the links a page script clicks; a link inside text being edited, or one
// whose click the page cancels, is not followed. The view sits in a frame, in a notebook page and in a modal dialog, the places the
// program's views live in.
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"

#include "quendle/base/thread.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/webpage_ui.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <string>
#include <vector>

namespace
{
using namespace zdgui;

// Every link the owner is offered, in order.
std::vector<std::wstring> g_aOffered;
bool OwnerLinks(void*, const wchar_t* url)
{
    g_aOffered.push_back(url);
    return true;
}

bool Offered(const std::wstring& url)
{
    for (const auto& u : g_aOffered)
        if (u == url)
            return true;
    return false;
}

// The program's link forms whose text the engine would read as an address with a port.
struct LinkCase
{
    const char* href;
    const char* why;
};
const LinkCase kLinks[] = {
    {"zedra://L:12/", "an ordinary entry link"},
    {"zedra://EX:6000/", "a number that is a blocked port (X11)"},
    {"zedra://IN:6665/", "the first of the blocked IRC ports"},
    {"zedra://L:6669/", "the last of the blocked IRC ports"},
    {"zedra://EX:0/", "number zero"},
    {"zedra://EX:1/", "number one, a blocked port too"},
    {"zedra://L:65536/", "a number beyond any port"},
    {"zedra://L:007/", "leading zeros"},
    {"zedra://SEARCH_AS_FILTER:3,4/", "two numbers"},
    {"zedra://SEARCH_RESULTS_PAGE:200", "no closing slash"},
    {"zedra://SEARCH_TAG_ENTRY:5/", "a word with underscores"},
    {"zedra://Mixed:25/", "a word in mixed case beside the SMTP port"},
    {"zedra://UI_CMD:26001?zt=0a1b", "a command with its page token"},
    {"zedra://COMMAND/a%20b/c d?zt=9", "a path with an escape and a blank"},
};

std::string LinksPage()
{
    std::string page = "<html><head><title>Program links</title></head><body style='font-size:18px;margin:4px'>";
    for (size_t i = 0; i < std::size(kLinks); ++i)
        page += "<div><a id='k" + std::to_string(i) + "' href=\"" + kLinks[i].href + "\">link " +
                std::to_string(i) + "</a></div>";
    page += "<div contenteditable='true'><a id='edited' href='zedra://L:14/'>edited link</a></div>"
            "<div><a id='hidden' href='zedra://L:99/'>script-clicked</a></div>"
            "<div><a id='cancelled' href='zedra://L:15/' onclick='event.preventDefault()'>cancelled</a></div>"
            "</body></html>";
    return page;
}

bool ShowPage(CHtmlProvider* view)
{
    int loaded = 0;
    const size_t handle = view->AddPageLoadedCallback([&loaded] { ++loaded; });
    view->SetPage8(LinksPage());
    const bool ok = WaitFor([&] { return loaded > 0; }) &&
                    WaitFor([&] { return Script(view, "String(!!document.getElementById('hidden'))") == "true"; });
    view->RemovePageLoadedCallback(handle);
    return ok;
}

// A real click at the centre of the element with that id; false when the page cannot say where.
bool ClickElement(CHtmlProvider* view, const std::string& id)
{
    return ClickPagePoint(view, PointOf("#" + id));
}

// The table clicked for real in a view placed at `where`.
void CheckLinkTable(CHtmlProvider* view, const std::string& where)
{
    Check(ShowPage(view), where + ": the page of links loads");
    const std::wstring own = dynamic_cast<CHtmlWXWebkit*>(view->GetWindow())->GetOwnPageURL();
    for (size_t i = 0; i < std::size(kLinks); ++i)
    {
        const std::wstring href = zFromUTF8(kLinks[i].href);
        g_aOffered.clear();
        const bool clicked = ClickElement(view, "k" + std::to_string(i));
        // A link the engine drops never arrives: the wait is bounded shorter than for pages.
        WaitFor([&] { return !g_aOffered.empty(); }, 500);
        Settle(5);
        Check(clicked && g_aOffered.size() == 1 && g_aOffered.front() == href,
              where + ": a click on " + kLinks[i].href + " (" + kLinks[i].why + ") reaches the owner as written" +
                  (g_aOffered.empty() ? std::string(" [nothing arrived]")
                                      : " [arrived: " + zToUTF8(g_aOffered.front()) + "]"));
    }
    Check(Script(view, "location.href") == wxString(own), where + ": the view stays on its own page");

    // A script's click takes the same road; a link inside text being edited stays an edit place.
    g_aOffered.clear();
    view->RunScript("document.getElementById('hidden').click();", "test");
    WaitFor([&] { return Offered(L"zedra://L:99/"); });
    Check(g_aOffered.size() == 1 && Offered(L"zedra://L:99/"), where + ": a page script's click reaches the owner");
    g_aOffered.clear();
    ClickElement(view, "edited");
    ClickElement(view, "cancelled");
    ClickElement(view, "k1");
    WaitFor([&] { return Offered(L"zedra://EX:6000/"); });
    Check(g_aOffered.size() == 1 && g_aOffered.front() == L"zedra://EX:6000/",
          where + ": links inside editable text and clicks the page cancels are not followed (the next click is)");
}

class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        zRegisterWebViewKind();
        zSelectedBrowserComponent = 2;
        Check(wxWebView::IsBackendAvailable(wxWebViewBackendDefault), "the web engine is available");

        // 1. A view filling a frame.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Program links", wxPoint(0, 0), wxSize(700, 800));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        CHtmlProvider* view = CreateHTMLWindow(frame, frame, &OwnerLinks, nullptr, -1);
        sizer->Add(view->GetWindow(), 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        frame->Raise();
        WaitFor([frame] { return frame->IsShownOnScreen(); });
        CheckLinkTable(view, "frame");
        DeleteHTMLWindow(&view);

        // 2. A view on the second page of a notebook, made while that page was not shown.
        auto* book = new wxNotebook(frame, wxID_ANY);
        sizer->Add(book, 1, wxEXPAND);
        book->AddPage(new wxPanel(book), "first");
        auto* page = new wxPanel(book);
        auto* pageSizer = new wxBoxSizer(wxVERTICAL);
        page->SetSizer(pageSizer);
        book->AddPage(page, "second");
        view = CreateHTMLWindow(page, frame, &OwnerLinks, nullptr, -1);
        pageSizer->Add(view->GetWindow(), 1, wxEXPAND);
        frame->Layout();
        book->SetSelection(1);
        WaitFor([&] { return view->GetWindow()->IsShownOnScreen(); });
        CheckLinkTable(view, "notebook page");
        DeleteHTMLWindow(&view);
        book->Destroy();

        // 3. A view in a modal dialog, checked from inside the dialog's own loop.
        auto* dialog = new wxDialog(frame, wxID_ANY, "Program links", wxDefaultPosition, wxSize(600, 700),
                                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(dialogSizer);
        view = CreateHTMLWindow(dialog, dialog, &OwnerLinks, nullptr, -1);
        dialogSizer->Add(view->GetWindow(), 1, wxEXPAND);
        bool ranInside = false;
        dialog->CallAfter([&] {
            ranInside = dialog->IsModal();
            WaitFor([&] { return view->GetWindow()->IsShownOnScreen(); });
            CheckLinkTable(view, "modal dialog");
            dialog->EndModal(wxID_OK);
        });
        dialog->ShowModal();
        Check(ranInside, "the dialog's checks ran inside its modal loop");
        DeleteHTMLWindow(&view);
        dialog->Destroy();

        frame->Destroy();
        Settle(10);
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
