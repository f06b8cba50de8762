/*
 * Runs the fault report sender against a loopback HTTP server and judges it by what remains on
 * disk. A file in the pending folder is marked with a .busy file, uploaded, and then deleted if
 * accepted, moved to CouldNotSend if refused, or kept for a later try if the network fails. Crash
 * reports enter this path at start, when they are packed into the pending folder. Tests either
 * drive their own zcErrorReportSender or go through zErrReportSenderStart and
 * zErrReportSenderDone, which manage the global one. Uploads run on a queue, so a test waits for
 * it before looking at the folders.
 */
#include "Shared/faultreport/faultreport.h"
#include "Shared/faultreport/crashhandler.h"
#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "quendle/runtime/work.h"
#include "tests/Shared/http/support/loopback.h"
#include "tests/Shared/settings_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Answers by the uploaded file's name: "ok*" and "Crash_*" accepted, "refused*" 403, "notoken*" 200 without the
// token, "stall*" never answered.
TestResponse Endpoint(const TestRequest& req)
{
    TestResponse res;
    // The quotation mark ties the match to the start of the name: ok1.zip and ok-stale.zip match,
    // but notok.zip would not. A name with no known beginning falls through to the stall.
    if (req.body.find("filename=\"ok") != std::string::npos || req.body.find("filename=\"Crash_") != std::string::npos)
        res.body = "<result><succeeded>true</succeeded></result>";
    else if (req.body.find("filename=\"refused") != std::string::npos)
        res.status = 403;
    else if (req.body.find("filename=\"notoken") != std::string::npos)
        res.body = "thanks";
    else
        res.stall = true;
    return res;
}

// Gives each test a pending folder under the test home and both permissions to send, so a test
// changes only what it is about.
class FaultReportTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        // Must come first, as the paths below are built on m_home.
        SettingsEnvTest::SetUp();
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        // Only the pending folder is created here; CouldNotSend is left for the sender to make
        // when the first file is refused.
        m_pending = m_home / ".local/share/Brenlow/Logs/Pending";
        m_failed = m_home / ".local/share/Brenlow/Logs/CouldNotSend";
        fs::create_directories(m_pending);
        SetConsent(true, true);
    }
    void TearDown() override
    {
        // The global sender has to end before the base class takes down the environment it works
        // in.
        zErrReportSenderDone();
        SettingsEnvTest::TearDown();
    }

    // The two permissions live in different stores. A participate value of nullopt deletes the
    // entry, which is a case of its own beside true and false: no answer is stored.
    void SetConsent(bool allowSend, std::optional<bool> participate)
    {
        zGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", allowSend);
        auto store = zOpenConfigStore(L"Brenlow", L"Common");
        if (participate)
            store->Write("/ImprovementProgram/Participate", *participate);
        else
            store->DeleteEntry("/ImprovementProgram/Participate");
        store->Flush();
    }
    void UseEndpoint(const std::string& url) { zGetOptions()->SetString(L"/App/FaultReports", L"Endpoint", W(url)); }

    // The content need not be a real archive, because the test server decides by file name alone.
    void AddPending(const std::string& name, const std::string& content = "PK report")
    {
        WriteText(m_pending / name, content);
    }

    // Returns at once if no queue was made. It has no time limit, so it does not suit uploads that
    // the server leaves unanswered.
    static void WaitForQueue(zcErrorReportSender& sender)
    {
        while (sender.m_pQueue && !sender.m_pQueue->IsFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Sorted, because a directory is listed in no fixed order. A missing folder gives an empty
    // list, so m_failed can be checked even if it was never created.
    static std::vector<std::string> Names(const fs::path& dir)
    {
        std::vector<std::string> out;
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir))
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Moves the access and modification times back by the given seconds. lutimes acts on a link
    // itself, not on its target.
    static void SetAge(const fs::path& p, int seconds)
    {
        const timeval now{std::time(nullptr) - seconds, 0};
        const timeval times[2] = {now, now};
        ::lutimes(p.c_str(), times);
    }

    fs::path m_pending;
    fs::path m_failed;
};

TEST_F(FaultReportTest, SentFilesGoRefusedFilesMoveAndNothingIsLeftMarked)
{
    LoopbackServer server(&Endpoint);
    UseEndpoint(server.Url("/app/postreport.php"));
    AddPending("ok1.zip");
    AddPending("refused1.zip", "refused content");
    AddPending("notoken1.zip");
    // Not a zip file, so it is neither uploaded nor moved: four files, three requests.
    AddPending("readme.txt");
    zcErrorReportSender sender;
    ASSERT_TRUE(sender.SendPending());
    WaitForQueue(sender);
    sender.Done();
    EXPECT_EQ(server.Count(), 3u);  // one attempt each, no retries
    EXPECT_EQ(Names(m_pending), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(Names(m_failed), (std::vector<std::string>{"notoken1.zip", "refused1.zip"}));
    // The file is moved with its content intact. An answer of 200 without the success token counts
    // as a refusal, just like the 403.
    EXPECT_EQ(ReadText(m_failed / "refused1.zip"), "refused content");
    for (const TestRequest& req : server.Requests())
        EXPECT_EQ(req.target, "/app/postreport.php");
}

TEST_F(FaultReportTest, CrashReportOfTheLastRunIsPackedAndSentAtStart)
{
    LoopbackServer server(&Endpoint);
    UseEndpoint(server.Url("/app/postreport.php"));
    const fs::path crashes = m_home / ".local/share/Brenlow/Logs/Crashes";
    // Makes sure that the program looks in the very folder the test writes to; otherwise the
    // report would simply not be found.
    ASSERT_EQ(fs::path(zToUTF8(zGetCrashReportsFolder())), crashes);
    WriteText(crashes / "Crash_77.txt", "Kind: Exception\nSignal: 11 (SIGSEGV)\n");

    ASSERT_TRUE(zErrReportSenderStart());
    WaitForQueue(*g_pErrorReportSender);
    zErrReportSenderDone();

    ASSERT_EQ(server.Count(), 1u);
    // The .zip ending shows that packing and sending both happened within the same start.
    EXPECT_NE(server.Requests()[0].body.find("filename=\"Crash_77.txt.zip\""), std::string::npos);
    EXPECT_TRUE(Names(m_pending).empty());
    EXPECT_TRUE(Names(crashes).empty());
}

TEST_F(FaultReportTest, CrashReportStaysWhenSendingIsNotAllowed)
{
    const fs::path crashes = m_home / ".local/share/Brenlow/Logs/Crashes";
    WriteText(crashes / "Crash_78.txt", "Kind: Exception\n");
    SetConsent(false, true);
    EXPECT_FALSE(zErrReportSenderStart());
    // Without permission the start returns before packing, so the report is still the plain text
    // file in its own folder.
    EXPECT_EQ(Names(crashes), std::vector<std::string>{"Crash_78.txt"});
    EXPECT_TRUE(Names(m_pending).empty());
}

TEST_F(FaultReportTest, RefusedFileReplacesOneOfTheSameNameInCouldNotSend)
{
    LoopbackServer server(&Endpoint);
    UseEndpoint(server.Url("/r"));
    // An older file of the same name is overwritten here, unlike in packing, where a second report
    // gets a number.
    WriteText(m_failed / "refused2.zip", "old");
    AddPending("refused2.zip", "new");
    zcErrorReportSender sender;
    ASSERT_TRUE(sender.SendPending());
    WaitForQueue(sender);
    EXPECT_EQ(ReadText(m_failed / "refused2.zip"), "new");
    EXPECT_TRUE(Names(m_pending).empty());
}

TEST_F(FaultReportTest, NetworkFailureKeepsTheFilePendingWithoutMarker)
{
    // Nothing listens on this port, so the connection itself fails. That is no verdict on the
    // file, which therefore stays pending instead of moving to CouldNotSend.
    UseEndpoint("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/app/postreport.php");
    AddPending("ok2.zip");
    zcErrorReportSender sender;
    ASSERT_TRUE(sender.SendPending());
    WaitForQueue(sender);
    EXPECT_EQ(Names(m_pending), std::vector<std::string>{"ok2.zip"});
    EXPECT_TRUE(Names(m_failed).empty());
}

TEST_F(FaultReportTest, BusyMarkersLinksAndStaleMarkers)
{
    LoopbackServer server(&Endpoint);
    UseEndpoint(server.Url("/r"));
    AddPending("ok-busy.zip");
    WriteText(m_pending / "ok-busy.zip.busy", "2026-01-01 00:00:00\n");
    AddPending("ok-stale.zip");
    WriteText(m_pending / "ok-stale.zip.busy", "2020-01-01 00:00:00\n");
    // Two days, 172800 seconds, make this marker stale: it is ignored and later removed with its
    // file. The marker of ok-busy.zip has just been written and still protects its file.
    SetAge(m_pending / "ok-stale.zip.busy", 2 * 86400);
    WriteText(m_home / "secret.zip", "private");
    // The server would accept this name, so the link still being there shows that it was skipped
    // and not followed.
    fs::create_symlink(m_home / "secret.zip", m_pending / "ok-link.zip");

    zcErrorReportSender sender;
    ASSERT_TRUE(sender.SendPending());
    WaitForQueue(sender);
    // The one request is for ok-stale.zip.
    EXPECT_EQ(server.Count(), 1u);
    EXPECT_EQ(Names(m_pending), (std::vector<std::string>{"ok-busy.zip", "ok-busy.zip.busy", "ok-link.zip"}));
    EXPECT_EQ(ReadText(m_home / "secret.zip"), "private");
    EXPECT_EQ(server.Requests()[0].body.find("private"), std::string::npos);
}

TEST_F(FaultReportTest, EveryFileBusyStartsNothing)
{
    AddPending("ok3.zip");
    WriteText(m_pending / "ok3.zip.busy", "x\n");
    zcErrorReportSender sender;
    EXPECT_FALSE(sender.SendPending());
    // With no file left to take, not even a queue is created.
    EXPECT_EQ(sender.m_pQueue, nullptr);
}

TEST_F(FaultReportTest, NothingIsSentWithoutBothPermissions)
{
    const struct
    {
        bool allowSend;
        std::optional<bool> participate;
        bool started;
    } cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
        {true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new server for each case, so that its request count starts at 0.
        LoopbackServer server(&Endpoint);
        UseEndpoint(server.Url("/r"));
        AddPending("ok4.zip");
        SetConsent(c.allowSend, c.participate);
        EXPECT_EQ(zErrReportSenderStart(), c.started) << c.allowSend;
        // There may be no global sender when the start was declined.
        if (g_pErrorReportSender)
            WaitForQueue(*g_pErrorReportSender);
        zErrReportSenderDone();
        EXPECT_EQ(server.Count(), c.started ? 1u : 0u) << c.allowSend;
        EXPECT_EQ(Names(m_pending).empty(), c.started) << c.allowSend;
        // Clears the file that a declined case leaves behind; after a sent one there is nothing to
        // remove, which is no error.
        fs::remove(m_pending / "ok4.zip");
    }
}

TEST_F(FaultReportTest, ShutdownDuringStalledUploadKeepsFilesUnmarked)
{
    LoopbackServer server(&Endpoint);
    UseEndpoint(server.Url("/r"));
    AddPending("stall1.zip");
    AddPending("stall2.zip");
    ASSERT_TRUE(zErrReportSenderStart());
    // Waits until the server is holding a request, so that the shutdown really falls in the middle
    // of an upload.
    while (server.Stalled() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // A second program meanwhile finds both files marked.
    zcErrorReportSender second;
    // stall2.zip is marked too, although its upload has not begun: the sender marks its files
    // before their turn comes.
    EXPECT_FALSE(second.SendPending());

    zErrReportSenderDone();
    EXPECT_EQ(g_pErrorReportSender, nullptr);
    EXPECT_EQ(Names(m_pending), (std::vector<std::string>{"stall1.zip", "stall2.zip"}));
    // One request in all: the shutdown broke off the first upload and the second was never
    // started, yet both files stay and both markers are gone.
    EXPECT_EQ(server.Count(), 1u);
}

TEST(FaultReportEndpointTest, DefaultIsTheMakersHttpsAddress)
{
    // The option may hold a loopback address left by the tests above; the default is what ships.
    EXPECT_EQ(std::wstring(kDefaultFaultReportEndpoint).rfind(L"https://", 0), 0u);
}

} // namespace
