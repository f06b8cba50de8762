#pragma once
// The concordance grid's table: forwards rows and cells to a corpus search (resultcells.h), so the
// results are never copied into the grid; without a search it is empty. GUI thread only.
#include <wx/grid.h>

#include <vector>

#include "Shared/controls/gridselection_ui.h"

class CCorpusSearch;

class CCorpusSearchTable : public wxGridTableBase
{
public:
    CCorpusSearchTable();
    ~CCorpusSearchTable() override;

    /// The search shown (null: none); the grid is told of rows added or gone since the last call.
    void SetSearch(CCorpusSearch* search);
    CCorpusSearch* GetSearch() const { return m_pSearch; }
    /// Tells the grid of the rows the search now has (after its results changed).
    void SyncRows();

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override {}
    wxString GetColLabelValue(int col) override { return wxString(); }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

private:
    CCorpusSearch* m_pSearch = nullptr;
    int m_nShownRows = 0;
    wxGridCellAttr* m_pLeft;
    wxGridCellAttr* m_pRight;
    wxGridCellAttr* m_pCentre;
};

