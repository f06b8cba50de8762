// The random layout setting: each of the three stored sizes comes, integers and fractions in
// their ranges (outside what the layout accepts too), and a seed gives the same settings again.
#include "Shared/stresstest/layoutsetting.h"

#include <gtest/gtest.h>

#include <map>

#include "Shared/stresstest/stressrandom.h"

TEST(StressLayoutSetting, EachSizeComesWithAValueInItsRangeIncludingOutOfLayoutValues)
{
    zcStressRandom random(99);
    std::map<std::wstring, int> seen;
    bool belowZero = false, aboveOne = false, negativeWidth = false;
    for (int i = 0; i < 3000; ++i) {
        const zsStressLayoutSetting s = zStressRandomLayoutSetting(random);
        ++seen[s.sKey];
        if (s.bInteger) {
            EXPECT_EQ(s.sKey, L"SidePanelWidth");
            EXPECT_GE(s.nValue, -100);
            EXPECT_LE(s.nValue, 399);
            negativeWidth = negativeWidth || s.nValue < 0;
        } else {
            EXPECT_TRUE(s.sKey == L"PreviewWidth" || s.sKey == L"EditPanelsHeight") << s.sKey.c_str();
            EXPECT_GE(s.dValue, -0.2 - 1e-9);
            EXPECT_LE(s.dValue, 1.3 + 1e-9);
            belowZero = belowZero || s.dValue < 0;
            aboveOne = aboveOne || s.dValue > 1;
        }
    }
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& [key, n] : seen)
        EXPECT_GT(n, 800) << key.c_str();
    EXPECT_TRUE(belowZero && aboveOne && negativeWidth);
}

TEST(StressLayoutSetting, TheSameSeedGivesTheSameSettings)
{
    zcStressRandom a(7), b(7);
    for (int i = 0; i < 50; ++i) {
        const zsStressLayoutSetting x = zStressRandomLayoutSetting(a), y = zStressRandomLayoutSetting(b);
        EXPECT_EQ(x.sKey, y.sKey);
        EXPECT_EQ(x.nValue, y.nValue);
        EXPECT_EQ(x.dValue, y.dValue);
    }
}
