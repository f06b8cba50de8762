/*
 * Covers two limits helpers and the record kept of a stress run. The helpers bring the attribute
 * length option into range and turn a tick count and a duration into the closing summary. The
 * record is started with Begin, fed one action at a time, and then asked for its counts and its
 * report text; a further Begin starts the counts again.
 */
#include "Shared/stresstest/runrecord.h"

#include <gtest/gtest.h>

#include "Shared/stresstest/stresstests.h"

TEST(StressRunLimits, MaxAttrLenIsBroughtIntoRange)
{
    // Small values rise to 100 and large ones drop to 1000000000. A negative option goes to the
    // upper limit, not the lower one.
    const struct
    {
        long long option;
        uint32_t length;
    } cases[] = {{50, 100}, {100, 100}, {100000, 100000}, {-1, 1000000000u}, {5000000000LL, 1000000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(zStressTestMaxAttrLen(c.option), c.length) << c.option;
}

TEST(StressRunLimits, TheStopSummaryCountsDaysHoursMinutesAndSeconds)
{
    EXPECT_EQ(zStressTestStopSummary(0, 999), "NUMTICKS=0 RUNTIME 0d 00:00:00");
    // 51 hours, 4 minutes and 5 seconds come out as 2 days and 03:04:05; the extra 999
    // milliseconds are cut off, not rounded up.
    EXPECT_EQ(zStressTestStopSummary(1234, ((2 * 24 + 3) * 3600 + 4 * 60 + 5) * 1000ULL + 999),
              "NUMTICKS=1234 RUNTIME 2d 03:04:05");
}

TEST(StressRunRecord, TheReportCountsTheActionsOfEachKind)
{
    zcStressRunRecord record;
    record.Begin(77, L"/tmp/run/doc.zddict");
    // Only the first word names the kind, so "F1ATTR row 3" is counted under F1ATTR.
    for (const char* line : {"NEWTE", "SAVE", "NEWTE", "F1ATTR row 3", "NEWTE"})
        record.AddAction(line);
    EXPECT_EQ(record.NumActions(), 5u);
    const std::map<std::string, uint64_t> expected = {{"F1ATTR", 1}, {"NEWTE", 3}, {"SAVE", 1}};
    EXPECT_EQ(record.ActionsPerKind(), expected);
    const std::string report = record.ReportText("finished", {});
    EXPECT_NE(report.find("Seed: 77 "), std::string::npos) << report;
    EXPECT_NE(report.find("Actions per kind:\n  F1ATTR 1\n  NEWTE 3\n  SAVE 1\n"), std::string::npos) << report;
    record.Begin(78, L"");
    EXPECT_TRUE(record.ActionsPerKind().empty());
}

TEST(StressRunRecord, TheReportCountsEachFamilyAndNamesAnEnabledFamilyNeverDrawn)
{
    zcStressRunRecord record;
    record.Begin(5, L"doc");
    record.SetEnabledFamilies({zeStressFamily::Run, zeStressFamily::Entries, zeStressFamily::Users});
    record.AddAction("NEWTE", zeStressFamily::Entries);
    record.AddAction("SAVE", zeStressFamily::Run);
    record.AddAction("F1ATTR", zeStressFamily::Entries);
    EXPECT_EQ(record.ActionsOfFamily(zeStressFamily::Entries), 2u);
    EXPECT_EQ(record.NeverDrawnFamilies(), std::vector<zeStressFamily>{zeStressFamily::Users});
    const std::string report = record.ReportText("finished", {});
    EXPECT_NE(report.find("Actions per family:\n  run 1\n  entries 2\n  users 0 never drawn\n"), std::string::npos)
        << report;
    record.AddAction("MONKEY_USERS", zeStressFamily::Users);
    EXPECT_TRUE(record.NeverDrawnFamilies().empty());
    // A new run counts from nothing.
    record.Begin(6, L"doc");
    EXPECT_EQ(record.ActionsOfFamily(zeStressFamily::Entries), 0u);
    // Begin clears the counts but keeps the enabled families, so all three are again reported as
    // never drawn.
    EXPECT_EQ(record.NeverDrawnFamilies().size(), 3u);
}
