// The corpus configuration dialog in the real editor under the virtual display, opened by a click
// on Configure in the F6 tab. Two runs on one copy of the sample, chosen by ZD_CORPUS_SCENARIO
// (ZD_CORPUS_WORK holds the texts and the rows corpusconfigure.sh expects from a Python walk):
// - "configure": Add folder with the folder typed, every file type and Recursive ticked; the grid
//   lists the walk's rows; a deleted file's row drawn red (screenshot); Add file through the file
//   dialog (answered by the driver script); rows 1 and 3 removed by clicks; a right-to-left cell
//   clicked twice and once more; Encrypt selected with a typed password; a ".zecrypt" added with a
//   wrong password; on the sort page a key moved up and another down; after closing, the panel's
//   lines (written for the driver's Python sort) and File > Save;
// - "reopen": texts, flags and order came back, the encrypted texts read; a search shown in the
//   panel, two more keys moved (its lines written for the driver's Python sort); then Encrypt all
//   with a typed password and File > Save;
// - "encrypted": every readable text is read from its encrypted copy and "house" finds what the
//   first run found; the right-to-left flag clicked twice changes nothing, once marks the
//   document changed;
// - "documents": a folder of pages, a PDF and office files added; a search while they convert, the
//   same search again once the conversions ended (its matches per text written for the driver's
//   comparison with the reference over the converted copies).
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/configuredialog_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchpanel_ui.h"
#include "Shared/dialogs/selectdir_ui.h"
#include "Shared/options/options.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

const std::string kWork = Env("ZD_CORPUS_WORK");
const std::string kPassword = "Kl\xC3\xBC" "fte-Geheim 7";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string U8(const wxString& w)
{
    return std::string(w.utf8_str());
}

std::string Rows(wxGrid* grid)
{
    std::string rows;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        rows += U8(grid->GetCellValue(r, 0)) + "\t" + U8(grid->GetCellValue(r, 1)) + "\n";
    return rows;
}

// A real click on a row label, with Ctrl held for adding to the selection.
void ClickRowLabel(wxGrid* grid, int row, bool ctrl)
{
    wxWindow* labels = grid->GetGridRowLabelWindow();
    const wxRect cell = grid->CellToRect(row, 0);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(0, cell.y + cell.height / 2, &x, &y);
    const wxPoint where = labels->ClientToScreen(wxPoint(labels->GetSize().x / 2, y));
    wxUIActionSimulator sim;
    // A click the display took only to focus the window is given again.
    for (int attempt = 0; attempt < 2 && !grid->IsInSelection(row, 0); ++attempt) {
        if (ctrl)
            sim.KeyDown(WXK_CONTROL);
        ClickAt(where);
        if (ctrl)
            sim.KeyUp(WXK_CONTROL);
        SettleUntil([&] { return grid->IsInSelection(row, 0); }, 100);
    }
}

void ClickCell(wxGrid* grid, int row, int col)
{
    const wxRect cell = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    ClickAt(grid->GetGridWindow()->ClientToScreen(wxPoint(x, y)));
}

// A step answering the password box: the password typed, then Return.
CStepDriver::Step AnswerPassword(const std::string& password)
{
    return [password] {
        auto* d = dynamic_cast<wxPasswordEntryDialog*>(TopModal());
        if (!d || !d->IsShownOnScreen())
            return false;
        wxTextCtrl* field = nullptr;
        for (wxWindow* w : d->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(w))
                field = t;
        if (!field)
            return false;
        TypeOver(field, password);
        if (U8(field->GetValue()) != password)
            return false;
        Key(WXK_RETURN);
        return true;
    };
}

// Types query into the panel's box, presses Return and waits until its search ended and the grid
// shows every row; the search, or null.
CCorpusSearch* SearchInPanel(CDlgCorpSearch* panel, const std::string& query, int rounds = 6000)
{
    CTextCtrl* box = panel->GetSearchBox();
    box->SetValue("");
    FocusByClick(box, wxPoint(10, box->GetSize().y / 2));
    XdoType(query, 15, 10);
    Key(WXK_RETURN);
    WaitUntil([&] {
        CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
        return cur && !cur->IsRunning() && zToUTF8(cur->GetQuery()) == query &&
               panel->GetGrid()->GetNumberRows() == int(cur->GetNumberRows());
    }, "the search of " + query + " ends", rounds);
    return panel->GetLogic().GetCurrentSearch();
}

// Opens the configuration dialog by a click on Configure and runs steps in it.
void RunDialog(CDlgCorpSearch* panel, std::vector<CStepDriver::Step> steps, const std::string& what)
{
    CStepDriver driver(std::move(steps));
    ClickCentreNoWait(panel->FindWindow(19050));
    WaitUntil([&] { return driver.Finished() && !TopModal(); }, what, 6000);
}

CDlgCorpSearch* ShowPanel(CSection* s)
{
    CDlgCorpSearch* panel = s ? s->GetCorpusPanel() : nullptr;
    if (!panel)
        return nullptr;
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F6);
    Check(WaitUntil([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, "F6 shows the corpus panel"),
          "F6 shows the corpus panel");
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    return panel;
}

CDlgCorpConfigure* Dialog()
{
    return dynamic_cast<CDlgCorpConfigure*>(TopModal());
}

void RunConfigure(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CCorpus* corpus = s ? s->GetCorpus() : nullptr;
    CDlgCorpSearch* panel = s ? s->GetCorpusPanel() : nullptr;
    if (!Check(corpus && panel && corpus->GetNumTexts() == 0, "the section window has its empty corpus and panel"))
        return;
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F6);
    Check(WaitUntil([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, "F6 shows the corpus panel"),
          "F6 shows the corpus panel");
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    zApp()->SetNoUserInteraction(false);
    CMessageHook hook;
    hook.Register();

    const std::string texts = kWork + "/texts";
    const std::string expected = ReadAll(kWork + "/expected-rows.txt");
    std::vector<int32_t> newOrder;
    std::vector<CStepDriver::Step> steps;
    // The dialog opens on the sort page; the texts page to the front, then Add folder.
    steps.push_back(On<CDlgCorpConfigure>([](CDlgCorpConfigure* d) {
        Check(d->m_pNotebook->GetSelection() == 1, "the dialog opens on the sort page");
        d->m_pNotebook->SetSelection(0);
        Settle();
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ADD_MULTI));
        return true;
    }));
    steps.push_back(On<CDlgSelectDirectory>([&](CDlgSelectDirectory* d) {
        TypeOver(d->m_pPathCtrl, texts);
        if (!d->m_pOK->IsEnabled())
            return false;
        d->m_pFileTypeChoice->SetSelection(int(d->m_pFileTypeChoice->GetCount()) - 1);
        if (!d->m_pRecursiveCheck->GetValue())
            ClickCentre(d->m_pRecursiveCheck);
        Check(d->IsRecursive() && U8(d->GetFileTypeString()).find("(*.*)") != std::string::npos,
              "every file type chosen and Recursive ticked");
        ClickCentreNoWait(d->m_pOK);
        return true;
    }));
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        if (d->m_pTextsGrid->GetNumberRows() == 0)
            return false;
        std::ofstream(kWork + "/grid-rows.txt") << Rows(d->m_pTextsGrid);
        Check(Rows(d->m_pTextsGrid) == expected, "the grid lists the files of the Python walk, in its order");
        // Add file through the file dialog (answered from outside).
        std::ofstream(kWork + "/answer") << kWork << "/single/extra.txt\n";
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ADD_SINGLE));
        return true;
    }));
    int count = 0;
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        wxGrid* g = d->m_pTextsGrid;
        const int n = g->GetNumberRows();
        if (n == 0 || g->GetCellValue(n - 1, 0) != "extra.txt")
            return false;
        count = n;
        Check(corpus->GetNumTexts() == size_t(n), "Add file added extra.txt as the last row");
        // Row 1 and 3 removed by clicks; the file of row 4 deleted first, so the refilled grid
        // draws its row (then row 2) red.
        const wxString names[5] = {g->GetCellValue(0, 0), g->GetCellValue(1, 0), g->GetCellValue(2, 0),
                                   g->GetCellValue(3, 0), g->GetCellValue(4, 0)};
        std::filesystem::remove(zToFsPath(zGetFullPathFromAppPath(corpus->GetText(4)->GetFilename())));
        ClickRowLabel(g, 1, false);
        ClickRowLabel(g, 3, true);
        Check(d->GetSelectedRows() == (std::vector<int>{1, 3}), "rows 1 and 3 are selected by clicks");
        ClickCentre(d->FindWindow(CDlgCorpConfigure::ID_REMOVE));
        Check(g->GetNumberRows() == n - 2 && g->GetCellValue(0, 0) == names[0] && g->GetCellValue(1, 0) == names[2] &&
                  g->GetCellValue(2, 0) == names[4],
              "Remove leaves rows 0, 2 and 4 in front");
        Check(g->GetCellTextColour(2, 1) == *wxRED && g->GetCellTextColour(1, 1) != *wxRED,
              "the row of the deleted file is drawn red, the others not");
        ShotOfWindow(d, wxString::FromUTF8(kWork), "corpusconfigure-missing.png");
        // The right-to-left cell of row 2: twice leaves it, once more ticks it.
        g->MakeCellVisible(2, 2);
        Settle();
        ClickCell(g, 2, 2);
        ClickCell(g, 2, 2);
        Check(g->GetCellValue(2, 2) == "0" && !corpus->GetText(2)->IsRTL(), "two clicks leave the flag as it was");
        ClickCell(g, 2, 2);
        Check(g->GetCellValue(2, 2) == "1" && corpus->GetText(2)->IsRTL(), "a third click ticks the flag");
        // Encrypt selected: the rows of two generated texts (selected as the panel's check does;
        // selecting by clicks was shown above).
        g->ClearSelection();
        bool first = true;
        for (int r = 0; r < g->GetNumberRows(); ++r)
            if (g->GetCellValue(r, 0) == "two.txt" || g->GetCellValue(r, 0) == "three.txt") {
                g->SelectRow(r, !first);
                first = false;
            }
        Settle();
        Check(d->GetSelectedRows().size() == 2, "two.txt and three.txt are selected");
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ENCRYPT));
        return true;
    }));
    steps.push_back(AnswerPassword(kPassword));
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        wxGrid* g = d->m_pTextsGrid;
        int encrypted = 0;
        for (int r = 0; r < g->GetNumberRows(); ++r)
            encrypted += g->GetCellValue(r, 0).EndsWith(".zecrypt");
        if (encrypted < 2)
            return false;
        Check(encrypted == 2 && g->GetNumberRows() == count - 2, "Encrypt selected gives two .zecrypt rows instead");
        Check(std::filesystem::exists(kWork + "/texts/two.txt") && std::filesystem::exists(kWork + "/texts/sub/three.txt"),
              "the plain files stay where they were");
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("plain files stay"),
              "the message says the plain files stay");
        // A copy of the encrypted file added with a wrong password.
        std::filesystem::copy_file(kWork + "/texts/two.txt.zecrypt", kWork + "/single/copy.zecrypt");
        std::ofstream(kWork + "/answer") << kWork << "/single/copy.zecrypt\n";
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ADD_SINGLE));
        return true;
    }));
    steps.push_back(AnswerPassword("wrong password"));
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        if (hook.m_aMessages.empty() || !hook.m_aMessages.back().Trim().IsSameAs("Invalid Password"))
            return false;
        Check(d->m_pTextsGrid->GetNumberRows() == count - 2, "a wrong password shows Invalid Password and adds nothing");
        // The sort page: the key at index 3 up, the one at index 5 down.
        d->m_pNotebook->SetSelection(1);
        Settle();
        std::vector<int32_t> before = corpus->GetSortOrder();
        ClickRow(d->m_pSortList, 3);
        ClickCentre(d->FindWindow(CDlgCorpConfigure::ID_MOVE_UP));
        Check(d->m_pSortList->GetItemState(2, wxLIST_STATE_SELECTED) != 0, "the moved key stays selected at index 2");
        ClickRow(d->m_pSortList, 5);
        ClickCentre(d->FindWindow(CDlgCorpConfigure::ID_MOVE_DOWN));
        std::swap(before[2], before[3]);
        std::swap(before[5], before[6]);
        Check(corpus->GetSortOrder() == before, "the corpus's order has the two keys moved");
        newOrder = before;
        d->Close();
        return true;
    }));
    g_pDoc->ClearDirty();
    {
        CStepDriver driver(std::move(steps));
        ClickCentreNoWait(panel->FindWindow(19050));
        WaitUntil([&] { return driver.Finished() && !TopModal(); }, "the configuration dialog's steps", 6000);
    }
    zApp()->SetNoUserInteraction(true);
    Check(g_pDoc->IsDirty(), "the changed corpus marks the document changed");
    std::ofstream(kWork + "/password") << kPassword;
    {
        std::ofstream order(kWork + "/order.txt");
        for (int32_t k : newOrder)
            order << k << " ";
    }

    // A search in the panel: the lines in the new order, the encrypted texts searched too.
    CTextCtrl* box = panel->GetSearchBox();
    box->SetValue("");
    FocusByClick(box, wxPoint(10, box->GetSize().y / 2));
    XdoType("house", 15, 10);
    Key(WXK_RETURN);
    WaitUntil([&] {
        CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
        return cur && !cur->IsRunning() && panel->GetGrid()->GetNumberRows() == int(cur->GetNumberRows());
    }, "the search ends", 6000);
    CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
    std::ofstream rows(kWork + "/rows.tsv");
    size_t fromEncrypted = 0;
    for (size_t r = 0; cur && r < cur->GetNumberRows(); ++r) {
        zsCorpusResult result;
        if (!cur->GetResult(r, result))
            continue;
        fromEncrypted += result.GetSource().find(L".zecrypt") != std::wstring::npos;
        rows << zToUTF8(result.GetLeft()) << "\t" << zToUTF8(result.GetMatch()) << "\t" << zToUTF8(result.GetRight())
             << "\t" << zToUTF8(result.GetSource()) << "\n";
    }
    Check(fromEncrypted == 100, "the encrypted texts give their 100 matches: " + std::to_string(fromEncrypted));
    std::ofstream(kWork + "/state") << corpus->GetNumTexts() << "\n" << zToUTF8(corpus->GetText(1)->GetName()) << "\n";

    MenuCommand(frame, ID_FILE_SAVE);
    Settle(10);
    Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save leaves the document clean");
}

void RunReopen(CFrameWindow* frame)
{
    std::istringstream state(ReadAll(kWork + "/state"));
    std::string count, rtlName;
    std::getline(state, count);
    std::getline(state, rtlName);
    CCorpus* corpus = Section(0) ? Section(0)->GetCorpus() : nullptr;
    if (!Check(corpus && !count.empty(), "the reopened section has its corpus and the first run its state"))
        return;
    Check(corpus->GetNumTexts() == std::stoul(count), "the texts came back: " + std::to_string(corpus->GetNumTexts()));
    Check(corpus->GetText(1) && zToUTF8(corpus->GetText(1)->GetName()) == rtlName && corpus->GetText(1)->IsRTL(),
          "the right-to-left flag came back");
    std::istringstream order(ReadAll(kWork + "/order.txt"));
    std::vector<int32_t> expected;
    for (int k; order >> k;)
        expected.push_back(k);
    Check(corpus->GetSortOrder() == expected, "the sort order came back");
    size_t encrypted = 0;
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
        encrypted += corpus->GetText(i)->IsEncrypted() && !corpus->GetText(i)->GetPassword().empty();
    Check(encrypted == 2, "the encrypted texts read after reopening");

    // Encrypt all: every text not encrypted yet gets its copy; the text whose file was deleted stays
    // as it was.
    CDlgCorpSearch* panel = ShowPanel(Section(0));
    if (!Check(panel != nullptr, "the reopened section has its corpus panel"))
        return;
    size_t readable = 0;
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
        readable += std::filesystem::exists(zToFsPath(zGetFullPathFromAppPath(corpus->GetText(i)->GetFilename())));
    const size_t count0 = corpus->GetNumTexts();

    // A search shown in the panel, then two keys moved: when the dialog closes the panel's lines
    // follow the new order (written for the driver's Python sort).
    CCorpusSearch* shown = SearchInPanel(panel, "house");
    const size_t shownRows = shown ? shown->GetNumberRows() : 0;
    Check(shownRows >= 100, "the panel shows the search of house: " + std::to_string(shownRows) + " rows");
    std::vector<int32_t> resorted;
    zApp()->SetNoUserInteraction(false);
    {
        std::vector<CStepDriver::Step> sortSteps;
        sortSteps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
            d->m_pNotebook->SetSelection(1);
            Settle();
            std::vector<int32_t> order = corpus->GetSortOrder();
            ClickRow(d->m_pSortList, 1);
            ClickCentre(d->FindWindow(CDlgCorpConfigure::ID_MOVE_DOWN));
            ClickRow(d->m_pSortList, 7);
            ClickCentre(d->FindWindow(CDlgCorpConfigure::ID_MOVE_UP));
            std::swap(order[1], order[2]);
            std::swap(order[6], order[7]);
            Check(corpus->GetSortOrder() == order, "the key at index 1 moved down, the one at 7 up");
            resorted = order;
            d->Close();
            return true;
        }));
        RunDialog(panel, std::move(sortSteps), "the sort keys moved");
    }
    zApp()->SetNoUserInteraction(true);
    CCorpusSearch* after = panel->GetLogic().GetCurrentSearch();
    Check(after && after->GetNumberRows() == shownRows && !after->IsRunning() &&
              panel->GetGrid()->GetNumberRows() == int(shownRows),
          "after the dialog the panel shows the same search, every row");
    {
        std::ofstream rows(kWork + "/rows-resorted.tsv");
        for (size_t r = 0; after && r < after->GetNumberRows(); ++r) {
            zsCorpusResult result;
            if (after->GetResult(r, result))
                rows << zToUTF8(result.GetLeft()) << "\t" << zToUTF8(result.GetMatch()) << "\t"
                     << zToUTF8(result.GetRight()) << "\t" << zToUTF8(result.GetSource()) << "\n";
        }
        std::ofstream order(kWork + "/order-resorted.txt");
        for (int32_t k : resorted)
            order << k << " ";
    }

    zApp()->SetNoUserInteraction(false);
    CMessageHook hook;
    hook.Register();
    std::vector<CStepDriver::Step> steps;
    steps.push_back(On<CDlgCorpConfigure>([](CDlgCorpConfigure* d) {
        d->m_pNotebook->SetSelection(0);
        Settle();
        // extra.txt marked right to left first (its copy must keep the flag).
        wxGrid* g = d->m_pTextsGrid;
        for (int r = 0; r < g->GetNumberRows(); ++r)
            if (g->GetCellValue(r, 0) == "extra.txt") {
                g->MakeCellVisible(r, 2);
                Settle();
                ClickCell(g, r, 2);
                Check(g->GetCellValue(r, 2) == "1", "extra.txt is marked right to left");
            }
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ENCRYPT_ALL));
        return true;
    }));
    steps.push_back(AnswerPassword(kPassword));
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        if (hook.m_aMessages.empty() || !hook.m_aMessages.back().Contains("plain files stay"))
            return false;
        wxGrid* g = d->m_pTextsGrid;
        size_t rows = 0;
        for (int r = 0; r < g->GetNumberRows(); ++r)
            rows += g->GetCellValue(r, 0).EndsWith(".zecrypt");
        Check(rows == readable && size_t(g->GetNumberRows()) == count0,
              "Encrypt all gives a .zecrypt row for every readable text: " + std::to_string(rows) + " of " +
                  std::to_string(readable));
        Check(hook.m_aMessages.back().Contains("stay as they were"), "the message names the text that stayed");
        d->Close();
        return true;
    }));
    g_pDoc->ClearDirty();
    RunDialog(panel, std::move(steps), "Encrypt all's steps");
    zApp()->SetNoUserInteraction(true);
    Check(g_pDoc->IsDirty(), "Encrypt all marks the document changed");
    std::ofstream files(kWork + "/encrypted-files.txt");
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
        if (corpus->GetText(i)->IsEncrypted())
            files << zToUTF8(zGetFullPathFromAppPath(corpus->GetText(i)->GetFilename())) << "\n";
    files.close();
    MenuCommand(frame, ID_FILE_SAVE);
    Settle(10);
    Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save after Encrypt all leaves the document clean");
}

void RunEncrypted()
{
    CSection* s = Section(0);
    CCorpus* corpus = s ? s->GetCorpus() : nullptr;
    if (!Check(corpus != nullptr, "the section has its corpus"))
        return;
    size_t readable = 0, encrypted = 0;
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i) {
        const CText* t = corpus->GetText(i);
        if (!std::filesystem::exists(zToFsPath(zGetFullPathFromAppPath(t->GetFilename()))))
            continue;
        ++readable;
        encrypted += t->IsEncrypted() && !t->GetPassword().empty();
    }
    Check(readable > 5 && encrypted == readable,
          "every readable text comes back encrypted: " + std::to_string(encrypted) + " of " + std::to_string(readable));
    // extra.txt, marked right to left before Encrypt all, is read from its copy with the flag.
    bool rtlKept = false;
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
        if (corpus->GetText(i)->GetName() == L"extra.txt.zecrypt")
            rtlKept = corpus->GetText(i)->IsRTL();
    Check(rtlKept, "the right-to-left text keeps its flag through Encrypt all");
    CDlgCorpSearch* panel = ShowPanel(s);
    CCorpusSearch* cur = panel ? SearchInPanel(panel, "house") : nullptr;
    const std::string before = ReadAll(kWork + "/rows.tsv");
    const size_t expected = size_t(std::count(before.begin(), before.end(), '\n'));
    size_t fromEncrypted = 0;
    for (size_t r = 0; cur && r < cur->GetNumberRows(); ++r) {
        zsCorpusResult result;
        fromEncrypted += cur->GetResult(r, result) && result.GetSource().size() > 8 &&
                         result.GetSource().compare(result.GetSource().size() - 8, 8, L".zecrypt") == 0;
    }
    Check(cur && cur->GetNumberRows() == expected && fromEncrypted == expected,
          "the search finds in the encrypted copies what it found in the plain texts: " +
              std::to_string(fromEncrypted) + " of " + std::to_string(expected));

    // The right-to-left flag alone: clicked twice it is no change of the document, once it is.
    if (!panel)
        return;
    auto flagClicks = [&](int clicks, const std::string& what) {
        std::vector<CStepDriver::Step> steps;
        steps.push_back(On<CDlgCorpConfigure>([clicks](CDlgCorpConfigure* d) {
            d->m_pNotebook->SetSelection(0);
            Settle();
            wxGrid* g = d->m_pTextsGrid;
            g->MakeCellVisible(0, CCheckBoxGrid::zRTL_COLUMN);
            Settle();
            for (int i = 0; i < clicks; ++i)
                ClickCell(g, 0, CCheckBoxGrid::zRTL_COLUMN);
            d->Close();
            return true;
        }));
        RunDialog(panel, std::move(steps), what);
    };
    const bool rtl0 = corpus->GetText(0)->IsRTL();
    g_pDoc->ClearDirty();
    zApp()->SetNoUserInteraction(false);
    flagClicks(2, "the flag clicked twice");
    Check(corpus->GetText(0)->IsRTL() == rtl0 && !g_pDoc->IsDirty(),
          "the flag clicked twice is as it was and the document unchanged");
    flagClicks(1, "the flag clicked once");
    zApp()->SetNoUserInteraction(true);
    Check(corpus->GetText(0)->IsRTL() != rtl0 && g_pDoc->IsDirty(), "the flag clicked once marks the document changed");
    g_pDoc->ClearDirty();
}

void RunDocuments()
{
    CSection* s = Section(0);
    CCorpus* corpus = s ? s->GetCorpus() : nullptr;
    CDlgCorpSearch* panel = ShowPanel(s);
    if (!Check(corpus && panel && corpus->GetNumTexts() == 0, "the section window has its empty corpus and panel"))
        return;
    const std::string docs = kWork + "/docs";
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(docs))
        files += e.is_regular_file();
    zApp()->SetNoUserInteraction(false);
    CMessageHook hook;
    hook.Register();
    std::vector<CStepDriver::Step> steps;
    steps.push_back(On<CDlgCorpConfigure>([](CDlgCorpConfigure* d) {
        d->m_pNotebook->SetSelection(0);
        Settle();
        ClickCentreNoWait(d->FindWindow(CDlgCorpConfigure::ID_ADD_MULTI));
        return true;
    }));
    steps.push_back(On<CDlgSelectDirectory>([&](CDlgSelectDirectory* d) {
        TypeOver(d->m_pPathCtrl, docs);
        if (!d->m_pOK->IsEnabled())
            return false;
        d->m_pFileTypeChoice->SetSelection(int(d->m_pFileTypeChoice->GetCount()) - 1);
        if (!d->m_pRecursiveCheck->GetValue())
            ClickCentre(d->m_pRecursiveCheck);
        ClickCentreNoWait(d->m_pOK);
        return true;
    }));
    steps.push_back(On<CDlgCorpConfigure>([&](CDlgCorpConfigure* d) {
        if (d->m_pTextsGrid->GetNumberRows() == 0)
            return false;
        Check(size_t(d->m_pTextsGrid->GetNumberRows()) == files, "Add folder lists every document");
        d->Close();
        return true;
    }));
    RunDialog(panel, std::move(steps), "the documents added");
    zApp()->SetNoUserInteraction(true);

    // A search while the documents convert (the office converter takes seconds per file), then the
    // same query once every copy exists.
    CCorpusSearch* early = SearchInPanel(panel, "debian");
    std::fprintf(stderr, "INFO: %zu matches while converting\n", early ? early->GetNumberRows() : size_t(0));
    zcCorpusManager* manager = s->GetCorpusManager();
    auto converted = [&] {
        zcCorpusLocker lock(*corpus);
        for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
            if (corpus->GetText(i)->GetConvertedFilename().empty())
                return false;
        return true;
    };
    Check(manager && WaitUntil([&] { return manager->IsIdle() && converted(); }, "the documents converted", 60000),
          "every document got its plain-text copy");
    CCorpusSearch* cur = SearchInPanel(panel, "debian");
    std::map<std::wstring, size_t> perText;
    for (size_t r = 0; cur && r < cur->GetNumberRows(); ++r) {
        zsCorpusResult result;
        if (cur->GetResult(r, result))
            ++perText[result.GetSource()];
    }
    std::ofstream out(kWork + "/doc-counts.tsv");
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i) {
        const CText* t = corpus->GetText(i);
        out << zToUTF8(t->GetName()) << "\t" << zToUTF8(t->GetConvertedFilename()) << "\t" << perText[t->GetFilename()]
            << "\n";
    }
    out.close();
    Check(cur && cur->GetNumberRows() > 0, "the converted documents are searched");
}

class CCorpusConfigureScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_CORPUS_SCENARIO");
        if (scenario == "configure")
            RunConfigure(frame);
        else if (scenario == "reopen")
            RunReopen(frame);
        else if (scenario == "encrypted")
            RunEncrypted();
        else if (scenario == "documents")
            RunDocuments();
        else
            Check(false, "a known scenario was named");
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CCorpusConfigureScenarioApp)
