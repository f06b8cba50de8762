#include "corpus/webmedia/spider.h"

#include "Shared/http/http.h"
#include "Shared/http/httpjobs.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct TempFolder
{
    fs::path path;
    TempFolder()
    {
        static int s_n = 0;
        path = fs::temp_directory_path() / ("zd_spider_" + std::to_string(getpid()) + "_" + std::to_string(++s_n));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::set<std::string> ListTree(const fs::path& root)
{
    std::set<std::string> out;
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (!e.is_directory())
                out.insert(fs::relative(e.path(), root).string());
    return out;
}

// Serves a fixed set of pages; anything else is 404.
LoopbackServer::Handler Site(std::map<std::string, std::pair<std::string, std::string>> pages)
{
    return [pages](const TestRequest& r) {
        TestResponse resp;
        auto it = pages.find(r.target);
        if (it == pages.end()) {
            resp.status = 404;
            resp.body = "missing";
            return resp;
        }
        resp.headers = {{"Content-Type", it->second.first}};
        resp.body = it->second.second;
        return resp;
    };
}

// Pumps the driver as the tab's timer does until the queue is empty (at most two minutes).
bool RunUntilIdle(CSpider& spider)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        spider.Update();
        if (spider.GetTotalNumJobs() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The flat name of a URL made of scheme and host: the host and port made a valid file name.
std::string HostName(const LoopbackServer& s)
{
    return "127.0.0.1_" + std::to_string(s.Port());
}

std::set<std::string> Targets(const LoopbackServer& s)
{
    std::set<std::string> out;
    for (auto& r : s.Requests())
        out.insert(r.target);
    return out;
}

class SpiderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
    }
    TempFolder m_tmp;
};
}  // namespace

TEST_F(SpiderTest, CrawlStaysBelowTheRootAndOnItsServer)
{
    LoopbackServer other(Site({{"/docs/index.html", {"text/html", "<a href=\"x.html\">x</a>"}}}));
    const std::string otherLink = other.Url("/docs/index.html");
    LoopbackServer site(Site({
        {"/docs/index.html",
         {"text/html; charset=utf-8",
          "<title>Index</title><a href=\"a.html\">a</a><a href=\"sub/b.html#s\">b</a><a href=\"/docs/c.html\">c</a>"
          "<a href=\"../outside.html\">out</a><a href=\"/docsx/d.html\">near</a><a href=\"mailto:x@y.test\">m</a>"
          "<a href=\"javascript:alert(1)\">j</a><a href=\"" + otherLink + "\">other</a><img src=\"pic.png\">"}},
        {"/docs/a.html", {"text/html", "<title>A</title><a href=\"index.html\">i</a><a href=\"sub/b.html\">b</a>"}},
        {"/docs/sub/b.html", {"text/html", "<title>B</title><a href=\"../a.html\">a</a><a href=\"../c.html\">c</a>"}},
        {"/docs/c.html", {"text/html", "<title>C</title>"}},
        {"/docs/pic.png", {"image/png", "\x89PNG"}},
        {"/outside.html", {"text/html", "no"}},
        {"/docsx/d.html", {"text/html", "no"}},
    }));
    CSpider spider;
    spider.m_nPauseMs = 0;
    spider.m_bCrawling = true;
    spider.m_sCrawlLogFolder = m_tmp.path.string().size() ? zFromUTF8((m_tmp.path / "logs").string()) : L"";
    fs::create_directories(m_tmp.path / "logs");
    spider.InitSettings(zFromUTF8((m_tmp.path / "out").string()));
    spider.InitSpider(4);
    std::vector<std::string> seen;
    spider.m_aCallbacks.push_back([&](zcWorkGetURL& w) { seen.push_back(zToUTF8(w.m_sURL)); });
    EXPECT_TRUE(spider.StartURLPattern(zFromUTF8(site.Url("/docs/index.html"))).empty());
    ASSERT_TRUE(RunUntilIdle(spider));

    EXPECT_EQ(Targets(site), (std::set<std::string>{"/docs/index.html", "/docs/a.html", "/docs/sub/b.html",
                                                    "/docs/c.html"}));
    EXPECT_EQ(site.Count(), 4u) << "each page is fetched once";
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(spider.m_nResultsProcessed, 4u);
    ASSERT_EQ(spider.Controller().GetNumCrawlJobs(), 1u);
    EXPECT_EQ(zToUTF8(spider.Controller().GetCrawlJob(0)->Root()), site.Url("/docs/index.html"));
    const std::string host = "127.0.0.1_" + std::to_string(site.Port());
    EXPECT_EQ(ListTree(m_tmp.path / "out"),
              (std::set<std::string>{host + "/docs/index.html", host + "/docs/a.html", host + "/docs/sub/b.html",
                                     host + "/docs/c.html"}));
}

TEST_F(SpiderTest, RangesAndFlatSaving)
{
    std::map<std::string, std::pair<std::string, std::string>> pages;
    for (const char* n : {"01", "02", "03"})
        pages[std::string("/n/") + n + ".txt"] = {"text/plain", std::string("page ") + n};
    pages["/"] = {"text/html", "<p>root</p>"};
    LoopbackServer site(Site(pages));
    CSpider spider;
    spider.m_nPauseMs = 0;
    spider.m_bFullHierarchy = false;
    spider.InitSettings(zFromUTF8((m_tmp.path / "flat").string()));
    spider.InitSpider(2);
    spider.InitSpider(64);  // a second call keeps the running queue
    const std::string base = "http://127.0.0.1:" + std::to_string(site.Port());
    std::wstring text = zFromUTF8(base + "/n/|01,3|.txt\r\n" + base + "\r" + base + "/|1,20000|.html\n");
    bool asked = false;
    std::vector<std::wstring> refused = spider.StartURLPattern(text, [&](const std::wstring&, uint64_t count) {
        asked = true;
        EXPECT_EQ(count, 20000u);
        return false;
    });
    EXPECT_TRUE(asked);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find(L"|1,20000|"), std::wstring::npos);
    ASSERT_TRUE(RunUntilIdle(spider));
    EXPECT_EQ(Targets(site), (std::set<std::string>{"/n/01.txt", "/n/02.txt", "/n/03.txt", "/"}));
    EXPECT_EQ(ListTree(m_tmp.path / "flat"), (std::set<std::string>{"01.txt", "02.txt", "03.txt", HostName(site) + ".html"}));
    EXPECT_EQ(spider.Controller().GetNumCrawlJobs(), 0u);

    // Without anyone to ask, a wide range is refused and nothing is queued.
    EXPECT_EQ(spider.StartURLPattern(zFromUTF8(base + "/|0,10000|")).size(), 1u);
    EXPECT_EQ(spider.GetTotalNumJobs(), 0u);
}

// The stress tester's downloads end with its run: what is still held when it stops (running on a
// server that never answers, finished but not yet collected, or crawled from a tester's page) is
// deleted unreported, while the user's own download in the same tab is reported as usual.
TEST_F(SpiderTest, TheTestersDownloadsAreDroppedUnreportedWhenItStops)
{
    // Transfers end at an hour: only a cancel ends the stalled one within the test's waits.
    const long transferLimit = zGetHTTPTimeout();
    zSetHTTPTimeout(3600);
    const std::shared_ptr<void> restoreLimit(nullptr, [transferLimit](void*) { zSetHTTPTimeout(transferLimit); });
    LoopbackServer site([](const TestRequest& r) {
        TestResponse resp;
        resp.headers = {{"Content-Type", "text/html"}};
        if (r.target == "/stall.html" || r.target == "/docs/linked.html")
            resp.stall = true;
        else if (r.target == "/docs/index.html")
            resp.body = "<a href=\"linked.html\">l</a>";
        else
            resp.body = "<p>" + r.target + "</p>";
        return resp;
    });
    CSpider spider;
    spider.m_nPauseMs = 0;
    spider.m_bCrawling = true;
    spider.InitSettings(zFromUTF8((m_tmp.path / "out").string()));
    spider.m_sTesterFolder = zFromUTF8((m_tmp.path / "tester").string());
    spider.InitSpider(4);
    std::vector<std::string> seen;
    spider.m_aCallbacks.push_back([&](zcWorkGetURL& w) { seen.push_back(zToUTF8(w.m_sURL)); });
    // Waits up to two minutes for done, collecting finished downloads on the way only when told to.
    auto waitUntil = [&](const std::function<bool()>& done, bool collect) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (collect)
                spider.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    // While the tester runs, its crawl is reported like any other and spawns its link.
    spider.m_bTesterDownloads = true;
    EXPECT_TRUE(spider.StartURLPattern(zFromUTF8(site.Url("/docs/index.html"))).empty());
    spider.m_bTesterDownloads = false;
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }, true));
    EXPECT_EQ(seen[0], site.Url("/docs/index.html"));
    EXPECT_TRUE(spider.HasTesterDownloads()) << "the link crawled from the tester's page is the tester's";

    // Two more of the tester's (one held by the server, one answered at once) and one of the user's.
    spider.m_bCrawling = false;
    spider.m_bTesterDownloads = true;
    spider.StartURLPattern(zFromUTF8(site.Url("/stall.html") + "\n" + site.Url("/fast.html")));
    spider.m_bTesterDownloads = false;
    spider.StartURLPattern(zFromUTF8(site.Url("/mine.html")));
    auto served = [&](const std::string& target) {
        auto t = Targets(site);
        return t.count(target) > 0;
    };
    // Nothing is collected meanwhile: the fast one waits for the tab when the tester stops.
    ASSERT_TRUE(waitUntil([&] { return site.Stalled() == 2 && served("/fast.html") && served("/mine.html"); }, false));
    // The stalled transfer would end only at its transfer limit, far beyond this wait: the queue
    // empties because the drop cancelled it.
    spider.DropTesterDownloads();
    ASSERT_TRUE(RunUntilIdle(spider)) << "the dropped transfer was not cancelled";
    EXPECT_EQ(seen, (std::vector<std::string>{site.Url("/docs/index.html"), site.Url("/mine.html")}));
    EXPECT_EQ(spider.m_nResultsProcessed, 2u);
    EXPECT_FALSE(spider.HasTesterDownloads());
}

// Whatever the output folder says, the tester's downloads and crawl logs (and the pages crawled
// from its downloads) are saved in its own folder; without one they are not started at all.
TEST_F(SpiderTest, TheTestersDownloadsSaveOnlyIntoItsOwnFolder)
{
    LoopbackServer site(Site({
        {"/docs/index.html", {"text/html", "<a href=\"linked.html\">l</a>"}},
        {"/docs/linked.html", {"text/html", "<p>linked</p>"}},
        {"/mine.html", {"text/html", "<p>mine</p>"}},
    }));
    const fs::path docs = m_tmp.path / "docs", own = m_tmp.path / "own";
    CSpider spider;
    spider.m_nPauseMs = 0;
    spider.m_bCrawling = true;
    spider.m_sCrawlLogFolder = zFromUTF8(docs.string());
    spider.InitSettings(zFromUTF8(docs.string()));
    spider.InitSpider(2);
    const std::string host = "127.0.0.1_" + std::to_string(site.Port());

    // No folder of its own: nothing of the tester's is fetched or written.
    spider.m_bTesterDownloads = true;
    spider.StartURLPattern(zFromUTF8(site.Url("/docs/index.html")));
    spider.m_bTesterDownloads = false;
    EXPECT_EQ(spider.GetTotalNumJobs(), 0u);
    EXPECT_EQ(spider.Controller().GetNumCrawlJobs(), 0u);

    spider.m_sTesterFolder = zFromUTF8(own.string());
    spider.m_bTesterDownloads = true;
    spider.StartURLPattern(zFromUTF8(site.Url("/docs/index.html")));
    spider.m_bTesterDownloads = false;
    spider.m_bCrawling = false;
    spider.StartURLPattern(zFromUTF8(site.Url("/mine.html")));
    ASSERT_TRUE(RunUntilIdle(spider));
    EXPECT_EQ(site.Count(), 3u);
    const std::set<std::string> ownFiles = ListTree(own);
    EXPECT_EQ(ownFiles.count(host + "/docs/index.html"), 1u);
    EXPECT_EQ(ownFiles.count(host + "/docs/linked.html"), 1u) << "a page crawled from the tester's is the tester's";
    EXPECT_EQ(std::count_if(ownFiles.begin(), ownFiles.end(),
                            [](const std::string& f) { return f.rfind("CrawlerLog_", 0) == 0; }),
              1) << "the crawl log goes with the downloads";
    EXPECT_EQ(ListTree(docs), (std::set<std::string>{host + "/mine.html"})) << "only the user's download";
}

TEST(FlatSaveName, OnlyTheNameIsShortenedAndItsExtensionKept)
{
    EXPECT_EQ(zFlatSaveName(L"http://h.test/dir/"), L"file.html");
    EXPECT_EQ(zFlatSaveName(L"http://h.test/dir/page.html"), L"page.html");
    std::wstring longName(300, L'n');
    std::wstring shortened = zFlatSaveName(L"http://h.test/dir/" + longName + L".pdf");
    EXPECT_EQ(shortened.size(), 240u);
    EXPECT_EQ(shortened.substr(236), L".pdf");
    EXPECT_EQ(shortened.find(L'/'), std::wstring::npos);
    EXPECT_EQ(zFlatSaveName(L"http://h.test/" + longName).size(), 240u);
    EXPECT_EQ(zFlatSaveName(L"http://h.test/..").find(L".."), std::wstring::npos);
}
