/*
 * Feeds a grid with the lines of a corpus search and keeps repainting small while results come in.
 * SyncRows compares the search's row count with m_nShownRows, tells the grid of the difference and
 * lets RefreshChangedRows compare the visible lines' sequence numbers with those kept from the
 * previous call. SetSearch drops those numbers first, since they belong to another search. Cell
 * text is fetched from the search on demand, and alignment comes from three attributes the table
 * shares among its columns.
 */
#include "Shared/corpus/searchtable_ui.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"

void CCorpusSearchGrid::TakeRowsMessage(wxGridTableMessage& message)
{
    // Inside a batch the grid only records the new row count; the scroll range follows here.
    ++m_batchCount;
    ProcessTableMessage(message);
    // Counted down by hand because EndBatch would also refresh the whole grid. Inside an outer
    // batch the count stays above zero, and the scroll range is left to the end of that batch.
    --m_batchCount;
    if (m_batchCount == 0)
        CalcDimensions();
}

CCorpusSearchTable::CCorpusSearchTable()
{
    m_pLeft = new wxGridCellAttr;
    m_pLeft->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_pRight = new wxGridCellAttr;
    m_pRight->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    m_pCentre = new wxGridCellAttr;
    m_pCentre->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
}

CCorpusSearchTable::~CCorpusSearchTable()
{
    // Attributes are reference counted: this gives up the table's own reference, and one still
    // held by the grid lives on.
    m_pLeft->DecRef();
    m_pRight->DecRef();
    m_pCentre->DecRef();
}

void CCorpusSearchTable::SetSearch(CCorpusSearch* search)
{
    // Set before SyncRows, which counts rows through it: going from 500 results to null gives 0
    // rows and a message deleting 500.
    m_pSearch = search;
    // Another search's lines in every row.
    m_aVisible.clear();
    SyncRows();
    if (wxGrid* grid = GetView())
        grid->ForceRefresh();
}

void CCorpusSearchTable::SyncRows()
{
    const int rows = GetNumberRows();
    const int shown = m_nShownRows;
    wxGrid* grid = GetView();
    auto* own = dynamic_cast<CCorpusSearchGrid*>(grid);
    if (grid && rows != m_nShownRows) {
        // From 100 to 120 rows, 20 are appended; from 100 to 80, 20 are deleted starting at row
        // 80. A result sorted into the middle is also reported as an append, and the sequence
        // numbers then show which rows moved.
        wxGridTableMessage msg = rows > m_nShownRows
                                     ? wxGridTableMessage(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - m_nShownRows)
                                     : wxGridTableMessage(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, m_nShownRows - rows);
        if (own)
            own->TakeRowsMessage(msg);
        else
            grid->ProcessTableMessage(msg);
    }
    m_nShownRows = rows;
    if (!grid)
        return;
    if (!own || rows < shown) {
        // Rows gone (the search cleared or restarted) move everything below them.
        m_aVisible.clear();
        // With firstNew equal to the row count no row counts as new; the call is made to refill
        // m_aVisible for the next comparison.
        RefreshChangedRows(*grid, rows);
        grid->ForceRefresh();
        return;
    }
    RefreshChangedRows(*grid, shown);
}

void CCorpusSearchTable::RefreshChangedRows(wxGrid& grid, int firstNew)
{
    wxWindow* window = grid.GetGridWindow();
    const int rows = m_nShownRows;
    const wxSize client = window->GetClientSize();
    if (!m_pSearch || rows == 0 || client.y <= 0) {
        m_aVisible.clear();
        return;
    }
    const int top = grid.CalcUnscrolledPosition(wxPoint(0, 0)).y;
    const int first = std::max(0, grid.YToRow(top, true));
    const int last = std::min(rows - 1, grid.YToRow(top + client.y - 1, true));
    std::vector<size_t> visible;
    for (int row = first; row <= last; ++row)
        visible.push_back(size_t(row));
    const std::vector<zsCorpusResult> lines = m_pSearch->GetResults(visible);
    std::vector<int32_t> sequences;
    sequences.reserve(lines.size());
    for (const zsCorpusResult& line : lines)
        sequences.push_back(line.nSequence);
    // Spans of changed rows, each repainted in one rectangle across the window.
    auto refresh = [&](int from, int to, wxWindow* target) {
        const wxRect upper = grid.CellToRect(from, 0), lower = grid.CellToRect(to, 0);
        const int y = grid.CalcScrolledPosition(wxPoint(0, upper.y)).y;
        target->RefreshRect(wxRect(0, y, target->GetClientSize().x, lower.GetBottom() + 1 - upper.y), false);
    };
    int spanFrom = -1;
    // Runs one row past the last, which counts as unchanged, so that a span reaching the bottom is
    // closed too: with rows 7 to 9 changed and last = 9, row 10 triggers refresh(7, 9).
    for (int row = first; row <= last + 1; ++row) {
        const size_t at = size_t(row - first);
        bool changed = false;
        if (row <= last) {
            // Wraps to a huge value for a row above m_nVisibleFirst; the test for that case comes
            // before any use of it as an index.
            const size_t was = size_t(row - m_nVisibleFirst);
            changed = at >= sequences.size() || row >= firstNew || row < m_nVisibleFirst || was >= m_aVisible.size() ||
                      m_aVisible[was] != sequences[at];
        }
        if (changed && spanFrom < 0)
            spanFrom = row;
        if (!changed && spanFrom >= 0) {
            refresh(spanFrom, row - 1, window);
            spanFrom = -1;
        }
    }
    if (firstNew <= last)
        refresh(std::max(first, firstNew), last, grid.GetGridRowLabelWindow());
    m_nVisibleFirst = first;
    m_aVisible = std::move(sequences);
}

int CCorpusSearchTable::GetNumberRows()
{
    if (!m_pSearch)
        return 0;
    return int(std::min<size_t>(m_pSearch->GetNumberRows(), size_t(INT32_MAX)));
}

int CCorpusSearchTable::GetNumberCols()
{
    return zCORPUS_GRID_COLUMNS;
}

wxString CCorpusSearchTable::GetValue(int row, int col)
{
    if (!m_pSearch || row < 0)
        return wxString();
    return wxString(zGetCorpusSearchCellText(*m_pSearch, size_t(row), col));
}

wxGridCellAttr* CCorpusSearchTable::GetAttr(int, int col, wxGridCellAttr::wxAttrKind)
{
    // The match centred between its contexts, each context aligned towards it.
    wxGridCellAttr* attr = col == 0 || col == 3 ? m_pRight : col == 1 ? m_pCentre : m_pLeft;
    // The grid releases the attribute it is given, so each call hands out a reference of its own.
    attr->IncRef();
    return attr;
}
