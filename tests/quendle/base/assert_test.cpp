/*
 * Checks how failed assertions travel: to the registered handler, to the log, and back to the
 * caller as a return value. The fixture installs a recording handler around each of its tests,
 * while the plain tests register their own or rely on none being present. Handler and reporting
 * flag are state of the whole process, so a test that left either one set would change the results
 * of those after it. The later tests cover assertions raised inside a report, handlers that throw,
 * and several threads asserting at once.
 */
#include "quendle/base/assert.h"

#include "quendle/base/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds its own copies of the texts, so a report can be examined after the call that passed the
// pointers has returned.
struct Report
{
    std::string file;
    int line;
    std::string message;
    std::wstring guid;
    std::thread::id thread;
};

// Records every report; optionally asserts again from inside the report.
class RecordingHandler : public zcAssertHandler
{
public:
    void OnAssert(const char* file, int line, const char* message, const wchar_t* guidText) override
    {
        // Recording comes before the nested assertion and the throw, so a call that ends in either
        // still counts. A null GUID is replaced by a visible text because a std::wstring must not
        // be built from a null pointer.
        reports.push_back({file, line, message, guidText ? guidText : L"(null)", std::this_thread::get_id()});
        if (assertInside)
            zAssert("inner.cpp", 1, "nested");
        if (throwInside)
            throw std::runtime_error("handler failure");
    }
    std::vector<Report> reports;
    bool assertInside = false;
    bool throwInside = false;
};

class BaseAssertTest : public ::testing::Test
{
protected:
    void SetUp() override { zcErrorHandlers::RegisterAssertHandler(&m_Handler); }
    // Runs even when an ASSERT_ macro leaves the test early. The handler is a member of the
    // fixture, so it has to be unregistered before the fixture is destroyed, and the flag is
    // cleared so that later tests get their reports.
    void TearDown() override
    {
        zcErrorHandlers::UnregisterAssertHandler(&m_Handler);
        zcErrorHandlers::SetReportingAssertion(false);
    }
    RecordingHandler m_Handler;
};

TEST_F(BaseAssertTest, SoftAssertReturnsTrueOnlyWhenTheConditionFailed)
{
    EXPECT_FALSE(zSoftAssert(true, "a.cpp", 10, "p != nullptr", "no parent"));
    EXPECT_TRUE(m_Handler.reports.empty());

    EXPECT_TRUE(zSoftAssert(false, "a.cpp", 11, "p != nullptr", "no parent", L"GUID-1"));
    ASSERT_EQ(m_Handler.reports.size(), 1u);
    EXPECT_EQ(m_Handler.reports[0].file, "a.cpp");
    EXPECT_EQ(m_Handler.reports[0].line, 11);
    EXPECT_EQ(m_Handler.reports[0].message, "[Soft] no parent");
    EXPECT_EQ(m_Handler.reports[0].guid, L"GUID-1");
}

TEST_F(BaseAssertTest, MacrosFillFileLineAndText)
{
    const int* p = nullptr;
    // Holds the number of the ZSOFTASSERT line directly below, and line + 1 is that of the ZASSERT
    // after it. Keep the three statements on adjacent lines or the checks on the line numbers
    // fail.
    const int line = __LINE__ + 1;
    const bool softFailed = ZSOFTASSERT(p != nullptr, "pointer missing");
    const bool hardFailed = ZASSERT(1 + 1 == 3);
    const bool hardHeld = ZASSERT(2 > 1);

    EXPECT_TRUE(softFailed);
    EXPECT_TRUE(hardFailed);
    EXPECT_FALSE(hardHeld);
    ASSERT_EQ(m_Handler.reports.size(), 2u);
    EXPECT_NE(m_Handler.reports[0].file.find("assert_test.cpp"), std::string::npos);
    EXPECT_EQ(m_Handler.reports[0].line, line);
    EXPECT_EQ(m_Handler.reports[0].message, "[Soft] pointer missing");
    EXPECT_EQ(m_Handler.reports[1].line, line + 1);
    EXPECT_EQ(m_Handler.reports[1].message, "1 + 1 == 3");
    EXPECT_EQ(m_Handler.reports[1].guid, L"(null)");
}

TEST_F(BaseAssertTest, SoftAssertWithoutMessageReportsTheExpression)
{
    EXPECT_TRUE(zSoftAssert(false, "b.cpp", 3, "x > 0", nullptr));
    ASSERT_EQ(m_Handler.reports.size(), 1u);
    EXPECT_EQ(m_Handler.reports[0].message, "[Soft] x > 0");
}

TEST_F(BaseAssertTest, AssertionInsideTheHandlerIsOnlyLogged)
{
    m_Handler.assertInside = true;
    zAssert("outer.cpp", 5, "outer");
    ASSERT_EQ(m_Handler.reports.size(), 1u);
    EXPECT_EQ(m_Handler.reports[0].message, "outer");
    // The nested assertion has to be found in the log, since the handler's single report shows
    // that it was not delivered there.
    const std::string recent = zcLog::GetRecentLines(3);
    EXPECT_NE(recent.find("ASSERT: nested (inner.cpp:1)"), std::string::npos);
    EXPECT_NE(recent.find("not reported again"), std::string::npos);

    // The guard ends with the report: the next assertion is reported again.
    m_Handler.assertInside = false;
    zAssert("later.cpp", 6, "later");
    EXPECT_EQ(m_Handler.reports.size(), 2u);
}

TEST_F(BaseAssertTest, ReportingFlagHoldsBackEveryReport)
{
    // Setting the flag by hand imitates a report in progress. The macro still returns true, so
    // callers can take their failure path although nothing reaches the handler.
    zcErrorHandlers::SetReportingAssertion(true);
    EXPECT_TRUE(ZSOFTASSERT(false, "while reporting"));
    EXPECT_TRUE(m_Handler.reports.empty());
    zcErrorHandlers::SetReportingAssertion(false);
    EXPECT_TRUE(ZSOFTASSERT(false, "after"));
    EXPECT_EQ(m_Handler.reports.size(), 1u);
}

TEST_F(BaseAssertTest, FailingHandlerDoesNotEscape)
{
    m_Handler.throwInside = true;
    EXPECT_NO_THROW(zAssert("c.cpp", 1, "x"));
    EXPECT_NE(zcLog::GetRecentLines(1).find("the assertion handler failed"), std::string::npos);
    m_Handler.throwInside = false;
    zAssert("c.cpp", 2, "y");
    // The throwing call was recorded before it threw, so the count is 1 + 1 = 2. The second report
    // also proves that an exception does not leave the nesting guard set.
    EXPECT_EQ(m_Handler.reports.size(), 2u);
}

TEST_F(BaseAssertTest, HandlerRunsOnTheAssertingThread)
{
    // Written by the worker and read only after join(), which orders the two accesses, so no lock
    // is needed.
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        zAssert("w.cpp", 9, "in worker");
    }).join();
    ASSERT_EQ(m_Handler.reports.size(), 1u);
    EXPECT_EQ(m_Handler.reports[0].thread, worker);
}

TEST(BaseAssertNoHandler, LogsAndWritesToStandardError)
{
    // This test does not use the fixture and depends on earlier tests having unregistered their
    // handlers.
    ASSERT_EQ(zcErrorHandlers::GetAssertHandler(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zSoftAssert(false, "d.cpp", 4, "cond", "lost entry"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Soft] lost entry (d.cpp:4)"), std::string::npos);
    EXPECT_NE(zcLog::GetRecentLines(1).find("ASSERT: [Soft] lost entry (d.cpp:4)"), std::string::npos);
}

TEST(BaseAssertRegistry, UnregisterRemovesOnlyTheInstalledHandler)
{
    // There is a single slot: registering b displaces a, so unregistering a afterwards must not
    // empty it.
    RecordingHandler a, b;
    zcErrorHandlers::RegisterAssertHandler(&a);
    zcErrorHandlers::RegisterAssertHandler(&b);
    zcErrorHandlers::UnregisterAssertHandler(&a);  // not installed any more: no change
    EXPECT_EQ(zcErrorHandlers::GetAssertHandler(), &b);
    zcErrorHandlers::UnregisterAssertHandler(&b);
    EXPECT_EQ(zcErrorHandlers::GetAssertHandler(), nullptr);
}

TEST(BaseDebugBreak, WithoutDebuggerOnlyLogs)
{
    // Stops the test under a debugger, before DebugBreak() is reached.
    ASSERT_FALSE(zcDev::IsDebuggerAttached());
    zcDev::DebugBreak();
    EXPECT_NE(zcLog::GetRecentLines(1).find("no debugger attached"), std::string::npos);
}

} // namespace

namespace {

// Counts reports from any thread; each report asserts again, which must stay unreported.
class ConcurrentHandler : public zcAssertHandler
{
public:
    void OnAssert(const char*, int, const char*, const wchar_t*) override
    {
        ++count;
        // If this were reported, OnAssert would call itself again without end. The counter is
        // atomic because several threads may be in here together.
        zAssert("inner.cpp", 2, "nested in a concurrent report");
    }
    std::atomic<int> count{0};
};

// Four threads with 50 failures each must give exactly 200. A nesting guard shared between threads
// would drop assertions made during another thread's report and leave the count short, while
// reported nested ones would push it higher.
TEST(BaseAssertConcurrent, EveryThreadsAssertionIsReportedOnceAndNestingStaysLocal)
{
    ConcurrentHandler handler;
    zcErrorHandlers::RegisterAssertHandler(&handler);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                ZSOFTASSERT(i < 0, "never true");
        });
    // All threads must have ended before the handler, a local variable, is unregistered and
    // destroyed.
    for (auto& th : threads)
        th.join();
    zcErrorHandlers::UnregisterAssertHandler(&handler);
    EXPECT_EQ(handler.count.load(), 200);
}

} // namespace
