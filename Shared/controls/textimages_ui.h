#pragma once
// Texts drawn in one font kept as the coverage of their glyphs, so that drawing a text again, in
// any colour, is one composite instead of laying it out and rendering its glyphs anew: the same
// pixels as drawing it through the device context; a new text measured here is laid out once for
// its extent and its image. Meant for the many short words a view draws
// over and over (a concordance's context words). The coverages are kept side by side on two pages
// (an atlas, copied once where the screen is composed): when both are full, the texts of the
// older one are forgotten and it takes the new ones. A font whose texts would not come out the same
// (a font configuration rendering with coloured sub-pixels) keeps nothing; only texts of the
// alphabetic scripts without combining marks are kept (see KeptAsImage); otherwise Draw answers
// false and the caller draws the text directly. GUI thread only.
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Shared/controls/atlasshelves.h"

class zcTextImages
{
public:
    /// Keeps the coverages on pages of pageWidth by pageHeight pixels (made when first needed); a
    /// text larger than a page is not kept.
    explicit zcTextImages(int pageWidth = 2048, int pageHeight = 1024);
    /// Forgets every kept text and draws the next ones in font.
    void Reset(const wxFont& font);
    /// Draws text at (x, y) in colour into dc, keeping it for the next time; size is the text's
    /// extent in the font (measured in dc when wxDefaultSize). dc's font must be the one given to
    /// Reset (the caller knows; comparing fonts at every word would cost more than it saves).
    /// False, with nothing drawn, when dc's back end cannot take kept texts, the font keeps none
    /// or the text is not kept.
    bool Draw(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x, int y);
    /// The text's extent in the font, the same as a device context in that font measures it,
    /// keeping its image for Draw at once, so that a new text is laid out once for both;
    /// wxDefaultSize when the font or the text keeps none or the text library cannot be called
    /// (the caller measures it in its device context).
    wxSize Measure(const std::wstring& text);
    /// How many texts are kept now (none while the font keeps none).
    size_t KeptCount() const { return m_mapImages.size(); }

private:
    struct Image
    {
        int nPage = 0;
        int nX = 0, nY = 0;  ///< where its coverage stands on the page
        int nLeft = 0, nTop = 0;  ///< where the coverage stands from the text's drawing point
        int nWidth = 0, nHeight = 0;  ///< the coverage's
        wxSize size = wxDefaultSize;  ///< the text's extent, when laid out here
    };
    // Coverages side by side: in this process's memory, and copied where the screen is composed
    // (the display server's memory on X11) the first time one is drawn into a picture there, a
    // batch of new ones at a time, so that drawing them again sends no pixels.
    struct Page
    {
        explicit Page(int width, int height) : shelves(width, height) {}
        std::shared_ptr<void> surface;  ///< null until the first text is kept on the page
        zcAtlasShelves shelves;
        std::shared_ptr<void> onDevice;  ///< null until then
        void* device = nullptr;          ///< the drawing library's device onDevice belongs to
        std::vector<wxRect> aPending;    ///< kept since onDevice was brought up to date
    };
    // A coverage surface that new texts are drawn into, one after the other, with a drawing
    // context on it already set to the font: made once, grown when a text needs more room.
    struct Scratch
    {
        std::shared_ptr<void> surface;
        std::shared_ptr<wxGraphicsContext> gc;
        int nWidth = 0, nHeight = 0;
        // The text library's layout on the surface, in the font, made once and given each new
        // text in turn; null until the first.
        std::shared_ptr<void> layout;
    };
    // A way of shaping the texts of one script on their own, without a paragraph laid out for
    // each: what the text library's paragraph gave the first of them, trusted once texts shaped
    // both ways came out the same.
    struct Shaper
    {
        std::shared_ptr<void> analysis;  ///< the text library's, with its font
        int nFlags = 0;
        int nAgreed = 0;
        bool bBroken = false;  ///< once they differed: never used
        std::vector<int8_t> aCovers;  ///< by character: 1 in the font, 0 not, -1 not asked yet
    };
    // Keeps the part of a drawn coverage that any glyph touched (the rest composites to no
    // change) on a page: its place there and from the coverage's top left corner; false when no
    // page has room for it.
    bool Crop(void* surface, int width, int height, Image& out);
    // A place on a page for a coverage of width by height: on the current page, else on the
    // other one, whose texts are forgotten.
    bool Place(int width, int height, Image& out);
    Page& PageOf(int index);
    // Makes both pages' surfaces in this process's memory; false when they cannot be made.
    bool MakePages();
    bool SameImage(const Image& a, const Image& b);
    // Forgets every kept text; the pages' memory is kept for the next ones.
    void ForgetAll();
    Shaper* TrustedShaper(const std::wstring& text, int script);
    static bool Covers(Shaper& shaper, const std::wstring& text);
    // Shapes and draws a text alone and keeps its image in out; false when it cannot be.
    bool ShapeAlone(const Shaper& shaper, const std::string& utf8, Image& out);
    // Takes the way the layout shaped a text as its script's, or compares it with shaping it alone.
    void Learn(const std::wstring& text, const std::string& utf8, int script, void* layout, const Image& laidOut);
    // Draws a text into the scratch surface and keeps its image: laid out once, measured and
    // drawn from that one layout where the text library's calls are found and agree with the
    // toolkit's (m_bLaidOut), through the toolkit otherwise (size is then the text's extent).
    Image* Make(const std::wstring& text, const wxSize& size);
    Image* MakeLaidOut(const std::wstring& text);
    bool Usable();
    // The scratch surface, emptied, at least width by height; null when it cannot be made.
    Scratch* EmptyScratch(int width, int height);
    bool DrawKept(wxDC& dc, const std::wstring& text, const wxSize& size, const wxColour& colour, int x, int y);
    // The page to composite image from into target: the copy kept on target's device (made or
    // brought up to date now) where target is not in this process's memory, the page otherwise;
    // null when no copy can be made there.
    void* MaskFor(const Image& image, void* target);
    bool SameAsDrawn();

    wxFont m_Font;
    bool m_bChecked = false, m_bUsable = false, m_bLaidOut = false;
    std::unordered_map<std::wstring, Image> m_mapImages;
    int m_nPageWidth, m_nPageHeight;
    std::vector<Page> m_aPages;  // two once made
    int m_nPage = 0;             // the page new texts go to
    Scratch m_Scratch;
    std::unordered_map<int, Shaper> m_mapShapers;  // by script
    std::shared_ptr<void> m_pFont;    // the font the text library takes for letters
    std::shared_ptr<void> m_pGlyphs;  // the glyphs of the text shaped alone last
};
