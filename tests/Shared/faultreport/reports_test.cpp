// The report identifier of any program of the suite and the report address it is sent to.
#include "Shared/faultreport/reports.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportBuildNameOfAProgram, NameVersionTreeAndStressRuns)
{
    struct Case
    {
        bool tree, stressEnabled;
        int starts;
        const char* expected;
    };
    // The tree flag adds [dev]. The number of starts is added only if stress runs are enabled and
    // it is not 0, so {false, true, 0} and {false, false, 2} both give the plain name.
    const Case cases[] = {
        {false, false, 0, "zdCorpus15N"},
        {true, false, 0, "zdCorpus15N[dev]"},
        {false, true, 2, "zdCorpus15N[monkeyruns:2]"},
        {false, true, 0, "zdCorpus15N"},
        {false, false, 2, "zdCorpus15N"},
        {true, true, 2, "zdCorpus15N[dev][monkeyruns:2]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zGetProgramReportBuildName("zdCorpus", 15, c.tree, c.stressEnabled, c.starts), c.expected);
}

TEST(ReportBuildNameOfAProgram, IdentifierAndValuesAreEscapedInTheQuery)
{
    zsReportFields f;
    f.sApp = zGetProgramReportBuildName("zdCorpus", 15, true, true, 2);
    f.sVersion = "15.1.0.4535";
    f.sDate = "2026-12-19 18:00:00";
    f.sOS = "Linux & co";
    f.sBuildDate = "Dec 19 2026 17:00:00";
    // False gives type=exception in the address. The GUID is not set, and its parameter is still
    // written, with an empty value.
    f.bAssert = false;
    f.sData = "a=b&c";
    const std::string url = zBuildReportURL("https://h/app/report.php", f);
    // Brackets and colons are escaped and a space becomes %20, not a plus sign. The data a=b&c
    // turns into a%3Db%26c, as a bare & would start a new parameter.
    EXPECT_EQ(url,
              "https://h/app/report.php?app=zdCorpus15N%5Bdev%5D%5Bmonkeyruns%3A2%5D&version=15.1.0.4535"
              "&date=2026-12-19%2018%3A00%3A00&os=Linux%20%26%20co&builddate=Dec%2019%202026%2017%3A00%3A00"
              "&type=exception&guid=&data=a%3Db%26c");
}

}  // namespace
