/*
 * Checks how random export options are drawn, using kSwitches as the expected list of names,
 * fields and order. The first test replays the generator with the same seed and predicts each
 * switch and its log line. The second runs many seeds and counts how often each switch is on,
 * while watching that other fields are left alone. Adding, removing or moving a drawn switch means
 * changing kSwitches in step.
 */
#include "Shared/stresstest/randomexport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/stresstest/stressrandom.h"
#include "quendle/io/exportoptions.h"

namespace
{
// The switches in the order they are drawn.
const std::vector<std::pair<std::string, bool SExportOptions::*>> kSwitches = {
    {"bNoIdExport", &SExportOptions::bNoIdExport},
    {"bUseFilter", &SExportOptions::bUseFilter},
    {"bIncludeIncomplete", &SExportOptions::bIncludeIncomplete},
    {"bNotes", &SExportOptions::bNotes},
    {"bTimestamps", &SExportOptions::bTimestamps},
    {"bUsernames", &SExportOptions::bUsernames},
    {"bHyperlink", &SExportOptions::bHyperlink},
    {"bIncompleteMarker", &SExportOptions::bIncompleteMarker},
    {"bFrequency", &SExportOptions::bFrequency},
    {"bExpandTildes", &SExportOptions::bExpandTildes},
    {"bEntities", &SExportOptions::bEntities},
    {"bNoTransforms", &SExportOptions::bNoTransforms},
    {"bShowAll", &SExportOptions::bShowAll},
    {"bUnderlineLinks", &SExportOptions::bUnderlineLinks},
    {"bClickToSelect", &SExportOptions::bClickToSelect},
    {"bPerAttributeClickToSelect", &SExportOptions::bPerAttributeClickToSelect},
    {"bShowFileNameForSounds", &SExportOptions::bShowFileNameForSounds},
    {"bIncludeTextNodes", &SExportOptions::bIncludeTextNodes},
};
}  // namespace

// Each of the 18 switches is logged in order with the value it got, one draw below 50 of 100 each.
TEST(StressRandomExport, EighteenSwitchesInOrderEachLoggedAsSet)
{
    for (uint32_t seed : {1u, 77u, 4242u}) {
        SExportOptions options;
        zcStressRandom random(seed);
        const std::vector<std::string> lines = zStressRandomizeExportOptions(options, random);
        // The sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ(lines.size(), kSwitches.size());
        // The replay works only while the function makes exactly one draw per switch and no others
        // in between. One extra draw would shift the values predicted for all later switches.
        zcStressRandom replay(seed);
        for (size_t i = 0; i < kSwitches.size(); ++i) {
            // A draw of 49 sets the switch and a draw of 50 leaves it off; for bNotes the log line
            // is then "bNotes:Y" or "bNotes:N".
            const bool on = replay.Below(100) < 50;
            EXPECT_EQ(options.*kSwitches[i].second, on) << kSwitches[i].first;
            EXPECT_EQ(lines[i], kSwitches[i].first + (on ? ":Y" : ":N")) << seed;
        }
    }
}

// Both values turn up for every switch, and the fields that are not drawn keep their values.
TEST(StressRandomExport, EverySwitchTakesBothValuesAndOtherFieldsStay)
{
    std::vector<int> on(kSwitches.size(), 0);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SExportOptions options;
        options.bNoLuaTransforms = true;
        options.bOutputEntryID = true;
        options.nHTMLProvider = 0;
        options.sSoundIcon = L"icon.png";
        zcStressRandom random(seed);
        zStressRandomizeExportOptions(options, random);
        for (size_t i = 0; i < kSwitches.size(); ++i)
            on[i] += options.*kSwitches[i].second ? 1 : 0;
        EXPECT_TRUE(options.bNoLuaTransforms);
        EXPECT_TRUE(options.bOutputEntryID);
        EXPECT_EQ(options.nHTMLProvider, 0);
        EXPECT_EQ(options.sSoundIcon, L"icon.png");
        // This field was not set above, so it must still have the null it starts with.
        EXPECT_EQ(options.pAttrSortBy, nullptr);
    }
    // A switch stuck off would count 0 and one stuck on would count 60, so both limits are
    // excluded.
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        EXPECT_GT(on[i], 0) << kSwitches[i].first;
        EXPECT_LT(on[i], 60) << kSwitches[i].first;
    }
}
