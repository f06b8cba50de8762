// The upload's window-free rules: how a reply is judged, the running tally and its status text,
// and which publish URLs may carry the password; an upload given up before its end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/publishing/onlineupload.h"
#include "onlinepackage.h"
#include "quendle/text/utf.h"

namespace {

zsUploadFileResult Reply(const std::string& body, const std::wstring& archive = L"/out/zd_0001.sql.zip")
{
    zsUploadFileResult r;
    r.sArchive = archive;
    r.sReply = body;
    r.nElapsedMs = 12;
    return r;
}

TEST(OnlineUploadReply, MarkersDecideTheVerdictAndTheLine)
{
    struct Case
    {
        const char* reply;
        const wchar_t* transferError;
        bool succeeded;
        const wchar_t* error;  // "" none
        const wchar_t* lineStart;
    };
    const Case cases[] = {
        {"ok <result>Success</result>", L"", true, L"", L"INFO: File 2/5 [12ms] SUCCEEDED (/out/zd_0001.sql.zip)"},
        {"<result>Fail</result>", L"", false, L"Possible authentication error, check password",
         L"File 2/5 [12ms] error (Possible authentication error, check password) (/out/zd_0001.sql.zip)"},
        {"<error>Duplicate entry '7' for key 'PRIMARY'</error>", L"", false,
         L"SQL server error (this might ONLY be a warning) [Duplicate entry '7' for key 'PRIMARY']", L"File 2/5"},
        {"<error>Duplicate entry without an end", L"", false, L"SQL server error (this might ONLY be a warning) []",
         L"File 2/5"},
        {"<error>Warning 1265</error><result>Success</result>", L"", true,
         L"SQL server error (this might ONLY be a warning) [Warning 1265]", L"File 2/5"},
        {"thanks", L"", false, L"", L"WARNING: File 2/5 [12ms] uploaded successfully but the publish server did not"},
        {"", L"LibCURL error code 7 (?Couldn't connect)", false,
         L"Transfer error uploading data file [LibCURL: LibCURL error code 7 (?Couldn't connect)]", L"File 2/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        zsUploadFileResult r = Reply(c.reply);
        r.sTransferError = c.transferError;
        const zsUploadVerdict v = zJudgeUploadFile(r, 2, 5);
        EXPECT_EQ(v.bSucceeded, c.succeeded);
        EXPECT_EQ(v.sError, c.error);
        EXPECT_EQ(v.sLine.rfind(c.lineStart, 0), 0u) << zToUTF8(v.sLine);
    }
    zsUploadFileResult retried = Reply("<result>Success</result>");
    retried.nRetries = 1;
    EXPECT_EQ(zJudgeUploadFile(retried, 1, 1).sLine,
              L"INFO: File 1/1 [12ms] SUCCEEDED but did require 1 retry(/ies) (/out/zd_0001.sql.zip)");
}

TEST(OnlineUploadReply, FilesNeverSentOrNeverPackedFailEvenWithASuccessReply)
{
    zsUploadFileResult stopped = Reply("<result>Success</result>");
    stopped.bNotSent = true;
    zsUploadFileResult unpacked = Reply("<result>Success</result>");
    unpacked.sPackError = L"the batch file cannot be read";
    for (const zsUploadFileResult& r : {stopped, unpacked})
        EXPECT_FALSE(zJudgeUploadFile(r, 1, 1).bSucceeded);
    EXPECT_FALSE(zJudgeUploadFile(unpacked, 1, 1).sError.empty());
    // The files stopped after a refusal are listed together at the end, not one error each.
    EXPECT_TRUE(zJudgeUploadFile(stopped, 1, 1).sError.empty());
    EXPECT_NE(zJudgeUploadFile(stopped, 1, 1).sLine.find(L"not sent"), std::wstring::npos);
}

TEST(OnlineUploadTally, StatusTextCountsAsFilesFinish)
{
    zcUploadTally tally(3, L"URL=http://127.0.0.1:9/up TablePrefix=t");
    EXPECT_EQ(tally.StatusText(), L"[URL=http://127.0.0.1:9/up TablePrefix=t]\r\n0/3");
    tally.Add(Reply("<result>Success</result>"));
    EXPECT_EQ(tally.StatusText(), L"[URL=http://127.0.0.1:9/up TablePrefix=t]\r\n1/3 (Succeeded: 1)");
    tally.Add(Reply("<result>Fail</result>"));
    tally.Add(Reply("no marker"));
    EXPECT_TRUE(tally.Done());
    EXPECT_TRUE(tally.HasErrors());
    ASSERT_EQ(tally.ErrorLines().size(), 1u);
    EXPECT_EQ(tally.StatusText(), L"[URL=http://127.0.0.1:9/up TablePrefix=t]\r\n3/3 (Succeeded: 1; Failed: 2)\r\n" +
                                      tally.ErrorLines()[0]);
    const std::vector<std::wstring> report = tally.FinishWarnings();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[2], L"1/1: " + tally.ErrorLines()[0]);

    zcUploadTally clean(2, L"");
    clean.Add(Reply("<result>Success</result>"));
    clean.Add(Reply("<result>Success</result>"));
    EXPECT_FALSE(clean.HasErrors());
    EXPECT_EQ(clean.StatusText(), L"2/2 (Succeeded: 2)");
}

TEST(OnlineUploadTally, ErrorLinesStopPastAMillionCharactersAndNotSentFilesAreListed)
{
    const int n = 2000;
    zcUploadTally tally(n + 1, L"");
    const std::string detail(900, 'x');
    for (int i = 0; i < n; ++i)
        tally.Add(Reply("<error>" + detail + "</error>"));
    zsUploadFileResult stopped = Reply("", L"/out/zd_0009.sql.zip");
    stopped.bNotSent = true;
    tally.Add(stopped);
    const std::wstring text = tally.StatusText();
    EXPECT_LT(text.size(), 1000000u + 2000u);
    EXPECT_GT(text.size(), 1000000u);
    EXPECT_EQ(text.substr(text.size() - 18), L"\r\n(More not shown)");
    ASSERT_EQ(tally.NotSent().size(), 1u);
    EXPECT_EQ(tally.FinishWarnings().back(), L"1 file(s) were not sent: zd_0009.sql.zip");
}

TEST(OnlineUploadURL, OnlyEncryptedOrLocalAddressesCarryThePasswordUnasked)
{
    const std::pair<const wchar_t*, zeUploadURLUse> cases[] = {
        {L"https://dict.example.org/publish.php", zeUploadURLUse::Allowed},
        {L"HTTPS://dict.example.org/", zeUploadURLUse::Allowed},
        {L"http://127.0.0.1:8080/publish.php", zeUploadURLUse::Allowed},
        {L"http://127.4.5.6/p", zeUploadURLUse::Allowed},
        {L"http://[::1]:8080/publish.php", zeUploadURLUse::Allowed},
        {L"http://localhost/publish.php", zeUploadURLUse::Allowed},
        {L"http://dict.example.org/publish.php", zeUploadURLUse::Ask},
        {L"http://127.0.0.1.example.org/p", zeUploadURLUse::Ask},
        {L"http://127.0.0.1@dict.example.org/p", zeUploadURLUse::Ask},
        {L"http://user:pw@dict.example.org:80/p", zeUploadURLUse::Ask},
        {L"http://192.168.1.4/p", zeUploadURLUse::Ask},
        {L"ftp://dict.example.org/p", zeUploadURLUse::Refused},
        {L"file:///tmp/x", zeUploadURLUse::Refused},
        {L"http:///p", zeUploadURLUse::Refused},
        {L"", zeUploadURLUse::Refused},
    };
    for (const auto& [url, use] : cases)
        EXPECT_EQ(zOnlineUploadURLUse(url), use) << zToUTF8(url);
}

TEST(OnlineUploadURL, TheDescriptionNeverShowsCredentials)
{
    zcOnlineUpload upload({}, L"https://admin:hunter2@dict.example.org/publish.php", L"pw", L"t_");
    EXPECT_EQ(upload.Description().find(L"hunter2"), std::wstring::npos) << zToUTF8(upload.Description());
    EXPECT_NE(upload.Description().find(L"dict.example.org/publish.php"), std::wstring::npos);
    EXPECT_NE(upload.Description().find(L"TablePrefix=t_"), std::wstring::npos);
    EXPECT_TRUE(zOnlineUploadRunning());
}

// A loopback port that takes connections and never answers: every post to it hangs.
struct zsSilentServer
{
    int fd = -1;
    int port = 0;
    zsSilentServer()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd >= 0 && bind(fd, (sockaddr*)&a, sizeof a) == 0 && listen(fd, 16) == 0 &&
            getsockname(fd, (sockaddr*)&a, &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~zsSilentServer()
    {
        if (fd >= 0)
            close(fd);
    }
    std::wstring URL() const { return L"http://127.0.0.1:" + std::to_wstring(port) + L"/publish.php"; }
};

TEST(OnlineUploadLifetime, AnUploadGivenUpBeforeItsEndPacksAndSendsNothingMorePastItsDestruction)
{
    namespace fs = std::filesystem;
    zsTestFolder folder;
    zsSilentServer server;
    ASSERT_NE(server.port, 0);
    zcOnlineUpload::SetStallSecondsForTests(1);
    std::vector<std::wstring> batches;
    for (const char* name : {"db0001_utf8.sql", "db0002_utf8.sql", "db0003_utf8.sql"}) {
        std::ofstream(folder.dir / name) << "SELECT 1;\n";
        batches.push_back(zFromUTF8((folder.dir / name).string()));
    }
    {
        zcOnlineUpload upload(batches, server.URL(), L"pw", L"t");
        // The first file is packed and being posted when the upload is given up (the window closed,
        // the program quitting).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!fs::exists(folder.dir / "db0001_utf8.sql.zip") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fs::exists(folder.dir / "db0001_utf8.sql.zip"));
    }
    EXPECT_FALSE(zOnlineUploadRunning());
    // The upload worker runs its items in order: once a later upload is through, anything the
    // given-up one had left queued has had its turn.
    std::ofstream(folder.dir / "probe.sql") << "SELECT 2;\n";
    {
        zcOnlineUpload probe({zFromUTF8((folder.dir / "probe.sql").string())}, server.URL(), L"", L"t");
        probe.Wait();
        EXPECT_EQ(probe.Tally().Finished(), 1);
    }
    zcOnlineUpload::SetStallSecondsForTests(kOnlineUploadStallSeconds);
    EXPECT_FALSE(fs::exists(folder.dir / "db0002_utf8.sql.zip"));
    EXPECT_FALSE(fs::exists(folder.dir / "db0003_utf8.sql.zip"));
}

}  // namespace
