/*
 * Applies one font to a grid's cells and labels and fits the row and column label heights to it.
 */
#include "corpus/base/gridfont_ui.h"

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>

int zSetGridFontUnlimited(wxGrid* grid, const std::wstring& face, double size)
{
    // A size of 0.4 rounds to 0 and is raised to 1.
    const int points = std::max(1, int(std::lround(size)));
    if (!grid)
        return points;
    const wxFont font(wxFontInfo(points).FaceName(face));
    grid->BeginBatch();
    grid->SetDefaultCellFont(font);
    grid->SetLabelFont(font);
    wxClientDC dc(grid);
    dc.SetFont(font);
    const int rowHeight = dc.GetCharHeight() + 6;
    // `true` resizes the existing rows too, not only those added later.
    grid->SetDefaultRowSize(rowHeight, true);
    grid->SetColLabelSize(rowHeight);
    grid->EndBatch();
    grid->ForceRefresh();
    return points;
}

int zSetGridFont(wxGrid* grid, const std::wstring& face, double size)
{
    return zSetGridFontUnlimited(grid, face, std::clamp(size, kGridFontSizeMin, kGridFontSizeMax));
}
