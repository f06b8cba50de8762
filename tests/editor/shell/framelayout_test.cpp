/*
 * Pins down the arithmetic and decisions behind the frame's layout: tabbed or side-by-side view,
 * window rectangles, tab titles, view switches and dialog placement. Most tests pass plain numbers
 * to free functions and compare the result, often from a table of cases, so no window is needed.
 * The stored rectangle test is the exception: it writes to a configuration object held in memory
 * and reads the values back.
 */
#include "editor/shell/framelayout.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

TEST(FrameLayout, ViewFollowsSectionCountAndPreference)
{
    // Three or more sections are tabbed whatever the preference says, two follow the preference,
    // and one or none is never tabbed.
    struct Case
    {
        int sections;
        bool preference;
        bool tabbed;
    } cases[] = {
        {3, false, true}, {3, true, true}, {5, false, true}, {2, true, true},
        {2, false, false}, {1, true, false}, {0, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zUseTabbedView(c.sections, c.preference), c.tabbed) << c.sections << " " << c.preference;
}

TEST(FrameLayout, TabHeightIsFontHeightTimesOnePointEightButAtLeast23)
{
    // 20 * 1.8 is 36 exactly, while 14 * 1.8 = 25.2 gives 25. For 12 the product 21.6 is below the
    // minimum, so 23 is used, as it is for zero and negative font heights.
    const std::pair<int, unsigned> cases[] = {{12, 23}, {20, 36}, {13, 23}, {14, 25}, {0, 23}, {-5, 23}};
    for (const auto& [pixels, height] : cases)
        EXPECT_EQ(zTabHeight(pixels), height) << pixels;
}

TEST(FrameLayout, SideBySideWindowsShareTheWidthAndTheLastTakesTheRemainder)
{
    // The -1 means that there is no tab strip. 1001 / 2 gives slots of 500 and 501, and a margin
    // of 2 on each side takes 4 off the width and height. The first window is thus 496 wide at x =
    // 2, the second 497 wide at 500 + 2.
    const auto rects = zLayoutSectionWindows(1001, 700, 2, -1);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (zsWindowRect{2, 2, 496, 696}));
    EXPECT_EQ(rects[1], (zsWindowRect{502, 2, 497, 696}));

    const auto three = zLayoutSectionWindows(900, 600, 3, -1);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (zsWindowRect{2, 2, 296, 596}));
    EXPECT_EQ(three[1], (zsWindowRect{302, 2, 296, 596}));
    EXPECT_EQ(three[2], (zsWindowRect{602, 2, 296, 596}));
}

TEST(FrameLayout, OneWindowFillsTheAreaAndNoWindowsGiveNoRectangles)
{
    // A single window without a strip gets the whole area, with no margin of 2 around it.
    const auto one = zLayoutSectionWindows(800, 600, 1, -1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (zsWindowRect{0, 0, 800, 600}));
    EXPECT_TRUE(zLayoutSectionWindows(800, 600, 0, -1).empty());
    EXPECT_TRUE(zLayoutSectionWindows(800, 600, 0, 30).empty());
}

TEST(FrameLayout, WindowsBelowAStripUseItsHeightOrAtLeast23)
{
    // The windows lie on top of each other below the strip, so the three rectangles are equal. A
    // strip of 36 leaves 600 - 36 = 564 for the height; strips of 22 and 0 are counted as 23.
    for (const auto& [strip, top] : {std::pair{36, 36}, std::pair{23, 23}, std::pair{22, 23}, std::pair{0, 23}}) {
        const auto rects = zLayoutSectionWindows(800, 600, 3, strip);
        ASSERT_EQ(rects.size(), 3u);
        for (const auto& r : rects)
            EXPECT_EQ(r, (zsWindowRect{0, top, 800, 600 - top})) << strip;
    }
}

TEST(FrameLayout, StoredSelectedSectionIsKeptOnlyWhenItNamesAWindow)
{
    // Valid values run from 0 to windows - 1. With three windows 2 is kept, but 3 falls back to 0,
    // as -1 does.
    struct Case
    {
        long stored;
        unsigned windows;
        int sections;
        int selected;
    } cases[] = {
        {1, 2, 2, 1}, {5, 2, 2, 0}, {-1, 2, 2, 0}, {2, 3, 3, 2}, {3, 3, 3, 0},
        {1, 1, 1, 0},  // one section: the stored value is not read
        {0, 1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zInitialSelectedSection(c.stored, c.windows, c.sections), c.selected) << c.stored;
}

TEST(FrameLayout, TabTitleNumbersFromOneAndAddsTheLanguageCode)
{
    EXPECT_EQ(zFormatTabTitle(1, L"English", L"en"), L"2. English [en]");
    EXPECT_EQ(zFormatTabTitle(0, L"Deutsch", L""), L"1. Deutsch");
    // An empty name leaves its two surrounding spaces in place, whereas an empty language code
    // drops the brackets along with it.
    EXPECT_EQ(zFormatTabTitle(2, L"", L"fr"), L"3.  [fr]");
}

TEST(FrameLayout, TabbedPreferenceSwitchesOnlyTwoSectionDocuments)
{
    // With two sections and two windows, a strip that disagrees with the preference leads to a
    // switch, and one that already agrees leads to a rebuild. Other section counts give None
    // because the preference does not affect their view.
    struct Case
    {
        bool preference;
        int sections;
        unsigned windows;
        bool strip;
        zeViewSwitch expected;
    } cases[] = {
        {true, 2, 2, false, zeViewSwitch::ToTabbed},
        {false, 2, 2, false, zeViewSwitch::Rebuild},
        {false, 2, 2, true, zeViewSwitch::ToSideBySide},
        {true, 2, 2, true, zeViewSwitch::Rebuild},
        {true, 2, 1, false, zeViewSwitch::Rebuild},  // expanded view: rebuilt
        {true, 3, 3, true, zeViewSwitch::None},
        {false, 1, 1, false, zeViewSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSwitchForTabbedPreference(c.preference, c.sections, c.windows, c.strip), c.expected)
            << c.preference << c.sections << c.windows << c.strip;
}

TEST(FrameLayout, ExpandedToggleWithPreferenceOnAlternatesTabbedAndSideBySide)
{
    // The last argument says whether the strip is showing, and the toggle goes to the opposite
    // view. A single window is rebuilt instead. With the preference off, or with three sections,
    // nothing is switched.
    EXPECT_EQ(zSwitchForExpandedToggle(true, 2, 2, true), zeViewSwitch::ToSideBySide);
    EXPECT_EQ(zSwitchForExpandedToggle(true, 2, 2, false), zeViewSwitch::ToTabbed);
    EXPECT_EQ(zSwitchForExpandedToggle(true, 2, 1, false), zeViewSwitch::Rebuild);
    EXPECT_EQ(zSwitchForExpandedToggle(false, 2, 2, false), zeViewSwitch::None);
    EXPECT_EQ(zSwitchForExpandedToggle(true, 3, 3, true), zeViewSwitch::None);
}

TEST(FrameLayout, DialogPlacementCentresOnTheReferenceAndRepairsStoredValues)
{
    // Centring a 460 x 400 dialog on this frame gives x = 100 + (1000 - 460) / 2 = 370 and y = 50
    // + (800 - 400) / 2 = 250. A bad stored x is replaced by 370 while the stored y of 200 stays.
    // Sizes are held between half the default, 230 x 200, and the display size.
    const zsWindowRect frame{100, 50, 1000, 800};
    struct Case
    {
        const char* name;
        zsStoredRect stored;
        zsWindowRect expected;
    } cases[] = {
        {"nothing stored", {}, {370, 250, 460, 400}},
        {"stored inside", {300, 200, 500, 450}, {300, 200, 500, 450}},
        {"negative x re-centred", {-5, 200, 460, 400}, {370, 200, 460, 400}},
        {"x near the right edge re-centred", {1915, 200, 460, 400}, {370, 200, 460, 400}},
        {"too small raised to half", {10, 10, 100, 50}, {10, 10, 230, 200}},
        {"too large cut to the display", {10, 10, 5000, 5000}, {10, 10, 1920, 1080}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zPlaceDialog(frame, 1920, 1080, 460, 400, c.stored), c.expected) << c.name;

    // A reference window off the display: the centred value is outside too, so the dialog is
    // centred on the display.
    const zsWindowRect offscreen{-3000, -3000, 100, 100};
    // Centring on the reference would give x = -3000 + (100 - 460) / 2 = -3180. Centring on the
    // display gives (1920 - 460) / 2 = 730 and (1080 - 400) / 2 = 340.
    EXPECT_EQ(zPlaceDialog(offscreen, 1920, 1080, 460, 400, {}), (zsWindowRect{730, 340, 460, 400}));
}

TEST(FrameLayout, StoredRectangleRoundTripsAndNegativeValuesAreNotWritten)
{
    // Built from an empty stream, the configuration starts without entries and does not read the
    // user's settings.
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    config.SetPath("/Find/WindowSize");
    zWriteWindowRect(&config, {40, 30, 460, 400});
    zWriteWindowRect(&config, {-8, 20, 470, 410});  // x off screen: the earlier x stays

    config.SetPath("/Find/WindowSize");
    const zsStoredRect stored = zReadStoredRect(&config);
    // The fields are optional values, so they must be known to be present before they are
    // dereferenced below. The result mixes both writes: x from the first, the rest from the
    // second.
    ASSERT_TRUE(stored.x && stored.y && stored.w && stored.h);
    EXPECT_EQ(*stored.x, 40);
    EXPECT_EQ(*stored.y, 20);
    EXPECT_EQ(*stored.w, 470);
    EXPECT_EQ(*stored.h, 410);

    config.SetPath("/Elsewhere");
    const zsStoredRect none = zReadStoredRect(&config);
    EXPECT_FALSE(none.x || none.y || none.w || none.h);
    EXPECT_FALSE(zReadStoredRect(nullptr).x);
    // Passes if it returns: a null configuration is accepted and nothing is written.
    zWriteWindowRect(nullptr, {1, 1, 1, 1});
}

TEST(FrameLayout, PositionIsMovedOntoTheScreenOnlyWhenNeeded)
{
    struct Case
    {
        int x, y;
        bool changed;
        int nx, ny;
    } cases[] = {{0, 120, true, 1, 120}, {15, 20, false, 15, 20}, {-8, -8, true, 1, 1}, {30, 0, true, 30, 1}};
    // The function changes both coordinates in place, so it works on copies. Each is raised to at
    // least 1 independently of the other, and the answer tells whether either one moved.
    for (auto c : cases) {
        int x = c.x, y = c.y;
        EXPECT_EQ(zMakePositionPositive(x, y), c.changed);
        EXPECT_EQ(x, c.nx);
        EXPECT_EQ(y, c.ny);
    }
}
