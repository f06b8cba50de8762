/*
 * Builds the panel's controls and keeps them in step with a search that runs on its own thread.
 * User actions go to the logic object, which drives the corpus; results come back through a timer
 * tick, or through an idle event as soon as a search has ended, and the tick points the grid's
 * table at the current search. The table refers to a search it does not own, so it has to let go
 * before that search is deleted; the destroyed signal, Detach and the sample change see to that. A
 * busy flag keeps ticks from touching the grid while it is being reset.
 */
#include "Shared/corpus/searchpanel_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/wrapsizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>
#include <chrono>

#include <wx/wupdlock.h>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/corpus/configuredialog_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchtable_ui.h"
#include "Shared/corpus/wordlist.h"
#include "Shared/editing/editgate.h"
#include "quendle/model/document.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/text/clipboard.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"

namespace {
enum {
    ID_SEARCH_BUTTON = 19049,
    ID_CONFIGURE = 19050,
    ID_PAUSE = 19055,
    ID_SEARCH_BOX = 19060,
    ID_AUTOSEARCH = 19061,
    ID_SAMPLE = 19062,
    ID_CONVERT_EXAMPLES = 19063,
    ID_COPY_SELECTION = 19064,
    ID_SAVE_WORDLIST = 19065,
    ID_TIMER = 19066,
};
constexpr int kTimerMillis = 200;
constexpr int kRowLabelWidth = 40;
} // namespace

CDlgCorpSearch::CDlgCorpSearch(CCorpus* corpus, wxWindow* parent, zcDocument* doc, zcCorpusExampleTarget* target)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_Logic(corpus, doc),
      m_pCorpus(corpus), m_pDoc(doc), m_pTarget(target), m_Timer(this, ID_TIMER)
{
    // Accelerators arrive as menu events, which is why the two shortcuts are bound with wxEVT_MENU
    // although the panel has no menu.
    const wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, WXK_F7, ID_CONVERT_EXAMPLES},
                                       {wxACCEL_CTRL, int('C'), ID_COPY_SELECTION}};
    SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ConvertExamples(); }, ID_CONVERT_EXAMPLES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopySelection(); }, ID_COPY_SELECTION);
    Bind(wxEVT_TIMER, &CDlgCorpSearch::OnTimer, this, ID_TIMER);
    Bind(wxEVT_IDLE, &CDlgCorpSearch::OnIdle, this);
    // A search's thread wakes the GUI thread when it ends, which then shows it from OnIdle.
    zSetCorpusSearchEndedHook([] { wxWakeUpIdle(); });
    // The handler captures this, so the slot number is kept for the destructor to disconnect it.
    m_nDeletedSlot = g_SigCorpusSearchDestroyed.Connect([this](CCorpusSearch* s) { OnSearchPreDelete(s); });
    Init();
    // Started last, because a tick uses the gauge and the pause button that Init creates.
    m_Timer.Start(kTimerMillis);
}

CDlgCorpSearch::~CDlgCorpSearch()
{
    m_Timer.Stop();
    g_SigCorpusSearchDestroyed.Disconnect(m_nDeletedSlot);
    if (m_pTable)
        m_pTable->SetSearch(nullptr);
    // The grid is a child window and is destroyed by the base class, after the members. It has to
    // forget the table here, or it would still point at one that m_pTable has already deleted.
    if (m_pGrid)
        m_pGrid->SetTable(nullptr);
}

void CDlgCorpSearch::Detach()
{
    m_Timer.Stop();
    if (m_pTable)
        m_pTable->SetSearch(nullptr);
    // Idle events can still arrive after this. They run into a logic without a corpus, which
    // reports no progress and no changes, so the controls stay as they are.
    m_Logic = CCorpusPanelLogic(nullptr, nullptr);
    m_pCorpus = nullptr;
    m_pTarget = nullptr;
}

void CDlgCorpSearch::Init()
{
    // The row wraps: the tab is often narrower than its controls.
    auto* top = new wxWrapSizer(wxHORIZONTAL);
    // wxTE_PROCESS_ENTER is needed for the box to send the wxEVT_TEXT_ENTER that starts a search;
    // without it Enter would not reach OnSearch.
    m_pSearchBox = new CTextCtrl(this, ID_SEARCH_BOX, false, wxString(), nullptr, wxDefaultPosition, wxDefaultSize,
                                 false, false, nullptr, wxTE_PROCESS_ENTER);
    m_pSearchBox->SetMinSize(wxSize(160, -1));
    top->Add(m_pSearchBox, 0, wxALL, 1);
    auto* search = new wxButton(this, ID_SEARCH_BUTTON, zTranslate("CORPUS_SEARCH"));
    top->Add(search, 0, wxALL, 1);
    auto* configure = new wxButton(this, ID_CONFIGURE, zTranslate("CORPUS_CONFIGURE"));
    top->Add(configure, 0, wxALL, 1);
    m_pAutoSearch = new wxCheckBox(this, ID_AUTOSEARCH, zTranslate("CORPUS_AUTOSEARCH"));
    m_pAutoSearch->SetValue(m_Logic.GetAutoSearch());
    top->Add(m_pAutoSearch, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 1);
    // The control wraps at its ends: one step down from 1 gives 10000.
    m_pSample = new wxSpinCtrl(this, ID_SAMPLE, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                               wxSP_ARROW_KEYS | wxSP_WRAP, 1, 10000, zGetCorpusSampleStep(), "wxSpinCtrl");
    top->Add(m_pSample, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 2);
    top->Add(new wxStaticText(this, wxID_ANY, "Sample"), 0, wxALL | wxALIGN_CENTRE_VERTICAL, 1);
    auto* wordlist = new wxButton(this, ID_SAVE_WORDLIST, "Save wordlist");
    top->Add(wordlist, 0, wxALL, 1);
    zcUIControlMap controls;
    controls.Add(L"sample", m_pSample);
    zApplyControlTooltipsByName(controls, {{L"sample", L"Show only every Nth result"}});

    m_pGrid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(1000, 1000), wxWANTS_CHARS);
    m_pGrid->SetColLabelSize(0);
    m_pGrid->SetRowLabelSize(kRowLabelWidth);
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    // Skip passes the click on, so that the grid still selects the row after the focus has moved.
    m_pGrid->GetGridRowLabelWindow()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        e.Skip();
    });

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                           wxDefaultValidator, "gauge");
    bottom->Add(m_pGauge, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 1);
    m_pPause = new wxButton(this, ID_PAUSE, zTranslate("CORPUS_PAUSE"));
    bottom->Add(m_pPause, 0, wxALL, 1);
    // Both stay hidden until UpdateProgressInfo finds a search that has not reached its end.
    m_pGauge->Hide();
    m_pPause->Hide();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(m_pGrid, 1, wxEXPAND);
    sizer->Add(bottom, 0, wxEXPAND);
    SetSizer(sizer);

    m_pSearchBox->Bind(wxEVT_TEXT_ENTER, &CDlgCorpSearch::OnSearch, this);
    search->Bind(wxEVT_BUTTON, &CDlgCorpSearch::OnSearch, this);
    configure->Bind(wxEVT_BUTTON, &CDlgCorpSearch::OnConfigure, this);
    m_pAutoSearch->Bind(wxEVT_CHECKBOX, &CDlgCorpSearch::OnAutoSearch, this);
    m_pSample->Bind(wxEVT_SPINCTRL, &CDlgCorpSearch::OnSampleChanged, this);
    m_pPause->Bind(wxEVT_BUTTON, &CDlgCorpSearch::OnPause, this);
    wordlist->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveWordlist(); });
    CreateResultGrid();
}

void CDlgCorpSearch::CreateResultGrid()
{
    // The table is made once and stays with m_pTable; the false tells the grid not to delete it.
    // Later calls only empty it and set the column widths back to their initial values.
    if (!m_pTable) {
        m_pTable = std::make_unique<CCorpusSearchTable>();
        m_pGrid->SetTable(m_pTable.get(), false, wxGrid::wxGridSelectRows);
    }
    m_pTable->SetSearch(nullptr);
    // The columns share what is left beside the row labels and the vertical scroll bar: a grid
    // 1000 wide with a 17 pixel bar leaves 1000 - 40 - 17 = 943. During Init the sizer has not
    // laid out the panel yet, so ResizeColumns has to fit the widths later.
    const int width =
        m_pGrid->GetSize().GetWidth() - m_pGrid->GetRowLabelSize() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X);
    const auto widths = zCorpusInitialColumnWidths(width);
    for (int c = 0; c < zCORPUS_GRID_COLUMNS; ++c)
        m_pGrid->SetColSize(c, widths[size_t(c)]);
    m_pGrid->ForceRefresh();
}

int CDlgCorpSearch::GetSample() const
{
    return m_pSample ? std::max(1, m_pSample->GetValue()) : 1;
}

void CDlgCorpSearch::StartSearch(const std::wstring& text)
{
    // The grid is not switched here; OnTimerTick does it once the logic reports changed results.
    if (m_Logic.StartSearch(text, GetSample())) {
        m_pPause->SetLabel(zTranslate("CORPUS_PAUSE"));
        UpdateProgressInfo();
    }
}

void CDlgCorpSearch::OnSearch(wxCommandEvent&)
{
    std::wstring query = m_pSearchBox->GetLineText(0).ToStdWstring();
    StartSearch(query);
}

void CDlgCorpSearch::SetSearchQuery(const std::wstring& lemma, zcNode* entry)
{
    // When no search starts, for instance with automatic search off, the grid keeps showing the
    // earlier one.
    if (m_Logic.SetSearchQuery(lemma, entry, GetSample())) {
        ShowSelection();
        UpdateProgressInfo();
        m_pPause->SetLabel(zTranslate("CORPUS_PAUSE"));
    }
}

void CDlgCorpSearch::SetAutoSearch(bool on)
{
    // Setting a wxCheckBox from code sends no event, so OnAutoSearch does not run and the logic
    // has to be told directly.
    m_Logic.SetAutoSearch(on);
    if (m_pAutoSearch)
        m_pAutoSearch->SetValue(on);
}

void CDlgCorpSearch::OnAutoSearch(wxCommandEvent&)
{
    m_Logic.SetAutoSearch(m_pAutoSearch->GetValue());
}

void CDlgCorpSearch::ShowSelection()
{
    CCorpusSearch* search = m_Logic.GetCurrentSearch();
    if (!search || !m_pTable)
        return;
    // The widths stay: the table is the same, only its rows change.
    wxWindowUpdateLocker freeze(m_pGrid);
    m_pTable->SetSearch(search);
}

void CDlgCorpSearch::UpdateProgressInfo()
{
    const CCorpusPanelLogic::zsProgress p = m_Logic.GetProgress();
    // An unknown state is not the end of a search: the gauge keeps what it last showed instead of
    // flickering away.
    if (!p.bKnown)
        return;
    bool relayout = false;
    if (!p.bShow) {
        // The layout is redone only when the visibility of a control changes, not on each of the
        // five ticks a second.
        relayout = m_pGauge->IsShown() || m_pPause->IsShown();
        m_pGauge->Hide();
        m_pPause->Hide();
    } else {
        // The range is set before the value, because a wxGauge expects a value within its range.
        // At 300 of 1200 the gauge first grows from its initial 1000 to 1200 and then shows 300.
        if (m_pGauge->GetRange() != p.nMax)
            m_pGauge->SetRange(p.nMax);
        m_pGauge->SetValue(p.nPos);
        relayout = !m_pGauge->IsShown() || !m_pPause->IsShown();
        m_pGauge->Show();
        m_pPause->Show();
    }
    if (relayout)
        Layout();
}

void CDlgCorpSearch::OnTimer(wxTimerEvent&)
{
    OnTimerTick();
}

void CDlgCorpSearch::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // OnTimerTick stores the count it has seen, so one ended search causes one extra tick and not
    // one for each idle event.
    if (zCorpusSearchesEnded() != m_nEndedSeen)
        OnTimerTick();
}

void CDlgCorpSearch::OnTimerTick()
{
    const auto start = std::chrono::steady_clock::now();
    // Read before the results are looked at: a search that ends during the tick leaves the count
    // different from the stored one, and the next idle event looks again.
    m_nEndedSeen = zCorpusSearchesEnded();
    UpdateProgressInfo();
    // While the sample change resets the grid, a tick may update the progress but must not point
    // the table at a search that is about to be cleared.
    if (!m_bBusy) {
        m_Logic.ProcessIdle();
        if (m_Logic.TakeResultsChanged())
            ShowSelection();
    }
    const long micros = long(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    m_nLongestTickMicros = std::max(m_nLongestTickMicros, micros);
}

void CDlgCorpSearch::OnPause(wxCommandEvent&)
{
    const bool paused = m_Logic.TogglePause();
    // The label names what the next click will do, not the present state.
    m_pPause->SetLabel(zTranslate(paused ? "CORPUS_RESUME" : "CORPUS_PAUSE"));
}

void CDlgCorpSearch::OnSampleChanged(wxSpinEvent&)
{
    if (!m_pGrid || !m_pSample || !m_pCorpus)
        return;
    m_bBusy = true;
    // The table lets go of its search first, as ChangeSample then clears the cached searches. No
    // new search is started here; the step counts from the next one on.
    CreateResultGrid();
    m_Logic.ChangeSample(GetSample());
    m_pPause->SetLabel(zTranslate("CORPUS_PAUSE"));
    m_bBusy = false;
}

void CDlgCorpSearch::OnConfigure(wxCommandEvent&)
{
    if (!m_pCorpus || !m_pDoc || zIsEditGateClosed()) {
        zMessageBox(L"The corpus configuration is not available in this version", zTranslate("MESSAGETITLE_ERROR"),
                    wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The corpus is compared in its written form before and after the dialog, so changes are found
    // however the dialog was closed, and an unchanged corpus does not make the document dirty.
    const std::string before = m_pCorpus->BuildBlocks();
    {
        CDlgCorpConfigure dialog(this, m_pCorpus);
        dialog.ShowModal();
    }
    // The corpus goes back into the document; a change (a text, a flag, the order) is one the
    // user is asked about on close.
    if (m_pCorpus->BuildBlocks() != before) {
        m_pCorpus->WriteBlocks();
        m_pDoc->SetDirty();
    }
    if (m_pCorpus->GetCurrentSearch())
        m_pCorpus->StartCurrentSearch();
    else
        StartSearch(m_pSearchBox->GetLineText(0).ToStdWstring());
    m_pPause->SetLabel(zTranslate("CORPUS_PAUSE"));
    if (m_pGrid)
        m_pGrid->ForceRefresh();
}

void CDlgCorpSearch::OnSearchPreDelete(CCorpusSearch* search)
{
    moLog("CDlgCorpSearch::OnSearchPreDelete");
    // The signal reports any search that is destroyed, so the table is emptied only if it shows
    // this very one. It must happen now, while the pointer is still valid.
    if (m_pTable && m_pTable->GetSearch() == search)
        m_pTable->SetSearch(nullptr);
}

void CDlgCorpSearch::ResizeColumns()
{
    if (!m_pGrid)
        return;
    const int width =
        m_pGrid->GetSize().GetWidth() - m_pGrid->GetRowLabelSize() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X);
    // The present widths are the input, so proportions the user has set by dragging a column
    // survive the resize.
    std::array<int, zCORPUS_GRID_COLUMNS> current{};
    for (int c = 0; c < zCORPUS_GRID_COLUMNS; ++c)
        current[size_t(c)] = m_pGrid->GetColSize(c);
    const auto widths = zCorpusResizedColumnWidths(current, width);
    for (int c = 0; c < zCORPUS_GRID_COLUMNS; ++c)
        m_pGrid->SetColSize(c, widths[size_t(c)]);
    m_pGrid->ForceRefresh();
}

void CDlgCorpSearch::OnSelected()
{
    m_pSearchBox->SetFocus();
    m_pSearchBox->SelectAll();
}

void CDlgCorpSearch::CopySelection()
{
    const std::wstring text = m_Logic.GetCopyText(zGetSelectedGridRows(m_pGrid));
    // With no rows selected the clipboard keeps its content.
    if (!text.empty())
        zCopyTextToClipboard(text);
}

void CDlgCorpSearch::ConvertExamples()
{
    if (m_pTarget)
        m_Logic.ConvertToExamples(zGetSelectedGridRows(m_pGrid), *m_pTarget);
}

void CDlgCorpSearch::SaveWordlist()
{
    if (!m_pCorpus || m_pCorpus->GetNumTexts() == 0)
        return;
    zWordlist list;
    {
        zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), L"", 0);
        if (!zGenerateWordlist(m_pCorpus, list, 1, &progress))
            return;
    }
    const std::wstring filter = zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") +
                                L" (*.*)|*.*";
    const std::wstring path = zDlgFileSave(filter, L"", L"Wordlist.txt", zTranslate("DLG_FILE_SELECTOUTPUTFILE"), this);
    // An empty path means that no file was chosen, which is not an error.
    if (path.empty())
        return;
    if (!zSaveWordlist(list, path))
        zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}
