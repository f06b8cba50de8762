#include "corpus/base/gridfont_ui.h"

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>

void zSetGridFontUnlimited(wxGrid* grid, const std::wstring& face, double size)
{
    if (!grid)
        return;
    const int points = std::max(1, int(std::lround(size)));
    const wxFont font(wxFontInfo(points).FaceName(face));
    grid->BeginBatch();
    grid->SetDefaultCellFont(font);
    grid->SetLabelFont(font);
    wxClientDC dc(grid);
    dc.SetFont(font);
    const int rowHeight = dc.GetCharHeight() + 6;
    grid->SetDefaultRowSize(rowHeight, true);
    grid->SetColLabelSize(rowHeight);
    grid->EndBatch();
    grid->ForceRefresh();
}

void zSetGridFont(wxGrid* grid, const std::wstring& face, double size)
{
    zSetGridFontUnlimited(grid, face, std::clamp(size, kGridFontSizeMin, kGridFontSizeMax));
}
