#pragma once
// The ruler tool's comparison page: a section's entries counted by their initial letter under a
// ruler's variants, the page that lists the sections and rulers, and the two charts (stacked
// bars, and expected against actual shares of entries and of printed text) as drawing steps that
// rulerchart_ui.cpp turns into a picture.
//
// Contract:
// - Counting (zRulerVariantKey): for each character c of the lemma sign from the start, every
//   variant of every letter in ruler order is compared with c, and a match replaces c with the
//   first character of that letter's text (later variants see the replaced c); a lower-case ASCII
//   letter then becomes upper case; the first c that is now one of A to Z is the key. A lemma
//   sign without such a character is not counted. This rule is the ruler tool's; Dictionary >
//   Save ruler data counts by its own (zRulerKeyLetter, editor/shell/dictionarymenu.h).
// - A letter gets the entries of the key that is the first character of its text.
// - Only entries the section's current filter passes are counted. The section is fully loaded
//   first (zRequestLoadAll); when that is refused the page says so and counts nothing.
// - Printed text is the core's plain-text rendering of the entry (the formatted exporter with a
//   text generator), in characters without line breaks. zcRulerTextLengths keeps each entry's
//   length between rebuilds and forgets it when the entry changes or goes, a style set changes or
//   a document loads.
// - The page is UTF-8; names and localised texts are HTML-escaped. The chart picture is written
//   by the caller's writer; a writer that fails gives "The chart could not be drawn." instead of
//   an image. A graph of a ruler without letters is not drawn ("This ruler has no letters.").
// - Called on the GUI thread, which holds the document unchanged meanwhile: a large section's text
//   is measured on worker threads (each with an exporter of its own) while it waits. Nothing here
//   throws.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class zcDocument;
class zcEntry;
class zcFilter;
class zcLanguage;
class zcNode;
class zcRuler;
class zcRulers;

/// The key of a lemma sign under the ruler's variants: 'A' to 'Z', or 0 when it has none.
wchar_t zRulerVariantKey(const zcRuler& ruler, const wchar_t* lemma);

/// The counts of one rebuild; keys are 'A' to 'Z'.
struct zsRulerCounts
{
    std::array<long long, 26> aEntries{};  ///< counted entries per key
    std::array<long long, 26> aText{};     ///< their printed length per key (graph view)
    long long nEntries = 0;                ///< G: every counted entry
    long long nText = 0;                   ///< T: their printed length
    long long nMaxEntries = 0;             ///< the largest per-key entry count
    long long nMaxText = 0;                ///< the largest per-key text length

    /// The count under a key; 0 for a key outside A to Z.
    long long Entries(wchar_t key) const;
    long long Text(wchar_t key) const;
};

/// Each counted entry's printed length, kept per section between rebuilds (see the contract).
class zcRulerTextLengths
{
public:
    zcRulerTextLengths();
    ~zcRulerTextLengths();
    zcRulerTextLengths(const zcRulerTextLengths&) = delete;
    zcRulerTextLengths& operator=(const zcRulerTextLengths&) = delete;

    /// Forgets every length.
    void Clear();
    /// Forgets one entry's length.
    void Forget(const zcNode* entry);
    /// Entries measured by the exporter since construction (kept lengths are not measured again).
    long long GetNumMeasured() const { return m_nMeasured; }

    /// zCountRulerEntries with printed text: entries, keys and lengths kept from the section's
    /// last rebuild are reused; the rest are measured (large batches on several threads, each
    /// with an exporter of its own, while the calling thread waits and the document stays as
    /// it is).
    void Count(zcLanguage* section, int sectionIndex, const zcRuler& ruler, zcFilter* filter,
               zsRulerCounts& out);

private:
    struct zsKept
    {
        const zcNode* pNode = nullptr;
        uint32_t nID = 0;
        int nKey = -1;           ///< key index 0-25 under the kept ruler; -1 none
        long long nLength = -1;  ///< -1: not measured
    };
    struct zsSectionLengths
    {
        std::vector<zsKept> aByPosition;  ///< by the entry's position in the section
        std::wstring sRuler;              ///< the ruler the keys were found with
    };
    std::unordered_map<const zcLanguage*, zsSectionLengths> m_Sections;
    std::unordered_map<const zcNode*, bool> m_Forgotten;
    zcDocument* m_pDoc = nullptr;
    long long m_nMeasured = 0;
};

/// Counts the section's entries that pass the filter (null: all); with `lengths` also their
/// printed text.
void zCountRulerEntries(zcLanguage* section, int sectionIndex, const zcRuler& ruler, zcFilter* filter,
                        zcRulerTextLengths* lengths, zsRulerCounts& out);

enum zeRulerView
{
    RULER_VIEW_RULER = 0,  ///< two stacked bars, W x 244
    RULER_VIEW_GRAPH = 1   ///< expected and actual shares per letter, W x max(300, W / 2)
};

/// The picture's size for a dialog of the given width: W = width - 64, at least 100.
void zRulerPictureSize(int dialogWidth, int view, int& width, int& height);
/// The graph's scale maximum: twice the ceiling of half the largest share (a letter's percentage,
/// a key's share of the entries or of the text), at least 2.
double zRulerScaleMax(const zcRuler& ruler, const zsRulerCounts& counts);

struct zsRulerColour
{
    uint8_t r, g, b;
    bool operator==(const zsRulerColour&) const = default;
};
/// The colour of letter position k (taken modulo 26).
zsRulerColour zRulerColour(size_t k);

/// One drawing step of a chart, in picture pixels.
struct zsRulerDraw
{
    enum zeKind { Line, Rect, Text } eKind = Line;
    int x = 0, y = 0;       ///< line start; rectangle corner; text anchor
    int x2 = 0, y2 = 0;     ///< line end
    int w = 0, h = 0;       ///< rectangle size
    zsRulerColour pen{0, 0, 0};
    zsRulerColour brush{255, 255, 255};
    bool bFill = false;     ///< a rectangle drawn in its brush colour only (no outline)
    std::wstring sText;
    /// Text anchor: 0 left edge, 1 horizontal centre, 2 right edge at x; top at y unless bMiddle
    /// (vertically centred on y).
    int nAlign = 0;
    bool bMiddle = false;
    int nPoints = 9;        ///< font size
    bool bBold = false;
};

/// A chart ready to be drawn: its size and its steps in order.
struct zsRulerChart
{
    int nWidth = 0, nHeight = 0;
    std::vector<zsRulerDraw> aSteps;
};

/// The legend texts of the graph view (localised by the caller).
struct zsRulerGraphTexts
{
    std::wstring sSpace, sEntries, sRuler;
};

/// The ruler view: the ruler's bar, the dictionary's bar and the legend.
zsRulerChart zRulerViewChart(const zcRuler& ruler, const zsRulerCounts& counts, int width);
/// The graph view (the ruler has at least one letter).
zsRulerChart zRulerGraphChart(const zcRuler& ruler, const zsRulerCounts& counts, int width, int height,
                              const zsRulerGraphTexts& texts);

/// Draws a chart into a picture file and returns its path, or "" when it could not be written.
using zRulerChartWriter = std::function<std::wstring(const zsRulerChart&)>;

/// What a page shows.
struct zsRulerPageRequest
{
    zcDocument* pDoc = nullptr;
    zcRulers* pRulers = nullptr;
    int nCurLanguage = 0;
    int nCurRuler = -1;  ///< ordinal among the section's rulers; -1 none
    int nView = RULER_VIEW_RULER;
    int nDialogWidth = 0;
    /// The ruler view's counts, made beforehand by zCountRulerPageApart for this request; the
    /// page then neither loads nor counts. Null: the page loads and counts.
    const zsRulerCounts* pCounts = nullptr;
};

/// True when the request's counts may be made apart from its page, on another thread, while the
/// calling thread does other work and keeps the document as it is: the ruler view of an existing
/// section and ruler, with no filter on the section (filters are asked on the GUI thread only),
/// and the section fully loaded (zRequestLoadAll is asked here; false when it is refused, and
/// the page then asks again and says so). Call on the GUI thread.
bool zMayCountRulerPageApart(const zsRulerPageRequest& request);

/// The counts the page of a request that zMayCountRulerPageApart accepted shows; any thread.
zsRulerCounts zCountRulerPageApart(const zsRulerPageRequest& request);

/// The counts of zCountRulerPageApart shared out among threads: every thread that calls Work()
/// counts runs of entries no other has taken until none is left. Once each Work() call has
/// returned, Result() holds the counts zCountRulerPageApart gives, however the runs were shared.
/// The request's document stays as it is while any Work() runs.
class zcRulerPageCounting
{
public:
    explicit zcRulerPageCounting(const zsRulerPageRequest& request);
    zcRulerPageCounting(const zcRulerPageCounting&) = delete;
    zcRulerPageCounting& operator=(const zcRulerPageCounting&) = delete;

    /// Counts runs of entries until every run is taken; any thread, any number at once.
    void Work();
    /// The counts made by the Work() calls that have returned.
    zsRulerCounts Result() const;

private:
    static constexpr int kRun = 8192;  ///< entries taken at a time
    zcLanguage* m_pSection = nullptr;
    const zcRuler* m_pRuler = nullptr;
    int m_nEntries = 0;
    std::atomic<int> m_nNext{0};
    mutable std::mutex m_Mutex;
    zsRulerCounts m_Total;
};

/// Builds the page (UTF-8). A picture the writer made is added to `pictures`; with `lengths`
/// the graph view reuses the printed lengths kept there.
std::string zBuildRulerPage(const zsRulerPageRequest& request, zcRulerTextLengths* lengths,
                            const zRulerChartWriter& writer, std::vector<std::wstring>& pictures);
