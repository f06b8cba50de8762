// The F6 corpus panel of a section window in the real editor under the virtual display. Two runs
// on one copy of the sample, chosen by ZD_CORPUS_SCENARIO (the work folder in ZD_CORPUS_WORK holds
// the texts and the expected figures corpuspanel.sh computed with the Python references):
// - "panel": the texts join the English section's corpus; F6 shows the panel; "house" typed and
//   Enter: rows arrive while the gauge and the pause button show, Pause and Resume, both gone at
//   the end, as many rows as the reference concordance; the sample step 3 empties the grid and
//   the next search holds every third match; two rows copied with Ctrl+C (read back by xclip);
//   auto-search ticked and another entry clicked searches its lemma; Ctrl+F7 on two rows adds
//   two usage examples to the selected sense; "Save wordlist" through the save dialog (answered
//   by the driver script); the F6 text command of the controller; the Arabic text marked
//   right-to-left shows mirrored cells (screenshot); File > Save;
// - "reopen": the saved file holds the two examples with their source.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/process.h>
#include <wx/spinctrl.h>
#include <wx/stream.h>
#include <wx/uiaction.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/lemmaquery.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchpanel_ui.h"
#include "Shared/corpus/searchtable_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

const std::string kWork = Env("ZD_CORPUS_WORK");

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

long Figure(const std::string& name)
{
    const std::string text = ReadAll(kWork + "/" + name);
    return text.empty() ? -1 : std::stol(text);
}

std::string U8(const std::wstring& w)
{
    return zToUTF8(w);
}

// Clicks the row of a list control.
void ClickListRow(wxListCtrl* list, long row)
{
    list->EnsureVisible(row);
    Settle();
    wxRect r;
    list->GetItemRect(row, r);
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    Settle(3);
    sim.MouseClick();
    Settle(20);
}

// The clipboard as another program (xclip) reads it; the event loop runs meanwhile, so this
// program can hand over what it owns.
class CXclip : public wxProcess
{
public:
    CXclip() : wxProcess(wxPROCESS_REDIRECT) {}
    void OnTerminate(int, int) override { m_bDone = true; }
    bool m_bDone = false;
};
std::string ClipboardByXclip()
{
    auto* p = new CXclip;  // left alive: the toolkit may still report to it
    if (wxExecute("xclip -o -selection clipboard", wxEXEC_ASYNC, p) <= 0)
        return "(xclip did not start)";
    std::string out;
    auto drain = [&] {
        wxInputStream* in = p->GetInputStream();
        while (in && in->CanRead()) {
            char buf[4096];
            in->Read(buf, sizeof buf);
            out.append(buf, in->LastRead());
        }
    };
    WaitUntil([&] {
        drain();
        return p->m_bDone;
    }, "xclip ended", 2000);
    drain();
    return out;
}

// Waits for the current search to end and the grid to show all its rows.
bool WaitSearchDone(CDlgCorpSearch* panel, const std::string& what)
{
    return WaitUntil([&] {
        CCorpusSearch* s = panel->GetLogic().GetCurrentSearch();
        return s && !s->IsRunning() && panel->GetTable()->GetSearch() == s &&
               panel->GetGrid()->GetNumberRows() == int(s->GetNumberRows()) && !panel->GetPauseButton()->IsShown();
    }, what, 6000);
}

void TypeQuery(CDlgCorpSearch* panel, const std::string& text)
{
    CTextCtrl* box = panel->GetSearchBox();
    box->SetValue("");
    FocusByClick(box, wxPoint(10, box->GetSize().y / 2));
    XdoType(text, 15, 10);
    Key(WXK_RETURN);
}

void SetSample(CDlgCorpSearch* panel, int value)
{
    wxSpinCtrl* spin = panel->GetSampleControl();
    spin->SetValue(value);
    wxSpinEvent e(wxEVT_SPINCTRL, spin->GetId());
    e.SetEventObject(spin);
    e.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(e);
    Settle();
}

void SelectTwoRows(wxGrid* grid)
{
    grid->ClearSelection();
    grid->SelectRow(0);
    grid->SelectRow(1, true);
    FocusByClick(grid, wxPoint(grid->GetRowLabelSize() + 20, grid->GetRowSize(0) / 2 + 1));
    // The click selected row 0 alone: both rows again, the focus staying in the grid.
    grid->SelectRow(0);
    grid->SelectRow(1, true);
    Settle();
}

void RunPanel(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CCorpus* corpus = s ? s->GetCorpus() : nullptr;
    CDlgCorpSearch* panel = s ? s->GetCorpusPanel() : nullptr;
    if (!Check(corpus && panel, "the section window has its corpus and its corpus panel"))
        return;
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
    zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
    Check(corpus->AddText(zFromUTF8(kWork + "/texts/house.txt"), L"house", L"", false, L"", L"utf-8") &&
              corpus->AddText(zFromUTF8(kWork + "/texts/arabic.txt"), L"arabic", L"", true, L"", L"utf-8"),
          "the English and the Arabic text joined the corpus");
    constexpr int kCopies = 40;
    for (int i = 1; i <= kCopies; ++i)
        corpus->AddText(zFromUTF8(kWork + "/texts/house-" + std::to_string(i) + ".txt"), L"house", L"", false, L"",
                        L"utf-8");

    // F6 brings the panel to the front.
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F6);
    Check(WaitUntil([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, "F6 shows the corpus panel"),
          "F6 shows the corpus panel");

    // A search typed: rows arrive while the gauge and the pause button show.
    const long houses = Figure("house.count") * (kCopies + 1);
    TypeQuery(panel, "house");
    Check(WaitUntil([&] { return panel->GetPauseButton()->IsShown() && panel->GetGrid()->GetNumberRows() > 0; },
                    "rows arrive while the pause button shows", 4000),
          "rows arrive while the gauge and the pause button show");
    Check(panel->FindWindowByName("gauge") && panel->FindWindowByName("gauge")->IsShown(), "the gauge shows meanwhile");
    const wxString pause = zTranslate("CORPUS_PAUSE"), resume = zTranslate("CORPUS_RESUME");
    ClickCentre(panel->GetPauseButton());
    CCorpusSearch* search = panel->GetLogic().GetCurrentSearch();
    Check(panel->GetPauseButton()->GetLabel() == resume && search && search->IsPaused(),
          "Pause pauses the search and the button offers Resume");
    ClickCentre(panel->GetPauseButton());
    Check(panel->GetPauseButton()->GetLabel() == pause && search && !search->IsPaused(),
          "Resume resumes it and the label comes back");
    WaitSearchDone(panel, "the search ends");
    Check(!panel->GetPauseButton()->IsShown() && !panel->FindWindowByName("gauge")->IsShown(),
          "gauge and pause button are hidden at the end");
    Check(houses > 0 && panel->GetGrid()->GetNumberRows() == houses,
          "the grid holds as many rows as the reference concordance: " +
              std::to_string(panel->GetGrid()->GetNumberRows()) + " of " + std::to_string(houses));

    // Sampling: the grid empties; the next search holds every third match.
    SetSample(panel, 3);
    Check(panel->GetGrid()->GetNumberRows() == 0 && corpus->GetNumSearches() == 0,
          "a new sample step empties the grid and clears the searches");
    TypeQuery(panel, "house");
    WaitSearchDone(panel, "the sampled search ends");
    Check(panel->GetGrid()->GetNumberRows() == houses / 3,
          "the sampled search holds every third match: " + std::to_string(panel->GetGrid()->GetNumberRows()));
    // The copies leave the corpus again: the later steps read the English text under its name
    // and the word list counts the two texts.
    SetSample(panel, 1);
    while (corpus->GetNumTexts() > 2)
        corpus->RemoveTextByIndex(int(corpus->GetNumTexts()) - 1);
    TypeQuery(panel, "house");
    WaitSearchDone(panel, "the search ends again");

    // Ctrl+C on two rows: the copy text on the clipboard, as another program reads it.
    wxGrid* grid = panel->GetGrid();
    SelectTwoRows(grid);
    Check(zGetSelectedGridRows(grid) == (std::vector<size_t>{0, 1}), "two rows are selected");
    std::wstring expected = L"\n";
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 4; ++c)
            expected += grid->GetCellValue(row, c).ToStdWstring() + (c < 3 ? L"\t" : L"\n");
    Key('C', wxMOD_CONTROL);
    const std::string clip = ClipboardByXclip();
    Check(clip == U8(expected), "Ctrl+C: xclip reads a line feed and the two rows' tab-separated cells: [" +
                                    clip.substr(0, 200) + "]");

    // Auto-search: a click on another entry searches its lemma.
    auto* english = static_cast<zcLanguage*>(s->GetSectionNode());
    ClickCentre(panel->FindWindow(19061));
    Check(panel->GetAutoSearch(), "the auto-search box is ticked");
    wxListCtrl* list = s->GetEntryList();
    const long row = list->GetItemCount() > 3 ? 3 : 0;
    ClickListRow(list, row);
    zcEntry* clicked = s->GetSelectedEntry();
    const std::wstring lemma = clicked && clicked->GetLemmaSign() ? clicked->GetLemmaSign() : L"";
    Check(WaitUntil([&] {
        CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
        return cur && !lemma.empty() && cur->GetQuery() == zMakeCorpusLemmaQuery(lemma);
    }, "the clicked entry's lemma is searched"),
          "a click on another entry searches its lemma: " + U8(lemma));
    ClickCentre(panel->FindWindow(19061));
    Check(!panel->GetAutoSearch(), "auto-search is off again");

    // Ctrl+F7 on two rows: two usage examples of the selected sense, with their source.
    std::vector<zcEntry*> birds = english->FindEntries(L"bird");
    zcEntry* bird = birds.empty() ? nullptr : birds[0];
    zcNode* sense = bird ? bird->GetNthChildOfElementType(ELEMID_SENSE, 0) : nullptr;
    if (Check(sense != nullptr, "bird has a sense")) {
        s->SetSelectedEntry(bird, true);
        Settle();
        Check(s->GetEntries()->SetNodeSelection(bird, sense, 0, false, true) && s->GetSelectedNode() == sense,
              "the sense of bird is the selected node");
        TypeQuery(panel, "house");
        WaitSearchDone(panel, "the search for the examples ends");
        const int before = sense->GetNumChildrenOfElementType(ELEMID_EXAMPLE);
        std::vector<std::wstring> sentences;
        for (size_t r = 0; r < 2; ++r) {
            zsCorpusResult result;
            if (panel->GetLogic().GetCurrentSearch()->GetResult(r, result))
                sentences.push_back(zGetCorpusResultSentence(result));
        }
        SelectTwoRows(grid);
        Key(WXK_F7, wxMOD_CONTROL);
        Settle(10);
        zcNode* first = sense->GetNthChildOfElementType(ELEMID_EXAMPLE, before);
        zcNode* second = sense->GetNthChildOfElementType(ELEMID_EXAMPLE, before + 1);
        Check(sentences.size() == 2 && first && second && first->GetAttributeSByID(1) == sentences[0] &&
                  second->GetAttributeSByID(1) == sentences[1],
              "Ctrl+F7 added the two rows' sentences as usage examples");
        Check(first && second && std::wstring(first->GetAttributeSByID(3)) == L"house" &&
                  std::wstring(second->GetAttributeSByID(3)) == L"house",
              "each with its text's file name as the source");
        Check(bird->HasChanged() && g_pDoc->IsDirty(), "the entry and the document are marked changed");
        std::ofstream(kWork + "/state") << bird->GetID() << "\n"
                                        << U8(sentences.size() > 0 ? sentences[0] : L"") << "\n"
                                        << U8(sentences.size() > 1 ? sentences[1] : L"") << "\n"
                                        << before << "\n";
    }

    // "Save wordlist": counted, then saved where the save dialog is told.
    const std::string listPath = kWork + "/Wordlist.txt";
    std::ofstream(kWork + "/answer") << listPath << "\n"
                                     << wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_str() << "\nctrl+a\n";
    zApp()->SetNoUserInteraction(false);
    panel->SaveWordlist();
    zApp()->SetNoUserInteraction(true);
    Check(SettleUntil([&] { return !ReadAll(listPath).empty(); }), "the word list was written where the dialog was told");

    // The F6 text command: the corpus tab to the front and the text searched.
    s->GetNotebook()->SetSelection(0);
    Settle();
    zGetController()->DoF6Search(L"bird");
    Check(s->GetNotebook()->GetCurrentPage() == panel && panel->GetLogic().GetCurrentSearch() &&
              panel->GetLogic().GetCurrentSearch()->GetQuery() == L"bird",
          "the F6 text command brings the corpus tab to the front and searches its text");

    // The Arabic text, marked right-to-left: its lines are mirrored.
    const std::string arabicWord = ReadAll(kWork + "/arabic.word");
    // Put into the box as a paste would (the key simulator remaps a spare key for each letter
    // outside the keyboard's layout, which a busy display may read before the remap lands).
    {
        CTextCtrl* box = panel->GetSearchBox();
        box->SetValue(wxString::FromUTF8(arabicWord));
        FocusByClick(box, wxPoint(10, box->GetSize().y / 2));
        Key(WXK_RETURN);
    }
    Check(SettleUntil([&] {
        CCorpusSearch* cur = panel->GetLogic().GetCurrentSearch();
        return cur && cur->GetQuery() == wxString::FromUTF8(arabicWord).ToStdWstring();
    }), "Return in the box searched the Arabic word");
    WaitSearchDone(panel, "the Arabic search ends");
    bool mirrored = grid->GetNumberRows() > 0;
    for (int r = 0; r < grid->GetNumberRows() && r < 20; ++r) {
        zsCorpusResult result;
        panel->GetLogic().GetCurrentSearch()->GetResult(size_t(r), result);
        mirrored = mirrored && result.bRTL && grid->GetCellValue(r, 0).ToStdWstring() == L"\u202E" + result.GetRight() &&
                   grid->GetCellValue(r, 1).ToStdWstring() == L"\u202E" + result.GetMatch() &&
                   grid->GetCellValue(r, 2).ToStdWstring() == L"\u202E" + result.GetLeft();
    }
    Check(mirrored, "the Arabic lines of " + arabicWord + " show mirrored: " + std::to_string(grid->GetNumberRows()) +
                        " rows");
    ShotOfWindow(frame, wxString::FromUTF8(kWork), "corpuspanel-arabic.png");

    MenuCommand(frame, ID_FILE_SAVE);
    Settle(10);
    Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save leaves the document clean");
}

void RunReopen()
{
    std::istringstream state(ReadAll(kWork + "/state"));
    std::string id, first, second, before;
    std::getline(state, id);
    std::getline(state, first);
    std::getline(state, second);
    std::getline(state, before);
    if (!Check(!id.empty() && !before.empty(), "the first run left its expectations"))
        return;
    auto* english = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* bird = english->FindEntryByID(static_cast<moID>(std::stoul(id)));
    zcNode* sense = bird ? bird->GetNthChildOfElementType(ELEMID_SENSE, 0) : nullptr;
    const int n = std::stoi(before);
    zcNode* a = sense ? sense->GetNthChildOfElementType(ELEMID_EXAMPLE, n) : nullptr;
    zcNode* b = sense ? sense->GetNthChildOfElementType(ELEMID_EXAMPLE, n + 1) : nullptr;
    Check(a && b && U8(a->GetAttributeSByID(1)) == first && U8(b->GetAttributeSByID(1)) == second &&
              std::wstring(a->GetAttributeSByID(3)) == L"house",
          "the reopened file holds both usage examples with their source");
}

class CCorpusPanelScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_CORPUS_SCENARIO");
        if (scenario == "panel")
            RunPanel(frame);
        else if (scenario == "reopen")
            RunReopen();
        else
            Check(false, "a known scenario was named");
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CCorpusPanelScenarioApp)
