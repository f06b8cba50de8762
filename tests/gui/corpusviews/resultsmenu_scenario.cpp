// The concordance context menus of the corpus program started for real on the Debian fixture's
// corpus file: a search for "the", then real right-clicks on its lines and its collocates. The
// copies are read back with xclip and left in the work folder for the shell part (od, Python's
// csv, xmllint); the collocate pair search's query and count are left there for concordance.py.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/srchctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/resultorder.h"
#include "Shared/corpus/search.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpusapp_ui.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "corpus/shell/toolbar_ui.h"
#include "corpus/views/collocates.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "corpus/views/dlgsorting_ui.h"
#include "corpus/views/resultsmenu.h"
#include "corpus/views/wordlistpanel_ui.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/clipboard_ui.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

// Results(1) is the tab of the search for "the", and the later steps count on tabs keeping their
// places: the pair search opens as page 2, the collocate's own search as page 3, the long search
// after those. Each step leaves the tab, the selection or the clipboard in the state the next one
// starts from, so the steps can't be reordered freely. Run picks between this chain and the
// separate Hebrew one.
class CResultsMenuScenarioApp : public CCorpusScenarioApp
{
private:
    wxNotebook* Book() { return Frame()->GetNotebook(); }
    size_t Pages() { return Book()->GetPageCount(); }
    // Null when page i holds another kind of panel, which is why the waits test Results(i) before
    // asking it anything.
    CSearchResults* Results(size_t i) { return dynamic_cast<CSearchResults*>(Frame()->GetPanel(i)); }

    // Needs m_Work, which Run sets first; the file in the work folder is overwritten at each read.
    std::string Clipboard() { return ClipboardByXclip((m_Work / "clipboard.txt").string()); }
    // Binary mode keeps the bytes as they were copied, CR LF included, for the byte-level checks
    // of the shell part.
    void Keep(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_Work / name, std::ios::binary) << bytes;
    }

    // Each call replaces m_asLabels and m_asSubmenus with those of the menu just shown, so a check
    // on them has to come before the next right-click. The grid of Results(1) is passed along even
    // when the click is on the collocates grid, so that tab must exist.
    bool ChooseFromMenu(wxGrid* grid, int row, int col, const std::string& label)
    {
        zsShownMenu shown;
        const bool found = ChooseFromCellMenu(grid, row, col, label, Results(1)->GetGrid(), &shown);
        m_asLabels = shown.asLabels;
        m_asSubmenus = shown.asSubmenus;
        return found;
    }

    std::vector<size_t> Selected() { return zGetSelectedGridRows(Results(1)->GetGrid()); }
    // The expected text is taken from the search behind the tab, not from the grid's cells, so the
    // copies are compared with the results themselves. The row numbers are grid rows in the
    // current sort order.
    std::vector<zsConcordanceLine> Lines(const std::vector<size_t>& rows)
    {
        return zConcordanceLinesAtRows(Corpus()->GetSearchByID(Results(1)->GetSearchId()), rows);
    }
    // Every line ends in CR LF, the last one too: one row gives left, tab, match, tab, right, CR
    // LF. This is where it differs from Copy line, which has no line end after its last line.
    static std::string Tabbed(const std::vector<zsConcordanceLine>& lines)
    {
        std::wstring out;
        for (const zsConcordanceLine& l : lines)
            out += l.sLeft + L"\t" + l.sMatch + L"\t" + l.sRight + L"\r\n";
        return zToUTF8(out);
    }
    // The true adds each row to the selection; without it each row would replace the one before
    // and only the last would stay selected.
    void SelectRows(const std::vector<int>& rows)
    {
        wxGrid* grid = Results(1)->GetGrid();
        grid->ClearSelection();
        for (int row : rows)
            grid->SelectRow(row, true);
        Settle();
    }

    void Run() override
    {
        // Set before anything else because Clipboard and Keep build their paths from it.
        m_Work = Env("ZD_SCENARIO_WORK");
        SetSettleRunsQueuedCalls(true);
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() > 0, "the corpus file on the command line opened");
        // The Hebrew phase runs on a corpus of its own, so it returns before the search for "the"
        // and the checks that depend on it.
        if (Env("ZD_SCENARIO_PHASE") == "hebrew") {
            Hebrew();
            Check(true, "the checks ran to their end");
            Frame()->Close(true);
            return;
        }
        // Set before the search is typed, so that it holds for this search and for those started
        // from the menus later.
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        // The click lands 20 pixels from the left edge at half height, inside the text part of the
        // box. Ctrl+A then selects what is there, so the typed word replaces it.
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key('A', wxMOD_CONTROL);
        XdoType("the", 15, 20);
        Key(WXK_RETURN);
        // The second wait is reached only if the tab exists, and the line checks only if the
        // search has finished: rows and their order are stable from then on. Whatever happens
        // here, the frame is still closed below.
        if (Check(WaitUntil([&] { return Pages() == 2 && Results(1); }, "a results tab"), "the search opened a tab") &&
            Check(WaitUntil([&] { return Results(1)->GetSearchState() == CSearchResults::StateFinished; },
                            "the search finished", 6000),
                  "the search for \"the\" finished"))
            Lines();
        // Printed after failures too; its absence tells that the run stopped half-way.
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }

    void Lines()
    {
        CSearchResults* tab = Results(1);
        wxGrid* grid = tab->GetGrid();
        // Without this a row selected earlier would make the menu act on that row instead of the
        // clicked one.
        grid->ClearSelection();
        Check(ChooseFromMenu(grid, 2, 1, "Copy With Tabs (For Excel)"), "the line menu offers Copy With Tabs");
        Check(Selected() == std::vector<size_t>{2}, "a right-click with nothing selected selects the clicked row");
        const std::string one = Clipboard();
        Check(one == Tabbed(Lines({2})), "and the copy is of that row's line: " + one);
        const std::vector<std::string> expected = {
            "Copy line", "Copy Sentence", "Copy Example Sentence For Zedra",
            "[Linked-Mode] Auto-Add Example Sentence in Zedra/zdTerm [beta]", "Copy With Tabs (For Excel)",
            "Copy Matching Word(s)", "Select All", "Web Search [Google]", "Web Search [Google Images]",
            "Web Search [Bing]", "Web Search [Bing Images]", "Sorting", "Open", "Open location", "Copy path",
            "Copy location path"};
        std::string seen;
        for (const std::string& l : m_asLabels)
            seen += (seen.empty() ? "" : " | ") + l;
        Check(m_asLabels == expected, "the line menu's items in order: " + seen);
        // The count depends on the text commands set up, so only a range is checked: at least one
        // submenu and at most three.
        Check(!m_asSubmenus.empty() && m_asSubmenus.size() <= 3,
              "text commands for the match and the sentence: " + std::to_string(m_asSubmenus.size()) + " submenus");

        // Rows selected: a right-click elsewhere acts on them and leaves them selected.
        SelectRows({3, 5, 7});
        // Row 10 is outside the selected 3, 5 and 7, so a menu acting on the clicked row would
        // copy a different text.
        Check(ChooseFromMenu(grid, 10, 1, "Copy line"), "the line menu offers Copy line");
        Check(Selected() == std::vector<size_t>({3, 5, 7}), "a right-click outside the selection keeps it");
        const std::vector<zsConcordanceLine> three = Lines({3, 5, 7});
        // The separator goes in front of every line but the first, so three lines have two CR LF
        // and none at the end.
        std::wstring joined;
        for (const zsConcordanceLine& l : three)
            joined += (joined.empty() ? L"" : L"\r\n") + l.sLeft + l.sMatch + l.sRight;
        const std::string line = Clipboard();
        Keep("copy-line.txt", line);
        Check(line == zToUTF8(joined), "Copy line copies the selected lines with CR LF only between them");

        // Ctrl+C first, while the clipboard holds the lines without tabs.
        grid->GetGridWindow()->SetFocus();
        // The focus may be reported for the grid or for its inner window, whose parent is the
        // grid; either will do for the key press that follows.
        WaitUntil([&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus == grid || (focus && focus->GetParent() == grid);
        }, "the grid focused");
        Key('C', wxMOD_CONTROL);
        std::string ctrlC;
        // The clipboard still holds Copy line's text, so a changed text shows that Ctrl+C has done
        // its copy. The assignment inside the condition leaves the last text read in ctrlC. If
        // nothing changes, ctrlC stays equal to line and the comparison with the menu's copy
        // fails.
        WaitUntil([&] { return (ctrlC = Clipboard()) != line; }, "Ctrl+C's copy");
        Keep("tabs-ctrlc.txt", ctrlC);
        Check(ChooseFromMenu(grid, 10, 1, "Copy With Tabs (For Excel)"), "Copy With Tabs on the selection");
        const std::string tabs = Clipboard();
        Keep("tabs-menu.txt", tabs);
        Check(tabs == Tabbed(three), "Copy With Tabs copies the three selected lines");
        Check(ctrlC == tabs, "Ctrl+C copies the same text as Copy With Tabs");

        Check(ChooseFromMenu(grid, 10, 1, "Copy Example Sentence For Zedra"), "Copy Example Sentence on the selection");
        Keep("example.xml", Clipboard());
        // One source name for each selected line, in row order and without folder or extension, to
        // be matched with example.xml.
        std::string sources;
        for (const zsConcordanceLine& l : three)
            sources += zToUTF8(fs::path(l.sFile).stem().wstring()) + "\n";
        Keep("sources.txt", sources);

        // Two lines whose matches differ only in case.
        CCorpusSearch* search = Corpus()->GetSearchByID(tab->GetSearchId());
        // -1 means not found yet. The loop keeps the first row of each spelling and stops as soon
        // as it has both, so it rarely needs the whole list.
        int upper = -1, lower = -1;
        for (int row = 0; row < int(search->GetNumberRows()) && (upper < 0 || lower < 0); ++row) {
            zsCorpusResult r;
            search->GetResult(size_t(row), r);
            if (r.GetMatch() == L"The" && upper < 0)
                upper = row;
            if (r.GetMatch() == L"the" && lower < 0)
                lower = row;
        }
        if (Check(upper >= 0 && lower >= 0, "the search has \"The\" and \"the\"")) {
            SelectRows({upper, lower});
            Check(ChooseFromMenu(grid, upper, 1, "Copy Matching Word(s)"), "Copy Matching Word(s)");
            const std::string words = Clipboard();
            Check(words == "the", "matches differing only in case give one lower-case word: " + words);
        }
        // Collocates goes back to page 1 before it ends, and Sorting changes the row order, which
        // is why it comes last.
        Collocates(tab);
        Sorting();
    }

    void Collocates(CSearchResults* tab)
    {
        wxGrid* colls = tab->GetCollocatesGrid();
        // A fixed position, checked against the column's label below before it is used.
        const int a2 = 12;  // the A2 word column, left to right
        // The collocates are counted beside the window; the grid shows them once that count is in.
        WaitUntilProgressing([&] { return !tab->IsCountingCollocates() && colls->GetNumberRows() > 0; },
                             [&] { return tab->GetCollocateResultsTaken(); }, "the collocates count");
        if (!Check(colls->GetNumberRows() > 0 && colls->GetColLabelValue(a2) == "A2", "the collocates grid has A2"))
            return;
        // Copied before the menus are used, because the multi-word switch below makes the tab
        // count its collocates anew and row 0 may then hold another word.
        const std::wstring collocate = tab->GetCollocates().GetCollocate(0, 2);
        // Only the beginning of the item's text is given; the full label goes on with the search
        // term and the collocate.
        Check(ChooseFromMenu(colls, 0, a2, "Search collocate: "), "the collocates menu offers the pair search");
        // The size is tested first, so the four labels can be indexed.
        Check(m_asLabels.size() == 4 && m_asLabels[0] == "Search: " + zToUTF8(collocate) &&
                  m_asLabels[1] == "Search collocate: the (word) " + zToUTF8(collocate) &&
                  m_asLabels[2] == "Toggle multi-word collocates" && m_asLabels[3] == "Cancel",
              "its items: " + (m_asLabels.empty() ? std::string() : m_asLabels[0] + " | " + m_asLabels[1]));
        if (!Check(WaitUntil([&] { return Pages() == 3 && Results(2); }, "the pair's tab"), "the pair search opened a tab"))
            return;
        CSearchResults* pair = Results(2);
        Check(WaitUntil([&] { return pair->GetSearchState() == CSearchResults::StateFinished; }, "the pair search", 6000),
              "the pair search finished");
        Keep("pair-query.txt", zToUTF8(pair->GetQuery()));
        Keep("pair-count.txt", std::to_string(pair->GetNumberRows()));
        Check(pair->GetQuery() == zCollocatePairQuery(collocate, 2, L"the"), "its query is the pair's");
        // The new tab is in front now; the collocates grid has to be visible again before it can
        // be right-clicked.
        Book()->SetSelection(1);
        Settle();

        // "Search: <collocate>" searches the collocate alone.
        Check(ChooseFromMenu(colls, 0, a2, "Search: "), "the collocates menu offers the collocate's search");
        Check(WaitUntil([&] { return Pages() == 4 && Results(3); }, "the collocate's tab") &&
                  Results(3)->GetQuery() == zCollocateQuery(collocate),
              "it opens a tab searching the collocate");
        Book()->SetSelection(1);
        Settle();
        // A gap column has no collocate: the menu has only the switch and Cancel, which does nothing.
        Check(ChooseFromMenu(colls, 0, 2, "Cancel") &&
                  m_asLabels == std::vector<std::string>({"Toggle multi-word collocates", "Cancel"}) && Pages() == 4,
              "a gap column's menu: the multi-word switch and Cancel, which does nothing");
        // Kept for two uses: to see that the option has turned over, and to put it back at the end
        // so that the later steps start from the user's setting.
        const bool multiWord = zGetOptions()->GetBool(L"/Search", L"MultiWordCollocates", true);
        // The item is chosen before the option is read, as && works from left to right.
        Check(ChooseFromMenu(colls, 0, a2, "Toggle multi-word collocates") &&
                  zGetOptions()->GetBool(L"/Search", L"MultiWordCollocates", true) == !multiWord,
              "Toggle multi-word collocates turns the option over");
        // A second count made here with the switched setting; it gives the list the tab should
        // arrive at.
        zcCollocates own;
        zUpdateCollocatesFromSearch(&own, Corpus()->GetSearchByID(tab->GetSearchId()), 120, !multiWord);
        WaitUntilProgressing([&] { return !tab->IsCountingCollocates(); }, [&] { return tab->GetCollocateResultsTaken(); },
                             "the new collocates count");
        // The tab ranks the rows it shows: the first of the fresh count's list.
        const std::vector<zsCollocate>& shown = tab->GetCollocates().GetRanked(1);
        const std::vector<zsCollocate>& fresh = own.GetRanked(1);
        // std::equal reads as many entries from fresh as shown has, so the size test must come
        // before it. With 100 rows shown and 300 counted, the first 100 are compared.
        Check(!shown.empty() && shown.size() <= fresh.size() && std::equal(shown.begin(), shown.end(), fresh.begin()),
              "and the tab's collocates are counted anew (" + std::to_string(shown.size()) + " rows)");
        zGetOptions()->SetBool(L"/Search", L"MultiWordCollocates", multiWord);
    }

    // Null when page 0 is not the configure panel, when it has no dialog yet or when the dialog is
    // hidden, so it can be polled while waiting.
    CDlgSorting* ShownSortingDialog()
    {
        auto* panel = dynamic_cast<CCorpusConfigure*>(Frame()->GetPanel(0));
        CDlgSorting* dialog = panel ? panel->GetSortingDialog() : nullptr;
        return dialog && dialog->IsShown() ? dialog : nullptr;
    }
    // The text of the list's first column from top to bottom, which is the order of the sort keys.
    std::vector<std::string> ListedKeys(CDlgSorting* dialog)
    {
        std::vector<std::string> keys;
        for (long i = 0; i < dialog->GetList()->GetItemCount(); ++i)
            keys.push_back(dialog->GetList()->GetItemText(i).ToStdString(wxConvUTF8));
        return keys;
    }
    // Starting from -1 looks through the list from its first item; the result is -1 if no key is
    // selected.
    long SelectedKey(CDlgSorting* dialog)
    {
        return dialog->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }

    // "Sorting" from the line menu; (B1) moved to the top with real clicks while another search
    // runs; the B1 words of the finished tab are left for Python's sorted.
    void Sorting()
    {
        CSearchResults* the = Results(1);
        Check(ChooseFromMenu(the->GetGrid(), 0, 1, "Sorting"), "the line menu offers Sorting");
        CDlgSorting* dialog = nullptr;
        // The condition stores the dialog as it tests it, so after a successful wait the pointer
        // is set.
        if (!Check(WaitUntil([&] { return (dialog = ShownSortingDialog()) != nullptr; }, "the sorting dialog"),
                   "Sorting opens the sorting dialog"))
            return;
        const std::vector<std::string> defaults = {
            "Search Term Match", "(A1) Word After Search Term", "(B1) Word Before Search Term", "Source",
            "(B2) 2nd Word Before Search Term", "(B3) 3rd Word Before Search Term", "(B4) 4th Word Before Search Term",
            "(A2) 2nd Word After Search Term", "(A3) 3rd Word After Search Term", "(A4) 4th Word After Search Term"};
        Check(ListedKeys(dialog) == defaults, "the dialog lists the default order");

        // A search that runs for a while: every word of the corpus looked at, one in 50 kept.
        const size_t longTab = Pages();
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 50);
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key('A', wxMOD_CONTROL);
        XdoType("\\w+", 15, 20);
        Key(WXK_RETURN);
        // Set to 1 straight after Return, so that searches started later are not thinned out.
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
        CCorpusSearch* running = nullptr;
        // The search is looked up again at each poll and is null until its tab is there. Waiting
        // for a first row makes sure it is under way before the keys are moved.
        if (!Check(WaitUntil([&] {
                       CSearchResults* tab = Pages() == longTab + 1 ? Results(longTab) : nullptr;
                       running = tab ? Corpus()->GetSearchByID(tab->GetSearchId()) : nullptr;
                       return running && running->GetNumberRows() > 0;
                   }, "the long search's first rows"),
                   "a long search runs"))
            return;
        dialog->Raise();
        // Row 2 is (B1) in the default order checked above, so two clicks on Move up take it from
        // 2 to 1 to 0.
        dialog->GetList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxWindow* up = dialog->FindWindow(CDlgSorting::ID_MOVE_UP);
        // Read just before the first click, to be compared with the state after the moves.
        const bool runningBefore = running->IsRunning() && !running->IsPaused();
        ClickCentre(up);
        Check(WaitUntil([&] { return SelectedKey(dialog) == 1; }, "the key one up"), "Move up moves the key, still selected");
        ClickCentre(up);
        Check(WaitUntil([&] { return SelectedKey(dialog) == 0; }, "the key at the top"), "a second click moves it further");
        Check(ListedKeys(dialog)[0] == "(B1) Word Before Search Term", "(B1) is the first key");
        // The pause test means something only if the search was running before the moves and still
        // is. If it ended too early the check fails instead of passing without having tested
        // anything.
        if (runningBefore && running->IsRunning())
            Check(!running->IsPaused(), "the search that ran before the moves runs after them");
        else
            Check(false, "the long search was running throughout the moves (" +
                             std::to_string(running->GetNumberRows()) + " rows)");
        // A copy, so the order before the third click can be compared with the one after it.
        const std::vector<int32_t> order = Corpus()->GetSortOrder();
        ClickCentre(up);
        // There is no change to wait for, so the program is given some time to handle the click
        // before the order is compared.
        Settle(5);
        Check(Corpus()->GetSortOrder() == order && SelectedKey(dialog) == 0 && ListedKeys(dialog)[0] == "(B1) Word Before Search Term",
              "Move up on the first key changes nothing");

        std::string words;
        // Visited after the moves, so the lines follow the new order, with one line for each
        // result. The number given to the first callback is not needed.
        Corpus()->GetSearchByID(the->GetSearchId())->VisitResults([](size_t) {}, [&](const zsCorpusResult& r) {
            words += zMakeCorpusSortValues(r.GetLeft(), r.GetMatch(), r.GetRight(), L"").asValues[1] + "\n";
        });
        Keep("b1.txt", words);
        // The long search is left to finish before the dialog and then the program are closed; it
        // has the longest wait of this scenario.
        Check(WaitUntil([&] { return !running->IsRunning(); }, "the long search's end", 20000), "the long search ends");

        ClickCentre(dialog->FindWindow(wxID_CANCEL));
        // The dialog is hidden, not destroyed, by its Close button, so the pointer can still be
        // asked.
        Check(WaitUntil([&] { return !dialog->IsShown(); }, "the dialog hidden"), "Close hides the dialog");
    }

    // How many submenu titles name exactly this term.
    size_t TitlesFor(const std::wstring& term)
    {
        size_t n = 0;
        // The quotation marks around the term make the match exact: "other" in quotes does not
        // count as a title for "the".
        for (const std::string& title : m_asSubmenus)
            n += title.find("\"" + zToUTF8(term) + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

    // A corpus of one text with a pointed Hebrew word: the results menu and the word list's menu
    // offer text commands for it with and without its points.
    void Hebrew()
    {
        // Seven characters, three of which are points (U+05C1, U+05B8 and U+05B9); without them
        // the four letters of the plain form remain.
        const std::wstring pointed = L"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD";
        const std::wstring plain = L"\u05E9\u05DC\u05D5\u05DD";
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        // The text is put in directly instead of being typed; the click then gives the box the
        // focus so that Return starts the search.
        box->SetValue(pointed);
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key(WXK_END);
        Key(WXK_RETURN);
        if (!Check(WaitUntil([&] {
                       return Pages() == 2 && Results(1) && Results(1)->GetSearchState() == CSearchResults::StateFinished;
                   }, "the Hebrew search"),
                   "the search for the pointed word finished") ||
            !Check(Results(1)->GetNumberRows() > 0, "and found it"))
            return;
        // The return value is not used: the step is there for the labels and submenu titles it
        // records.
        ChooseFromMenu(Results(1)->GetGrid(), 0, 1, "");
        Check(!m_asLabels.empty(), "the line menu opens");
        Check(TitlesFor(pointed) == 1 && TitlesFor(plain) == 1,
              "text commands for the pointed match and for it without points, once each (" +
                  std::to_string(m_asSubmenus.size()) + " submenus)");

        Check(MenuBarCommand(Frame(), ID_CORPUS_WORDLIST), "Tools > Wordlist");
        CPanelWordlist* panel = nullptr;
        // The word list is looked for on the last page, and the cast gives null as long as another
        // kind of panel is there. After a failed wait panel may still be null, hence the test that
        // follows.
        Check(WaitUntil([&] {
                  panel = dynamic_cast<CPanelWordlist*>(Frame()->GetPanel(Pages() - 1));
                  return panel && panel->IsFinished();
              }, "the word list", 3000),
              "the word list finished");
        if (!panel)
            return;
        int row = -1;
        // Column 0 holds the word. The search stops at the first row equal to the pointed form;
        // the plain form would not match.
        for (int r = 0; r < panel->GetGrid()->GetNumberRows() && row < 0; ++r)
            if (panel->GetGrid()->GetCellValue(r, 0).ToStdWstring() == pointed)
                row = r;
        if (!Check(row >= 0, "the word list holds the pointed word"))
            return;
        zsShownMenu shown;
        // Called directly because ChooseFromMenu passes the grid of the results tab, while this
        // menu belongs to the word list.
        ChooseFromCellMenu(panel->GetGrid(), row, 0, "", panel->GetGrid(), &shown);
        Check(!shown.asLabels.empty(), "the word's menu opens");
        // TitlesFor reads the member, so the titles of this menu have to replace those of the
        // results menu first.
        m_asSubmenus = shown.asSubmenus;
        Check(TitlesFor(pointed) == 1 && TitlesFor(plain) == 1,
              "the word list offers text commands for the word and for it without points");
    }

    fs::path m_Work;
    // Items and submenu titles of the menu opened last, in the order shown.
    std::vector<std::string> m_asLabels, m_asSubmenus;
};

}  // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CResultsMenuScenarioApp)
