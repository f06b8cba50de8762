#include "Shared/controls/textimages_ui.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Shared/controls/cairocalls_ui.h"

namespace {

// Beyond this many kept texts they are all forgotten (some megabytes of small images).
constexpr size_t kMostImages = 20000;

// Whether a text is kept: one made of letters of the alphabetic scripts without combining marks
// and of common punctuation, which the font lays out as one run of glyphs, so that its kept
// coverage composites to the very pixels of drawing it. Other scripts (joined letters, marks
// placed on others, a character from a fallback font) come in several runs composited one after
// the other, and characters that no font has (control characters) as boxes drawn as shapes: both
// can differ by a level at the pixels where two pieces overlap, and are drawn directly.
bool KeptAsImage(const std::wstring& text)
{
    for (const wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        const bool simple = (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x250) || (u >= 0x370 && u < 0x483) ||
                            (u >= 0x48a && u < 0x530) || (u >= 0x2010 && u < 0x2028) || (u >= 0x2030 && u < 0x205f);
        if (!simple)
            return false;
    }
    return true;
}

}  // namespace

void zcTextImages::Reset(const wxFont& font)
{
    m_mapImages.clear();
    m_Font = font;
    m_bChecked = false;
    m_bUsable = false;
}

const zcTextImages::Image* zcTextImages::Make(const std::wstring& text, const wxSize& size)
{
    const zCairo::Calls& cairo = zCairo::Get();
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    if (!cairo.ok || !renderer || size.x <= 0 || size.y <= 0)
        return nullptr;
    // Glyphs may reach beyond the text's extent (overhangs, accents): a margin of a line's height.
    const int pad = size.y;
    void* surface = cairo.image_surface_create(zCairo::kFormatA8, size.x + 2 * pad, size.y + 2 * pad);
    if (!surface)
        return nullptr;
    if (cairo.surface_status(surface) != 0) {
        cairo.surface_destroy(surface);
        return nullptr;
    }
    void* context = cairo.create(surface);
    std::unique_ptr<wxGraphicsContext> gc(renderer->CreateContextFromNativeContext(context));
    // The toolkit either takes the context over or holds a reference of its own.
    const bool ownReference = !gc || cairo.get_reference_count(context) >= 2;
    if (gc) {
        // Overlapping glyphs add up, as they do when a text is drawn directly.
        gc->SetCompositionMode(wxCOMPOSITION_ADD);
        gc->SetFont(m_Font, *wxBLACK);
        gc->DrawText(text, pad, pad);
        gc.reset();
    }
    if (ownReference)
        cairo.destroy(context);
    Image image = Crop(surface, size.x + 2 * pad, size.y + 2 * pad);
    cairo.surface_destroy(surface);
    if (!image.surface)
        return nullptr;
    image.nLeft -= pad;
    image.nTop -= pad;
    if (m_mapImages.size() >= kMostImages)
        m_mapImages.clear();
    return &m_mapImages.insert_or_assign(text, std::move(image)).first->second;
}

// The part of a drawn coverage that any glyph touched (the rest composites to no change), as a
// surface of its own; its place from the coverage's top left corner.
zcTextImages::Image zcTextImages::Crop(void* surface, int width, int height)
{
    const zCairo::Calls& cairo = zCairo::Get();
    cairo.surface_flush(surface);
    const unsigned char* data = cairo.image_surface_get_data(surface);
    const int stride = cairo.image_surface_get_stride(surface);
    Image image;
    if (!data)
        return image;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (data[y * stride + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A text of blanks only: one pixel of no coverage.
    if (right < 0)
        left = right = top = bottom = 0;
    const int w = right - left + 1, h = bottom - top + 1;
    void* tight = cairo.image_surface_create(zCairo::kFormatA8, w, h);
    if (!tight)
        return image;
    if (cairo.surface_status(tight) != 0) {
        cairo.surface_destroy(tight);
        return image;
    }
    cairo.surface_flush(tight);
    unsigned char* out = cairo.image_surface_get_data(tight);
    const int outStride = cairo.image_surface_get_stride(tight);
    for (int y = 0; y < h; ++y)
        std::copy_n(data + (top + y) * stride + left, w, out + y * outStride);
    cairo.surface_mark_dirty(tight);
    image.surface = std::shared_ptr<void>(tight, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
    image.nLeft = left;
    image.nTop = top;
    return image;
}

bool zcTextImages::Draw(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x, int y)
{
    if (!m_bChecked) {
        m_bChecked = true;
        m_bUsable = SameAsDrawn();
        m_mapImages.clear();
    }
    return m_bUsable && KeptAsImage(text) && DrawKept(dc, text, size, colour, x, y);
}

bool zcTextImages::DrawKept(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x,
                            int y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    void* context = gc ? zCairo::ContextOf(*gc) : nullptr;
    if (!context)
        return false;
    auto it = m_mapImages.find(text);
    const Image* image = it != m_mapImages.end()
                             ? &it->second
                             : Make(text, size.x > 0 && size.y > 0 ? size : dc.GetTextExtent(text));
    if (!image)
        return false;
    const zCairo::Calls& cairo = zCairo::Get();
    cairo.save(context);
    cairo.new_path(context);
    cairo.set_source_rgb(context, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    cairo.mask_surface(context, image->surface.get(), x + image->nLeft, y + image->nTop);
    cairo.restore(context);
    return true;
}

// Draws a sample of letters both ways on white and compares the pixels: a font configuration
// that renders sub-pixel colours (which a coverage image cannot hold) gives a difference.
bool zcTextImages::SameAsDrawn()
{
    const std::wstring sample = L"Wafflé fjord AVAT (gyp) 1234";
    const wxColour colour(20, 90, 160);
    auto draw = [&](bool kept) {
        wxMemoryDC measure;
        measure.SetFont(m_Font);
        const wxSize size = measure.GetTextExtent(sample);
        wxBitmap bitmap(size.x + 8, size.y + 8);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetFont(m_Font);
            dc.SetTextForeground(colour);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            if (kept) {
                if (!DrawKept(dc, sample, size, colour, 4, 4))
                    return std::vector<unsigned char>();
            } else {
                dc.DrawText(sample, 4, 4);
            }
        }
        const wxImage pixels = bitmap.ConvertToImage();
        return std::vector<unsigned char>(pixels.GetData(), pixels.GetData() + pixels.GetWidth() * pixels.GetHeight() * 3);
    };
    const std::vector<unsigned char> direct = draw(false), kept = draw(true);
    return !kept.empty() && kept == direct;
}
