/*
 * Counts a section's entries and their printed text by letter, turns counts and ruler percentages
 * into charts made of plain drawing steps, and builds the HTML page around them. zBuildRulerPage
 * leads: it writes the links, obtains the counts, chooses the chart for the view and hands it to
 * the caller's writer, which returns a picture path. The graph view needs text lengths, which
 * zcRulerTextLengths keeps between calls and drops on document events. The ruler view needs entry
 * counts only, and zcRulerPageCounting can make those beforehand, shared among threads.
 */
#include "editor/statistics/rulerpage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/pagehelpers.h"
#include "editor/statistics/rulers.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/model/filter.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace
{

constexpr zsRulerColour kColours[26] = {
    {154, 154, 255}, {154, 51, 101},  {255, 255, 204}, {204, 255, 255}, {101, 0, 101},   {255, 128, 128},
    {0, 101, 204},   {204, 204, 25},  {0, 0, 128},     {255, 0, 255},   {255, 255, 0},   {0, 255, 255},
    {128, 0, 128},   {128, 0, 0},     {0, 128, 128},   {0, 204, 255},   {204, 255, 255}, {204, 255, 204},
    {255, 255, 154}, {154, 204, 255}, {255, 154, 204}, {204, 154, 255}, {51, 204, 204},  {255, 101, 0},
    {101, 101, 254}, {150, 150, 150},
};
constexpr zsRulerColour kBlack{0, 0, 0};
constexpr zsRulerColour kBlue{0, 0, 255};
constexpr zsRulerColour kRed{255, 0, 0};
constexpr zsRulerColour kEntriesBrush{255, 255, 204};

// The counts have 26 places, for A to Z. Every other character gives -1, which callers treat as
// not counted.
int KeyIndex(wchar_t key)
{
    return key >= L'A' && key <= L'Z' ? key - L'A' : -1;
}

// Only the first character counts, so the ruler letters "C" and "CH" both read the count kept for
// C.
wchar_t LetterKey(const zsRulerLetter& letter)
{
    return letter.m_sLetter.empty() ? 0 : letter.m_sLetter[0];
}

// One character through the ruler's variants, then ASCII upper case.
wchar_t MapThroughVariants(const zcRuler& ruler, wchar_t c)
{
    // The search goes on after a hit with the replaced character, so replacements can chain: if E
    // lists é and a later letter F lists E, then é ends as F. The order of the letters therefore
    // matters.
    for (const zsRulerLetter& letter : ruler.m_aLetters)
        for (const std::wstring& v : letter.m_aVariants)
            if (!v.empty() && v[0] == c && !letter.m_sLetter.empty())
                c = letter.m_sLetter[0];
    if (c >= L'a' && c <= L'z')
        c = (wchar_t)(c - L'a' + L'A');
    return c;
}

// The variant rule of a ruler for every character of a run, each distinct character mapped once
// (a table for the common characters, a map for the rest).
class zcKeyMapper
{
public:
    // The mapper keeps a reference to the ruler and remembers results, so the ruler must outlive
    // it and its letters must stay unchanged meanwhile. Looking up a key writes to the table,
    // which is why each thread makes its own mapper.
    explicit zcKeyMapper(const zcRuler& ruler) : m_Ruler(ruler), m_aTable(kTableSize, kUnknown) {}
    wchar_t Key(const wchar_t* lemma)
    {
        if (!lemma)
            return 0;
        // The first character that maps to A to Z decides, and those before it are passed over:
        // "-2élan" gives E when é is a variant of E. A lemma without such a character gives 0 and
        // is not counted.
        for (const wchar_t* p = lemma; *p; ++p) {
            const wchar_t mapped = Map(*p);
            if (KeyIndex(mapped) >= 0)
                return mapped;
        }
        return 0;
    }

private:
    static constexpr size_t kTableSize = 0x3400;
    static constexpr wchar_t kUnknown = (wchar_t)-1;
    wchar_t Map(wchar_t c)
    {
        if ((size_t)c < kTableSize) {
            wchar_t& known = m_aTable[(size_t)c];
            if (known == kUnknown)
                known = MapThroughVariants(m_Ruler, c);
            return known;
        }
        const auto it = m_Known.find(c);
        if (it != m_Known.end())
            return it->second;
        return m_Known[c] = MapThroughVariants(m_Ruler, c);
    }
    const zcRuler& m_Ruler;
    std::vector<wchar_t> m_aTable;
    std::unordered_map<wchar_t, wchar_t> m_Known;
};

std::string Html(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

std::string Loc(const char* key)
{
    return Html(g_LocEngine.FindTranslation(key));
}

std::wstring SectionName(zcDictionary* dict, int i)
{
    zcLanguage* lang = dict ? dict->GetLanguage(i) : nullptr;
    const wchar_t* name = lang ? lang->GetAttributeSByID(ATTRID_SECTION_NAME) : nullptr;
    return name ? name : L"";
}

zsRulerDraw Line(int x1, int y1, int x2, int y2, zsRulerColour pen = kBlack)
{
    zsRulerDraw d;
    d.eKind = zsRulerDraw::Line;
    d.x = x1, d.y = y1, d.x2 = x2, d.y2 = y2, d.pen = pen;
    return d;
}

zsRulerDraw Rect(int x, int y, int w, int h, zsRulerColour brush, bool fill, zsRulerColour pen = kBlack)
{
    zsRulerDraw d;
    d.eKind = zsRulerDraw::Rect;
    d.x = x, d.y = y, d.w = w, d.h = h, d.brush = brush, d.bFill = fill, d.pen = fill ? brush : pen;
    return d;
}

zsRulerDraw Text(int x, int y, const std::wstring& text, int align, bool middle, int points, bool bold,
                 zsRulerColour colour = kBlack)
{
    zsRulerDraw d;
    d.eKind = zsRulerDraw::Text;
    d.x = x, d.y = y, d.sText = text, d.nAlign = align, d.bMiddle = middle, d.nPoints = points, d.bBold = bold;
    d.pen = colour;
    return d;
}

}  // namespace

// ---- counting ---------------------------------------------------------------------------------

wchar_t zRulerVariantKey(const zcRuler& ruler, const wchar_t* lemma)
{
    // This sets up a whole lookup table for one lemma; loops over many entries keep one
    // zcKeyMapper instead.
    return zcKeyMapper(ruler).Key(lemma);
}

long long zsRulerCounts::Entries(wchar_t key) const
{
    const int k = KeyIndex(key);
    return k < 0 ? 0 : aEntries[(size_t)k];
}

long long zsRulerCounts::Text(wchar_t key) const
{
    const int k = KeyIndex(key);
    return k < 0 ? 0 : aText[(size_t)k];
}

zcRulerTextLengths::zcRulerTextLengths()
{
    // Events about one entry mark just that entry for a new measurement. Changes to styles, masks,
    // output order or structure can alter the length of many entries, so they clear everything.
    const auto forget = [this](zcEvent*, void*, void* entry) { Forget(static_cast<const zcNode*>(entry)); };
    const auto clear = [this](zcEvent*, void*, void*) { Clear(); };
    Evt_EntryChanged.AddHandler(this, forget);
    Evt_EntryPreDelete.AddHandler(this, forget);
    Evt_NodeDeleteFromMem.AddHandler(this, forget);
    Evt_NodeDeleteFromDoc.AddHandler(this, forget);
    for (zcEvent* e : {&Evt_StylesChanged, &Evt_StyleSetAdded, &Evt_StyleSetRenamed, &Evt_StyleSetDeleted,
                       &Evt_OutputOrderChanged, &Evt_MasksChanged, &Evt_DocumentLoaded, &Evt_DTDStructureHasChanged})
        e->AddHandler(this, clear);
}

zcRulerTextLengths::~zcRulerTextLengths()
{
    // This list must name each event hooked in the constructor, since a handler left behind would
    // call into a destroyed object.
    for (zcEvent* e : {&Evt_EntryChanged, &Evt_EntryPreDelete, &Evt_NodeDeleteFromMem, &Evt_NodeDeleteFromDoc, &Evt_StylesChanged,
                       &Evt_StyleSetAdded, &Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_OutputOrderChanged,
                       &Evt_MasksChanged, &Evt_DocumentLoaded, &Evt_DTDStructureHasChanged})
        e->RemoveHandler(this);
}

void zcRulerTextLengths::Clear()
{
    m_Sections.clear();
    m_Forgotten.clear();
}

void zcRulerTextLengths::Forget(const zcNode* entry)
{
    // The pointer serves only as a key and is never followed, so it may belong to a node about to
    // be deleted. The mark stays until the next count meets a node at that address; with nothing
    // kept there is nothing to mark.
    if (entry && !m_Sections.empty())
        m_Forgotten[entry] = true;
}

namespace
{

// Batches smaller than this are measured on the calling thread.
constexpr size_t kParallelBatch = 4096;

long long PrintedLength(const std::string& utf8)
{
    long long n = 0;
    // Counts code points by skipping UTF-8 continuation bytes, and leaves out line breaks: "é\n"
    // is three bytes long but counts as 1.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\n' && c != '\r')
            ++n;
    return n;
}

}  // namespace

namespace
{

// One exporter measuring entries one after the other (made on first use).
class zcMeasurer
{
public:
    zcMeasurer(zcDocument* doc, zcLanguage* section, int sectionIndex)
        : m_pDoc(doc), m_pSection(section), m_nSection(sectionIndex)
    {
    }
    ~zcMeasurer()
    {
        // Done is called only after a successful Init, whereas an exporter that was allocated is
        // deleted either way.
        if (m_bReady)
            m_pExporter->Done();
        if (m_pExporter)
            zDelExporter(m_pExporter);
    }
    zcMeasurer(const zcMeasurer&) = delete;
    zcMeasurer& operator=(const zcMeasurer&) = delete;

    /// The entry's printed length; 0 without an exporter.
    long long Measure(zcEntry* entry)
    {
        // The exporter is made at the first entry that needs measuring, so a run whose lengths are
        // all kept never creates one.
        if (!Start())
            return 0;
        m_Stream.Clear();
        m_pExporter->WriteArticle(entry);
        return PrintedLength(m_Stream.GetString());
    }

private:
    bool Start()
    {
        if (m_bReady || m_bFailed)
            return m_bReady;
        // Failure is assumed until the last step, so each early return leaves the flag set and
        // later entries get 0 without another attempt.
        m_bFailed = true;
        m_pExporter = zAllocExporter();
        if (!m_pExporter)
            return false;
        // Count applies the filter itself. A kept length must not depend on the filter in force,
        // because it is used again under other filters.
        m_Options.bUseFilter = false;
        m_Options.bIncludeIncomplete = true;
        m_Options.bHyperlink = false;
        m_Options.bIncompleteMarker = false;
        m_Options.bFrequency = false;
        m_Options.bEntities = true;
        m_Options.bNoTransforms = false;
        m_Options.mapSections[m_nSection].nRefLabelSet = 0;
        m_Generator.SetDoc(m_pDoc);
        m_pExporter->SetTitle(L"");
        if (!m_pExporter->Init(m_Stream, m_Options, &m_Generator))
            return false;
        m_pExporter->SetLanguage(m_pSection);
        m_bReady = true;
        m_bFailed = false;
        return true;
    }
    zcDocument* m_pDoc;
    zcLanguage* m_pSection;
    int m_nSection;
    zcExportFormatted* m_pExporter = nullptr;
    SExportOptions m_Options;
    zcMemoryOutStream m_Stream;
    zcTextGenerator m_Generator;
    bool m_bReady = false;
    bool m_bFailed = false;
};

// The ruler's letters and variants as one text: keys found under one signature hold for another
// ruler only when the texts are equal.
std::wstring RulerSignature(const zcRuler& ruler)
{
    std::wstring s;
    for (const zsRulerLetter& letter : ruler.m_aLetters) {
        // The control characters stand for an empty letter, an empty variant and the end of a
        // letter. Without the end mark, letter A with variant B would look the same as the two
        // letters A and B. First characters suffice because the key mapping looks at no others.
        s += letter.m_sLetter.empty() ? L'\x01' : letter.m_sLetter[0];
        for (const std::wstring& v : letter.m_aVariants)
            s += v.empty() ? L'\x02' : v[0];
        s += L'\x03';
    }
    return s;
}

}  // namespace

// Keeps one record for each child position of the section: the node, its ID, its letter and its
// printed length. Exporting an entry is the costly part, so a record is reused while node and ID
// still match and no event has marked the entry. Changing the filter or the ruler costs no new
// measurement of entries already measured. The work runs in parts that write separate totals,
// which are added up at the end.
void zcRulerTextLengths::Count(zcLanguage* section, int sectionIndex, const zcRuler& ruler, zcFilter* filter,
                               zsRulerCounts& out)
{
    out = zsRulerCounts();
    if (!section)
        return;
    zcDocument* doc = zGetNodeDoc(section);
    // Records belong to one document at a time; a section of another document starts from nothing.
    if (doc != m_pDoc) {
        Clear();
        m_pDoc = doc;
    }
    zsSectionLengths& kept = m_Sections[section];
    const std::wstring signature = RulerSignature(ruler);
    // Another ruler makes the kept letters invalid but not the kept lengths, so only the keys are
    // worked out again.
    const bool keysKept = kept.sRuler == signature;
    kept.sRuler = signature;
    const zcChildArray& children = section->GetChildren();
    const size_t n = children.size();
    // After entries were added or removed, the kept records are found by their entry.
    std::vector<zsKept> before;
    std::unordered_map<const zcNode*, size_t> beforeIndex;
    // One entry inserted at the front moves all the others by one position; looking them up by
    // node means only the new one is measured. When the number of children is unchanged this
    // lookup is not built, and an entry at a new position is measured again.
    if (kept.aByPosition.size() != n) {
        before.swap(kept.aByPosition);
        kept.aByPosition.assign(n, zsKept());
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].pNode)
                beforeIndex[before[i].pNode] = i;
    }
    // The filter is asked here, on the calling thread; the rest may run on several.
    std::vector<char> passes;
    if (filter) {
        passes.resize(n);
        for (size_t i = 0; i < n; ++i)
            passes[i] = children[i] && filter->Pass(children[i]) ? 1 : 0;
    }
    // Each part has its own totals and list, so the workers need no lock.
    struct zsPart
    {
        zsRulerCounts counts;
        long long measured = 0;
        std::vector<const zcNode*> reset;  // forgotten entries whose records start again
    };
    const auto work = [&](size_t begin, size_t end, zsPart& part) {
        // Both helpers change while they work, so each part makes its own.
        zcKeyMapper keys(ruler);
        zcMeasurer measurer(doc, section, sectionIndex);
        for (size_t i = begin; i < end; ++i) {
            zcNode* node = children[i];
            zsKept& slot = kept.aByPosition[i];
            if (slot.pNode != node && !beforeIndex.empty()) {
                const auto it = beforeIndex.find(node);
                // The old records are copied, not moved, because `before` is shared by the workers
                // and must stay read-only. Each position in the new list belongs to exactly one
                // part.
                slot = it == beforeIndex.end() ? zsKept() : before[it->second];
            }
            const bool forgotten = !m_Forgotten.empty() && m_Forgotten.count(node);
            if (forgotten)
                part.reset.push_back(node);
            // The address alone does not prove it is the same entry, since a new node can be given
            // the memory of a deleted one; the ID has to agree as well.
            const bool known = slot.pNode == node && node && slot.nID == node->GetID() && !forgotten;
            if (!known) {
                slot = zsKept();
                if (!node || !node->IsKindOfClass(NODE_ENTRY))
                    continue;
                slot.pNode = node;
                slot.nID = node->GetID();
                slot.nKey = KeyIndex(keys.Key(static_cast<zcEntry*>(node)->GetLemmaSign()));
            } else if (!keysKept) {
                slot.nKey = KeyIndex(keys.Key(static_cast<const zcEntry*>(node)->GetLemmaSign()));
            }
            // This test comes before measuring, so entries without a letter or held back by the
            // filter cost no export. They also stay out of the totals that the shares are worked
            // out from.
            if (slot.nKey < 0 || (filter && !passes[i]))
                continue;
            // A negative length means not measured yet; a measured length of 0 is kept like any
            // other.
            if (slot.nLength < 0) {
                slot.nLength = measurer.Measure(static_cast<zcEntry*>(node));
                ++part.measured;
            }
            ++part.counts.aEntries[(size_t)slot.nKey];
            ++part.counts.nEntries;
            part.counts.aText[(size_t)slot.nKey] += slot.nLength;
            part.counts.nText += slot.nLength;
        }
    };
    const size_t threads = n < kParallelBatch ? 1 : std::min<size_t>(8, std::max(1u, zcThreads::UsableCores()));
    std::vector<zsPart> parts(threads);
    if (threads == 1) {
        work(0, n, parts[0]);
    } else {
        std::vector<std::thread> workers;
        // Rounded up so that the chunks cover everything: 10001 children on 4 threads give three
        // chunks of 2501 and a last one of 2498. The loop condition starts no thread for a chunk
        // that would begin past the end.
        const size_t chunk = (n + threads - 1) / threads;
        for (size_t t = 0; t < threads && t * chunk < n; ++t)
            workers.emplace_back([&, t] {
                // An exception leaving a thread function would end the program. What the part had
                // counted before it is still added below.
                try {
                    work(t * chunk, std::min(n, (t + 1) * chunk), parts[t]);
                } catch (...) {
                    moLog("The ruler tool could not count part of a section");
                }
            });
        for (std::thread& w : workers)
            w.join();
    }
    for (const zsPart& part : parts) {
        for (size_t k = 0; k < 26; ++k) {
            out.aEntries[k] += part.counts.aEntries[k];
            out.aText[k] += part.counts.aText[k];
        }
        out.nEntries += part.counts.nEntries;
        out.nText += part.counts.nText;
        m_nMeasured += part.measured;
        // The marks are erased only here, after the workers have ended, because they read this map
        // while running.
        for (const zcNode* node : part.reset)
            m_Forgotten.erase(node);
    }
    out.nMaxEntries = *std::max_element(out.aEntries.begin(), out.aEntries.end());
    out.nMaxText = *std::max_element(out.aText.begin(), out.aText.end());
}

namespace
{
/// Adds the entries at positions begin to end - 1 that pass the filter to out's entry counts.
void CountEntryRun(zcLanguage* section, zcKeyMapper& keys, zcFilter* filter, int begin, int end, zsRulerCounts& out)
{
    for (int i = begin; i < end; ++i) {
        zcEntry* entry = section->GetEntry(i);
        if (!entry || (filter && !filter->Pass(entry)))
            continue;
        const int k = KeyIndex(keys.Key(entry->GetLemmaSign()));
        if (k < 0)
            continue;
        ++out.aEntries[(size_t)k];
        ++out.nEntries;
    }
}
}  // namespace

void zCountRulerEntries(zcLanguage* section, int sectionIndex, const zcRuler& ruler, zcFilter* filter,
                        zcRulerTextLengths* lengths, zsRulerCounts& out)
{
    // With `lengths` both entries and text are counted. Without it the text figures stay 0, which
    // is enough for the ruler view.
    if (lengths) {
        lengths->Count(section, sectionIndex, ruler, filter, out);
        return;
    }
    out = zsRulerCounts();
    if (!section)
        return;
    zcKeyMapper keys(ruler);
    CountEntryRun(section, keys, filter, 0, section->GetNumEntries(), out);
    out.nMaxEntries = *std::max_element(out.aEntries.begin(), out.aEntries.end());
}

// ---- geometry ---------------------------------------------------------------------------------

void zRulerPictureSize(int dialogWidth, int view, int& width, int& height)
{
    // A dialog 1000 pixels wide gives a picture 936 wide and, for the graph, 468 high. The ruler
    // view's fixed 244 must agree with the height set in zRulerViewChart.
    width = std::max(100, dialogWidth - 64);
    height = view == RULER_VIEW_GRAPH ? std::max(300, (int)(width * 0.5)) : 244;
}

double zRulerScaleMax(const zcRuler& ruler, const zsRulerCounts& counts)
{
    double z = 0;
    for (const zsRulerLetter& letter : ruler.m_aLetters)
        z = std::max(z, (double)letter.m_fPercent);
    if (counts.nEntries > 0)
        z = std::max(z, (double)counts.nMaxEntries / (double)counts.nEntries * 100.0);
    if (counts.nText > 0)
        z = std::max(z, (double)counts.nMaxText / (double)counts.nText * 100.0);
    // Rounded up to an even number, as the graph labels its even lines: a highest value of 13.2
    // gives 14. The minimum of 2 keeps the graph's divisions by the scale valid when everything is
    // 0.
    return std::max(2.0, 2.0 * std::ceil(z / 2.0));
}

zsRulerColour zRulerColour(size_t k)
{
    return kColours[k % 26];
}

// Draws two bars over a scale of 100 parts, the configured percentages above and the counted
// shares below, then a legend. A letter's position in the ruler picks its colour in all three
// places, so they can be compared by eye.
zsRulerChart zRulerViewChart(const zcRuler& ruler, const zsRulerCounts& counts, int width)
{
    zsRulerChart chart;
    chart.nWidth = width;
    chart.nHeight = 244;
    auto& s = chart.aSteps;
    const double L = width - 40;
    s.push_back(Line(20, 160, (int)(20 + L), 160));
    for (int j = 0; j <= 100; ++j) {
        const int x = (int)(j / 100.0 * L + 20);
        if (j < 100 && j % 10 == 0)
            s.push_back(Line(x, 20, x, 160));
        s.push_back(Line(x, 160, x, 166));
    }
    double sum = 0;
    for (const zsRulerLetter& letter : ruler.m_aLetters)
        sum += letter.m_fPercent;
    // Dividing by the sum makes the upper bar fill the width even when the percentages do not add
    // up to 100: 30 and 20 take 60% and 40% of it. The test avoids dividing by zero.
    if (sum > 0.000001) {
        double running = 0;
        int p = 0;
        for (size_t k = 0; k < ruler.m_aLetters.size(); ++k) {
            running += ruler.m_aLetters[k].m_fPercent;
            // Edges come from the running total, not from added-up rounded widths, so rounding
            // errors do not pile up. The extra pixel of width overlaps the next piece and leaves
            // no gap.
            const int end = (int)(running / sum * L);
            s.push_back(Rect(p + 20, 40, end - p + 1, 40, zRulerColour(k), true));
            p = end;
        }
    }
    if (counts.nEntries > 0) {
        double share = 0;
        int p = 0;
        for (size_t k = 0; k < ruler.m_aLetters.size(); ++k) {
            const long long c = counts.Entries(LetterKey(ruler.m_aLetters[k]));
            if (c <= 0)
                continue;
            // Shares are taken of all counted entries, so those under a letter that the ruler
            // lacks leave the right end of this bar empty.
            share += (double)c / (double)counts.nEntries;
            const int end = (int)(L * share);
            s.push_back(Rect(p + 20, 100, end - p + 1, 40, zRulerColour(k), true));
            p = end;
        }
    }
    // At least one column, since the modulo below needs a divisor. A width of 936 gives 14
    // columns, so the fifteenth letter starts the second row.
    const int columns = std::max(1, width / 64);
    for (size_t k = 0; k < ruler.m_aLetters.size(); ++k) {
        const int column = (int)(k % (size_t)columns), row = (int)(k / (size_t)columns);
        s.push_back(Rect(column * 64, row * 16 + 182, 12, 12, zRulerColour(k), true));
        s.push_back(Text(column * 64 + 18, row * 16 + 180, ruler.m_aLetters[k].m_sLetter, 0, false, 9, true));
    }
    return chart;
}

// The order of the steps sets what lies on top: scale first, then the text bars, the entry bars
// and finally the red ruler line.
zsRulerChart zRulerGraphChart(const zcRuler& ruler, const zsRulerCounts& counts, int width, int height,
                              const zsRulerGraphTexts& texts)
{
    zsRulerChart chart;
    chart.nWidth = width;
    chart.nHeight = height;
    const size_t n = ruler.m_aLetters.size();
    // The letter slots divide by the number of letters, so a ruler without letters gives an empty
    // chart.
    if (n == 0)
        return chart;
    auto& s = chart.aSteps;
    const double P = height - 64, Q = width - 32;
    // `h` is half a letter's slot and `B` the bar width, at most 10 pixels. With 26 letters at
    // width 936 a slot is about 34.8 pixels, `h` about 17.4 and `B` 10. The text bar ends at the
    // middle of the slot and the entry bar starts there.
    const double h = Q / (double)n * 0.5;
    const double B = std::floor(std::min(10.0, h));
    const double step = std::min(160.0, std::ceil(Q / 3.5));
    double legendX = 16;
    const double y0 = P + 12, R = Q + 20;
    const auto slot = [&](size_t k) { return (double)k / (double)n * Q; };
    const double M = zRulerScaleMax(ruler, counts);

    for (int j = 0; j <= (int)(M + 0.5); ++j) {
        // The scale maximum is a whole even number, so the top line falls exactly on y = 12 and
        // carries a label.
        const int y = (int)(y0 - j / M * P);
        if (j % 2 == 0) {
            s.push_back(Line(17, y, (int)(R + 3), y));
            s.push_back(Text(16, y, std::to_wstring(j), 2, true, 8, false));
        } else {
            s.push_back(Line(20, y, 23, y));
            s.push_back(Line((int)(R - 3), y, (int)R, y));
        }
    }
    const int bottom = (int)(y0 + 4);
    s.push_back(Line(20, 12, 20, bottom));
    s.push_back(Line((int)R, 12, (int)R, bottom));
    for (size_t k = 0; k < n; ++k) {
        const double sk = slot(k);
        s.push_back(Text((int)(sk + 20 + h), (int)(y0 + 2), ruler.m_aLetters[k].m_sLetter, 1, false, 8, false));
        if (k > 0)
            s.push_back(Line((int)(sk + 20), (int)(y0 - 4), (int)(sk + 20), bottom));
    }
    const int legendY = height - 12;
    // A bar with its shadow: the shadow one pixel lower at shadowX, the bar above it at barX.
    const auto bar = [&](double shadowX, double barX, double share, zsRulerColour brush) {
        // At height 468 the plot is 404 pixels high, so on a scale up to 14 a share of 7% gives a
        // bar of 202.
        const double g = share * 100.0 / M * P;
        const double t = y0 - g;
        // A bar of two pixels or less gets height 0, which the drawing code skips.
        const bool flat = g <= 2;
        s.push_back(Rect((int)shadowX, (int)(t + 1), (int)B, flat ? 0 : (int)(g + 1), brush, false));
        s.push_back(Rect((int)barX, (int)t, (int)B, flat ? 0 : (int)(g + 2), brush, false));
    };
    if (counts.nMaxEntries > 0) {
        s.push_back(Rect(17, legendY - 4, 32, 10, kBlue, false));
        s.push_back(Rect(16, legendY - 5, 32, 10, kBlue, false));
        s.push_back(Text(56, legendY, texts.sSpace, 0, true, 8, false));
        // The legend moves right one step for each kind of bar. With a step of 160 its three items
        // start at 16, 176 and 336; with no entries counted the ruler's item takes the first
        // place.
        legendX = step + 16;
        if (counts.nText > 0)
            for (size_t k = 0; k < n; ++k) {
                const long long v = counts.Text(LetterKey(ruler.m_aLetters[k]));
                const double x = slot(k) + h - B + 20;
                if (v > 0)
                    bar(x + 1, x, (double)v / (double)counts.nText, kBlue);
            }
        s.push_back(Rect((int)(legendX + 1), legendY - 4, 32, 10, kEntriesBrush, false));
        s.push_back(Rect((int)legendX, legendY - 5, 32, 10, kEntriesBrush, false));
        s.push_back(Text((int)(legendX + 40), legendY, texts.sEntries, 0, true, 8, false));
        legendX += step;
        for (size_t k = 0; k < n; ++k) {
            const long long c = counts.Entries(LetterKey(ruler.m_aLetters[k]));
            const double x = slot(k) + h + 20;
            if (c > 0)
                bar(x, x - 1, (double)c / (double)counts.nEntries, kEntriesBrush);
        }
    }
    s.push_back(Line((int)legendX, legendY, (int)(legendX + 32), legendY, kRed));
    s.push_back(Line((int)(legendX + 16), legendY - 3, (int)(legendX + 16), legendY + 3, kRed));
    s.push_back(Text((int)(legendX + 40), legendY, texts.sRuler, 0, true, 8, false));
    // The end of the previous letter's point is kept here so that each cross is joined to the one
    // before; the first has nothing to join.
    int px = 0, py = 0;
    for (size_t k = 0; k < n; ++k) {
        const int x = (int)(slot(k) + 20 + h);
        const int y = (int)(y0 - ruler.m_aLetters[k].m_fPercent / M * P);
        s.push_back(Line(x - 3, y, x + 3, y, kRed));
        s.push_back(Line(x, y - 3, x, y + 3, kRed));
        if (k > 0)
            s.push_back(Line(px, py, x, y, kRed));
        px = x, py = y;
    }
    return chart;
}

// ---- the page ---------------------------------------------------------------------------------

namespace
{
/// The section and ruler a ruler-view request counts; null when it has none.
zcLanguage* CountedSection(const zsRulerPageRequest& request, const zcRuler*& ruler)
{
    ruler = nullptr;
    zcDictionary* dict = request.pDoc ? request.pDoc->GetDictionary() : nullptr;
    // The graph view is turned away because it needs text lengths, which this count does not
    // provide. The indexes are checked before they are used.
    if (!dict || !request.pRulers || request.nView != RULER_VIEW_RULER || request.nCurLanguage < 0 ||
        request.nCurLanguage >= dict->GetNumSections())
        return nullptr;
    ruler = request.pRulers->GetNthRulerOfLanguage(request.nCurLanguage, request.nCurRuler);
    return ruler ? dict->GetLanguage(request.nCurLanguage) : nullptr;
}
}  // namespace

bool zMayCountRulerPageApart(const zsRulerPageRequest& request)
{
    const zcRuler* ruler = nullptr;
    zcLanguage* section = CountedSection(request, ruler);
    // Counting apart passes no filter, so a section with one must be counted by the page itself.
    // The load request comes last and is not made when the earlier tests fail.
    return section && !request.pDoc->GetCurrentFilter((unsigned)request.nCurLanguage) &&
           zRequestLoadAll(section, false, nullptr, nullptr) == 1;
}

zsRulerCounts zCountRulerPageApart(const zsRulerPageRequest& request)
{
    zcRulerPageCounting counting(request);
    counting.Work();
    return counting.Result();
}

zcRulerPageCounting::zcRulerPageCounting(const zsRulerPageRequest& request)
{
    m_pSection = CountedSection(request, m_pRuler);
    // The number of entries is read once and then shared by the workers, so the section must not
    // change until they are done.
    m_nEntries = m_pSection ? m_pSection->GetNumEntries() : 0;
}

// Several threads may call this on one object. Each claims runs of kRun positions until none are
// left, counts into its own totals, and takes the lock once at the end to add them. A call made
// after the last run was claimed adds nothing.
void zcRulerPageCounting::Work()
{
    if (!m_pSection)
        return;
    zcKeyMapper keys(*m_pRuler);
    zsRulerCounts mine;
    for (;;) {
        // Relaxed order is enough because the counter only hands out positions; the totals pass
        // between threads under the mutex.
        const int begin = m_nNext.fetch_add(kRun, std::memory_order_relaxed);
        if (begin >= m_nEntries)
            break;
        CountEntryRun(m_pSection, keys, nullptr, begin, std::min(m_nEntries, begin + kRun), mine);
    }
    std::lock_guard<std::mutex> hold(m_Mutex);
    for (size_t k = 0; k < m_Total.aEntries.size(); ++k)
        m_Total.aEntries[k] += mine.aEntries[k];
    m_Total.nEntries += mine.nEntries;
}

zsRulerCounts zcRulerPageCounting::Result() const
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    zsRulerCounts counts = m_Total;
    // The maximum can only be found on the merged totals, as the letter leading overall need not
    // lead in any single worker's share. The result is complete once each Work call has returned.
    counts.nMaxEntries = *std::max_element(counts.aEntries.begin(), counts.aEntries.end());
    return counts;
}

// Each way out goes through `finish`, so the page is closed properly and shows a message where the
// chart would be. A picture path is added to `pictures` only once the writer has returned one.
std::string zBuildRulerPage(const zsRulerPageRequest& request, zcRulerTextLengths* lengths,
                            const zRulerChartWriter& writer, std::vector<std::wstring>& pictures)
{
    std::string page;
    page.reserve(131072);
    zGenerateHTMLHeader(page, "Ruler tool", false, "style=\"font-family: arial,verdana,tahoma\"", "000000", "FFFFFF",
                        nullptr, nullptr);
    const auto finish = [&page]() -> std::string {
        page += "</body></html>\n";
        return page;
    };
    zcDictionary* dict = request.pDoc ? request.pDoc->GetDictionary() : nullptr;
    const int sections = dict ? dict->GetNumSections() : 0;
    const int current = request.nCurLanguage;
    if (!request.pRulers || current < 0 || current >= sections) {
        page += "<p>No ruler selected.";
        return finish();
    }
    char buf[160];
    if (sections > 1) {
        page += "<p><b>Select language:</b> ";
        for (int i = 0; i < sections; ++i) {
            if (i > 0)
                page += " | ";
            if (i == current) {
                page += Html(SectionName(dict, i));
            } else {
                // The index comes back through zParseRulerLink as the argument: a click on the
                // third language sends SetCurrentLanguage(2).
                std::snprintf(buf, sizeof buf, "<a href=\"zedra://RulerTool.SetCurrentLanguage(%d)\">", i);
                page += buf + Html(SectionName(dict, i)) + "</a>";
            }
        }
        page += "<br><b>Rulers:</b> ";
    }
    const int rulers = (int)request.pRulers->GetNumRulersOfLanguage(current);
    for (int i = 0; i < rulers; ++i) {
        if (i > 0)
            page += " | ";
        const std::string name = Html(request.pRulers->GetNthRulerOfLanguage(current, i)->m_sName);
        if (i == request.nCurRuler) {
            page += name;
        } else {
            std::snprintf(buf, sizeof buf, "<a href=\"zedra://RulerTool.SetCurrentRuler(%d)\">", i);
            page += buf + name + "</a>";
        }
    }
    const zcRuler* ruler = request.pRulers->GetNthRulerOfLanguage(current, request.nCurRuler);
    if (!ruler) {
        page += "<p>No ruler selected.";
        return finish();
    }
    zcLanguage* section = dict->GetLanguage(current);
    zcFilter* filter = request.pDoc->GetCurrentFilter((unsigned)current);
    if (filter)
        zcLog::LogStr("Using filter.");
    const bool graph = request.nView == RULER_VIEW_GRAPH;
    int width = 0, height = 0;
    zRulerPictureSize(request.nDialogWidth, request.nView, width, height);
    if (graph)
        page += "<br>[ <a href=\"zedra://RulerTool.ViewRuler()\">" + Loc("RULER_RULER") + "</a> | " + Loc("RULER_GRAPH") +
                " ]";
    else
        page += "<br>[ " + Loc("RULER_RULER") + " | <a href=\"zedra://RulerTool.ViewGraph()\">" + Loc("RULER_GRAPH") +
                "</a> ]";
    // Checked before counting, so no entries are measured for a graph that could show nothing.
    if (graph && ruler->m_aLetters.empty()) {
        page += "<p>This ruler has no letters.";
        return finish();
    }
    zsRulerCounts counts;
    // Counts made beforehand hold no text lengths, so the graph ignores them. Using them also
    // skips the load request.
    if (request.pCounts && !graph) {
        counts = *request.pCounts;
    } else {
        if (zRequestLoadAll(section, false, nullptr, nullptr) != 1) {
            page += "<p>No entries loaded.";
            return finish();
        }
        zCountRulerEntries(section, current, *ruler, filter, graph ? lengths : nullptr, counts);
    }
    // Without a kept store the count above has no text figures. A temporary one replaces the
    // counts with complete ones and measures each counted entry anew.
    if (graph && !lengths) {
        zcRulerTextLengths once;
        zCountRulerEntries(section, current, *ruler, filter, &once, counts);
    }
    zsRulerChart chart;
    if (graph) {
        chart = zRulerGraphChart(*ruler, counts, width, height,
                                 {g_LocEngine.FindTranslation("RULER_GRAPH_SPACE"),
                                  g_LocEngine.FindTranslation("RULER_GRAPH_ENTRIES"),
                                  g_LocEngine.FindTranslation("RULER_GRAPH_RULER")});
    } else {
        page += std::string("<p><b>Configured Ruler vs. current dictionary") + (filter ? " (Filter is applied)" : "") +
                ":</b>";
        chart = zRulerViewChart(*ruler, counts, width);
    }
    // A missing writer is treated like a failed one: the page then says that the chart could not
    // be drawn.
    const std::wstring picture = writer ? writer(chart) : std::wstring();
    if (picture.empty()) {
        page += "<p>The chart could not be drawn.";
        return finish();
    }
    pictures.push_back(picture);
    page += "<p><img border=0 src=\"" + Html(zPathToFileURL(picture)) + "\">";
    return finish();
}
