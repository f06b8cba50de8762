// Searches of the corpus program's main window started for real on the Debian fixture's corpus
// file: typed into the toolbar's search box, one results tab per "#"-separated query, the tab
// shortcuts, the tab context menu, double click and icon click, Window > Close (a running search
// too) and Close all searches, the search cap, the sample control, the Tools menu's plug-ins,
// Options and Character info, the stored box sizes. The expected row counts come from
// concordance.py (corpussearch.sh). Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/srchctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <algorithm>
#include <thread>
#include <string>
#include <vector>

#include "Shared/ai/aisettings.h"
#include "Shared/characters/charhelper_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "corpus/base/corpussignals.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "corpus/shell/toolbar_ui.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "quendle/io/pluginregistry.h"
#include "tests/gui/common/check.h"
#include "tests/platform/liveoffice/liveoffice.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

int g_nPluginRuns = 0;
void PluginTool()
{
    ++g_nPluginRuns;
}

class CCorpusSearchScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
public:
    bool OnInit() override
    {
        // The word search reads its office connection when the window is made: with the check's
        // own LibreOffice, the settings name the pipe it will get (the helper's name for the
        // first office of this process) before the start-up reads them.
        if (Env("ZD_SCENARIO_MODE") == "office") {
            m_sPipe = "zdtest-" + std::to_string(::getpid()) + "-1";
            std::ofstream(Env("XDG_CONFIG_HOME") + "/Brenlow/zdCorpus.conf", std::ios::app)
                << "[MSWordIntegration]\nOfficeConnection=" << m_sPipe << "\n";
        }
        return CWithMenuWatch<CCorpusScenarioApp>::OnInit();
    }

private:
    std::string m_sPipe;
    wxNotebook* Book() { return Frame()->GetNotebook(); }
    size_t Pages() { return Book()->GetPageCount(); }
    std::string Label(size_t i) { return i < Pages() ? Book()->GetPageText(i).utf8_string() : "(none)"; }
    // A results tab's label without the result count and progress its caption shows: the query
    // (one word) and the tab's shortcut.
    std::string QueryAndKey(size_t i)
    {
        const std::string label = Label(i);
        const size_t space = label.find(' '), key = label.rfind(" (Alt+F");
        return space == std::string::npos || key == std::string::npos ? label : label.substr(0, space) + label.substr(key);
    }
    CSearchResults* Results(size_t i) { return dynamic_cast<CSearchResults*>(Frame()->GetPanel(i)); }
    static int Count(const char* name) { return std::stoi(Env(name)); }

    // A screen point inside tab `page`, found by the notebook's own hit test; (-1, -1) if none.
    wxPoint TabPoint(int page)
    {
        const wxSize size = Book()->GetSize();
        for (int y = 2; y < std::min(60, size.y); y += 3)
            for (int x = 2; x < size.x; x += 3) {
                long flags = 0;
                if (Book()->HitTest(wxPoint(x, y), &flags) == page && (flags & wxBK_HITTEST_ONLABEL))
                    return Book()->ClientToScreen(wxPoint(x, y));
            }
        return wxPoint(-1, -1);
    }

    // A screen point inside the icon of tab `page`, found by the notebook's own hit test; (-1, -1)
    // if none.
    wxPoint TabIconPoint(int page)
    {
        const wxSize size = Book()->GetSize();
        for (int y = 1; y < std::min(60, size.y); ++y)
            for (int x = 1; x < size.x; ++x) {
                long flags = 0;
                if (Book()->HitTest(wxPoint(x, y), &flags) == page && (flags & wxBK_HITTEST_ONICON))
                    return Book()->ClientToScreen(wxPoint(x, y));
            }
        return wxPoint(-1, -1);
    }

    // Types the expression into the toolbar's search box and presses Enter, as a user does.
    void TypeSearch(const std::string& text)
    {
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key('A', wxMOD_CONTROL);  // the click placed the cursor: the new text replaces the old
        XdoType(text, 15, 20);
        Key(WXK_RETURN);
    }

    // Waits until tab i's search has finished and its grid shows every row.
    bool Finished(size_t i, int rows)
    {
        return WaitUntil([&] {
            CSearchResults* r = Results(i);
            return r && r->GetSearchState() == CSearchResults::StateFinished && r->GetNumberRows() == rows &&
                   r->GetGrid()->GetNumberRows() == rows;
        }, "tab " + std::to_string(i) + " finished with " + std::to_string(rows) + " rows", 6000);
    }

    void Run()
    {
        // An error no handler takes, thrown from the event loop with the main window open
        // (escapederror.sh): the program must still end.
        if (Env("ZD_SCENARIO_MODE") == "escape")
            throw std::runtime_error("an error no handler takes");
        m_sShots = Env("ZD_SCENARIO_SHOTS");
        // The steps run inside a queued call: the window's own queued calls must run meanwhile.
        SetSettleRunsQueuedCalls(true);
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() > 0, "the corpus file on the command line opened");
        if (Env("ZD_SCENARIO_MODE") == "bench") {
            Bench();
            Check(true, "the checks ran to their end");
            Frame()->Close(true);
            return;
        }
        if (!m_sPipe.empty()) {
            WordSearchWithWriter();
            Check(true, "the checks ran to their end");
            Frame()->Close(true);
            return;
        }
        SearchBoxSizes();
        Search();
        TabMouse();
        TabKeysAndIcons();
        CloseRunningSearch();
        Sample();
        Tools();
        WordSearchWithoutWriter();
        SaveWordList();
        BeyondTheSearchCap();
        SelectAllWithManyTabs();
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }

    // corpussearch.sh starts the program with "/SearchBox" Width 1000 and Height 5: the search box
    // takes 200 of the width, the word box half of it. A change while the program runs waits for
    // the next start.
    void SearchBoxSizes()
    {
        CToolbar* bar = Frame()->GetCorpusToolbar();
        wxWindow* word = bar->GetControls().Find(L"word_search");
        const int searchWidth = bar->GetSearchBox()->GetSize().x;
        Check(searchWidth == 200 && word && word->GetSize().x == 500,
              "the stored sizes give a search box 200 wide and a word box 500 wide: " + std::to_string(searchWidth) +
                  ", " + std::to_string(word ? word->GetSize().x : -1));
        zGetOptions()->SetInt(L"/SearchBox", L"Width", 120);
        Settle(5);
        Check(bar->GetSearchBox()->GetSize().x == searchWidth && word && word->GetSize().x == 500,
              "a width changed while the program runs leaves the boxes as they are");
        zGetOptions()->SetInt(L"/SearchBox", L"Width", 250);
    }

    void Search()
    {
        const int house = Count("ZD_SCENARIO_HOUSE"), haus = Count("ZD_SCENARIO_HAUS");
        TypeSearch("house#Haus");
        Check(WaitUntil([&] { return Pages() == 3; }, "two results tabs"), "Enter opened two results tabs");
        Check(QueryAndKey(1) == "house (Alt+F2)" && QueryAndKey(2) == "Haus (Alt+F3)",
              "the tabs are labelled with their queries and shortcuts: " + Label(1) + ", " + Label(2));
        Check(Book()->GetSelection() == 2, "the last search's tab is selected");
        Check(Finished(2, haus), "\"Haus\": as many rows as concordance.py (" + std::to_string(haus) + ")");
        Check(Label(2) == "Haus [" + std::to_string(haus) + "] (Alt+F3)",
              "the finished tab's caption gives the number of results: " + Label(2));
        Key(WXK_F2, wxMOD_ALT);
        Check(Book()->GetSelection() == 1, "Alt+F2 selects the second tab");
        // The first search waited while the second ran; its tab coming to the front resumes it.
        Check(Finished(1, house), "\"house\": as many rows as concordance.py (" + std::to_string(house) + ")");
        Key(WXK_F5, wxMOD_ALT);
        Check(Book()->GetSelection() == 1, "Alt+F5 with three tabs changes nothing");
        ShotOfWindow(Frame(), m_sShots, "corpus-search.png");

        // The context menu of the "house" tab: Close removes it and renumbers the tab after it.
        const wxPoint at = TabPoint(1);
        Check(at.x >= 0, "the second tab is found on screen");
        std::vector<wxString> items;
        const bool opened = WithContextMenu(
            [&] {
                wxUIActionSimulator sim;
                sim.MouseMove(at);
                Settle(3);
                sim.MouseClick(wxMOUSE_BTN_RIGHT);
            },
            [&](wxMenu* menu) {
                for (wxMenuItem* item : menu->GetMenuItems())
                    items.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
                // Chosen as a click on the item sends it.
                wxQueueEvent(Book(), new wxCommandEvent(wxEVT_MENU, ID_CORPUS_TAB_FIRST));
            },
            "of the second tab");
        Check(opened && items == std::vector<wxString>({"Close", "-", "Cancel"}),
              "a right click on a results tab shows Close and Cancel");
        Check(WaitUntil([&] { return Pages() == 2; }, "the tab closed"), "its Close removed the tab");
        Check(QueryAndKey(1) == "Haus (Alt+F2)", "the tab after it is renumbered: " + Label(1));
        Check(Corpus()->GetSearchByID(0) == nullptr && Results(1) && Corpus()->GetSearchByID(Results(1)->GetSearchId()),
              "the other search stays");

        const wxPoint first = TabPoint(0);
        bool none = true;
        if (first.x >= 0) {
            wxUIActionSimulator sim;
            sim.MouseMove(first);
            Settle(3);
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            Settle(20);
            none = !MenuOpen();
        }
        Check(first.x >= 0 && none, "a right click on the configuration tab shows no menu");
    }

    void TabMouse()
    {
        // With the default settings a double click closes nothing.
        auto doubleClick = [&](int page) {
            const wxPoint at = TabPoint(page);
            wxUIActionSimulator sim;
            sim.MouseMove(at);
            Settle(3);
            sim.MouseDblClick();
            Settle(30);
            return at.x >= 0;
        };
        Check(doubleClick(1) && Pages() == 2, "with the default settings a double click leaves the tab");
        zGetOptions()->SetInt(L"/Tabs", L"OnDoubleClick", 0);
        zInitTabOptions();
        Check(doubleClick(0) && Pages() == 2, "a double click never closes the configuration tab");
        Check(doubleClick(1) && WaitUntil([&] { return Pages() == 1; }, "the double-clicked tab closed"),
              "with \"OnDoubleClick\" 0 a double click closes a results tab");
        zGetOptions()->SetInt(L"/Tabs", L"OnDoubleClick", -1);
        zInitTabOptions();

        TypeSearch("house#door#road");
        Check(WaitUntil([&] { return Pages() == 4; }, "three results tabs"), "three more results tabs");
        Check(MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSE) && Pages() == 3 && QueryAndKey(1) == "house (Alt+F2)" &&
                  QueryAndKey(2) == "door (Alt+F3)",
              "Window > Close removes the selected results tab (road): " + Label(1) + ", " + Label(2));
        Check(MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES) &&
                  WaitUntil([&] { return Pages() == 1; }, "only the configuration tab"),
              "Window > Close all searches leaves only the configuration tab");
        Check(MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSE) && Pages() == 1,
              "Window > Close on the configuration tab does nothing");
        Check(Corpus()->GetNumSearches() == 0, "no search is left in the corpus");

        // Two equal queries: closing one tab never leaves a tab whose search is gone (when the
        // corpus answered both with one search, both tabs go).
        TypeSearch("road#road");
        Check(WaitUntil([&] { return Pages() == 3; }, "two road tabs") && QueryAndKey(1) == "road (Alt+F2)" &&
                  QueryAndKey(2) == "road (Alt+F3)",
              "\"road#road\" opened two tabs");
        Check(MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSE) && WaitUntil([&] { return Pages() < 3; }, "a tab gone"),
              "Window > Close removed a road tab");
        bool live = true;
        for (size_t i = 1; i < Pages(); ++i)
            live = live && Results(i) && Corpus()->GetSearchByID(Results(i)->GetSearchId()) != nullptr;
        Check(live, "every tab left shows a search the corpus holds");
        MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES);
        Check(WaitUntil([&] { return Pages() == 1; }, "only the configuration tab"), "all searches closed again");
    }

    // Ten queries give eleven tabs: Alt+F1 to Alt+F10 reach the first ten, the eleventh has no
    // shortcut. With "/Tabs" "OnIconClick" 0 a click on a results tab's icon closes it (never the
    // configuration tab's); with the default setting it only selects the tab.
    void TabKeysAndIcons()
    {
        TypeSearch("house#Haus#road#door#water#river#king#stone#light#night");
        Check(WaitUntil([&] { return Pages() == 11; }, "ten results tabs"), "ten queries opened ten results tabs");
        Check(QueryAndKey(9) == "light (Alt+F10)" && Label(10).rfind("night", 0) == 0 &&
                  Label(10).find("(Alt+F") == std::string::npos,
              "the tenth tab is Alt+F10, the eleventh has no shortcut: " + Label(9) + ", " + Label(10));
        Key(WXK_F10, wxMOD_ALT);
        Check(WaitUntil([&] { return Book()->GetSelection() == 9; }, "the tenth tab in front"),
              "Alt+F10 selects the tenth tab");
        Key(WXK_F7, wxMOD_ALT);
        Check(WaitUntil([&] { return Book()->GetSelection() == 6; }, "the seventh tab in front"),
              "Alt+F7 selects the seventh tab");
        // The first tabs scrolled back into view for the clicks below.
        Key(WXK_F1, wxMOD_ALT);
        Check(WaitUntil([&] { return Book()->GetSelection() == 0; }, "the first tab in front"),
              "Alt+F1 selects the configuration tab");

        auto clickIcon = [&](int page) {
            const wxPoint at = TabIconPoint(page);
            if (at.x < 0)
                return false;
            wxUIActionSimulator sim;
            sim.MouseMove(at);
            Settle(3);
            sim.MouseClick();
            Settle(20);
            return true;
        };
        Check(clickIcon(2) && Pages() == 11 && Book()->GetSelection() == 2,
              "with the default settings a click on a tab's icon selects it and closes nothing");
        zGetOptions()->SetInt(L"/Tabs", L"OnIconClick", 0);
        zInitTabOptions();
        Check(clickIcon(0) && Pages() == 11, "a click on the configuration tab's icon closes nothing");
        const bool closed = clickIcon(2) && WaitUntil([&] { return Pages() == 10; }, "the tab closed");
        Check(closed && QueryAndKey(2) == "road (Alt+F3)" && QueryAndKey(9) == "night (Alt+F10)",
              "with \"OnIconClick\" 0 a click on the icon closes the tab and the tabs after it are renumbered: " +
                  Label(2) + ", " + Label(9));
        zGetOptions()->SetInt(L"/Tabs", L"OnIconClick", -1);
        zInitTabOptions();
        MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES);
        Check(WaitUntil([&] { return Pages() == 1 && Corpus()->GetNumSearches() == 0; }, "only the configuration tab"),
              "all searches closed");
    }

    // Window > Close on the tab of a running search: the tab and its search are gone when the
    // command returns, and the search's worker ends soon after.
    void CloseRunningSearch()
    {
        // Every match kept: the search runs for seconds over the fixture.
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 100000000);
        TypeSearch("the");
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 10000);
        int id = 0;
        bool running = false;
        Check(WaitUntil([&] {
            CSearchResults* r = Pages() == 2 ? Results(1) : nullptr;
            CCorpusSearch* s = r ? Corpus()->GetSearchByID(r->GetSearchId()) : nullptr;
            if (!s)
                return false;
            id = r->GetSearchId();
            running = s->IsRunning();
            return true;
        }, "the results tab of \"the\""), "\"the\" opened its results tab");
        Check(running, "the search was still running when its tab appeared");
        Book()->SetSelection(1);
        const auto start = std::chrono::steady_clock::now();
        const bool ran = MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSE);
        Check(ran && Pages() == 1 && Corpus()->GetSearchByID(id) == nullptr && Corpus()->GetNumSearches() == 0,
              "when Window > Close returns, the running search's tab and search are gone");
        Check(WaitUntil([&] { return Corpus()->GetNumCancelledSearches() == 0; }, "the cancelled search's worker ends"),
              "the closed search's worker ended and the search was deleted");
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("INFO: the closed running search was deleted %lld ms after Window > Close\n",
                    static_cast<long long>(ms));
    }

    void Sample()
    {
        const int house = Count("ZD_SCENARIO_HOUSE");
        wxSpinCtrl* sample = Frame()->GetCorpusToolbar()->GetSampleControl();
        Check(sample && sample->GetValue() == 1, "the sample control shows 1");
        if (!sample)
            return;
        // A "house" tab stays open while the step changes: the next "house" is a search of its own.
        TypeSearch("house");
        Check(WaitUntil([&] { return Pages() == 2; }, "a results tab") && Finished(1, house),
              "with step 1 every match is a row");
        // Typed into the control as a user does.
        FocusByClick(sample, wxPoint(8, sample->GetSize().y / 2));
        Key('A', wxMOD_CONTROL);
        XdoType("4", 15, 10);
        Key(WXK_TAB);
        Check(WaitUntil([&] { return zGetOptions()->GetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1) == 4; },
                        "the sample setting is 4"),
              "the sample control set to 4 changes SampleEveryNthResult");
        TypeSearch("house");
        Check(WaitUntil([&] { return Pages() == 3; }, "a second results tab"), "a second \"house\" tab opened");
        Check(Finished(2, house / 4), "the next search samples every fourth match (" + std::to_string(house / 4) + ")");
        Check(Results(1) && Results(1)->GetNumberRows() == house, "the first tab keeps every match");
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 7);
        Check(sample->GetValue() == 7, "a setting changed elsewhere shows in the control");
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 0);
        Check(sample->GetValue() == 1, "a stored 0 shows 1 in the control");
        MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES);
    }

    void Tools()
    {
        zcPluginRegistry* registry = g_pPluginRegistry;
        Check(registry != nullptr, "the plug-in registry exists");
        if (!registry)
            return;
        for (int i = 0; i < 11; ++i) {
            zGUID guid;
            zCreateGUID(guid);
            registry->RegisterToolPlugin(guid, L"Tool " + std::to_wstring(i + 1) + (i == 1 ? L" & more" : L""),
                                         L"", &PluginTool);
        }
        Frame()->UpdateToolsPluginsMenu();
        wxMenu* tools = Frame()->GetMenuBar()->GetMenu(2);
        std::vector<std::string> labels;
        // The program's own seven tools come first, then the ones registered here.
        for (size_t i = 4; i < 22 && i < tools->GetMenuItemCount(); ++i)
            labels.push_back(tools->FindItemByPosition(i)->GetItemLabel().utf8_string());
        Check(tools->FindItemByPosition(3)->IsSeparator() && labels.size() == 18 && labels[0] == "&1. Lua" &&
                  labels[3] == "&4. Select random sentences" && labels[5] == "&6. Batch process files" &&
                  labels[7] == "&8. Tool 1" && labels[8] == "&9. Tool 2 && more" && labels[9] == "&0. Tool 3" &&
                  labels[10] == "Tool 4" && labels[17] == "Tool 11",
              "Tools lists the plug-ins with their prefixes after a separator");
        Check(MenuBarCommand(Frame(), ID_CORPUS_PLUGIN_FIRST + 7 + 3) && g_nPluginRuns == 1, "choosing one runs it");
        Frame()->UpdateToolsPluginsMenu();
        Check(tools->GetMenuItemCount() == 8 + 19, "rebuilding the items does not add them twice");

        // A key stored in its private file while the program runs (as another program of the
        // suite stores it) is the one in use after the settings dialog.
        Check(zSaveOpenAIAPIKey(L"sk-corpus-check-4321"), "an API key stored in its private file");
        bool shown = false;
        {
            DialogDriver driver([&](wxDialog* d) {
                shown = true;
                d->EndModal(wxID_OK);
            });
            Check(MenuBarCommand(Frame(), wxID_PREFERENCES), "Tools > Options ran");
        }
        Check(shown, "Tools > Options opened the settings dialog");
        Check(zGetOpenAIAPIKey() == "sk-corpus-check-4321",
              "after the settings dialog the API key is read afresh from its private file");

        auto characterTool = []() -> wxWindow* {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<CDlgCharacterHelper*>(w) && w->IsShown())
                    return w;
            return nullptr;
        };
        {
            // A box instead (a "not available" message) is answered, so that the check goes on.
            int boxes = 0;
            DialogDriver driver([&](wxDialog* d) {
                ++boxes;
                d->EndModal(wxID_OK);
            });
            Check(MenuBarCommand(Frame(), ID_CORPUS_CHARACTER) &&
                      WaitUntil([&] { return characterTool() != nullptr || boxes > 0; }, "the character tool") &&
                      characterTool() != nullptr && boxes == 0,
                  "Tools > Character info opens the character tool");
        }
        if (wxWindow* w = characterTool())
            w->Close();
        SettleUntil([&] { return characterTool() == nullptr; });
    }

    // No LibreOffice accepts on the default pipe in the check's private home: switched on, the
    // word search says so once, stays on, and opens no tab.
    void WordSearchWithoutWriter()
    {
        CToolbar* bar = Frame()->GetCorpusToolbar();
        const size_t before = Pages();
        int seen = 0;
        std::vector<wxString> texts;
        {
            DialogDriver driver([&](wxDialog* d) {
                ++seen;
                ClickWindow(ButtonOf(d, wxID_OK));
            });
            bar->ToggleTool(CToolbar::ID_WORDSEARCH, true);
            wxCommandEvent click(wxEVT_TOOL, CToolbar::ID_WORDSEARCH);
            click.SetInt(1);
            bar->GetEventHandler()->ProcessEvent(click);
            wxWindow* box = bar->GetControls().Find(L"word_search");
            Check(bar->IsWordSearchOn() && box && box->IsEnabled(), "Auto Word search is on and its box enabled");
            Check(WaitUntil([&] { return seen == 1 && !TopModalDialog(); }, "the message answered", 1500),
                  "a message says no running Writer was found");
            bar->WordSearchTick();
            bar->WordSearchTick();
            Settle(10);
            texts = driver.m_aTexts;
        }
        bool named = false;
        for (const wxString& t : texts)
            named = named || t.Contains("no running LibreOffice Writer was found");
        Check(seen == 1 && named, "it is said once (" + std::to_string(seen) + " messages)");
        Check(bar->IsWordSearchOn() && Pages() == before, "the tool stays on and no tab opened");
    }

    // The benchmark (searchbench.sh): twenty "#"-joined queries typed as one search over
    // about 200 MB of texts until every tab has finished, beside the same twenty searches run
    // window-free one after another in the same corpus; the frame timer's longest tick.
    void Bench()
    {
        const fs::path work = Env("ZD_SCENARIO_WORK");
        const fs::path gcide = work / "debian" / "gcide" / "gcide.txt";
        for (int i = 1; i <= 4 && fs::exists(gcide); ++i) {
            const fs::path copy = work / ("gcide-" + std::to_string(i) + ".txt");
            std::error_code ec;
            fs::create_hard_link(gcide, copy, ec);
            Corpus()->AddText(copy.wstring(), copy.filename().wstring(), L"", false, L"", L"utf-8");
        }
        uint64_t bytes = 0;
        for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i) {
            std::error_code ec;
            bytes += fs::file_size(Corpus()->GetText(i)->GetFilename(), ec);
        }
        const std::vector<std::wstring> queries{L"house", L"Haus",  L"road",   L"door",   L"water",
                                                L"river", L"king",  L"stone",  L"light",  L"night",
                                                L"horse", L"church", L"garden", L"letter", L"summer",
                                                L"winter", L"mountain", L"silver", L"paper", L"window"};
        std::wstring joined;
        for (const std::wstring& q : queries)
            joined += (joined.empty() ? L"" : L"#") + q;
        const auto t0 = std::chrono::steady_clock::now();
        zRequestSearch(joined);
        const bool all = WaitUntil(
            [&] {
                if (Pages() != queries.size() + 1)
                    return false;
                for (size_t i = 1; i < Pages(); ++i)
                    if (!Results(i) || Results(i)->GetSearchState() != CSearchResults::StateFinished)
                        return false;
                return true;
            },
            "every tab finished", 600000);
        const double windowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        Check(all, "the twenty tabs finished");
        size_t rows = 0;
        for (size_t i = 1; i < Pages(); ++i)
            rows += Results(i) ? size_t(Results(i)->GetNumberRows()) : 0;
        MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES);
        SettleUntil([&] { return Corpus()->GetNumSearches() == 0 && Corpus()->GetNumCancelledSearches() == 0; });

        // The same searches without the window, one after another.
        size_t plainRows = 0;
        const auto t1 = std::chrono::steady_clock::now();
        for (const std::wstring& q : queries) {
            CCorpusSearch* s = Corpus()->GetSearchByID(Corpus()->Search(q));
            while (s && s->IsRunning())
                std::this_thread::yield();
            plainRows += s ? s->GetNumberRows() : 0;
        }
        const double plainMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
        Corpus()->ClearSearches();
        Check(rows == plainRows, "both found the same rows (" + std::to_string(rows) + ", " + std::to_string(plainRows) + ")");
        std::printf("BENCH: %.1f MB in %zu texts; twenty tabs %.0f ms, window-free %.0f ms, ratio %.2f (goal 1.2); "
                    "longest frame timer tick %.1f ms (goal 20)\n",
                    double(bytes) / 1e6, Corpus()->GetNumTexts(), windowMs, plainMs, windowMs / plainMs,
                    Frame()->GetLongestTimerTickMs());
        std::fflush(stdout);
    }

    // Auto Word search following a real headless LibreOffice Writer whose cursor the Python
    // driver moves: each new word is searched once, the search before it cleared.
    void WordSearchWithWriter()
    {
        zdtest::CLiveOffice office;
        std::string error;
        if (!Check(office.Start(error), "a headless LibreOffice runs with its own pipe and profile " + error))
            return;
        Check(zToUTF8(office.Pipe()) == m_sPipe, "the office's pipe is the one the settings name: " + zToUTF8(office.Pipe()));
        const int house = Count("ZD_SCENARIO_HOUSE"), haus = Count("ZD_SCENARIO_HAUS");
        const std::wstring text = L"The old house stands by the road.\nDas Haus steht am Weg.\nA last line.";
        Check(office.Writer(text, int(text.find(L"house")) + 2), "a Writer document, the cursor inside \"house\"");
        CToolbar* bar = Frame()->GetCorpusToolbar();
        auto* box = dynamic_cast<wxSearchCtrl*>(bar->GetControls().Find(L"word_search"));
        // The tool's button, as a click gives it.
        bar->ToggleTool(CToolbar::ID_WORDSEARCH, true);
        wxCommandEvent click(wxEVT_TOOL, CToolbar::ID_WORDSEARCH);
        click.SetInt(1);
        bar->GetEventHandler()->ProcessEvent(click);
        Check(bar->IsWordSearchOn() && box, "Auto Word search is on");
        // The results tab of a query, when one is open.
        auto tabOf = [&](const std::string& query) -> CSearchResults* {
            for (size_t i = 1; i < Pages(); ++i)
                if (CSearchResults* r = Results(i); r && Label(i).rfind(query + " ", 0) == 0)
                    return r;
            return nullptr;
        };
        auto finished = [&](const std::string& query, int rows) {
            return WaitUntil([&] {
                CSearchResults* r = tabOf(query);
                return r && r->GetSearchState() == CSearchResults::StateFinished && r->GetNumberRows() == rows;
            }, "the \"" + query + "\" tab finished with " + std::to_string(rows) + " rows", 6000);
        };
        const auto start = std::chrono::steady_clock::now();
        Check(WaitUntil([&] { return box && box->GetValue() == "house" && tabOf("house"); }, "the word box and a tab", 3000),
              "the word box shows \"house\" and a results tab for it opened");
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("INFO: the word at the cursor gave its tab %lld ms after Auto Word search was switched on\n",
                    static_cast<long long>(ms));
        Check(finished("house", house), "\"house\": as many rows as concordance.py (" + std::to_string(house) + ")");
        // The same word over several ticks: still one search.
        const size_t searches = Corpus()->GetNumSearches(), pages = Pages();
        for (int i = 0; i < 4; ++i)
            bar->WordSearchTick();
        Settle(10);
        Check(Corpus()->GetNumSearches() == searches && Pages() == pages, "the same word over several ticks: one search");

        // The cursor moves into "Haus": the first search goes and "Haus" is searched.
        Check(office.Writer(text, int(text.find(L"Haus")) + 1), "the cursor moved inside \"Haus\"");
        Check(WaitUntil([&] { return box->GetValue() == "Haus" && tabOf("Haus") && !tabOf("house"); }, "the Haus tab", 3000),
              "\"Haus\" replaces the \"house\" search and its tab");
        Check(finished("Haus", haus), "\"Haus\": as many rows as concordance.py (" + std::to_string(haus) + ")");

        // Two words selected: both searched.
        Check(office.Writer(text, int(text.find(L"old house")), 9), "\"old house\" selected");
        const bool both = WaitUntil(
            [&] { return box->GetValue() == "old house" && tabOf("old house") && !tabOf("Haus"); }, "the two-word tab", 3000);
        Check(both, "a selection of two words is searched as they stand: " + box->GetValue().utf8_string());
        bar->ToggleTool(CToolbar::ID_WORDSEARCH, false);
        bar->GetEventHandler()->ProcessEvent(click);
        office.Stop();
    }

    // File > Save word list counts the corpus and saves the list where the save dialog (answered
    // by the shell driver) is told; corpussearch.sh compares the file with recount.py's list.
    void SaveWordList()
    {
        const std::string work = Env("ZD_SCENARIO_WORK");
        const std::string path = work + "/saved-wordlist.txt";
        {
            // The chooser's title, then the key that selects its name field.
            std::ofstream(work + "/answer.new")
                << path << "\n" << zToUTF8(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE")) << "\nctrl+a\n";
        }
        std::rename((work + "/answer.new").c_str(), (work + "/answer").c_str());
        Check(MenuBarCommand(Frame(), ID_CORPUS_SAVE_WORDLIST), "File > Save word list ran");
        std::ifstream saved(path);
        Check(saved.good(), "the word list was saved as the dialog was told: " + path);
    }

    // 301 queries pasted into the box: 300 are started, each in its tab, and the last is named in
    // the status bar as not searched.
    void BeyondTheSearchCap()
    {
        std::string text;
        for (int i = 1; i <= 301; ++i)
            text += (i > 1 ? "#q" : "q") + std::to_string(i);
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        box->ChangeValue(wxString::FromUTF8(text));  // as a paste puts it there
        Key(WXK_RETURN);
        auto status = [&] { return Frame()->GetStatusBar()->GetStatusText(0).utf8_string(); };
        const bool told = WaitUntil([&] { return status().find("\"q301\"") != std::string::npos; }, "the status bar");
        Check(told && status().find("\"q300\"") == std::string::npos && status().find("300 searches") != std::string::npos,
              "the status bar names the one query left out: " + status().substr(0, 160));
        Check(Pages() >= 2 && (Label(Pages() - 1) + " ").rfind("q300 ", 0) == 0 && Corpus()->GetNumSearches() == Pages() - 1,
              "the last tab is the 300th query's, one tab per search held: " + Label(Pages() - 1) + ", " +
                  std::to_string(Corpus()->GetNumSearches()) + " searches");
        MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSEALLSEARCHES);
        Check(WaitUntil([&] { return Pages() == 1 && Corpus()->GetNumSearches() == 0; }, "only the configuration tab"),
              "all searches closed");
    }

    // File > Select all goes to the texts tab, the first, and selects every text; with many
    // tabs and texts open (as a long session or the stress tester leaves them) it stays quick,
    // the redraw included.
    void SelectAllWithManyTabs()
    {
        auto* texts = dynamic_cast<CCorpusConfigure*>(Frame()->GetPanel(0));
        Check(texts && texts->GetGrid(), "the first tab lists the texts");
        if (!texts || !texts->GetGrid())
            return;
        // As many texts as the stress tester's corpus holds.
        const std::filesystem::path many = std::filesystem::path(Env("ZD_SCENARIO_WORK")) / "many";
        std::filesystem::create_directories(many);
        for (int i = 0; i < 500; ++i) {
            const std::filesystem::path f = many / ("t" + std::to_string(i) + ".txt");
            std::ofstream(f) << "Some words of text " << i << ".\n";
            Corpus()->AddText(f.wstring(), L"t" + std::to_wstring(i), L"", false);
        }
        // Crawler tabs, the kind the stress tester leaves most of.
        for (int i = 0; Pages() < 121 && i < 200; ++i)
            MenuBarCommand(Frame(), ID_CORPUS_SPIDER);
        Check(SettleUntil([&] { return Pages() >= 121; }, 2000), "120 tabs opened (" + std::to_string(Pages()) + ")");
        Settle(20);
        Book()->SetSelection(Pages() - 1);
        Settle(5);
        wxGrid* grid = texts->GetGrid();
        grid->ClearSelection();
        const auto start = std::chrono::steady_clock::now();
        const bool ran = MenuBarCommand(Frame(), ID_CORPUS_SELECTALL);
        const bool selected = SettleUntil([&] {
            return Book()->GetSelection() == 0 && grid->IsInSelection(grid->GetNumberRows() - 1, 0) &&
                   grid->IsInSelection(0, 0);
        });
        // Until the tab shown and its grid are drawn.
        Frame()->Update();
        Settle(3);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        Check(ran && selected && size_t(grid->GetNumberRows()) == Corpus()->GetNumTexts(),
              "File > Select all shows the texts tab with every text selected");
        std::printf("INFO: select all with %zu tabs: %lld ms\n", Pages(), static_cast<long long>(ms));
    }

    std::string m_sShots;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusSearchScenarioApp)
