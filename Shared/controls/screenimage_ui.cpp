#include "Shared/controls/screenimage_ui.h"

#include <wx/dcgraph.h>

#include "Shared/controls/cairocalls_ui.h"

bool zcScreenImage::Keep(void* context, void* source, int width, int height)
{
    const zCairo::Calls& cairo = zCairo::Get();
    void* surface = cairo.create_similar(cairo.get_target(context), zCairo::kContentColorAlpha, width, height);
    if (!surface)
        return false;
    if (cairo.surface_status(surface) != 0) {
        cairo.surface_destroy(surface);
        return false;
    }
    void* copy = cairo.create(surface);
    cairo.set_operator(copy, zCairo::kOperatorSource);
    cairo.set_source_surface(copy, source, 0, 0);
    cairo.paint(copy);
    cairo.destroy(copy);
    m_pSurface = std::shared_ptr<void>(surface, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void zcScreenImage::DrawKept(void* context, int x, int y) const
{
    const zCairo::Calls& cairo = zCairo::Get();
    cairo.save(context);
    cairo.new_path(context);
    cairo.set_source_surface(context, m_pSurface.get(), x, y);
    cairo.rectangle(context, x, y, m_nWidth, m_nHeight);
    cairo.fill(context);
    cairo.restore(context);
}

bool zcScreenImage::Draw(wxGraphicsContext& gc, const wxBitmap& bitmap, int x, int y)
{
    void* context = zCairo::ContextOf(gc);
    if (!context)
        return false;
    if (!m_pSurface) {
        if (!bitmap.IsOk())
            return false;
        // The bitmap as the context's back end holds it, copied once.
        const wxGraphicsBitmap source = gc.CreateBitmap(bitmap);
        void* sourceSurface = source.IsNull() ? nullptr : source.GetNativeBitmap();
        if (!sourceSurface || !Keep(context, sourceSurface, bitmap.GetWidth(), bitmap.GetHeight()))
            return false;
    }
    DrawKept(context, x, y);
    return true;
}

bool zcScreenImage::Draw(wxGraphicsContext& gc, const wxSize& size, const std::function<void(wxDC&)>& draw, int x,
                         int y)
{
    void* context = zCairo::ContextOf(gc);
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    if (!context || !renderer || size.x <= 0 || size.y <= 0)
        return false;
    if (!m_pSurface) {
        // Drawn straight into a picture made like the screen's (on X11 by the display server): no
        // picture is made here and then sent, so drawing new lines neither fills fresh memory
        // nor waits for the server to take the pixels.
        const zCairo::Calls& cairo = zCairo::Get();
        void* surface = cairo.create_similar(cairo.get_target(context), zCairo::kContentColor, size.x, size.y);
        if (!surface)
            return false;
        std::shared_ptr<void> owned(surface, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
        if (cairo.surface_status(surface) != 0)
            return false;
        void* surfaceContext = cairo.create(surface);
        wxGraphicsContext* surfaceGC = renderer->CreateContextFromNativeContext(surfaceContext);
        // The toolkit either takes the context over or holds a reference of its own.
        const bool ownReference = !surfaceGC || cairo.get_reference_count(surfaceContext) >= 2;
        if (surfaceGC) {
            wxGCDC dc(surfaceGC);  // owns surfaceGC
            surfaceGC->EnableOffset(true);  // one-pixel lines on pixel centres, as in a memory device context
            draw(dc);
        }
        if (ownReference)
            cairo.destroy(surfaceContext);
        if (!surfaceGC)
            return false;
        m_pSurface = std::move(owned);
        m_nWidth = size.x;
        m_nHeight = size.y;
    }
    DrawKept(context, x, y);
    return true;
}
