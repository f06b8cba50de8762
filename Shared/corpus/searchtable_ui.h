#pragma once
// The concordance grid's table: forwards rows and cells to a corpus search (resultcells.h), so the
// results are never copied into the grid; without a search it is empty. GUI thread only.
#include <wx/grid.h>

#include <vector>

#include "Shared/controls/gridselection_ui.h"

class CCorpusSearch;

/// A grid that takes a table's rows added or gone without repainting all of itself (the toolkit
/// repaints every window of a grid at each such change): the table repaints what changed.
class CCorpusSearchGrid : public wxGrid
{
public:
    using wxGrid::wxGrid;
    /// Applies a table's message about its rows, with the scroll range updated and nothing
    /// marked for repainting.
    void TakeRowsMessage(wxGridTableMessage& message);
};

class CCorpusSearchTable : public wxGridTableBase
{
public:
    CCorpusSearchTable();
    ~CCorpusSearchTable() override;

    /// The search shown (null: none); the grid is told of rows added or gone since the last call
    /// and repainted whole.
    void SetSearch(CCorpusSearch* search);
    CCorpusSearch* GetSearch() const { return m_pSearch; }
    /// Tells the grid of the rows the search now has (after its results changed). A
    /// CCorpusSearchGrid then repaints only the visible rows whose line is not the one they held
    /// at the last call (a new result sorted in moves the rows below it), with the labels of
    /// rows that are new; another grid repaints whole.
    void SyncRows();

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override {}
    wxString GetColLabelValue(int col) override { return wxString(); }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

private:
    // Marks for repainting the visible rows whose line changed since the last call (or that were
    // not visible then); rows at or after `firstNew` are new, their labels too.
    void RefreshChangedRows(wxGrid& grid, int firstNew);

    CCorpusSearch* m_pSearch = nullptr;
    int m_nShownRows = 0;
    // The visible rows at the last call: the first one and the lines' sequence numbers from it.
    int m_nVisibleFirst = 0;
    std::vector<int32_t> m_aVisible;
    wxGridCellAttr* m_pLeft;
    wxGridCellAttr* m_pRight;
    wxGridCellAttr* m_pCentre;
};

