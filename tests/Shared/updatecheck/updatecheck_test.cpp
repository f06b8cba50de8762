/*
 * Tests the update check against a loopback server: version comparison, the request sent, when a
 * check is due, which replies are stored, and the page and addresses built from the result. The
 * fixture drives a start, a wait on the global queue and a finishing call, which is the step that
 * stores the reply. State passes from one start to the next through the options, so a version
 * found by one start reaches the output strings at the following one. Tests set those options
 * first and then look at both the stored values and the number of requests the server received.
 */
#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "Shared/updatecheck/updatecheck.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cwchar>
#include <thread>

namespace {

const wchar_t* const G = L"/CheckIfNewVersion";

std::wstring W(const std::string& s) { return zFromUTF8(s); }

// Looks for the key with its leading ampersand, so v1 cannot match inside another name, but the
// first parameter, right after the question mark, is not found either. A missing key gives an
// empty string.
std::string Query(const std::string& target, const std::string& key)
{
    const size_t at = target.find("&" + key + "=");
    if (at == std::string::npos)
        return "";
    // The 2 covers the ampersand and the equals sign around the key.
    const size_t start = at + key.size() + 2;
    // For the last parameter find gives npos; the length is then huge and substr cuts it off at
    // the end of the string.
    return target.substr(start, target.find('&', start) - start);
}

// An endpoint that knows the latest version 15.2 and answers as the maker's does.
TestResponse Endpoint(const TestRequest& req)
{
    // Joins the four parts again, so a program at 15.1 is compared as 15.1.0.0.
    const std::wstring asked = W(Query(req.target, "v1") + "." + Query(req.target, "v2") + "."
                                 + Query(req.target, "v3") + "." + Query(req.target, "v4"));
    TestResponse res;
    res.headers = {{"Content-Type", "text/xml"}};
    if (zCompareVersions(asked, L"15.2") < 0)
        res.body = "<result>\n<succeeded>true</succeeded>\n<newversion>true</newversion>\n"
                   "<latestversion>15.2</latestversion>\n<url>https://dl.brenlow.example/zedra-15.2</url>\n</result>";
    else
        res.body = "<result><succeeded>true</succeeded><newversion>false</newversion></result>";
    return res;
}

// Gives each test registered options in a known state, with checks enabled, a 30-day interval and
// no earlier check. Start and Done work on a global queue, so both set-up and tear-down end with
// Done to leave nothing running for the next test.
class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        // Has to come before Set, which writes to options that this call registers.
        zCheckIfNewVersionStart(L"", L"", L"", m_latest, m_url);  // registers the options
        zCheckIfNewVersionDone();
        Set(true, 30, 0, L"", L"");
    }
    void TearDown() override { zCheckIfNewVersionDone(); }

    // Writes the whole stored state at once, so no value is left over from an earlier case. The
    // time goes in as text, the form the code under test reads.
    static void Set(bool enabled, int days, long long lastChecked, const std::wstring& latest, const std::wstring& url)
    {
        zcOptions* o = zGetOptions();
        o->SetBool(G, L"Enabled", enabled);
        o->SetInt(G, L"CheckEveryNDays", days);
        o->SetString(G, L"LastChecked", std::to_wstring(lastChecked));
        o->SetString(G, L"LatestVersion", latest);
        o->SetString(G, L"NewVersionURL", url);
    }
    // The question mark fallback tells an absent option from one stored as an empty string.
    static std::wstring Get(const wchar_t* key) { return zGetOptions()->GetString(G, key, L"?"); }

    // Starts a check as the start-up does and, when one was queued, lets it finish and stores it.
    bool Run(const LoopbackServer& server, const std::wstring& version)
    {
        // Emptied first, so whatever the strings hold afterwards was put there by this start.
        m_latest.clear();
        m_url.clear();
        const bool started = zCheckIfNewVersionStart(L"Zedra_15", version, W(server.Url("/app/checkver.php")),
                                                     m_latest, m_url);
        // The queue pointer is null when no request was needed, for example when the last check is
        // recent enough.
        if (g_pCheckVersionQueue)
            while (!g_pCheckVersionQueue->IsFinished())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Must follow the wait: Done stores a finished reply but drops one that is still under
        // way.
        zCheckIfNewVersionDone();
        return started;
    }

    std::wstring m_latest;
    std::wstring m_url;
};

TEST(UpdateCheckVersionsTest, Compare)
{
    // Parts compare as numbers, so 15.10 is above 15.9. Missing or non-numeric parts count as 0,
    // and a fifth part is ignored.
    const struct
    {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {L"15.1", L"15.1.0.0", 0}, {L"15.1", L"15.2", -1}, {L"15.10", L"15.9", 1},
        {L"16", L"15.99.99.99", 1}, {L"15.1.0.0.9", L"15.1", 0}, {L"", L"0", 0},
        {L"x.1", L"0.1", 0}, {L"15.1.2.3", L"15.1.2.4", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zCompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, which also pins the results to exactly -1, 0
        // and 1.
        EXPECT_EQ(zCompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST_F(UpdateCheckTest, RequestCarriesApplicationAndFourVersionParts)
{
    // The name holds a space and an ampersand, which must arrive as %20 and %26 or the name would
    // split into two parameters. The two parts missing from 15.1 are sent as 0.
    LoopbackServer server(&Endpoint);
    m_latest.clear();
    ASSERT_TRUE(zCheckIfNewVersionStart(L"Zedra 15&x", L"15.1", W(server.Url("/app/checkver.php")), m_latest, m_url));
    while (!g_pCheckVersionQueue->IsFinished())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zCheckIfNewVersionDone();
    ASSERT_EQ(server.Count(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/app/checkver.php?mode=app&app=Zedra%2015%26x&v1=15&v2=1&v3=0&v4=0");
}

TEST_F(UpdateCheckTest, NewerSameAndOlderProgramVersions)
{
    const struct
    {
        const wchar_t* program;
        const wchar_t* storedLatest;
        const wchar_t* storedURL;
    } cases[] = {
        {L"15.1", L"15.2", L"https://dl.brenlow.example/zedra-15.2"},  // older than the latest
        {L"15.2", L"", L""},                                            // the latest itself
        {L"16.0.1", L"", L""},                                          // newer than the latest
    };
    for (const auto& c : cases) {
        // A new server for each case starts its request count at 0.
        LoopbackServer server(&Endpoint);
        Set(true, 30, 0, L"", L"");
        EXPECT_TRUE(Run(server, c.program));
        EXPECT_TRUE(m_latest.empty()) << "a reply is shown only at the next start";
        EXPECT_EQ(Get(L"LatestVersion"), c.storedLatest) << c.program;
        EXPECT_EQ(Get(L"NewVersionURL"), c.storedURL) << c.program;
        const long long checked = zParseLastCheckedTime(zGetOptions()->GetString(G, L"LastChecked", L""));
        // The stored time is taken from the clock during the run, so it is compared within a
        // minute instead of exactly.
        EXPECT_LE(std::llabs(checked - static_cast<long long>(std::time(nullptr))), 60) << c.program;

        // The next start reuses the stored result within the interval: no request.
        EXPECT_TRUE(Run(server, c.program));
        EXPECT_EQ(server.Count(), 1u) << c.program;
        EXPECT_EQ(m_latest, c.storedLatest) << c.program;
        EXPECT_EQ(m_url, c.storedURL) << c.program;
    }
}

TEST_F(UpdateCheckTest, UpdatedProgramClearsTheStoredVersion)
{
    LoopbackServer server(&Endpoint);
    Set(true, 30, static_cast<int>(std::time(nullptr)), L"15.2", L"https://dl.brenlow.example/zedra-15.2");
    EXPECT_TRUE(Run(server, L"15.2.0.0"));
    EXPECT_TRUE(m_latest.empty());
    EXPECT_EQ(Get(L"LatestVersion"), L"");
    EXPECT_EQ(Get(L"NewVersionURL"), L"");
    EXPECT_EQ(server.Count(), 0u);
}

TEST_F(UpdateCheckTest, WhenACheckIsDue)
{
    const long long now = std::time(nullptr);
    // Started and requests are separate columns because Start also returns true when it only
    // reuses the stored result; it returns false when checks are disabled. With a 1-day interval,
    // a check two days ago is 172800 seconds old against 86400, so a request goes out.
    const struct
    {
        bool enabled;
        int days;
        long long lastChecked;
        bool started;
        size_t requests;
    } cases[] = {
        {true, 30, 0, true, 1},              // never checked
        {true, 30, now - 86400, true, 0},    // checked yesterday
        {true, 1, now - 2 * 86400, true, 1}, // interval passed
        {true, 0, now, true, 1},             // every start
        {true, 30, now + 86400, true, 1},    // the clock went back
        {false, 30, 0, false, 0},            // disabled
    };
    for (const auto& c : cases) {
        LoopbackServer server(&Endpoint);
        Set(c.enabled, c.days, static_cast<int>(c.lastChecked), L"", L"");
        EXPECT_EQ(Run(server, L"15.2"), c.started) << c.days << " " << c.lastChecked;
        EXPECT_EQ(server.Count(), c.requests) << c.days << " " << c.lastChecked;
    }
}

TEST_F(UpdateCheckTest, RepliesThatAreNotGoodOrNotSafe)
{
    // Long enough ago to make a check due, and different from any current time, so a changed value
    // shows that the check was recorded.
    const int old = 1000;
    // A cut-off document, a reported failure or an HTTP error leaves the check time alone, so the
    // next start asks again. A well-formed success counts as checked even if parts of it are
    // rejected: a plain http address or one with a quote is dropped while the version stays,
    // markup inside the version leaves it empty, and the first of two addresses wins.
    const struct
    {
        int status;
        std::string body;
        const wchar_t* latest;
        const wchar_t* url;
        bool checked;
    } cases[] = {
        {200, "<result><succeeded>true</succeeded><newversion>true</newversion>", L"", L"", false},
        {200, "<result><succeeded>false</succeeded></result>", L"", L"", false},
        {500, "<result><succeeded>true</succeeded></result>", L"", L"", false},
        {200, "<result><succeeded>true</succeeded><newversion>true</newversion></result>", L"", L"", true},
        {200,
         "<result><succeeded>true</succeeded><newversion>true</newversion><latestversion>15.3</latestversion>"
         "<url>http://dl.brenlow.example/x</url></result>",
         L"15.3", L"", true},
        {200,
         "<result><succeeded>true</succeeded><newversion>true</newversion><latestversion>15.3</latestversion>"
         "<url>https://dl.example/a\"onclick=\"x</url></result>",
         L"15.3", L"", true},
        {200,
         "<result><succeeded>true</succeeded><newversion>true</newversion>"
         "<latestversion><script>x</script></latestversion></result>",
         L"", L"", true},
        {200,
         "<result><succeeded>true</succeeded><newversion>true</newversion><latestversion>15.4</latestversion>"
         "<url>https://a.example/1</url><url>https://b.example/2</url></result>",
         L"15.4", L"https://a.example/1", true},
    };
    for (const auto& c : cases) {
        // The handler captures the case by reference, which holds because the server is destroyed
        // at the end of each pass, before the case goes away.
        LoopbackServer server([&](const TestRequest&) {
            TestResponse res;
            res.status = c.status;
            res.body = c.body;
            return res;
        });
        Set(true, 30, old, L"", L"");
        EXPECT_TRUE(Run(server, L"15.1"));
        EXPECT_EQ(Get(L"LatestVersion"), c.latest) << c.body;
        EXPECT_EQ(Get(L"NewVersionURL"), c.url) << c.body;
        EXPECT_EQ(zGetOptions()->GetString(G, L"LastChecked", L"") != std::to_wstring(old), c.checked) << c.body;
    }
}

TEST_F(UpdateCheckTest, ShutdownDuringAStalledCheckStoresNothing)
{
    LoopbackServer server([](const TestRequest&) {
        TestResponse res;
        res.stall = true;
        return res;
    });
    Set(true, 30, 0, L"", L"");
    ASSERT_TRUE(zCheckIfNewVersionStart(L"Zedra_15", L"15.1", W(server.Url("/c")), m_latest, m_url));
    // Waits until the server is holding the request, so that Done interrupts a transfer in
    // progress and not one that has yet to begin.
    while (server.Stalled() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zCheckIfNewVersionDone();
    EXPECT_EQ(g_pCheckVersionQueue, nullptr);
    // Still the value set above, so the interrupted check remains due at the next start.
    EXPECT_EQ(zGetOptions()->GetString(G, L"LastChecked", L"?"), L"0");
}

// "LastChecked" is a 64-bit time in text; values written by earlier versions as 32-bit integers
// still read, including those that wrapped negative after January 2038.
TEST(UpdateCheckTimeTest, LastCheckedIsA64BitTimeAndOld32BitValuesStillRead)
{
    // A negative value gets 2^32 added: -2000000000 + 4294967296 = 2294967296. Empty text, words
    // and numbers too large for 64 bits read as 0, the same as never checked.
    const struct {
        const wchar_t* stored;
        long long expected;
    } cases[] = {
        {L"0", 0},
        {L"1765000000", 1765000000LL},
        {L"2147483647", 2147483647LL},
        {L"-2147483648", 2147483648LL},  // one second after the 32-bit limit, as old versions wrote it
        {L"-2000000000", 2294967296LL},
        {L"4102444800", 4102444800LL},    // 2100-01-01, beyond any 32-bit value
        {L"253402300799", 253402300799LL},
        {L"", 0},
        {L"never", 0},
        {L"99999999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zParseLastCheckedTime(c.stored), c.expected) << std::string(c.stored, c.stored + wcslen(c.stored));
}

TEST(UpdateCheckPageTest, LinkKeepsHttpsAndValuesAreEscaped)
{
    // Each argument holds a character special to HTML. The ampersand in the address must be
    // escaped within the attribute as well.
    const std::string page = zBuildNewVersionPage(L"A&B", L"15.1", L"15.2<", L"https://dl.example/x?a=1&b=2");
    EXPECT_NE(page.find("<a href=\"zedra://openlink:https://dl.example/x?a=1&amp;b=2\">Download Now &raquo;</a>"),
              std::string::npos);
    EXPECT_NE(page.find("Application: <b>A&amp;B</b>"), std::string::npos);
    EXPECT_NE(page.find("<b>15.2&lt;</b>"), std::string::npos);
    EXPECT_EQ(page.find("http://"), std::string::npos);
    // Without an address the page leaves out the download link altogether.
    EXPECT_EQ(zBuildNewVersionPage(L"A", L"1", L"2", L"").find("openlink"), std::string::npos);
}

TEST(UpdateCheckEndpointTest, DefaultIsTheMakersHttpsAddress)
{
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(zGetUpdateCheckEndpoint().rfind(L"https://", 0), 0u);
}

TEST(UpdatePageTest, TheBrowsersPageCarriesTheProductAndFourVersionPartsEscaped)
{
    const std::wstring page = L"http://127.0.0.1:8/app/checkver.php";
    // Version parts are passed on as text, not parsed as numbers: 15.1&x=1 splits at the dot, and
    // its second part 1&x=1 is sent as 1%26x%3D1. Characters outside ASCII are escaped by their
    // UTF-8 bytes, so U+00E9 becomes %C3%A9.
    struct Case
    {
        const wchar_t* product;
        const wchar_t* version;
        const wchar_t* query;
    } cases[] = {
        {L"UNKNOWN_15", L"15.1.0.4535", L"app=UNKNOWN_15&v1=15&v2=1&v3=0&v4=4535"},
        {L"Store_2", L"2.3", L"app=Store_2&v1=2&v2=3&v3=0&v4=0"},
        {L"A_1", L"1..5.6.7", L"app=A_1&v1=1&v2=0&v3=5&v4=6"},  // an empty part is 0, a fifth is dropped
        // A name from the configuration cannot add parameters or a fragment of its own.
        {L"x&v1=99 #y_1", L"1.0.0.0", L"app=x%26v1%3D99%20%23y_1&v1=1&v2=0&v3=0&v4=0"},
        {L"\u00e9_15", L"15.1&x=1", L"app=%C3%A9_15&v1=15&v2=1%26x%3D1&v3=0&v4=0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zUpdatePageURL(page, c.product, c.version), page + L"?" + c.query) << zToUTF8(c.product);
}

TEST(UpdatePageTest, DefaultPageIsAnHttpsAddress)
{
    EXPECT_EQ(zGetUpdatePage().rfind(L"https://", 0), 0u);
}

} // namespace
