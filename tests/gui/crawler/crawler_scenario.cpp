// The corpus program's web crawler tab, started for real with a new, empty corpus while a local
// site runs (crawler.sh). Tools > Web Crawler opens the tab; two page addresses typed into the URL
// field and Go download them (log rows, status line, tab image busy then idle, files in the output
// folder, texts in the corpus with their source address); the same address again is skipped;
// a page with a meta refresh gives its target; a picture with "add all file types" off gives the
// warning and no text, with it on a text; a range of more than 10,000 addresses asks first and No
// starts nothing; addresses put on the clipboard by xclip with monitoring on; a crawl from the
// index page with "Enable crawling" on; "Open" hands the folder to the opener.
// Each check prints one "PASS:" or "FAIL:" line; the shell driver compares the files with wget's.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/webmedia/panelspider_ui.h"
#include "corpus/webmedia/spider.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

class CCrawlerScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
private:
    template <class T>
    T* Control(CPanelSpider* panel, int id)
    {
        return wxDynamicCast(panel->FindWindow(id), T);
    }

    wxListCtrl* LogList(CPanelSpider* panel) { return wxDynamicCast(panel->FindWindow("spider_log"), wxListCtrl); }
    std::string Status(CPanelSpider* panel)
    {
        auto* s = wxDynamicCast(panel->FindWindow("spider_status"), wxTextCtrl);
        return s ? s->GetValue().utf8_string() : "";
    }
    std::string LastLogRow(CPanelSpider* panel)
    {
        wxListCtrl* list = LogList(panel);
        return list && list->GetItemCount() ? list->GetItemText(list->GetItemCount() - 1).utf8_string() : "";
    }

    wxCheckBox* Box(CPanelSpider* panel, const char* labelStart)
    {
        for (wxWindow* child : panel->GetChildren())
            if (auto* box = wxDynamicCast(child, wxCheckBox); box && box->GetLabel().StartsWith(labelStart))
                return box;
        return nullptr;
    }

    // Log rows of finished downloads of url ("n. url (").
    int RowsFor(CPanelSpider* panel, const std::string& url)
    {
        int n = 0;
        wxListCtrl* list = LogList(panel);
        for (long i = 0; i < list->GetItemCount(); ++i) {
            const std::string row = list->GetItemText(i).utf8_string();
            const size_t dot = row.find(". ");
            if (dot != std::string::npos && row.compare(dot + 2, url.size() + 2, url + " (") == 0)
                ++n;
        }
        return n;
    }

    // The corpus text added from url, or null.
    CText* TextFrom(const std::string& url)
    {
        for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i)
            if (CText* t = Corpus()->GetText(i); t && wxString(t->GetSourceURL()).utf8_string() == url)
                return t;
        return nullptr;
    }

    // The folder a full-hierarchy save of the site goes to: "127.0.0.1_<port>".
    static std::string HostFolder(std::string site)
    {
        site = site.substr(site.find("//") + 2);
        site = site.substr(0, site.find('/'));
        std::replace(site.begin(), site.end(), ':', '_');
        return site;
    }

    // The pages the site's links never reach, one at a time: a meta refresh, a picture with and
    // without "add all file types", and a range too wide to start without asking.
    void SinglePages(CPanelSpider* panel, const fs::path& work, const std::string& site)
    {
        CMessageHook hook;
        hook.m_nAnswer = wxID_NO;
        hook.Register();
        const fs::path saved = work / "out" / HostFolder(site) / "extra";
        bool busy = false, idle = false;
        const size_t texts = Corpus()->GetNumTexts();

        const std::string target = site + "extra/new.html";
        TypeURL(panel, site + "extra/old.html");
        GoAndWait(panel, busy, idle);
        WaitUntil([&] { return RowsFor(panel, target) == 1; }, "the log row names the refresh's target");
        Check(fs::exists(saved / "new.html") && !fs::exists(saved / "old.html"),
              "the refresh's target is saved under its own name, the refreshing page is not saved");
        CText* moved = TextFrom(target);
        Check(moved && wxString(moved->GetName()).utf8_string() == "The new page",
              "the target is a corpus text with its address and its title: " +
                  (moved ? wxString(moved->GetName()).utf8_string() : std::string("none")));
        Check(Corpus()->GetNumTexts() == texts + 1, "one text for the refreshed page");

        const std::string picture = site + "extra/pic.png";
        const size_t warned = hook.m_aMessages.size();
        TypeURL(panel, picture);
        GoAndWait(panel, busy, idle);
        WaitUntil([&] { return hook.m_aMessages.size() > warned; }, "the warning about the picture");
        Check(hook.m_aMessages.size() == warned + 1 && hook.m_aMessages.back().Contains("not added to the corpus") &&
                  hook.m_aMessages.back().Contains(wxString::FromUTF8(picture)),
              "the picture's warning says it was not added: " +
                  (hook.m_aMessages.empty() ? std::string() : hook.m_aMessages.back().utf8_string()));
        Check(fs::exists(saved / "pic.png"), "the picture lies in the output folder");
        Check(!TextFrom(picture) && Corpus()->GetNumTexts() == texts + 1, "the picture is no corpus text");
        wxCheckBox* all = Box(panel, "Automatically add all file types");
        if (Check(all != nullptr && all->IsEnabled(), "the add all file types box is there and enabled")) {
            ClickCentre(all);
            WaitUntil([&] { return all->IsChecked(); }, "add all file types checked");
            Check(zGetOptions()->GetBool(L"/Spider", L"AutoAddAllTypes", false), "the setting follows the box");
            TypeURL(panel, picture);
            GoAndWait(panel, busy, idle);
            WaitUntil([&] { return TextFrom(picture) != nullptr; }, "the picture becomes a corpus text");
            Check(Corpus()->GetNumTexts() == texts + 2, "one text for the picture");
            Check(hook.m_aMessages.size() == warned + 1, "no warning with all file types added");
        }

        const std::string wide = site + "extra/|1,20000|.html";
        const unsigned results = panel->GetSpider()->m_nResultsProcessed;
        const size_t asked = hook.m_aMessages.size();
        TypeURL(panel, wide);
        ClickCentre(Control<wxButton>(panel, 6491));
        WaitUntil([&] { return LastLogRow(panel).rfind("Range not started (more than 10,000 addresses): " + wide, 0) == 0; },
                  "the refused range's log line");
        Check(hook.m_aMessages.size() == asked + 1 && hook.m_aMessages.back().Contains("20,000 addresses") &&
                  hook.m_aMessages.back().Contains(wxString::FromUTF8(wide)),
              "the question names the line and its count: " +
                  (hook.m_aMessages.empty() ? std::string() : hook.m_aMessages.back().utf8_string()));
        Check(panel->GetSpider()->GetTotalNumJobs() == 0 && panel->GetSpider()->m_nResultsProcessed == results,
              "No started none of the range's downloads");
        hook.Unregister();
    }

    // Puts text on the clipboard from outside the program, as another program would.
    void Copy(const std::string& text)
    {
        const std::string command = "printf '%s' '" + text + "' | xclip -selection clipboard";
        Check(std::system(command.c_str()) == 0, "xclip took " + text);
    }

    // Types text into the URL field as the user would (the field's old text selected first).
    void TypeURL(CPanelSpider* panel, const std::string& url)
    {
        auto* field = Control<wxTextCtrl>(panel, 6490);
        FocusByClick(field, wxPoint(5, field->GetSize().y / 2));
        field->SelectAll();
        Key(WXK_DELETE);
        SettleUntil([&] { return field->GetValue().empty(); }, 100);
        XdoType(url, 5, 20);
        WaitUntil([&] { return field->GetValue().utf8_string() == url; }, "the URL field shows " + url);
    }

    // Clicks Go and waits for the queue to run empty again. The tab's busy and idle reports are
    // recorded as they come, with the image the tab shows at each: a download may start and end
    // between two looks at the tab, and must still be reported busy and then idle.
    void GoAndWait(CPanelSpider* panel, bool& sawBusy, bool& sawIdleAfter)
    {
        wxNotebook* book = Frame()->GetNotebook();
        const int page = book->FindPage(panel);
        sawBusy = sawIdleAfter = false;
        std::string reports;
        const zcSignalHandle h = panel->sigStatusChanged.Connect([&](CTool*, int32_t status) {
            const int image = book->GetPageImage(size_t(page));
            reports += std::to_string(status) + "/" + std::to_string(image) + " ";
            if (status == 0 && image == 4)
                sawBusy = true;
            if (sawBusy && status == 1 && image == 5)
                sawIdleAfter = true;
        });
        ClickCentre(Control<wxButton>(panel, 6491));
        WaitUntil([&] { return sawIdleAfter && panel->GetSpider()->GetTotalNumJobs() == 0; },
                  "the tab reported busy (image 4) and then idle (image 5) with nothing queued", 4000);
        panel->sigStatusChanged.Disconnect(h);
        if (!(sawBusy && sawIdleAfter))
            Check(false, "the tab's reports (status/image): " + reports);
    }

    // The second start: the tab shows what the first one stored; monitoring is off again.
    void Restarted(const fs::path& work)
    {
        Check(MenuBarCommand(Frame(), ID_CORPUS_SPIDER), "restart: Tools > Web Crawler ran");
        auto* panel = dynamic_cast<CPanelSpider*>(Frame()->GetNotebook()->GetCurrentPage());
        if (Check(panel != nullptr, "restart: the Web Crawler tab opened")) {
            Check(Control<wxTextCtrl>(panel, 6494)->GetValue().utf8_string() == (work / "out").string(),
                  "restart: the output folder came back");
            Check(Box(panel, "Enable crawling") && Box(panel, "Enable crawling")->IsChecked(),
                  "restart: Enable crawling came back on");
            Check(Box(panel, "Monitor clipboard") && !Box(panel, "Monitor clipboard")->IsChecked(),
                  "restart: clipboard monitoring is off again");
            Check(Box(panel, "Automatically add all file types") &&
                      Box(panel, "Automatically add all file types")->IsChecked(),
                  "restart: add all file types came back on");
            Check(panel->GetSpider()->m_bCrawling, "restart: the driver crawls");
        }
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }

    void Run()
    {
        SetSettleRunsQueuedCalls(true);
        const fs::path work = Env("ZD_SCENARIO_WORK");
        const std::string site = Env("ZD_SCENARIO_SITE");
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() == 0, "a new, empty corpus is open");
        if (Env("ZD_SCENARIO_PHASE") == "restart") {
            Restarted(work);
            return;
        }
        zGetOptions()->SetString(L"/Spider", L"OutputFolder", (work / "out").wstring());

        Check(MenuBarCommand(Frame(), ID_CORPUS_SPIDER), "Tools > Web Crawler ran");
        wxNotebook* book = Frame()->GetNotebook();
        auto* panel = dynamic_cast<CPanelSpider*>(book->GetCurrentPage());
        if (!Check(panel != nullptr, "the Web Crawler tab opened and is current")) {
            Frame()->Close(true);
            return;
        }
        Check(book->GetPageText(size_t(book->FindPage(panel))).Contains("Web Crawler"), "the tab's caption");
        Check(Control<wxTextCtrl>(panel, 6494)->GetValue().utf8_string() == (work / "out").string(),
              "the output folder field shows the setting");
        Check(!Control<wxButton>(panel, 6491)->IsEnabled(), "Go is disabled while the field is empty");

        // Two pages of the site, one after the other.
        bool busy = false, idle = false;
        const std::string first = site + "ch01.en.html", second = site + "ch02.en.html";
        TypeURL(panel, first);
        Check(Control<wxButton>(panel, 6491)->IsEnabled(), "Go is enabled once the field holds text");
        GoAndWait(panel, busy, idle);
        TypeURL(panel, second);
        bool busy2 = false, idle2 = false;
        GoAndWait(panel, busy2, idle2);
        Check(busy && idle && busy2 && idle2, "the tab's image went busy and then idle for each download");
        WaitUntil([&] { return LogList(panel)->GetItemCount() >= 2; }, "two log rows");
        Check(LogList(panel)->GetItemCount() == 2, "one log row per download");
        Check(LogList(panel)->GetItemText(0).utf8_string().rfind("1. " + first + " (", 0) == 0,
              "the first log row names the first download: " + LogList(panel)->GetItemText(0).utf8_string());
        Check(Status(panel).rfind("0/2 (2) [Total bytes: ", 0) == 0, "the status line counts: " + Status(panel));
        std::set<std::string> urls;
        for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i)
            urls.insert(wxString(Corpus()->GetText(i)->GetSourceURL()).utf8_string());
        Check(urls == std::set<std::string>({first, second}), "both pages are corpus texts with their source address");

        // The same address again is not downloaded.
        TypeURL(panel, first);
        ClickCentre(Control<wxButton>(panel, 6491));
        WaitUntil([&] { return LastLogRow(panel).rfind("Skipping URL (already in corpus): " + first, 0) == 0; },
                  "the skip line");
        Check(Corpus()->GetNumTexts() == 2, "nothing was added again");

        SinglePages(panel, work, site);

        // Clipboard monitoring: an address copied is shown and downloaded once; copied again
        // later (after another one) it is shown but not downloaded again.
        wxCheckBox* monitor = Box(panel, "Monitor clipboard");
        if (Check(monitor != nullptr, "the Monitor clipboard box is there")) {
            ClickCentre(monitor);
            WaitUntil([&] { return monitor->IsChecked(); }, "Monitor clipboard checked");
            auto* shown = Control<wxTextCtrl>(panel, 6492);
            const std::string third = site + "ch03.en.html", fourth = site + "ch04.en.html",
                              fifth = site + "ch05.en.html";
            auto copyAndWait = [&](const std::string& url) {
                Copy(url);
                WaitUntil([&] { return shown->GetValue().utf8_string() == url; }, "the clipboard field shows " + url);
            };
            copyAndWait(third);
            WaitUntil([&] { return RowsFor(panel, third) == 1 && panel->GetSpider()->GetTotalNumJobs() == 0; },
                      "the copied address downloaded");
            copyAndWait(fourth);
            copyAndWait(third);
            copyAndWait(fifth);
            WaitUntil([&] { return RowsFor(panel, fifth) == 1 && panel->GetSpider()->GetTotalNumJobs() == 0; },
                      "the last copied address downloaded");
            Check(RowsFor(panel, third) == 1 && RowsFor(panel, fourth) == 1,
                  "an address copied a second time is not downloaded again");
            Check(panel->GetSpider()->Controller().GetNumCrawlJobs() == 0, "monitoring opened no crawl");
            ClickCentre(monitor);
            WaitUntil([&] { return !monitor->IsChecked(); }, "Monitor clipboard unchecked");
        }

        // A crawl from the index page.
        wxCheckBox* crawling = Box(panel, "Enable crawling");
        if (Check(crawling != nullptr, "the Enable crawling box is there")) {
            ClickCentre(crawling);
            WaitUntil([&] { return crawling->IsChecked(); }, "Enable crawling checked");
            Check(zGetOptions()->GetBool(L"/Spider", L"EnableCrawling", false), "the setting follows the box");
        }
        TypeURL(panel, site + "index.html");
        bool busy3 = false, idle3 = false;
        GoAndWait(panel, busy3, idle3);
        Check(Status(panel).find("[Crawl jobs: 1 " + site + "index.html]") != std::string::npos,
              "the status line names the crawl job: " + Status(panel));
        std::ofstream(work / "crawl-done") << Corpus()->GetNumTexts() << "\n";

        // Open hands the output folder to the desktop's opener.
        CFakeOpener opener;
        wxButton* open = nullptr;
        for (wxWindow* child : panel->GetChildren())
            if (auto* b = wxDynamicCast(child, wxButton); b && b->GetLabel() == "Open")
                open = b;
        if (Check(open != nullptr, "the Open button is there")) {
            ClickCentre(open);
            WaitFor([&] { return !opener.Opened().empty(); }, 2000);
            Check(opener.Opened() == std::vector<std::string>({(work / "out").string()}),
                  "Open opened the output folder");
        }
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }
};

}  // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCrawlerScenarioApp)
