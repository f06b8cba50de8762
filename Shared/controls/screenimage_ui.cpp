#include "Shared/controls/screenimage_ui.h"

#include "Shared/controls/cairocalls_ui.h"

bool zcScreenImage::Draw(wxGraphicsContext& gc, const wxBitmap& bitmap, int x, int y)
{
    const zCairo::Calls& cairo = zCairo::Get();
    void* context = zCairo::ContextOf(gc);
    if (!context)
        return false;
    if (!m_pSurface) {
        if (!bitmap.IsOk())
            return false;
        // The bitmap as the context's back end holds it, copied once into a surface like the
        // context's own.
        const wxGraphicsBitmap source = gc.CreateBitmap(bitmap);
        void* sourceSurface = source.IsNull() ? nullptr : source.GetNativeBitmap();
        if (!sourceSurface)
            return false;
        void* surface = cairo.create_similar(cairo.get_target(context), zCairo::kContentColorAlpha,
                                             bitmap.GetWidth(), bitmap.GetHeight());
        if (!surface)
            return false;
        if (cairo.surface_status(surface) != 0) {
            cairo.surface_destroy(surface);
            return false;
        }
        void* copy = cairo.create(surface);
        cairo.set_operator(copy, zCairo::kOperatorSource);
        cairo.set_source_surface(copy, sourceSurface, 0, 0);
        cairo.paint(copy);
        cairo.destroy(copy);
        m_pSurface = std::shared_ptr<void>(surface, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
        m_nWidth = bitmap.GetWidth();
        m_nHeight = bitmap.GetHeight();
    }
    cairo.save(context);
    cairo.new_path(context);
    cairo.set_source_surface(context, m_pSurface.get(), x, y);
    cairo.rectangle(context, x, y, m_nWidth, m_nHeight);
    cairo.fill(context);
    cairo.restore(context);
    return true;
}
