/*
 * Gathers row numbers from the grid's three separate records of a selection into one set, which
 * removes repeats and sorts them.
 */
#include "Shared/controls/gridselection_ui.h"

#include <wx/grid.h>

#include <algorithm>
#include <set>

std::vector<size_t> zGetSelectedGridRows(wxGrid* grid)
{
    std::set<size_t> rows;
    if (!grid)
        return {};
    for (int r : grid->GetSelectedRows())
        if (r >= 0)
            rows.insert(size_t(r));
    // Corners pair up by index, both rows included. A block over rows 2 to 4 and a single cell in
    // row 3 together give 2, 3, 4.
    const wxGridCellCoordsArray tops = grid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottoms = grid->GetSelectionBlockBottomRight();
    for (size_t i = 0; i < tops.size() && i < bottoms.size(); ++i)
        for (int r = std::max(0, tops[i].GetRow()); r <= bottoms[i].GetRow(); ++r)
            rows.insert(size_t(r));
    const wxGridCellCoordsArray cells = grid->GetSelectedCells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].GetRow() >= 0)
            rows.insert(size_t(cells[i].GetRow()));
    return std::vector<size_t>(rows.begin(), rows.end());
}
