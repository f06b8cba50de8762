/*
 * Checks the text of fault reports, the way an assertion is handled and the counting of stress
 * test starts. The report fields become an escaped URL, and zcAssertHandlerApp decides where it
 * goes: a "[Soft]" assertion is sent in the background, a hard one stops the stress tests and
 * opens the page, and without consent nothing leaves. Recorder supplies the handler's actions and
 * notes each request instead of carrying it out. The flag for a report in progress lives in the
 * global application object and outlasts a single test.
 */
#include "editor/shell/placeholders.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/faultreport/reports.h"

#include <gtest/gtest.h>

#include <thread>

#include "quendle/runtime/appcontext.h"

namespace {

TEST(ReportBuildName, ByProgramTreeAndStressRuns)
{
    struct Case
    {
        bool reader, tree, stressEnabled;
        int starts;
        const char* expected;
    };
    // "[dev]" comes before the run count. The count appears only if stress tests are enabled and
    // at least one start was made, and the reader never shows it: enabled with 2 starts it is
    // still "zdReader15N".
    const Case cases[] = {
        {false, false, false, 0, "Zedra15N"},
        {false, true, false, 0, "Zedra15N[dev]"},
        {false, false, true, 2, "Zedra15N[monkeyruns:2]"},
        {false, false, true, 0, "Zedra15N"},
        {false, false, false, 2, "Zedra15N"},
        {false, true, true, 1, "Zedra15N[dev][monkeyruns:1]"},
        {true, false, true, 2, "zdReader15N"},
        {true, true, false, 0, "zdReader15N[dev]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zGetReportBuildName(c.reader, 15, c.tree, c.stressEnabled, c.starts), c.expected);
}

zsReportFields Fields()
{
    zsReportFields f;
    f.sApp = "Zedra15N";
    f.sVersion = "1.0.0.0";
    f.sDate = "2026-12-14 07:00:00";
    f.sOS = "Linux";
    f.sBuildDate = "Dec 14 2026 06:00:00";
    f.sData = "Contexts: -; Scopes: -";
    return f;
}

TEST(ReportURL, AssertionFieldsInOrderAndEscaped)
{
    zsReportFields f = Fields();
    f.sAssert = "p != NULL (node.cpp:12)";
    const std::string url = zBuildReportURL("https://h/app/report.php", f);
    // The whole URL is compared, which fixes the order of the fields and the escaping: a space
    // becomes %20 and a colon %3A. An empty guid still keeps its key.
    EXPECT_EQ(url,
              "https://h/app/report.php?app=Zedra15N&version=1.0.0.0&date=2026-12-14%2007%3A00%3A00&os=Linux"
              "&builddate=Dec%2014%202026%2006%3A00%3A00&type=assert&guid=&assert=p%20%21%3D%20NULL%20%28node.cpp%3A12%29"
              "&data=Contexts%3A%20-%3B%20Scopes%3A%20-");
}

TEST(ReportURL, CrashHasNoAssertField)
{
    zsReportFields f = Fields();
    f.bAssert = false;
    f.sGuid = "ABC";
    // Filled on purpose: with bAssert false the text must be dropped, and the type changes to
    // "exception".
    f.sAssert = "ignored";
    const std::string url = zBuildReportURL("E", f);
    EXPECT_NE(url.find("&type=exception&guid=ABC&data="), std::string::npos);
    EXPECT_EQ(url.find("assert"), std::string::npos);
}

TEST(ReportURL, HomeFolderLeavesOnlyAsTilde)
{
    // The home folder may be given with or without its final slash, but it matches only whole
    // folder names, so "/home/ann" leaves "/home/anna/x" alone. An empty home or "/" would fit
    // every path and therefore changes nothing.
    EXPECT_EQ(zStripUserPaths("/home/ann/dict/a.zddict and /home/ann", "/home/ann/"), "~/dict/a.zddict and ~");
    EXPECT_EQ(zStripUserPaths("/home/anna/x", "/home/ann"), "/home/anna/x");
    EXPECT_EQ(zStripUserPaths("/x", ""), "/x");
    EXPECT_EQ(zStripUserPaths("/x", "/"), "/x");
}

/// An assertion handler whose actions are recorded.
struct Recorder
{
    bool consent = true;
    bool gui = true;
    bool stressRunning = false;
    int stops = 0;
    std::vector<std::string> sent, opened;
    std::vector<std::function<void()>> queued;

    // The lambdas hold a pointer to this Recorder, so it must outlive the handler and any queued
    // function. The tests declare it before the handler, which means it is destroyed after it.
    zsReportActions Actions()
    {
        zsReportActions a;
        a.consent = [this] { return consent; };
        a.sendSoft = [this](const std::string& u) { sent.push_back(u); };
        a.openInBrowser = [this](const std::string& u) { opened.push_back(u); };
        a.stressTestsRunning = [this] { return stressRunning; };
        a.stopStressTests = [this] { ++stops; stressRunning = false; };
        a.postToGUI = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); return true; };
        a.isGUIThread = [this] { return gui; };
        a.identity = [] { return Fields(); };
        return a;
    }
};

class AssertHandler : public ::testing::Test
{
protected:
    // A hard report leaves this flag set, and it would carry over into the next test.
    void TearDown() override { zApp()->SetReportingAssertion(false); }
};

TEST_F(AssertHandler, SoftReportIsSentAndStressTestsGoOn)
{
    Recorder r;
    r.stressRunning = true;
    zcAssertHandlerApp h(r.Actions());
    h.OnAssert("/home/builder/src/quendle/model/node.cpp", 12, "[Soft] no parent", nullptr);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_TRUE(r.opened.empty());
    EXPECT_EQ(r.stops, 0);
    EXPECT_NE(r.sent[0].find("&type=assert&guid=&assert="), std::string::npos);
    EXPECT_NE(r.sent[0].find("node.cpp%3A12"), std::string::npos);
    // Only the file name and line of the assertion may leave the machine, not the folders of the
    // path.
    EXPECT_EQ(r.sent[0].find("builder"), std::string::npos);  // the source folder stays here
    EXPECT_FALSE(zApp()->IsReportingAssertion());
}

TEST_F(AssertHandler, HardReportStopsStressTestsAndOpensThePage)
{
    Recorder r;
    r.stressRunning = true;
    zcAssertHandlerApp h(r.Actions());
    h.OnAssert("a.cpp", 3, "x != 0", L"{1234}");
    EXPECT_EQ(r.stops, 1);
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_NE(r.opened[0].find("&guid=%7B1234%7D&assert=x%20%21%3D%200%20%28a.cpp%3A3%29"), std::string::npos);
    // Unlike a soft report, which clears the flag when it is done, a hard one keeps it set.
    EXPECT_TRUE(zApp()->IsReportingAssertion());
}

TEST_F(AssertHandler, NothingLeavesWithoutConsent)
{
    Recorder r;
    r.consent = false;
    zcAssertHandlerApp h(r.Actions());
    h.OnAssert("a.cpp", 1, "[Soft] s", nullptr);
    h.OnAssert("a.cpp", 2, "hard", nullptr);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_TRUE(r.opened.empty());
    EXPECT_TRUE(r.queued.empty());
}

TEST_F(AssertHandler, OffTheGUIThreadTheReportIsQueued)
{
    Recorder r;
    r.gui = false;
    zcAssertHandlerApp h(r.Actions());
    h.OnAssert("a.cpp", 1, "[Soft] from a worker", nullptr);
    EXPECT_TRUE(r.sent.empty());
    ASSERT_EQ(r.queued.size(), 1u);
    // The test plays the GUI thread by calling the queued function itself. The recorder still
    // answers that this is not the GUI thread, so the queued part must act without asking again,
    // or it would only queue itself once more.
    r.queued[0]();
    EXPECT_EQ(r.sent.size(), 1u);
    EXPECT_FALSE(zApp()->IsReportingAssertion());

    h.OnAssert("a.cpp", 2, "hard from a worker", nullptr);
    EXPECT_TRUE(r.opened.empty());
    ASSERT_EQ(r.queued.size(), 2u);
    r.queued[1]();
    EXPECT_EQ(r.opened.size(), 1u);
}

TEST(StressTestSystem, StartsOnlyWhenEnabledAndCountsStarts)
{
    // Starting the stress tests switches user interaction off for the whole program, so the old
    // value is kept and put back at the end.
    const bool quiet = zApp()->GetNoUserInteraction();
    InitStressTestSystem(L"/nonexistent/Monkey.txt", false);
    zStressTestsStart();
    EXPECT_FALSE(zStressTestsRunning());
    EXPECT_EQ(zStressTestStartCount(), 0);
    InitStressTestSystem(L"/nonexistent/Monkey.txt", true);
    zStressTestsStart();
    zStressTestsStop();
    zStressTestsStart();
    EXPECT_TRUE(zStressTestsRunning());
    // The refused start while disabled is not counted, and stopping does not reset the count.
    EXPECT_EQ(zStressTestStartCount(), 2);
    EXPECT_TRUE(zApp()->GetNoUserInteraction());
    EXPECT_EQ(zGetReportBuildName(false, 15, false, zStressTestSystemEnabled(), zStressTestStartCount()),
              "Zedra15N[monkeyruns:2]");
    zStressTestsStop();
    zApp()->SetNoUserInteraction(quiet);
}

}  // namespace
