#include "Shared/controls/textimages_ui.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <wx/fontutil.h>

#include "Shared/controls/cairocalls_ui.h"
#include "quendle/text/utf.h"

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

// The few calls of the toolkit's text library that lay a text out once for both its extent and
// its drawing, found in the running program as the drawing library's are (cairocalls_ui.h).
struct LayoutCalls
{
    void* (*create_layout)(void*) = nullptr;
    void (*set_font_description)(void*, const void*) = nullptr;
    void (*set_text)(void*, const char*, int) = nullptr;
    void (*get_pixel_size)(void*, int*, int*) = nullptr;
    void (*show_layout)(void*, void*) = nullptr;
    void (*move_to)(void*, double, double) = nullptr;
    void (*unref)(void*) = nullptr;
    bool ok = false;
    // Shaping a text alone, without laying out a paragraph for it (zcTextImages::ShapeAlone).
    void* (*get_line_readonly)(void*, int) = nullptr;
    void* (*get_context)(void*) = nullptr;
    int (*get_round_glyph_positions)(void*) = nullptr;
    void (*shape_with_flags)(const char*, int, const char*, int, const void*, void*, int) = nullptr;
    void* (*glyph_string_new)() = nullptr;
    void (*glyph_string_free)(void*) = nullptr;
    void (*glyph_string_extents)(void*, void*, void*, void*) = nullptr;
    void (*show_glyph_string)(void*, void*, void*) = nullptr;
    void (*extents_to_pixels)(void*, void*) = nullptr;
    int (*font_has_char)(void*, uint32_t) = nullptr;
    int (*unichar_get_script)(uint32_t) = nullptr;
    void* (*ref)(void*) = nullptr;
    bool shapes = false;
};

// The text library's records that the shaping reads, as its interface lays them out.
struct PangoRect
{
    int x, y, width, height;
};
struct PangoAnalysisRecord
{
    void* shapeEngine;
    void* langEngine;
    void* font;
    uint8_t level, gravity, flags, script;
    void* language;
    void* extraAttrs;
};
struct PangoItemRecord
{
    int offset, length, numChars;
    PangoAnalysisRecord analysis;
};
struct PangoGlyphItemRecord
{
    PangoItemRecord* item;
    void* glyphs;
};
struct GListRecord
{
    void* data;
    GListRecord* next;
};
struct PangoLayoutLineRecord
{
    void* layout;
    int startIndex, length;
    GListRecord* runs;
};
constexpr int kPangoScale = 1024;
constexpr int kScriptCommon = 0, kScriptInherited = 1;

const LayoutCalls& Layouts()
{
    static const LayoutCalls calls = [] {
        LayoutCalls c;
        auto find = [](auto& call, const char* name) { return zCairo::FindCall(call, name); };
        c.ok = find(c.create_layout, "pango_cairo_create_layout") &&
               find(c.set_font_description, "pango_layout_set_font_description") &&
               find(c.set_text, "pango_layout_set_text") && find(c.get_pixel_size, "pango_layout_get_pixel_size") &&
               find(c.show_layout, "pango_cairo_show_layout") && find(c.move_to, "cairo_move_to") &&
               find(c.unref, "g_object_unref");
        c.shapes = c.ok && find(c.get_line_readonly, "pango_layout_get_line_readonly") &&
                   find(c.get_context, "pango_layout_get_context") &&
                   find(c.get_round_glyph_positions, "pango_context_get_round_glyph_positions") &&
                   find(c.shape_with_flags, "pango_shape_with_flags") &&
                   find(c.glyph_string_new, "pango_glyph_string_new") &&
                   find(c.glyph_string_free, "pango_glyph_string_free") &&
                   find(c.glyph_string_extents, "pango_glyph_string_extents") &&
                   find(c.show_glyph_string, "pango_cairo_show_glyph_string") &&
                   find(c.extents_to_pixels, "pango_extents_to_pixels") &&
                   find(c.font_has_char, "pango_font_has_char") &&
                   find(c.unichar_get_script, "g_unichar_get_script") && find(c.ref, "g_object_ref");
        return c;
    }();
    return calls;
}

// The text library's description of a font, null where the toolkit has none.
const void* FontDescription(const wxFont& font)
{
#ifdef __WXGTK__
    const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
    return info ? info->description : nullptr;
#else
    (void)font;
    return nullptr;
#endif
}

}  // namespace

zcTextImages::zcTextImages(int pageWidth, int pageHeight) : m_nPageWidth(pageWidth), m_nPageHeight(pageHeight) {}

void zcTextImages::Reset(const wxFont& font)
{
    ForgetAll();
    m_mapShapers.clear();
    m_pFont.reset();
    m_Scratch = Scratch();
    m_Font = font;
    m_bChecked = false;
    m_bUsable = false;
    m_bLaidOut = false;
}

zcTextImages::Scratch* zcTextImages::EmptyScratch(int width, int height)
{
    const zCairo::Calls& cairo = zCairo::Get();
    if (!m_Scratch.gc || m_Scratch.nWidth < width || m_Scratch.nHeight < height) {
        m_Scratch = Scratch();
        wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
        if (!cairo.ok || !renderer)
            return nullptr;
        // Room for most words at once, so that the surface is seldom made again.
        const int w = std::max(width, 512), h = std::max(height, 64);
        void* surface = cairo.image_surface_create(zCairo::kFormatA8, w, h);
        if (!surface)
            return nullptr;
        std::shared_ptr<void> owned(surface, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
        if (cairo.surface_status(surface) != 0)
            return nullptr;
        void* context = cairo.create(surface);
        wxGraphicsContext* gc = renderer->CreateContextFromNativeContext(context);
        // The toolkit either takes the context over or holds a reference of its own.
        if (!gc || cairo.get_reference_count(context) >= 2)
            cairo.destroy(context);
        if (!gc)
            return nullptr;
        // Overlapping glyphs add up, as they do when a text is drawn directly.
        gc->SetCompositionMode(wxCOMPOSITION_ADD);
        gc->SetFont(m_Font, *wxBLACK);
        m_Scratch.surface = std::move(owned);
        m_Scratch.gc.reset(gc);
        m_Scratch.nWidth = w;
        m_Scratch.nHeight = h;
        return &m_Scratch;
    }
    void* surface = m_Scratch.surface.get();
    cairo.surface_flush(surface);
    unsigned char* data = cairo.image_surface_get_data(surface);
    if (!data)
        return nullptr;
    std::fill_n(data, size_t(cairo.image_surface_get_stride(surface)) * size_t(m_Scratch.nHeight), 0);
    cairo.surface_mark_dirty(surface);
    return &m_Scratch;
}

namespace {

// Texts of one script shaped alone and laid out in a paragraph that agreed before their way of
// shaping alone is trusted for that script.
constexpr int kAgreementsTrusted = 8;

// The script a text is shaped in on its own (the characters of every script take the one of the
// letters around them), the text library's number for it; -1 for a text of two scripts or with
// a character that a paragraph shapes in a way of its own (the soft hyphen).
int ShapingScript(const LayoutCalls& calls, const std::wstring& text)
{
    int script = kScriptCommon;
    for (const wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        if (u == 0xad)
            return -1;
        const int s = calls.unichar_get_script(u);
        if (s == kScriptCommon || s == kScriptInherited || s == script)
            continue;
        if (script != kScriptCommon)
            return -1;
        script = s;
    }
    return script;
}

bool HasAsciiLetter(const std::wstring& text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

}  // namespace

bool zcTextImages::SameImage(const Image& a, const Image& b)
{
    if (a.nLeft != b.nLeft || a.nTop != b.nTop || a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.size != b.size)
        return false;
    const zCairo::Calls& cairo = zCairo::Get();
    void* pa = PageOf(a.nPage).surface.get();
    void* pb = PageOf(b.nPage).surface.get();
    if (!pa || !pb)
        return false;
    const unsigned char* p = cairo.image_surface_get_data(pa);
    const unsigned char* q = cairo.image_surface_get_data(pb);
    const int ps = cairo.image_surface_get_stride(pa), qs = cairo.image_surface_get_stride(pb);
    if (!p || !q)
        return false;
    for (int y = 0; y < a.nHeight; ++y)
        if (std::memcmp(p + ptrdiff_t(a.nY + y) * ps + a.nX, q + ptrdiff_t(b.nY + y) * qs + b.nX, size_t(a.nWidth)) != 0)
            return false;
    return true;
}

zcTextImages::Shaper* zcTextImages::TrustedShaper(const std::wstring& text, int script)
{
    const auto it = m_mapShapers.find(script);
    if (it == m_mapShapers.end() || it->second.bBroken || it->second.nAgreed < kAgreementsTrusted ||
        !Covers(it->second, text))
        return nullptr;
    return &it->second;
}

bool zcTextImages::Covers(Shaper& shaper, const std::wstring& text)
{
    const LayoutCalls& calls = Layouts();
    void* font = static_cast<const PangoAnalysisRecord*>(shaper.analysis.get())->font;
    // The answers for the characters kept as images (all below U+2060), asked once each.
    constexpr uint32_t kKnown = 0x2060;
    if (shaper.aCovers.empty())
        shaper.aCovers.assign(kKnown, -1);
    return std::all_of(text.begin(), text.end(), [&](wchar_t c) {
        const auto u = static_cast<uint32_t>(c);
        if (u >= kKnown)
            return calls.font_has_char(font, u) != 0;
        int8_t& known = shaper.aCovers[u];
        if (known < 0)
            known = calls.font_has_char(font, u) != 0 ? 1 : 0;
        return known == 1;
    });
}

bool zcTextImages::ShapeAlone(const Shaper& shaper, const std::string& utf8, Image& out)
{
    const LayoutCalls& calls = Layouts();
    const auto* analysis = static_cast<const PangoAnalysisRecord*>(shaper.analysis.get());
    if (!m_pGlyphs) {
        void* glyphs = calls.glyph_string_new();
        if (!glyphs)
            return false;
        m_pGlyphs = std::shared_ptr<void>(glyphs, [free = calls.glyph_string_free](void* g) { free(g); });
    }
    void* glyphs = m_pGlyphs.get();
    const int length = int(utf8.size());
    calls.shape_with_flags(utf8.data(), length, utf8.data(), length, analysis, glyphs, shaper.nFlags);
    PangoRect logical{};
    calls.glyph_string_extents(glyphs, analysis->font, nullptr, &logical);
    // As a paragraph of one line: its top at 0, the baseline below it by the ascent.
    const int baseline = -logical.y;
    PangoRect pixels{logical.x, 0, logical.width, logical.height};
    calls.extents_to_pixels(&pixels, nullptr);
    const int w = pixels.width, h = pixels.height;
    if (w <= 0 || h <= 0)
        return false;
    const int pad = h, width = w + 2 * pad, height = h + 2 * pad;
    Scratch* scratch = EmptyScratch(width, height);
    void* context = scratch ? zCairo::ContextOf(*scratch->gc) : nullptr;
    if (!context)
        return false;
    calls.move_to(context, pad, pad + double(baseline) / kPangoScale);
    calls.show_glyph_string(context, analysis->font, glyphs);
    if (!Crop(scratch->surface.get(), width, height, out))
        return false;
    out.nLeft -= pad;
    out.nTop -= pad;
    out.size = wxSize(w, h);
    return true;
}

void zcTextImages::Learn(const std::wstring& text, const std::string& utf8, int script, void* layout,
                         const Image& laidOut)
{
    const LayoutCalls& calls = Layouts();
    auto it = m_mapShapers.find(script);
    if (it == m_mapShapers.end()) {
        // The way the paragraph shaped it, when it is one run of the text's one font: the font the
        // text library takes first for letters (any other could stand for a fallback).
        const auto* line = static_cast<const PangoLayoutLineRecord*>(calls.get_line_readonly(layout, 0));
        if (!line || !line->runs || line->runs->next || !line->runs->data)
            return;
        const auto* run = static_cast<const PangoGlyphItemRecord*>(line->runs->data);
        if (!run->item || run->item->offset != 0 || run->item->length != int(utf8.size()) || run->item->analysis.extraAttrs ||
            !run->item->analysis.font)
            return;
        const PangoAnalysisRecord& analysis = run->item->analysis;
        if (!m_pFont) {
            if (!HasAsciiLetter(text))
                return;
            m_pFont = std::shared_ptr<void>(calls.ref(analysis.font), [unref = calls.unref](void* f) { unref(f); });
        }
        if (analysis.font != m_pFont.get())
            return;
        Shaper shaper;
        auto* copy = new PangoAnalysisRecord(analysis);
        calls.ref(copy->font);
        shaper.analysis = std::shared_ptr<void>(copy, [unref = calls.unref](void* a) {
            auto* record = static_cast<PangoAnalysisRecord*>(a);
            unref(record->font);
            delete record;
        });
        shaper.nFlags = calls.get_round_glyph_positions(calls.get_context(layout)) ? 1 : 0;
        it = m_mapShapers.emplace(script, std::move(shaper)).first;
    }
    Shaper& shaper = it->second;
    if (shaper.bBroken || shaper.nAgreed >= kAgreementsTrusted || !Covers(shaper, text))
        return;
    Image alone;
    if (ShapeAlone(shaper, utf8, alone) && SameImage(alone, laidOut))
        ++shaper.nAgreed;
    else
        shaper.bBroken = true;
}

zcTextImages::Image* zcTextImages::MakeLaidOut(const std::wstring& text)
{
    if (m_mapImages.size() >= kMostImages)
        ForgetAll();
    const LayoutCalls& calls = Layouts();
    const void* description = FontDescription(m_Font);
    Scratch* scratch = calls.ok && description ? EmptyScratch(1, 1) : nullptr;
    void* context = scratch ? zCairo::ContextOf(*scratch->gc) : nullptr;
    if (!context)
        return nullptr;
    const std::string utf8 = zToUTF8(text);
    // Shaped alone where that was seen to come out as in a paragraph (most of the laying out is
    // the paragraph's: its runs, line breaks and directions).
    const int script = calls.shapes ? ShapingScript(calls, text) : -1;
    if (Shaper* shaper = script >= 0 ? TrustedShaper(text, script) : nullptr) {
        Image image;
        if (ShapeAlone(*shaper, utf8, image))
            return &m_mapImages.insert_or_assign(text, image).first->second;
        scratch = EmptyScratch(1, 1);
        context = scratch ? zCairo::ContextOf(*scratch->gc) : nullptr;
        if (!context)
            return nullptr;
    }
    // The scratch surface's layout, made once per surface, takes each new text.
    auto layOut = [&](Scratch& on, void* onContext) -> void* {
        if (!on.layout) {
            void* made = calls.create_layout(onContext);
            if (!made)
                return nullptr;
            calls.set_font_description(made, description);
            on.layout = std::shared_ptr<void>(made, [unref = calls.unref](void* l) { unref(l); });
        }
        calls.set_text(on.layout.get(), utf8.data(), int(utf8.size()));
        return on.layout.get();
    };
    void* layout = layOut(*scratch, context);
    if (!layout)
        return nullptr;
    int w = 0, h = 0;
    calls.get_pixel_size(layout, &w, &h);
    // Glyphs may reach beyond the text's extent (overhangs, accents): a margin of a line's height.
    const int pad = h, width = w + 2 * pad, height = h + 2 * pad;
    if (w > 0 && h > 0 && (scratch->nWidth < width || scratch->nHeight < height)) {
        // A surface made larger is another context: laid out again there (a rare long text).
        scratch = EmptyScratch(width, height);
        context = scratch ? zCairo::ContextOf(*scratch->gc) : nullptr;
        layout = context ? layOut(*scratch, context) : nullptr;
    }
    if (!layout || w <= 0 || h <= 0)
        return nullptr;
    calls.move_to(context, pad, pad);
    calls.show_layout(context, layout);
    Image image;
    if (!Crop(scratch->surface.get(), width, height, image))
        return nullptr;
    image.nLeft -= pad;
    image.nTop -= pad;
    image.size = wxSize(w, h);
    // Learnt after the image is taken: shaping alone draws on the same scratch surface, and the
    // layout is read before anything else is given to it.
    if (script >= 0)
        Learn(text, utf8, script, layout, image);
    return &m_mapImages.insert_or_assign(text, image).first->second;
}

zcTextImages::Image* zcTextImages::Make(const std::wstring& text, const wxSize& size)
{
    if (m_bLaidOut)
        return MakeLaidOut(text);
    if (size.x <= 0 || size.y <= 0)
        return nullptr;
    if (m_mapImages.size() >= kMostImages)
        ForgetAll();
    // Glyphs may reach beyond the text's extent (overhangs, accents): a margin of a line's height.
    const int pad = size.y;
    const int width = size.x + 2 * pad, height = size.y + 2 * pad;
    Scratch* scratch = EmptyScratch(width, height);
    if (!scratch)
        return nullptr;
    scratch->gc->DrawText(text, pad, pad);
    // Only the text's own rectangle and margin counts, as if the surface were no larger.
    Image image;
    if (!Crop(scratch->surface.get(), width, height, image))
        return nullptr;
    image.nLeft -= pad;
    image.nTop -= pad;
    return &m_mapImages.insert_or_assign(text, image).first->second;
}

namespace {

// Whether a run of coverage bytes is all zero, a machine word at a time.
bool AllZero(const unsigned char* p, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != 0)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

}  // namespace

zcTextImages::Page& zcTextImages::PageOf(int index)
{
    while (m_aPages.size() < 2)
        m_aPages.emplace_back(m_nPageWidth, m_nPageHeight);
    return m_aPages[size_t(index)];
}

void zcTextImages::ForgetAll()
{
    m_mapImages.clear();
    for (Page& page : m_aPages) {
        page.shelves.Clear();
        page.aPending.clear();
    }
    m_nPage = 0;
}

bool zcTextImages::MakePages()
{
    const zCairo::Calls& cairo = zCairo::Get();
    for (int i = 0; i < 2; ++i) {
        Page& page = PageOf(i);
        void* surface = cairo.image_surface_create(zCairo::kFormatA8, m_nPageWidth, m_nPageHeight);
        if (!surface)
            return false;
        page.surface = std::shared_ptr<void>(surface, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
        unsigned char* data = cairo.surface_status(surface) == 0 ? cairo.image_surface_get_data(surface) : nullptr;
        if (!data) {
            page.surface.reset();
            return false;
        }
        // Every page of its memory touched now, at the first text kept, rather than a few at a
        // time in later paints, where the first touch waits on the process's memory map.
        std::fill_n(data, size_t(cairo.image_surface_get_stride(surface)) * size_t(m_nPageHeight), 0);
        cairo.surface_mark_dirty(surface);
    }
    return true;
}

bool zcTextImages::Place(int width, int height, Image& out)
{
    for (int tries = 0; tries < 2; ++tries) {
        Page& page = PageOf(m_nPage);
        if (!page.surface && !MakePages())
            return false;
        if (page.shelves.Place(width, height, out.nX, out.nY)) {
            out.nPage = m_nPage;
            // Next to the last one kept, on the same shelf: both copied in one piece.
            if (!page.aPending.empty() && page.aPending.back().y == out.nY &&
                page.aPending.back().GetRight() + 1 == out.nX) {
                wxRect& last = page.aPending.back();
                last.width += width;
                last.height = std::max(last.height, height);
            } else {
                page.aPending.emplace_back(out.nX, out.nY, width, height);
            }
            return true;
        }
        if (tries > 0)
            break;
        // This page is full: the other one's texts go, and it takes the new ones.
        m_nPage = 1 - m_nPage;
        for (auto it = m_mapImages.begin(); it != m_mapImages.end();)
            it = it->second.nPage == m_nPage ? m_mapImages.erase(it) : std::next(it);
        PageOf(m_nPage).shelves.Clear();
        PageOf(m_nPage).aPending.clear();
    }
    return false;
}

bool zcTextImages::Crop(void* surface, int width, int height, Image& out)
{
    const zCairo::Calls& cairo = zCairo::Get();
    cairo.surface_flush(surface);
    const unsigned char* data = cairo.image_surface_get_data(surface);
    const int stride = cairo.image_surface_get_stride(surface);
    if (!data)
        return false;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + ptrdiff_t(y) * stride;
        if (AllZero(row, width))
            continue;
        if (top > y)
            top = y;
        bottom = y;
        // Only the columns outside those already known can widen the box.
        int x = 0;
        while (x < left && row[x] == 0)
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (x > right && row[x] == 0)
            --x;
        right = std::max(right, x);
    }
    // A text of blanks only: one pixel of no coverage.
    if (right < 0)
        left = right = top = bottom = 0;
    const int w = right - left + 1, h = bottom - top + 1;
    Image image;
    if (!Place(w, h, image))
        return false;
    void* pageSurface = PageOf(image.nPage).surface.get();
    cairo.surface_flush(pageSurface);
    unsigned char* page = cairo.image_surface_get_data(pageSurface);
    const int pageStride = cairo.image_surface_get_stride(pageSurface);
    for (int y = 0; y < h; ++y)
        std::copy_n(data + (top + y) * stride + left, w, page + ptrdiff_t(image.nY + y) * pageStride + image.nX);
    cairo.surface_mark_dirty(pageSurface);
    image.nLeft = left;
    image.nTop = top;
    image.nWidth = w;
    image.nHeight = h;
    out = image;
    return true;
}

bool zcTextImages::Usable()
{
    if (!m_bChecked) {
        m_bChecked = true;
        // Laid out once where the text library agrees with the toolkit on the sample; through the
        // toolkit otherwise.
        m_bLaidOut = Layouts().ok && FontDescription(m_Font);
        m_bUsable = SameAsDrawn();
        if (!m_bUsable && m_bLaidOut) {
            m_bLaidOut = false;
            ForgetAll();
            m_bUsable = SameAsDrawn();
        }
        ForgetAll();
    }
    return m_bUsable;
}

wxSize zcTextImages::Measure(const std::wstring& text)
{
    if (!Usable() || !m_bLaidOut || !KeptAsImage(text))
        return wxDefaultSize;
    const auto it = m_mapImages.find(text);
    const Image* image = it != m_mapImages.end() ? &it->second : MakeLaidOut(text);
    return image ? image->size : wxDefaultSize;
}

bool zcTextImages::Draw(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x, int y)
{
    return Usable() && KeptAsImage(text) && DrawKept(dc, text, size, colour, x, y);
}

bool zcTextImages::DrawKept(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x,
                            int y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    void* context = gc ? zCairo::ContextOf(*gc) : nullptr;
    if (!context)
        return false;
    auto it = m_mapImages.find(text);
    Image* image = it != m_mapImages.end()
                       ? &it->second
                       : Make(text, m_bLaidOut || (size.x > 0 && size.y > 0) ? size : dc.GetTextExtent(text));
    if (!image)
        return false;
    const zCairo::Calls& cairo = zCairo::Get();
    void* mask = MaskFor(*image, cairo.get_target(context));
    if (!mask)
        return false;
    const int left = x + image->nLeft, top = y + image->nTop;
    cairo.save(context);
    cairo.new_path(context);
    cairo.rectangle(context, left, top, image->nWidth, image->nHeight);
    cairo.clip(context);
    cairo.set_source_rgb(context, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    cairo.mask_surface(context, mask, left - image->nX, top - image->nY);
    cairo.restore(context);
    return true;
}

namespace {

// The most pixels of a copy to the display server that the drawing library puts in the request
// itself (a quarter of the largest request it sends so).
constexpr int kMostPixelsSent = 2048;

}  // namespace

void* zcTextImages::MaskFor(const Image& image, void* target)
{
    const zCairo::Calls& cairo = zCairo::Get();
    Page& page = PageOf(image.nPage);
    // A page in memory would be sent to the display server at every text drawn there.
    void* device = target ? cairo.surface_get_device(target) : nullptr;
    if (!device || cairo.surface_get_type(target) == zCairo::kSurfaceTypeImage)
        return page.surface.get();
    if (!page.onDevice || page.device != device) {
        page.onDevice.reset();
        void* copy = cairo.create_similar(target, zCairo::kContentAlpha, m_nPageWidth, m_nPageHeight);
        if (!copy)
            return nullptr;
        page.onDevice = std::shared_ptr<void>(copy, [destroy = cairo.surface_destroy](void* s) { destroy(s); });
        if (cairo.surface_status(copy) != 0) {
            page.onDevice.reset();
            return nullptr;
        }
        page.device = device;
        page.aPending.clear();
        if (page.shelves.UsedHeight() > 0)
            page.aPending.emplace_back(0, 0, m_nPageWidth, page.shelves.UsedHeight());
    }
    if (!page.aPending.empty()) {
        // Every text kept since the last copy goes in one go: the next ones drawn need none.
        void* context = cairo.create(page.onDevice.get());
        cairo.set_operator(context, zCairo::kOperatorSource);
        cairo.set_source_surface(context, page.surface.get(), 0, 0);
        // In pieces the drawing library sends in the request itself: a larger one it copies
        // into fresh shared memory first, whose first touch waits on the process's memory map
        // (which the search's threads hold often).
        for (const wxRect& r : page.aPending) {
            const int step = std::max(1, kMostPixelsSent / r.height);
            for (int x = r.x; x < r.GetRight() + 1; x += step) {
                cairo.rectangle(context, x, r.y, std::min(step, r.GetRight() + 1 - x), r.height);
                cairo.fill(context);
            }
        }
        cairo.destroy(context);
        page.aPending.clear();
    }
    return page.onDevice.get();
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
    if (kept.empty() || kept != direct)
        return false;
    if (!m_bLaidOut)
        return true;
    // Laid out here, the sample measures as the toolkit measures it.
    wxMemoryDC measure;
    measure.SetFont(m_Font);
    const auto it = m_mapImages.find(sample);
    return it != m_mapImages.end() && it->second.size == measure.GetTextExtent(sample);
}
