// The user statistics' logic: day arithmetic, one-pass gathering with undated and impossible
// dates, the chart's bars, limits and labels, and the export lines.
#include <gtest/gtest.h>

#include <regex>

#include "Shared/editing/nodesetup.h"
#include "Shared/editing/structure.h"
#include "editor/server/userstats.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/editor/structure/structurefixture.h"

namespace {

// Days are counted from 1970-01-01 as day 0, with negative numbers before it. The pairs check both
// directions, including a date before 1900 and the leap day, which makes 28 February to 1 March
// 2024 two days apart.
TEST(UserStatsDays, CalendarRoundTripAndWeekends)
{
    EXPECT_EQ(zDayNumber(1970, 1, 1), 0);
    EXPECT_EQ(zDayToISO(0), "1970-01-01");
    EXPECT_EQ(zDayToISO(zDayNumber(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(zDayNumber(2024, 3, 1) - zDayNumber(2024, 2, 28), 2) << "a leap year";
    EXPECT_EQ(zDayToISO(zDayNumber(1899, 12, 31)), "1899-12-31");
    // 2026-12-12 was a Saturday, 2026-12-14 a Monday.
    EXPECT_FALSE(zIsWorkDay(zDayNumber(2026, 12, 12)));
    EXPECT_FALSE(zIsWorkDay(zDayNumber(2026, 12, 13)));
    EXPECT_TRUE(zIsWorkDay(zDayNumber(2026, 12, 14)));
    // This is day -1. The % operator of C++ gives negative remainders for negative numbers, so the
    // weekday calculation has to allow for them.
    EXPECT_TRUE(zIsWorkDay(zDayNumber(1969, 12, 31))) << "a Wednesday before the epoch";
}

/// A section whose entries carry a change date and a last modifier.
struct Tracked : ::testing::Test
{
    void SetUp() override
    {
        doc = structuretest::NewDictionary();
        zCreateUserTrackingAttributesIfNotExist(doc.get());
        zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        changed = zAddAttribute(doc.get(), entry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr);
        // The call that creates the tracking attributes does not hand them back, so the one for
        // the last modifier is recognised by its default type.
        for (unsigned i = 0; i < entry->GetNumAttributes(); ++i)
            if (entry->GetAttribute(i)->GetDefaultType() == ATTRDEF_USERCHANGED)
                by = entry->GetAttribute(i);
        ASSERT_TRUE(changed && by);
        section = doc->GetDictionary()->GetLanguage(0);
    }
    // A null date leaves the change attribute unset, which makes an entry that was never stamped.
    // The date is passed on as text without a check, so tests can also store impossible years.
    void Add(const wchar_t* word, const wchar_t* date, int user)
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(word);
        if (date)
            e->SetAttributeS(changed, date);
        e->SetAttributeI(by, user);
        section->InsertEntry(e);
    }
    std::unique_ptr<zcDocument> doc;
    zcAttribute* changed = nullptr;
    zcAttribute* by = nullptr;
    zcLanguage* section = nullptr;
};

// Six entries go in and three have a usable date. The missing date, the year 1 and the year 2999
// all count as undated and do not stretch the range, which stays 1 to 3 December.
TEST_F(Tracked, OnePassCountsPerDayAndUser)
{
    Add(L"a", L"2026-12-01 09:00:00", 1);
    Add(L"b", L"2026-12-01 18:30:00", 2);
    Add(L"c", L"2026-12-03 10:00:00", 1);
    Add(L"d", nullptr, 1);                      // never stamped
    Add(L"e", L"0001-01-01 00:00:00", 2);       // a bogus year
    Add(L"f", L"2999-05-05 10:00:00", 2);       // the future
    // The day is passed in and not read from the clock, so the result does not change with the
    // date of the run. It also decides what counts as the future.
    const int today = zDayNumber(2026, 12, 15);
    const zsSectionStats s = zGatherSectionStats(section, today);
    EXPECT_EQ(s.nEntries, 6u);
    EXPECT_EQ(s.nUndated, 3u);
    EXPECT_EQ(zDayToISO(s.nFirstDay), "2026-12-01");
    EXPECT_EQ(zDayToISO(s.nLastDay), "2026-12-03");
    // One slot for each day from the first to the last, both included, with 0 for the empty 2
    // December. The lists per user have the same length and start on the same day, so a position
    // means the same date in all of them.
    EXPECT_EQ(s.anTotal, (std::vector<unsigned>{2, 0, 1}));
    EXPECT_EQ(s.mapPerUser.at(1), (std::vector<unsigned>{1, 0, 1}));
    EXPECT_EQ(s.mapPerUser.at(2), (std::vector<unsigned>{1, 0, 0}));
    EXPECT_EQ(zUserStatsCSV({s}), "2026-12-01,2\n2026-12-02,0\n2026-12-03,1\n");
}

TEST_F(Tracked, ExportSkipsSectionsWithOneEntry)
{
    Add(L"a", L"2026-12-01 09:00:00", 1);
    const zsSectionStats one = zGatherSectionStats(section, zDayNumber(2026, 12, 15));
    // One dated entry would be enough for a line, so the empty text comes from the limit on the
    // section's size and not from a lack of dates.
    EXPECT_EQ(zUserStatsCSV({one}), "");
    zsSectionStats none;
    EXPECT_EQ(zUserStatsCSV({none, one}), "");
}

/// Stats of one section with the given counts from 2024-03-01 (a Friday).
zsSectionStats Days(std::vector<unsigned> counts)
{
    zsSectionStats s;
    // Far more entries than the counts add up to, which keeps these sections clear of the limit
    // for very small ones.
    s.nEntries = 1000;
    s.nFirstDay = zDayNumber(2024, 3, 1);
    // The last day is inclusive, so three counts from 1 March end on 3 March. The size has to be
    // read before the next line moves the vector away.
    s.nLastDay = s.nFirstDay + int(counts.size()) - 1;
    s.anTotal = std::move(counts);
    return s;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// With three users the limit is 125, and a cap matters only when it is higher: 50 and 120 still
// give 125, while 500 gives 500. A cap of -1 stands for none.
TEST(UserStatsChart, LimitFollowsUsersAndCap)
{
    zsUserChartOptions o;
    o.nUsers = 3;
    struct
    {
        int cap;
        int limit;
    } cases[] = {{-1, 125}, {120, 125}, {500, 500}, {50, 125}};
    for (const auto& c : cases) {
        o.nCap = c.cap;
        EXPECT_EQ(zUserChartLimit(o), c.limit) << c.cap;
    }
}

TEST(UserStatsChart, ClippedBarsShadedWeekendsAndLabels)
{
    zsUserChartOptions o;
    o.nUsers = 3;
    o.nCap = -1;
    o.nDays = -1;
    o.nWidth = 600;
    o.sBarURL = "file:///bar.png";
    o.sClippedBarURL = "file:///clipped.png";
    // With the limit at 125, the count of 300 is cut to a bar 125 high with the clipped image,
    // while its alt text keeps the true number. The 5 is drawn at its own height.
    const zsSectionStats s = Days({300, 5, 0});  // Friday, Saturday, Sunday
    std::string out;
    zAppendUserChart(out, s, s.anTotal, o);
    EXPECT_NE(out.find("height=125 src=\"file:///clipped.png\" alt=\"300 2024-03-01\""), std::string::npos) << out;
    EXPECT_NE(out.find("height=5 src=\"file:///bar.png\" alt=\"5 2024-03-02\""), std::string::npos);
    // Sunday has a count of 0 and is shaded all the same, so the shading depends on the date and
    // not on there being a bar.
    EXPECT_EQ(Count(out, "background-color:#F4F4F4"), 2) << "Saturday and Sunday";
    EXPECT_NE(out.find("<td height=127 valign=bottom>"), std::string::npos) << "cell height: limit + 2";
    EXPECT_NE(out.find("'24<br>03<br>01"), std::string::npos) << "short dates stacked";
    // Three days in 600 pixels would leave room for much wider bars, so this shows the upper bound
    // at work.
    EXPECT_NE(out.find("width=18 "), std::string::npos) << "bars at most 18 pixels wide";

    o.nCap = 500;
    // The chart is appended to the string. Without clearing it, text from the previous chart could
    // answer the searches that follow.
    out.clear();
    zAppendUserChart(out, s, s.anTotal, o);
    EXPECT_NE(out.find("height=300 src=\"file:///bar.png\""), std::string::npos) << "under the cap: its own height";

    o.bLabelRows = false;
    out.clear();
    zAppendUserChart(out, s, s.anTotal, o);
    EXPECT_EQ(out.find("font-size:7pt"), std::string::npos) << "the simple view has no label rows";
}

// Of 300 days only the last 14 are drawn, 12 to 25 December 2024. The different count on the final
// day shows that the window is taken from the end, and the missing 1 March that the start is
// dropped.
TEST(UserStatsChart, DaysShowTheLastOnesAndEmptyChartsWriteNothing)
{
    zsUserChartOptions o;
    o.nDays = 14;
    o.nWidth = 2000;
    std::vector<unsigned> counts(300, 1);
    counts.back() = 7;
    const zsSectionStats s = Days(counts);
    std::string out;
    zAppendUserChart(out, s, s.anTotal, o);
    EXPECT_EQ(Count(out, "<img "), 14);
    EXPECT_NE(out.find("alt=\"7 " + zDayToISO(s.nLastDay) + "\""), std::string::npos);
    EXPECT_EQ(out.find("alt=\"1 2024-03-01\""), std::string::npos);

    std::string nothing;
    // The section itself has data here, and only the counts passed for the user are all 0. That
    // alone must suppress the table, not just an empty section as in the next call.
    zAppendUserChart(nothing, s, std::vector<unsigned>(300, 0), o);
    EXPECT_EQ(nothing, "") << "a user who changed nothing gets no table";
    zAppendUserChart(nothing, zsSectionStats(), {}, o);
    EXPECT_EQ(nothing, "");
}

TEST(UserStatsReport, HeadingsPerSectionAndUser)
{
    zsSectionStats a = Days({2, 1});
    // The list has one count for each day of the section, just like the total. User 9 gets no list
    // at all, and the second section has none for anybody.
    a.mapPerUser[7] = {2, 0};
    const zsSectionStats b = Days({1});
    const std::string page = zBuildUserStatsReport({a, b}, {{7, L"ann<"}, {9, L"bo"}}, zsUserChartOptions());
    EXPECT_NE(page.find("<b>[1] TOTAL:</b>"), std::string::npos);
    EXPECT_NE(page.find("<b>[2] TOTAL:</b>"), std::string::npos);
    // Two sections give one rule, so it separates them and does not close each one.
    EXPECT_EQ(Count(page, "<hr>"), 1);
    EXPECT_EQ(Count(page, "<b>ann&lt;</b>"), 2) << "each user under each section, escaped";
    // Names are written for every user in both sections, but a table appears only where there are
    // counts, which leaves the two totals and user 7 in the first section.
    EXPECT_EQ(Count(page, "<table"), 3) << "two totals and ann's chart in section 1";
    EXPECT_NE(page.rfind("</body></html>"), std::string::npos);
}

// User management adds who changed an entry, not when: without a date-changed attribute the
// names come without bars, and the page says why and which attribute it needs.
TEST(UserStatsReport, EntriesWithoutADateChangedAttributeAreExplained)
{
    // The notice is looked for by its English wording, so the English catalogue is loaded into the
    // global engine before the report is built.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                           false, true));
    auto doc = structuretest::NewDictionary();
    ASSERT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    for (const wchar_t* word : {L"a", L"b"}) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(word);
        section->InsertEntry(e);
    }
    const int today = zDayNumber(2026, 12, 16);
    std::vector<zsSectionStats> stats = {zGatherSectionStats(section, today)};
    EXPECT_FALSE(stats[0].bDateAttribute);
    // The quotation marks are expected in escaped form because the notice is part of an HTML page.
    const std::string why = "no attribute of the kind &quot;Date last changed&quot;";
    std::string page = zBuildUserStatsReport(stats, {{1, L"ann"}}, zsUserChartOptions());
    EXPECT_EQ(Count(page, why), 1) << page;
    EXPECT_EQ(Count(page, "<table"), 0);

    // With the attribute the notice goes, also while no entry has a date yet.
    ASSERT_NE(zAddAttribute(doc.get(), doc->GetDTD()->GetElementByID(ELEMID_ENTRY), L"Modified", ATTR_CDATA,
                            ATTRDEF_DATECHANGED, nullptr),
              nullptr);
    // The flag is set while gathering, so the statistics must be gathered again after the
    // attribute is added. Both entries are still undated, which shows that the flag follows the
    // DTD and not the data.
    stats = {zGatherSectionStats(section, today)};
    EXPECT_TRUE(stats[0].bDateAttribute);
    page = zBuildUserStatsReport(stats, {{1, L"ann"}}, zsUserChartOptions());
    EXPECT_EQ(Count(page, why), 0);
}

}  // namespace
