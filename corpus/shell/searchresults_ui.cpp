/*
 * Shows one search as a grid of lines above a grid of collocates, and follows it by polling: a
 * timer calls Refresh, which looks the search up by id, syncs the rows, moves state and caption
 * on, and starts or collects collocate counts. A finished count fills the lower grid on a later
 * tick. Toolbar buttons edit m_Display, to which the line renderer is given a pointer, so a
 * repaint shows the change. Menu commands arrive by id alone and act on the rows selected at that
 * moment or on the collocate stored by the last right-click.
 */
#include "corpus/shell/searchresults_ui.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cmath>

#include "Shared/controls/gridcolumns_ui.h"
#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchtable_ui.h"
#include "Shared/corpus/text.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/options/options.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpushost.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/gridfont_ui.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/views/resultslayout.h"
#include "corpus/views/resultsmenu.h"
#include "corpus/views/resultsmenu_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"

namespace {

constexpr int kTimerId = 6449;
constexpr int kGridId = 6474;
constexpr int kCopyId = 6451;
// About six refreshes a second; collocate counts are held back separately, by m_CollocatesWatch.
constexpr int kTimerPeriodMs = 167;
constexpr int kCollocateRows = 120;
constexpr int kRowHeight = 20;
constexpr const wchar_t* kTableGroup = L"/UserInterface/TableDefault";

wxString Tr(const char* key)
{
    return zTranslate(key);
}

// Takes the width of the arrow on a vertical scroll bar as the width of the bar itself.
int ScrollBarWidth()
{
    return wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X);
}

}  // namespace

CSearchResults::CSearchResults(CCorpus* corpus, wxWindow* parent, const std::wstring& query, int searchId)
    : CCorpusPanel(parent), m_pCorpus(corpus), m_sQuery(query), m_nSearchId(searchId),
      m_Display(zLastResultsDisplayOptions())
{
    SetToolName(query);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* bar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_FLAT | wxTB_TEXT | wxTB_HORIZONTAL | wxNO_BORDER);
    AddButton(bar, L"PauseSearch", Tr("RESULTSTAB_PAUSE"), Tr("RESULTSTAB_PAUSE_TIP"));
    AddButton(bar, L"ToggleColors", Tr(m_Display.bColors ? "RESULTSTAB_COLORS_OFF" : "RESULTSTAB_COLORS_ON"),
              Tr("RESULTSTAB_COLORS_TIP"));
    AddButton(bar, L"ColorScheme", Tr("RESULTSTAB_SCHEME"), Tr("RESULTSTAB_SCHEME_TIP"));
    AddButton(bar, L"ToggleBold", Tr("RESULTSTAB_BOLD"), Tr("RESULTSTAB_BOLD_TIP"));
    AddButton(bar, L"ToggleNumbers", Tr("RESULTSTAB_NUMBERS"), Tr("RESULTSTAB_NUMBERS_TIP"));
    AddButton(bar, L"MouseOver", Tr(m_Display.bMouseOver ? "RESULTSTAB_MOUSEOVER_OFF" : "RESULTSTAB_MOUSEOVER_ON"),
              Tr("RESULTSTAB_MOUSEOVER_TIP"));
    bar->Realize();
    sizer->Add(bar, 0, wxEXPAND | wxALL, 0);
    EnableColourButtons();

    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    m_pSplitter->SetMinimumPaneSize(20);

    // The direction is settled once, from the texts present when the tab opens; without a corpus
    // it stays left to right. The lock ends with this block, before the grids are built.
    if (m_pCorpus) {
        size_t rtl = 0, ltr = 0;
        zcCorpusLocker lock(*m_pCorpus);
        for (size_t i = 0; i < m_pCorpus->GetNumTexts(); ++i)
            if (const CText* text = m_pCorpus->GetText(i))
                ++(text->IsRTL() ? rtl : ltr);
        m_bRTL = zResultsRightToLeft(rtl, ltr);
    }

    m_pGrid = new CSearchResultsGrid(m_pSplitter, kGridId);
    m_pGrid->SetSearch(m_pCorpus, m_nSearchId);
    m_pTable = new CCorpusSearchTable;
    // The `true` hands the table to the grid, which deletes it, so m_pTable must not be deleted by
    // the panel.
    m_pGrid->SetTable(m_pTable, true, wxGrid::wxGridSelectRows);
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    m_pGrid->SetRowLabelSize(50);
    m_pGrid->SetColLabelSize(0);
    m_pGrid->Bind(wxEVT_SIZE, &CSearchResults::OnGridSize, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CSearchResults::OnRightClick, this);
    if (m_Display.bColors)
        InstallRenderer();

    m_pCollocatesGrid = new wxGrid(m_pSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    m_pCollocatesGrid->CreateGrid(0, zRESULTS_COLLOCATE_COLUMNS, wxGrid::wxGridSelectCells);
    m_pCollocatesGrid->SetRowLabelSize(50);
    m_pCollocatesGrid->EnableEditing(false);
    m_pCollocatesGrid->EnableDragRowSize(false);
    m_pCollocatesGrid->SetColMinimalAcceptableWidth(2);
    for (int col = 0; col < zRESULTS_COLLOCATE_COLUMNS; ++col)
        m_pCollocatesGrid->SetColLabelValue(col, zResultsCollocateLabel(col, m_bRTL));
    m_pCollocatesGrid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CSearchResults::OnRightClick, this);
    // Has to follow the creation of both grids, since it sets the font of each.
    ApplyTableFont();

    m_pSplitter->SplitHorizontally(m_pGrid, m_pCollocatesGrid);
    m_pSplitter->SetSashGravity(0.5);
    sizer->Add(m_pSplitter, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    zApplyControlTooltipsByName(m_ControlMap, m_mapTooltips);
    // A negative position counts from the bottom edge: in a splitter 700 pixels high the sash goes
    // to 500, leaving about 200 for the collocates.
    m_pSplitter->SetSashPosition(-200);

    wxAcceleratorEntry copy(wxACCEL_CTRL, 'C', kCopyId);
    SetAcceleratorTable(wxAcceleratorTable(1, &copy));
    static_assert(kCopyId == zID_RESULTS_LINE_FIRST + 1, "Ctrl+C is the menu's Copy With Tabs");
    // One handler serves the whole id range, and the accelerator's kCopyId falls inside it. A new
    // command needs an id between these two bounds to reach OnMenuCommand.
    Bind(wxEVT_MENU, &CSearchResults::OnMenuCommand, this, zID_RESULTS_LINE_FIRST, zID_COLLOCATE_PAIR_SEARCH);
    // The collocates menu's Cancel closes the menu and does nothing else.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {}, wxID_CANCEL);
    Bind(wxEVT_SIZE, &CSearchResults::OnPanelSize, this);

    // The callback captures `this`, so the destructor has to take it out of the options again; the
    // member keeps the pointer needed for that.
    m_pOptionListener = std::make_shared<std::function<void(const zcProperty&, const std::wstring&)>>(
        [this](const zcProperty& property, const std::wstring&) { OnOptionChanged(property); });
    zGetOptions()->AddChangeCallback(m_pOptionListener);

    UpdateTitle();
    m_Timer.SetOwner(this, kTimerId);
    Bind(wxEVT_TIMER, &CSearchResults::OnTimer, this, kTimerId);
    m_Timer.Start(kTimerPeriodMs);
    // Starts the one-second wait, so growing results trigger their first collocate count no
    // earlier than a second after the tab opens.
    m_CollocatesWatch.Start();
}

// Both the timer and the option callback would otherwise call into a destroyed panel. This does
// not rely on Done having run.
CSearchResults::~CSearchResults()
{
    m_Timer.Stop();
    zGetOptions()->RemoveChangeCallback(m_pOptionListener.get());
}

// `name` is the key shared by the control map, the tooltips and RunButton, so it must be the same
// string in all of them. The toolbar's text for the control is separate from the button's own
// label, and SetButtonLabel changes the latter alone.
void CSearchResults::AddButton(wxToolBar* bar, const std::wstring& name, const wxString& label,
                               const wxString& tooltip)
{
    auto* button = new wxButton(bar, wxID_ANY, label);
    button->Bind(wxEVT_BUTTON, &CSearchResults::OnButton, this);
    m_ControlMap.Add(name, button);
    m_mapTooltips[name] = tooltip.ToStdWstring();
    bar->AddControl(button, name == L"ToggleColors" ? Tr("RESULTSTAB_COLORS_TOOL") : label);
}

void CSearchResults::Done()
{
    moLog(L"[%ls]Done", m_sQuery.c_str());
    // Stopped before the table is detached, because a later tick would look the search up and
    // attach it again.
    m_Timer.Stop();
    m_pTable->SetSearch(nullptr);
    m_pGrid->ClearHover();
}

void CSearchResults::Activate()
{
    // The lookup keeps an id the corpus no longer holds from being made current.
    if (m_pCorpus && !m_bUserPaused && m_pCorpus->GetSearchByID(m_nSearchId))
        m_pCorpus->SetCurrentSearch(m_nSearchId);
}

int CSearchResults::GetNumberRows() const
{
    return m_pTable->GetNumberRows();
}

// The renderer gets the address of m_Display, not a copy, which is why bold, numbers, scheme and
// hover changes need no new renderer.
void CSearchResults::InstallRenderer()
{
    moLog("Create custom renderer");
    SetLineRenderer(new CSearchResultsRenderer(&m_Display, m_nSearchId, m_pCorpus));
}

// Takes over `renderer`. The grid releases what it is given in each of the two places, so the
// default gets a clone and the string type the original.
void CSearchResults::SetLineRenderer(wxGridCellRenderer* renderer)
{
    // The table's cells are strings: the grid draws them with the renderer of that type, so the
    // type's entry is replaced as well as the default.
    m_pGrid->SetDefaultRenderer(renderer->Clone());
    m_pGrid->RegisterDataType(wxGRID_VALUE_STRING, renderer, new wxGridCellTextEditor);
}

void CSearchResults::EnableColourButtons()
{
    for (const wchar_t* name : {L"ToggleBold", L"ToggleNumbers", L"ColorScheme", L"MouseOver"})
        if (wxWindow* button = m_ControlMap.Find(name))
            button->Enable(m_Display.bColors);
}

void CSearchResults::SetButtonLabel(const std::wstring& name, const wxString& label)
{
    if (wxWindow* button = m_ControlMap.Find(name))
        button->SetLabel(label);
}

// Maps the window id back to the button's name, so a click and a call by name run the same code.
void CSearchResults::OnButton(wxCommandEvent& event)
{
    for (const auto& [name, control] : m_ControlMap.GetAll())
        if (control->GetId() == event.GetId()) {
            RunButton(name);
            return;
        }
}

void CSearchResults::RunButton(const std::wstring& name)
{
    if (name == L"PauseSearch") {
        TogglePause();
        return;
    }
    if (name == L"ToggleBold") {
        m_Display.bBold = !m_Display.bBold;
    } else if (name == L"ToggleNumbers") {
        m_Display.bNumbers = !m_Display.bNumbers;
    } else if (name == L"ColorScheme") {
        // Switches between two schemes: 0 becomes 1, and 1 becomes 0.
        m_Display.nColorScheme = (m_Display.nColorScheme + 1) % 2;
    } else if (name == L"MouseOver") {
        m_Display.bMouseOver = !m_Display.bMouseOver;
        // The label names what the next click will do, so the OFF text is shown while the option
        // is on.
        SetButtonLabel(name, Tr(m_Display.bMouseOver ? "RESULTSTAB_MOUSEOVER_OFF" : "RESULTSTAB_MOUSEOVER_ON"));
    } else if (name == L"ToggleColors") {
        moLog("ToggleColors");
        m_Display.bColors = !m_Display.bColors;
        if (m_Display.bColors)
            InstallRenderer();
        else
            SetLineRenderer(new wxGridCellStringRenderer);
        SetButtonLabel(name, Tr(m_Display.bColors ? "RESULTSTAB_COLORS_OFF" : "RESULTSTAB_COLORS_ON"));
        EnableColourButtons();
    } else {
        return;
    }
    // Remembered for the next tab to be opened; tabs already open keep their own copy. The pause
    // button and unknown names have returned before this point.
    zLastResultsDisplayOptions() = m_Display;
    m_pGrid->ForceRefresh();
}

void CSearchResults::TogglePause()
{
    moLog("PauseSearch");
    CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    if (search) {
        // The worker's own state decides: one paused from elsewhere is resumed by the click.
        if (search->IsPaused()) {
            // Both flags change along with the worker, so the next Refresh finds m_bPaused up to
            // date and does not announce the same change twice.
            m_bUserPaused = false;
            m_bPaused = false;
            search->Start();
            SetButtonLabel(L"PauseSearch", Tr("RESULTSTAB_PAUSE"));
            UpdateTitle();
            sigSearchStateChanged.Emit(this, m_nState, StatePaused);
        } else {
            // Besides recording the pause, this flag stops Activate and Refresh from making the
            // search current again behind the user's back.
            m_bUserPaused = true;
            m_bPaused = true;
            search->Stop();
            SetButtonLabel(L"PauseSearch", Tr("RESULTSTAB_RESUME"));
            UpdateTitle();
            sigSearchStateChanged.Emit(this, StatePaused, m_nState);
        }
    }
    moLog("PauseSearch:Done");
}

// Reads the pause from the worker but the running state from m_nState, so m_nState must be updated
// before this is called. When the search is gone the caption is built from zeros.
void CSearchResults::UpdateTitle()
{
    CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    const int64_t results = search ? static_cast<int64_t>(search->GetNumberRows()) : 0;
    const bool paused = search && search->IsPaused();
    const int64_t done = search ? search->GetProgressPos() : 0;
    const int64_t total = search ? search->GetProgressMax() : 0;
    SetToolName(zResultsCaption(m_sQuery, results, m_nState == StateRunning, paused, done, total));
}

void CSearchResults::Refresh()
{
    // A signal handler or a warning that runs the event loop can let another tick in; that nested
    // call returns at once.
    if (m_bInTimer)
        return;
    CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    // Done before the early return below, so the table lets go of a search the corpus has dropped.
    if (m_pTable->GetSearch() != search) {
        m_pTable->SetSearch(search);
        if (!search)
            m_pGrid->ClearHover();
    }
    if (!search)
        return;
    // Set only once the search is known to exist. Each path from here must reach the reset at the
    // end, or the tab would stop refreshing for good.
    m_bInTimer = true;
    if (m_Recount.TakeResult(m_Collocates))
        FillCollocatesGrid();
    // The corpus logs and shows the warnings (once each), taking the search's change as well.
    const bool taken = m_pCorpus->GetCurrentSearch() == search && m_pCorpus->ProcessSearchMessages();
    // Three signs count as a change: the search's own flag, the same flag already taken by
    // ProcessSearchMessages, and a grid that lags behind the table, say 40 rows against 55.
    const bool changed =
        search->TakeResultsChanged() || taken || m_pTable->GetNumberRows() != m_pGrid->GetNumberRows();
    // Not frozen meanwhile: thawing a window repaints all of it, where the table repaints only
    // the rows whose line changed.
    if (changed)
        m_pTable->SyncRows();
    // A search waiting behind another tab's runs as soon as that one has finished.
    CCorpusSearch* current = m_pCorpus->GetCurrentSearch();
    // Takes over only from a search that has ended. A worker can be paused and still count as
    // running, so another tab's paused search keeps its place.
    if (search->IsRunning() && !m_bUserPaused && current && current != search && !current->IsRunning())
        m_pCorpus->SetCurrentSearch(m_nSearchId);

    // A pause counts only while the worker runs, so a finished search is not reported as paused.
    const bool paused = search->IsPaused() && search->IsRunning();
    if (paused != m_bPaused) {
        m_bPaused = paused;
        UpdateTitle();
        // Same argument order as TogglePause: with m_nState at 1, a pause sends (2, 1) and a
        // resume sends (1, 2).
        sigSearchStateChanged.Emit(this, paused ? StatePaused : m_nState, paused ? m_nState : StatePaused);
    }
    bool justFinished = false;
    if (m_nState == StateRunning) {
        if (search->IsRunning()) {
            UpdateTitle();
            sigSearchStateChanged.Emit(this, StateRunning, StateRunning);
        } else {
            moLog("SearchComplete");
            m_bPaused = false;
            m_bUserPaused = false;
            // Nothing sets the state back to running, so this branch is entered once per tab. The
            // state changes before UpdateTitle, which reads it.
            m_nState = StateFinished;
            UpdateTitle();
            sigSearchStateChanged.Emit(this, StateRunning, StateFinished);
            justFinished = true;
        }
    }
    if (justFinished) {
        if (wxWindow* pause = m_ControlMap.Find(L"PauseSearch"))
            pause->Disable();
        m_bRecountDue = true;  // the results added since the last count
    } else if (changed && m_nState == StateRunning && m_CollocatesWatch.GetTime() >= 1000 && !m_Recount.IsBusy()) {
        // Needs new results, a second since the last start and no count under way. A change
        // skipped here is made good by the count due at the end of the search.
        StartCollocates(search);
    }
    // A due count waits while another is busy: the flag stays set and the next tick tries again.
    // The one-second limit does not apply to it.
    if (m_bRecountDue && !m_Recount.IsBusy()) {
        m_bRecountDue = false;
        StartCollocates(search);
    }
    // The timer keeps running once the search has finished: a new sort order (the sorting
    // dialog) moves its lines at any time.
    m_bInTimer = false;
}

// Only raises the flag; Refresh does the starting. The timer has to run for that, and to collect
// the result afterwards.
void CSearchResults::UpdateCollocates()
{
    m_bRecountDue = true;
    if (!m_Timer.IsRunning())
        m_Timer.Start(kTimerPeriodMs);
}

// The watch restarts here, so the second is measured from start to start. The option is read for
// each count, so a changed setting takes effect with the next one.
void CSearchResults::StartCollocates(CCorpusSearch* search)
{
    m_CollocatesWatch.Start();
    const bool multiWord = zGetOptions()->GetBool(L"/Search", L"MultiWordCollocates", true);
    m_Recount.Start(search, kCollocateRows, multiWord);
}

// Rebuilds the grid from nothing. The row count is shared by six positions whose ranked lists may
// differ in length: with 120 rows and 40 words at position 3, that position's cells stay blank
// from row 40 on.
void CSearchResults::FillCollocatesGrid()
{
    const int rows = static_cast<int>(m_Collocates.GetNumRows());
    wxGrid* grid = m_pCollocatesGrid;
    grid->Freeze();
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(rows);
    for (int position : {-3, -2, -1, 1, 2, 3}) {
        const zsCollocatePlace place = zResultsCollocatePlace(position, m_bRTL);
        const std::vector<zsCollocate>& ranked = m_Collocates.GetRanked(position);
        for (int row = 0; row < rows && row < static_cast<int>(ranked.size()); ++row) {
            grid->SetCellValue(row, place.nWordColumn, zResultsCollocateText(ranked[size_t(row)].m_sWord, m_bRTL));
            grid->SetCellValue(row, place.nCountColumn,
                               wxString::Format("%llu", static_cast<unsigned long long>(ranked[size_t(row)].m_nCount)));
            if (place.bRightAligned)
                grid->SetCellAlignment(row, place.nWordColumn, wxALIGN_RIGHT, wxALIGN_CENTRE);
        }
    }
    grid->Thaw();
}

void CSearchResults::OnTimer(wxTimerEvent&)
{
    Refresh();
}

// Leaves out the row labels and the scroll bar, with a floor of 100. With labels of 50 and an
// arrow of 17, a width of 900 gives 833, while 120 would give 53 and is raised to 100.
void CSearchResults::SizeResultColumns(int width)
{
    zSetGridColumnProportions(m_pGrid, std::max(100, width - m_pGrid->GetRowLabelSize() - ScrollBarWidth()),
                              zResultsLineProportions());
}

void CSearchResults::OnGridSize(wxSizeEvent& event)
{
    SizeResultColumns(event.GetSize().GetWidth());
    // Passed on so that the grid still does its own layout for the new size.
    event.Skip();
}

void CSearchResults::OnPanelSize(wxSizeEvent& event)
{
    // The event is not skipped, so the sizer is run by hand. That resizes the upper grid, whose
    // columns follow in OnGridSize; the collocate columns are set below from the panel's width.
    Layout();
    zSetGridColumnProportions(m_pCollocatesGrid,
                              std::max(100, event.GetSize().GetWidth() - m_pCollocatesGrid->GetRowLabelSize() -
                                                ScrollBarWidth()),
                              zResultsCollocateProportions());
}

void CSearchResults::ApplyTableFont()
{
    const std::wstring face = zGetOptions()->GetString(kTableGroup, L"Font", L"Arial");
    const double size = zGetOptions()->GetDouble(kTableGroup, L"FontSize", 10);
    // The coloured lines are drawn at the size the plain cells were given.
    m_Display.dFontSize = zSetGridFontUnlimited(m_pGrid, face, size);
    zSetGridFontUnlimited(m_pCollocatesGrid, face, size);
    // Every line is as high as the renderer draws it.
    m_pGrid->SetDefaultRowSize(kRowHeight, true);
}

void CSearchResults::OnOptionChanged(const zcProperty& property)
{
    // The store keeps group paths without their leading "/".
    const std::wstring path = L"/" + property.GetPath();
    if (path == L"/Search" && property.GetName() == L"MultiWordCollocates") {
        UpdateCollocates();
    } else if (path == kTableGroup && (property.GetName() == L"Font" || property.GetName() == L"FontSize")) {
        wxBusyCursor busy;
        // Both values are read again, as the property tells only which one changed.
        const std::wstring face = zGetOptions()->GetString(kTableGroup, L"Font", L"Arial");
        const double size = zGetOptions()->GetDouble(kTableGroup, L"FontSize", 10);
        // Held to the allowed sizes once, for the plain cells and the coloured lines alike.
        m_Display.dFontSize = zSetGridFont(m_pGrid, face, size);
        zSetGridFont(m_pCollocatesGrid, face, size);
        m_pGrid->SetDefaultRowSize(kRowHeight, true);
    }
}

// Resolves row numbers to lines at the moment of the call. Rows can move while a search runs or is
// sorted, so the menu command calls this again instead of reusing the lines the menu was built
// from.
std::vector<zsConcordanceLine> CSearchResults::RetrieveResultsSelection()
{
    const CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    return zConcordanceLinesAtRows(search, zGetSelectedGridRows(m_pGrid));
}

void CSearchResults::OnRightClick(wxGridEvent& event)
{
    if (event.GetEventObject() == m_pCollocatesGrid) {
        OnRightClickCollocates(event.GetCol(), event.GetRow());
        return;
    }
    // Selects the clicked row only when nothing is selected; otherwise the menu acts on the
    // existing selection, even if the click was outside it.
    if (zGetSelectedGridRows(m_pGrid).empty() && event.GetRow() >= 0) {
        moLogN("<AutoSel");
        m_pGrid->SelectRow(event.GetRow());
        moLog(" />");
    }
    auto* helper = new zcMenuHelper;
    // The helper sees the panel's events first while the menu is open. The pop at the end removes
    // and deletes it, so no return may come between the two.
    PushEventHandler(helper);
    moLog("<Menu>");
    const std::vector<zsConcordanceLine> lines = RetrieveResultsSelection();
    // The first selected line alone decides the language for the whole menu.
    const std::wstring language = lines.empty() ? std::wstring() : zConcordanceLineLanguage(lines[0].sFile, m_pCorpus);
    const std::wstring hovered = m_Display.bMouseOver ? m_pGrid->GetHover().sWord : std::wstring();
    zPopupResultsLineMenu(m_pGrid, zResultsMenuTerms(lines, language, hovered), language, helper);
    PopEventHandler(true);
}

void CSearchResults::SelectCollocate(int column, int row)
{
    // Cleared first, so a click on a label or an empty cell leaves nothing chosen and the two
    // search commands do nothing.
    m_nCollocatePos = 0;
    m_sCollocate.clear();
    const int position = zCollocateColumnPosition(column, m_bRTL);
    if (position == 0 || row < 0)
        return;
    // Read from the counts, not from the cell, whose text has been through zResultsCollocateText.
    // The cast is sound because negative rows have returned above.
    const std::wstring word = m_Collocates.GetCollocate(unsigned(row), position);
    if (!word.empty()) {
        m_sCollocate = word;
        m_nCollocatePos = position;
    }
}

void CSearchResults::OnRightClickCollocates(int column, int row)
{
    // Must come before the popup: the preview uses the choice, and so does OnMenuCommand, which
    // receives just an id.
    SelectCollocate(column, row);
    zPopupCollocatesMenu(m_pGrid, m_sCollocate, zCollocatePairPreview(m_sCollocate, m_nCollocatePos, m_sQuery),
                         zGetOptions()->GetBool(L"/Search", L"MultiWordCollocates", true));
}

void CSearchResults::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id <= zID_RESULTS_LINE_LAST) {
        const std::vector<zsConcordanceLine> lines = RetrieveResultsSelection();
        // The host gets the offset within the range, so Ctrl+C, one above the first id, arrives as
        // command 1. Without a host the command is dropped.
        if (zcCorpusHost* host = zGetCorpusHost())
            host->DoSearchResultCommand(unsigned(id - zID_RESULTS_LINE_FIRST), lines);
    } else if (id == zID_RESULTS_SELECT_ALL) {
        m_pGrid->SelectAll();
    } else if (id == zID_RESULTS_SORTING) {
        if (!g_bConverterMode)
            g_sigToolCommand.Emit(ID_CORPUS_SORTING);
    } else if (id == zID_COLLOCATES_MULTIWORD) {
        zcOptions* options = zGetOptions();
        // Changes the option and no more; the callback registered in the constructor then has each
        // open tab recount.
        options->SetBool(L"/Search", L"MultiWordCollocates", !options->GetBool(L"/Search", L"MultiWordCollocates", true));
    } else if (id == zID_COLLOCATE_SEARCH) {
        zcDebugInfo scope("uiCMD_COLLOCATES_SEARCH");
        if (!m_sCollocate.empty())
            zRequestSearch(zCollocateQuery(m_sCollocate));
    } else if (id == zID_COLLOCATE_PAIR_SEARCH) {
        zcDebugInfo scope("uiCMD_COLLOCATE_SEARCH");
        // A pair query needs the word's position as well; SelectCollocate sets or clears the two
        // together.
        if (!m_sCollocate.empty() && m_nCollocatePos != 0)
            zRequestSearch(zCollocatePairQuery(m_sCollocate, m_nCollocatePos, m_sQuery));
    }
}
