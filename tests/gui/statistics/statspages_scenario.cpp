// The editor started for real (attended; the native XML import's options answered OK by a click)
// on a two-section document made from Debian's FreeDict dictionaries (statspages.sh). In the
// first section window, Dictionary > Full statistics through the frame's menu command; the page
// is read from the preview's web view:
// - the element table's rows go to ZD_STATS_OUT/elements.txt (the shell compares five element
//   types' own and total counts with xmlstarlet over the native XML export, export.xml);
// - a real click on the count header sorts the rows by total; every row of the child-count
//   section keeps its numbers (compared here, as sets of rows);
// - a real click on a list item's filter link, on a histogram's "<" link and on a child row's
//   filter link: the entry list's length for each goes to filters.txt (Python counts the same
//   over the export);
// - "SAVE" clicked and answered through the real save dialog (the shell types the path): the file
//   is stats.txt (Python compares each line);
// - the senses' "Details" link clicked, and the element command "StatsElemDetailsTagged" over
//   three tagged entries: the details pages count the senses under entries as the document holds
//   them (all of them, then those of the three entries).
// - three entries tagged with the keys (Down in the entry list, Edit > Tag from the menu bar by
//   keys) and "Statistics: Element details (tagged entries only)" chosen from the node menu of a
//   real right click on an equivalent (a definition put beside it first): the page's rows against
//   Python's walk of those entries, and its first sibling-set and adjacent-sibling filter links
//   clicked, the entry list's lengths against Python's count; with "All section windows mode"
//   switched on in the quick-settings menu the sibling link gives each section window one new
//   filter in its filter panel;
// - the equivalents' details page: the filter link of an equivalent right after another one
//   clicked, the entry list's length to filters.txt;
// - the element command "ChildValuesFiltered" for the translations: the filtered child-values page
//   with its filter line and the first table's counts; a text put before a translation and the
//   left-side page's copy link clicked: xclip reads the pattern definition from the clipboard.
// With ZD_STATS_VIEW=simple (the toolkit's simple HTML window) only the command bar is checked:
// ten " | " separators; with the web view none.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "../messages/dialogdriver.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/popup_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

std::string Out(const std::string& name)
{
    return Env("ZD_STATS_OUT") + "/" + name;
}

// The rows of the table after the anchor `name` ("elem", "list", "pare", "pach"): a line per row,
// its cells' text (blanks collapsed) joined by tabs.
wxString TableScript(const char* name)
{
    return wxString::Format(
        "(function(){var a=document.querySelector('a[name=\"%s\"]');var t=a;"
        "while(t&&t.tagName!=='TABLE')t=t.nextElementSibling;if(!t)return '<no table>';"
        "return Array.from(t.rows).map(function(r){return Array.from(r.cells).map(function(c){"
        "return c.textContent.replace(/\\s+/g,' ').trim();}).join('\\t');}).join('\\n');})()",
        name);
}

bool HasLink(CHtmlProvider* view, const std::string& href)
{
    return Script(view, wxString::Format("document.querySelector('a[href=\"%s\"]')?'yes':'no'", href)) == "yes";
}

// The point of the first element matching `selector`, scrolled to the middle of the view (the
// top of the view may lie under the preview's header bar, its right edge under the scroll bar).
wxString MiddlePointOf(const std::string& selector)
{
    return wxString::Format("(function(){var e=document.querySelector('%s');if(!e)return '';"
                            "e.scrollIntoView({block:'center',inline:'center'});var r=e.getBoundingClientRect();"
                            "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()",
                            selector);
}

std::multiset<std::string> Lines(const wxString& text)
{
    std::multiset<std::string> lines;
    std::stringstream in(text.utf8_string());
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// Marks the page the view shows now, so that a wait can tell the next page from it.
void MarkShownPage(CHtmlProvider* view)
{
    Script(view, "document.body&&document.body.setAttribute('data-zd-old','1');'ok'");
}

bool NewPageHasLink(CHtmlProvider* view, const std::string& href)
{
    return Script(view, wxString::Format("(document.body&&!document.body.hasAttribute('data-zd-old')&&"
                                         "document.querySelector('a[href=\"%s\"]'))?'yes':'no'",
                                         href)) == "yes";
}

// Dictionary > Full statistics; true once the first window shows the new page with `href` on it.
bool ShowFull(CFrameWindow* frame, CSection* s, const std::string& href)
{
    CHtmlProvider* view = s->GetPreviewView();
    MarkShownPage(view);
    if (!Check(MenuBarCommand(frame, ID_DICT_FULLSTATISTICS), "Dictionary > Full statistics is in the menu bar"))
        return false;
    return Check(SettleUntil([&] { return s->IsShowingAskedPage() && s->GetPreviewPage().find("STATS_SAVE") != std::string::npos; },
                             2000) &&
                     WaitFor([&] { return NewPageHasLink(view, href); }, 200),
                 "the full statistics page is shown with " + href);
}

std::string CommandBar(const std::string& page)
{
    const size_t at = page.find("class=\"zCmdBar\"><font");
    const size_t end = at == std::string::npos ? at : page.find("</div>", at);
    return at == std::string::npos || end == std::string::npos ? std::string() : page.substr(at, end - at);
}

size_t Separators(const std::string& text)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(" | ", at)) != std::string::npos; at += 3)
        ++n;
    return n;
}

// The item of the menu or one of its submenus (filled as opening them would) labelled `label`.
wxMenuItem* FindMenuItem(wxMenu* menu, const wxString& label)
{
    if (!menu)
        return nullptr;
    zFillMenuNow(menu);
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (!item->IsSubMenu() && wxMenuItem::GetLabelText(item->GetItemLabel()) == label)
            return item;
        if (wxMenuItem* found = item->IsSubMenu() ? FindMenuItem(item->GetSubMenu(), label) : nullptr)
            return found;
    }
    return nullptr;
}

// Sends the command a click on `item` of the open menu `top` sends.
void Choose(wxMenu* top, wxMenuItem* item)
{
    wxCommandEvent command(wxEVT_MENU, item->GetId());
    command.SetEventObject(item->GetMenu());
    wxWindow* window = top->GetInvokingWindow() ? top->GetInvokingWindow() : top->GetWindow();
    if (window)
        window->GetEventHandler()->ProcessEvent(command);
}

// Edit > Tag chosen with the keys: F10 opens the menu bar, Right to the Edit menu, Down until
// Tag is highlighted, Return.
bool TagByKeys(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    int edit = -1;
    for (size_t i = 0; bar && i < bar->GetMenuCount() && edit < 0; ++i)
        if (bar->GetMenu(i)->FindItem(ID_EDIT_TAG))
            edit = static_cast<int>(i);
    if (!Check(edit >= 0, "the menu bar has Edit > Tag"))
        return false;
    bool open = false;
    int highlighted = wxID_NONE;
    auto opened = [&](wxMenuEvent& e) { open = true; e.Skip(); };
    auto highlight = [&](wxMenuEvent& e) { highlighted = e.GetMenuId(); e.Skip(); };
    frame->Bind(wxEVT_MENU_OPEN, opened);
    frame->Bind(wxEVT_MENU_HIGHLIGHT, highlight);
    WaitMenusClosed();
    Key(WXK_F10);
    for (int i = 0; i < edit; ++i)
        Key(WXK_RIGHT);
    SettleUntil([&] { return open; }, 300);
    for (int i = 0; i < 40 && highlighted != ID_EDIT_TAG; ++i)
        Key(WXK_DOWN);
    frame->Unbind(wxEVT_MENU_OPEN, opened);
    frame->Unbind(wxEVT_MENU_HIGHLIGHT, highlight);
    if (!Check(highlighted == ID_EDIT_TAG, "the keys reach Edit > Tag in the open menu")) {
        Key(WXK_ESCAPE);
        Key(WXK_ESCAPE);
        return false;
    }
    Key(WXK_RETURN);
    return WaitMenusClosed();
}

// The rows of the page's details table (blanks collapsed), a line per row, cells by tabs.
const char* const kDetailsTableScript =
    "(function(){var t=Array.from(document.querySelectorAll('table')).find(function(t){"
    "return t.textContent.indexOf('Parents of')>=0;});if(!t)return '';"
    "return Array.from(t.rows).map(function(r){return Array.from(r.cells).map(function(c){"
    "return c.textContent.replace(/\\s+/g,' ').trim();}).join('\\t');}).join('\\n');})()";

class CStatsPagesScenarioApp : public CScenarioApp
{
    std::unique_ptr<DialogDriver> m_pOpening;

protected:
    bool OnInit() override
    {
        m_pOpening = std::make_unique<DialogDriver>([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        return CScenarioApp::OnInit();
    }

    // A filter link clicked on a fresh full page: the entry list's length, or -1.
    long ClickFilter(CFrameWindow* frame, CSection* s, const std::string& href)
    {
        if (!ShowFull(frame, s, href))
            return -1;
        CHtmlProvider* view = s->GetPreviewView();
        if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href))
            return -1;
        if (!Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 2000), "the filter of " + href + " is applied"))
            return -1;
        Settle();
        const long n = static_cast<long>(s->GetEntries()->GetModel().GetCount());
        std::fprintf(stderr, "INFO: %s lists %ld entries\n", href.c_str(), n);
        s->RemoveCurrentFilter();
        SettleUntil([&] { return s->GetCurrentFilter() == nullptr; }, 500);
        Settle();
        return n;
    }

    void RunSteps(CFrameWindow* frame) override
    {
        m_pOpening.reset();
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        CSection* s = Section(0);
        const bool three = Env("ZD_STATS_VIEW") == "three";
        const int sections = three ? 3 : 2;
        if (!Check(frame && dict && s && dict->GetNumLanguages() == sections && dict->GetLanguage(0)->GetNumEntries() > 1000,
                   "the FreeDict document is open in " + std::to_string(sections) + " sections"))
            return;
        Settle();
        std::wstring error;
        if (!Check(zWriteNativeXMLFile(g_pDoc, zFromUTF8(Out("export.xml")), {}, &error),
                   "the native XML export was written " + zToUTF8(error)))
            return;
        CHtmlProvider* view = s->GetPreviewView();
        const bool simple = Env("ZD_STATS_VIEW") == "simple";
        if (simple) {
            Check(!WebView(view), "the preview is the toolkit's simple HTML window");
            if (!Check(MenuBarCommand(frame, ID_DICT_FULLSTATISTICS), "Dictionary > Full statistics is in the menu bar"))
                return;
            Check(SettleUntil([&] { return s->GetPreviewPage().find("STATS_SAVE") != std::string::npos; }, 2000),
                  "the full statistics page is shown");
            const std::string bar = CommandBar(s->GetPreviewPage());
            Check(!bar.empty() && Separators(bar) == 10, "the command bar has ten \" | \" separators: " +
                                                              std::to_string(Separators(bar)));
            CloseFrame();
            return;
        }
        if (!Check(WebView(view) != nullptr, "the preview is the web view"))
            return;
        if (three) {
            CheckChildParentThree(frame, s);
            CloseFrame();
            return;
        }
        if (!ShowFull(frame, s, "zedra://STATS_EXTENDED:1/"))
            return;
        Check(Separators(Script(view, "document.querySelector('.zCmdBar').textContent").utf8_string()) == 0,
              "with the web view the command bar has no \" | \" separators");
        std::ofstream(Out("elements.txt")) << Script(view, TableScript("elem")).utf8_string() << "\n";
        const wxString pare = Script(view, TableScript("pare"));
        const wxString pach = Script(view, TableScript("pach"));

        // The count header sorts by total; the child counts stay with their pairs.
        MarkShownPage(view);
        Check(ClickPagePoint(view, MiddlePointOf("a[href=\"zedra://STATS_EXTENDED:1/\"]")), "a click on the count header");
        Check(WaitFor([&] { return NewPageHasLink(view, "zedra://STATS_EXTENDED:0/"); }, 400),
              "the page comes back sorted by total (its header link now goes back)");
        const wxString sortedElements = Script(view, TableScript("elem"));
        std::ofstream(Out("elements-sorted.txt")) << sortedElements.utf8_string() << "\n";
        const wxString sortedPare = Script(view, TableScript("pare"));
        Check(pare.size() > 200 && Lines(pare) == Lines(sortedPare),
              "every row of the child-count section keeps its numbers after the sort");
        Check(Lines(pach) == Lines(Script(view, TableScript("pach"))),
              "every parents-and-children row keeps its parents and children after the sort");
        Check(pare != sortedPare, "the child-count rows follow the new order");
        s->SetStatisticsSortByCount(0);

        // Three filter links: a list item, a histogram's "less", a child row.
        zcDTD* dtd = g_pDoc->GetDTD();
        zcAttrList* pos = dtd ? dtd->FindListByName(L"Part of speech") : nullptr;
        int verb = 0;
        for (unsigned i = 0; pos && i < pos->GetNumItems(); ++i)
            if (std::wstring(pos->GetItemText(i)) == L"verb")
                verb = pos->GetItemID(i);
        if (!Check(pos && verb > 0, "the structure has the list \"Part of speech\" with \"verb\""))
            return;
        const std::string hrefs[] = {
            "zedra://FILTER_LIST:" + std::to_string(pos->GetID()) + "," + std::to_string(verb) + "/",
            "zedra://FILTER_CHILD_NUM:" + std::to_string(ELEMID_ENTRY) + ",0,2,-2/",
            "zedra://FILTER_CHILD:" + std::to_string(ELEMID_SENSE) + "," + std::to_string(ELEMID_TE) + "/",
        };
        std::ofstream filters(Out("filters.txt"));
        for (const std::string& href : hrefs)
            filters << href << "\t" << ClickFilter(frame, s, href) << "\n";
        filters.close();

        // SAVE through the real save dialog: the shell types the path the answer file names.
        if (ShowFull(frame, s, "zedra://STATS_SAVE/")) {
            const std::string saved = Out("stats.txt");
            std::ofstream(Env("ZD_STATS_WORK") + "/answer.new") << saved << "\nSave statistics\nctrl+a\n";
            std::rename((Env("ZD_STATS_WORK") + "/answer.new").c_str(), (Env("ZD_STATS_WORK") + "/answer").c_str());
            Check(ClickPagePoint(view, MiddlePointOf("a[href=\"zedra://STATS_SAVE/\"]")), "a click on SAVE");
            Check(WaitFor([&] { return wxFileExists(wxString::FromUTF8(saved)); }, 4000), "the statistics file was written");
        }
        CheckTaggedDetailsByUser(frame, s);
        CheckDetails(frame, s);
        CheckValuesAndCharacters(frame, s);
        CheckNodeMenuChildValues(frame, s, hrefs[0]);
        CheckSiblingFilter(s);
        CheckChildValues(s);
        CheckReports(frame, s);
        CheckChildParent(s);
        CloseFrame();
    }

    // The tree's node menu on an equivalent (a real right click) while the first window shows
    // the verbs (the list filter `verbs` clicked on the full page): "Statistics: Child values
    // (filtered entries only)" shows the "USE FILTERS" line, written to usefilters.txt (Python
    // counts the entries that pass and all entries); "Statistics: Child Values [Right Of]" shows
    // the page of the right-of link, which is not the plain child-values page.
    void CheckNodeMenuChildValues(CFrameWindow* frame, CSection* s, const std::string& verbs)
    {
        CHtmlProvider* view = s->GetPreviewView();
        if (!ShowFull(frame, s, verbs) ||
            !Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + verbs + "\"]")), "a click on " + verbs) ||
            !Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 2000), "the verbs' filter is applied"))
            return;
        Settle();
        zcFilter* filter = g_pDoc->GetCurrentFilter(0);
        zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
        zcNode* te = nullptr;
        for (int k = 0; filter && k < section->GetNumEntries() && !te; ++k)
            if (zcEntry* e = section->GetEntry(k); filter->Pass(e, nullptr)) {
                std::vector<zcNode*> tes;
                e->FindDescendantsOfElementType(ELEMID_TE, tes);
                if (!tes.empty()) {
                    s->SetSelectedEntry(e, true);
                    te = tes.front();
                }
            }
        CLemmaTree* tree = s->GetTree();
        if (!Check(te && tree && SettleUntil([&] { return s->GetSelectedEntry() == zGetNodeEntry(te); }, 500),
                   "a verb with an equivalent is selected"))
            return;
        auto choose = [&](const wxString& label) {
            MarkShownPage(view);
            bool found = false;
            Check(WithMenu([&] { RightClickNode(tree, te); }, [&](wxMenu* top) {
                      if (wxMenuItem* item = FindMenuItem(top, label)) {
                          found = true;
                          Choose(top, item);
                      }
                  }),
                  "a right click on the equivalent opens the node menu");
            return Check(found, "the node menu holds \"" + label.utf8_string() + "\"") &&
                   Check(WaitFor([&] {
                             return Script(view, "(document.body&&!document.body.hasAttribute('data-zd-old')&&"
                                                 "document.getElementById('h1'))?'yes':'no'") == "yes";
                         }, 400),
                         "\"" + label.utf8_string() + "\" shows its page");
        };
        if (choose("Statistics: Child values (filtered entries only)")) {
            const wxString line = Script(view, "(function(){var d=Array.from(document.querySelectorAll('div')).find("
                                               "function(d){return d.textContent.indexOf('USE FILTERS:')==0;});"
                                               "return d?d.textContent:'';})()");
            Check(line.StartsWith("USE FILTERS: "), "the page shows the line \"" + line.utf8_string() + "\"");
            std::ofstream(Out("usefilters.txt")) << verbs << "\t" << line.utf8_string() << "\n";
        }
        if (choose("Statistics: Child Values [Right Of]")) {
            const std::string fromMenu = s->GetPreviewPage();
            const std::wstring id = std::to_wstring(ELEMID_TE);
            Check(s->ShowChildValuesOrSiblingsPage(L"SHOW_CHILD_VALUES_R:" + id) && s->GetPreviewPage() == fromMenu,
                  "the menu's page is the right-of link's page");
            Check(s->ShowChildValuesOrSiblingsPage(L"SHOW_CHILD_VALUES:" + id) && s->GetPreviewPage() != fromMenu,
                  "and not the plain child-values page");
        }
        s->RemoveCurrentFilter();
        SettleUntil([&] { return s->GetCurrentFilter() == nullptr; }, 500);
        s->SetSelectedEntry(nullptr, false);
        Settle();
    }

    // An element row's "Values" link (the senses' numbers) and "Chars" link (the headwords'
    // pronunciations) clicked on the full page: each popup's rows, its cells joined by tabs, go
    // to values.txt and characters.txt (the shell compares them with xmlstarlet's and Python's
    // counts over the export).
    void CheckValuesAndCharacters(CFrameWindow* frame, CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        zcDTD* dtd = g_pDoc->GetDTD();
        zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
        zcElement* lemma = dtd->GetElementByID(ELEMID_ENTRY);
        zcAttribute* number = sense ? sense->FindAttributeByName(L"Number") : nullptr;
        zcAttribute* pronunciation = lemma ? lemma->FindAttributeByName(L"Pronunciation") : nullptr;
        if (!Check(number && pronunciation, "the structure has Sense::Number and Lemma::Pronunciation"))
            return;
        const struct {
            const char* command;
            zcElement* elem;
            zcAttribute* attr;
            const char* title;
            const char* file;
        } links[] = {{"SHOW_VALUES", sense, number, "Values", "values.txt"},
                     {"SHOW_CHARACTERS", lemma, pronunciation, "Characters", "characters.txt"}};
        for (const auto& link : links) {
            const std::string href = std::string("zedra://") + link.command + ":" + std::to_string(link.elem->GetID()) + "," +
                                     std::to_string(link.attr->GetID()) + "/";
            if (!ShowFull(frame, s, href))
                continue;
            zClosePopup();
            if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href))
                continue;
            wxString rows;
            Check(WaitFor([&] {
                      if (!g_pPopup || g_pPopup->GetTitle() != link.title || !g_pPopupHtml)
                          return false;
                      rows = Script(g_pPopupHtml, "(function(){if(!document.body)return '';"
                                                  "return Array.from(document.querySelectorAll('tr')).map(function(r){"
                                                  "return Array.from(r.cells).map(function(c){return c.textContent;})"
                                                  ".join('\\t');}).join('\\n');})()");
                      return rows.Freq('\n') > 2;
                  }, 8000),
                  std::string("the ") + link.title + " popup shows its rows");
            std::ofstream(Out(link.file), std::ios::binary) << rows.utf8_string() << "\n";
            zClosePopup();
        }
    }

    // The command bar's report links clicked on the full page: the Lua scripts and the entities
    // in the popup, the field distribution in the popup with its one save dialog answered from
    // the shell (which checks the saved page against the export with Python), then the fonts
    // page in the preview. Each popup is closed before the next click, so that it covers no link.
    void CheckReports(CFrameWindow* frame, CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        if (!ShowFull(frame, s, "zedra://STATS_FIELD_DISTRIBUTION/"))
            return;
        auto click = [&](const std::string& href) {
            return Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href);
        };
        auto popupHolds = [&](const wxString& title, const wxString& text) {
            return WaitFor([&] {
                return g_pPopup && g_pPopup->GetTitle() == title && g_pPopupHtml &&
                       Script(g_pPopupHtml, "document.body?document.body.innerHTML:''").Contains(text);
            }, 8000);
        };
        if (click("zedra://STATS_LUA/"))
            Check(popupHolds("Lua scripts", "Lua Scripts in Document Properties:"), "the Lua scripts popup shows its three tables");
        zClosePopup();
        if (click("zedra://STATS_ENTITIES/"))
            Check(popupHolds("Stats: Entities", "cellpadding=\"2\""), "the entities popup shows its table");
        zClosePopup();
        const std::string saved = Out("fielddist.html");
        std::ofstream(Env("ZD_STATS_WORK") + "/answer.new") << saved << "\nSave field distribution\nctrl+a\n";
        std::rename((Env("ZD_STATS_WORK") + "/answer.new").c_str(), (Env("ZD_STATS_WORK") + "/answer").c_str());
        if (click("zedra://STATS_FIELD_DISTRIBUTION/")) {
            Check(popupHolds("Stats: Field distribution", "data:image/png;base64,"), "the field distribution popup shows its strips");
            Check(WaitFor([&] { return wxFileExists(wxString::FromUTF8(saved)); }, 8000), "the field distribution was saved");
        }
        zClosePopup();
        // The next click goes to the page in the web view: it must be the new one, loaded (a click
        // on the page it replaces was lost on a busy machine).
        auto viewShows = [&](const char* text) {
            return WaitFor([&] {
                return Script(view, wxString::Format("(document.readyState==='complete'&&document.body&&"
                                                     "!document.body.hasAttribute('data-zd-old')&&"
                                                     "document.body.textContent.indexOf('%s')>=0)?'yes':'no'",
                                                     text)) == "yes";
            }, 8000);
        };
        MarkShownPage(view);
        if (click("zedra://STATS_DOC_FONTS/"))
            Check(SettleUntil([&] { return s->GetPreviewPage().find("<h2>Missing Fonts:</h2>") != std::string::npos; }, 4000) &&
                      viewShows("Missing Fonts:"),
                  "the fonts page is shown in the preview");
        // Memory Analysis from the fonts page's bar: the document's entries among the instances.
        int entries = 0;
        for (int i = 0; i < g_pDoc->GetDictionary()->GetNumLanguages(); ++i)
            entries += g_pDoc->GetDictionary()->GetLanguage(i)->GetNumEntries();
        const std::string line = "<div>zcEntry: " + std::to_string(entries) + "</div>";
        MarkShownPage(view);
        if (click("zedra://STATS_DOC_MEMORY_USAGE/"))
            Check(SettleUntil([&] {
                      const std::string page = s->GetPreviewPage();
                      return page.find("Document Instance Statistics:") != std::string::npos &&
                             page.find(line) != std::string::npos;
                  }, 4000) && viewShows("Document Instance Statistics:"),
                  "the memory page is shown in the preview with " + line);
    }

    // Child<-Parent from the fonts page's command bar: the page in the preview, then its filter
    // link for senses under entries in the first section: the first window lists exactly the
    // entries with a sense (counted here over the document), the second window stays unfiltered.
    void CheckChildParent(CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        const std::string href = "zedra://FILTER_CHILD_SECTION:0," + std::to_string(ELEMID_ENTRY) + "," +
                                 std::to_string(ELEMID_SENSE) + "/";
        MarkShownPage(view);
        if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"zedra://STATS_CHILDPARENT/\"]")), "a click on Child<-Parent") ||
            !Check(WaitFor([&] { return NewPageHasLink(view, href); }, 8000), "the child/parent page links " + href))
            return;
        zcLanguage* first = g_pDoc->GetDictionary()->GetLanguage(0);
        long expected = 0;
        for (int i = 0; i < first->GetNumEntries(); ++i)
            if (first->GetEntry(i)->GetNumChildrenOfElementType(ELEMID_SENSE) > 0)
                ++expected;
        CSection* other = SectionShowing(1);
        const long otherCount = other ? static_cast<long>(other->GetEntries()->GetModel().GetCount()) : -1;
        if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href) ||
            !Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 4000), "the child-under-parent filter is applied"))
            return;
        Settle();
        const long n = static_cast<long>(s->GetEntries()->GetModel().GetCount());
        Check(n == expected, "the first window lists the entries with a sense: " + std::to_string(n) + " of " +
                                 std::to_string(expected));
        Check(other && other->GetCurrentFilter() == nullptr &&
                  static_cast<long>(other->GetEntries()->GetModel().GetCount()) == otherCount,
              "the second section's window is not filtered");
        s->RemoveCurrentFilter();
        SettleUntil([&] { return s->GetCurrentFilter() == nullptr; }, 500);
        // The total's link (section argument 2: all sections) filters both windows.
        const std::string all = "zedra://FILTER_CHILD_SECTION:2," + std::to_string(ELEMID_ENTRY) + "," +
                                std::to_string(ELEMID_SENSE) + "/";
        if (other && Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + all + "\"]")), "a click on " + all))
            Check(SettleUntil([&] { return s->GetCurrentFilter() && other->GetCurrentFilter(); }, 4000),
                  "the total's link filters both section windows");
        for (CSection* w : {s, other})
            if (w && w->GetCurrentFilter())
                w->RemoveCurrentFilter();
        Settle();
    }

    // Child<-Parent from the full page's command bar on the three-section document: the page's
    // HTML as the web view holds it goes to childparent.html (Python counts the rows' numbers and
    // links); the third section's link for senses under entries filters only the third window, the
    // total's link all three; the entry lists' lengths go to childparent-filters.txt.
    void CheckChildParentThree(CFrameWindow* frame, CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        const std::string pair = "," + std::to_string(ELEMID_ENTRY) + "," + std::to_string(ELEMID_SENSE) + "/";
        const std::string third = "zedra://FILTER_CHILD_SECTION:2" + pair, all = "zedra://FILTER_CHILD_SECTION:3" + pair;
        if (!ShowFull(frame, s, "zedra://STATS_CHILDPARENT/"))
            return;
        MarkShownPage(view);
        if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"zedra://STATS_CHILDPARENT/\"]")), "a click on Child<-Parent") ||
            !Check(WaitFor([&] { return NewPageHasLink(view, all); }, 8000), "the child/parent page links " + all))
            return;
        std::ofstream(Out("childparent.html")) << Script(view, "document.documentElement.outerHTML").utf8_string() << "\n";
        CSection* windows[] = {SectionShowing(0), SectionShowing(1), SectionShowing(2)};
        if (!Check(windows[0] == s && windows[1] && windows[2], "each of the three sections has its window"))
            return;
        long unfiltered[3];
        for (int i = 0; i < 3; ++i)
            unfiltered[i] = static_cast<long>(windows[i]->GetEntries()->GetModel().GetCount());
        std::ofstream lengths(Out("childparent-filters.txt"));
        for (const std::string& href : {third, all}) {
            const bool total = href == all;
            if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href) ||
                !Check(SettleUntil([&] {
                           return windows[2]->GetCurrentFilter() && (!total || (windows[0]->GetCurrentFilter() &&
                                                                                windows[1]->GetCurrentFilter()));
                       }, 4000),
                       "the filter of " + href + " is applied"))
                return;
            Settle();
            lengths << href;
            for (int i = 0; i < 3; ++i) {
                const long n = static_cast<long>(windows[i]->GetEntries()->GetModel().GetCount());
                lengths << "\t" << n;
                if (!total && i < 2)
                    Check(windows[i]->GetCurrentFilter() == nullptr && n == unfiltered[i],
                          "the third section's link leaves section window " + std::to_string(i + 1) + " unfiltered");
            }
            lengths << "\n";
            for (CSection* w : windows)
                if (w->GetCurrentFilter())
                    w->RemoveCurrentFilter();
            SettleUntil([&] { return !windows[0]->GetCurrentFilter() && !windows[1]->GetCurrentFilter() &&
                                     !windows[2]->GetCurrentFilter(); }, 500);
            Settle();
        }
        Check(true, "the child/parent page's links filter the section windows");
    }

    // "All section windows mode" switched on in the quick-settings menu, then the sibling link
    // `href` on the details page `show` brings: each section window gets one new filter in its
    // filter panel and applies it. The mode is switched off again the same way.
    void CheckSiblingFilterInAllWindows(CFrameWindow* frame, CSection* s, const std::function<bool()>& show,
                                        const std::string& href, zcEntry* entry)
    {
        CSection* other = SectionShowing(1);
        if (!Check(other && other != s && s->GetFilterPanel() && other->GetFilterPanel(),
                   "both section windows have their filter panels"))
            return;
        // The switch's label carries its state ("[OFF] ..." or "[<check mark> ON] ..."). A menu asked for
        // right after another closed is now and then not opened: it is asked once more.
        auto quickSetting = [&](bool want) {
            for (int attempt = 0; attempt < 2 && zcSettings::bAllSections != want; ++attempt)
                WithMenu([&] { CommandFrom(frame, ID_QUICK_SETTINGS_MENU); }, [&](wxMenu* top) {
                    wxMenuItem* item = FindMenuItem(top, "[OFF] All section windows mode");
                    if (!item)
                        item = FindMenuItem(top, wxString::FromUTF8("[\xE2\x9C\x94 ON] All section windows mode"));
                    // The menu's own handlers run the command, as after a real choice.
                    if (item)
                        item->GetMenu()->SendEvent(item->GetId(), item->IsCheckable() ? !item->IsChecked() : -1);
                });
            return Check(zcSettings::bAllSections == want,
                         std::string("the quick-settings menu switches \"All section windows mode\" ") + (want ? "on" : "off"));
        };
        if (!quickSetting(true))
            return;
        CSection* windows[] = {s, other};
        size_t filters[2], rows[2];
        for (int i = 0; i < 2; ++i) {
            filters[i] = windows[i]->GetFilters()->GetNumTemporaryFilters();
            rows[i] = windows[i]->GetFilterPanel()->GetTreeI()->GetCount();
        }
        if (s->GetSelectedEntry() != entry)
            s->SetSelectedEntry(entry, true);
        CHtmlProvider* view = s->GetPreviewView();
        if (show() && Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href) &&
            Check(SettleUntil([&] { return s->GetCurrentFilter() && other->GetCurrentFilter(); }, 2000),
                  "with the mode on the link filters both section windows")) {
            Settle();
            for (int i = 0; i < 2; ++i)
                Check(windows[i]->GetFilters()->GetNumTemporaryFilters() == filters[i] + 1 &&
                          windows[i]->GetFilterPanel()->GetTreeI()->GetCount() == rows[i] + 1,
                      "section window " + std::to_string(i + 1) + " shows one new filter in its filter panel");
        }
        for (CSection* w : windows)
            if (w->GetCurrentFilter())
                w->RemoveCurrentFilter();
        Settle();
        if (!quickSetting(false))
            zcSettings::bAllSections = false;  // the later checks work on one window
    }

    // As a user does it: three entries with an equivalent beside another element tagged with the
    // keys (Down in the entry list, Edit > Tag from the menu bar by keys), then a real right click
    // on such an equivalent in the tree and the node menu's "Statistics: Element details (tagged
    // entries only)". The page's rows go to tagged-details.txt and the three entries' positions
    // in the section to tagged.txt (Python counts over those entries of the export). Then the
    // page's first "FILTER_SIBLING_PATTERN" link and its first "..._ADJACENT" link with a left
    // sibling clicked: the entry list's lengths go to filters.txt with the names the links name.
    void CheckTaggedDetailsByUser(CFrameWindow* frame, CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
        s->ClearAllTags();
        if (!Check(ClickRow(s->GetEntryList(), 0), "the first row of the entry list is clicked"))
            return;
        auto firstEquivalent = [](zcNode* node) -> zcNode* {
            std::vector<zcNode*> tes;
            node->FindDescendantsOfElementType(ELEMID_TE, tes);
            return tes.empty() ? nullptr : tes.front();
        };
        std::vector<zcEntry*> tagged;
        for (int step = 0; step < 300 && tagged.size() < 3; ++step) {
            if (step > 0) {
                zcEntry* before = s->GetSelectedEntry();
                Key(WXK_DOWN);
                if (!Check(SettleUntil([&] { return s->GetSelectedEntry() && s->GetSelectedEntry() != before; }, 500),
                           "Down selects the next entry"))
                    return;
            }
            zcEntry* e = s->GetSelectedEntry();
            if (!e || !firstEquivalent(e))
                continue;
            if (!Check(TagByKeys(frame) && SettleUntil([&] { return s->IsTagged(e); }, 500),
                       "Edit > Tag by keys tags entry " + std::to_string(tagged.size() + 1)))
                return;
            tagged.push_back(e);
        }
        Check(s->GetTaggedEntries().size() == 3, "three entries are tagged");
        std::ofstream positions(Out("tagged.txt"));
        for (zcEntry* e : tagged)
            for (int k = 0; k < section->GetNumEntries(); ++k)
                if (section->GetEntry(k) == e)
                    positions << k << "\n";
        positions.close();

        // No element of this document has children of two types: a definition is put beside the
        // selected entry's first equivalent, so that the page has a sibling to filter by, and the
        // export Python reads is written again.
        zcNode* te = s->GetSelectedEntry() ? firstEquivalent(s->GetSelectedEntry()) : nullptr;
        CLemmaTree* tree = s->GetTree();
        if (!Check(te && tree, "the selected entry's tree shows an equivalent"))
            return;
        zcNode* definition = g_pDoc->AllocateElementByID(ELEMID_DEFINITION);
        {
            zcDocumentWriteLock lock(g_pDoc);
            te->GetParent()->InsertChild(te->FindOurIndex() + 1, definition);
        }
        std::wstring error;
        Check(zWriteNativeXMLFile(g_pDoc, zFromUTF8(Out("export-tagged.xml")), {}, &error),
              "the native XML export with the definition was written " + zToUTF8(error));
        // The node menu's command on the equivalent; true once its page is shown.
        const std::string parents = "zedra://FILTER_CHILD:" + std::to_string(ELEMID_SENSE) + "," + std::to_string(ELEMID_TE) + "/";
        auto showDetails = [&] {
            MarkShownPage(view);
            const wxString label = "Statistics: Element details (tagged entries only)";
            bool found = false;
            Check(WithMenu([&] { RightClickNode(tree, te); }, [&](wxMenu* top) {
                      if (wxMenuItem* item = FindMenuItem(top, label)) {
                          found = true;
                          Choose(top, item);
                      }
                  }),
                  "a right click on the equivalent opens the node menu");
            return Check(found, "the node menu holds \"" + label.utf8_string() + "\"") &&
                   Check(WaitFor([&] { return NewPageHasLink(view, parents); }, 400), "the details page of the tagged entries is shown");
        };
        if (!showDetails())
            return;
        const wxString rows = Script(view, kDetailsTableScript);
        std::ofstream(Out("tagged-details.txt")) << rows.utf8_string() << "\n";
        Check(rows.Contains("Parents of"), "the page's table is read from the web view");

        // The first link of each sibling kind on this page.
        zcDTD* dtd = g_pDoc->GetDTD();
        auto nameOf = [&](int cls, int id) -> std::string {
            if (cls == NODE_TEXTNODE || (cls == 0 && id == 0))
                return "#text";
            zcElement* e = id ? dtd->GetElementByID((moID)id) : nullptr;
            return e ? zToUTF8(e->GetName()) : "?";
        };
        for (const char* kind : {"FILTER_SIBLING_PATTERN:", "FILTER_SIBLING_PATTERN_ADJACENT:"}) {
            // The entry the filter shows replaces the page: it is asked again before each link.
            if (std::string(kind) != "FILTER_SIBLING_PATTERN:") {
                if (s->GetSelectedEntry() != tagged.back())
                    s->SetSelectedEntry(tagged.back(), true);
                if (!showDetails())
                    break;
            }
            const std::string prefix = std::string("zedra://") + kind;
            const std::string href =
                Script(view, wxString::Format("(function(){var a=document.querySelector('a[href^=\"%s\"]:not([href^=\"%s-1,\"])');"
                                              "return a?a.getAttribute('href'):'';})()",
                                              prefix, prefix))
                    .utf8_string();
            if (!Check(!href.empty(), "the page has a " + std::string(kind) + " link"))
                continue;
            std::vector<int> n;
            std::stringstream args(href.substr(prefix.size(), href.size() - prefix.size() - 1));
            for (std::string t; std::getline(args, t, ',');)
                n.push_back(std::atoi(t.c_str()));
            std::string names;
            if (n.size() == 2)
                names = nameOf(0, n[0]) + "\t" + nameOf(0, n[1]);
            else if (n.size() == 4)
                names = nameOf(n[0], n[1]) + "\t" + nameOf(n[2], n[3]);
            MarkShownPage(view);
            if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href) ||
                !Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 2000), "the filter of " + href + " is applied"))
                continue;
            Settle();
            const long count = static_cast<long>(s->GetEntries()->GetModel().GetCount());
            std::fprintf(stderr, "INFO: %s (%s) lists %ld entries\n", href.c_str(), names.c_str(), count);
            std::ofstream(Out("tagged-filters.txt"), std::ios::app) << href << "\t" << count << "\t" << names << "\n";
            s->RemoveCurrentFilter();
            SettleUntil([&] { return s->GetCurrentFilter() == nullptr; }, 500);
            Settle();
        }
        CheckSiblingFilterInAllWindows(frame, s, showDetails, "zedra://FILTER_SIBLING_PATTERN:" +
                                                                  std::to_string(ELEMID_TE) + "," +
                                                                  std::to_string(ELEMID_DEFINITION) + "/",
                                       tagged.back());
        s->ClearAllTags();
        {
            zcDocumentWriteLock lock(g_pDoc);
            definition->GetParent()->RemoveChild(definition);
        }
        g_pDoc->DeleteTreeFromMem(definition);
        // The later checks start, as before this one, with no entry selected (the preview keeps
        // the statistics pages when a filter is removed).
        s->SetSelectedEntry(nullptr, false);
        Settle();
    }

    // The element details of the senses: the full page's "Details" link clicked, then the
    // element command over three tagged entries; the count of senses under entries read from
    // the page equals the document's.
    void CheckDetails(CFrameWindow* frame, CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        const std::string details = "zedra://SHOW_DETAILS:" + std::to_string(ELEMID_SENSE) + "/";
        if (!ShowFull(frame, s, details))
            return;
        MarkShownPage(view);
        Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + details + "\"]")), "a click on the senses' Details link");
        const std::string parents = "zedra://FILTER_CHILD:" + std::to_string(ELEMID_ENTRY) + "," + std::to_string(ELEMID_SENSE) + "/";
        if (!Check(WaitFor([&] { return NewPageHasLink(view, parents); }, 400), "the details page of the senses is shown"))
            return;
        zcDictionary* dict = g_pDoc->GetDictionary();
        auto sensesUnder = [](const std::vector<zcEntry*>& entries) {
            int n = 0;
            for (zcEntry* e : entries)
                for (zcNode* c : e->GetChildren())
                    n += c->GetElement() && c->GetElement()->GetID() == ELEMID_SENSE ? 1 : 0;
            return n;
        };
        std::vector<zcEntry*> all;
        for (int i = 0; i < dict->GetNumLanguages(); ++i)
            for (int k = 0; k < dict->GetLanguage(i)->GetNumEntries(); ++k)
                all.push_back(dict->GetLanguage(i)->GetEntry(k));
        // The first row of the parents table: the count of senses under entries, document-wide.
        const wxString row = Script(view, wxString::Format("(function(){var a=document.querySelector('a[href=\"%s\"]');"
                                                           "return a?a.closest('tr').cells[1].textContent.trim():'';})()",
                                                           parents));
        Check(row == wxString::Format("%d", sensesUnder(all)),
              "the details page counts " + row.utf8_string() + " senses under entries, the document holds " +
                  std::to_string(sensesUnder(all)));

        // Three tagged entries: the element command shows the details over those only.
        zcLanguage* dutch = dict->GetLanguage(0);
        std::vector<zcEntry*> tagged = {dutch->GetEntry(0), dutch->GetEntry(1), dutch->GetEntry(2)};
        for (zcEntry* e : tagged)
            s->Tag(e);
        MarkShownPage(view);
        Check(zcInterfaceRegistry::ICallMethodInNamedInterface("ElementCommand", "StatsElemDetailsTagged",
                                                               {zElementToReference(g_pDoc, g_pDoc->GetDTD()->GetElementByID(ELEMID_SENSE))}),
              "the element command \"StatsElemDetailsTagged\" runs for the senses");
        if (!Check(WaitFor([&] { return NewPageHasLink(view, parents); }, 400), "the details page of the tagged entries is shown"))
            return;
        const wxString taggedRow = Script(view, wxString::Format("(function(){var a=document.querySelector('a[href=\"%s\"]');"
                                                                 "return a?a.closest('tr').cells[1].textContent.trim():'';})()",
                                                                 parents));
        Check(taggedRow == wxString::Format("%d", sensesUnder(tagged)),
              "over the three tagged entries the page counts " + taggedRow.utf8_string() + " senses under entries, they hold " +
                  std::to_string(sensesUnder(tagged)));
    }
    // The equivalents' details page: its filter link for an equivalent right after another one
    // clicked; the entry list's length goes to filters.txt (Python counts the same).
    void CheckSiblingFilter(CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        MarkShownPage(view);
        s->ShowElementDetailsPage(ELEMID_TE);
        const std::string te = std::to_string(ELEMID_TE);
        const wxString find = wxString::Format(
            "(function(){if(!document.body||document.body.hasAttribute('data-zd-old'))return '';"
            "var a=Array.from(document.querySelectorAll('a[href^=\"zedra://FILTER_SIBLING_PATTERN_ADJACENT:\"]'))"
            ".find(function(a){return /,%s,0,%s\\/$/.test(a.getAttribute('href'));});"
            "return a?a.getAttribute('href'):'';})()",
            te, te);
        std::string href;
        if (!Check(WaitFor([&] {
                       href = Script(view, find).utf8_string();
                       return !href.empty();
                   }, 400),
                   "the equivalents' details page has the filter link of an equivalent after an equivalent"))
            return;
        if (!Check(ClickPagePoint(view, MiddlePointOf("a[href=\"" + href + "\"]")), "a click on " + href) ||
            !Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 2000), "the filter of " + href + " is applied"))
            return;
        Settle();
        const long n = static_cast<long>(s->GetEntries()->GetModel().GetCount());
        std::fprintf(stderr, "INFO: %s lists %ld entries\n", href.c_str(), n);
        std::ofstream(Out("filters.txt"), std::ios::app) << href << "\t" << n << "\n";
        s->RemoveCurrentFilter();
        SettleUntil([&] { return s->GetCurrentFilter() == nullptr; }, 500);
        Settle();
    }

    // The child values of the translations: the element command "ChildValuesFiltered" shows the
    // filtered page (no filter: every entry passes) and its first table counts every translation.
    // Then a text with a comma is put before the first translation of the first entry and the
    // left-side page is shown; its copy link clicked puts the two-line pattern definition on the
    // clipboard, read back by xclip.
    void CheckChildValues(CSection* s)
    {
        CHtmlProvider* view = s->GetPreviewView();
        zcDictionary* dict = g_pDoc->GetDictionary();
        zcElement* te = g_pDoc->GetDTD()->GetElementByID(ELEMID_TE);
        int entries = 0;
        for (int i = 0; i < dict->GetNumLanguages(); ++i)
            entries += dict->GetLanguage(i)->GetNumEntries();
        std::vector<zcNode*> tes;
        g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_TE, tes);
        MarkShownPage(view);
        Check(zcInterfaceRegistry::ICallMethodInNamedInterface("ElementCommand", "ChildValuesFiltered",
                                                               {zElementToReference(g_pDoc, te)}),
              "the element command \"ChildValuesFiltered\" runs for the translations");
        const std::string line = "USE FILTERS: " + std::to_string(entries) + "/" + std::to_string(entries) + " entries";
        if (!Check(WaitFor([&] {
                       // The whole page: a long one is still being parsed when its first lines show.
                       return Script(view, wxString::Format("(document.readyState==='complete'&&document.body&&"
                                                            "!document.body.hasAttribute('data-zd-old')&&"
                                                            "document.body.textContent.indexOf('%s')>=0)?'yes':'no'",
                                                            line)) == "yes";
                   }, 400),
                   "the filtered child-values page shows \"" + line + "\""))
            return;
        const wxString sum = Script(view, "(function(){var t=document.getElementById('h1');"
                                          "while(t&&t.tagName!=='TABLE')t=t.nextElementSibling;if(!t)return '';var n=0;"
                                          "for(var i=1;i<t.rows.length;i++)n+=parseInt(t.rows[i].cells[0].textContent,10);"
                                          "return ''+n;})()");
        Check(sum == wxString::Format("%zu", tes.size()),
              "the first child-values table counts " + sum.utf8_string() + " translations, the document holds " +
                  std::to_string(tes.size()));

        // A text before a translation, then the left-side page and its copy link.
        zcNode* first = nullptr;
        for (zcNode* t : tes)
            if (t->GetParent() && t->GetParent()->GetChildren().front() == t) {
                first = t;
                break;
            }
        if (!Check(first != nullptr, "a translation is the first child of its sense"))
            return;
        zcNode* sense = first->GetParent();
        zcNode* text = g_pDoc->AllocateTextNodeWithValue(L"see, also");
        {
            zcDocumentWriteLock lock(g_pDoc);
            sense->InsertChild(0, text);
        }
        MarkShownPage(view);
        Check(s->ShowChildValuesOrSiblingsPage(L"SHOW_CHILD_VALUES_L:" + std::to_wstring(ELEMID_TE)),
              "the left-side child-values link is handled");
        const std::string copy = "a[href^=\"zedra://COMMANDS_HEX/\"]";
        if (Check(WaitFor([&] {
                      return Script(view, wxString::Format("(document.body&&!document.body.hasAttribute('data-zd-old')&&"
                                                           "document.querySelector('%s'))?'yes':'no'",
                                                           copy)) == "yes";
                  }, 400),
                  "the left-side page has a copy link")) {
            const std::string clip = Out("clipboard.txt");
            Check(ClickPagePoint(view, MiddlePointOf(copy)), "a click on the copy link");
            // The link's command runs after the page's click reaches the program: wait until this
            // program owns the text, then let an outside reader take it.
            Check(WaitFor([] {
                      wxString text;
                      if (wxTheClipboard->Open()) {
                          wxTextDataObject data;
                          if (wxTheClipboard->GetData(data))
                              text = data.GetText();
                          wxTheClipboard->Close();
                      }
                      return text.StartsWith("root=");
                  }, 2000),
                  "the copy link put the pattern on the clipboard");
            // xclip asks this program for the clipboard: it runs beside the event loop.
            std::system(("xclip -o -selection clipboard >" + clip + ".part 2>/dev/null && mv " + clip + ".part " + clip + " &")
                            .c_str());
            Check(WaitFor([&] { return wxFileExists(wxString::FromUTF8(clip)); }, 2000), "xclip read the clipboard");
            std::ifstream in(clip, std::ios::binary);
            const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string want = zToUTF8(L"root=t," + std::wstring(te->GetName()) + L"\rt=textnode:\"see, also\"");
            Check(got == want, "the clipboard holds the pattern definition: \"" + got + "\"");
        }
        {
            zcDocumentWriteLock lock(g_pDoc);
            sense->RemoveChild(text);
        }
        g_pDoc->DeleteTreeFromMem(text);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CWithMenuWatch<CStatsPagesScenarioApp>)
