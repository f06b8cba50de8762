#pragma once
// A picture kept where the screen is composed (the display server's memory on X11), so that
// painting it again is a copy there instead of sending its pixels for every paint. Made from a
// bitmap in the paint context it is first drawn into; the same pixels as drawing the bitmap.
// Where the paint context cannot keep one (another drawing back end), nothing is kept and the
// caller draws its bitmap as before. GUI thread only.
#include <wx/bitmap.h>
#include <wx/graphics.h>

#include <memory>

class zcScreenImage
{
public:
    /// Draws the picture at (x, y) of gc's coordinates, making it from bitmap first when none is
    /// kept. False (nothing drawn) when gc's back end cannot keep one.
    bool Draw(wxGraphicsContext& gc, const wxBitmap& bitmap, int x, int y);
    /// Whether a picture is kept.
    bool IsKept() const { return static_cast<bool>(m_pSurface); }
    /// Forgets the kept picture (the next Draw makes it again).
    void Forget() { m_pSurface.reset(); }

private:
    std::shared_ptr<void> m_pSurface;
    int m_nWidth = 0, m_nHeight = 0;
};
