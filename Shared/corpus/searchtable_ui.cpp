#include "Shared/corpus/searchtable_ui.h"

#include <algorithm>
#include <set>

#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"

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
    m_pLeft->DecRef();
    m_pRight->DecRef();
    m_pCentre->DecRef();
}

void CCorpusSearchTable::SetSearch(CCorpusSearch* search)
{
    m_pSearch = search;
    SyncRows();
}

void CCorpusSearchTable::SyncRows()
{
    const int rows = GetNumberRows();
    wxGrid* grid = GetView();
    if (grid && rows != m_nShownRows) {
        if (rows > m_nShownRows) {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - m_nShownRows);
            grid->ProcessTableMessage(msg);
        } else {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, m_nShownRows - rows);
            grid->ProcessTableMessage(msg);
        }
    }
    m_nShownRows = rows;
    if (grid)
        grid->ForceRefresh();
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
    attr->IncRef();
    return attr;
}
