// The corpus program's texts list started for real on a corpus file given on its command line,
// in the phase ZD_SCENARIO_PHASE names (corpusviews.sh runs them in order):
//   first     the Debian texts: rows in corpus order, figures measured and written to
//             <work>/grid.tsv for the script to compare with Python's counts, the tab title,
//             Ctrl+A, a click on a right-to-left box, the table font, File > Save
//   reopen    the same file again: the figures at once, nothing measured, nothing unsaved
//   states    a text whose source was deleted (red), an HTML text converted (its figures
//             arrive), and the Remove button
//   converter the program under the converter's name: the tab's own title
//   remove    five texts: two rows selected by Ctrl+click and removed with the Remove button,
//             then File > Save
//   removed   the same file again: the three texts left, in their order
//   menu      the grid's context menu chosen after real right clicks: selection by folder, tree,
//             pattern (typed into the input dialog) and inversion, the copied paths read back
//             with xclip, a terminal started in the text's folder, files named on the clipboard
//             (put there with xclip) added, 17 files opened (the stand-in opener gets 12), and
//             the text cache reset answered No, then Yes
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/process.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
//   addtexts  a new, empty corpus filled through the panel's buttons: Add Multi (text type, then
//             every text type) against find's rows, the detected encodings, languages and
//             directions, Select Language and Select Language/Encoding, Remove all (No, then
//             Yes), a folder handed to the drop target, and clipboard texts filled by xclip
//   cancel    a new, empty corpus: Add Multi of 2,000 texts cancelled part way (the texts added
//             so far stay, the box says how many), those texts removed one by one while their
//             figures are measured; Add with the desktop's chooser answered by the script (a
//             Hebrew text, an encrypted one with a wrong password, then its own); a dropped
//             folder of 10,001 files asking first, answered
//             No, then Yes (cancelled part way, then dropped again to its end), then saved with
//             File > Save As (the chooser answered by the script)
//   hugereopen that file again: its 10,001 texts in name order
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "Shared/corpus/text.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/selectdir_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/text/clipboard.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "corpus/views/selectfileinfo_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

constexpr int kFirstStats = 5;

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The longest time between two ticks of a 20 ms timer of the GUI thread while it runs.
class CTickGap : public wxTimer
{
public:
    CTickGap() { Start(20); }
    void Notify() override
    {
        const wxLongLong now = wxGetLocalTimeMillis();
        m_nLongestMs = std::max(m_nLongestMs, (now - m_Last).GetValue());
        m_Last = now;
    }
    wxLongLong m_Last = wxGetLocalTimeMillis();
    long long m_nLongestMs = 0;
};

class CCorpusViewsScenarioApp : public CWithMenuWatch<CCorpusScenarioApp>
{
private:
    bool Dirty() { return zGetCorpusDocument()->IsDirty(); }
    std::string Title() { return Frame()->GetTitle().ToStdString(); }
    CCorpusConfigure* Panel()
    {
        wxNotebook* book = Frame() ? Frame()->GetNotebook() : nullptr;
        return book && book->GetPageCount() > 0 ? dynamic_cast<CCorpusConfigure*>(book->GetPage(0)) : nullptr;
    }
    wxGrid* Grid() { return Panel() ? Panel()->GetGrid() : nullptr; }
    std::string Cell(int row, int col) { return Grid()->GetCellValue(row, col).ToStdString(wxConvUTF8); }
    std::string TabText() { return Frame()->GetNotebook()->GetPageText(0).ToStdString(wxConvUTF8); }
    bool AllStatsShown(const std::vector<int>& rows)
    {
        for (int r : rows)
            for (int c = kFirstStats; c < kFirstStats + 6; ++c)
                if (Grid()->GetCellValue(r, c).empty())
                    return false;
        return true;
    }
    std::vector<int> AllRows()
    {
        std::vector<int> rows;
        for (int r = 0; r < Grid()->GetNumberRows(); ++r)
            rows.push_back(r);
        return rows;
    }
    // The screen point of a cell's middle, the cell scrolled into view first.
    wxPoint CellCentre(int row, int col)
    {
        Grid()->MakeCellVisible(row, col);
        Settle();
        const wxRect rect = Grid()->CellToRect(row, col);
        const wxPoint scrolled = Grid()->CalcScrolledPosition(rect.GetPosition());
        return Grid()->GetGridWindow()->ClientToScreen(scrolled + wxPoint(rect.width / 2, rect.height / 2));
    }
    bool Save()
    {
        const bool ran = MenuBarCommand(Frame(), ID_CORPUS_SAVE);
        return ran && WaitUntil([&] { return !Dirty(); }, "the corpus saved");
    }
    bool LogHas(const std::string& text) { return zcLog::GetRecentLines(100000).find(text) != std::string::npos; }

    void Run()
    {
        m_Work = Env("ZD_SCENARIO_WORK");
        m_sShots = Env("ZD_SCENARIO_SHOTS");
        const std::string phase = Env("ZD_SCENARIO_PHASE");
        Check(Frame() && Corpus() && Grid(), "the main window is up with the texts list as its first tab");
        if (Grid()) {
            if (phase == "first")
                First();
            else if (phase == "reopen")
                Reopen();
            else if (phase == "states")
                States();
            else if (phase == "converter")
                Converter();
            else if (phase == "remove")
                RemoveTwo();
            else if (phase == "removed")
                RemovedReopened();
            else if (phase == "menu")
                Menu();
            else if (phase == "addtexts")
                AddTexts();
            else if (phase == "cancel")
                CancelImport();
            else if (phase == "hugereopen")
                HugeReopened();
            else
                Check(false, "a known phase: " + phase);
            Check(true, "the checks ran to their end");
        }
        if (Frame())
            Frame()->Close(true);
    }

    void First()
    {
        const std::vector<std::string> expected = Lines(m_Work / "expected.txt");
        const int n = int(expected.size());
        Check(n > 100 && Grid()->GetNumberRows() == n && int(Corpus()->GetNumTexts()) == n,
              "one row per text: " + std::to_string(n));
        bool inOrder = Grid()->GetNumberRows() == n;
        for (int r = 0; inOrder && r < n; ++r)
            inOrder = Cell(r, 1) == expected[size_t(r)] &&
                      Cell(r, 1) == zToUTF8(Corpus()->GetText(size_t(r))->GetFilename()) &&
                      Cell(r, 0) == zToUTF8(Corpus()->GetText(size_t(r))->GetName());
        Check(inOrder, "the rows list the texts' names and files in corpus order");
        Check(Cell(0, 4) == zToUTF8(Corpus()->GetText(0)->GetEncoding()) && Cell(0, 2) == "0",
              "a row shows its text's encoding and direction");

        // Every text is measured in the background; the cells fill as the figures arrive.
        WaitUntil([&] { return AllStatsShown(AllRows()); }, "every text's figures shown", 60000);
        {
            std::ofstream out(m_Work / "grid.tsv");
            for (int r = 0; r < Grid()->GetNumberRows(); ++r) {
                out << Cell(r, 1);
                for (int c = kFirstStats; c < kFirstStats + 6; ++c)
                    out << '\t' << Cell(r, c);
                out << '\n';
            }
        }
        const std::string title = "Configure Corpus [" + std::to_string(n) + "]";
        WaitUntil([&] { return TabText().rfind(title, 0) == 0; }, "the tab title " + title);
        Check(TabText().rfind(title, 0) == 0, "the tab reads " + title);
        Check(Dirty(), "figures measured for a file that had none are an unsaved change");
        Check(Save() && Title().find(" *") == std::string::npos, "File > Save: no unsaved mark");

        // Ctrl+A in the grid selects every row.
        ClickAt(CellCentre(1, 0));
        Key('A', wxMOD_CONTROL);
        WaitUntil([&] { return int(zGetSelectedGridRows(Grid()).size()) == n; }, "every row selected");
        Check(int(zGetSelectedGridRows(Grid()).size()) == n, "Ctrl+A selects every row");

        // A click on a right-to-left box flips the text and marks the corpus unsaved.
        ClickAt(CellCentre(0, 2));
        WaitUntil([&] { return Title().size() > 2 && Title().substr(Title().size() - 2) == " *"; },
                  "the unsaved mark in the title");
        Check(Corpus()->GetText(0)->IsRTL() && Cell(0, 2) == "1" && Dirty(),
              "the click made the first text right-to-left, its box shows it and the corpus is unsaved");

        // Tools > Options: the table font size typed into its row reaches the grid.
        Drive(Frame(), wxID_PREFERENCES,
              {On<CDlgProperties>([&](CDlgProperties* d) {
                   wxListCtrl* list = d->GetPanel()->GetList();
                   for (long row = 0; row < list->GetItemCount(); ++row) {
                       const int index = d->GetPanel()->GetPropertyIndexOfRow(row);
                       const zcVar var = zGetOptions()->GetPropertyVar(unsigned(index < 0 ? 0 : index));
                       if (index >= 0 && var.GetPath() == L"UserInterface/TableDefault" && var.GetName() == L"FontSize") {
                           if (!ClickRow(list, row))
                               return false;
                           // Opened after this step returns, as a double click on the row opens it.
                           d->CallAfter([d, row] { d->GetPanel()->EditRow(row); });
                           return true;
                       }
                   }
                   Check(false, "Tools > Options lists the table font size");
                   return true;
               }),
               On<moTextEntryDialog>([](moTextEntryDialog* d) {
                   TypeOver(d->GetTextCtrl(), "16");
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               }),
               On<CDlgProperties>([](CDlgProperties* d) {
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               }),
               [] { return TopModal() == nullptr; }});
        Check(zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", 0) == 16 &&
                  Grid()->GetDefaultCellFont().GetPointSize() == 16 && Grid()->GetLabelFont().GetPointSize() == 16,
              "the size typed in Tools > Options reaches the grid's cells and labels");
        // The face (the options' font chooser is the desktop's, not driven here) the same way.
        zGetOptions()->SetString(L"/UserInterface/TableDefault", L"Font", L"DejaVu Serif");
        Settle();
        const wxFont font = Grid()->GetDefaultCellFont();
        Check(font.GetFaceName() == "DejaVu Serif" && font.GetPointSize() == 16, "a new table face reaches the grid");
        Check(Grid()->GetDefaultRowSize() > 16, "the rows grow with the font");
        ShotOfWindow(Frame(), m_sShots, "texts-font.png");
        zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 2.4);
        Check(Grid()->GetDefaultCellFont().GetPointSize() == 3, "a changed size below 3 is held at 3");
        zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 9);

        // Select Language "ar" on two left-to-right rows: both right to left, kept by the save.
        std::vector<int> chosen;
        for (int r = 1; r < Grid()->GetNumberRows() && chosen.size() < 2; ++r)
            if (Cell(r, 2) == "0" && Cell(r, 3) != "ar")
                chosen.push_back(r);
        Check(chosen.size() == 2, "two left-to-right rows to choose a language for");
        if (chosen.size() == 2) {
            SelectRows(chosen);
            ChooseInfo(ID_CORPUS_SELECT_LANG, "ar", -1);
            std::ofstream out(m_Work / "arabic.txt");
            for (int r : chosen) {
                Check(Cell(r, 3) == "ar" && Cell(r, 2) == "1" && Corpus()->GetText(size_t(r))->IsRTL(),
                      "Select Language ar: row " + std::to_string(r) + " Arabic, right to left");
                out << Cell(r, 1) << '\n';
            }
            Check(Dirty(), "the chosen language is an unsaved change");
            // Its figures are measured again; saved once they are back, so reopening measures nothing.
            WaitUntil([&] { return AllStatsShown(chosen); }, "the chosen rows' figures");
        }

        Check(Save() && Title().find(" *") == std::string::npos, "saved again with the changed direction and languages");
    }

    std::vector<size_t> Selected() { return zGetSelectedGridRows(Grid()); }
    std::string Text(const fs::path& p) { return (m_Work / p).string(); }

    // A real right click on the row's first cell; the item labelled `label` is chosen once the
    // menu has closed (its command sent as the menu sends it). menuRows gets the rows the menu
    // acts on while it is open.
    bool ChooseFromRowMenu(int row, const wxString& label, std::set<int>* menuRows = nullptr)
    {
        int id = wxID_NONE;
        const wxPoint at = CellCentre(row, 0);
        const bool opened = WithMenu(
            [&] {
                wxUIActionSimulator sim;
                sim.MouseMove(at);
                Settle(3);
                sim.MouseClick(wxMOUSE_BTN_RIGHT);
            },
            [&](wxMenu* menu) {
                if (menuRows)
                    *menuRows = Panel()->GetMenuRows();
                for (wxMenuItem* item : menu->GetMenuItems())
                    if (item->GetItemLabelText() == label)
                        id = item->GetId();
            });
        Settle(3);
        if (!Check(opened && id != wxID_NONE, "the row's menu opened with " + label.ToStdString()))
            return false;
        wxCommandEvent command(wxEVT_MENU, id);
        Grid()->GetEventHandler()->ProcessEvent(command);
        Settle(3);
        return true;
    }
    // Runs a shell command beside the event loop (which serves the clipboard) until it ends.
    bool Shell(const std::string& command)
    {
        auto* process = new wxProcess();
        bool ended = false;
        process->Bind(wxEVT_END_PROCESS, [&ended](wxProcessEvent&) { ended = true; });
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0)
            return false;
        return SettleUntil([&] { return ended; }, 5000);
    }
    std::string ClipboardByXclip()
    {
        const std::string out = Text("clip.out");
        fs::remove(out);
        if (!Shell("xclip -o -selection clipboard > '" + out + "'"))
            return "<xclip did not run>";
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static wxTextCtrl* FirstTextCtrl(wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                return text;
            if (wxTextCtrl* inner = FirstTextCtrl(child))
                return inner;
        }
        return nullptr;
    }
    // Answers the next message box with the button id, and says whether one was shown.
    bool AnswerNextBox(int button, const std::function<void()>& run)
    {
        bool shown = false;
        DialogDriver driver([&](wxDialog* d) {
            shown = true;
            if (wxWindow* b = ButtonOf(d, button))
                ClickWindow(b);
        });
        run();
        return shown;
    }

    void Menu()
    {
        // Rows: a/1.txt, a/2.txt, ab/3.txt, a/b/4.txt, c/5.txt, c/page.html.
        const std::string m = Text("m");
        Check(Grid()->GetNumberRows() == 6, "six texts listed");
        if (Grid()->GetNumberRows() != 6)
            return;
        WaitUntil([&] { return AllStatsShown(AllRows()); }, "every text's figures (the page converted)");
        Grid()->ClearSelection();
        Settle(3);

        std::set<int> menuRows;
        ChooseFromRowMenu(0, "Select all in same folder", &menuRows);
        Check(menuRows == std::set<int>{0}, "a right click with nothing selected acts on the clicked row");
        Check(Selected() == std::vector<size_t>{0, 1}, "Select all in same folder: the two texts of a/");

        ChooseFromRowMenu(1, "Select all in same folder tree", &menuRows);
        Check(menuRows == std::set<int>{0, 1}, "a right click inside the selection acts on all of it");
        Check(Selected() == std::vector<size_t>{0, 1, 3}, "the tree of a/ takes a/b/, not ab/");

        ChooseFromRowMenu(0, "Invert selection");
        Check(Selected() == std::vector<size_t>{2, 4, 5}, "Invert selection");

        ChooseFromRowMenu(2, "Copy path");
        Check(ClipboardByXclip() == m + "/ab/3.txt\r\n" + m + "/c/5.txt\r\n" + m + "/c/page.html",
              "Copy path: the full paths joined by CR LF, none after the last");
        ChooseFromRowMenu(2, "Copy location path");
        Check(ClipboardByXclip() == m + "/ab\r\n" + m + "/c", "Copy location path: each folder once");

        {
            CStepDriver driver({On<CDlgTextInput>([](CDlgTextInput* d) {
                                    wxTextCtrl* field = FirstTextCtrl(d);
                                    if (!field)
                                        return false;
                                    TypeOver(field, "*.html");
                                    ClickCentreNoWait(d->FindWindow(wxID_OK));
                                    return true;
                                })});
            ChooseFromRowMenu(0, "Select by wildcard");
            SettleUntil([&] { return driver.Finished(); }, 200);
            Check(driver.Finished(), "the pattern typed into the input dialog");
        }
        Check(Selected() == std::vector<size_t>{5}, "Select by wildcard *.html: only the page");

        // The stand-in terminal on PATH records the folder it was started in.
        const fs::path record = Text("terminal.cwd");
        Grid()->ClearSelection();
        Settle(3);
        const fs::path before = fs::current_path();
        ChooseFromRowMenu(3, "Command prompt here");
        WaitUntil([&] { return fs::exists(record); }, "the terminal started");
        Check(Lines(record) == std::vector<std::string>{fs::canonical(m + "/a/b").string()},
              "Command prompt here: the terminal runs in the text's folder");
        Check(fs::current_path() == before, "the program's working folder is unchanged");

        Check(Shell("printf '%s\\r\\n\\n%s\\n%s\\r%s' '" + m + "/new/6.txt' '" + m + "/gone.txt' '" + m + "/a/1.txt' '" +
                    m + "/new/7.txt' | xclip -selection clipboard -i"),
              "names put on the clipboard with xclip");
        ChooseFromRowMenu(0, "Add texts from filename(s) on clipboard");
        WaitUntil([&] { return Grid()->GetNumberRows() == 8; }, "two rows added");
        Check(Grid()->GetNumberRows() == 8 && Cell(6, 1) == m + "/new/6.txt" && Cell(7, 1) == m + "/new/7.txt",
              "the existing new files are added once; the missing one and the listed text are not");

        // Nine more from the clipboard, then all 17 opened: the stand-in opener gets the first 12.
        std::string more;
        for (int i = 8; i <= 16; ++i)
            more += m + "/new/" + std::to_string(i) + ".txt\n";
        Check(Shell("printf '%s' '" + more + "' | xclip -selection clipboard -i"), "nine more names on the clipboard");
        ChooseFromRowMenu(0, "Add texts from filename(s) on clipboard");
        WaitUntil([&] { return Grid()->GetNumberRows() == 17; }, "nine rows added");
        {
            CFakeOpener opener;
            Grid()->SelectAll();
            Settle(3);
            ChooseFromRowMenu(16, "Open (original file)");
            WaitUntil([&] { return opener.Opened().size() >= 12; }, "twelve files opened");
            Settle(20);
            std::vector<std::string> opened = opener.Opened(), first;
            for (int r = 0; r < 12; ++r)
                first.push_back(Cell(r, 1));
            std::sort(opened.begin(), opened.end());
            std::sort(first.begin(), first.end());
            Check(opened == first, "Open (original file) on 17 rows opens the first 12 and no more");
        }

        // The cache reset, declined and then confirmed: the page loses its copy and gets a new one.
        const std::wstring oldCopy = Corpus()->GetText(5)->GetConvertedFilename();
        const bool askedNo = AnswerNextBox(wxID_NO, [&] { ChooseFromRowMenu(0, "Reset text cache [advanced]"); });
        Check(askedNo && Corpus()->GetText(5)->GetConvertedFilename() == oldCopy, "Reset answered No changes nothing");
        bool sawBlue = false;
        auto blue = Panel()->GetCorpusManager()->m_SigCacheFileRemoved.Connect(
            [&](CText*) { sawBlue = sawBlue || Grid()->GetCellTextColour(5, 1) == *wxBLUE; });
        const bool askedYes = AnswerNextBox(wxID_YES, [&] { ChooseFromRowMenu(0, "Reset text cache [advanced]"); });
        Check(askedYes && sawBlue, "Reset answered Yes: the page shows blue until its new copy is made");
        WaitUntil([&] {
            const std::wstring copy = Corpus()->GetText(5)->GetConvertedFilename();
            return !copy.empty() && copy != oldCopy && Grid()->GetCellTextColour(5, 1) == Grid()->GetDefaultCellTextColour() &&
                   AllStatsShown({5});
        }, "the page converted again with its figures");
        Panel()->GetCorpusManager()->m_SigCacheFileRemoved.Disconnect(blue);
        Check(!fs::exists(zToUTF8(oldCopy)), "the old copy is deleted");
        {
            std::ofstream out(m_Work / "page.copy");
            out << zToUTF8(Corpus()->GetText(5)->GetConvertedFilename()) << '\t' << Cell(5, kFirstStats + 1) << '\t'
                << Cell(5, kFirstStats + 2) << '\n';
        }
    }

    void Reopen()
    {
        const int n = int(Lines(m_Work / "expected.txt").size());
        // At once: the file carried every text's figures.
        Check(Grid()->GetNumberRows() == n && AllStatsShown(AllRows()), "the figures show at once after opening");
        Check(Cell(0, 2) == "1" && Corpus()->GetText(0)->IsRTL(), "the saved direction came back");
        const std::vector<std::string> arabic = Lines(m_Work / "arabic.txt");
        Check(arabic.size() == 2, "two texts were given Arabic");
        for (const std::string& file : arabic) {
            const int r = RowOf(file);
            Check(r >= 0 && Cell(r, 3) == "ar" && Cell(r, 2) == "1" && Corpus()->GetText(size_t(r))->GetLanguage() == L"ar" &&
                      Corpus()->GetText(size_t(r))->IsRTL(),
                  "the chosen language and its direction came back: " + file);
        }
        Settle(30);
        Check(!LogHas("RefreshStats"), "nothing was measured (no RefreshStats in the log)");
        Check(!Dirty() && Title().find(" *") == std::string::npos, "the title has no unsaved mark");
    }

    void States()
    {
        const auto expected = Lines(m_Work / "states.txt");  // kept, gone, page
        Check(Grid()->GetNumberRows() == 3 && expected.size() == 3, "three texts listed");
        if (Grid()->GetNumberRows() != 3 || expected.size() != 3)
            return;
        WaitUntil([&] { return AllStatsShown({0}); }, "the figures of the kept text");
        const wxColour def = Grid()->GetDefaultCellTextColour();
        Check(Grid()->GetCellTextColour(0, 1) == def, "a text whose file is there keeps the default colour");
        Check(Grid()->GetCellTextColour(1, 1) == *wxRED, "a text whose source was deleted shows red");
        // The page is read through a converted copy: once the copy is made its name loses the
        // blue of a text awaiting conversion and its figures arrive.
        WaitUntil([&] { return Grid()->GetCellTextColour(2, 1) == def && AllStatsShown({2}); },
                  "the HTML page converted, shown in the default colour with its figures");
        ShotOfWindow(Frame(), m_sShots, "texts-states.png");

        // The Remove button takes the selected text out of the corpus and its row out of the list.
        ClickAt(CellCentre(1, 0));
        WaitUntil([&] { return zGetSelectedGridRows(Grid()) == std::vector<size_t>{1}; }, "the second row selected");
        auto* remove = dynamic_cast<wxButton*>(Panel()->FindWindow(26009));
        Check(remove != nullptr, "the panel has a Remove button");
        if (remove)
            ClickCentre(remove);
        WaitUntil([&] { return Grid()->GetNumberRows() == 2; }, "the row removed");
        Check(Corpus()->GetNumTexts() == 2 && Cell(1, 1) == expected[2] && Dirty(),
              "Remove took the selected text out; the rows follow; the corpus is unsaved");
        WaitUntil([&] { return TabText().rfind("Configure Corpus [2]", 0) == 0; }, "the tab counting two texts");

        // A text removed before its figures arrive gets none: the result finds no text by its
        // handle and lands on no other row (the worker runs one item after the other, so once the
        // next text's figures are in, the removed one's result has been taken).
        const fs::path early = m_Work / "states" / "early.txt", next = m_Work / "states" / "next.txt";
        std::ofstream(early) << "removed before its figures arrive\n";
        std::ofstream(next) << "one two three\n";
        Corpus()->AddText(early.wstring(), L"early", L"", false);
        Corpus()->RemoveTextByIndex(2);
        Corpus()->AddText(next.wstring(), L"next", L"", false);
        WaitUntil([&] { return Grid()->GetNumberRows() == 3 && AllStatsShown({2}); }, "the next text's figures");
        Check(Cell(2, 0) == "next" && Cell(2, kFirstStats + 2) == "3" &&
                  !zGetCorpusDocument()->GetCachedStats(early.wstring()).HasStats(),
              "a text removed before its figures arrived gets none, and the next row shows its own");

        // A tick inside a tick (a handler letting the toolkit run events) does nothing.
        {
            int emitted = 0, nestedEmitted = -1;
            const zcSignalHandle h = Panel()->sigStatusChanged.Connect([&](CTool*, int32_t) {
                if (++emitted == 1) {
                    Corpus()->AddText(early.wstring(), L"again", L"", false);  // the title changes again
                    Panel()->OnTimerTick();
                    nestedEmitted = emitted;
                }
            });
            Corpus()->AddText((m_Work / "states" / "kept.txt").wstring() + L".missing", L"x", L"", false);
            WaitUntil([&] { return emitted >= 2; }, "the title renewed after the nested tick", 2000);
            Panel()->sigStatusChanged.Disconnect(h);
            Check(nestedEmitted == 1 && emitted == 2 && TabText().rfind("Configure Corpus [5]", 0) == 0,
                  "a nested tick did nothing; the next tick renewed the title");
        }

        // Closing now would ask about the removal; the check leaves through a forced close.
    }

    void Converter()
    {
        Check(g_bConverterMode, "started as the converter");
        WaitUntil([&] { return TabText().rfind("Configure File List [3]", 0) == 0; }, "the converter's tab title");
        Check(TabText().rfind("Configure File List [3]", 0) == 0, "the tab reads Configure File List [3]");
    }

    // A real click on the row's name, with Ctrl held to add the row to the selection; a click
    // the display took only to focus the window is given again.
    void CtrlClickRow(int row)
    {
        const wxPoint where = CellCentre(row, 0);
        wxUIActionSimulator sim;
        for (int attempt = 0; attempt < 2 && !Grid()->IsInSelection(row, 0); ++attempt) {
            sim.KeyDown(WXK_CONTROL);
            ClickAt(where);
            sim.KeyUp(WXK_CONTROL);
            SettleUntil([&] { return Grid()->IsInSelection(row, 0); }, 100);
        }
    }

    // The rows' files, in order.
    std::vector<std::string> Files()
    {
        std::vector<std::string> files;
        for (int r = 0; r < Grid()->GetNumberRows(); ++r)
            files.push_back(Cell(r, 1));
        return files;
    }

    void RemoveTwo()
    {
        const std::vector<std::string> five = Lines(m_Work / "five.txt");
        Check(five.size() == 5 && Files() == five, "five texts listed in corpus order");
        if (Files() != five)
            return;
        ClickAt(CellCentre(1, 0));
        WaitUntil([&] { return zGetSelectedGridRows(Grid()) == std::vector<size_t>{1}; }, "the second row selected");
        CtrlClickRow(3);
        WaitUntil([&] { return zGetSelectedGridRows(Grid()) == std::vector<size_t>{1, 3}; },
                  "the second and fourth rows selected by Ctrl+click");
        auto* remove = dynamic_cast<wxButton*>(Panel()->FindWindow(26009));
        Check(remove != nullptr, "the panel has a Remove button");
        if (!remove)
            return;
        ClickCentre(remove);
        WaitUntil([&] { return Grid()->GetNumberRows() == 3; }, "two rows removed");
        const std::vector<std::string> left = {five[0], five[2], five[4]};
        std::vector<std::string> texts;
        for (size_t i = 0; i < Corpus()->GetNumTexts(); ++i)
            texts.push_back(zToUTF8(Corpus()->GetText(i)->GetFilename()));
        Check(Files() == left && texts == left && Cell(1, 0) == "text3.txt" && Dirty(),
              "Remove took out the two selected texts; the others keep their order; the corpus is unsaved");
        Check(Grid()->GetBatchCount() == 0, "the grid is laid out and drawn again as soon as Remove is done");
        WaitUntil([&] { return TabText().rfind("Configure Corpus [3]", 0) == 0; }, "the tab counting three texts");
        Check(TabText().rfind("Configure Corpus [3]", 0) == 0, "the tab reads Configure Corpus [3]: " + TabText());
        Check(Save(), "File > Save");
    }

    void RemovedReopened()
    {
        const std::vector<std::string> five = Lines(m_Work / "five.txt");
        Check(five.size() == 5 && Files() == std::vector<std::string>{five[0], five[2], five[4]} &&
                  Corpus()->GetNumTexts() == 3,
              "reopened, the saved corpus holds the three texts left, in their order");
        WaitUntil([&] { return TabText().rfind("Configure Corpus [3]", 0) == 0; }, "the tab counting three texts");
    }

    // The rows' files, sorted.
    std::vector<std::string> SortedFiles()
    {
        std::vector<std::string> files;
        for (int r = 0; r < Grid()->GetNumberRows(); ++r)
            files.push_back(Cell(r, 1));
        std::sort(files.begin(), files.end());
        return files;
    }
    int RowOf(const std::string& suffix)
    {
        for (int r = 0; r < Grid()->GetNumberRows(); ++r) {
            const std::string f = Cell(r, 1);
            if (f.size() >= suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
                return r;
        }
        return -1;
    }
    void AddFolder(int typeIndex, const std::string& folder)
    {
        Drive(Frame(), ID_CORPUS_ADD_MULTI,
              {On<CDlgSelectDirectory>([&](CDlgSelectDirectory* d) {
                  if (!TypeOver(d->m_pPathCtrl, folder))
                      return false;
                  d->m_pFileTypeChoice->SetSelection(typeIndex);
                  d->m_pRecursiveCheck->SetValue(true);
                  return true;
              }),
               On<CDlgSelectDirectory>([](CDlgSelectDirectory* d) {
                   if (!d->m_pOK->IsEnabled())
                       return false;
                   ClickCentreNoWait(d->m_pOK);
                   return true;
               }),
               [] { return TopModal() == nullptr; }});
    }
    void SelectRows(const std::vector<int>& rows)
    {
        Grid()->ClearSelection();
        for (int r : rows)
            Grid()->SelectRow(r, true);
        Settle(2);
    }
    void ChooseInfo(int command, const std::string& language, int encoding)
    {
        Drive(Frame(), command, {On<CSelectFileInfo>([&](CSelectFileInfo* d) {
                  Check((command == ID_CORPUS_SELECT_LANGENC) == (d->m_pEncodingChoice != nullptr),
                        "the encoding choice is offered exactly by Select Language/Encoding");
                  if (!language.empty()) {
                      d->m_pLangPanel->m_strCode = language;
                      d->m_pLangPanel->m_pCodeCtrl->ChangeValue(language);
                  }
                  if (d->m_pEncodingChoice && encoding >= 0)
                      d->m_pEncodingChoice->SetSelection(encoding);
                  ClickCentreNoWait(d->FindWindow(wxID_OK));
                  return true;
              }),
                                 [] { return TopModal() == nullptr; }});
    }

    void AddTexts()
    {
        const std::string folder = (m_Work / "add").string();
        Check(Grid()->GetNumberRows() == 0, "a new corpus lists no texts");

        AddFolder(0, folder);
        const std::vector<std::string> txt = Lines(m_Work / "find-txt.txt");
        WaitUntil([&] { return Grid()->GetNumberRows() == int(txt.size()); }, "the text files listed");
        Check(!txt.empty() && SortedFiles() == txt, "Add Multi, text type, with subfolders: the rows equal find's, each once");
        const struct
        {
            const char* file;
            const char* encoding;
            const char* language;
            const char* rtl;
        } expected[] = {
            {"/latin.txt", "us-ascii", "", "0"},
            {"/he.txt", "utf-8", "he", "1"},
            {"/ar.txt", "utf-8", "ar", "1"},
            {"/fa.txt", "utf-8", "fa", "1"},
            {"/sub/greektail.txt", "utf-8", "", "0"},
        };
        for (const auto& e : expected) {
            const int r = RowOf(e.file);
            Check(r >= 0 && Cell(r, 4) == e.encoding && Cell(r, 3) == e.language && Cell(r, 2) == e.rtl,
                  std::string("detected for ") + e.file + ": " + e.encoding + ", '" + e.language + "', RTL " + e.rtl +
                      (r >= 0 ? " (row: " + Cell(r, 4) + ", '" + Cell(r, 3) + "', " + Cell(r, 2) + ")" : ""));
        }

        AddFolder(4, folder);
        const std::vector<std::string> all = Lines(m_Work / "find-all.txt");
        WaitUntil([&] { return Grid()->GetNumberRows() == int(all.size()); }, "every text type listed");
        Check(all.size() > txt.size() && SortedFiles() == all,
              "Add Multi, every text type: the rows equal find's for the thirteen patterns, each file once");
        ShotOfWindow(Frame(), m_sShots, "texts-added.png");

        // Select Language "ar" on two left-to-right rows: the direction follows, the corpus is unsaved.
        const int latin = RowOf("/latin.txt"), greek = RowOf("/sub/greektail.txt");
        SelectRows({latin, greek});
        ChooseInfo(ID_CORPUS_SELECT_LANG, "ar", -1);
        Check(Cell(latin, 3) == "ar" && Cell(greek, 3) == "ar" && Cell(latin, 2) == "1" && Cell(greek, 2) == "1" &&
                  Corpus()->GetText(size_t(latin))->IsRTL() && Cell(latin, 4) == "us-ascii",
              "Select Language ar: both rows Arabic, right to left, encodings kept");
        WaitUntil([&] { return Title().size() > 2 && Title().substr(Title().size() - 2) == " *"; },
                  "the unsaved mark in the title");
        Check(Dirty(), "the choice is an unsaved change");

        // Only an encoding chosen: the languages stay.
        const int he = RowOf("/he.txt");
        SelectRows({latin, he});
        ChooseInfo(ID_CORPUS_SELECT_LANGENC, "", 4);
        Check(Cell(latin, 3) == "ar" && Cell(he, 3) == "he" && Cell(he, 2) == "1" && Cell(latin, 4) == "windows-1252" &&
                  Cell(he, 4) == "windows-1252",
              "Select Language/Encoding with only windows-1252: encodings set, languages and directions kept");

        // Remove all: No keeps every text, Yes removes them.
        const int before = Grid()->GetNumberRows();
        auto removeAll = [&](int answer) {
            DialogDriver driver([&](wxDialog* d) { ClickWindow(ButtonOf(d, answer)); });
            MenuCommand(Frame(), ID_CORPUS_REMOVEALL);
            SettleUntil([&] { return !driver.m_aTexts.empty() && !ModalOfType<wxDialog>(); }, 500);
            return !driver.m_aTexts.empty();
        };
        Check(removeAll(wxID_NO) && Grid()->GetNumberRows() == before, "Remove all answered No keeps every text");
        Check(removeAll(wxID_YES), "Remove all asks again");
        WaitUntil([&] { return Grid()->GetNumberRows() == 0 && TabText().find('[') == std::string::npos; },
                  "every row removed and the tab title renewed");
        Check(Corpus()->GetNumTexts() == 0 && TabText().rfind("Configure Corpus", 0) == 0 &&
                  TabText().find('[') == std::string::npos,
              "Remove all answered Yes empties the corpus and the tab title drops its count");

        // A folder dropped on the panel: its files through the program's own adding.
        auto* target = dynamic_cast<wxFileDropTarget*>(Panel()->GetDropTarget());
        Check(target != nullptr, "the panel takes dropped files");
        if (target) {
            wxArrayString names;
            names.Add(wxString::FromUTF8((m_Work / "add" / "sub").string()));
            target->OnDropFiles(0, 0, names);
            const std::vector<std::string> dropped = Lines(m_Work / "find-sub.txt");
            WaitUntil([&] { return Grid()->GetNumberRows() == int(dropped.size()); }, "the dropped folder's files");
            Check(SortedFiles() == dropped && !Cell(0, 13).empty(),
                  "a dropped folder adds each of its files once, with the time it was added");
        }
        DropEncrypted(target);
        Clipboard();
    }

    static wxGenericProgressDialog* ShownProgress()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<wxGenericProgressDialog*>(w); p && p->IsShownOnScreen())
                return p;
        return nullptr;
    }

    // Add Multi of a folder of 2,000 texts, cancelled part way through its progress dialog; then
    // the texts added are removed one by one while their figures are being measured.
    void CancelImport()
    {
        const std::vector<std::string> many = Lines(m_Work / "find-many.txt");
        Check(many.size() == 2000 && Grid()->GetNumberRows() == 0, "a new corpus and a folder of 2,000 texts");
        int clicks = 0;
        bool clicked = false;
        std::string told;
        CTickGap gaps;
        Drive(Frame(), ID_CORPUS_ADD_MULTI,
              {On<CDlgSelectDirectory>([&](CDlgSelectDirectory* d) {
                   if (!TypeOver(d->m_pPathCtrl, (m_Work / "many").string()))
                       return false;
                   d->m_pFileTypeChoice->SetSelection(0);
                   d->m_pRecursiveCheck->SetValue(true);
                   return true;
               }),
               On<CDlgSelectDirectory>([](CDlgSelectDirectory* d) {
                   if (!d->m_pOK->IsEnabled())
                       return false;
                   ClickCentreNoWait(d->m_pOK);
                   return true;
               }),
               [&] {
                   wxGenericProgressDialog* p = ShownProgress();
                   if (!p)
                       return clicked;
                   if (Corpus()->GetNumTexts() < 100)
                       return false;
                   // A click lost while the button was drawn is made again half a second later.
                   if (clicks++ % 10 == 0)
                       if (wxWindow* button = p->FindWindow(wxID_CANCEL); button && button->IsEnabled()) {
                           clicked = true;
                           ClickCentreNoWait(button);
                       }
                   return false;
               },
               // The warning box after the command says how many texts were added.
               [&] {
                   wxDialog* d = TopModal();
                   if (!d || !d->IsShownOnScreen() || ShownProgress())
                       return false;
                   told = d->GetTitle().utf8_string();
                   for (wxWindow* child : d->GetChildren())
                       told += "\n" + child->GetLabel().utf8_string();
                   ClickWindow(ButtonOf(d, wxID_OK));
                   return true;
               },
               [] { return TopModal() == nullptr; }});
        gaps.Stop();
        const int n = Grid()->GetNumberRows();
        std::fprintf(stderr, "INFO: %d texts added before the cancel; longest gap between GUI ticks during the "
                             "import %d ms (goal under 200)\n", n, int(gaps.m_nLongestMs));
        Check(clicked && n >= 100 && n < 2000 && int(Corpus()->GetNumTexts()) == n,
              "Cancel stopped the import part way: " + std::to_string(n) + " of 2,000 texts added");
        bool prefix = n > 0;
        for (int r = 0; prefix && r < n; ++r)
            prefix = Cell(r, 1) == many[size_t(r)];
        Check(prefix, "the texts added are the folder's first ones in name order, each once");
        const std::string count = "Adding cancelled: " + std::to_string(n) + " text(s) were added.";
        Check(told.find(count) != std::string::npos && LogHas(count), "the box and the log say how many: " + told);

        // Removed one by one, the last first, while the worker measures them: each removal takes
        // its own row, the figures that arrive go to the rows of their own texts.
        int measured = 0;
        for (int r = 0; r < n; ++r)
            measured += !Grid()->GetCellValue(r, kFirstStats + 2).empty();
        std::fprintf(stderr, "INFO: %d of %d texts measured when the removal starts\n", measured, n);
        const auto started = wxGetLocalTimeMillis();
        bool inStep = true;
        for (int left = n; left > 0 && inStep; --left) {
            Corpus()->RemoveTextByIndex(left - 1);
            Settle(1);
            const int last = left - 2;
            inStep = Grid()->GetNumberRows() == left - 1 && int(Corpus()->GetNumTexts()) == left - 1 &&
                     (last < 0 || Cell(last, 1) == many[size_t(last)]);
            if (!inStep)
                std::fprintf(stderr, "INFO: out of step after removing row %d: %d rows, %d texts\n", left - 1,
                             Grid()->GetNumberRows(), int(Corpus()->GetNumTexts()));
        }
        std::fprintf(stderr, "INFO: removed in %d ms\n", int((wxGetLocalTimeMillis() - started).GetValue()));
        Check(inStep, "each removal took its own row");
        WaitUntil([&] { return Grid()->GetNumberRows() == 0 && TabText().find('[') == std::string::npos; },
                  "every row removed and the tab title renewed");
        Check(Grid()->GetNumberRows() == 0 && Corpus()->GetNumTexts() == 0 && TabText().rfind("Configure Corpus", 0) == 0,
              "every text removed, with its row, and the tab title without a count");
        // The removals one after another are drawn together: by the tick that renewed the title.
        Check(Grid()->GetBatchCount() == 0, "the grid is laid out and drawn again after the removals");
        bool noneCached = true;
        for (int r = 0; r < n; ++r)
            noneCached = noneCached && !zGetCorpusDocument()->GetCachedStats(zFromUTF8(many[size_t(r)])).HasStats();
        Check(noneCached, "no figures are kept for a removed text");

        AddOneFile();

        // A dropped folder of more than 10,000 files asks first; No adds nothing.
        auto* target = dynamic_cast<wxFileDropTarget*>(Panel()->GetDropTarget());
        Check(target != nullptr, "the panel takes dropped files");
        if (!target)
            return;
        std::string asked;
        DropWithSteps(target, m_Work / "huge",
                      {[&] {
                           wxDialog* d = TopModal();
                           if (!d || !d->IsShownOnScreen())
                               return false;
                           for (wxWindow* child : d->GetChildren())
                               asked += child->GetLabel().utf8_string() + "\n";
                           ClickWindow(ButtonOf(d, wxID_NO));
                           return true;
                       },
                       [] { return TopModal() == nullptr; }});
        Settle(5);
        Check(asked.find("Add 10001 files to the corpus?") != std::string::npos && Grid()->GetNumberRows() == 0 &&
                  Corpus()->GetNumTexts() == 0,
              "a folder of 10,001 files asks first, and No adds nothing: " + asked);
        LargeDropAnsweredYes(target);
    }

    // Hands the script the path to type into the next file chooser, once it took the last one.
    void AnswerChooser(const fs::path& path, const std::string& title = "", const std::string& key = "")
    {
        WaitUntil([&] { return !fs::exists(m_Work / "answer"); }, "the last chooser's answer taken");
        std::ofstream(m_Work / "answer.new") << path.string() << "\n" << title << "\n" << key << "\n";
        fs::rename(m_Work / "answer.new", m_Work / "answer");
    }

    // A click on the panel's Add button, its chooser answered by the script and the dialogs that
    // follow by the steps; returns the text of the message box shown among them.
    std::string AddByButton(const fs::path& path, std::vector<CStepDriver::Step> steps)
    {
        AnswerChooser(path);
        std::string told;
        steps.push_back([&] {
            // The script takes the answer when the chooser shows; the command is over when no
            // dialog is left after that.
            if (fs::exists(m_Work / "answer"))
                return false;
            wxDialog* d = TopModal();
            if (!d)
                return true;
            if (dynamic_cast<wxFileDialog*>(d) || dynamic_cast<wxPasswordEntryDialog*>(d) || !d->IsShownOnScreen())
                return false;
            for (wxWindow* child : d->GetChildren())
                told += child->GetLabel().utf8_string() + "\n";
            ClickWindow(ButtonOf(d, wxID_OK));
            return false;
        });
        CStepDriver driver(std::move(steps), 1200);
        wxWindow* button = Panel()->FindWindow(ID_CORPUS_ADD);
        Check(button != nullptr, "the panel has its Add button");
        if (button)
            ClickCentreNoWait(button);
        SettleUntil([&] { return driver.Finished(); }, 200);
        Check(driver.Finished(), "Add: the chooser and the dialogs after it ran all their steps");
        return told;
    }

    // Add, the file chosen in the desktop's chooser: a Hebrew text, then an encrypted one with a
    // wrong password and with its own.
    void AddOneFile()
    {
        const fs::path he = m_Work / "add" / "he.txt";
        const std::string none = AddByButton(he, {});
        WaitUntil([&] { return Grid()->GetNumberRows() == 1; }, "the chosen file listed");
        Check(none.empty() && Grid()->GetNumberRows() == 1 && Cell(0, 1) == he.string() && Cell(0, 4) == "utf-8" &&
                  Cell(0, 3) == "he" && Cell(0, 2) == "1",
              "Add, he.txt chosen in the file chooser: listed as UTF-8, Hebrew, right to left");

        const fs::path folder = m_Work / "locked";
        fs::create_directories(folder);
        std::ofstream(folder / "note.txt") << "a locked note\n";
        {
            CCorpus scratch(nullptr, 0, L"scratch");
            scratch.AddText((folder / "note.txt").wstring(), L"note", L"", false);
            Check(zEncryptCorpusTexts(scratch, {0}, L"add-pass 2").nEncrypted == 1, "an encrypted copy made");
        }
        const fs::path locked = folder / "note.txt.zecrypt";
        const auto password = [](const char* typed) {
            return [typed] {
                auto* d = dynamic_cast<wxPasswordEntryDialog*>(TopModal());
                if (!d || !d->IsShownOnScreen())
                    return false;
                d->SetValue(typed);
                ClickWindow(ButtonOf(d, wxID_OK));
                return true;
            };
        };
        const std::string told = AddByButton(locked, {password("not it")});
        Settle(5);
        Check(told.find("Invalid Password") != std::string::npos && Grid()->GetNumberRows() == 1 &&
                  Corpus()->GetNumTexts() == 1,
              "Add of an encrypted text with a wrong password: Invalid Password, nothing added (" + told + ")");
        const std::string quiet = AddByButton(locked, {password("add-pass 2")});
        WaitUntil([&] { return Grid()->GetNumberRows() == 2; }, "the encrypted text listed");
        Check(quiet.empty() && Grid()->GetNumberRows() == 2 && Cell(1, 1) == locked.string() &&
                  Corpus()->GetText(1)->GetPassword() == L"add-pass 2",
              "Add of the encrypted text with its password: listed, and it keeps the password");
        while (Corpus()->GetNumTexts() > 0)
            Corpus()->RemoveTextByIndex(0);
        WaitUntil([&] { return Grid()->GetNumberRows() == 0; }, "the added texts removed");
    }

    // The same folder answered Yes: the files are added under a progress dialog whose Cancel
    // stops the drop part way; dropped again and let run, it adds the rest, each file once.
    void LargeDropAnsweredYes(wxFileDropTarget* target)
    {
        const fs::path folder = m_Work / "huge";
        const auto answerYes = [this](int& asked) {
            return [this, &asked] {
                wxDialog* d = TopModal();
                if (!d || !d->IsShownOnScreen() || ShownProgress())
                    return false;
                ++asked;
                ClickWindow(ButtonOf(d, wxID_YES));
                return true;
            };
        };
        int asked = 0, clicks = 0;
        bool clicked = false, progressShown = false;
        CTickGap gaps;
        DropWithSteps(target, folder,
                      {answerYes(asked),
                       [&] {
                           wxGenericProgressDialog* p = ShownProgress();
                           if (!p)
                               return clicked;
                           progressShown = true;
                           if (Corpus()->GetNumTexts() < 100)
                               return false;
                           // A click lost while the button was drawn is made again a little later.
                           if (clicks++ % 10 == 0)
                               if (wxWindow* button = p->FindWindow(wxID_CANCEL); button && button->IsEnabled()) {
                                   clicked = true;
                                   ClickCentreNoWait(button);
                               }
                           return false;
                       },
                       [] { return TopModal() == nullptr && !ShownProgress(); }});
        gaps.Stop();
        const int n = Grid()->GetNumberRows();
        bool prefix = n > 0;
        for (int r = 0; prefix && r < n; ++r) {
            char name[32];
            std::snprintf(name, sizeof name, "h%05d.txt", r);
            prefix = Cell(r, 1) == (folder / name).string();
        }
        Check(asked == 1 && progressShown && clicked && n >= 100 && n < 10001 && int(Corpus()->GetNumTexts()) == n &&
                  prefix,
              "Yes adds the files in name order under a progress dialog, and its Cancel stops the drop: " +
                  std::to_string(n) + " added (longest gap between GUI ticks " + std::to_string(int(gaps.m_nLongestMs)) +
                  " ms)");

        asked = 0;
        progressShown = false;
        const auto started = wxGetLocalTimeMillis();
        // Nearly 10,000 files on a loaded machine: the last step may wait minutes.
        DropWithSteps(target, folder,
                      {answerYes(asked),
                       [&] {
                           progressShown = progressShown || ShownProgress() != nullptr;
                           return progressShown || Grid()->GetNumberRows() == 10001;
                       },
                       [] { return TopModal() == nullptr && !ShownProgress(); }},
                      6000);
        const int took = int((wxGetLocalTimeMillis() - started).GetValue());
        std::set<std::string> names;
        for (int r = 0; r < Grid()->GetNumberRows(); ++r)
            names.insert(Cell(r, 1));
        // A figure, not a bound: the progress is shown a few times a second (a repaint per file took 45 to 90 s).
        std::printf("INFO: the rest of the drop, nearly 10,000 files, was added in %d ms\n", took);
        Check(asked == 1 && progressShown && Grid()->GetNumberRows() == 10001 && Corpus()->GetNumTexts() == 10001 &&
                  names.size() == 10001 && names.count((folder / "h10000.txt").string()) == 1,
              "dropped again and answered Yes, the rest is added: every one of the 10,001 files once (in " +
                  std::to_string(took) + " ms)");

        // File > Save As, the chooser answered from outside; the next phase opens the file.
        const fs::path saved = m_Work / "huge.zdcorpus";
        AnswerChooser(saved, zToUTF8(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE")), "ctrl+a");
        Check(MenuBarCommand(Frame(), ID_CORPUS_SAVEAS), "File > Save As ran");
        WaitUntil([&] { return !Dirty() && fs::exists(saved) && TopModal() == nullptr; }, "the corpus saved", 2400);
        Check(!Dirty() && Frame()->GetDocumentFilename() == saved.wstring(),
              "the 10,001 dropped texts saved through Save As: no unsaved mark, the window named by the file");
    }

    // The corpus saved after the large drop, opened again: every one of its texts, in name order.
    void HugeReopened()
    {
        const fs::path folder = m_Work / "huge";
        WaitUntil([&] { return Grid()->GetNumberRows() == 10001; }, "the 10,001 rows listed", 6000);
        bool inOrder = Grid()->GetNumberRows() == 10001 && Corpus()->GetNumTexts() == 10001;
        for (int r = 0; inOrder && r < 10001; ++r) {
            char name[32];
            std::snprintf(name, sizeof name, "h%05d.txt", r);
            inOrder = Cell(r, 1) == (folder / name).string();
        }
        Check(inOrder, "reopened, the saved corpus lists the 10,001 dropped files, each once, in name order (" +
                           std::to_string(Grid()->GetNumberRows()) + " rows)");
    }

    // The dialog's field that holds a file name (the output file's), looked for depth first.
    static wxTextCtrl* FirstTextField(wxWindow* w)
    {
        for (wxWindow* child : w->GetChildren()) {
            if (auto* t = dynamic_cast<wxTextCtrl*>(child); t && t->GetValue().EndsWith(".txt"))
                return t;
            if (wxTextCtrl* t = FirstTextField(child))
                return t;
        }
        return nullptr;
    }
    static std::string ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool FillClipboard(const fs::path& bytes)
    {
        // xclip keeps serving the selection in the background until another owner takes it.
        const std::string command = "xclip -selection clipboard -i '" + bytes.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Drops the folder while the steps answer the dialogs it raises (each step waited for at most
    // `waits` ticks of 50 ms).
    void DropWithSteps(wxFileDropTarget* target, const fs::path& folder, std::vector<CStepDriver::Step> steps,
                       int waits = 400)
    {
        CStepDriver driver(std::move(steps), waits);
        wxArrayString names;
        names.Add(wxString::FromUTF8(folder.string()));
        target->OnDropFiles(0, 0, names);
        SettleUntil([&] { return driver.Finished(); }, 200);
        Check(driver.Finished(), "the drop's dialogs ran all their steps");
    }

    void DropEncrypted(wxFileDropTarget* target)
    {
        if (!target)
            return;
        // A folder with a plain text and an encrypted copy of it.
        const fs::path folder = m_Work / "secret";
        fs::create_directories(folder);
        const fs::path plain = folder / "secret.txt";
        std::ofstream(plain) << "a secret text\n";
        {
            CCorpus scratch(nullptr, 0, L"scratch");
            scratch.AddText(plain.wstring(), L"secret", L"", false);
            Check(zEncryptCorpusTexts(scratch, {0}, L"drop-pass 1").nEncrypted == 1, "an encrypted copy made");
        }
        const std::string encryptedName = "secret.txt.zecrypt";
        const int before = Grid()->GetNumberRows();
        std::string told;
        // No password given: the encrypted text is skipped, with one message saying so.
        DropWithSteps(target, folder,
                      {[] {
                           auto* d = dynamic_cast<wxPasswordEntryDialog*>(TopModal());
                           if (!d || !d->IsShownOnScreen())
                               return false;
                           ClickWindow(ButtonOf(d, wxID_CANCEL));
                           return true;
                       },
                       [&] {
                           wxDialog* d = TopModal();
                           if (!d || dynamic_cast<wxPasswordEntryDialog*>(d) || !d->IsShownOnScreen())
                               return false;
                           told = "shown";
                           ClickWindow(ButtonOf(d, wxID_OK));
                           return true;
                       },
                       [] { return TopModal() == nullptr; }});
        WaitUntil([&] { return Grid()->GetNumberRows() == before + 1; }, "the plain text dropped");
        Check(!told.empty() && Grid()->GetNumberRows() == before + 1 && RowOf("/secret.txt") >= 0 &&
                  RowOf("/" + encryptedName) < 0,
              "an encrypted text dropped without a password is skipped, with a message");
        // With the password: added, and it opens.
        Corpus()->RemoveTextByIndex(RowOf("/secret.txt"));
        DropWithSteps(target, folder, {[] {
                                            auto* d = dynamic_cast<wxPasswordEntryDialog*>(TopModal());
                                            if (!d || !d->IsShownOnScreen())
                                                return false;
                                            d->SetValue("drop-pass 1");
                                            ClickWindow(ButtonOf(d, wxID_OK));
                                            return true;
                                        },
                                        [] { return TopModal() == nullptr; }});
        WaitUntil([&] { return RowOf("/" + encryptedName) >= 0; }, "the encrypted text dropped");
        const int row = RowOf("/" + encryptedName);
        Check(row >= 0 && Corpus()->GetText(size_t(row))->GetPassword() == L"drop-pass 1",
              "an encrypted text dropped with its password is added and keeps it");
        while (Corpus()->GetNumTexts() > size_t(before))
            Corpus()->RemoveTextByIndex(int(Corpus()->GetNumTexts()) - 1);
    }

    void Clipboard()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stem[32];
        std::snprintf(stem, sizeof stem, "Paste_%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        const fs::path documents = fs::path(GetDefaultAppDocumentsFolder());
        const fs::path first = documents / (std::string(stem) + ".txt"), second = documents / (std::string(stem) + " [2].txt");
        const struct
        {
            const char* bytes;
            fs::path file;
        } clips[] = {{"first clip\n\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n", first},
                     {"second clip, \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", second}};
        for (const auto& clip : clips) {
            const fs::path source = m_Work / "clip.bin";
            std::ofstream(source, std::ios::binary) << clip.bytes;
            Check(FillClipboard(source), "xclip filled the clipboard");
            // xclip takes the selection from its background process: wait until it serves these bytes.
            WaitUntil([&] { return zToUTF8(zCopyTextFromClipboard()) == clip.bytes; }, "the clipboard holding the bytes");
            const int before = Grid()->GetNumberRows();
            Drive(Frame(), ID_CORPUS_ADD_CLIPBOARD, {On<CDlgTextInput>([&](CDlgTextInput* d) {
                      wxTextCtrl* path = FirstTextField(d);
                      Check(path && path->GetValue().utf8_string() == clip.file.string(),
                            "the proposed file is " + clip.file.filename().string());
                      ClickCentreNoWait(d->FindWindow(wxID_OK));
                      return true;
                  }),
                                                     [] { return TopModal() == nullptr; }});
            WaitUntil([&] { return Grid()->GetNumberRows() == before + 1; }, "the clipboard text listed");
            Check(ReadBytes(clip.file) == clip.bytes && RowOf("/" + clip.file.filename().string()) >= 0,
                  clip.file.filename().string() + " holds the clipboard's bytes and is listed");
        }

        // The first file's path typed back: a question first; No brings the dialog back as it was.
        const int before = Grid()->GetNumberRows();
        std::string asked;
        bool cameBack = false;
        Drive(Frame(), ID_CORPUS_ADD_CLIPBOARD,
              {On<CDlgTextInput>([&](CDlgTextInput* d) {
                   if (!TypeOver(FirstTextField(d), first.string()))
                       return false;
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               }),
               [&] {
                   wxDialog* d = TopModal();
                   if (!d || dynamic_cast<CDlgTextInput*>(d) || !d->IsShownOnScreen())
                       return false;
                   asked = d->GetTitle().utf8_string();
                   ClickWindow(ButtonOf(d, wxID_NO));
                   return true;
               },
               On<CDlgTextInput>([&](CDlgTextInput* d) {
                   cameBack = FirstTextField(d)->GetValue().utf8_string() == first.string();
                   ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
                   return true;
               }),
               [] { return TopModal() == nullptr; }});
        Check(!asked.empty() && cameBack, "a typed path naming an existing file asks first; No brings the dialog back");
        Check(ReadBytes(first) == clips[0].bytes && Grid()->GetNumberRows() == before,
              "the existing file is untouched and nothing was added");
    }

    fs::path m_Work;
    std::string m_sShots;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusViewsScenarioApp)
