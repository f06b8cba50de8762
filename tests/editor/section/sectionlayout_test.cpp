// Geometry of the section window: the areas for window sizes, stored sizes and options, and the
// repair of stored, dragged and option values.
#include "editor/section/sectionlayout.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using R = zsWindowRect;

// Fills the layout input from the values a case varies. The frame width stays at 1000, so a side
// panel stored as 0 is repaired to 1000 / 10 = 100.
zsSectionLayoutInput Input(int w, int h, unsigned side, double preview, double edit, bool beside, bool tree,
                           bool title = false, bool wide = false)
{
    zsSectionLayoutInput in;
    in.nClientWidth = w;
    in.nClientHeight = h;
    in.nFrameWidth = 1000;
    in.nSidePanelWidth = side;
    in.dPreviewWidth = preview;
    in.dEditPanelsHeight = edit;
    in.bPreviewBeside = beside;
    in.bTree = tree;
    in.bTitleBar = title;
    in.nTitleHeight = title ? 20 : 0;
    in.bWideToolsWindow = wide;
    return in;
}

TEST(SectionLayout, AreasForSizesAndOptions)
{
    struct Case
    {
        const char* what;
        zsSectionLayoutInput in;
        // Expected areas as x, y, width, height; an area that is not shown is R{}.
        R side, preview, tree, title, tools;
    };
    // Beside, the preview takes its fraction of what the side panel leaves: (1000 - 140) * 0.55 =
    // 473, so it starts at 527. A wide tools window also runs under the preview and takes that
    // height from it. Above with a tree, the preview first gets a third, 600 / 3 = 200, and the
    // edit fraction divides the other 400. In the narrow case 0.55 of 50 pixels would be 27, but
    // 30 stay for the tools, which leaves 20.
    const Case cases[] = {
        {"beside, tree, no title", Input(1000, 600, 140, 0.55, 0.5, true, true),
         R{0, 0, 140, 600}, R{527, 0, 473, 600}, R{140, 0, 387, 300}, R{}, R{140, 300, 387, 300}},
        {"beside, tree with title bar", Input(1000, 600, 140, 0.55, 0.5, true, true, true),
         R{0, 0, 140, 600}, R{527, 0, 473, 600}, R{140, 20, 387, 280}, R{140, 0, 387, 20}, R{140, 300, 387, 300}},
        {"beside, tree, wide tools window", Input(1000, 600, 140, 0.55, 0.5, true, true, false, true),
         R{0, 0, 140, 600}, R{527, 0, 473, 300}, R{140, 0, 387, 300}, R{}, R{140, 300, 860, 300}},
        {"beside, no tree", Input(1000, 600, 140, 0.55, 0.5, true, false),
         R{0, 0, 140, 600}, R{527, 0, 473, 600}, R{}, R{}, R{140, 0, 387, 600}},
        {"beside, no tree, wide tools window", Input(1000, 600, 140, 0.55, 0.4, true, false, false, true),
         R{0, 0, 140, 600}, R{140, 0, 860, 360}, R{}, R{}, R{140, 360, 860, 240}},
        {"above, tree", Input(1000, 600, 140, 0.55, 0.5, false, true),
         R{0, 0, 140, 600}, R{140, 0, 860, 200}, R{140, 200, 860, 200}, R{}, R{140, 400, 860, 200}},
        {"above, tree with title bar", Input(1000, 600, 140, 0.55, 0.5, false, true, true),
         R{0, 0, 140, 600}, R{140, 0, 860, 200}, R{140, 220, 860, 180}, R{140, 200, 860, 20}, R{140, 400, 860, 200}},
        {"above, no tree", Input(1000, 600, 140, 0.55, 0.25, false, false),
         R{0, 0, 140, 600}, R{140, 0, 860, 450}, R{}, R{}, R{140, 450, 860, 150}},
        // Below the minimum size the window is laid out as 320 x 280.
        {"tiny window", Input(100, 50, 140, 0.55, 0.5, true, true),
         R{0, 0, 140, 280}, R{221, 0, 99, 280}, R{140, 0, 81, 140}, R{}, R{140, 140, 81, 140}},
        // The preview keeps 30 pixels on either side.
        {"preview at its minimum", Input(1000, 600, 140, 0.05, 0.5, true, false),
         R{0, 0, 140, 600}, R{957, 0, 43, 600}, R{}, R{}, R{140, 0, 817, 600}},
        {"narrow preview area", Input(320, 300, 270, 0.55, 0.5, true, false),
         R{0, 0, 270, 300}, R{300, 0, 20, 300}, R{}, R{}, R{270, 0, 30, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zsSectionLayout out = zLayoutSection(c.in);
        EXPECT_EQ(out.side, c.side);
        EXPECT_EQ(out.preview, c.preview);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_EQ(out.title, c.title);
        EXPECT_EQ(out.tools, c.tools);
    }
}

// The areas of a window with a tree fill the client area without overlapping, whatever the size.
TEST(SectionLayout, AreasTileTheWindow)
{
    // No size is below the 320 x 280 minimum, as a smaller window is laid out larger than it is
    // and its areas would leave w and h. Odd sizes force rounding: (333 - 150) * 0.6 = 109.8.
    for (bool beside : {true, false})
        for (bool wide : {true, false})
            for (int w : {320, 333, 640, 1279})
                for (int h : {280, 301, 777}) {
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (beside ? " beside" : " above") +
                                 (wide ? " wide" : ""));
                    const zsSectionLayout out = zLayoutSection(Input(w, h, 150, 0.6, 0.35, beside, true, true, wide));
                    long area = 0;
                    for (const R& r : {out.side, out.preview, out.tree, out.title, out.tools}) {
                        EXPECT_GE(r.width, 0);
                        EXPECT_GE(r.height, 0);
                        EXPECT_GE(r.x, 0);
                        EXPECT_GE(r.y, 0);
                        EXPECT_LE(r.x + r.width, w);
                        EXPECT_LE(r.y + r.height, h);
                        area += static_cast<long>(r.width) * r.height;
                    }
                    // With the bounds checked above, the sum shows a pixel column or row that
                    // rounding lost or counted twice.
                    EXPECT_EQ(area, static_cast<long>(w) * h);
                }
}

TEST(SectionLayout, StoredSizesAreRepaired)
{
    struct Case
    {
        const char* what;
        zsSectionLayoutInput in;
        unsigned side;
        double preview;
        double edit;
    };
    // With bClientKnown off, the 0 x 0 size must not be taken for a very narrow window, or the 140
    // panel would be cut.
    zsSectionLayoutInput unknown = Input(0, 0, 140, 0.55, 0.5, true, true);
    unknown.bClientKnown = false;
    const Case cases[] = {
        {"a 290 side panel in a 300 window is cut to 280", Input(300, 400, 290, 0.55, 0.5, true, true), 280, 0.55, 0.5},
        {"a side panel of 0 is a tenth of the frame", Input(800, 400, 0, 0.55, 0.5, true, true), 100, 0.55, 0.5},
        {"a side panel below 20 is 20", Input(800, 400, 5, 0.55, 0.5, true, true), 20, 0.55, 0.5},
        {"fractions out of range", Input(800, 400, 140, 0.99, 0.01, true, true), 140, 0.55, 0.5},
        {"fractions at the bounds stay", Input(800, 400, 140, 0.95, 0.05, true, true), 140, 0.95, 0.05},
        // The preview fraction is repaired only where the preview stands beside.
        {"above keeps the preview fraction", Input(800, 400, 140, 2.0, 0.5, false, true), 140, 2.0, 0.5},
        {"client size unknown", unknown, 140, 0.55, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zsSectionLayout out = zLayoutSection(c.in);
        EXPECT_EQ(out.nSidePanelWidth, c.side);
        EXPECT_DOUBLE_EQ(out.dPreviewWidth, c.preview);
        EXPECT_DOUBLE_EQ(out.dEditPanelsHeight, c.edit);
        EXPECT_EQ(out.side.width, static_cast<int>(c.side));
    }
}

// Here 1 and 3 put the preview beside by themselves; with 0 and 2 it stands above unless the
// second argument is true.
TEST(SectionLayout, PreviewBesideUnlessTwoWindowsSideBySide)
{
    EXPECT_TRUE(zSectionPreviewBeside(1, false));
    EXPECT_FALSE(zSectionPreviewBeside(2, false));
    EXPECT_TRUE(zSectionPreviewBeside(3, false));
    EXPECT_FALSE(zSectionPreviewBeside(0, false));
    EXPECT_TRUE(zSectionPreviewBeside(2, true));
    EXPECT_TRUE(zSectionPreviewBeside(0, true));
}

// Two kinds of repair are kept apart: a stored fraction out of range falls back to the default, so
// 0.99 becomes 0.55, while the option hook pulls it to the nearest bound, 0.95.
TEST(SectionLayout, ConstructionRepairsAndOptionHookClamps)
{
    EXPECT_DOUBLE_EQ(zRepairStoredPreviewWidth(0.99), 0.55);
    EXPECT_DOUBLE_EQ(zRepairStoredPreviewWidth(0.04), 0.55);
    EXPECT_DOUBLE_EQ(zRepairStoredPreviewWidth(0.7), 0.7);
    EXPECT_DOUBLE_EQ(zRepairStoredEditPanelsHeight(0.96), 0.5);
    EXPECT_DOUBLE_EQ(zRepairStoredEditPanelsHeight(0.6), 0.6);
    EXPECT_DOUBLE_EQ(zClampSectionFraction(0.99), 0.95);
    EXPECT_DOUBLE_EQ(zClampSectionFraction(2.0), 0.95);
    EXPECT_DOUBLE_EQ(zClampSectionFraction(-1.0), 0.05);
    EXPECT_DOUBLE_EQ(zClampSectionFraction(0.3), 0.3);

    // A stored 0 or 20000 gives the default 140, but 5 and -3 give the minimum 20. The 0 is
    // treated differently in zLayoutSection, which takes a tenth of the frame.
    EXPECT_EQ(zRepairStoredSidePanelWidth(0), 140u);
    EXPECT_EQ(zRepairStoredSidePanelWidth(20000), 140u);
    EXPECT_EQ(zRepairStoredSidePanelWidth(5), 20u);
    EXPECT_EQ(zRepairStoredSidePanelWidth(-3), 20u);
    EXPECT_EQ(zRepairStoredSidePanelWidth(10000), 10000u);

    struct Case
    {
        const wchar_t* text;
        std::optional<unsigned> width;
    };
    // Typed widths are clamped, so 20000 gives 10000 here and not 140. Spaces around the number
    // are accepted; zero, a negative number, trailing letters or an empty text give no value.
    const Case cases[] = {
        {L"5", 20u}, {L"20000", 10000u}, {L"250", 250u}, {L" 300 ", 300u},
        {L"abc", std::nullopt}, {L"0", std::nullopt}, {L"-40", std::nullopt}, {L"12px", std::nullopt}, {L"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSidePanelWidthFromOption(c.text), c.width) << std::wstring(c.text).size();
}

// The fraction functions reverse the layout's arithmetic, so a dropped sash keeps its place. An
// empty result means there was no client or usable size to divide by.
TEST(SectionLayout, SashDrags)
{
    EXPECT_EQ(zSidePanelWidthFromDrag(10), 20u);
    EXPECT_EQ(zSidePanelWidthFromDrag(333), 333u);

    // Preview: dragged width over the client width less max(side, 50).
    EXPECT_DOUBLE_EQ(*zPreviewWidthFromDrag(430, 1000, 140), 0.5);
    // The side panel of 30 counts as 50: 95 / (1000 - 50) = 0.1.
    EXPECT_DOUBLE_EQ(*zPreviewWidthFromDrag(95, 1000, 30), 0.1);
    EXPECT_DOUBLE_EQ(*zPreviewWidthFromDrag(5000, 1000, 140), 0.95);
    EXPECT_DOUBLE_EQ(*zPreviewWidthFromDrag(100, 100, 140), 0.05);  // no room: the minimum
    EXPECT_FALSE(zPreviewWidthFromDrag(100, 0, 140));

    // Notebook: dragged height over the usable height.
    EXPECT_DOUBLE_EQ(*zEditPanelsHeightFromDrag(300, 600, true, true), 0.5);
    // The preview's third comes off first: 200 / (600 - 200) = 0.5, the same fraction that gives a
    // 200 high tools area in the layout cases.
    EXPECT_DOUBLE_EQ(*zEditPanelsHeightFromDrag(200, 600, false, true), 0.5);  // a third less
    EXPECT_DOUBLE_EQ(*zEditPanelsHeightFromDrag(300, 600, false, false), 0.5);
    EXPECT_DOUBLE_EQ(*zEditPanelsHeightFromDrag(1, 600, true, true), 0.05);
    EXPECT_FALSE(zEditPanelsHeightFromDrag(10, 0, true, true));
    EXPECT_FALSE(zEditPanelsHeightFromDrag(10, -5, true, true));
}

// A stored first column width out of range is replaced by the second argument less 50, held
// between 70 and 500: 140 gives 90, 100 gives 70, 900 gives 500. A usable 250 is kept. The other
// column falls back to a fixed 320.
TEST(SectionLayout, TermbaseEntryListColumns)
{
    EXPECT_EQ(zTermListColumn0Width(10, 140), 90);
    EXPECT_EQ(zTermListColumn0Width(10, 100), 70);
    EXPECT_EQ(zTermListColumn0Width(10, 900), 500);
    EXPECT_EQ(zTermListColumn0Width(0, 10), 70);
    EXPECT_EQ(zTermListColumn0Width(250, 900), 250);
    EXPECT_EQ(zTermListColumn0Width(2001, 140), 90);
    EXPECT_EQ(zTermListColumn1Width(320), 320);
    EXPECT_EQ(zTermListColumn1Width(19), 320);
    EXPECT_EQ(zTermListColumn1Width(2000), 2000);
}
} // namespace
