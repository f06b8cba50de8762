#pragma once
// A results tab: one corpus search shown in a concordance grid that follows it while it runs.
// The search is looked up by its id at every refresh, so a search the corpus dropped is never
// touched; the frame removes the tab when the corpus clears it. GUI thread only.
#include <wx/timer.h>

#include <memory>

#include "corpus/base/tool_ui.h"

class CCorpus;
class CCorpusSearchTable;
class wxGrid;

class CSearchResults : public CCorpusPanel
{
public:
    enum : int { StateRunning = 1, StatePaused = 2, StateFinished = 3 };

    /// Shows search `searchId` of `corpus` (not owned), named by its query.
    CSearchResults(CCorpus* corpus, wxWindow* parent, const std::wstring& query, int searchId);
    ~CSearchResults() override;

    std::wstring GetTypeName() const override { return L"CSearchResults"; }
    void Done() override;
    /// The tab came to the front: its search becomes the corpus's running one.
    void Activate() override;

    int GetSearchId() const { return m_nSearchId; }
    /// StateRunning while the search's worker runs, else StateFinished.
    int GetSearchState() const { return m_nState; }
    bool IsPaused() const { return m_bPaused; }
    /// Rows shown in the grid.
    int GetNumberRows() const;
    wxGrid* GetGrid() const { return m_pGrid; }

    /// Follows the search: new rows, state and pause changes (run by the timer every 200 ms).
    void Refresh();

    /// (panel, a, b): (1, 1) while results grow, (old state, 3) when the search ended,
    /// (state, 2) when it was paused and (2, state) when it was resumed.
    zcSignal<CSearchResults*, int, int> sigSearchStateChanged;

private:
    void OnTimer(wxTimerEvent& event);

    CCorpus* m_pCorpus;
    int m_nSearchId;
    int m_nState = StateRunning;
    bool m_bPaused = false;
    wxGrid* m_pGrid = nullptr;
    CCorpusSearchTable* m_pTable = nullptr;  // owned by the grid
    wxTimer m_Timer;
};
