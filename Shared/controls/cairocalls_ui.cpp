/*
 * Finds cairo's functions by name at run time and keeps them in one table for the life of the
 * process. Callers get the table from Get and a drawing context from ContextOf, which gives null
 * unless the whole table was filled.
 */
#include "Shared/controls/cairocalls_ui.h"

#include <dlfcn.h>

namespace zCairo {

void* FindSymbol(const char* name)
{
    // RTLD_DEFAULT searches what the process has already loaded and loads nothing itself; an
    // unknown name gives null.
    return dlsym(RTLD_DEFAULT, name);
}

const Calls& Get()
{
    // Initialised on the first call only, and safely when several threads arrive together. A
    // failed lookup is therefore not tried again.
    static const Calls calls = [] {
        Calls c;
        auto find = [](auto& call, const char* name) { return FindCall(call, name); };
        // The chain stops at the first name that fails and later entries are not looked up, so
        // `ok` must be checked before using any of them.
        c.ok = find(c.get_target, "cairo_get_target") && find(c.create_similar, "cairo_surface_create_similar") &&
               find(c.image_surface_create, "cairo_image_surface_create") &&
               find(c.surface_status, "cairo_surface_status") && find(c.surface_flush, "cairo_surface_flush") &&
               find(c.surface_mark_dirty, "cairo_surface_mark_dirty") &&
               find(c.image_surface_get_data, "cairo_image_surface_get_data") &&
               find(c.image_surface_get_stride, "cairo_image_surface_get_stride") && find(c.surface_destroy, "cairo_surface_destroy") &&
               find(c.create, "cairo_create") && find(c.destroy, "cairo_destroy") &&
               find(c.get_reference_count, "cairo_get_reference_count") && find(c.save, "cairo_save") &&
               find(c.restore, "cairo_restore") && find(c.set_operator, "cairo_set_operator") &&
               find(c.set_source_rgb, "cairo_set_source_rgb") &&
               find(c.set_source_surface, "cairo_set_source_surface") &&
               find(c.mask_surface, "cairo_mask_surface") && find(c.new_path, "cairo_new_path") &&
               find(c.rectangle, "cairo_rectangle") && find(c.fill, "cairo_fill") && find(c.clip, "cairo_clip") && find(c.paint, "cairo_paint") &&
               find(c.surface_get_type, "cairo_surface_get_type") &&
               find(c.surface_get_device, "cairo_surface_get_device");
        return c;
    }();
    return calls;
}

Context ContextOf(wxGraphicsContext& gc)
{
#if wxUSE_CAIRO
    // The native context is a cairo context only when the cairo renderer made it, so the renderer
    // is compared before the pointer is handed out.
    if (Get().ok && gc.GetRenderer() == wxGraphicsRenderer::GetCairoRenderer())
        return gc.GetNativeContext();
#endif
    return nullptr;
}

}  // namespace zCairo
