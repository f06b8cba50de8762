/*
 * Runs download and upload jobs against loopback servers, mostly by calling DoWork directly and
 * once through the work queue. A download fetches its address, may follow a page's refresh, reads
 * the response headers into its members and, given a folder, saves the body under a path made from
 * the host and address. An upload posts a file with form fields, retries according to its rules
 * and reports the outcome through OnSendDone. The tests compare files on disk, requests seen by
 * the server and the members left in the job, so each job object has to outlive its run.
 */
#include "Shared/http/http.h"
#include "Shared/http/httpjobs.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::wstring W(const std::string& s) { return zFromUTF8(s); }

std::string ReadFile(const fs::path& p)
{
    // Binary mode keeps the bytes comparable with what the server sent. A missing file gives an
    // empty string, so a comparison with expected content fails without an exception.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ListTree(const fs::path& root)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory())
            out.push_back(fs::relative(e.path(), root).string());
    // The order of directory entries is unspecified, so the list is sorted before tests compare
    // it.
    std::sort(out.begin(), out.end());
    return out;
}

class HttpJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        // This folder is not created here; the job makes it when it saves. The outside folder lies
        // beside it, where a path that climbs out of the downloads would end up.
        m_folder = m_tmp.Path() / "downloads";
        m_outside = m_tmp.Path() / "outside";
        fs::create_directories(m_outside);
    }

    std::string HostDir(const LoopbackServer& s) const { return "127.0.0.1_" + std::to_string(s.Port()); }

    // Downloads the URL into the folder; the saved path relative to it ("" when nothing saved).
    std::string Download(const std::string& url)
    {
        zcWorkGetURL job(W(url), W(m_folder.string()), 0, true, 30);
        // DoWork also returns true when a save is refused, so the saved path, and not this result,
        // tells whether a file was written.
        EXPECT_TRUE(job.DoWork());
        if (job.m_sSavedFile.empty())
            return "";
        return fs::relative(fs::path(zToUTF8(job.m_sSavedFile)), m_folder).string();
    }

    TempFolder m_tmp;
    fs::path m_folder;
    fs::path m_outside;
};

TestResponse Html(const std::string& body = "<p>hello</p>")
{
    TestResponse res;
    // The content type has an effect on file names: a page without an extension is saved with
    // .html added.
    res.headers = {{"Content-Type", "text/html; charset=UTF-8"}};
    res.body = body;
    return res;
}

TEST_F(HttpJobsTest, SavePathFollowsTheURLAndStaysInsideTheFolder)
{
    LoopbackServer server([](const TestRequest&) { return Html(); });
    const std::string host = HostDir(server);
    // Encoded dots that form a whole path segment act as .. and vanish at the top, so the file
    // lands in the host folder. An encoded slash does not split the path but becomes an
    // underscore: a%2Fb is saved as a_b.html, and %2e%2e%2f%2e%2e%2fetc is the single name
    // .._.._etc.html.
    const struct
    {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/a/b/", host + "/a/b/index.html"},
        {"", host + "/index.html"},
        {"/page", host + "/page.html"},
        {"/docs/report.pdf", host + "/docs/report.pdf"},
        {"/%2e%2e/%2E%2E/escape", host + "/escape.html"},
        {"/a%2Fb", host + "/a_b.html"},
        {"/x/%2e%2e%2f%2e%2e%2fetc", host + "/x/.._.._etc.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Download(server.Url(c.path)), c.expected) << c.path;
    // The expected paths alone would not reveal a second copy written elsewhere, so the
    // neighbouring folder is checked too.
    EXPECT_TRUE(fs::is_empty(m_outside));
    EXPECT_EQ(ReadFile(m_folder / host / "page.html"), "<p>hello</p>");
}

TEST_F(HttpJobsTest, HostileLocationHeaderCannotLeaveTheFolder)
{
    // No redirect status is set, so the header is not followed as a redirect, yet its address
    // decides where the file goes. The expected outside folder is one inside the downloads, not
    // the neighbour m_outside, which has to stay empty.
    const struct
    {
        std::string location;
        std::string expected;
    } cases[] = {
        {"../../../../outside/evil", "outside/evil.html"},
        {"/%2e%2e/%2e%2e/outside/evil2", "outside/evil2.html"},
        {"http://evil.example/../../../outside/evil3", "evil.example/outside/evil3.html"},
    };
    for (const auto& c : cases) {
        LoopbackServer server([&](const TestRequest&) {
            TestResponse res = Html();
            res.headers.push_back({"Location", c.location});
            return res;
        });
        EXPECT_EQ(Download(server.Url("/start")), c.expected) << c.location;
    }
    EXPECT_TRUE(fs::is_empty(m_outside));
}

// The folders and the name mirror the address the content came from as the server spells it: two
// pages whose paths differ only in case are two files, not one and a numbered copy.
TEST_F(HttpJobsTest, SavePathKeepsTheCaseOfTheLocation)
{
    // The port is known only once the server runs, so the handler holds a reference to this
    // string, which is filled in before the first request.
    std::string base;
    LoopbackServer server([&base](const TestRequest& req) {
        // The body repeats the requested path, so a saved file shows which download wrote it.
        TestResponse res = Html(req.target);
        if (req.target == "/moved-upper")
            res.headers.push_back({"LOCATION", base + "/Docs/Report"});
        else if (req.target == "/moved-lower")
            res.headers.push_back({"location", base + "/docs/report"});
        return res;
    });
    base = server.Url("");
    const std::string host = HostDir(server);
    EXPECT_EQ(Download(server.Url("/moved-upper")), host + "/Docs/Report.html");
    EXPECT_EQ(Download(server.Url("/moved-lower")), host + "/docs/report.html");
    // Reading the first file after the second download proves that the later page did not
    // overwrite it.
    EXPECT_EQ(ReadFile(m_folder / host / "Docs" / "Report.html"), "/moved-upper");
}

TEST_F(HttpJobsTest, RepeatedSavesGetNumberedNames)
{
    LoopbackServer server([](const TestRequest&) { return Html(); });
    const std::string host = HostDir(server);
    // The first file keeps the plain name and counts as number one, so numbering starts at 002,
    // placed before the extension.
    EXPECT_EQ(Download(server.Url("/")), host + "/index.html");
    EXPECT_EQ(Download(server.Url("/")), host + "/index(002).html");
    EXPECT_EQ(Download(server.Url("/")), host + "/index(003).html");
}

TEST_F(HttpJobsTest, ExistingSymlinksAreNeverFollowed)
{
    LoopbackServer server([](const TestRequest&) { return Html("new content"); });
    const std::string host = HostDir(server);
    // A link where the file would go: the file gets the next free name, the link's target stays.
    fs::create_directories(m_folder / host);
    std::ofstream(m_outside / "victim.txt") << "precious";
    fs::create_symlink(m_outside / "victim.txt", m_folder / host / "page.html");
    // The link itself takes up the name page.html, so the search for a free name passes over it
    // like an ordinary file.
    EXPECT_EQ(Download(server.Url("/page")), host + "/page(002).html");
    EXPECT_EQ(ReadFile(m_outside / "victim.txt"), "precious");

    // A link where a sub-folder would go: the save is refused.
    fs::create_symlink(m_outside, m_folder / host / "sub");
    EXPECT_EQ(Download(server.Url("/sub/file")), "");
    // Had the link named sub been followed, a second file would be listed here beside victim.txt.
    EXPECT_EQ(ListTree(m_outside), std::vector<std::string>{"victim.txt"});
}

TEST_F(HttpJobsTest, HeadersAreParsed)
{
    LoopbackServer server([](const TestRequest& req) {
        TestResponse res;
        if (req.target == "/r") {
            res.status = 302;
            res.headers = {{"Location", "/Final"}};
            return res;
        }
        // The blank in front, the mixed case and the gap before the semicolon are there to be
        // cleaned up: the type comes out as text/html and the character set as iso-8859-1.
        res.headers = {{"Content-Type", " Text/HTML ; charset=ISO-8859-1"}};
        res.body = "abc";
        return res;
    });
    // With an empty folder nothing is saved, and the body stays in m_sData.
    zcWorkGetURL job(W(server.Url("/r")), L"", 0, false, 30);
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(job.m_sData, "abc");
    EXPECT_EQ(job.m_sContentType, L"text/html");
    EXPECT_EQ(job.GetHTTPHeaderCharSet(), L"iso-8859-1");
    EXPECT_EQ(job.m_nContentLength, 3);
    // The last response has no Location, so this value comes from the 302 before it; headers are
    // gathered over the whole chain.
    EXPECT_EQ(job.m_sLocation, L"/Final");  // the value keeps its case; the name is matched in any case
    EXPECT_TRUE(job.m_sSavedFile.empty());
    EXPECT_LE(job.m_nStartMs, job.m_nEndMs);

    // An empty address makes DoWork return false, unlike a failed upload below, where it returns
    // true and the error is kept in the job.
    zcWorkGetURL empty(L"", L"", 0, false, 30);
    EXPECT_FALSE(empty.DoWork());
}

TEST_F(HttpJobsTest, MetaRefreshIsFollowedAtMostThreeTimesAndOnlyToHttp)
{
    LoopbackServer server([](const TestRequest& req) {
        // Here content stands before http-equiv, so the attributes have to be found in either
        // order. The target is https and is not followed.
        if (req.target == "/tls")
            return Html("<meta content=\"0; url=https://example.org/\" http-equiv=\"refresh\">");
        // The page refreshes to itself, so only the limit can end the chain.
        const std::string self = "http://" + req.headers.at("host") + "/self";
        return Html("<html><meta http-equiv=\"refresh\" content=\"0; url=" + self + "\"></html>");
    });
    zcWorkGetURL loop(W(server.Url("/first")), W(m_folder.string()), 0, true, 30);
    EXPECT_TRUE(loop.DoWork());
    // The first request and three refreshes make four.
    EXPECT_EQ(server.Count(), 4u);
    // The job's address moves along with the refreshes, and the saved name follows it: self.html,
    // not first.html.
    EXPECT_EQ(loop.m_sURL, W(server.Url("/self")));
    EXPECT_EQ(fs::relative(fs::path(zToUTF8(loop.m_sSavedFile)), m_folder).string(), HostDir(server) + "/self.html");

    zcWorkGetURL tls(W(server.Url("/tls")), L"", 0, false, 30);
    EXPECT_TRUE(tls.DoWork());
    EXPECT_EQ(tls.m_sURL, W(server.Url("/tls")));
    // One request more than before: the page was fetched and its refresh ignored.
    EXPECT_EQ(server.Count(), 5u);
}

// A form part: its headers and content.
struct FormPart
{
    std::string disposition;
    std::string content;
};

// Splits a multipart body into its parts. In the body the delimiter is the boundary from the
// Content-Type header with two dashes in front, and the last one has two more behind it, which
// ends the loop. A part that is cut off ends the loop as well, so the caller gets the parts before
// it and notices by their count.
std::vector<FormPart> ParseMultipart(const TestRequest& req)
{
    const std::string type = req.headers.at("content-type");
    // The 9 is the length of "boundary=", so the text taken starts right behind it.
    const std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
    std::vector<FormPart> parts;
    size_t pos = req.body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        if (req.body.compare(pos, 2, "--") == 0)
            break;
        const size_t headEnd = req.body.find("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter. Searching for both together
        // keeps line breaks inside the content and leaves the final one out.
        const size_t next = req.body.find("\r\n" + boundary, headEnd);
        if (headEnd == std::string::npos || next == std::string::npos)
            break;
        FormPart part;
        const std::string head = req.body.substr(pos, headEnd - pos);
        const size_t d = head.find("Content-Disposition: ");
        // The 21 is the length of "Content-Disposition: "; the value runs to the end of that
        // header line.
        part.disposition = head.substr(d + 21, head.find("\r\n", d) - d - 21);
        part.content = req.body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(part);
        // Skips the line break, so the position is on the delimiter again, where the top of the
        // loop expects it.
        pos = next + 2;
    }
    return parts;
}

// Keeps what the job reports at its end. The call count lets a test tell a single final report
// from one per attempt, and the code starts at -1, so a report that never came does not look like
// CURLE_OK.
class RecordingSendFile : public zcWorkSendFile
{
public:
    using zcWorkSendFile::zcWorkSendFile;
    void OnSendDone(int code, const std::wstring& file, const std::string& response) override
    {
        ++m_nCalls;
        m_nCode = code;
        m_sDoneFile = file;
        m_sDoneResponse = response;
    }
    int m_nCalls = 0;
    int m_nCode = -1;
    std::wstring m_sDoneFile;
    std::string m_sDoneResponse;
};

TEST_F(HttpJobsTest, MultipartUploadArrivesWhole)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.body = "thanks";
        return res;
    });
    std::string content;
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values, zero and line breaks
    // among them. A text conversion or a stop at a zero byte would show.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>((i * 7) & 0xFF);
    const fs::path file = m_tmp.Path() / "report.zip";
    std::ofstream(file, std::ios::binary) << content;
    // The map is sorted by key, so field a is expected before b although b is written first.
    const std::map<std::string, std::string> fields{{"b", "two"}, {"a", "one"}};
    RecordingSendFile job(W(file.string()), server.Url("/upload"), &fields, 0);
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(job.m_nCalls, 1);
    EXPECT_EQ(job.m_nCode, CURLE_OK);
    EXPECT_EQ(job.m_sDoneResponse, "thanks");
    EXPECT_TRUE(job.m_sError.empty());

    ASSERT_EQ(server.Count(), 1u);
    const TestRequest req = server.Requests()[0];
    EXPECT_EQ(req.method, "POST");
    const std::vector<FormPart> parts = ParseMultipart(req);
    // The file, the fixed submit part and the two fields make four.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].disposition, "form-data; name=\"file1\"; filename=\"report.zip\"");
    // Comparing inside EXPECT_TRUE avoids printing 200000 bytes of binary data on failure.
    EXPECT_TRUE(parts[0].content == content) << "file part differs";
    EXPECT_EQ(parts[1].disposition, "form-data; name=\"submit\"");
    EXPECT_EQ(parts[1].content, "send");
    EXPECT_EQ(parts[2].disposition, "form-data; name=\"a\"");
    EXPECT_EQ(parts[2].content, "one");
    EXPECT_EQ(parts[3].disposition, "form-data; name=\"b\"");
    EXPECT_EQ(parts[3].content, "two");
}

TEST_F(HttpJobsTest, FailedUploadRetriesAtOnceAndReportsOnce)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.status = 500;
        return res;
    });
    const fs::path file = m_tmp.Path() / "a.zip";
    std::ofstream(file) << "data";
    RecordingSendFile job(W(file.string()), server.Url("/upload"), nullptr, 3);
    EXPECT_TRUE(job.DoWork());
    // The first attempt and three retries make four requests, but the outcome is reported only
    // once.
    EXPECT_EQ(server.Count(), 4u);
    EXPECT_EQ(job.m_nRetriesDone, 3);
    EXPECT_EQ(job.m_nRetriesLeft, 0);
    EXPECT_EQ(job.m_nCalls, 1);
    EXPECT_EQ(job.m_nCode, CURLE_HTTP_RETURNED_ERROR);
    // Code 22 is CURLE_HTTP_RETURNED_ERROR. The number of retries is added only when there were
    // any, as the job without retries shows below.
    EXPECT_EQ(job.m_sError, L"LibCURL error code 22 (" + zCURLGetErrorFriendlyString(22) + L") (Retries attempted: 3)");

    RecordingSendFile once(W(file.string()), server.Url("/upload"), nullptr, 0);
    EXPECT_TRUE(once.DoWork());
    EXPECT_EQ(once.m_sError, L"LibCURL error code 22 (" + zCURLGetErrorFriendlyString(22) + L")");
}

TEST_F(HttpJobsTest, MissingFileSendsNothingAndNotifiesNobody)
{
    LoopbackServer server([](const TestRequest&) { return TestResponse{}; });
    RecordingSendFile job(W((m_tmp.Path() / "none.zip").string()), server.Url("/upload"), nullptr, 2);
    EXPECT_TRUE(job.DoWork());
    // When the file is missing DoWork still returns true and OnSendDone is not called, so a caller
    // must not wait for that report.
    EXPECT_EQ(job.m_nCalls, 0);
    EXPECT_EQ(server.Count(), 0u);
}

// The rules for the strict tests: send again only what has not reached the server, and follow
// redirects only on the same host. The seconds limit how long a transfer may stay silent; the
// stalled case uses 1 so that it ends soon.
zcWorkSendFile::zsRules StrictRules(long lowSpeedSeconds = 0)
{
    zcWorkSendFile::zsRules rules;
    rules.bRetryOnlyUnsent = true;
    rules.bSameHostRedirects = true;
    rules.nLowSpeedSeconds = lowSpeedSeconds;
    return rules;
}

TEST_F(HttpJobsTest, StrictUploadRetriesOnlyWhatTheServerNeverReceived)
{
    const fs::path file = m_tmp.Path() / "a.zip";
    std::ofstream(file) << "data";
    struct Case
    {
        const char* name;
        bool listening;  // else a port where nothing listens
        TestResponse response;
        long lowSpeedSeconds;
        int retriesDone;
        size_t requests;
    };
    TestResponse error;
    error.status = 500;
    TestResponse stall;
    stall.stall = true;
    // Both retries are used up when the connection is refused, since no request has arrived
    // anywhere. After a status of 500 or a silent server the request has been received, so it is
    // sent once and not repeated.
    const std::vector<Case> cases{
        {"refused connection", false, {}, 0, 2, 0},
        {"status 500", true, error, 0, 0, 1},
        {"silent after the request", true, stall, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const TestRequest&) { return c.response; });
        const std::string url = c.listening ? server.Url("/upload")
                                            : "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/upload";
        RecordingSendFile job(W(file.string()), url, nullptr, 2);
        // The rules are a member and not a constructor argument, so they have to be set before
        // DoWork.
        job.m_Rules = StrictRules(c.lowSpeedSeconds);
        EXPECT_TRUE(job.DoWork());
        EXPECT_EQ(job.m_nRetriesDone, c.retriesDone);
        EXPECT_EQ(server.Count(), c.requests);
        EXPECT_NE(job.m_nCode, CURLE_OK);
        EXPECT_FALSE(job.m_sError.empty());
    }
}

TEST_F(HttpJobsTest, StrictUploadFollowsRedirectsOnTheSameHostOnlyAndPostsAgain)
{
    const fs::path file = m_tmp.Path() / "a.zip";
    std::ofstream(file, std::ios::binary) << "zip bytes";
    // Stands for a foreign server: its count shows whether the upload was sent to another place.
    LoopbackServer elsewhere([](const TestRequest&) {
        TestResponse res;
        res.body = "stolen";
        return res;
    });
    // By default libcurl turns a POST into a GET after 301, 302 and 303, while 307 keeps the
    // method. The strict upload has to post the file again after each of them.
    for (int status : {301, 302, 303, 307}) {
        SCOPED_TRACE(status);
        LoopbackServer server([status](const TestRequest& req) {
            TestResponse res;
            if (req.target == "/upload") {
                res.status = status;
                res.headers.push_back({"Location", "/moved"});
            } else {
                res.body = "done";
            }
            return res;
        });
        RecordingSendFile job(W(file.string()), server.Url("/upload"), nullptr, 2);
        job.m_Rules = StrictRules();
        EXPECT_TRUE(job.DoWork());
        EXPECT_EQ(job.m_nCode, CURLE_OK);
        EXPECT_EQ(job.m_sDoneResponse, "done");
        EXPECT_EQ(job.m_nRedirects, 1);
        const std::vector<TestRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].target, "/moved");
        EXPECT_EQ(requests[1].method, "POST");
        const std::vector<FormPart> parts = ParseMultipart(requests[1]);
        ASSERT_FALSE(parts.empty());
        // The method alone would not show an empty second post, so the file's bytes are compared
        // as well.
        EXPECT_EQ(parts[0].content, "zip bytes");
    }

    // Another port of the same machine is another server: nothing goes there.
    LoopbackServer server([&](const TestRequest&) {
        TestResponse res;
        res.status = 307;
        res.headers.push_back({"Location", elsewhere.Url("/take")});
        return res;
    });
    RecordingSendFile job(W(file.string()), server.Url("/upload"), nullptr, 2);
    job.m_Rules = StrictRules();
    EXPECT_TRUE(job.DoWork());
    EXPECT_NE(job.m_nCode, CURLE_OK);
    // A refused redirect is final: two retries are allowed, but the server has already received
    // the request.
    EXPECT_EQ(job.m_nRetriesDone, 0);
    EXPECT_EQ(server.Count(), 1u);
    EXPECT_EQ(elsewhere.Count(), 0u);
    EXPECT_NE(job.m_sError.find(L"another host"), std::wstring::npos) << zToUTF8(job.m_sError);

    // Without the rules a redirect anywhere is followed (the other senders' behaviour).
    RecordingSendFile loose(W(file.string()), server.Url("/upload"), nullptr, 0);
    EXPECT_TRUE(loose.DoWork());
    // The count goes from 0 to 1, so this upload reached the other server, which the strict one
    // did not.
    EXPECT_EQ(elsewhere.Count(), 1u);
}

// A job whose destruction the test can see.
class WatchedGet : public zcWorkGetURL
{
public:
    WatchedGet(const std::wstring& url, std::atomic<bool>* destroyed)
        : zcWorkGetURL(url, L"", 0, false, 30), m_pDestroyed(destroyed)
    {
    }
    // The flag is set on the worker's thread, hence the atomic, and it has to outlive the job. The
    // test declares it before it creates the queue.
    ~WatchedGet() override { *m_pDestroyed = true; }
    std::atomic<bool>* m_pDestroyed;
};

TEST_F(HttpJobsTest, DeletingTheQueueEndsAStalledTransfer)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.stall = true;
        return res;
    });
    std::atomic<bool> destroyed{false};
    auto* queue = new zcWorkQueue;
    // The queue takes over the job, so the test does not delete it.
    queue->EnqueueWork(new WatchedGet(W(server.Url("/stall")), &destroyed));
    queue->Start(1, 0);
    // The transfer has to be under way before the queue is deleted, or the test would only cover a
    // job that is still waiting.
    while (server.Stalled() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    delete queue;
    // Not detached: the worker ended its transfer and deleted the item before the queue went.
    EXPECT_TRUE(destroyed.load());
}

} // namespace

TEST_F(HttpJobsTest, DownloadLogHoldsNoCookieOrAuthorizationValue)
{
    // The values that must not be logged share one word, so a single search covers them all, in
    // either spelling of the header names.
    LoopbackServer server([](const TestRequest&) {
        TestResponse res = Html();
        res.headers.push_back({"Set-Cookie", "session=SECRET-COOKIE-1; HttpOnly"});
        res.headers.push_back({"set-cookie", "other=SECRET-COOKIE-2"});
        res.headers.push_back({"Authorization", "Bearer SECRET-TOKEN"});
        res.headers.push_back({"Proxy-Authorization", "Basic SECRET-PROXY"});
        res.headers.push_back({"X-Kept", "visible-value"});
        return res;
    });
    const fs::path log = m_tmp.Path() / "Log.txt";
    ASSERT_TRUE(moLogInit(log.wstring()));
    zcWorkGetURL job(W(server.Url("/page.html")), L"", 0, false, 30);
    EXPECT_TRUE(job.DoWork());
    // The log is closed before it is read, so that all its lines are in the file.
    moLogDone();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string logged = text.str();
    EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Set-Cookie: ***"), std::string::npos);
    EXPECT_NE(logged.find("visible-value"), std::string::npos) << "other headers are still logged";
}

TEST(HttpHeaderLog, RedactsOnlySecretBearingHeaders)
{
    // The name stays as spelled, including a blank before the colon, and the value is replaced by
    // three asterisks after one blank: SET-COOKIE:a=b becomes SET-COOKIE: ***. The whole name has
    // to match, so X-Set-Cookie-Policy keeps its value, and so does a status line, which has no
    // header name.
    const std::pair<const char*, const char*> cases[] = {
        {"Set-Cookie: a=b", "Set-Cookie: ***"},
        {"SET-COOKIE:a=b", "SET-COOKIE: ***"},
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization: ***"},
        {"proxy-authorization : Basic eA==", "proxy-authorization : ***"},
        {"Content-Type: text/html", "Content-Type: text/html"},
        {"X-Set-Cookie-Policy: none", "X-Set-Cookie-Policy: none"},
        {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"},
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(zRedactHeaderLine(in), out) << in;
}
