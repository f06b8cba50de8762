#include "quendle/base/log.h"

#include "quendle/base/datetime.h"
#include "quendle/base/debug.h"
#include "tests/quendle/base/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

namespace {

class BaseLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(moLogInit(m_Dir.WFile("Log.txt"))); }
    void TearDown() override
    {
        moLogDone();
        zSetVisibleWarningHandler(nullptr);
        zSetVisibleWarningsQuiet(false);
    }
    std::vector<std::string> Lines() { return SplitLines(ReadFile(m_Dir.File("Log.txt"))); }

    TempFolder m_Dir;
};

TEST_F(BaseLogTest, LinesFromEightThreadsNeverInterleaveAndPartialLinesStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // One logical line built from four calls of three kinds.
                zcLog::LogStr("T" + std::to_string(t) + ":", true);
                moLogN("%d:", i);
                zcLog::LogStr(std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + t)), true);
                zcLog::LogStr(":end");
            }
        });
    }
    for (auto& th : threads)
        th.join();

    const std::regex shape("T([0-7]):([0-9]+):([a-h]*):end");
    std::map<int, int> nextSeq;
    int count = 0;
    for (const std::string& line : Lines()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line;
        const int t = std::stoi(m[1]);
        const int seq = std::stoi(m[2]);
        EXPECT_EQ(seq, nextSeq[t]++) << "lines of thread " << t << " out of order";
        EXPECT_EQ(m[3].str(), std::string(static_cast<size_t>(seq % 37), static_cast<char>('a' + t)));
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(BaseLogTest, PartialLineOfAnotherThreadDoesNotJoinThisThreadsLine)
{
    std::thread other([] {
        moLogN("other-begin ");
        // The thread ends with its line unfinished: it is written whole at thread exit.
    });
    moLogN("main-begin ");
    other.join();
    moLog("main-end");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "other-begin ");
    EXPECT_EQ(lines[1], "main-begin main-end");
}

TEST_F(BaseLogTest, IndentationIsPerThreadAndNeverNegative)
{
    moLog("a");
    {
        zcLogIndentHelper indent;
        moLog("b");
        moLogIndentInc();
        moLog("c");
        std::thread([] { moLog("other"); }).join();
        moLogIndentDec();
    }
    moLogIndentDec();  // unbalanced: stays at zero
    moLog("d");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "  b", "    c", "other", "d"}));
}

TEST_F(BaseLogTest, SuppressorDropsOnlyThisThreadsLines)
{
    moLog("before");
    {
        zcLogSuppressor outer;
        moLog("dropped 1");
        {
            zcLogSuppressor inner;
            moLog("dropped 2");
        }
        moLog("dropped 3");
        std::thread([] { moLog("other thread"); }).join();
    }
    moLog("after");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"before", "other thread", "after"}));
}

TEST_F(BaseLogTest, FormatsErrorsWideTextAndLongLines)
{
    moLogError("code %d", 7);
    moLog(L"wide %ls %d", L"d\u00e9j\u00e0 \u4e2d \U0001F600", 3);
    zcLog::Log(L"\u00fc");
    const std::string longText(5000, 'x');
    moLog("%s", longText.c_str());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ERROR: code 7");
    EXPECT_EQ(lines[1], "wide d\xc3\xa9j\xc3\xa0 \xe4\xb8\xad \xf0\x9f\x98\x80 3");
    EXPECT_EQ(lines[2], "\xc3\xbc");
    EXPECT_EQ(lines[3], longText);
}

TEST_F(BaseLogTest, WideLinesPastAFullRingOfRecentLinesAreWrittenWhole)
{
    // More lines than the ring keeps, long and short in turn, so the buffers of lines that drop
    // out of it are used again for shorter lines; Greek and Han text, after a partial line and
    // with indentation.
    std::vector<std::string> expected;
    const std::wstring greek = L"\u03bb\u03cc\u03b3\u03bf\u03c2", han = L"\u6c49\u5b57";
    for (int i = 0; i < 2500; ++i) {
        std::wstring text = std::to_wstring(i) + (i % 2 ? L" " + greek : L" " + han + std::wstring(300, L'x'));
        std::string line = std::to_string(i) + (i % 2 ? " \xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82"
                                                    : " \xe6\xb1\x89\xe5\xad\x97" + std::string(300, 'x'));
        if (i % 11 == 0)
            moLogIndentInc();
        if (i % 7 == 0) {
            zcLog::LogStr("head ", true);
            line = "head " + line;
        }
        if (i % 11 == 0)
            line = "  " + line;
        zcLog::Log(text);
        if (i % 11 == 0)
            moLogIndentDec();
        expected.push_back(line);
    }
    EXPECT_EQ(Lines(), expected);
    std::string recent;
    for (size_t i = expected.size() - 1000; i < expected.size(); ++i)
        recent += expected[i] + "\n";
    EXPECT_EQ(zcLog::GetRecentLines(), recent);
}

TEST_F(BaseLogTest, TimedBlockLogsStartAndFinish)
{
    {
        zcLogTimedBlock block("LoadEntries");
        block.Finish();
        block.Finish();  // once only
    }
    {
        zcLogTimedBlock unfinished("SortEntries");
    }
    zcLog::FlushPartialLine();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex("<LoadEntries><~LoadEntries:([0-9]+),([0-9]+)>")));
    EXPECT_EQ(std::stoll(m[1]), std::stoll(m[2]) / 1000);
    EXPECT_EQ(lines[1], "<SortEntries>");
}

TEST_F(BaseLogTest, VisibleWarningReachesHandlerUnlessQuiet)
{
    std::vector<std::wstring> shown;
    zSetVisibleWarningHandler([&](const std::wstring& text) {
        shown.push_back(text);
        moLogVisibleWarning("from inside the handler");  // logged, not shown again
    });
    moLogVisibleWarning("Benchmark:%s:Took:%d", "LoadEntries", 12);
    zSetVisibleWarningsQuiet(true);
    moLogVisibleWarningStr(L"quiet");
    zSetVisibleWarningsQuiet(false);
    zSetVisibleWarningHandler(nullptr);
    moLogVisibleWarningStr(L"no handler");
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Benchmark:LoadEntries:Took:12"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Benchmark:LoadEntries:Took:12", "from inside the handler", "quiet",
                                                 "no handler"}));
}

TEST(BaseLogWithoutFile, UnopenableFileKeepsLinesInMemory)
{
    EXPECT_FALSE(moLogInit(L"/nonexistent-folder/for/sure/Log.txt"));
    EXPECT_FALSE(moLogIsOpen());
    moLog("kept %d", 1);
    EXPECT_NE(zcLog::GetRecentLines().find("kept 1\n"), std::string::npos);
    EXPECT_EQ(zcLog::GetRecentLines(1), "kept 1\n");
}

TEST(BaseErrorLog, WritesReportIntoLogsFolderWithSafeName)
{
    TempFolder dir;
    zSetLogsFolder(std::wstring(dir.Path().begin(), dir.Path().end()) + L"/Logs");
    moLog("line before the failure");
    zcDebugContext context(L"Saving dictionary");
    const zcDateTime when = zcDateTime::FromUTC(2026, 3, 4, 5, 6, 7);
    const std::wstring first = moSaveErrorLog(&when, "../Exception", L"{1234-ABCD}");
    const std::wstring second = moSaveErrorLog(&when, "../Exception", L"{1234-ABCD}");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);

    const std::string path(first.begin(), first.end());
    EXPECT_EQ(path, dir.Path() + "/Logs/ErrorLog_20260304-050607____Exception__1234-ABCD_.txt");
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("Kind: ../Exception\n"), std::string::npos);
    EXPECT_NE(text.find("Time: 2026-03-04T05:06:07.000Z\n"), std::string::npos);
    EXPECT_NE(text.find("GUID: {1234-ABCD}\n"), std::string::npos);
    EXPECT_NE(text.find("Contexts: Saving dictionary;"), std::string::npos);
    EXPECT_NE(text.find("line before the failure\n"), std::string::npos);
    zSetLogsFolder(L"");
}

TEST(BaseErrorLog, NoFolderGivesEmptyPath)
{
    zSetLogsFolder(L"");
    EXPECT_EQ(moSaveErrorLog(nullptr, "Exception", nullptr), L"");
    zSetLogsFolder(L"/proc/not-a-folder-we-can-make");
    EXPECT_EQ(moSaveErrorLog(nullptr, nullptr, nullptr), L"");
    zSetLogsFolder(L"");
}

TEST(BaseRedaction, MasksCredentialsAndLeavesOtherTextAlone)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"alice:s3cret?/home/alice/Dict.zddict", "alice:***?/home/alice/Dict.zddict"},
        {"alice:s3cret?ODBC|Dictionaries", "alice:***?ODBC|Dictionaries"},
        {"alice?SRV|http://host/x", "alice?SRV|http://host/x"},
        {"/home/alice/Dict.zddict", "/home/alice/Dict.zddict"},
        {"ODBC|DSN=dict;UID=bob;PWD=hunter2;", "ODBC|DSN=dict;UID=***;PWD=***;"},
        {"Driver={X};Password={a;b};Server=s", "Driver={X};Password=***;Server=s"},
        {"--password=xyz --verbose", "--password=*** --verbose"},
        {"SRV|http://bob:pw@host:8080/jsonrpc/?q=1", "SRV|http://bob:***@host:8080/jsonrpc/?q=1"},
        {"http://host/path?user=x", "http://host/path?user=x"},
        {"mypwd=keep", "mypwd=keep"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zRedactCredentials(std::string(c.in)), c.out) << c.in;
        const std::string in(c.in);
        const std::string out(c.out);
        EXPECT_EQ(zRedactCredentials(std::wstring(in.begin(), in.end())), std::wstring(out.begin(), out.end()));
    }
}

} // namespace

namespace {

TEST(BaseLogRotation, OversizedLogIsKeptOnceAsOld)
{
    TempFolder dir;
    const std::string log = dir.File("Log.txt");
    {
        std::ofstream big(log);
        big << "old run\n" << std::string(9 * 1024 * 1024, 'x') << "\n";
    }
    ASSERT_TRUE(moLogInit(dir.WFile("Log.txt")));
    moLog("new run");
    moLogDone();
    EXPECT_EQ(ReadFile(log), "new run\n");
    EXPECT_EQ(ReadFile(log + ".old").rfind("old run\n", 0), 0u);

    // A small log is appended to.
    ASSERT_TRUE(moLogInit(dir.WFile("Log.txt")));
    moLog("second");
    moLogDone();
    EXPECT_EQ(ReadFile(log), "new run\nsecond\n");
}

TEST(BaseLogSuppression, VisibleWarningIsStillShownWhileLinesAreDropped)
{
    std::vector<std::wstring> shown;
    zSetVisibleWarningHandler([&](const std::wstring& text) { shown.push_back(text); });
    {
        zcLogSuppressor quiet;
        moLogVisibleWarning("Could not open %s", "x.zddict");
    }
    zSetVisibleWarningHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Could not open x.zddict"}));
    EXPECT_EQ(zcLog::GetRecentLines().find("Could not open"), std::string::npos);
}

} // namespace
