// The text-command menus in the real editor on the sample: a real right click on the selected
// entry's node in the tree opens its context menu, whose text-command submenu for the headword is
// there; "Copy to clipboard" puts the headword where another program (xclip) reads it; a web-site
// row and a web search reach the desktop's opener (a recording stand-in) with the term
// percent-encoded; the entry list's menu holds one text-command submenu per term of the entry;
// the controller's "ShowTextCommandsMenu" pops the menu up over the frame for any text.
// While a menu is open its item is chosen by the command event its click sends (the toolkit's
// menus cannot be walked by the pointer under the virtual display).
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/progdlg.h>
#include <wx/menu.h>
#include <wx/process.h>
#include <wx/stream.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/txtstrm.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "Shared/ai/aisettings.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/textcommands/textcommands.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontree_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/escape.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/screenshot_ui.h"
#include "../messages/dialogdriver.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

std::string U8(const wxString& s)
{
    return std::string(s.utf8_str());
}

/// The item or submenu of `menu` whose label (without mnemonics) begins with `start` (a submenu
/// made when it opens is filled first, as opening it would).
wxMenuItem* ItemStarting(wxMenu* menu, const wxString& start)
{
    if (!menu)
        return nullptr;
    zFillMenuNow(menu);
    for (wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator() && wxMenuItem::GetLabelText(item->GetItemLabel()).StartsWith(start))
            return item;
    return nullptr;
}

/// Counts the submenus of `menu` whose label begins with `start`.
int SubmenusStarting(wxMenu* menu, const wxString& start)
{
    int n = 0;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->IsSubMenu() && wxMenuItem::GetLabelText(item->GetItemLabel()).StartsWith(start))
            ++n;
    return n;
}


/// The title a menu shows: the toolkit draws it as the menu's first item, whose label reads "&" as
/// a mnemonic mark like any item's.
wxString ShownTitle(wxMenu* menu)
{
    wxMenuItem* first = menu && menu->GetMenuItemCount() ? menu->FindItemByPosition(0) : nullptr;
    return first ? wxMenuItem::GetLabelText(first->GetItemLabel()) : wxString();
}

/// Sends the command a click on `item` of the open menu `top` sends.
void Choose(wxMenu* top, wxMenuItem* item)
{
    wxCommandEvent command(wxEVT_MENU, item->GetId());
    command.SetEventObject(item->GetMenu());
    wxWindow* window = top->GetInvokingWindow() ? top->GetInvokingWindow() : top->GetWindow();
    if (window)
        window->GetEventHandler()->ProcessEvent(command);
}

/// The menu windows on the display: the root's mapped override-redirect children with their
/// drawn heights (GTK draws each open menu in a window of its own).
std::map<Window, int> MenuWindows()
{
    std::map<Window, int> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                out[children[i]] = a.height;
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return out;
}

/// When the next popup menu of `window` opens: opens its submenu `title` with the keys a user
/// presses (Home, Down to it, Right; one key per tick of a timer, from the menu's own loop),
/// waits for the window the submenu opens in to keep its drawn height for a few ticks (at most
/// 100), notes that height and the submenu's reachable items, and closes both menus by Escape.
/// `m_nOpenedAfter`: milliseconds from the right button's press on the window to the menu open.
class CSubmenuHeight : public wxTimer
{
public:
    CSubmenuHeight(wxWindow* window, const wxString& title) : m_pWindow(window), m_sTitle(title)
    {
        m_pWindow->Bind(wxEVT_RIGHT_DOWN, &CSubmenuHeight::OnPress, this);
        m_pWindow->Bind(wxEVT_MENU_OPEN, &CSubmenuHeight::OnOpen, this);
    }
    ~CSubmenuHeight() override
    {
        Stop();
        m_pWindow->Unbind(wxEVT_RIGHT_DOWN, &CSubmenuHeight::OnPress, this);
        m_pWindow->Unbind(wxEVT_MENU_OPEN, &CSubmenuHeight::OnOpen, this);
    }
    int m_nDrawn = -1, m_nItems = 0;
    long m_nOpenedAfter = -1;
    bool m_bDone = false;

private:
    static bool Reachable(const wxMenuItem* item) { return !item->IsSeparator() && item->IsEnabled(); }
    void OnPress(wxMouseEvent& event)
    {
        event.Skip();
        m_Clock.Start();
    }
    void OnOpen(wxMenuEvent& event)
    {
        event.Skip();
        wxMenu* top = event.GetMenu();
        if (!top || top->GetParent() || m_pSub || m_bDone)
            return;
        m_nOpenedAfter = m_Clock.Time();
        int row = 0;
        for (wxMenuItem* item : top->GetMenuItems()) {
            if (!Reachable(item))
                continue;
            if (item->IsSubMenu() && wxMenuItem::GetLabelText(item->GetItemLabel()).StartsWith(m_sTitle)) {
                m_pSub = item->GetSubMenu();
                break;
            }
            ++row;
        }
        m_aKeys = {WXK_HOME};
        m_aKeys.insert(m_aKeys.end(), static_cast<size_t>(row), WXK_DOWN);
        m_aKeys.push_back(WXK_RIGHT);
        m_Before = MenuWindows();
        if (!m_pSub)
            m_aKeys = {};
        Start(80);
    }
    void Notify() override
    {
        if (m_nKey < m_aKeys.size()) {
            wxUIActionSimulator().Char(m_aKeys[m_nKey++]);
            return;
        }
        int now = -1;
        for (const auto& [window, h] : MenuWindows())
            if (!m_Before.count(window))
                now = h;
        m_nSame = now >= 0 && now == m_nDrawn ? m_nSame + 1 : 0;
        m_nDrawn = now;
        if (m_pSub && m_nSame < 5 && ++m_nTicks < 100)
            return;
        Stop();
        if (m_pSub)
            for (wxMenuItem* item : m_pSub->GetMenuItems())
                m_nItems += Reachable(item);
        wxUIActionSimulator().Char(WXK_ESCAPE);
        wxUIActionSimulator().Char(WXK_ESCAPE);
        m_bDone = true;
    }

    wxWindow* m_pWindow;
    wxString m_sTitle;
    wxStopWatch m_Clock;
    wxMenu* m_pSub = nullptr;
    std::vector<int> m_aKeys;
    size_t m_nKey = 0;
    std::map<Window, int> m_Before;
    int m_nSame = 0, m_nTicks = 0;
};

/// What another program reads from the clipboard: "xclip -o" run beside the event loop, which
/// answers its request meanwhile.
std::string XclipOut()
{
    auto* process = new wxProcess;
    process->Redirect();
    const char* argv[] = {"xclip", "-o", "-selection", "clipboard", nullptr};
    bool ended = false;
    process->Bind(wxEVT_END_PROCESS, [&ended](wxProcessEvent&) { ended = true; });
    if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
        delete process;
        return "<xclip did not start>";
    }
    std::string out;
    auto drain = [&] {
        char buffer[256];
        while (process->IsInputAvailable()) {
            process->GetInputStream()->Read(buffer, sizeof buffer);
            out.append(buffer, process->GetInputStream()->LastRead());
        }
    };
    SettleUntil([&] {
        drain();
        return ended;
    });
    drain();
    return out;
}

bool OpenedHolds(const CFakeOpener& opener, const std::string& address)
{
    // The opener is a process of its own, started detached: on a busy machine it can take seconds.
    const bool held = WaitFor([&] {
        const std::vector<std::string> opened = opener.Opened();
        return std::find(opened.begin(), opened.end(), address) != opened.end();
    });
    if (!held)
        for (const std::string& line : opener.Opened())
            std::fprintf(stderr, "opened instead: %s\n", line.c_str());
    return held;
}

class CTextCommandsScenarioApp : public CWithMenuWatch<CScenarioApp>
{

protected:
    void RunSteps(CFrameWindow* frame) override
    {
        CSection* win = SectionShowing(0);
        if (!Check(frame && g_pDoc && win, "the sample is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        auto* section = static_cast<zcLanguage*>(win->GetSectionNode());
        zcEntry* entry = nullptr;
        for (int i = 0; section && i < section->GetNumEntries() && !entry; ++i)
            if (zcEntry* e = section->GetEntry(i); e && e->GetLemmaSignL().size() > 2)
                entry = e;
        if (!Check(entry != nullptr, "the first section has an entry with a headword"))
            return;
        win->SetSelectedEntry(entry, true);
        Settle(10);
        const std::wstring lemma = entry->GetLemmaSignL();
        const std::wstring code = zGetInheritedXMLLang(entry);
        const wxString title = zEscapeMenuAmpersands(zTextCommandMenuTitle(lemma, code));
        const std::string encoded = zURLEscape(lemma);
        CFakeOpener opener;
        CLemmaTree* tree = win->GetTree();
        if (!Check(tree != nullptr, "the section window shows its tree"))
            return;

        // The tree: a real right click on the entry's node, "Copy to clipboard" of its headword.
        bool submenu = false;
        const bool opened = WithMenu([&] { RightClickNode(tree, entry); }, [&](wxMenu* top) {
            wxMenuItem* sub = ItemStarting(top, wxMenuItem::GetLabelText(title));
            submenu = sub && sub->IsSubMenu();
            if (wxMenuItem* copy = submenu ? ItemStarting(sub->GetSubMenu(), "Copy to clipboard") : nullptr)
                Choose(top, copy);
        });
        Check(opened, "a right click on the entry's node opens its context menu");
        Check(submenu, "the menu holds the text-command submenu \"" + U8(title) + "\"");
        Settle(5);
        const std::string clip = XclipOut();
        Check(clip == zToUTF8(lemma), "xclip reads the headword from the clipboard: \"" + clip + "\"");

        // The text-command submenu opened by keys as a user opens it, never filled before: drawn
        // at the height of its items, not as a strip of one row to scroll through.
        int drawn = -1, items = 0;
        long openedAfter = -1;
        {
            CSubmenuHeight measure(tree, wxMenuItem::GetLabelText(title));
            RightClickNode(tree, entry);
            SettleUntil([&] { return measure.m_bDone; }, 600);
            drawn = measure.m_nDrawn;
            items = measure.m_nItems;
            openedAfter = measure.m_nOpenedAfter;
        }
        const bool submenuShown = drawn > 0;
        Settle(10);
        std::fprintf(stderr, "NOTE: the node menu opened %ld ms after the button was pressed; its text-command submenu "
                             "was drawn %d pixels high for %d items\n",
                     openedAfter, drawn, items);
        Check(submenuShown, "the keys open the text-command submenu of the node menu");
        Check(items > 5 && drawn >= 15 * items, "the submenu's window is drawn at the height of its items");
        Check(openedAfter >= 0, "the node menu opens after the button was pressed");
        Settle(5);

        // A web-site row of the "MORE SEARCHES" submenu, and a web search.
        bool rowFound = false;
        // A right click soon after a menu closed is now and then not answered on a busy display
        // (seen about one run in five beside other work, cause not found): one more is given.
        auto treeMenu = [&](const std::function<void(wxMenu*)>& act) {
            return WithMenu([&] { RightClickNode(tree, entry); }, act) ||
                   WithMenu([&] { RightClickNode(tree, entry); }, act);
        };
        Check(treeMenu([&](wxMenu* top) {
            wxMenuItem* sub = ItemStarting(top, wxMenuItem::GetLabelText(title));
            wxMenuItem* more = sub ? ItemStarting(sub->GetSubMenu(), "MORE SEARCHES: ") : nullptr;
            if (wxMenuItem* row = more ? ItemStarting(more->GetSubMenu(), "EuroTermBank search: ") : nullptr) {
                rowFound = true;
                Choose(top, row);
            }
        }) && rowFound, "a second right click opens the menu with the \"MORE SEARCHES\" row");
        const std::string site = "https://www.eurotermbank.com/search/" + encoded;
        Check(OpenedHolds(opener, site), "the EuroTermBank row opens " + site);
        bool searchFound = false;
        Check(treeMenu([&](wxMenu* top) {
            wxMenuItem* sub = ItemStarting(top, wxMenuItem::GetLabelText(title));
            if (wxMenuItem* row = sub ? ItemStarting(sub->GetSubMenu(), "Web Search [DuckDuckGo]") : nullptr) {
                searchFound = true;
                Choose(top, row);
            }
        }) && searchFound, "a third right click opens the menu with the DuckDuckGo row");
        const std::string search = "https://duckduckgo.com/?q=" + encoded;
        Check(OpenedHolds(opener, search), "the DuckDuckGo search opens " + search);

        // The entry list: one text-command submenu per term of the entry.
        std::vector<std::wstring> terms{lemma}, codes{code};
        zCollectTextCommandTermsFromAttributes(entry, terms, codes);
        int shown = -1;
        WithMenu(
            [&] {
                wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, win->GetEntryList()->GetId());
                win->OnEntryListRightClick(event);
            },
            [&](wxMenu* top) { shown = SubmenusStarting(top, "Search / AI / Text Commands for: "); });
        Check(shown == static_cast<int>(terms.size()),
              "the entry list's menu holds " + std::to_string(shown) + " text-command submenus, one per term (" +
                  std::to_string(terms.size()) + ")");

        // The controller's "ShowTextCommandsMenu" for a text with reserved characters.
        const std::wstring text = L"AT&T #1?";
        wxString shownTitle;
        WithMenu([&] { zcInterfaceRegistry::ICallMethodInNamedInterface("controller", "ShowTextCommandsMenu", {text}); },
                 [&](wxMenu* top) {
                     shownTitle = ShownTitle(top);
                     if (wxMenuItem* row = ItemStarting(top, "Web Search [Google]"))
                         Choose(top, row);
                 });
        Check(shownTitle == wxString(zTextCommandMenuTitle(text, L"")),
              "\"ShowTextCommandsMenu\" pops up the text-command menu of its text, titled \"" + U8(shownTitle) + "\"");
        const std::string google = "https://www.google.com/search?q=AT%26T%20%231%3F";
        Check(OpenedHolds(opener, google), "its Google search opens " + google);
        // A headword with "&": the tree's submenu and its title show it as written, once.
        {
            const zcAttribute* lemmaAttr = entry->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
            const std::wstring amp = L"Salt & Pepper && Co";
            {
                zcDocumentWriteLock lock(g_pDoc);
                entry->SetAttributeS(lemmaAttr, amp.c_str());
            }
            const wxString want(zTextCommandMenuTitle(amp, code));
            wxString label, subTitle;
            WithMenu([&] { RightClickNode(tree, entry); }, [&](wxMenu* top) {
                if (wxMenuItem* sub = ItemStarting(top, "Search / AI / Text Commands for: \"Salt")) {
                    label = wxMenuItem::GetLabelText(sub->GetItemLabel());
                    subTitle = ShownTitle(sub->GetSubMenu());
                }
            });
            Check(label == want, "the tree's submenu item reads \"" + U8(label) + "\"");
            Check(subTitle == want, "the submenu's title reads \"" + U8(subTitle) + "\"");
            zcDocumentWriteLock lock(g_pDoc);
            entry->SetAttributeS(lemmaAttr, lemma.c_str());
        }

        // An AI prompt to a loopback server speaking the chat-completions form: the filled prompt
        // arrives, the reply goes to the clipboard and the AI log, and no key travels over http.
        LoopbackServer server([](const TestRequest&) {
            TestResponse res;
            res.headers = {{"Content-Type", "application/json"}};
            res.body = R"({"choices":[{"message":{"role":"assistant","content":"AI says hello"}}]})";
            return res;
        });
        const std::wstring aiServer = L"127.0.0.1:" + std::to_wstring(server.Port());
        zGetOptions()->SetString(L"/AI", L"Servers", aiServer + L"\nAPI=LMStudio");
        zGetOptions()->SetBool(L"/OpenAI", L"NoMessageBoxes", true);
        zGetOptions()->SetBool(L"/OpenAI", L"CopyToClipboard", true);
        zSaveOpenAIAPIKey(L"sk-never-over-http");
        zLoadOpenAIAPIKey(zGetOptions());
        // The menu just closed may still hold the pointer's grab and swallow the next right click:
        // clicked again until the menu opens.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Settle(10);
            const bool opened = WithMenu([&] { RightClickNode(tree, entry); }, [&](wxMenu* top) {
                wxMenuItem* sub = ItemStarting(top, wxMenuItem::GetLabelText(title));
                wxMenuItem* query = sub ? ItemStarting(sub->GetSubMenu(), aiServer + " LMStudio Query") : nullptr;
                if (wxMenuItem* row =
                        query ? ItemStarting(query->GetSubMenu(), aiServer + " LMStudio query: Explain") : nullptr)
                    Choose(top, row);
            });
            if (opened)
                break;
        }
        SettleUntil([&] { return server.Count() > 0; });
        const std::vector<TestRequest> asked = server.Requests();
        Check(asked.size() == 1 && asked[0].target == "/v1/chat/completions" &&
                  asked[0].body.find("Explain: " + zToUTF8(lemma)) != std::string::npos,
              "the AI server receives the filled prompt \"Explain: " + zToUTF8(lemma) + "\"");
        Check(!asked.empty() && !asked[0].headers.count("authorization") &&
                  asked[0].body.find("sk-never") == std::string::npos,
              "no key is sent over http");
        SettleUntil([] { return XclipOut() == "AI says hello"; }, 100);
        Check(XclipOut() == "AI says hello", "the reply is on the clipboard");
        std::ifstream log(zToUTF8(GetDefaultAppDocumentsFolderStd() + L"/zdLogOpenAIOutput.txt"));
        const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        Check(logged.find("AI says hello") != std::string::npos && logged.find("sk-never") == std::string::npos,
              "the reply is in the AI log, the key is not");

        CheckMisbehavingAIServers(frame, lemma);

        if (g_pDoc)
            g_pDoc->ClearDirty();
        Check(true, "the text-command menus were checked");
    }

private:
    /// AI commands chosen from the popup by keys against the two loopback servers of
    /// textcommands.sh: the one answering garbage gives a message box, answered OK by a click; the
    /// one that hangs leaves its progress window up while the GUI thread keeps working, until a
    /// click on Cancel ends the wait without a message. The frame takes input again afterwards.
    void CheckMisbehavingAIServers(CFrameWindow* frame, const std::wstring& term)
    {
        const std::string hangPort = Env("ZD_AI_HANG_PORT"), garbagePort = Env("ZD_AI_GARBAGE_PORT");
        if (!Check(!hangPort.empty() && !garbagePort.empty(), "the two misbehaving AI servers are running"))
            return;
        const std::vector<std::string> lines = {"127.0.0.1:" + garbagePort, "API=garbage", "127.0.0.1:" + hangPort,
                                                "API=hang"};
        std::wstring text;
        for (const std::string& line : lines)
            text += zFromUTF8(line) + L"\n";
        zGetOptions()->SetString(L"/AI", L"Servers", text);
        zGetOptions()->SetBool(L"/OpenAI", L"NoMessageBoxes", false);
        zGetOptions()->SetBool(L"/OpenAI", L"CopyToClipboard", false);
        // The labels as the catalogue makes them (the model follows the server's line).
        std::map<std::string, std::wstring> head;
        for (const zsAIServer& server : zReadAIServers(lines))
            if (!server.asModels.empty())
                head[server.sName] = zFromUTF8(server.sName + " " + server.asModels.front());
        const std::wstring garbage = head["127.0.0.1:" + garbagePort], hang = head["127.0.0.1:" + hangPort];
        zApp()->SetNoUserInteraction(false);

        // Garbage: a message box saying so, answered OK by a click.
        {
            DialogDriver ok([](wxDialog* box) {
                if (wxWindow* b = box->FindWindow(wxID_OK))
                    ClickWindow(b);
            });
            CMenuChooser chooser(frame, garbage + L" Query", garbage + L" query: Explain", true);
            zcInterfaceRegistry::ICallMethodInNamedInterface("controller", "ShowTextCommandsMenu", {term});
            SettleUntil([&] { return !ok.m_aTexts.empty() && !ModalOfType<wxDialog>(); });
            Check(chooser.m_nChosen != wxID_NONE, "the garbage server's query is chosen by keys");
            Check(!ok.m_aTexts.empty() && ok.m_aTexts[0].Find("not JSON") != wxNOT_FOUND,
                  "a message box says the answer could not be read: \"" +
                      (ok.m_aTexts.empty() ? std::string() : U8(ok.m_aTexts[0].AfterFirst('\n'))) + "\"");
            Check(!ModalOfType<wxDialog>(), "the message box is closed by its OK button");
        }

        // A hang: the progress window stays up, the GUI thread keeps running, Cancel ends it.
        {
            DialogDriver none([](wxDialog*) {});
            int ticksWhileUp = 0;
            bool clicked = false;
            wxTimer watch;
            watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                wxGenericProgressDialog* progress = nullptr;
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* p = dynamic_cast<wxGenericProgressDialog*>(w); p && p->IsShownOnScreen())
                        progress = p;
                if (!progress)
                    return;
                // Two seconds of ticks with the window up: the GUI thread was never held.
                if (++ticksWhileUp == 40 && !clicked) {
                    clicked = true;
                    ShotOfDisplay(progress, wxString::FromUTF8(Env("ZD_SHOT_FOLDER")), "ai-progress.png");
                    ClickWindow(progress->FindWindow(wxID_CANCEL));
                }
            });
            watch.Start(50);
            CMenuChooser chooser(frame, hang + L" Query", hang + L" query: Explain", true);
            const wxLongLong started = wxGetLocalTimeMillis();
            zcInterfaceRegistry::ICallMethodInNamedInterface("controller", "ShowTextCommandsMenu", {term});
            const long took = (wxGetLocalTimeMillis() - started).ToLong();
            watch.Stop();
            Check(chooser.m_nChosen != wxID_NONE, "the hanging server's query is chosen by keys");
            Check(clicked, "the progress window was up for two seconds of the GUI thread's ticks (" +
                               std::to_string(ticksWhileUp) + ")");
            Check(took < 60000, "Cancel ended the wait after " + std::to_string(took) + " ms");
            Check(none.m_aSeen.empty(), "a cancelled query shows no message");
        }
        zApp()->SetNoUserInteraction(true);
        Settle(10);
        Check(frame->IsEnabled(), "the frame takes input again");
        const bool opened = WithMenu([&] { zcInterfaceRegistry::ICallMethodInNamedInterface("controller", "ShowTextCommandsMenu", {term}); },
                                     [](wxMenu*) {});
        Check(opened, "the text-command menu opens again afterwards");
    }
};

} // namespace

ZD_SCENARIO_PROGRAM(CTextCommandsScenarioApp);
