#include "corpus/shell/searchresults_ui.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchtable_ui.h"

CSearchResults::CSearchResults(CCorpus* corpus, wxWindow* parent, const std::wstring& query, int searchId)
    : CCorpusPanel(parent), m_pCorpus(corpus), m_nSearchId(searchId)
{
    SetToolName(query);
    m_pGrid = new wxGrid(this, wxID_ANY);
    m_pTable = new CCorpusSearchTable;
    m_pGrid->SetTable(m_pTable, true, wxGrid::wxGridSelectRows);
    m_pGrid->EnableEditing(false);
    m_pGrid->SetRowLabelSize(0);
    m_pGrid->SetColLabelSize(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pGrid, 1, wxEXPAND);
    SetSizer(sizer);
    m_Timer.SetOwner(this);
    Bind(wxEVT_TIMER, &CSearchResults::OnTimer, this);
    m_Timer.Start(200);
}

CSearchResults::~CSearchResults()
{
    m_Timer.Stop();
}

void CSearchResults::Done()
{
    m_Timer.Stop();
    m_pTable->SetSearch(nullptr);
}

void CSearchResults::Activate()
{
    if (m_pCorpus && m_pCorpus->GetSearchByID(m_nSearchId))
        m_pCorpus->SetCurrentSearch(m_nSearchId);
}

int CSearchResults::GetNumberRows() const
{
    return m_pTable->GetNumberRows();
}

void CSearchResults::Refresh()
{
    CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    if (m_pTable->GetSearch() != search)
        m_pTable->SetSearch(search);
    if (!search)
        return;
    search->TakeResultsChanged();
    const int before = m_pGrid->GetNumberRows();
    if (m_pTable->GetNumberRows() != before)
        m_pTable->SyncRows();
    const bool grew = m_pGrid->GetNumberRows() > before;
    const bool paused = search->IsPaused() && search->IsRunning();
    if (paused != m_bPaused) {
        m_bPaused = paused;
        sigSearchStateChanged.Emit(this, paused ? m_nState : StatePaused, paused ? StatePaused : m_nState);
    }
    const int state = search->IsRunning() ? StateRunning : StateFinished;
    if (state != m_nState) {
        const int old = m_nState;
        m_nState = state;
        sigSearchStateChanged.Emit(this, old, state);
    } else if (state == StateRunning && grew) {
        sigSearchStateChanged.Emit(this, StateRunning, StateRunning);
    }
}

void CSearchResults::OnTimer(wxTimerEvent&)
{
    Refresh();
}
