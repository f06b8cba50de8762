// The overlay editor's line-break markup and the fitting of its stored place to the display.
#include <gtest/gtest.h>

#include "Shared/controls/overlaytext.h"

namespace {

TEST(OverlayText, LineBreakMarkupBothWays)
{
    EXPECT_EQ(zOverlayTextFromField(L"one%ntwo"), L"one\ntwo");
    EXPECT_EQ(zOverlayTextFromField(L"%n%n"), L"\n\n");
    EXPECT_EQ(zOverlayTextFromField(L"100% new"), L"100% new");
    EXPECT_EQ(zFieldTextFromOverlay(L"one\ntwo"), L"one%ntwo");
    EXPECT_EQ(zFieldTextFromOverlay(L"a\r\nb\rc"), L"a%nb%nc");
    EXPECT_EQ(zFieldTextFromOverlay(zOverlayTextFromField(L"x%ny%n")), L"x%ny%n");
}

TEST(OverlayPlacement, FitsTheDisplay)
{
    struct Case
    {
        zsOverlayPlacement in;
        int x, y;
    };
    const Case cases[] = {
        {{-1, -1, 500, 200}, 0, 0},         // first use
        {{100, 50, 500, 200}, 100, 50},
        {{900, 900, 500, 200}, 524, 568},   // beyond the right and bottom edges
        {{524, 568, 500, 200}, 524, 568},   // just inside
        {{525, 569, 500, 200}, 524, 568},   // touching the edge counts as reaching it
        {{10, 10, 1200, 200}, -176, 10},    // wider than the display
    };
    for (const auto& c : cases) {
        const zsOverlayPlacement out = zFitOverlayPlacement(c.in, 1024, 768);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, c.y);
        EXPECT_EQ(out.width, c.in.width);
        EXPECT_EQ(out.height, c.in.height);
    }
}

}  // namespace
