#pragma once
// The rows a user selected in a grid, however they were selected.
#include <cstddef>
#include <vector>

class wxGrid;

/// The rows selected in a grid (whole rows, blocks and single cells), ascending, each once; none
/// for a null grid.
std::vector<size_t> zGetSelectedGridRows(wxGrid* grid);
