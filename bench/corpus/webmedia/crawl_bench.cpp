// The crawl step on one large page: parsing its links, resolving them against the page and
// testing each against the job's root (goal: a 1 MB page under 20 ms on the window thread), and
// the corpus text made of it; a whole crawl of a 10,000-page site beside wget (at the end).
#include "Shared/http/httpjobs.h"
#include "Shared/htmlview/htmlparser.h"
#include "corpus/shell/addfile.h"
#include "corpus/webmedia/crawler.h"
#include "corpus/webmedia/spider.h"
#include "corpus/webmedia/urlresolve.h"
#include "quendle/text/utf.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
class CountingController : public zcCrawlerController
{
public:
    size_t spawned = 0;

protected:
    void SpawnDownload(const std::wstring&, zcCrawlJob*) override { ++spawned; }
};

// About 1 MB of HTML: paragraphs of text, each with a link inside the root, one outside and one
// to an image.
std::string LargePage()
{
    std::string page = "<html><head><title>Large page</title></head><body>";
    for (int i = 0; page.size() < 1000000; ++i) {
        const std::string n = std::to_string(i);
        page += "<p>Paragraph " + n + " with some words of running text to read through. <a href=\"sub/page" + n +
                ".html#part\">page " + n + "</a> <a href=\"http://elsewhere.test/" + n +
                "\">away</a> <img src=\"pic" + n + ".png\"></p>\n";
    }
    return page + "</body></html>";
}
}  // namespace

// The crawl step on the window thread: the download read its page on its worker (a crawl's
// downloads do), so only the visited test and the spawning are left (goal under 20 ms).
static void BM_CrawlStepOfOneMegabytePage(benchmark::State& state)
{
    const std::string body = LargePage();
    size_t spawned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<CountingController>();  // nothing is visited yet
        zcCrawlJob* job = controller->StartCrawlJob(L"http://site.test/docs/", L"", false);
        zcWorkCrawlURL work(L"http://site.test/docs/index.html", L"", 0, true, 30, job->Root(), job->FollowsImages());
        work.m_sData = body;
        work.m_sContentType = L"text/html";
        work.ReadPage();
        controller->OnURLTaskCreated(&work, job);
        state.ResumeTiming();
        controller->OnURLRetrieved(work);
        spawned = controller->spawned;
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(body.size());
    state.counters["spawned"] = double(spawned);
}
BENCHMARK(BM_CrawlStepOfOneMegabytePage)->Unit(benchmark::kMillisecond);

// What the download's worker does after the transfer: parse, resolve and root-test the links.
static void BM_WorkerReadOfOneMegabytePage(benchmark::State& state)
{
    zcWorkGetURL work(L"http://site.test/docs/index.html", L"", 0, true, 30);
    work.m_sData = LargePage();
    work.m_sContentType = L"text/html";
    size_t links = 0;
    for (auto _ : state)
        links = zReadCrawlPage(work, true, L"http://site.test/docs/", false).aLinks.size();
    state.counters["links"] = double(links);
}
BENCHMARK(BM_WorkerReadOfOneMegabytePage)->Unit(benchmark::kMillisecond);

// What the corpus program does on the window thread with each downloaded page before the crawl
// step: the page's title, date, encoding and language read for its corpus text.
static void BM_CorpusTextOfOneMegabytePage(benchmark::State& state)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zd_crawl_bench_page_" + std::to_string(getpid()) + ".html");
    std::ofstream(file, std::ios::binary) << LargePage();
    const std::tm now{};
    for (auto _ : state)
        benchmark::DoNotOptimize(zDescribeAddedFile(file.wstring(), L"http://site.test/docs/index.html", now));
    std::filesystem::remove(file);
}
BENCHMARK(BM_CorpusTextOfOneMegabytePage)->Unit(benchmark::kMillisecond);

// The parts of the step alone: the link parser over the page, and resolving plus root-testing
// the links it found.
static void BM_LinkParserOfOneMegabytePage(benchmark::State& state)
{
    const std::wstring text = zFromUTF8(LargePage());
    for (auto _ : state) {
        zcLinkParser parser;
        parser.Parse(text.data(), text.size());
        parser.Finish();
        benchmark::DoNotOptimize(parser.m_asLinks.size());
    }
}
BENCHMARK(BM_LinkParserOfOneMegabytePage)->Unit(benchmark::kMillisecond);

static void BM_ResolveAndRootTestOfItsLinks(benchmark::State& state)
{
    const std::wstring text = zFromUTF8(LargePage());
    zcLinkParser parser;
    parser.Parse(text.data(), text.size());
    parser.Finish();
    for (auto _ : state) {
        size_t below = 0;
        for (const auto* list : {&parser.m_asLinks, &parser.m_asImages})
            for (const std::wstring& link : *list)
                below += zURLIsBelowRoot(zResolveLink(L"http://site.test/docs/index.html", link), L"http://site.test/docs/");
        benchmark::DoNotOptimize(below);
    }
    state.counters["links"] = double(parser.m_asLinks.size() + parser.m_asImages.size());
}
BENCHMARK(BM_ResolveAndRootTestOfItsLinks)->Unit(benchmark::kMillisecond);

// A whole crawl: a generated site of 10,000 pages (slices of the Debian Reference's text, linked
// in a tree of ten children per page) served by python3 -m http.server, crawled by the driver
// with four threads and no pause, its results collected every 50 ms as the tab's timer does,
// beside wget -r -np over the same site in the same run. Goal: ratio (ours / wget) below 1.0; the
// longest collection step (the window-free part of the tab's timer tick) under 50 ms.
namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSitePages = 10000;
constexpr int kChildren = 10;

double SecondsSince(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The words of the Debian Reference's English chapters, tags left out.
std::vector<std::string> ReferenceWords()
{
    std::vector<std::string> words;
    const fs::path ref = "/usr/share/debian-reference";
    if (!fs::is_directory(ref))
        return words;
    for (const auto& e : fs::directory_iterator(ref)) {
        if (e.path().filename().string().find(".en.html") == std::string::npos)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string word;
        bool inTag = false;
        for (char c : html) {
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag && std::isalnum((unsigned char)c))
                word += c;
            else if (!inTag && !word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
    }
    return words;
}

std::string PagePath(int i)
{
    return i == 0 ? "docs/index.html" : "docs/" + std::to_string(i % 100) + "/page" + std::to_string(i) + ".html";
}

// Writes the site below folder; false without the Debian Reference.
bool MakeSite(const fs::path& folder)
{
    const std::vector<std::string> words = ReferenceWords();
    if (words.empty())
        return false;
    size_t next = 0;
    for (int i = 0; i < kSitePages; ++i) {
        std::string page = "<html><head><title>Page " + std::to_string(i) + "</title></head><body><p>";
        for (int w = 0; w < 300; ++w, next = (next + 1) % words.size())
            page += words[next] + (w % 20 == 19 ? "</p>\n<p>" : " ");
        page += "</p>\n<ul>";
        for (int c = i * kChildren + 1; c <= i * kChildren + kChildren && c < kSitePages; ++c)
            page += "<li><a href=\"/" + PagePath(c) + "\">page " + std::to_string(c) + "</a></li>\n";
        page += "</ul><a href=\"/docs/index.html\">top</a></body></html>\n";
        const fs::path file = folder / PagePath(i);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << page;
    }
    return true;
}

int FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// python3 -m http.server over folder on port, running until destruction.
struct SiteServer
{
    pid_t pid = -1;
    SiteServer(const fs::path& folder, int port)
    {
        pid = fork();
        if (pid == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string p = std::to_string(port), dir = folder.string();
            execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
                   p.c_str(), (char*)nullptr);
            _exit(127);
        }
        const std::string probe = "curl -sf -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/docs/index.html";
        for (int i = 0; i < 100 && std::system(probe.c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SiteServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

size_t CountFiles(const fs::path& folder)
{
    size_t n = 0;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            n += e.is_regular_file();
    return n;
}
}  // namespace

static void BM_CrawlOfATenThousandPageSiteBesideWget(benchmark::State& state)
{
    const fs::path work = fs::temp_directory_path() / ("zd_crawl_bench_" + std::to_string(getpid()));
    fs::remove_all(work);
    if (!MakeSite(work / "site")) {
        state.SkipWithError("the Debian Reference pages are not installed");
        return;
    }
    const int port = FreePort();
    SiteServer server(work / "site", port);
    const std::string root = "http://127.0.0.1:" + std::to_string(port) + "/docs/index.html";
    double ours = 0, wget = 0, longestTick = 0;
    size_t ourFiles = 0, wgetFiles = 0;
    for (auto _ : state) {
        fs::remove_all(work / "ours");
        fs::remove_all(work / "wget");
        Clock::time_point start = Clock::now();
        {
            CSpider spider;
            spider.InitSettings((work / "ours").wstring());
            spider.m_bCrawling = true;
            spider.m_nPauseMs = 0;
            spider.InitSpider(4);
            spider.StartURLPattern(zFromUTF8(root));
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the tab's timer
                const Clock::time_point tick = Clock::now();
                spider.Update();
                longestTick = std::max(longestTick, SecondsSince(tick));
            } while (spider.GetTotalNumJobs() > 0);
        }
        ours = SecondsSince(start);
        start = Clock::now();
        const std::string command =
            "wget -q -r -np -l inf -P '" + (work / "wget").string() + "' '" + root + "' >/dev/null 2>&1";
        std::system(command.c_str());
        wget = SecondsSince(start);
        ourFiles = CountFiles(work / "ours");
        wgetFiles = CountFiles(work / "wget");
    }
    state.counters["pages"] = double(ourFiles);
    state.counters["wget_pages"] = double(wgetFiles);
    state.counters["ours_s"] = ours;
    state.counters["wget_s"] = wget;
    state.counters["ratio"] = wget > 0 ? ours / wget : 0;
    state.counters["longest_tick_ms"] = longestTick * 1000;
    fs::remove_all(work);
}
BENCHMARK(BM_CrawlOfATenThousandPageSiteBesideWget)->Unit(benchmark::kSecond)->Iterations(1);
