/*
 * Applies the computed shares to a grid's columns from the left.
 */
#include "Shared/controls/gridcolumns_ui.h"

#include <wx/grid.h>

#include <algorithm>

#include "Shared/controls/gridcolumns.h"

void zSetGridColumnProportions(wxGrid* grid, int total, const std::vector<double>& weights)
{
    if (!grid)
        return;
    const std::vector<int> widths = zGridColumnShares(total, weights);
    // The shares are computed over all weights before this cut, so weights beyond the last column
    // still take their part of the total.
    const int n = std::min(int(widths.size()), grid->GetNumberCols());
    for (int c = 0; c < n; ++c)
        grid->SetColSize(c, widths[size_t(c)]);
}
