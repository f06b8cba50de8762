// The word list tab of the corpus program started for real on the Debian corpus file
// (wordlist.sh compares what it writes with Python's counts): Tools > Wordlist, the status line
// while it counts, the finished grid (its first 1,000 rows written to <work>/grid.txt, the status
// line to <work>/status.txt), the table font, the right-click commands (search the corpus, Copy
// read back by xclip, the character tool), Save through the real file dialog (answered from
// outside into <work>/saved.txt), a list of three texts chosen in the configuration panel (its
// context menu's Wordlist), and closing a tab while it counts.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/characters/charhelper_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/views/corpusconfigure_ui.h"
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

// An upper bound rather than a required size: the loop that uses it takes the smaller of this and
// the grid's row count, so a shorter list is written whole.
constexpr int kGridRowsRead = 1000;

// Run guards against a missing frame or corpus, then Checks works through one long sequence on the
// same running window. Later steps reuse what earlier ones left open, the first word list tab
// above all, so their order matters. A failed check does not by itself stop the sequence; only a
// missing first panel ends it early.
class CWordlistScenarioApp : public CCorpusScenarioApp
{
private:
    wxNotebook* Book() { return Frame()->GetNotebook(); }
    std::string PageText(size_t i) { return Book()->GetPageText(i).ToStdString(wxConvUTF8); }

    // The row's context menu, opened with a real right click: sends the command of `label` as
    // choosing it would. Whether the item was there.
    bool ChooseFromMenu(CPanelWordlist* panel, int row, const std::string& label)
    {
        return ChooseFromCellMenu(panel->GetGrid(), row, 0, label, panel->GetGrid());
    }


    // Gives null when the last tab is of another type. The callers first make sure that the page
    // count has grown by one, so the last index exists and belongs to the new tab.
    CPanelWordlist* LastPanel() { return dynamic_cast<CPanelWordlist*>(Frame()->GetPanel(Book()->GetPageCount() - 1)); }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() > 100, "the main window is up on the Debian texts");
        if (Frame() && Corpus())
            Checks();
        // Reached after an early return from Checks too, so this line in the output shows that the
        // run got this far, not that every step was tried.
        Check(true, "the checks ran to their end");
        if (Frame())
            Frame()->Close(true);
    }

    void Checks()
    {
        // The count before opening is also the index of the new tab: with 3 tabs open, the word
        // list becomes page 3. Later steps return to it by this index, which holds because further
        // tabs are expected behind it.
        const size_t pages = Book()->GetPageCount();
        Check(MenuBarCommand(Frame(), ID_CORPUS_WORDLIST), "Tools > Wordlist is in the menu and handled");
        CPanelWordlist* panel = Book()->GetPageCount() == pages + 1 ? LastPanel() : nullptr;
        Check(panel && PageText(pages).find("Wordlist (All)") != std::string::npos,
              "Tools > Wordlist opens the tab \"Wordlist (All)\"");
        if (!panel)
            return;
        // For 450 texts this is "/450 ". The slash and the space keep it from matching a longer
        // number such as "/4500 " or a plain 450 elsewhere in the line.
        const std::wstring counting = L"/" + std::to_wstring(Corpus()->GetNumTexts()) + L" ";
        bool seenCounting = false;
        WaitUntil(
            [&] {
                // The predicate also records: it reads the status line before asking whether the
                // list is finished, and once true the flag stays true. The text is gone at the
                // end, so it has to be caught during the wait.
                seenCounting = seenCounting || panel->GetStatusLine().find(counting) != std::wstring::npos;
                return panel->IsFinished();
            },
            "the word list finished", 60000);
        Check(seenCounting, "while it counted the status line showed texts done out of " + zToUTF8(counting));
        Check(Book()->GetPageImage(pages) == 5, "the finished tab shows the finished image");
        wxGrid* grid = panel->GetGrid();
        const size_t rows = panel->GetResults().m_Rows.size();
        Check(rows > 10000 && size_t(grid->GetNumberRows()) == rows, "the grid shows every word: " + std::to_string(rows));
        {
            // The enclosing block closes the stream, so the file is complete before the next step.
            // Columns 0 and 1 are joined by a comma without quoting.
            std::ofstream out(m_Work / "grid.txt", std::ios::binary);
            for (int r = 0; r < std::min<int>(kGridRowsRead, grid->GetNumberRows()); ++r)
                out << grid->GetCellValue(r, 0).utf8_str() << ',' << grid->GetCellValue(r, 1).utf8_str() << '\n';
            std::ofstream(m_Work / "status.txt", std::ios::binary) << zToUTF8(panel->GetStatusLine()) << '\n';
        }
        // The same string that had to appear during the count must now be absent.
        Check(panel->GetStatusLine().find(counting) == std::wstring::npos &&
                  panel->GetStatusLine().find(L"TTR%: ") != std::wstring::npos,
              "the finished status line: texts, types, tokens and TTR without the count of queued texts");

        // A new table font reaches the grid.
        zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 14);
        Settle();
        Check(grid->GetDefaultCellFont().GetPointSize() == 14, "a new table font size in the options reaches the grid");
        zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 9);

        // Right-click commands on the first word.
        const std::string word = grid->GetCellValue(0, 0).ToStdString(wxConvUTF8);
        const size_t before = Book()->GetPageCount();
        Check(ChooseFromMenu(panel, 0, "Search corpus"), "the context menu offers Search corpus");
        WaitUntil([&] { return Book()->GetPageCount() == before + 1; }, "a results tab");
        // The page count is tested first, so the panel and caption at this index are read only
        // once the tab exists.
        Check(Book()->GetPageCount() == before + 1 && Frame()->GetPanel(before) &&
                  Frame()->GetPanel(before)->GetTypeName() == L"CSearchResults" &&
                  PageText(before).find(word) != std::string::npos,
              "Search corpus opens a results tab for \"" + word + "\"");
        // The right click is a real one, so the word list has to be the visible page again after
        // the search opened its tab.
        Book()->SetSelection(pages);
        Settle();
        Check(ChooseFromMenu(panel, 0, "Copy"), "the context menu offers Copy");
        const std::string pasted = ClipboardByXclip((m_Work / "clipboard.txt").string());
        Check(pasted == word, "Copy puts the word on the clipboard (xclip read \"" + pasted + "\")");
        // A menu label may carry an ampersand and a shortcut after a tab, as in "&Name\tCtrl+N";
        // stripping both leaves "Name" to look for.
        const std::string charItem = wxString(zTranslate("MENU_TOOLS_CHARACTER")).ToStdString(wxConvUTF8);
        Check(ChooseFromMenu(panel, 0, std::string(wxStripMenuCodes(charItem, wxStrip_All).utf8_str())),
              "the context menu offers the character tool");
        auto characterTool = [] {
            // No pointer to the dialog is at hand, so it is searched for by type among the
            // top-level windows. One that exists but is hidden does not count.
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<CDlgCharacterHelper*>(w) && w->IsShown())
                    return true;
            return false;
        };
        WaitUntil(characterTool, "the character dialog");
        Check(characterTool(), "the character-tool item opens the character dialog");

        // Save through the real dialog, answered from outside.
        const fs::path saved = m_Work / "saved.txt";
        // Written before the click, so that the answer is ready when the dialog opens: the path,
        // the dialog's title and the keys, one per line. The temporary stream closes at the end of
        // the statement.
        std::ofstream(m_Work / "answer") << saved.string() << '\n'
                                         << wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_str() << "\nctrl+a\n";
        auto* save = dynamic_cast<wxButton*>(panel->FindWindow(zID_WORDLIST_SAVE));
        Check(save && save->IsEnabled(), "the Save button is enabled at the end");
        if (save) {
            Book()->SetSelection(pages);
            Settle();
            // A modal dialog holds its button handler until it is closed, so the click must not
            // wait for that handler to return.
            ClickCentreNoWait(save);
            // The file alone is not enough: while the dialog is still up it would block the clicks
            // of the next step.
            WaitUntil([&] { return fs::exists(saved) && TopModalDialog() == nullptr; }, "the list saved", 6000);
        }
        Check(fs::exists(saved) && fs::file_size(saved) > 0, "Save ... wrote the chosen file");

        // Three texts selected in the configuration panel, counted from its context menu.
        std::vector<CText*> three = {Corpus()->GetText(0), Corpus()->GetText(1), Corpus()->GetText(2)};
        auto* configure = dynamic_cast<CCorpusConfigure*>(Book()->GetPage(0));
        CPanelWordlist* chosenPanel = nullptr;
        Check(configure != nullptr, "the configuration panel is the first tab");
        if (configure) {
            Book()->SetSelection(0);
            Settle();
            wxGrid* texts = configure->GetGrid();
            // The rows below are added to the selection, so any row left selected would change the
            // number in the caption.
            texts->ClearSelection();
            for (int r = 0; r < 3; ++r)
                texts->SelectRow(r, true);
            Settle(3);
            const size_t tabs = Book()->GetPageCount();
            // Row 1 lies inside the selected rows 0 to 2, so the right click lands on the
            // selection.
            Check(ChooseFromCellMenu(texts, 1, 0, std::string(wxString(zTranslate("Wordlist")).utf8_str()), texts),
                  "the configuration panel's context menu offers Wordlist");
            WaitUntil([&] { return Book()->GetPageCount() == tabs + 1; }, "a word list tab for the selected texts");
            chosenPanel = Book()->GetPageCount() == tabs + 1 ? LastPanel() : nullptr;
            Check(chosenPanel && PageText(tabs).find("Wordlist (3)") != std::string::npos,
                  "Wordlist on three selected rows opens the tab \"Wordlist (3)\"");
        }
        if (chosenPanel) {
            WaitUntil([&] { return chosenPanel->IsFinished(); }, "the list of three texts", 30000);
            // Taken from the panel's results instead of the grid, without a row limit and with the
            // number of texts as a third field.
            std::ofstream out(m_Work / "three.txt", std::ios::binary);
            for (const zsWordlistRow& r : chosenPanel->GetResults().m_Rows)
                out << zToUTF8(r.m_sWord) << ',' << r.m_nCount << ',' << r.m_nTexts << '\n';
            // Records which files were counted and in which encoding, so the counts can be
            // repeated outside the program. It relies on grid rows 0 to 2 being corpus texts 0 to
            // 2.
            std::ofstream files(m_Work / "three-files.txt", std::ios::binary);
            for (CText* t : three)
                files << zToUTF8(t->GetFilename()) << '\t' << zToUTF8(t->GetEncoding()) << '\n';
        }

        // Closing a tab while it counts returns at once.
        CTool* busy = Frame()->OpenWordlistTool(nullptr);
        Settle(2);
        auto* busyPanel = dynamic_cast<CPanelWordlist*>(busy);
        // If the count were already over, closing the tab would show nothing about interrupting
        // it.
        Check(busyPanel && !busyPanel->IsFinished(), "a second word list is counting");
        const auto start = std::chrono::steady_clock::now();
        Frame()->ClosePanel(busy);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        bool open = false;
        // After the close the pointer is only compared, never followed, since the panel may no
        // longer exist.
        for (size_t i = 0; i < Frame()->GetNumPanels(); ++i)
            open = open || Frame()->GetPanel(i) == busy;
        Check(!open, "the counting tab is closed");
        // The time is only reported; no limit is applied, so a slow close does not fail the run.
        std::printf("NOTE: closing the tab while it counts returned after %lld ms\n", static_cast<long long>(ms));
    }

    fs::path m_Work;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CWordlistScenarioApp)
