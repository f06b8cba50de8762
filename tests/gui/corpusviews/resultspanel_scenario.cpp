// The concordance results tabs of the corpus program started for real on the Debian fixture's
// corpus file: "the#und" typed into the toolbar's search box opens two tabs whose captions follow
// their searches ("the [N]" at the end, N the engine's count and concordance.py's), the pause
// button, the colour toggles and what they change in the drawing, the word under the pointer,
// the toggles carried over to the next tab, the collocates grid against a count of the same
// search, and closing a tab while its search runs. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/notebook.h>
#include <wx/srchctrl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/options/options.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "corpus/shell/toolbar_ui.h"
#include "corpus/views/collocates.h"
#include "corpus/views/dlgsorting_ui.h"
#include "Shared/controls/textimages_ui.h"
#include "corpus/views/resultsgrid_ui.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;

class CResultsPanelScenarioApp : public CCorpusScenarioApp
{
private:
    wxNotebook* Book() { return Frame()->GetNotebook(); }
    size_t Pages() { return Book()->GetPageCount(); }
    std::string Label(size_t i) { return i < Pages() ? Book()->GetPageText(i).utf8_string() : "(none)"; }
    CSearchResults* Results(size_t i) { return dynamic_cast<CSearchResults*>(Frame()->GetPanel(i)); }

    void TypeSearch(const std::string& text)
    {
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key('A', wxMOD_CONTROL);
        XdoType(text, 15, 20);
        Key(WXK_RETURN);
    }

    // Puts a word outside the keyboard's layout into the box as a paste would (the key simulator
    // remaps a spare key for each such letter, which a busy display may read before the remap
    // lands), then Return.
    void PasteSearch(const std::string& text)
    {
        wxSearchCtrl* box = Frame()->GetCorpusToolbar()->GetSearchBox();
        box->SetValue(wxString::FromUTF8(text));
        FocusByClick(box, wxPoint(20, box->GetSize().y / 2));
        Key(WXK_RETURN);
    }

    void Click(CSearchResults* tab, const std::wstring& button)
    {
        wxWindow* w = tab->FindButton(button);
        if (w && w->IsEnabled())
            ClickCentre(w);
    }

    bool Enabled(CSearchResults* tab, const std::wstring& button)
    {
        wxWindow* w = tab->FindButton(button);
        return w && w->IsEnabled();
    }

    bool ColourRenderer(CSearchResults* tab)
    {
        wxGridCellRenderer* r = tab->GetGrid()->GetCellRenderer(0, 0);
        const bool ours = dynamic_cast<CSearchResultsRenderer*>(r) != nullptr;
        r->DecRef();
        return ours;
    }

    // The pixels the tab's default renderer draws for a cell, drawn off screen; through another
    // grid (drawing) when given, which keeps nothing from earlier cells.
    std::vector<unsigned char> CellPixels(CSearchResults* tab, int row, int col, bool selected = false,
                                          wxGrid* drawing = nullptr)
    {
        wxGrid* grid = tab->GetGrid();
        const wxRect rect(0, 0, std::max(50, grid->GetColSize(col)), 20);
        wxBitmap bitmap(rect.width + 2, rect.height + 2);
        std::vector<unsigned char> pixels;
        {
            wxMemoryDC dc(bitmap);
            dc.SetFont(grid->GetDefaultCellFont());
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, col);
            wxGridCellRenderer* r = grid->GetCellRenderer(row, col);
            r->Draw(drawing ? *drawing : *grid, *attr, dc, rect, row, col, selected);
            r->DecRef();
            attr->DecRef();
        }
        const wxImage image = bitmap.ConvertToImage();
        pixels.assign(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
        return pixels;
    }

    // Whether a line holds only printable Latin letters and punctuation, whose words the coloured
    // renderer draws from its kept word images: those composite to the same pixels on the display
    // as in memory. Text the toolkit draws itself (other scripts, the boxes of control characters,
    // the plain cells) is placed and smoothed differently by the display server's glyph drawing.
    static bool DrawnFromKeptWords(const zsCorpusResult& line)
    {
        for (const std::wstring& text : {line.GetLeft(), line.GetMatch(), line.GetRight()})
            for (const wchar_t c : text)
                if (c < 0x20 || c >= 0x250 || (c >= 0x7f && c < 0xa0))
                    return false;
        return true;
    }

    // Whether the display shows the tab's visible lines as they should look now, read from the
    // display without asking for a paint, in the rows other than the grid cursor's (which the
    // grid draws a frame around) and the three text columns: with the coloured renderer, the cells of the lines drawn
    // from kept words equal the same cells drawn off screen through a grid that keeps nothing;
    // with the plain one, every cell is black text on white (no colour left). Waits for the
    // display (bounded); a tab not repainted after a change keeps showing its old look and fails.
    void DisplayShowsLines(CSearchResults* tab, const std::string& when)
    {
        wxGrid* grid = tab->GetGrid();
        wxWindow* window = grid->GetGridWindow();
        if (!m_pPlain || m_pPlain->GetParent() != tab) {
            m_pPlain = new wxGrid(tab, wxID_ANY);
            m_pPlain->CreateGrid(1, 4);
            m_pPlain->Hide();
        }
        m_pPlain->SetDefaultCellTextColour(grid->GetDefaultCellTextColour());
        const int first = grid->GetFirstFullyVisibleRow();
        const int rows = std::min(grid->GetNumberRows(), first + window->GetClientSize().y / 20);
        const CCorpusSearch* search = Corpus()->GetSearchByID(tab->GetSearchId());
        std::string differs;
        auto same = [&] {
            differs.clear();
            const wxImage shown = DisplayPixels(wxRect(window->GetScreenPosition(), window->GetClientSize()));
            if (!shown.IsOk()) {
                differs = "the display could not be read";
                return false;
            }
            int compared = 0;
            const bool coloured = ColourRenderer(tab);
            for (int row = std::max(0, first); row < rows && differs.empty(); ++row) {
                zsCorpusResult line;
                if (row == grid->GetGridCursorRow())
                    continue;
                if (!search || !search->GetResult(size_t(row), line) || (coloured && !DrawnFromKeptWords(line)))
                    continue;
                for (int col = 0; col < 3 && differs.empty(); ++col) {
                    const wxRect cell = grid->CellToRect(row, col);
                    const wxPoint at = grid->CalcScrolledPosition(cell.GetPosition());
                    if (at.x < 0 || at.y < 0 || at.x + cell.width > shown.GetWidth() ||
                        at.y + cell.height > shown.GetHeight())
                        continue;
                    // Inside the cell's top and left edges, where the grid's own lines cross its corner.
                    const wxRect inside(1, 1, cell.width - 1, cell.height - 1);
                    const wxImage onScreen = shown.GetSubImage(wxRect(at + inside.GetPosition(), inside.GetSize()));
                    ++compared;
                    if (!coloured) {
                        const unsigned char* p = onScreen.GetData();
                        bool ink = false, grey = true;
                        for (int i = 0; i < inside.width * inside.height; ++i, p += 3) {
                            grey = grey && p[0] == p[1] && p[1] == p[2];
                            ink = ink || p[0] < 128;
                        }
                        if (!grey || !ink)
                            differs = "row " + std::to_string(row) + " column " + std::to_string(col) +
                                      (grey ? " shows no text" : " shows colours");
                        continue;
                    }
                    wxBitmap bitmap(cell.width, cell.height);
                    {
                        wxMemoryDC dc(bitmap);
                        // The font a paint of the grid's window starts with.
                        dc.SetFont(window->GetFont());
                        dc.SetBackground(*wxWHITE_BRUSH);
                        dc.Clear();
                        wxGridCellAttr* attr = grid->GetOrCreateCellAttr(row, col);
                        wxGridCellRenderer* r = grid->GetCellRenderer(row, col);
                        r->Draw(*m_pPlain, *attr, dc, wxRect(wxPoint(0, 0), cell.GetSize()), row, col,
                                grid->IsInSelection(row, col));
                        r->DecRef();
                        attr->DecRef();
                    }
                    const wxImage drawn = bitmap.ConvertToImage().GetSubImage(inside);
                    if (std::memcmp(drawn.GetData(), onScreen.GetData(), size_t(inside.width) * inside.height * 3) != 0)
                        differs = "row " + std::to_string(row) + " column " + std::to_string(col) + " differs";
                }
            }
            if (compared < 6 && differs.empty())
                differs = "only " + std::to_string(compared) + " cells compared";
            return differs.empty();
        };
        const bool shows = WaitUntil(same, "the display to show the lines " + when);
        Check(shows, "the display shows the lines as drawn now " + when + (shows ? "" : ": " + differs));
    }

    // Moves a key of the sort order in the sorting dialog (Tools > Sorting): the second one down,
    // or the third one up, each selected with a click and moved with the dialog's button; the
    // dialog is closed after. The corpus re-sorts every search's results meanwhile.
    bool MoveSortKey(bool secondDown)
    {
        if (!MenuBarCommand(Frame(), ID_CORPUS_SORTING))
            return false;
        CDlgSorting* dialog = nullptr;
        WaitUntil([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CDlgSorting*>(w); d && d->IsShownOnScreen())
                    dialog = d;
            return dialog != nullptr;
        }, "the sorting dialog");
        wxListCtrl* list = nullptr;
        for (wxWindow* child : dialog ? dialog->GetChildren() : wxWindowList())
            if (auto* l = dynamic_cast<wxListCtrl*>(child))
                list = l;
        if (!list || list->GetItemCount() < 3)
            return false;
        const long row = secondDown ? 1 : 2, to = secondDown ? 2 : 1;
        const wxString key = list->GetItemText(row);
        wxRect r;
        list->GetItemRect(row, r);
        wxUIActionSimulator sim;
        sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
        sim.MouseClick();
        const bool selected = WaitUntil(
            [&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == row; }, "the sort key selected");
        ClickCentre(dialog->FindWindow(secondDown ? CDlgSorting::ID_MOVE_DOWN : CDlgSorting::ID_MOVE_UP));
        const bool moved = WaitUntil([&] { return list->GetItemText(to) == key; }, "the sort key moved");
        ClickCentre(dialog->FindWindow(wxID_CANCEL));
        const bool closed = WaitUntil([&] { return !dialog->IsShown(); }, "the sorting dialog closed");
        return selected && moved && closed;
    }

    // The sequence numbers of the lines in a tab's visible rows, from its search.
    std::vector<int32_t> VisibleLines(CSearchResults* tab)
    {
        wxGrid* grid = tab->GetGrid();
        const int first = std::max(0, grid->GetFirstFullyVisibleRow());
        const int rows = std::min(grid->GetNumberRows(), first + grid->GetGridWindow()->GetClientSize().y / 20);
        std::vector<int32_t> out;
        zsCorpusResult line;
        const CCorpusSearch* search = Corpus()->GetSearchByID(tab->GetSearchId());
        for (int row = first; row < rows && search && search->GetResult(size_t(row), line); ++row)
            out.push_back(line.nSequence);
        return out;
    }

    // Whether every word of the search's first lines, measured by the kept word images in the font the
    // tab's lines are drawn in (which lays a new word out once for its extent and its image),
    // measures as a device context measures it; every seventh is also drawn both ways and
    // compared. Words the images do not keep are measured by the device context and not counted.
    void WordsMeasuredAsTheToolkitMeasures(CSearchResults* tab)
    {
        const CCorpusSearch* search = Corpus()->GetSearchByID(tab->GetSearchId());
        wxFont font = tab->GetGrid()->GetDefaultCellFont();
        font.SetPointSize(int(std::lround(tab->GetDisplayOptions().dFontSize)));
        zcTextImages images;
        images.Reset(font);
        wxBitmap measuring(4, 4);
        wxMemoryDC measure(measuring);
        measure.SetFont(font);
        std::set<std::wstring> words;
        zsCorpusResult line;
        for (size_t row = 0; row < 4000 && search && search->GetResult(row, line); ++row)
            for (const std::wstring& text : {line.GetLeft(), line.GetMatch(), line.GetRight()})
                for (size_t at = 0; at < text.size();) {
                    const size_t end = std::min(text.find(L' ', at), text.size());
                    if (end > at)
                        words.insert(text.substr(at, end - at));
                    at = end + 1;
                }
        auto pixels = [&](const std::wstring& word, const wxSize& size, bool kept) {
            wxBitmap bitmap(size.x + 2 * size.y, 3 * size.y);
            {
                wxMemoryDC dc(bitmap);
                dc.SetFont(font);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
                dc.SetTextForeground(wxColour(120, 30, 60));
                if (!kept || !images.Draw(dc, word, size, dc.GetTextForeground(), size.y, size.y))
                    dc.DrawText(word, size.y, size.y);
            }
            const wxImage image = bitmap.ConvertToImage();
            return std::vector<unsigned char>(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
        };
        size_t measured = 0, drawn = 0;
        std::string first;
        for (const std::wstring& word : words) {
            const wxSize laidOut = images.Measure(word);
            if (laidOut == wxDefaultSize)
                continue;
            const wxSize size = measure.GetTextExtent(word);
            bool same = laidOut == size;
            if (same && measured % 7 == 0) {
                same = pixels(word, size, true) == pixels(word, size, false);
                ++drawn;
            }
            ++measured;
            if (!same && first.empty())
                first = wxString(word).utf8_string();
        }
        Check(measured > 1000 && first.empty(),
              "the words of the lines laid out once measure and draw as the toolkit measures and draws them (" +
                  std::to_string(measured) + " measured, " + std::to_string(drawn) + " drawn of " +
                  std::to_string(words.size()) + ")" + (first.empty() ? "" : ": not \"" + first + "\""));
    }

    // Whether the words of the visible lines, as the grid last painted them, take the room they
    // take in the table's font (the face and size the plain cells were given): the places
    // recorded for the words of both contexts are as wide as a device context in that font
    // measures them.
    void WordsInTheTableFont(CSearchResults* tab, const std::string& when)
    {
        wxGrid* grid = tab->GetGrid();
        const CCorpusSearch* search = Corpus()->GetSearchByID(tab->GetSearchId());
        const wxFont font = grid->GetDefaultCellFont();
        wxBitmap measuring(4, 4);
        wxMemoryDC measure(measuring);
        measure.SetFont(font);
        const int first = grid->GetFirstFullyVisibleRow();
        const int rows = std::min(grid->GetNumberRows(), std::max(0, first) + grid->GetGridWindow()->GetClientSize().y / 20);
        size_t compared = 0;
        std::string differs;
        auto measured = [&] {
            grid->ForceRefresh();
            grid->GetGridWindow()->Update();
            compared = 0;
            differs.clear();
            zsCorpusResult line;
            for (int row = std::max(0, first); row < rows && search && search->GetResult(size_t(row), line); ++row)
                for (const int col : {0, 2})
                    if (const std::vector<zsWordHitBox>* boxes = tab->GetGrid()->FindCellHitBoxes(line.nSequence, col))
                        for (const zsWordHitBox& box : *boxes) {
                            ++compared;
                            const int width = measure.GetTextExtent(box.sWord).x;
                            if (box.rect.width != width && differs.empty())
                                differs = "\"" + wxString(box.sWord).utf8_string() + "\" takes " +
                                          std::to_string(box.rect.width) + " pixels, " + std::to_string(width) +
                                          " in " + font.GetFaceName().utf8_string();
                        }
            return compared > 20 && differs.empty();
        };
        const bool same = WaitUntil(measured, "the lines painted " + when);
        Check(same, "the words of the visible lines take the room of the table's font " + when + " (" +
                        std::to_string(compared) + " words" + (differs.empty() ? ")" : "): " + differs));
    }

    // Whether the tab's lines, drawn as the grid draws them (from the words and lines it kept),
    // have the same pixels as the same lines drawn word by word by a grid that keeps nothing:
    // the first rows, each column, selected or not, drawn anew and again from what was kept.
    bool SameAsWordByWord(CSearchResults* tab, const std::string& when)
    {
        wxGrid* own = tab->GetGrid();
        if (!m_pPlain || m_pPlain->GetParent() != tab) {
            m_pPlain = new wxGrid(tab, wxID_ANY);
            m_pPlain->CreateGrid(1, 4);
            m_pPlain->Hide();
        }
        m_pPlain->SetDefaultCellTextColour(own->GetDefaultCellTextColour());
        const int rows = std::min(own->GetNumberRows(), 40);
        int differing = 0, compared = 0;
        std::string first;
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < rows; ++row)
                for (int col = 0; col < 4; ++col)
                    for (const bool selected : {false, true}) {
                        ++compared;
                        if (CellPixels(tab, row, col, selected) == CellPixels(tab, row, col, selected, m_pPlain))
                            continue;
                        if (differing++ == 0)
                            first = "row " + std::to_string(row) + " column " + std::to_string(col) +
                                    (selected ? " selected" : "") + (pass ? " (kept)" : "");
                    }
        Check(compared > 0 && differing == 0, "the lines drawn from what the grid kept equal the lines drawn word by word " +
                                                  when + ": " + std::to_string(differing) + " of " +
                                                  std::to_string(compared) + " cells differ " + first);
        return differing == 0;
    }

    void Run()
    {
        m_sShots = Env("ZD_SCENARIO_SHOTS");
        SetSettleRunsQueuedCalls(true);
        Check(Frame() && Corpus() && Corpus()->GetNumTexts() > 0, "the corpus file on the command line opened");
        if (Env("ZD_SCENARIO_PHASE") == "rtl")
            RightToLeft();
        else
            LeftToRight();
        Check(true, "the checks ran to their end");
        Frame()->Close(true);
    }

    // A corpus of mostly right-to-left texts: the collocates run from A3 to B3 and a line's first
    // word after the match stands at the right edge of the left column.
    void RightToLeft()
    {
        const std::string word = Env("ZD_SCENARIO_RTLWORD");
        PasteSearch(word);
        Check(WaitUntil([&] { return Pages() == 2 && Results(1); }, "a results tab"), "the search opened a tab");
        CSearchResults* tab = Results(1);
        Check(tab->IsRightToLeft(), "with right-to-left texts the majority the tab lays out right to left");
        const bool finished = WaitUntil(
            [&] { return tab->GetSearchState() == CSearchResults::StateFinished; }, "the search finished", 6000);
        Check(finished && tab->GetNumberRows() > 0,
              "the search finished with results (" + std::to_string(tab->GetNumberRows()) + ")");
        Check(WaitUntilProgressing([&] { return !tab->IsCountingCollocates(); },
                                   [&] { return tab->GetCollocateResultsTaken(); }, "the last collocates count"),
              "the collocates of the finished search are counted");
        wxGrid* colls = tab->GetCollocatesGrid();
        Check(colls->GetColLabelValue(0) == "A3" && colls->GetColLabelValue(6) == "A1" &&
                  colls->GetColLabelValue(9) == "B1" && colls->GetColLabelValue(16) == "B3",
              "the collocate labels run from A3 to B3");
        Check(colls->GetNumberRows() > 0 && colls->GetCellValue(0, 6).StartsWith(wxString(L"\u202E")),
              "collocates are shown behind the right-to-left override");
        zsCorpusResult first;
        Corpus()->GetSearchByID(tab->GetSearchId())->GetResult(0, first);
        const wxRect cell = tab->GetGrid()->CellToRect(0, 0);
        const std::vector<zsWordHitBox>* boxes = nullptr;
        WaitUntil([&] {
            tab->GetGrid()->ForceRefresh();
            tab->GetGrid()->GetGridWindow()->Update();
            boxes = tab->GetGrid()->FindCellHitBoxes(first.nSequence, 0);
            return boxes && !boxes->empty();
        }, "the first line painted");
        std::wstring after = first.GetRight();
        after = after.substr(0, after.find(L' ', after.find_first_not_of(L' ')));
        after.erase(0, after.find_first_not_of(L' '));
        Check(first.bRTL && boxes && !boxes->empty() && boxes->front().sWord == after &&
                  boxes->front().rect.GetRight() + 1 == cell.x + cell.width - 1,
              "the first word after the match is drawn first, at the right edge of the left column");
        SameAsWordByWord(tab, "right to left");
        tab->RunButton(L"ToggleNumbers");
        SameAsWordByWord(tab, "right to left with numbers");
        tab->RunButton(L"ToggleNumbers");
        ShotOfWindow(tab, m_sShots, "results-rtl");
    }

    void LeftToRight()
    {
        const int theCount = std::stoi(Env("ZD_SCENARIO_THE"));
        // Every match a result, so that the search runs long enough to be watched.
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
        const std::regex running(R"(the( \[\d+\])?( \d+\.\d%| \|\|)? \(Alt\+F2\))");

        TypeSearch("the#und");
        // The first search's pause is asked for as soon as its tab is there (a real click comes
        // too late: the search over the fixture takes well under a second).
        bool pausedAtOnce = false;
        Check(WaitUntil([&] {
            CSearchResults* first = Pages() == 3 ? Results(1) : nullptr;
            if (!first || !Results(2))
                return false;
            CCorpusSearch* search = Corpus()->GetSearchByID(first->GetSearchId());
            if (first->GetSearchState() == CSearchResults::StateRunning && search && !search->IsPaused()) {
                first->RunButton(L"PauseSearch");
                pausedAtOnce = true;
            }
            return true;
        }, "two results tabs"), "\"the#und\" and Enter opened two results tabs");
        CSearchResults* the = Results(1);
        Key(WXK_F2, wxMOD_ALT);
        Check(WaitUntil([&] { return Book()->GetSelection() == 1; }, "the first tab in front"), "Alt+F2 selects it");
        bool sawPercent = false, badCaption = false;
        std::string seen;
        if (pausedAtOnce) {
            Check(WaitUntil([&] { return Label(1).find(" ||") != std::string::npos; }, "the paused caption") &&
                      Book()->GetPageImage(1) == CSearchResults::StatePaused,
                  "the pause button pauses: the caption shows \" ||\" and the tab the paused image: " + Label(1));
            Settle(20);
            const int rows = the->GetNumberRows();
            Settle(20);
            Check(Corpus()->GetSearchByID(the->GetSearchId())->IsPaused() && the->GetNumberRows() == rows &&
                      the->GetSearchState() == CSearchResults::StateRunning,
                  "while paused no results are added, and bringing the tab to the front does not resume it");
            ShotOfWindow(Frame(), m_sShots, "results-paused");
            Click(the, L"PauseSearch");
            Check(WaitUntil([&] { return Label(1).find(" ||") == std::string::npos; }, "the caption without ||") &&
                      Book()->GetPageImage(1) != CSearchResults::StatePaused,
                  "a click on the pause button resumes: " + Label(1));
        } else {
            Check(false, "the search was still running when its tab appeared");
        }
        Check(WaitUntil([&] {
            const std::string label = Label(1);
            if (label.find('%') != std::string::npos)
                sawPercent = true;
            if (!std::regex_match(label, running)) {
                badCaption = true;
                seen = label;
            }
            return the->GetSearchState() == CSearchResults::StateFinished;
        }, "the search finished", 6000), "the search for \"the\" finishes");
        Check(!badCaption, "every caption seen had the query, the count and the progress: " + seen);
        if (sawPercent)
            Check(true, "while running the caption showed the percentage done");
        Check(the->GetNumberRows() == theCount && Label(1) == "the [" + std::to_string(theCount) + "] (Alt+F2)",
              "at the end \"the [N]\" with concordance.py's " + std::to_string(theCount) + " matches: " + Label(1) +
                  ", " + std::to_string(the->GetNumberRows()) + " rows");
        Check(!Enabled(the, L"PauseSearch") && Book()->GetPageImage(1) == CSearchResults::StateFinished,
              "the finished tab's pause button is disabled and its image says complete");

        // The collocates grid holds the ranked lists counted from the same search, once their
        // count (on a thread of its own) is in.
        Check(WaitUntilProgressing([&] { return !the->IsCountingCollocates(); },
                                   [&] { return the->GetCollocateResultsTaken(); }, "the last collocates count"),
              "the collocates of the finished search are counted");
        zcCollocates own;
        zUpdateCollocatesFromSearch(&own, Corpus()->GetSearchByID(the->GetSearchId()), 120, true);
        wxGrid* colls = the->GetCollocatesGrid();
        bool same = colls->GetNumberRows() == int(own.GetNumRows()) && own.GetNumRows() > 0;
        const int pairs[6][2] = {{-3, 0}, {-2, 3}, {-1, 6}, {1, 9}, {2, 12}, {3, 15}};
        for (const auto& [position, column] : pairs) {
            const auto& ranked = own.GetRanked(position);
            for (int row = 0; same && row < colls->GetNumberRows(); ++row) {
                const bool has = row < int(ranked.size());
                same = colls->GetCellValue(row, column).ToStdWstring() == (has ? ranked[row].m_sWord : L"") &&
                       colls->GetCellValue(row, column + 1).ToStdString() ==
                           (has ? std::to_string(ranked[row].m_nCount) : "");
            }
        }
        Check(same, "the collocates grid equals the ranked collocates of the search (" +
                        std::to_string(own.GetNumRows()) + " rows)");
        Check(colls->GetColLabelValue(0) == "B3" && colls->GetColLabelValue(16) == "A3",
              "left-to-right collocate labels run from B3 to A3");

        // A new sort order moves the lines while the row count stays: the grid repaints the rows
        // whose line changed, and the display shows every line in its new place.
        {
            std::vector<int32_t> order;
            {
                zcCorpusLocker lock(*Corpus());
                order = Corpus()->GetSortOrder();
            }
            // Lines from the middle of the list (its first ones, sorted anew, may hold only text
            // the toolkit draws itself, which the display comparison leaves out).
            wxGrid* grid = the->GetGrid();
            // Clicked on a match, which is no word to hover.
            const wxPoint match(grid->GetColSize(0) + grid->GetColSize(1) / 2, 10);
            FocusByClick(grid->GetGridWindow(), match);
            for (int i = 0; i < 20; ++i)
                Key(WXK_PAGEDOWN);
            Check(WaitUntil([&] { return grid->GetFirstFullyVisibleRow() > 100; }, "the grid scrolled down"),
                  "Page Down scrolls the lines");
            const std::vector<int32_t> before = VisibleLines(the);
            const bool moved = MoveSortKey(true);
            Check(moved && WaitUntil([&] { return VisibleLines(the) != before; }, "the lines re-sorted"),
                  "moving the second sort key down in Tools > Sorting re-sorts the visible lines");
            Check(WaitUntil([&] { return Book()->GetSelection() == 1; }, "the results tab in front"),
                  "the results tab is in front after the sorting dialog");
            DisplayShowsLines(the, "after the sort order changed");
            const bool back = MoveSortKey(false);
            std::vector<int32_t> now;
            {
                zcCorpusLocker lock(*Corpus());
                now = Corpus()->GetSortOrder();
            }
            Check(back && now == order && WaitUntil([&] { return VisibleLines(the) == before; }, "the lines sorted back"),
                  "moving the key back up restores the order and the lines");
            DisplayShowsLines(the, "after the sort order came back");

            // The same re-sort with no dialog over the grid: nothing but the tab's own refresh of
            // the rows whose line changed repaints them, so a row left out keeps its old line.
            auto moveKey = [&](bool down) {
                {
                    zcCorpusLocker lock(*Corpus());
                    zMoveCorpusSortKey(Corpus()->GetSortOrder(), down ? 1 : 2, !down);
                }
                zResortCorpusSearches(*Corpus());
            };
            moveKey(true);
            Check(WaitUntil([&] { return VisibleLines(the) != before; }, "the lines re-sorted in place"),
                  "a new sort order given with no dialog re-sorts the visible lines");
            DisplayShowsLines(the, "after the sort order changed with nothing over the grid");
            moveKey(false);
            Check(WaitUntil([&] { return VisibleLines(the) == before; }, "the lines sorted back in place"),
                  "the sort order given back with no dialog restores the lines");
            DisplayShowsLines(the, "after the sort order came back with nothing over the grid");
            FocusByClick(grid->GetGridWindow(), match);
            Key(WXK_HOME, wxMOD_CONTROL);
            Check(WaitUntil([&] { return grid->GetFirstFullyVisibleRow() == 0; }, "the grid back at its top"),
                  "Ctrl+Home brings the first lines back");
        }

        // Colours off: the plain renderer and the four dependent buttons disabled; on again.
        Check(ColourRenderer(the), "the tab starts with the coloured renderer");
        DisplayShowsLines(the, "with colours");
        Click(the, L"ToggleColors");
        DisplayShowsLines(the, "after colours off");
        Check(!ColourRenderer(the) && !Enabled(the, L"ToggleBold") && !Enabled(the, L"ToggleNumbers") &&
                  !Enabled(the, L"ColorScheme") && !Enabled(the, L"MouseOver"),
              "colours off: plain text, bold, numbers, scheme and mouse-over disabled");
        ShotOfWindow(the, m_sShots, "results-plain");
        Click(the, L"ToggleColors");
        DisplayShowsLines(the, "after colours on again");
        Check(ColourRenderer(the) && Enabled(the, L"ToggleBold") && Enabled(the, L"ToggleNumbers") &&
                  Enabled(the, L"ColorScheme") && Enabled(the, L"MouseOver"),
              "colours on again: the coloured renderer and the four buttons back");

        // Scheme, bold and numbers each change what a line looks like.
        for (const std::wstring button : {L"ColorScheme", L"ToggleBold", L"ToggleNumbers"}) {
            const auto before0 = CellPixels(the, 0, 0), before2 = CellPixels(the, 0, 2);
            Click(the, button);
            const bool changed = CellPixels(the, 0, 0) != before0 || CellPixels(the, 0, 2) != before2;
            Check(changed, "the " + std::string(button.begin(), button.end()) + " button changes the drawing");
            DisplayShowsLines(the, "after " + std::string(button.begin(), button.end()));
            SameAsWordByWord(the, "after " + std::string(button.begin(), button.end()));
            ShotOfWindow(the, m_sShots, "results-" + wxString(button));
        }
        // A larger table font: the words kept at the old size are not drawn again.
        {
            const double size = zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", 10);
            // The comparisons are of kept words: a font whose kept words would differ keeps none
            // and is drawn directly, which would make them compare direct drawing with itself.
            auto drawnFromKept = [&](const std::string& when) {
                const size_t kept = the->GetGrid()->DrawnWords().words.KeptCount();
                Check(kept > 0, "the lines compared " + when + " were drawn from kept word images (" +
                                    std::to_string(kept) + " kept)");
            };
            SameAsWordByWord(the, "before a font change");
            drawnFromKept("before a font change");
            WordsMeasuredAsTheToolkitMeasures(the);
            zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", size + 3);
            SameAsWordByWord(the, "after the table font grew");
            drawnFromKept("after the table font grew");
            zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", size);
        }
        // Another table font face reaches the coloured lines as it reaches the plain ones.
        {
            const std::wstring face = zGetOptions()->GetString(L"/UserInterface/TableDefault", L"Font", L"Arial");
            WordsInTheTableFont(the, "in the table font " + wxString(face).utf8_string());
            zGetOptions()->SetString(L"/UserInterface/TableDefault", L"Font", L"DejaVu Serif");
            Check(the->GetGrid()->GetDefaultCellFont().GetFaceName() == "DejaVu Serif",
                  "the chosen table font face reaches the results grid");
            WordsInTheTableFont(the, "after the table font became DejaVu Serif");
            DisplayShowsLines(the, "after the table font became DejaVu Serif");
            SameAsWordByWord(the, "after the table font became DejaVu Serif");
            zGetOptions()->SetString(L"/UserInterface/TableDefault", L"Font", face);
        }
        // Kept word images on pages far too small for a screen of words: the older page's words
        // are forgotten as new ones come (several times in one paint), and the lines still look
        // as drawn word by word, on the display and in memory.
        {
            CSearchResultsGrid* grid = the->GetGrid();
            auto keptAfterRepaint = [&] {
                grid->ForgetDrawnCells();
                grid->ForceRefresh();
                grid->GetGridWindow()->Update();
                return grid->DrawnWords().words.KeptCount();
            };
            const size_t keptOnLargePages = keptAfterRepaint();
            grid->DrawnWords().words = zcTextImages(256, 48);
            const size_t keptOnSmallPages = keptAfterRepaint();
            DisplayShowsLines(the, "with the kept words on small pages");
            SameAsWordByWord(the, "with the kept words on small pages");
            Check(keptOnSmallPages > 0 && keptOnSmallPages * 4 < keptOnLargePages,
                  "small pages keep only the last words drawn (" + std::to_string(keptOnSmallPages) + " kept, " +
                      std::to_string(keptOnLargePages) + " on the usual pages)");
            grid->DrawnWords().words = zcTextImages();
            keptAfterRepaint();
        }
        // A size below the allowed ones is held to the smallest, for the coloured lines as for the
        // plain cells.
        {
            const double size = zGetOptions()->GetDouble(L"/UserInterface/TableDefault", L"FontSize", 10);
            zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", 2);
            Check(the->GetGrid()->GetDefaultCellFont().GetPointSize() == 3,
                  "a table font size of 2 points is held to 3 for the results grid (" +
                      std::to_string(the->GetGrid()->GetDefaultCellFont().GetPointSize()) + ")");
            WordsInTheTableFont(the, "after the table font size was set below the allowed sizes");
            zGetOptions()->SetDouble(L"/UserInterface/TableDefault", L"FontSize", size);
            WordsInTheTableFont(the, "after the table font size came back");
        }

        // The pointer over a word underlines it: the grid records it as the hovered word.
        zsCorpusResult first;
        Corpus()->GetSearchByID(the->GetSearchId())->GetResult(0, first);
        the->GetGrid()->MakeCellVisible(0, 2);
        const wxRect cell = the->GetGrid()->CellToRect(0, 2);
        const std::vector<zsWordHitBox>* boxes = nullptr;
        // The off-screen drawings above recorded places of their own; the real paint replaces them.
        WaitUntil([&] {
            the->GetGrid()->ForceRefresh();
            the->GetGrid()->GetGridWindow()->Update();
            boxes = the->GetGrid()->FindCellHitBoxes(first.nSequence, 2);
            return boxes && !boxes->empty() && cell.Contains(boxes->front().rect.GetPosition());
        }, "the first line painted");
        Check(boxes && !boxes->empty() && cell.Contains(boxes->front().rect.GetPosition()), "the first line's words after the match have their places recorded");
        if (boxes && !boxes->empty()) {
            const zsWordHitBox box = boxes->front();
            const wxPoint scrolled = the->GetGrid()->CalcScrolledPosition(box.rect.GetPosition());
            const wxPoint screen = the->GetGrid()->GetGridWindow()->ClientToScreen(
                scrolled + wxPoint(box.rect.width / 2, box.rect.height / 2));
            // The pointer enters the grid, then moves inside it onto the word.
            XdoMove(screen + wxPoint(-2, 0));
            XdoMove(screen);
            Check(WaitUntil([&] { return the->GetGrid()->GetHover().sWord == box.sWord; }, "the hovered word"),
                  "the pointer over the first word after the match makes it the hovered word");
            ShotOfWindow(the, m_sShots, "results-hover");
        }
        // Scrolled far down, only the cells on screen keep their words' places (the first line's
        // are gone), and the pointer over a word of a line shown now hovers that word in its row.
        {
            CSearchResultsGrid* grid = the->GetGrid();
            const int target = std::min(grid->GetNumberRows() - 1, 300);
            zsCorpusResult line;
            Corpus()->GetSearchByID(the->GetSearchId())->GetResult(size_t(target), line);
            grid->MakeCellVisible(target, 2);
            const std::vector<zsWordHitBox>* shown = nullptr;
            WaitUntil([&] {
                grid->GetGridWindow()->Update();
                shown = grid->FindCellHitBoxes(line.nSequence, 2);
                return shown && !shown->empty() && !grid->FindCellHitBoxes(first.nSequence, 2);
            }, "the lines far down painted");
            const size_t onScreen = size_t(4 * (grid->GetGridWindow()->GetClientSize().y / grid->GetDefaultRowSize() + 2));
            Check(shown && !shown->empty() && !grid->FindCellHitBoxes(first.nSequence, 2) &&
                      grid->HitBoxCells() <= onScreen,
                  "scrolled down, the places of the words drawn are kept for the cells on screen only (" +
                      std::to_string(grid->HitBoxCells()) + " cells, " + std::to_string(onScreen) + " at most)");
            if (shown && !shown->empty()) {
                const zsWordHitBox box = shown->size() > 1 ? (*shown)[1] : shown->front();
                const wxPoint screen = grid->GetGridWindow()->ClientToScreen(
                    grid->CalcScrolledPosition(box.rect.GetPosition()) + wxPoint(box.rect.width / 2, box.rect.height / 2));
                XdoMove(screen + wxPoint(-2, 0));
                XdoMove(screen);
                Check(WaitUntil([&] {
                    const zsHoverWord& hover = grid->GetHover();
                    return hover.sWord == box.sWord && hover.nRow == target && hover.nSequence == line.nSequence;
                }, "the hovered word far down"),
                      "after scrolling, the pointer over a word of a line shown makes it the hovered word of its row");
            }
        }

        // A tab opened next starts with this tab's toggles.
        const zsResultsDisplayOptions last = the->GetDisplayOptions();
        TypeSearch("und");
        Check(WaitUntil([&] { return Pages() == 4 && Results(3); }, "a third results tab"), "\"und\" opened a tab");
        CSearchResults* next = Results(3);
        const zsResultsDisplayOptions& started = next->GetDisplayOptions();
        Check(started.bBold == last.bBold && started.bNumbers == last.bNumbers &&
                  started.nColorScheme == last.nColorScheme && !started.bBold && started.bNumbers &&
                  started.nColorScheme == 1,
              "the next tab starts with the last tab's toggles (scheme 1, bold off, numbers on)");

        // Closing a tab whose search runs returns at once and the corpus lets go of its search.
        TypeSearch("die");
        Check(WaitUntil([&] { return Pages() == 5 && Results(4); }, "a fourth results tab"), "\"die\" opened a tab");
        const int id = Results(4)->GetSearchId();
        const auto start = std::chrono::steady_clock::now();
        const bool closed = MenuBarCommand(Frame(), ID_CORPUS_WINDOW_CLOSE);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The time is printed, not held to a bound: on a loaded machine any bound is a guess.
        std::fprintf(stderr, "INFO: closing a tab with a running search took %lld ms\n", static_cast<long long>(ms));
        Check(closed && Pages() == 4 && Corpus()->GetSearchByID(id) == nullptr,
              "closing the tab with its search running closes it and the corpus drops its search");
    }

    wxString m_sShots;
    wxGrid* m_pPlain = nullptr;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CResultsPanelScenarioApp)
