// The Toolbox standard-format reader on its edge cases (header line, continuation lines, blank
// lines, fields before the first record marker, markers that only look like it, empty values) and
// the exact lines of the analysis the command logs.
#include "editor/tools/toolbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
// Collects what the reader logs: "lines" holds everything, "visible" only the lines flagged to be
// shown, so a test can check the warnings without the echo of the input.
struct zsLogged
{
    std::vector<std::wstring> lines;
    std::vector<std::wstring> visible;
    zToolboxLogSink Sink()
    {
        // The sink captures this object by pointer, so the object has to outlive the read it is
        // passed to.
        return [this](const std::wstring& line, bool shown) {
            lines.push_back(line);
            if (shown)
                visible.push_back(line);
        };
    }
};

std::vector<zToolboxRecord> Read(const std::vector<std::wstring>& lines, zsLogged* logged = nullptr)
{
    std::vector<zToolboxRecord> records;
    // Without a collector the reader gets an empty sink, so most cases also prove that it works
    // with no log at all.
    zToolboxReadLines(lines, records, logged ? logged->Sink() : zToolboxLogSink());
    return records;
}

// A record as "marker=value@line" items.
std::vector<std::wstring> Fields(const zToolboxRecord& record)
{
    // The line number is part of the text, so a comparison of these items covers marker, value and
    // position together.
    std::vector<std::wstring> out;
    for (const zsToolboxField& f : record)
        out.push_back(f.sMarker + L"=" + f.sValue + L"@" + std::to_wstring(f.nLine));
    return out;
}

TEST(ToolboxReader, FieldsAndRecordsFollowTheFormat)
{
    using V = std::vector<std::vector<std::wstring>>;
    const struct
    {
        // Printed on failure, since the cases share the same assertions.
        const char* what;
        std::vector<std::wstring> lines;
        V records;
    } cases[] = {
        {"two records", {L"\\ge house", L"\\ps n", L"\\ge tree"}, V{{L"ge=house@1", L"ps=n@2"}, {L"ge=tree@3"}}},
        {"header line skipped", {L"\\_sh v3.0  400  MDF 4.0", L"\\ge a"}, V{{L"ge=a@2"}}},
        {"header text on line 2 is a field",
         {L"\\ge a", L"\\_sh v3.0"},
         V{{L"ge=a@1", L"_sh=v3.0@2"}}},
        {"continuation lines joined with %n, blanks kept",
         {L"\\ge a", L"\\de a big", L"  building", L"\\ps n"},
         V{{L"ge=a@1", L"de=a big%n  building@2", L"ps=n@4"}}},
        {"a blank line inside a record adds %n alone",
         {L"\\ge a", L"\\de x", L"", L"\\ps n"},
         V{{L"ge=a@1", L"de=x%n@2", L"ps=n@4"}}},
        {"a blank line before a record marker goes nowhere",
         {L"\\ge a", L"\\de x", L"", L"\\ge b"},
         V{{L"ge=a@1", L"de=x@2"}, {L"ge=b@4"}}},
        {"continuation at the end of the file",
         {L"\\ge a", L"\\de x", L"more"},
         V{{L"ge=a@1", L"de=x%nmore@2"}}},
        {"GE and ge2 start no record",
         {L"\\ge a", L"\\GE b", L"\\ge2 c"},
         V{{L"ge=a@1", L"GE=b@2", L"ge2=c@3"}}},
        {"inner and trailing blanks of a value stay", {L"\\ge  a b "}, V{{L"ge= a b @1"}}},
        {"a marker without a value", {L"\\ge", L"\\ps"}, V{{L"ge=@1", L"ps=@2"}}},
        {"lines before the first marker are dropped", {L"stray", L"\\ge a"}, V{{L"ge=a@2"}}},
        {"empty file", {}, V{}},
    };
    for (const auto& c : cases) {
        const std::vector<zToolboxRecord> records = Read(c.lines);
        // Stops the test on a different number of records, as the loop indexes both lists.
        ASSERT_EQ(records.size(), c.records.size()) << c.what;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(Fields(records[i]), c.records[i]) << c.what;
    }
}

TEST(ToolboxReader, FieldsBeforeTheFirstRecordMarkerOpenAnImplicitRecordWithAWarning)
{
    zsLogged logged;
    const std::vector<zToolboxRecord> records = Read({L"\\ps n", L"\\de x", L"\\ge a"}, &logged);
    ASSERT_EQ(records.size(), 2u);
    // Both early fields share one implicit record, and the later "\ge" opens the second instead of
    // joining it.
    EXPECT_EQ(Fields(records[0]), std::vector<std::wstring>({L"ps=n@1", L"de=x@2"}));
    EXPECT_EQ(Fields(records[1]), std::vector<std::wstring>({L"ge=a@3"}));
    EXPECT_EQ(logged.visible, std::vector<std::wstring>({L"ERROR? DEBUG BREAKPOINT : LINE 1 [ps n]"}));
    // The complete log begins with a title line, followed by each input line's echo with its
    // number, neither of them flagged as visible.
    EXPECT_EQ(logged.lines[0], L"zcToolboxImport::Import");
    EXPECT_EQ(logged.lines[1], L"LINE:1:\\ps n");
}

TEST(ToolboxReader, OnlyContinuationLinesGiveOneEmptyRecordAndTheEndWarning)
{
    zsLogged logged;
    const std::vector<zToolboxRecord> records = Read({L"just text", L"more text"}, &logged);
    // No marker ever comes, so the text belongs to no field: the record exists but is empty. In
    // the table above, a stray line followed by "\ge" is dropped and leaves no such record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].empty());
    EXPECT_EQ(logged.visible, std::vector<std::wstring>({L"ERROR AT END OF FILE - NO ENTRIES BUT MULTILINE DATA"}));
    const std::vector<std::wstring> report = zToolboxReport(records);
    EXPECT_EQ(report[0], L"logNumEntries : 1");
    // The empty record is still counted and dumped, with 0 values and no field lines below it.
    EXPECT_EQ(report[1], L"logENTRY! 0 values:");
}

TEST(ToolboxReader, TheFileIsReadWithItsLastLineAndAMissingFileFails)
{
    const std::string path = testing::TempDir() + "toolbox.sf";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\\_sh v3.0\r\n\\ge \xC3\xA9t\xC3\xA9\r\n\\ps n";
    }
    std::vector<zToolboxRecord> records;
    ASSERT_TRUE(zToolboxReadFile(std::wstring(path.begin(), path.end()), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Fields(records[0]), std::vector<std::wstring>({L"ge=\u00E9t\u00E9@2", L"ps=n@3"}));
    std::remove(path.c_str());
    // Emptied first, so that the last check speaks about the failed read and not about records
    // left from the good one.
    records.clear();
    EXPECT_FALSE(zToolboxReadFile(L"/nonexistent/file.sf", records));
    EXPECT_TRUE(records.empty());
}

// In a "STAT" line the number in brackets is how often a marker occurs within one record, and the
// last number is how many records have it that often. "ps" occurs once in the first record and
// twice in the second, hence [ps => 1] => 1 and [ps => 2] => 1, while the instance lines add up to
// 3.
TEST(ToolboxReport, DumpAndStatisticsLinesAreExact)
{
    // Two records: "ge" twice, "de" once empty and once not, "ps" with one blank (not empty), and
    // "ps" twice in the second record.
    const std::vector<zToolboxRecord> records =
        Read({L"\\ge a", L"\\de ", L"\\ps  ", L"\\ge b", L"\\de x", L"\\ps n", L"\\ps n"});
    // The plain "STAT" lines leave empty values out: "de" is there for one record, against two in
    // the "empty and non-empty" lines. The key-value lines show one value for each marker, the
    // last one read ("ge" has "a", then "b", and shows "b"), whereas the occurrence counts list
    // every distinct value, ordered by marker and then by value.
    const std::vector<std::wstring> expected = {
        L"logNumEntries : 2",
        L"logENTRY! 3 values:",
        L"log{1} \\ge a",
        L"log{2} \\de ",
        L"log{3} \\ps  ",
        L"logENTRY! 4 values:",
        L"log{4} \\ge b",
        L"log{5} \\de x",
        L"log{6} \\ps n",
        L"log{7} \\ps n",
        // The statistics pass shows the dump again.
        L"logENTRY! 3 values:",
        L"log{1} \\ge a",
        L"log{2} \\de ",
        L"log{3} \\ps  ",
        L"logENTRY! 4 values:",
        L"log{4} \\ge b",
        L"log{5} \\de x",
        L"log{6} \\ps n",
        L"log{7} \\ps n",
        L"STATS",
        L"STAT: [de => 1] => 1",
        L"STAT: [ge => 1] => 2",
        L"STAT: [ps => 1] => 1",
        L"STAT: [ps => 2] => 1",
        L"STAT empties: [de => 1] => 1",
        L"STAT empty and non-empty: [de => 1] => 2",
        L"STAT empty and non-empty: [ge => 1] => 2",
        L"STAT empty and non-empty: [ps => 1] => 1",
        L"STAT empty and non-empty: [ps => 2] => 1",
        L"STATS-INSTANCES: de => 2",
        L"STATS-INSTANCES: ge => 2",
        L"STATS-INSTANCES: ps => 3",
        L"STATS-INSTANCES-empty: de => 1",
        L"STATS-INSTANCES-nonempty: de => 1",
        L"STATS-INSTANCES-nonempty: ge => 2",
        L"STATS-INSTANCES-nonempty: ps => 3",
        L"------------------------------------------------------------------",
        L"STATS: Keys and key-values:",
        L"------------------------------------------------------------------ keys-occurring:",
        L"STATS-KEY: [de]",
        L"STATS-KEY: [ge]",
        L"STATS-KEY: [ps]",
        L"------------------------------------------------------------------ key-values occurring:",
        L"STATS-KEYVALUES: [de]=>[x]",
        L"STATS-KEYVALUES: [ge]=>[b]",
        L"STATS-KEYVALUES: [ps]=>[n]",
        L"------------------------------------------------------------------ key-value occurrence counts:",
        L"STATS-KEYVALUES-COUNTS: [de]=>[] 1 occurrences",
        L"STATS-KEYVALUES-COUNTS: [de]=>[x] 1 occurrences",
        L"STATS-KEYVALUES-COUNTS: [ge]=>[a] 1 occurrences",
        L"STATS-KEYVALUES-COUNTS: [ge]=>[b] 1 occurrences",
        L"STATS-KEYVALUES-COUNTS: [ps]=>[ ] 1 occurrences",
        L"STATS-KEYVALUES-COUNTS: [ps]=>[n] 2 occurrences",
        L"------------------------------------------------------------------",
        L"STATS done",
        L"DONE!",
    };
    // The complete lists are compared, so the order of the lines and the repeated dump are fixed
    // as well.
    EXPECT_EQ(zToolboxReport(records), expected);
    const zsToolboxSummary summary = zToolboxSummarise(records);
    EXPECT_EQ(summary.nRecords, 2);
    // 3 fields in the first record and 4 in the second; repeated markers count each time here, but
    // once in the number of markers.
    EXPECT_EQ(summary.nFields, 7);
    EXPECT_EQ(summary.nMarkers, 3);
}
} // namespace
