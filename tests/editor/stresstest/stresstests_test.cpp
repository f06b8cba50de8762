/*
 * Checks how a stress run is set up and repeated. Command-line texts become a run request, the
 * request and a configuration file together decide seed and weights, and a run started from them
 * draws its actions from one random source. The runs share the state behind zStressTests(), so
 * each test sets the system up before it starts anything, and a new request must be set before the
 * start it is meant for.
 */
#include "Shared/stresstest/stresstests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace
{

// The file is closed at the end of the statement that writes it, so it is complete when its path
// is returned. Each call overwrites the same file. The path is widened byte by byte, which is
// right for ASCII only.
std::wstring WriteConfig(const std::string& text)
{
    const std::string path = ::testing::TempDir() + "stresstests_test_Monkey.txt";
    std::ofstream(path) << text;
    return std::wstring(path.begin(), path.end());
}

// Every pick moves the shared random source on, so the same picks come again only after a new
// start with the same seed.
std::vector<int> Picks(int n)
{
    std::vector<int> out;
    zsStressTestState& s = zStressTests();
    for (int i = 0; i < n; ++i)
        out.push_back(s.Actions.Pick(s.Random));
    return out;
}

}  // namespace

TEST(StressRunRequest, CommandLineNumbersAreTakenAndOthersLeftOut)
{
    const zsStressRunRequest r = zStressRunRequestFromCommandLine(L"4242", L"150", L"1", L"30");
    EXPECT_EQ(r.nSeed.value_or(0), 4242u);
    EXPECT_EQ(r.nMaxMinutes, 30u);
    EXPECT_EQ(r.nMaxActions, 150u);
    EXPECT_EQ(r.nThreads.value_or(99), 1u);
    // "12ab" is left out as a whole, not read as 12, and "-3" does not wrap round to a large
    // unsigned number. The value_or(99) above does the same kind of duty: a thread count that was
    // not taken would show as 99.
    const zsStressRunRequest bad = zStressRunRequestFromCommandLine(L"12ab", L"-3", L"", L"x");
    EXPECT_EQ(bad.nMaxMinutes, 0u);
    EXPECT_FALSE(bad.nSeed.has_value());
    EXPECT_EQ(bad.nMaxActions, 0u);
    EXPECT_FALSE(bad.nThreads.has_value());
}

// A run that closes the program at its end is nobody's to watch: it goes at the idle pace; one
// started without an end keeps the timer's pace.
TEST(StressRunRequest, ARunGivenAnEndGoesAtTheIdlePace)
{
    struct Case
    {
        const wchar_t* actions;
        const wchar_t* minutes;
        bool idle;
    };
    // Either limit is enough. A limit of 0 or one that is not a number is no end, so those runs
    // keep the timer's pace.
    for (const Case& c : {Case{L"150", L"", true}, Case{L"", L"30", true}, Case{L"", L"", false},
                          Case{L"0", L"0", false}, Case{L"x", L"", false}})
        EXPECT_EQ(zStressRunRequestFromCommandLine(L"4242", c.actions, L"1", c.minutes).bIdlePace, c.idle)
            << "actions \"" << zToUTF8(c.actions) << "\", minutes \"" << zToUTF8(c.minutes) << "\"";
}

// A failed run's report names its seed; started again with that seed (which outranks the
// configuration's "srand"), the run makes the same choices.
TEST(StressRuns, TheCommandLineSeedReplaysARunAndOutranksTheConfiguration)
{
    // Starting a run switches user interaction off, and stopping it must bring back whatever was
    // set before, so the setting is kept for the check.
    const bool quiet = zApp()->GetNoUserInteraction();
    // Seed 7 here and 4242 in the request differ, so the recorded seed tells which of the two won.
    InitStressTestSystem(WriteConfig("srand=7\nactionweight=NEWTE,0\n"), false);
    ASSERT_TRUE(zStressTestSystemEnabled());
    zsStressRunRequest request;
    request.nSeed = 4242;
    request.nThreads = 0;
    zSetStressRunRequest(request);

    zStressTestsStart();
    ASSERT_TRUE(zStressTestsRunning());
    EXPECT_TRUE(zApp()->GetNoUserInteraction());
    EXPECT_EQ(zStressTests().Record.Seed(), 4242u);
    EXPECT_EQ(zStressTests().Actions.Find(SA_NEWTE)->nWeight, 0);  // the file's weights apply
    EXPECT_NE(zStressTestsGetStatusText().find(L"seed 4242"), std::wstring::npos);
    const std::vector<int> first = Picks(100);
    zStressTestsStop();
    EXPECT_FALSE(zStressTestsRunning());
    EXPECT_EQ(zApp()->GetNoUserInteraction(), quiet);
    EXPECT_TRUE(zStressTestsGetStatusText().empty());

    // Started again without a new request: the seed of the first one still holds, so the hundred
    // picks must be the same in the same order.
    zStressTestsStart();
    EXPECT_EQ(Picks(100), first);
    EXPECT_EQ(zStressTestStartCount(), 2);
    zStressTestsStop();

    zsStressRunRequest noSeed;
    noSeed.nThreads = 0;
    zSetStressRunRequest(noSeed);
    zStressTestsStart();
    EXPECT_EQ(zStressTests().Record.Seed(), 7u);  // without a command-line seed: "srand"
    zStressTestsStop();
}

TEST(StressRuns, ProgrammedActionsAreFoundByName)
{
    InitStressTestSystem(L"", true);
    zStressTests_AddProgrammedAction(0, L"SELECT_FIRST_ENTRY", L"arg");
    zStressTests_AddProgrammedAction(0, L"NO_SUCH_ACTION", L"");
    zsProgrammedAction a;
    ASSERT_TRUE(zStressTests().Programmed.TakeDue(0, a));
    // Only the known name was queued. The second TakeDue finds nothing, as the unknown name was
    // dropped when it was added.
    EXPECT_EQ(a.nID, SA_SELECT_FIRST_ENTRY);
    EXPECT_FALSE(zStressTests().Programmed.TakeDue(0, a));
}
