// The statistics link commands: normalisation, the command table's order, and untrusted
// arguments.
#include <gtest/gtest.h>

#include "editor/statistics/statslinks.h"
#include "quendle/text/utf.h"

// Pins how the text of a clicked link becomes a command record. zNormaliseStatsLink strips the
// scheme and one trailing slash, zParseStatsLink turns a link into a command, a validity flag and
// its numbers, and zStatsLinkID reads a single run of digits. The tests are tables of literal
// links and share no state. A link can be recognised and still be refused, so command and validity
// are checked apart.
TEST(StatsLinks, Normalisation)
{
    // Input on the left, expected text on the right. The bare scheme leaves an empty string, and a
    // foreign scheme keeps its prefix but still loses the trailing slash.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"zedra://STATS_LUA/", L"STATS_LUA"},
        {L"STATS_LUA", L"STATS_LUA"},
        {L"zedra://SHOW_DETAILS:12//", L"SHOW_DETAILS:12/"},
        {L"zedra://", L""},
        {L"http://STATS_LUA/", L"http://STATS_LUA"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zNormaliseStatsLink(in), out) << zToUTF8(in);
    // One trailing slash goes with the normalising, the second ends the arguments: element 12.
    const zsStatsLink details = zParseStatsLink(L"zedra://SHOW_DETAILS:12//");
    EXPECT_EQ(details.eCommand, zSTATSLINK_DETAILS);
    EXPECT_TRUE(details.bValid);
    EXPECT_EQ(details.nID, 12);
    // With a single slash, normalising uses it up and the number simply runs to the end of the
    // text, so the closing slash of the arguments is optional.
    EXPECT_EQ(zParseStatsLink(L"zedra://SHOW_DETAILS:12/").nID, 12);
    EXPECT_FALSE(zParseStatsLink(L"zedra://SHOW_DETAILS:12///").bValid) << "a third slash is no part of an ID";
    // The optional closing slash applies to a pair as well: "4,1//" normalises to "4,1/" and the
    // second number is 1.
    EXPECT_EQ(zParseStatsLink(L"zedra://SHOW_VALUES:4,1//").nID2, 1);
}

TEST(StatsLinks, CommandTableOrderAndArguments)
{
    struct Case
    {
        const wchar_t* link;
        zeStatsLinkCommand command;
        bool valid;
        // The suffix _R gives side 1 and _L gives -1; rows without a side expect 0, as does
        // _BETWEEN, which sets its own flag.
        int id, id2, side;
        bool filtered, between;
    } cases[] = {
        {L"zedra://STATS_LUA/", zSTATSLINK_LUA, true, 0, 0, 0, false, false},
        {L"zedra://STATS_DOC_FONTS/", zSTATSLINK_FONTS, true, 0, 0, 0, false, false},
        {L"zedra://STATS_FIELD_DISTRIBUTION/", zSTATSLINK_FIELD_DISTRIBUTION, true, 0, 0, 0, false, false},
        {L"zedra://STATS_ENTITIES/", zSTATSLINK_ENTITIES, true, 0, 0, 0, false, false},
        {L"zedra://STATS_RULER_TOOL/", zSTATSLINK_RULER_TOOL, true, 0, 0, 0, false, false},
        {L"zedra://SHOW_CHILD_VALUES_R:7/", zSTATSLINK_CHILD_VALUES, true, 7, 0, 1, false, false},
        {L"zedra://SHOW_CHILD_VALUES_L:7/", zSTATSLINK_CHILD_VALUES, true, 7, 0, -1, false, false},
        {L"zedra://SHOW_CHILD_VALUES_BETWEEN:7/", zSTATSLINK_CHILD_VALUES, true, 7, 0, 0, false, true},
        {L"zedra://FILTERED_SHOW_CHILD_VALUES:7/", zSTATSLINK_CHILD_VALUES, true, 7, 0, 0, true, false},
        {L"zedra://SHOW_CHILD_VALUES_X:7/", zSTATSLINK_CHILD_VALUES, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_CHARACTERS:4,1/", zSTATSLINK_CHARACTERS, true, 4, 1, 0, false, false},
        {L"zedra://SHOW_VALUES:0,0/", zSTATSLINK_VALUES, true, 0, 0, 0, false, false},
        {L"zedra://SHOW_SIBLING_PATTERNS:8/", zSTATSLINK_SIBLING_PATTERNS, true, 8, 0, 0, false, false},
        // Untrusted arguments: signs, spaces, letters, too many digits, a missing part.
        {L"zedra://SHOW_VALUES:4/", zSTATSLINK_VALUES, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_VALUES:-4,1/", zSTATSLINK_VALUES, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_CHARACTERS:4, 1/", zSTATSLINK_CHARACTERS, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_CHARACTERS:4,1x/", zSTATSLINK_CHARACTERS, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_DETAILS:9999999999/", zSTATSLINK_DETAILS, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_DETAILS/", zSTATSLINK_DETAILS, false, 0, 0, 0, false, false},
        {L"zedra://SHOW_DETAILS:/", zSTATSLINK_DETAILS, false, 0, 0, 0, false, false},
        // Not statistics commands: the section window's own.
        {L"zedra://STATS/", zSTATSLINK_NONE, true, 0, 0, 0, false, false},
        {L"zedra://STATS_EXTENDED:1/", zSTATSLINK_NONE, true, 0, 0, 0, false, false},
        {L"zedra://FILTER_CHILD:4,5/", zSTATSLINK_NONE, true, 0, 0, 0, false, false},
    };
    // Refused links expect zeros throughout, so a half-read argument must not leak out:
    // "SHOW_VALUES:4/" has a good first number but must still report 0 for it.
    for (const Case& c : cases) {
        const zsStatsLink link = zParseStatsLink(c.link);
        EXPECT_EQ(link.eCommand, c.command) << zToUTF8(c.link);
        // Links that are no statistics command come back as zSTATSLINK_NONE with bValid true. The
        // flag alone therefore does not tell that there is a command to run; eCommand has to be
        // looked at too.
        EXPECT_EQ(link.bValid, c.valid) << zToUTF8(c.link);
        EXPECT_EQ(link.nID, c.id) << zToUTF8(c.link);
        EXPECT_EQ(link.nID2, c.id2) << zToUTF8(c.link);
        EXPECT_EQ(link.nSide, c.side) << zToUTF8(c.link);
        EXPECT_EQ(link.bFiltered, c.filtered) << zToUTF8(c.link);
        EXPECT_EQ(link.bBetween, c.between) << zToUTF8(c.link);
    }
}

TEST(StatsLinks, ChildUnderParentFilterNeedsThreeNumbers)
{
    const zsStatsLink ok = zParseStatsLink(L"zedra://FILTER_CHILD_SECTION:1,4,5/");
    EXPECT_EQ(ok.eCommand, zSTATSLINK_FILTER_CHILD_SECTION);
    EXPECT_TRUE(ok.bValid);
    // With three numbers the first one is the section, which shifts the others: 1,4,5 gives
    // section 1, nID 4 and nID2 5, whereas a two-number command puts its first number in nID.
    EXPECT_EQ(ok.nSection, 1);
    EXPECT_EQ(ok.nID, 4);
    EXPECT_EQ(ok.nID2, 5);
    // Two numbers, none, a letter in first place and four numbers: the count has to be exactly
    // three, and extra numbers are refused, not ignored.
    for (const wchar_t* bad : {L"zedra://FILTER_CHILD_SECTION:0,5/", L"zedra://FILTER_CHILD_SECTION:/",
                               L"zedra://FILTER_CHILD_SECTION:a,4,5/", L"zedra://FILTER_CHILD_SECTION:1,4,5,6/"}) {
        const zsStatsLink link = zParseStatsLink(bad);
        EXPECT_EQ(link.eCommand, zSTATSLINK_FILTER_CHILD_SECTION) << zToUTF8(bad) << ": still handled";
        EXPECT_FALSE(link.bValid) << zToUTF8(bad);
    }
    // Compare SHOW_DETAILS without a colon, which is recognised and flagged invalid; here the
    // command itself is not found.
    EXPECT_EQ(zParseStatsLink(L"zedra://FILTER_CHILD_SECTION/").eCommand, zSTATSLINK_NONE) << "the colon belongs to the command";
    // Leading zeros neither switch the base nor count as an error.
    EXPECT_EQ(zStatsLinkID(L"000012"), 12);
    // Nine digits fit in a signed 32-bit int, whose largest value is 2147483647; the ten nines
    // refused in the table above would not.
    EXPECT_EQ(zStatsLinkID(L"999999999"), 999999999);
}
