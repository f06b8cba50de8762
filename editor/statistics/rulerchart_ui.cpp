/*
 * Replays a chart's drawing steps in list order onto a white off-screen bitmap, so later steps
 * cover earlier ones, then saves the bitmap as a PNG under a new temporary name. Positions arrive
 * as finished pixel coordinates; only text is measured here, because its size depends on the font.
 * A failure at any stage gives an empty path.
 */
#include "editor/statistics/rulerchart_ui.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/font.h>
#include <wx/image.h>

#include "Shared/fonts/uiconfig.h"
#include "Shared/options/appoptions.h"
#include "editor/statistics/rulerpage.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{

wxColour Colour(const zsRulerColour& c)
{
    return wxColour(c.r, c.g, c.b);
}

wxFont ChartFont(int points, bool bold)
{
    // An empty face name in the UI configuration leaves the choice to the default font family.
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_DEFAULT);
    wxFontInfo info(points);
    info.Family(wxFONTFAMILY_DEFAULT).Style(wxFONTSTYLE_NORMAL).Bold(bold).Underlined(false);
    if (!item.sFont.empty())
        info.FaceName(item.sFont);
    return wxFont(info);
}

void Draw(wxDC& dc, const zsRulerDraw& step)
{
    switch (step.eKind) {
    case zsRulerDraw::Line:
        dc.SetPen(wxPen(Colour(step.pen)));
        dc.DrawLine(step.x, step.y, step.x2, step.y2);
        break;
    case zsRulerDraw::Rect:
        // Bars too low to show arrive with height 0 and are left out here.
        if (step.w <= 0 || step.h <= 0)
            break;
        dc.SetBrush(wxBrush(Colour(step.brush)));
        if (step.bFill) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(step.x, step.y, step.w, step.h);
        } else {
            dc.SetPen(wxPen(Colour(step.pen)));
            dc.DrawRectangle(step.x, step.y, step.w, step.h);
        }
        break;
    case zsRulerDraw::Text: {
        dc.SetFont(ChartFont(step.nPoints, step.bBold));
        dc.SetTextForeground(Colour(step.pen));
        const wxString text(step.sText);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(text, &w, &h);
        int x = step.x;
        // Text 30 pixels wide at x = 100 starts at 85 when centred (1) and at 70 when
        // right-aligned (2).
        if (step.nAlign == 1)
            x -= w / 2;
        else if (step.nAlign == 2)
            x -= w;
        const int y = step.bMiddle ? step.y - h / 2 : step.y;
        dc.DrawText(text, x, y);
        break;
    }
    }
}

}  // namespace

std::wstring zWriteRulerChartPicture(const zsRulerChart& chart)
{
    if (chart.nWidth <= 0 || chart.nHeight <= 0)
        return {};
    wxBitmap bitmap(chart.nWidth, chart.nHeight, 24);
    if (!bitmap.IsOk())
        return {};
    {
        wxMemoryDC dc(bitmap);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(0, 0, chart.nWidth, chart.nHeight);
        for (const zsRulerDraw& step : chart.aSteps)
            Draw(dc, step);
        // The bitmap must leave the device context before ConvertToImage reads it.
        dc.SelectObject(wxNullBitmap);
    }
    const std::wstring path = zCreateTempFile(L".png");
    if (path.empty())
        return {};
    // Saving needs a registered PNG handler; wxImage takes ownership of the one added here.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    const wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk() || !image.SaveFile(wxString(path), wxBITMAP_TYPE_PNG)) {
        moLog("The ruler chart could not be written to %s", zToUTF8(path).c_str());
        wxRemoveFile(wxString(path));
        return {};
    }
    moLog("%s", zToUTF8(path).c_str());
    return path;
}
