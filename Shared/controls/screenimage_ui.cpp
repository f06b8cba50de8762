#include "Shared/controls/screenimage_ui.h"

#include <dlfcn.h>

#include <type_traits>

namespace {

// The few calls of the toolkit's drawing library used here, found in the running program (the
// toolkit has loaded it) so that no headers of it are needed to build.
struct CairoCalls
{
    using Context = void*;
    using Surface = void*;
    Surface (*get_target)(Context) = nullptr;
    Surface (*create_similar)(Surface, int, int, int) = nullptr;
    int (*surface_status)(Surface) = nullptr;
    void (*surface_destroy)(Surface) = nullptr;
    Context (*create)(Surface) = nullptr;
    void (*destroy)(Context) = nullptr;
    void (*save)(Context) = nullptr;
    void (*restore)(Context) = nullptr;
    void (*set_operator)(Context, int) = nullptr;
    void (*set_source_surface)(Context, Surface, double, double) = nullptr;
    void (*new_path)(Context) = nullptr;
    void (*rectangle)(Context, double, double, double, double) = nullptr;
    void (*fill)(Context) = nullptr;
    void (*paint)(Context) = nullptr;
    bool ok = false;

    static constexpr int kContentColorAlpha = 0x3000;
    static constexpr int kOperatorSource = 1;

    CairoCalls()
    {
        auto find = [](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(RTLD_DEFAULT, name));
            return call != nullptr;
        };
        ok = find(get_target, "cairo_get_target") && find(create_similar, "cairo_surface_create_similar") &&
             find(surface_status, "cairo_surface_status") && find(surface_destroy, "cairo_surface_destroy") &&
             find(create, "cairo_create") && find(destroy, "cairo_destroy") && find(save, "cairo_save") &&
             find(restore, "cairo_restore") && find(set_operator, "cairo_set_operator") &&
             find(set_source_surface, "cairo_set_source_surface") && find(new_path, "cairo_new_path") &&
             find(rectangle, "cairo_rectangle") &&
             find(fill, "cairo_fill") && find(paint, "cairo_paint");
    }
};

const CairoCalls& Cairo()
{
    static const CairoCalls calls;
    return calls;
}

}  // namespace

bool zcScreenImage::Draw(wxGraphicsContext& gc, const wxBitmap& bitmap, int x, int y)
{
    const CairoCalls& cairo = Cairo();
#if wxUSE_CAIRO
    const bool cairoContext = gc.GetRenderer() == wxGraphicsRenderer::GetCairoRenderer();
#else
    const bool cairoContext = false;
#endif
    void* context = cairoContext ? gc.GetNativeContext() : nullptr;
    if (!cairo.ok || !context)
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
        void* surface = cairo.create_similar(cairo.get_target(context), CairoCalls::kContentColorAlpha,
                                             bitmap.GetWidth(), bitmap.GetHeight());
        if (!surface)
            return false;
        if (cairo.surface_status(surface) != 0) {
            cairo.surface_destroy(surface);
            return false;
        }
        void* copy = cairo.create(surface);
        cairo.set_operator(copy, CairoCalls::kOperatorSource);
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
