#pragma once
// A results tab: one corpus search shown as concordance lines that follow it while it runs, with
// a toolbar (pause, colours and their options) and the collocates of the results beneath; both
// grids have a context menu (resultsmenu_ui.h), the lines' commands going to the program's host.
// The search is looked up by its id at every refresh, so a search the corpus dropped is never
// touched; the frame removes the tab when the corpus clears it. GUI thread only.
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/controls/controlmap_ui.h"
#include "corpus/base/concordanceline.h"
#include "corpus/base/tool_ui.h"
#include "corpus/views/collocates.h"
#include "corpus/views/resultsgrid_ui.h"
#include "quendle/base/stopwatch.h"

class CCorpus;
class CCorpusSearch;
class CCorpusSearchTable;
class zcProperty;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;
class wxGridCellRenderer;
class wxSizeEvent;
class wxSplitterWindow;

class CSearchResults : public CCorpusPanel
{
public:
    enum : int { StateRunning = 1, StatePaused = 2, StateFinished = 3 };

    /// Shows search `searchId` of `corpus` (not owned), named by its query; starts with the display
    /// options the last tab used.
    CSearchResults(CCorpus* corpus, wxWindow* parent, const std::wstring& query, int searchId);
    ~CSearchResults() override;

    std::wstring GetTypeName() const override { return L"CSearchResults"; }
    void Done() override;
    /// The tab came to the front: its search becomes the corpus's running one, unless the user
    /// paused it here.
    void Activate() override;

    int GetSearchId() const { return m_nSearchId; }
    const std::wstring& GetQuery() const { return m_sQuery; }
    /// StateRunning while the search's worker runs, else StateFinished.
    int GetSearchState() const { return m_nState; }
    /// The search's worker is paused (by the pause button or another tab's search running).
    bool IsPaused() const { return m_bPaused; }
    /// Rows shown in the grid.
    int GetNumberRows() const;
    CSearchResultsGrid* GetGrid() const { return m_pGrid; }
    wxGrid* GetCollocatesGrid() const { return m_pCollocatesGrid; }
    const zcCollocates& GetCollocates() const { return m_Collocates; }
    const zsResultsDisplayOptions& GetDisplayOptions() const { return m_Display; }
    /// Collocates and the lines' mirroring laid out right to left (more such texts in the corpus).
    bool IsRightToLeft() const { return m_bRTL; }
    /// The toolbar button of that name ("PauseSearch", "ToggleColors", "ColorScheme", "ToggleBold",
    /// "ToggleNumbers", "MouseOver"); null for another.
    wxWindow* FindButton(const std::wstring& name) const { return m_ControlMap.Find(name); }
    /// Runs the toolbar button of that name as a click does.
    void RunButton(const std::wstring& name);

    /// Follows the search: new rows, state, pause and caption changes, the collocates at most once
    /// a second while results arrive and once at the end (run by the timer). The collocates are
    /// counted on a thread of their own and shown by the first tick after their count is done.
    void Refresh();
    /// Counts the collocates of every result anew (after a count that is running) and fills their
    /// grid when done; the timer runs until then.
    void UpdateCollocates();
    /// A count of the collocates is running or due: the grid does not show the latest yet.
    bool IsCountingCollocates() const { return m_bRecountDue || m_Recount.IsBusy(); }
    /// How many results the tab's collocate counts have taken in so far (see
    /// zcCollocatesRecount::GetResultsTaken).
    uint64_t GetCollocateResultsTaken() const { return m_Recount.GetResultsTaken(); }

    /// (panel, a, b): (1, 1) while results grow, (old state, 3) when the search ended,
    /// (state, 2) when it was paused and (2, state) when it was resumed.
    zcSignal<CSearchResults*, int, int> sigSearchStateChanged;

private:
    void AddButton(wxToolBar* bar, const std::wstring& name, const wxString& label, const wxString& tooltip);
    void OnButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnGridSize(wxSizeEvent& event);
    void OnPanelSize(wxSizeEvent& event);
    void OnOptionChanged(const zcProperty& property);
    void OnRightClick(wxGridEvent& event);
    void OnRightClickCollocates(int column, int row);
    void SelectCollocate(int column, int row);
    void OnMenuCommand(wxCommandEvent& event);
    /// The lines of the selected rows (none when nothing is selected).
    std::vector<zsConcordanceLine> RetrieveResultsSelection();
    void TogglePause();
    void InstallRenderer();
    void SetLineRenderer(wxGridCellRenderer* renderer);
    void EnableColourButtons();
    void SetButtonLabel(const std::wstring& name, const wxString& label);
    void UpdateTitle();
    void SizeResultColumns(int width);
    void ApplyTableFont();
    bool UserPausedWorker() const;
    void StartCollocates(CCorpusSearch* search);
    void FillCollocatesGrid();

    CCorpus* m_pCorpus;
    std::wstring m_sQuery;
    int m_nSearchId;
    int m_nState = StateRunning;
    bool m_bPaused = false;      // the worker is paused
    bool m_bUserPaused = false;  // by this tab's pause button
    bool m_bInTimer = false;
    bool m_bRTL = false;
    zsResultsDisplayOptions m_Display;
    CSearchResultsGrid* m_pGrid = nullptr;
    CCorpusSearchTable* m_pTable = nullptr;  // owned by the grid
    wxGrid* m_pCollocatesGrid = nullptr;
    wxSplitterWindow* m_pSplitter = nullptr;
    zcCollocates m_Collocates;
    zcCollocatesRecount m_Recount;
    bool m_bRecountDue = false;  // a count of every result, once the running one is in
    std::wstring m_sCollocate;  // the collocate the last right-click on the collocates chose
    int m_nCollocatePos = 0;    // and its word position
    zcStopWatch m_CollocatesWatch;
    zcUIControlMap m_ControlMap;
    std::map<std::wstring, std::wstring> m_mapTooltips;
    std::shared_ptr<std::function<void(const zcProperty&, const std::wstring&)>> m_pOptionListener;
    wxTimer m_Timer;
};
