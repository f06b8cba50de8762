/*
 * Runs the blocking GET function against servers and proxies on the loopback address. The client
 * works through a list of connection variants, each a type and an address: type 0 connects
 * directly, type 1 goes through the proxy at that address. A variant that succeeds moves to the
 * front and is stored as the preferred connection. The list, the timeout and the options are
 * shared by the whole process, so tests set what they rely on before sending. CURLInit has to come
 * before a request; the tests of start-up shut down, empty the list and initialise again for each
 * case.
 */
#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "tests/Shared/http/support/loopback.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <thread>

namespace {

// Widens byte by byte, which is right only for ASCII text such as the loopback addresses used
// here.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test sends requests
        // without an initialised library.
        ASSERT_TRUE(CURLInit());
        // With one direct variant a request is tried once, which the request counts below depend
        // on unless a test sets its own list.
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(120);
    }
    // One test lowers the timeout to a second; left in place, it would cut off transfers in later
    // tests.
    void TearDown() override { zSetHTTPTimeout(120); }
};

TEST_F(HttpTest, GetFollowsRedirectsAndCollectsEveryHeaderLine)
{
    LoopbackServer server([](const TestRequest& req) {
        TestResponse res;
        if (req.target == "/start") {
            res.status = 302;
            res.headers = {{"Location", "/mid"}};
        } else if (req.target == "/mid") {
            res.status = 301;
            res.headers = {{"Location", "/end"}};
        } else {
            res.headers = {{"Content-Type", "text/plain"}};
            res.body = "done";
        }
        return res;
    });
    // The entry put in beforehand shows that header lines are added behind what the caller already
    // has.
    std::vector<std::string> headers{"kept"};
    int code = -1;
    EXPECT_EQ(zGetURL(W(server.Url("/start")), &headers, 30, {}, &code), "done");
    EXPECT_EQ(code, CURLE_OK);
    EXPECT_EQ(server.Count(), 3u);
    // The first entry plus at least one status line from each of the three responses: 302, 301 and
    // the last one.
    ASSERT_GE(headers.size(), 4u);
    EXPECT_EQ(headers[0], "kept");
    EXPECT_EQ(headers[1].rfind("HTTP/1.1 302", 0), 0u);
    // Header lines keep their line ending, so code that compares them has to allow for it.
    EXPECT_EQ(headers[1].substr(headers[1].size() - 2), "\r\n");
    EXPECT_EQ(server.Requests()[0].headers["user-agent"].rfind("Mozilla/5.0", 0), 0u);
}

TEST_F(HttpTest, FailuresGiveTheirCodesAndAnEmptyBody)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.status = 404;
        res.body = "not here";
        return res;
    });
    // The server sends a body with its 404, yet the caller gets an empty string, so only the code
    // tells the failures apart. The file address is refused as a protocol and never read from
    // disk.
    const struct
    {
        std::string url;
        int code;
    } cases[] = {
        {server.Url("/missing"), CURLE_HTTP_RETURNED_ERROR},
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", CURLE_COULDNT_CONNECT},
        {"file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(zGetURL(W(c.url), nullptr, 30, {}, &code), "") << c.url;
        EXPECT_EQ(code, c.code) << c.url;
    }
}

TEST_F(HttpTest, ErrorStatusIsTriedThroughEveryVariant)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.status = 404;
        return res;
    });
    LoopbackProxy proxy;
    zSetNetConnections({{1, W(proxy.Address())}, {0, L""}});
    int code = -1;
    zGetURL(W(server.Url("/x")), nullptr, 30, {}, &code);
    EXPECT_EQ(code, CURLE_HTTP_RETURNED_ERROR);
    // A 404 counts as a failure of the variant, so the direct one is tried after the proxy. The
    // server sees both requests, one of them relayed.
    EXPECT_EQ(server.Count(), 2u);
    EXPECT_EQ(proxy.Relayed().size(), 1u);
    EXPECT_EQ(zGetNetConnections().front().m_nType, 1);  // nothing succeeded: order kept
}

TEST_F(HttpTest, WorkingVariantMovesToTheFrontAndIsRemembered)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.body = "ok";
        return res;
    });
    const std::wstring deadProxy = L"127.0.0.1:" + std::to_wstring(ClosedLoopbackPort());
    zSetNetConnections({{1, deadProxy}, {0, L""}});
    EXPECT_EQ(zGetURL(W(server.Url("/"))), "ok");
    const std::vector<zsNetConnection> after = zGetNetConnections();
    ASSERT_EQ(after.size(), 2u);
    // The variant that failed moves back but stays in the list, so it can be tried again later.
    EXPECT_EQ(after[0], (zsNetConnection{0, L""}));
    EXPECT_EQ(after[1], (zsNetConnection{1, deadProxy}));
    // The stored form is the type, a comma and the address; a direct connection has no address,
    // which leaves "0,".
    EXPECT_EQ(zGetOptions()->GetString(L"/Network", L"PreferredConnection", L"?"), L"0,");
}

TEST_F(HttpTest, ProxyVariantCarriesTheRequest)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.body = "via proxy";
        return res;
    });
    LoopbackProxy proxy;
    zSetNetConnections({{1, W(proxy.Address())}, {0, L""}});
    EXPECT_EQ(zGetURL(W(server.Url("/p"))), "via proxy");
    ASSERT_EQ(proxy.Relayed().size(), 1u);
    // A proxy is sent the full address as request target, where a server contacted directly gets
    // only the path.
    EXPECT_EQ(proxy.Relayed()[0].target, server.Url("/p"));
}

TEST_F(HttpTest, ConcurrentRequestsKeepTheVariantListWhole)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.body = "x";
        return res;
    });
    // A dead variant in front makes the threads reorder the shared list while others are reading
    // it.
    const zsNetConnection dead{1, L"127.0.0.1:" + std::to_wstring(ClosedLoopbackPort())};
    zSetNetConnections({dead, {0, L""}});
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i)
                if (zGetURL(W(server.Url("/"))) == "x")
                    ++good;
        });
    for (std::thread& t : threads)
        t.join();
    // Six threads with four requests each make 24. Every one has to succeed, whichever order of
    // the list it met.
    EXPECT_EQ(good.load(), 24);
    const std::vector<zsNetConnection> after = zGetNetConnections();
    // Reordering from several threads must neither lose an entry nor add one twice.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], (zsNetConnection{0, L""}));
    EXPECT_EQ(after[1], dead);
}

TEST_F(HttpTest, StalledTransferEndsAtTheOverallTimeout)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.stall = true;
        return res;
    });
    // This one second ends the transfer, although the call below passes 30.
    zSetHTTPTimeout(1);
    int code = -1;
    EXPECT_EQ(zGetURL(W(server.Url("/slow")), nullptr, 30, {}, &code), "");
    EXPECT_EQ(code, CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpTest, CancelStopsAStalledTransferAndSkipsTheOtherVariants)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.stall = true;
        return res;
    });
    // The second variant would reach the same server, so a count of one request proves that
    // cancelling also skips the variants still to come.
    zSetNetConnections({{0, L""}, {0, L""}});
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        // Waiting until the server holds the request makes sure that the cancel hits a running
        // transfer and not one that has yet to start.
        while (server.Stalled() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    int code = -1;
    zGetURL(W(server.Url("/slow")), nullptr, 30, [&] { return stop.load(); }, &code);
    canceller.join();
    // libcurl gives this code when one of its callbacks asks for the transfer to stop.
    EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(server.Count(), 1u);
}

// The variant list as CURLInit builds it from the environment and the two options.
TEST(HttpInitTest, VariantListFromEnvironmentAndOptions)
{
    const zsNetConnection direct{0, L""};
    // A proxy from the environment and one from UseProxy are listed once when they are equal. The
    // preferred variant goes to the front and is added if the list lacks it, as with 1,gone:1.
    // Text that does not read as a variant, such as abc, changes neither the list nor the stored
    // option. An empty preference is filled in from the front of the list.
    const struct
    {
        const char* envProxy;
        const wchar_t* useProxy;
        const wchar_t* preferred;
        std::vector<zsNetConnection> expected;
        const wchar_t* storedPreferred;
    } cases[] = {
        {"", L"", L"", {direct}, L"0,"},
        {"sys:3128", L"", L"", {{1, L"sys:3128"}, direct}, L"1,sys:3128"},
        {"sys:3128", L"sys:3128", L"", {{1, L"sys:3128"}, direct}, L"1,sys:3128"},
        {"", L"user:8080", L"", {{1, L"user:8080"}, direct}, L"1,user:8080"},
        {"sys:3128", L"", L"0,", {direct, {1, L"sys:3128"}}, L"0,"},
        {"", L"", L"1,gone:1", {{1, L"gone:1"}, direct}, L"1,gone:1"},
        {"", L"", L"abc", {direct}, L"abc"},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        // Proxy variables set on the machine that runs the tests would otherwise change the
        // expected lists.
        env.Unset("HTTPS_PROXY");
        env.Unset("http_proxy");
        env.Unset("no_proxy");
        env.Unset("NO_PROXY");
        if (*c.envProxy)
            env.Set("https_proxy", c.envProxy);
        else
            env.Unset("https_proxy");
        // The order counts: shut down, empty the list, store the options, and only then
        // initialise, because CURLInit reads both options and writes the preferred one back.
        CURLDone();
        zSetNetConnections({});
        zGetOptions()->SetString(L"/Network", L"UseProxy", c.useProxy);
        zGetOptions()->SetString(L"/Network", L"PreferredConnection", c.preferred);
        ASSERT_TRUE(CURLInit());
        EXPECT_EQ(zGetNetConnections(), c.expected) << c.envProxy << " / " << c.preferred;
        EXPECT_EQ(zGetOptions()->GetString(L"/Network", L"PreferredConnection", L""), c.storedPreferred);
        EXPECT_EQ(zGetSystemProxy(), W(c.envProxy));
    }
    // The options outlive this test, so a leftover proxy would turn up in the next CURLInit.
    zGetOptions()->SetString(L"/Network", L"UseProxy", L"");
    zGetOptions()->SetString(L"/Network", L"PreferredConnection", L"");
}

TEST(HttpInitTest, SystemProxyHonoursNoProxy)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.body = "ok";
        return res;
    });
    for (bool bypass : {false, true}) {
        // A new proxy in each round starts with no relayed requests, so the count belongs to that
        // round alone.
        LoopbackProxy proxy;
        ScopedEnv env;
        env.Unset("https_proxy");
        env.Unset("HTTPS_PROXY");
        // The server's address is plain http, so this variable applies and not the one for https.
        env.Set("http_proxy", "http://" + proxy.Address());
        if (bypass)
            env.Set("no_proxy", "127.0.0.1");
        else
            env.Unset("no_proxy");
        env.Unset("NO_PROXY");
        CURLDone();
        zSetNetConnections({});
        // The round before may have stored its working variant here, which would then be put in
        // front of the system proxy.
        zGetOptions()->SetString(L"/Network", L"PreferredConnection", L"");
        ASSERT_TRUE(CURLInit());
        EXPECT_EQ(zGetURL(W(server.Url("/"))), "ok");
        EXPECT_EQ(proxy.Relayed().size(), bypass ? 0u : 1u) << bypass;
    }
    CURLDone();
    zSetNetConnections({});
    zGetOptions()->SetString(L"/Network", L"PreferredConnection", L"");
}

TEST(HttpHelpersTest, URIRoot)
{
    const struct
    {
        const wchar_t* uri;
        const wchar_t* root;
    } cases[] = {
        {L"https://example.org/a/b", L"https://example.org/"},
        {L"http://h:8080/", L"http://h:8080/"},
        {L"http://h", L""},
        {L"ftp://h/x", L""},
        {L"/relative/path", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zURIGetRoot(c.uri), c.root) << c.uri;
}

TEST(HttpHelpersTest, ErrorTextStartsWithQuestionMark)
{
    EXPECT_EQ(zCURLGetErrorFriendlyString(CURLE_COULDNT_CONNECT).rfind(L"?Could", 0), 0u);
}

TEST(HttpHelpersTest, GetBeforeInitSendsNothing)
{
    // Earlier tests leave the library initialised, so it is shut down first. The code starts at 0,
    // which is CURLE_OK, so the check also proves that the call sets it.
    CURLDone();
    int code = 0;
    EXPECT_EQ(zGetURL(L"http://127.0.0.1:1/", nullptr, 30, {}, &code), "");
    EXPECT_EQ(code, CURLE_FAILED_INIT);
}

} // namespace
