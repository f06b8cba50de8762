#pragma once
// The few calls of the toolkit's drawing library that the kept pictures use (screenimage_ui.h,
// textimages_ui.h), found in the running program, which the toolkit has loaded, so that none of
// that library's headers are needed to build. Where they are missing, IsOk() is false and the
// callers draw through the toolkit as usual.
#include <wx/graphics.h>

namespace zCairo {

using Context = void*;
using Surface = void*;

struct Calls
{
    Surface (*get_target)(Context) = nullptr;
    Surface (*create_similar)(Surface, int, int, int) = nullptr;
    Surface (*image_surface_create)(int, int, int) = nullptr;
    int (*surface_status)(Surface) = nullptr;
    void (*surface_flush)(Surface) = nullptr;
    void (*surface_mark_dirty)(Surface) = nullptr;
    unsigned char* (*image_surface_get_data)(Surface) = nullptr;
    int (*image_surface_get_stride)(Surface) = nullptr;
    void (*surface_destroy)(Surface) = nullptr;
    Context (*create)(Surface) = nullptr;
    void (*destroy)(Context) = nullptr;
    unsigned (*get_reference_count)(Context) = nullptr;
    void (*save)(Context) = nullptr;
    void (*restore)(Context) = nullptr;
    void (*set_operator)(Context, int) = nullptr;
    void (*set_source_rgb)(Context, double, double, double) = nullptr;
    void (*set_source_surface)(Context, Surface, double, double) = nullptr;
    void (*mask_surface)(Context, Surface, double, double) = nullptr;
    void (*new_path)(Context) = nullptr;
    void (*rectangle)(Context, double, double, double, double) = nullptr;
    void (*fill)(Context) = nullptr;
    void (*clip)(Context) = nullptr;
    void (*paint)(Context) = nullptr;
    int (*surface_get_type)(Surface) = nullptr;
    void* (*surface_get_device)(Surface) = nullptr;
    bool ok = false;
};

/// The address of the function `name` in the running program, null when it is missing.
void* FindSymbol(const char* name);

constexpr int kContentAlpha = 0x2000;
constexpr int kContentColor = 0x1000;
constexpr int kContentColorAlpha = 0x3000;
constexpr int kFormatA8 = 2;
constexpr int kOperatorSource = 1;
constexpr int kSurfaceTypeImage = 0;

/// Finds the function `name` in the running program into `call`; false when it is missing.
template <class F>
bool FindCall(F*& call, const char* name)
{
    call = reinterpret_cast<F*>(FindSymbol(name));
    return call != nullptr;
}

/// The calls, looked up once.
const Calls& Get();
/// The drawing library's context behind gc, or null when gc is not drawn by that library or the
/// calls are missing.
Context ContextOf(wxGraphicsContext& gc);

}  // namespace zCairo
