#pragma once
// A picture kept where the screen is composed (the display server's memory on X11), so that
// painting it again is a copy there instead of sending its pixels for every paint. Made, from a
// bitmap or by drawing, in the paint context it is first drawn into; the same pixels as drawing
// the bitmap.
// Where the paint context cannot keep one (another drawing back end), nothing is kept and the
// caller draws its bitmap as before. GUI thread only.
#include <wx/bitmap.h>
#include <wx/graphics.h>

#include <functional>
#include <memory>

class zcScreenImage
{
public:
    /// Draws the picture at (x, y) of gc's coordinates, making it from bitmap first when none is
    /// kept. False (nothing drawn) when gc's back end cannot keep one.
    bool Draw(wxGraphicsContext& gc, const wxBitmap& bitmap, int x, int y);
    /// Draws the picture at (x, y) of gc's coordinates, making it first when none is kept: draw
    /// paints it into a device context of the given size drawing straight into the kept picture
    /// (whose pixels are those of a memory device context on a bitmap of that size), without a
    /// bitmap in between or pixels sent to the display server. False (nothing drawn, draw not
    /// called) when gc's back end cannot keep one.
    bool Draw(wxGraphicsContext& gc, const wxSize& size, const std::function<void(wxDC&)>& draw, int x, int y);
    /// Whether a picture is kept.
    bool IsKept() const { return static_cast<bool>(m_pSurface); }

private:
    // Keeps a copy of source (a surface of the drawing library) made like gc's own surface.
    bool Keep(void* context, void* source, int width, int height);
    void DrawKept(void* context, int x, int y) const;

    std::shared_ptr<void> m_pSurface;
    int m_nWidth = 0, m_nHeight = 0;
};
