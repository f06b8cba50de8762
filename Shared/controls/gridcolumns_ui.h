#pragma once
// Setting a grid's column widths by weights.
#include <vector>

class wxGrid;

/// Gives the grid's first columns (as many as there are weights and columns) the widths of
/// zGridColumnShares(total, weights). Nothing for a null grid.
void zSetGridColumnProportions(wxGrid* grid, int total, const std::vector<double>& weights);
