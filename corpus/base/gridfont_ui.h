#pragma once
// The table font of the corpus program's grids.
#include <string>

class wxGrid;

/// Sizes the grid font is limited to when it changes.
inline constexpr double kGridFontSizeMin = 3;
inline constexpr double kGridFontSizeMax = 300;

/// Makes face at `size` points (rounded, limited to 3 to 300) the grid's cell and label font and
/// sizes its rows to the font's height; the grid is redrawn. Answers the size set, in points
/// (the same for a null grid, which is left alone), for whatever else draws in that font.
int zSetGridFont(wxGrid* grid, const std::wstring& face, double size);
/// As zSetGridFont with the size rounded (at least 1) but not limited (the first font of a new grid).
int zSetGridFontUnlimited(wxGrid* grid, const std::wstring& face, double size);
