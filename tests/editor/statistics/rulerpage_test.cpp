// The ruler tool's comparison page: entries counted through a ruler's variants (with and without
// the section's filter), the scale and picture sizes, the two charts' geometry, the page text,
// and the printed lengths kept between rebuilds and forgotten when an entry changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

#include "editor/statistics/rulerpage.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/testdata/fixture.h"
#include "editor/statistics/rulers.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{

// Passes the entries whose lemma sign does not start with a digit or a hyphen.
class zcNoDigitsFilter : public zcFilter
{
public:
    // Returns a reference, so the GUID has to outlive the call; that is why it is a static and not
    // a plain local.
    const zGUID& GetGUID() const override
    {
        static const zGUID id{};
        return id;
    }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        // The cast is unchecked, so this filter may be given entries and no other kind of node.
        const wchar_t* l = static_cast<zcEntry*>(node)->GetLemmaSign();
        return l && *l && !(*l >= L'0' && *l <= L'9') && *l != L'-';
    }
    std::wstring GetFilterString() override { return L"no digits"; }
};

// Hands back a default ruler by value: the list that owns the original is gone when this returns,
// so a pointer into it would dangle. The document must be set before the ruler is added.
zcRuler DefaultRuler(zcDocument* doc)
{
    zcRulers list;
    list.SetDocument(doc);
    list.AddDefaultRuler(0);
    zcRuler copy = *list.m_aRulers[0];
    return copy;
}

zsRulerLetter Letter(const std::wstring& text, float percent, std::vector<std::wstring> variants = {})
{
    zsRulerLetter l;
    l.m_sLetter = text;
    l.m_fPercent = percent;
    l.m_aVariants = std::move(variants);
    return l;
}

// Builds pages over the editing fixture's document with a picture writer that draws nothing. It
// notes the chart it was given and answers with a fixed path, or with an empty one to play a
// failure. Tests steer it through ahead and writerFails and read the outcome from last, writes and
// pictures.
class RulerPage : public EditingTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the document that the rulers below are attached to.
        EditingTest::SetUp();
        // The page tests compare English text, so the catalogue has to be loaded before a page is
        // built.
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(
            zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true));
        // The result is kept because TearDown empties the registry only when this call returned
        // true.
        registered = g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary",
                                                                            [] { return new zcExportFormatted; });
        rulers.SetDocument(doc.get());
        // Leaves one default ruler for each of the two sections, so ruler 0 exists in both before
        // a test adds its own.
        rulers.LoadFromDocument();
    }
    void TearDown() override
    {
        // Tests set filters that live on their own stack. Clearing the pointer here also covers a
        // test that stopped at a failed assertion, before the base class takes the document down.
        doc->SetFilter(0, nullptr);
        if (registered)
            g_FormattedExporterRegistry.UnregisterAll();
        EditingTest::TearDown();
    }
    // Appends an entry to the section and returns it, so that a test can change or remove it
    // later; the section holds it from then on.
    zcEntry* Entry(zcLanguage* section, const wchar_t* lemma)
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        section->AddChildLast(e);
        return e;
    }
    // Builds one page for the given view, with ruler counted within the section and not within the
    // whole list. The same lengths object serves all calls in a test, which is what lets the tests
    // see whether text is measured again.
    std::string Page(int view, int ruler = 0, int section = 0)
    {
        zsRulerPageRequest r;
        r.pDoc = doc.get();
        r.pRulers = &rulers;
        r.nCurLanguage = section;
        r.nCurRuler = ruler;
        r.nView = view;
        // A dialog of 600 gives a picture 536 wide, as 64 is taken off.
        r.nDialogWidth = 600;
        r.pCounts = ahead;
        // Set back for each page, so writes tells how many pictures this page alone asked for. The
        // chart in last is not cleared and stays the earlier one when no picture is asked for.
        writes = 0;
        return zBuildRulerPage(r, &lengths, [this](const zsRulerChart& c) {
            ++writes;
            last = c;
            // An empty path is how the writer reports that no picture was made.
            return writerFails ? std::wstring() : std::wstring(L"/tmp/private/ZDRuler1.png");
        }, pictures);
    }
    bool registered = false;
    zcRulers rulers;
    zcRulerTextLengths lengths;
    std::vector<std::wstring> pictures;
    zsRulerChart last;
    int writes = 0;
    bool writerFails = false;
    const zsRulerCounts* ahead = nullptr;  ///< counts handed to the page
};

TEST(RulerCounting, LemmaSignsFindTheirKeyThroughTheRulersVariants)
{
    zcDocument doc;
    const zcRuler ruler = DefaultRuler(&doc);
    const struct
    {
        const wchar_t* lemma;
        wchar_t key;
    } cases[] = {
        {L"-a", L'A'},        {L"1a", L'A'},          {L"\u00E9lan", L'E'}, {L"\u1E13uka", L'D'},
        {L"\u00C9cole", L'E'}, {L"zebra", L'Z'},       {L"Bob", L'B'},       {L"1234", 0},
        {L"", 0},             {nullptr, 0},           {L"\u00C7a", L'A'},   {L"\u0161ok", L'S'},
        {L"--", 0},           {L"\u00F1and\u00FA", L'A'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zRulerVariantKey(ruler, c.lemma), c.key) << (c.lemma ? zToUTF8(c.lemma) : "(null)");

    // A variant maps to the first character of its letter's text; later variants see the new
    // character, and only letters whose text begins with A to Z give a key.
    zcRuler custom(&doc, 0);
    custom.m_aLetters = {Letter(L"Ch", 1, {L"\u010D"}), Letter(L"Dz", 1, {L"C"}), Letter(L"\u00DE", 1, {L"t"})};
    EXPECT_EQ(zRulerVariantKey(custom, L"\u010Dapa"), L'D');  // č -> C -> D
    EXPECT_EQ(zRulerVariantKey(custom, L"tak"), L'A');         // t -> Þ (no key), then a
    // No letter of this ruler mentions x, yet it has a key: a plain letter counts under its own
    // capital even when the ruler leaves it out.
    EXPECT_EQ(zRulerVariantKey(custom, L"x"), L'X');
}

TEST_F(RulerPage, EntriesAreCountedUnderTheirKeyWithAndWithoutTheFilter)
{
    for (const wchar_t* l : {L"-apa", L"1abc", L"\u00E9lan", L"\u1E13uka", L"123", L"", L"bob", L"Berg"})
        Entry(en, l);
    // This one is in the other section and must not be counted: A stays at 2, not 3.
    Entry(af, L"anders");
    const zcRuler ruler = DefaultRuler(doc.get());
    zcNoDigitsFilter filter;
    // Of the eight signs "123" and the empty one have no key, which leaves 6. The filter also
    // takes away "-apa" and "1abc", so A falls from 2 to 0 and the total to 4, while B keeps its 2
    // and with it the maximum.
    const struct
    {
        zcFilter* filter;
        long long a, b, d, e, all;
    } cases[] = {
        {nullptr, 2, 2, 1, 1, 6},
        {&filter, 0, 2, 1, 1, 4},
    };
    for (const auto& c : cases) {
        zsRulerCounts counts;
        zCountRulerEntries(en, 0, ruler, c.filter, nullptr, counts);
        EXPECT_EQ(counts.Entries(L'A'), c.a);
        EXPECT_EQ(counts.Entries(L'B'), c.b);
        EXPECT_EQ(counts.Entries(L'D'), c.d);
        EXPECT_EQ(counts.Entries(L'E'), c.e);
        EXPECT_EQ(counts.nEntries, c.all);
        EXPECT_EQ(counts.nMaxEntries, 2);
        EXPECT_EQ(counts.nText, 0);  // the ruler view measures no text
    }
}

// A chart's steps as text, for comparing two charts.
std::string Steps(const zsRulerChart& chart)
{
    // The text holds the picture size and then the steps in drawing order, so a step moved to
    // another place shows up as a difference too. Colours, alignment and fill are not part of it.
    std::string out = std::to_string(chart.nWidth) + "x" + std::to_string(chart.nHeight) + "\n";
    for (const zsRulerDraw& d : chart.aSteps)
        out += std::to_string(d.eKind) + " " + std::to_string(d.x) + "," + std::to_string(d.y) + " " +
               std::to_string(d.x2) + "," + std::to_string(d.y2) + " " + std::to_string(d.w) + "x" +
               std::to_string(d.h) + " " + zToUTF8(d.sText) + "\n";
    return out;
}

// Each case builds the page twice, first letting it count for itself and then handing it counts
// made beforehand, and expects the same text and the same drawing steps.
TEST_F(RulerPage, CountsMadeApartGiveThePageAndChartThePageCountsItself)
{
    for (const wchar_t* l : {L"-apa", L"1abc", L"\u00E9lan", L"\u1E13uka", L"123", L"", L"bob", L"Berg", L"\u010Dapa",
                             L"tak", L"Cora", L"zebra", L"Zulu", L"zoo"})
        Entry(en, l);
    Entry(af, L"anders");
    Entry(af, L"\u00EBk");
    auto custom = std::make_unique<zcRuler>(doc.get(), 0);
    custom->m_sName = L"custom";
    custom->m_aLetters = {Letter(L"Ch", 10, {L"\u010D"}), Letter(L"Dz", 20, {L"C"}), Letter(L"Z", 70)};
    rulers.m_aRulers.push_back(std::move(custom));
    const struct
    {
        // The ruler number runs within its section. The custom ruler stands last in the list,
        // behind the Afrikaans one, but is ruler 1 of section 0.
        int section, ruler;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.ruler));
        ahead = nullptr;
        const std::string counted = Page(RULER_VIEW_RULER, c.ruler, c.section);
        // Turned into text now, because the second page overwrites last.
        const std::string chart = Steps(last);
        zsRulerPageRequest r;
        r.pDoc = doc.get();
        r.pRulers = &rulers;
        r.nCurLanguage = c.section;
        r.nCurRuler = c.ruler;
        ASSERT_TRUE(zMayCountRulerPageApart(r));
        const zsRulerCounts apart = zCountRulerPageApart(r);
        // Points at a local of this loop pass, so it is cleared at the start of the next pass and
        // again after the loop.
        ahead = &apart;
        EXPECT_EQ(Page(RULER_VIEW_RULER, c.ruler, c.section), counted);
        EXPECT_EQ(Steps(last), chart);
        // Without this, two pages that both counted nothing would also compare equal.
        EXPECT_GT(apart.nEntries, 0);
    }
    ahead = nullptr;
}

TEST_F(RulerPage, CountsSharedAmongThreadsAreThoseOfOneCount)
{
    // More entries than several runs hold, their keys changing along the section, so that a run
    // lost, counted twice or cut short at either end changes the counts.
    const wchar_t* const kinds[] = {L"apa", L"\u00E9lan", L"123", L"\u1E13uka", L"-zoo", L"\u0161ok", L"", L"\u4E2D\u6587"};
    // That is 41037 entries, 77 more than a multiple of 8192, so the section does not divide
    // evenly.
    const int n = 5 * 8192 + 77;
    // Indexed by key, 0 for A up to 25 for Z, and filled one entry at a time as the section is
    // built, so it owes nothing to the shared counting.
    std::array<long long, 26> expected{};
    long long all = 0;
    const zcRuler& ruler = *rulers.GetNthRulerOfLanguage(0, 0);
    for (int i = 0; i < n; ++i) {
        // The kind changes after 97 entries and the pattern repeats after 8 * 97 = 776.
        std::wstring lemma = kinds[(i / 97) % 8];
        // Every fifth entry gets a letter in front, which then decides its key: entry 5 gets f,
        // entry 130 gets a. As 5 and 26 have no common factor, all 26 letters turn up, and signs
        // such as "123" that have no key of their own are counted here and there.
        if (i % 5 == 0)
            lemma = std::wstring(1, (wchar_t)(L'a' + i % 26)) + lemma;
        Entry(en, lemma.c_str());
        // The key is 0 for a sign that counts nowhere; it must not reach the subtraction below.
        if (const wchar_t key = zRulerVariantKey(ruler, lemma.c_str())) {
            ++expected[(size_t)(key - L'A')];
            ++all;
        }
    }
    zsRulerPageRequest r;
    r.pDoc = doc.get();
    r.pRulers = &rulers;
    r.nCurRuler = 0;
    ASSERT_TRUE(zMayCountRulerPageApart(r));
    for (const int threads : {0, 1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads beside this one");
        // A new object for each number of threads, since the runs of one are used up once they
        // have been worked through.
        zcRulerPageCounting counting(r);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&counting] { counting.Work(); });
        // This thread takes runs as well, so with 0 workers it does the whole count alone.
        counting.Work();
        // The workers must have finished before Result() is read, or runs still being counted
        // would be left out.
        for (std::thread& w : workers)
            w.join();
        const zsRulerCounts counts = counting.Result();
        EXPECT_EQ(counts.aEntries, expected);
        EXPECT_EQ(counts.nEntries, all);
        EXPECT_EQ(counts.nMaxEntries, *std::max_element(expected.begin(), expected.end()));
        // A Work() after every run is taken adds nothing.
        counting.Work();
        EXPECT_EQ(counting.Result().nEntries, all);
    }
    EXPECT_EQ(zCountRulerPageApart(r).aEntries, expected);
    // A request the page would not count apart leaves the counts empty.
    r.nCurRuler = 5;
    // Section 0 has no ruler 5, so there is nothing to count; working and asking for the result
    // are still allowed.
    zcRulerPageCounting none(r);
    none.Work();
    EXPECT_EQ(none.Result().nEntries, 0);
}

TEST_F(RulerPage, CountsAreMadeApartOnlyForAnUnfilteredLoadedRulerView)
{
    Entry(en, L"apa");
    zsRulerPageRequest r;
    r.pDoc = doc.get();
    r.pRulers = &rulers;
    r.nCurRuler = 0;
    EXPECT_TRUE(zMayCountRulerPageApart(r));
    r.nView = RULER_VIEW_GRAPH;  // the graph measures text with the kept lengths
    EXPECT_FALSE(zMayCountRulerPageApart(r));
    r.nView = RULER_VIEW_RULER;
    // No ruler chosen, a ruler past the last, a section past the two that exist and a negative
    // section. Each is refused, and counting anyway gives empty counts.
    for (const auto& [section, ruler] : {std::pair{0, -1}, {0, 5}, {2, 0}, {-1, 0}}) {
        r.nCurLanguage = section;
        r.nCurRuler = ruler;
        EXPECT_FALSE(zMayCountRulerPageApart(r)) << section << "/" << ruler;
        EXPECT_EQ(zCountRulerPageApart(r).nEntries, 0);
    }
    // Back to a request that is accepted, so that the next refusal can come from the filter alone.
    r.nCurLanguage = 0;
    r.nCurRuler = 0;
    zcNoDigitsFilter filter;
    doc->SetFilter(0, &filter);
    EXPECT_FALSE(zMayCountRulerPageApart(r));
    doc->SetFilter(0, nullptr);
    UseDriver(true);
    io.loadAllResult = false;
    // The question is not a mere look at the request: it has the driver load all entries, as the
    // call count of 1 below shows, and a refused load makes the answer no.
    EXPECT_FALSE(zMayCountRulerPageApart(r));
    EXPECT_EQ(io.loadAllCalls, 1);
    io.loadAllResult = true;
    // The earlier refusal is not remembered; the driver is asked again.
    EXPECT_TRUE(zMayCountRulerPageApart(r));
}

TEST(RulerScale, TheMaximumIsTheNextEvenNumberAboveTheLargestShareAndAtLeastTwo)
{
    zcDocument doc;
    // The largest of three shares decides: the ruler's percentage, the entries' and the text's.
    // With 3 entries and at most 1 under a key the share is 33.3, so 34. In the sixth case they
    // are 1, 3 and 5.1, so 6. An even share such as 4.0 stays as it is, and totals of 0 count as a
    // share of 0.
    const struct
    {
        float percent;
        long long entries, maxEntries, text, maxText;
        double expected;
    } cases[] = {
        {3.2f, 0, 0, 0, 0, 4},    {0, 0, 0, 0, 0, 2},       {4.0f, 0, 0, 0, 0, 4},
        {0.5f, 0, 0, 0, 0, 2},    {0, 3, 1, 0, 0, 34},      {1, 100, 3, 1000, 51, 6},
        {0, 1, 1, 10, 10, 100},   {20.0f, 10, 1, 0, 0, 20},
    };
    for (const auto& c : cases) {
        zcRuler ruler(&doc, 0);
        ruler.m_aLetters = {Letter(L"A", c.percent), Letter(L"B", 0)};
        zsRulerCounts counts;
        counts.nEntries = c.entries;
        counts.nMaxEntries = c.maxEntries;
        counts.nText = c.text;
        counts.nMaxText = c.maxText;
        EXPECT_EQ(zRulerScaleMax(ruler, counts), c.expected) << c.percent << " " << c.entries;
    }
}

TEST(RulerScale, PictureSizesFollowTheDialogWidth)
{
    // The width is the dialog's less 64, but at least 100: 165 gives 101, and -50 gives 100. The
    // ruler view is 244 high whatever its width. The graph is half as high as wide, rounded down,
    // but at least 300, so 1001 gives 500.
    const struct
    {
        int dialog, view, width, height;
    } cases[] = {
        {0, RULER_VIEW_RULER, 100, 244},    {163, RULER_VIEW_RULER, 100, 244}, {164, RULER_VIEW_RULER, 100, 244},
        {165, RULER_VIEW_RULER, 101, 244},  {163, RULER_VIEW_GRAPH, 100, 300}, {664, RULER_VIEW_GRAPH, 600, 300},
        {1065, RULER_VIEW_GRAPH, 1001, 500}, {-50, RULER_VIEW_GRAPH, 100, 300},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        zRulerPictureSize(c.dialog, c.view, w, h);
        EXPECT_EQ(w, c.width) << c.dialog;
        EXPECT_EQ(h, c.height) << c.dialog;
    }
}

// Picks one row of a chart by the top edge of its rectangles, in the order they were drawn. The
// ruler's bars start at 40, the dictionary's at 100 and the legend's squares at 182.
std::vector<zsRulerDraw> Rects(const zsRulerChart& chart, int y)
{
    std::vector<zsRulerDraw> out;
    for (const auto& s : chart.aSteps)
        if (s.eKind == zsRulerDraw::Rect && s.y == y)
            out.push_back(s);
    return out;
}

TEST(RulerCharts, TheRulerViewStacksTheRulerAndTheDictionaryBars)
{
    zcDocument doc;
    zcRuler ruler(&doc, 0);
    ruler.m_aLetters = {Letter(L"A", 50), Letter(L"B", 25), Letter(L"C", 25), Letter(L"#", 0)};
    zsRulerCounts counts;
    counts.aEntries[0] = 1, counts.aEntries[2] = 3, counts.aEntries[25] = 4;  // Z in no letter
    counts.nEntries = 8;
    const zsRulerChart chart = zRulerViewChart(ruler, counts, 440);  // bar length 400
    EXPECT_EQ(chart.nHeight, 244);
    const auto ruled = Rects(chart, 40);
    ASSERT_EQ(ruled.size(), 4u);
    // The bars share 400 pixels from x 20: 50 percent is 200, so B starts at 220. Each bar is one
    // pixel wider than its share and overlaps the start of the next, which is why the # with 0
    // percent still has a width of 1.
    const int ruledX[] = {20, 220, 320, 420}, ruledW[] = {201, 101, 101, 1};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ruled[k].x, ruledX[k]) << k;
        EXPECT_EQ(ruled[k].w, ruledW[k]) << k;
        EXPECT_EQ(ruled[k].brush, zRulerColour(k));
        EXPECT_TRUE(ruled[k].bFill);
    }
    // B has no entries and no bar; the entries of Z count in G but in no bar.
    const auto counted = Rects(chart, 100);
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].x, 20);
    // One of 8 entries is 50 of the 400 pixels, plus the overlapping one. C starts at 70 with 3/8,
    // 150 + 1. Z would take the remaining 200, which stay blank.
    EXPECT_EQ(counted[0].w, 51);
    EXPECT_EQ(counted[1].x, 70);
    EXPECT_EQ(counted[1].w, 151);
    // The colour goes by the letter's place in the ruler, not by the number of bars drawn: C is
    // the second bar here but keeps colour 2, the same as in the row above.
    EXPECT_EQ(counted[1].brush, zRulerColour(2));
    // Legend: columns of 64 pixels (six fit in 440).
    const auto legend = Rects(chart, 182);
    ASSERT_EQ(legend.size(), 4u);
    // The fourth legend entry stands at 3 * 64.
    EXPECT_EQ(legend[3].x, 192);
    // Grid lines at every tenth, ticks at every hundredth of the bar.
    const long ticks = std::count_if(chart.aSteps.begin(), chart.aSteps.end(),
                                     [](const zsRulerDraw& s) { return s.eKind == zsRulerDraw::Line && s.y == 160 && s.y2 == 166; });
    // Both ends have a tick, so 0 to 100 makes 101.
    EXPECT_EQ(ticks, 101);

    zcRuler zeros(&doc, 0);
    zeros.m_aLetters = {Letter(L"A", 0), Letter(L"B", 0)};
    // Percentages that add up to 0 leave the row without bars, unlike the # above, which had other
    // shares beside it.
    EXPECT_TRUE(Rects(zRulerViewChart(zeros, zsRulerCounts(), 440), 40).empty());
}

TEST(RulerCharts, TheGraphViewDrawsBarsToTheScaleAndARulerWithoutLettersNothing)
{
    zcDocument doc;
    zcRuler ruler(&doc, 0);
    ruler.m_aLetters = {Letter(L"A", 0), Letter(L"B", 0)};
    zsRulerCounts counts;
    counts.aEntries[0] = 1, counts.aEntries[1] = 3;
    // B holds 3 of 4 entries, 75 percent, and the next even number is 76. Its bar is 75 / 76 *
    // 236, about 233 pixels.
    counts.nEntries = 4, counts.nMaxEntries = 3;
    // 352 x 300: plot 320 x 236, slots of 160, bars 10 wide, baseline 248, scale 76.
    const zsRulerChart chart = zRulerGraphChart(ruler, counts, 352, 300, {L"space", L"entries", L"ruler"});
    // The width is tested along with the colour, so a rectangle of the same colour but another
    // size is not taken for a bar. What remains is A's shadow and bar, then B's.
    std::vector<zsRulerDraw> bars;
    for (const auto& s : chart.aSteps)
        if (s.eKind == zsRulerDraw::Rect && s.brush == zsRulerColour{255, 255, 204} && s.w == 10)
            bars.push_back(s);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[2].x, 260);  // B's shadow
    EXPECT_EQ(bars[2].y, 16);
    EXPECT_EQ(bars[2].h, 233);
    EXPECT_EQ(bars[3].x, 259);
    EXPECT_EQ(bars[3].y, 15);
    // From 15 the bar reaches down over pixel 248, the baseline: 15 + 234 = 249. The shadow starts
    // one pixel further right and lower and ends on the same line, hence its 233.
    EXPECT_EQ(bars[3].h, 234);
    // The ruler's points lie on the baseline: percentages 0.
    long crosses = std::count_if(chart.aSteps.begin(), chart.aSteps.end(), [](const zsRulerDraw& s) {
        // Looks for the level stroke of a point's cross, 6 pixels long and on the baseline; two
        // letters make two of them.
        return s.eKind == zsRulerDraw::Line && s.pen == zsRulerColour{255, 0, 0} && s.y == 248 && s.y2 == 248 &&
               s.x2 - s.x == 6;
    });
    EXPECT_EQ(crosses, 2);
    // Scale labels at every even step up to 76.
    long labels = std::count_if(chart.aSteps.begin(), chart.aSteps.end(),
                                [](const zsRulerDraw& s) { return s.eKind == zsRulerDraw::Text && s.nAlign == 2; });
    // 0, 2, 4 and so on up to 76 makes 76 / 2 + 1 labels.
    EXPECT_EQ(labels, 39);

    zcRuler empty(&doc, 0);
    EXPECT_TRUE(zRulerGraphChart(empty, counts, 352, 300, {}).aSteps.empty());
}

TEST_F(RulerPage, TheRulerViewPageListsSectionsAndRulersAndShowsThePicture)
{
    Entry(en, L"apa");
    // With the one from SetUp the section now has rulers 0, 1 and 2. They stand on both sides of
    // the Afrikaans ruler in the list, yet the links below number them without a gap.
    rulers.AddDefaultRuler(0);
    rulers.AddDefaultRuler(0);
    // The angle brackets have to arrive in the page as entities, or the name would be read as a
    // tag.
    rulers.m_aRulers.back()->m_sName = L"third <one>";
    const std::string page = Page(RULER_VIEW_RULER, 1);
    // The current section, ruler and view appear as plain text and the others as links, which is
    // why the second English has no link while the first has one.
    EXPECT_NE(page.find("<p><b>Select language:</b> English | "
                        "<a href=\"zedra://RulerTool.SetCurrentLanguage(1)\">Afrikaans</a><br><b>Rulers:</b> "
                        "<a href=\"zedra://RulerTool.SetCurrentRuler(0)\">English</a> | English | "
                        "<a href=\"zedra://RulerTool.SetCurrentRuler(2)\">third &lt;one&gt;</a><br>[ Ruler | "
                        "<a href=\"zedra://RulerTool.ViewGraph()\">Graph</a> ]"
                        "<p><b>Configured Ruler vs. current dictionary:</b><p><img border=0 src=\"file://"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("ZDRuler1.png\"></body></html>\n"), std::string::npos);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(last.nWidth, 536);
    EXPECT_EQ(last.nHeight, 244);
    EXPECT_EQ(pictures, std::vector<std::wstring>{L"/tmp/private/ZDRuler1.png"});

    // The other section has one ruler: its name alone, whatever this section holds.
    const std::string other = Page(RULER_VIEW_RULER, 0, 1);
    EXPECT_NE(other.find("<br><b>Rulers:</b> Afrikaans<br>[ "), std::string::npos) << other;
}

TEST_F(RulerPage, TheFilterNoRulerAndAFailedPictureAreSaidOnThePage)
{
    Entry(en, L"apa");
    zcNoDigitsFilter filter;
    doc->SetFilter(0, &filter);
    EXPECT_NE(Page(RULER_VIEW_RULER).find("<p><b>Configured Ruler vs. current dictionary (Filter is applied):</b>"),
              std::string::npos);
    // Cleared before the next page, so that what follows is not about the filter.
    doc->SetFilter(0, nullptr);

    std::string page = Page(RULER_VIEW_RULER, -1);
    EXPECT_NE(page.find("<p>No ruler selected.</body>"), std::string::npos) << page;
    EXPECT_EQ(writes, 0);

    writerFails = true;
    // The first page of this test put its picture in here; emptied, the list can show that a
    // failed picture adds nothing.
    pictures.clear();
    page = Page(RULER_VIEW_GRAPH);
    EXPECT_NE(page.find("<br>[ <a href=\"zedra://RulerTool.ViewRuler()\">Ruler</a> | Graph ]"
                        "<p>The chart could not be drawn.</body>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_TRUE(pictures.empty());

    // The writer works again from here on, so the message can come only from the missing letters;
    // writes at 0 shows that it was not even asked.
    rulers.m_aRulers[0]->m_aLetters.clear();
    writerFails = false;
    page = Page(RULER_VIEW_GRAPH);
    EXPECT_NE(page.find("<p>This ruler has no letters.</body>"), std::string::npos) << page;
    EXPECT_EQ(writes, 0);
}

// With a single section there is nothing to choose, so the page drops both captions and starts
// with the ruler's name. The document is built by hand because the fixture's has two sections.
TEST_F(RulerPage, AOneSectionDictionaryListsTheRulerNamesAfterTheHead)
{
    auto one = std::make_unique<zcDocument>();
    one->CreateDoc(L"Zedra");
    one->CreateDefaultZedraDTD();
    auto* d = static_cast<zcDictionary*>(one->AllocateElementByID(ELEMID_DICTIONARY));
    one->SetDictionary(d);
    d->CreateMonolingual(L"Test", L"Lorvan", 0, L"", L"");
    zcRulers list;
    list.SetDocument(one.get());
    list.LoadFromDocument();
    zsRulerPageRequest r;
    r.pDoc = one.get();
    r.pRulers = &list;
    r.nCurRuler = 0;
    const std::string page = zBuildRulerPage(r, nullptr, [](const zsRulerChart&) { return L"/x.png"; }, pictures);
    EXPECT_EQ(page.find("Select language"), std::string::npos);
    EXPECT_EQ(page.find("Rulers:"), std::string::npos);
    const size_t body = page.find("<body ");
    ASSERT_NE(body, std::string::npos);
    EXPECT_NE(page.find("style=\"font-family: arial,verdana,tahoma\">", body), std::string::npos) << page;
    const size_t names = page.find("Lorvan<br>[ Ruler | ");
    ASSERT_NE(names, std::string::npos) << page;
    // The body tag has attributes, so its end is searched for; the first character after it that
    // is no blank or line end must be the name.
    const size_t tagEnd = page.find('>', body) + 1;
    EXPECT_EQ(page.find_first_not_of(" \r\n", tagEnd), names) << page;  // nothing but the line end between
}

TEST_F(RulerPage, ARefusedLoadShowsNoEntriesLoaded)
{
    Entry(en, L"apa");
    UseDriver(true);
    io.loadAllResult = false;
    const std::string page = Page(RULER_VIEW_RULER);
    // Building the page asks the driver to load the entries, once, and a refusal ends the page
    // before a chart is made.
    EXPECT_EQ(io.loadAllCalls, 1);
    EXPECT_NE(page.find("<p>No entries loaded.</body>"), std::string::npos) << page;
    EXPECT_EQ(writes, 0);
    io.loadAllResult = true;
    EXPECT_NE(Page(RULER_VIEW_RULER).find("<img"), std::string::npos);
}

// The heights of the blue text bars of a graph (each letter's shadow, then its bar).
std::vector<int> TextBarHeights(const zsRulerChart& chart)
{
    // Letters without text contribute nothing here, so with entries under A and B the result has
    // four heights: 0 and 1 for A, 2 and 3 for B. The limit on the width leaves out larger
    // rectangles in the same blue.
    std::vector<int> out;
    for (const auto& s : chart.aSteps)
        if (s.eKind == zsRulerDraw::Rect && s.brush == zsRulerColour{0, 0, 255} && s.w < 32)
            out.push_back(s.h);
    return out;
}

TEST_F(RulerPage, TheGraphMeasuresTextOnceAndARebuildAfterAnEntryChangedShowsTheNewShare)
{
    zcEntry* apa = Entry(en, L"apa");
    Entry(en, L"bok");
    zsRulerCounts counts;
    const zcRuler& ruler = *rulers.GetNthRulerOfLanguage(0, 0);
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, counts);
    ASSERT_GT(counts.nText, 0);
    // "apa" and "bok" have equally many letters and nothing else to print, so neither share is
    // larger until one entry is changed below.
    EXPECT_EQ(counts.Text(L'A'), counts.Text(L'B'));
    // This number is a running total of measurements, not the number of lengths kept, so it grows
    // whenever something is measured again.
    EXPECT_EQ(lengths.GetNumMeasured(), 2);

    Page(RULER_VIEW_GRAPH);
    ASSERT_EQ(writes, 1);
    std::vector<int> bars = TextBarHeights(last);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0], bars[2]);
    Page(RULER_VIEW_RULER);
    Page(RULER_VIEW_GRAPH);
    EXPECT_EQ(lengths.GetNumMeasured(), 2);  // switching views measured nothing again

    apa->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"a very long pronunciation that prints");
    // The event is what makes the kept length of this entry be forgotten. It is fired after the
    // attribute is set, so that the next count measures the new text.
    Evt_EntryChanged.Trigger(nullptr, apa);
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, counts);
    EXPECT_EQ(lengths.GetNumMeasured(), 3);  // only the changed entry
    EXPECT_GT(counts.Text(L'A'), counts.Text(L'B'));
    Page(RULER_VIEW_GRAPH);
    bars = TextBarHeights(last);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_GT(bars[0], bars[2]);

    Evt_StylesChanged.Trigger(nullptr, nullptr);
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, counts);
    // The 3 so far plus both entries again.
    EXPECT_EQ(lengths.GetNumMeasured(), 5);  // a style change measures everything again
}

TEST_F(RulerPage, KeptLengthsFollowTheirEntriesWhenEntriesAreAddedOrRemoved)
{
    Entry(en, L"apa");
    zcEntry* bok = Entry(en, L"bok");
    Entry(en, L"cirkel");
    const zcRuler& ruler = *rulers.GetNthRulerOfLanguage(0, 0);
    zsRulerCounts first, counts;
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, first);
    ASSERT_EQ(lengths.GetNumMeasured(), 3);

    auto* added = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    added->SetLemmaSign(L"aap");
    // Were lengths kept by position, each old entry would now be given its neighbour's or be
    // measured again; the total of 4 and B's unchanged text rule out both.
    en->InsertChild(0, added);  // every kept entry moves one place on
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, counts);
    EXPECT_EQ(lengths.GetNumMeasured(), 4);  // only the new one
    EXPECT_EQ(counts.Entries(L'A'), 2);
    EXPECT_EQ(counts.Text(L'B'), first.Text(L'B'));
    EXPECT_EQ(counts.Text(L'A'), first.Text(L'A') * 2);  // "aap" prints as long as "apa"

    // The node is only detached, so the test has to delete it, which it does after the count.
    bok->RemoveNode();  // taken out of the section
    zCountRulerEntries(en, 0, ruler, nullptr, &lengths, counts);
    EXPECT_EQ(lengths.GetNumMeasured(), 4);
    // The counts object still held the previous result when it was handed in, so the 0 here also
    // shows that a count starts afresh.
    EXPECT_EQ(counts.Entries(L'B'), 0);
    EXPECT_EQ(counts.nEntries, 3);
    // The first total was a + b + c. Now "aap" and "apa" give 2a and "cirkel" gives c, which is
    // the first total less b plus a.
    EXPECT_EQ(counts.nText, first.nText - first.Text(L'B') + first.Text(L'A'));
    delete bok;

    // Another ruler finds the keys again but keeps the lengths.
    zcRuler other(doc.get(), 0);
    other.m_aLetters = {Letter(L"A", 50, {L"c"}), Letter(L"C", 50)};
    zCountRulerEntries(en, 0, other, nullptr, &lengths, counts);
    EXPECT_EQ(lengths.GetNumMeasured(), 4);
    // With c as a variant of A, "cirkel" joins "aap" and "apa", and nothing is left under C.
    EXPECT_EQ(counts.Entries(L'A'), 3);
}

TEST(RulerTextLengths, ALargeSectionMeasuredOnSeveralThreadsGivesEachEntrysPlainTextLength)
{
    const bool registered =
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    zcDocument doc;
    zBuildFixtureDictionary(doc, 6000, 3, zeFixtureShape::Rich);
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    zcRulers rulers;
    rulers.SetDocument(&doc);
    rulers.LoadFromDocument();
    const zcRuler& ruler = *rulers.GetNthRulerOfLanguage(0, 0);
    zcRulerTextLengths lengths;
    zsRulerCounts counts;
    zCountRulerEntries(section, 0, ruler, nullptr, &lengths, counts);

    // The same counts from each entry rendered alone as plain text, one after the other.
    SExportOptions options;
    // These options have to agree with the ones used for measuring: a marker, frequency or label
    // printed on one side only would make the sums differ.
    options.bIncludeIncomplete = true;
    options.bHyperlink = false;
    options.bIncompleteMarker = false;
    options.bFrequency = false;
    options.bEntities = true;
    options.mapSections[0].nRefLabelSet = 0;
    zsRulerCounts alone;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        // A sign without a key gives 0 - 'A', a negative number, and is skipped by the range test
        // that follows.
        const int k = zRulerVariantKey(ruler, entry->GetLemmaSign()) - L'A';
        if (k < 0 || k >= 26)
            continue;
        long long n = 0;
        // Line ends are left out of the length, blanks are not. The comparison adds 1 or 0.
        for (const wchar_t c : zRenderEntryAsText(entry, section, options))
            n += c != L'\n' && c != L'\r';
        ++alone.aEntries[(size_t)k];
        alone.aText[(size_t)k] += n;
        alone.nText += n;
    }
    // Makes sure that the comparison below rests on a large number of entries.
    ASSERT_GT(counts.nEntries, 2000);
    EXPECT_EQ(counts.aEntries, alone.aEntries);
    EXPECT_EQ(counts.aText, alone.aText);
    EXPECT_EQ(counts.nText, alone.nText);
    // Each counted entry was measured exactly once; one taken by two threads would make this
    // number larger.
    EXPECT_EQ(lengths.GetNumMeasured(), counts.nEntries);
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
}

}  // namespace
