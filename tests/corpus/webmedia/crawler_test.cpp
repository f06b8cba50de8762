/*
 * Drives the crawl step with finished downloads made up in memory, so no network is needed. A test
 * starts a crawl job, ties a page to it with OnURLTaskCreated and passes the page to
 * OnURLRetrieved; the recording controller then holds the addresses the step wanted to fetch. The
 * log tests write real files into a temporary folder and read them back, once through Python's csv
 * module. The page objects stay owned by the test throughout.
 */
#include "corpus/webmedia/crawler.h"

#include "Shared/http/httpjobs.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Returns what the command writes to its standard output, read in blocks until the end. A command
// that can't be started gives an empty string, and the exit status is dropped, so callers judge by
// the text alone.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A folder that exists as long as the object does. It is removed with its contents even when an
// ASSERT leaves the test early.
struct TempFolder
{
    fs::path path;
    TempFolder()
    {
        static int s_n = 0;
        // The process id separates test programs running at the same time, and the counter
        // separates folders within one of them.
        path = fs::temp_directory_path() / ("zd_crawl_" + std::to_string(getpid()) + "_" + std::to_string(++s_n));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Records what the crawl step asks to download, as the driver would start it.
class RecordingController : public zcCrawlerController
{
public:
    std::vector<std::pair<std::wstring, zcCrawlJob*>> spawned;

protected:
    // Nothing is downloaded here, so a crawl goes no further than the pages a test hands in
    // itself.
    void SpawnDownload(const std::wstring& url, zcCrawlJob* job) override { spawned.emplace_back(url, job); }
};

// Builds a download as it looks after completion by filling in body, type and headers directly;
// the request itself is never run.
std::unique_ptr<zcWorkGetURL> Finished(const std::wstring& url, const std::string& body,
                                       const std::wstring& type = L"text/html",
                                       std::vector<std::string> headers = {})
{
    auto w = std::make_unique<zcWorkGetURL>(url, L"", 0, true, 30);
    w->m_sData = body;
    w->m_sContentType = type;
    w->m_aHeaders = std::move(headers);
    return w;
}

// Keeps the order in which the downloads were asked for, so the comparisons check that order as
// well as the addresses.
std::vector<std::wstring> Urls(const RecordingController& c)
{
    std::vector<std::wstring> out;
    for (auto& s : c.spawned)
        out.push_back(s.first);
    return out;
}
}  // namespace

TEST(CrawlStep, FollowsLinksBelowTheRootOnceEach)
{
    RecordingController c;
    zcCrawlJob* job = c.StartCrawlJob(L"http://site.test/docs", L"", false);
    // The fragment is cut off, which makes both links to b.html one address. /docsx/ and the
    // longer host name share their beginning with the root but are not below it, and another port
    // is outside too, while https on the same host is accepted. The link to index.html names the
    // page itself, and the picture is left out because the job was started with false.
    auto page = Finished(L"http://site.test/docs/index.html",
                         "<html><a href=\"b.html\">b</a> <a href=\"b.html#part\">b again</a>"
                         "<a href=\"./sub/c.html\">c</a> <a href=\"/docs/d.html\">d</a>"
                         "<a href=\"/docsx/e.html\">outside</a> <a href=\"http://site.test.attacker.net/docs/f\">f</a>"
                         "<a href=\"mailto:x@site.test\">m</a> <a href=\"javascript:void(0)\">j</a>"
                         "<a href=\"http://site.test:9999/docs/g.html\">port</a>"
                         "<a href=\"https://site.test/docs/h.html\">https</a>"
                         "<img src=\"pic.png\"> <a href=\"index.html\">self</a></html>");
    c.OnURLTaskCreated(page.get(), job);
    c.OnURLRetrieved(*page);
    // The addresses come in sorted order, not in the order of the page, where sub/c.html stands
    // before d.html.
    EXPECT_EQ(Urls(c), (std::vector<std::wstring>{L"http://site.test/docs/b.html", L"http://site.test/docs/d.html",
                                                  L"http://site.test/docs/sub/c.html",
                                                  L"https://site.test/docs/h.html"}));
    for (auto& s : c.spawned)
        EXPECT_EQ(s.second, job);

    // The same links on another page of the job start nothing new.
    auto again = Finished(L"http://site.test/docs/b.html", "<a href=\"index.html\">i</a><a href=\"d.html\">d</a>");
    // A page has to be tied to its job before it is reported as retrieved, since OnURLRetrieved
    // receives only the page.
    c.OnURLTaskCreated(again.get(), job);
    c.OnURLRetrieved(*again);
    EXPECT_EQ(c.spawned.size(), 4u);
}

TEST(CrawlStep, RootWithoutPathTakesRootRelativeLinksAndRedirectTarget)
{
    RecordingController c;
    zcCrawlJob* job = c.StartCrawlJob(L"http://host.test", L"", true);
    // The server redirected to https: links resolve against where the page came from.
    auto page = Finished(L"http://host.test/", "<a href=\"/a/x.html\">x</a><a href=\"y.html\">y</a><img src=\"p.png\">",
                         L"text/html", {"HTTP/1.1 301 Moved", "Location: https://host.test/start/", "HTTP/1.1 200 OK"});
    c.OnURLTaskCreated(page.get(), job);
    c.OnURLRetrieved(*page);
    // y.html resolves against /start/ from the Location header, not against the address first
    // asked for. The https addresses still count as below the http root, and p.png is included
    // because this job was started with true.
    EXPECT_EQ(Urls(c), (std::vector<std::wstring>{L"https://host.test/a/x.html", L"https://host.test/start/p.png",
                                                  L"https://host.test/start/y.html"}));
}

// A crawl's download reads its page on its worker; the step on the controller's thread takes that
// reading (the body is gone by then here) unless it was made for another root or image rule.
TEST(CrawlStep, ADownloadReadOnItsWorkerIsNotReadAgain)
{
    const std::string body = "<title>T</title><a href=\"a.html\">a</a><a href=\"/other/b.html\">b</a><img src=\"p.png\">";
    // The first two fields say what the worker's reading was made for. The job itself always has
    // the root /docs/ and no images, so only the first row matches it in both.
    struct Case
    {
        const wchar_t* readRoot;
        bool readImages;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"http://w.test/docs/", false, {L"http://w.test/docs/a.html"}},  // its own reading
        {L"http://w.test/", true,  // read for another job: read again, from the body that is left
         {L"http://w.test/docs/x.html"}},
        {L"http://w.test/docs/", true, {L"http://w.test/docs/x.html"}},
    };
    for (const Case& k : cases) {
        RecordingController c;
        zcCrawlJob* job = c.StartCrawlJob(L"http://w.test/docs/", L"", false);
        zcWorkCrawlURL work(L"http://w.test/docs/index.html", L"", 0, true, 30, k.readRoot, k.readImages);
        work.m_sData = body;
        work.m_sContentType = L"text/html";
        work.ReadPage();
        // Swaps the body after the reading, so the result shows which one was used: a.html comes
        // from the worker's reading, x.html from a second reading of the body.
        work.m_sData = "<a href=\"x.html\">x</a>";
        c.OnURLTaskCreated(&work, job);
        c.OnURLRetrieved(work);
        EXPECT_EQ(Urls(c), k.expected) << k.readRoot << " " << k.readImages;
        EXPECT_TRUE(c.WasVisited(L"http://w.test/docs/index.html"));
    }
}

TEST(CrawlStep, NoJobOrNoHTMLFollowsNothing)
{
    RecordingController c;
    auto loose = Finished(L"http://loose.test/a.html", "<a href=\"b.html\">b</a>");
    c.OnURLRetrieved(*loose);  // downloaded while crawling was off
    EXPECT_TRUE(c.spawned.empty());
    // A page without a job is still remembered as visited, although its links are not followed.
    EXPECT_TRUE(c.WasVisited(L"http://loose.test/a.html"));

    zcCrawlJob* job = c.StartCrawlJob(L"http://x.test/", L"", false);
    // The body has a link that would qualify; the content type alone keeps it from being followed.
    auto xhtml = Finished(L"http://x.test/a.xhtml", "<a href=\"b.html\">b</a>", L"application/xhtml+xml");
    c.OnURLTaskCreated(xhtml.get(), job);
    c.OnURLRetrieved(*xhtml);
    EXPECT_TRUE(c.spawned.empty());
}

TEST(CrawlLog, LinesParseBackWithPythonCsv)
{
    // Declared before the controller and therefore destroyed after it, so the folder outlives the
    // object that logs into it.
    TempFolder dir;
    RecordingController c;
    zcCrawlJob* job = c.StartCrawlJob(L"http://log.test/", zFromUTF8(dir.path.string()), false);
    ASSERT_FALSE(job->LogPath().empty());
    // The comma, the quotes and the two-byte character in the title are what a carelessly written
    // CSV line would break on.
    auto page = Finished(L"http://log.test/a.html",
                         "<html><head><title>Commas, \"quotes\" and \xC3\xA9</title>"
                         "<meta name=\"description\" content=\"one, two\"><meta name=\"keywords\" content=\"k\">"
                         "<meta name=\"viewport\" content=\"width=device-width\"></head></html>");
    c.OnURLTaskCreated(page.get(), job);
    c.OnURLRetrieved(*page);
    auto pdf = Finished(L"http://log.test/b.pdf", "%PDF", L"application/pdf");
    c.OnURLTaskCreated(pdf.get(), job);
    c.OnURLRetrieved(*pdf);

    // Prints the number of fields before the joined fields, so a wrongly split line shows up even
    // if its text looks right. The empty newline setting leaves the line ends to the csv module.
    std::string script = "import csv,sys\n"
                         "for row in csv.reader(open(sys.argv[1], encoding='utf-8', newline='')):\n"
                         "    print(len(row), '|'.join(row))\n";
    fs::path py = dir.path / "read.py";
    std::ofstream(py) << script;
    // The controller is still alive here, so each line must have reached the file by the time its
    // page was handled. The log's path is quoted because such a name can contain a blank.
    std::string out = RunCommand("python3 " + py.string() + " '" + zToUTF8(job->LogPath()) + "'");
    // The PDF has no title or meta data, yet its line keeps all six fields, the last four empty,
    // so the columns stay aligned.
    EXPECT_EQ(out,
              "6 http://log.test/a.html|http://log.test/a.html|Commas, \"quotes\" and \xC3\xA9|one, two|k|width=device-width\n"
              "6 http://log.test/b.pdf|http://log.test/b.pdf||||\n");
}

TEST(CrawlLog, NamesAreUniqueAndNothingIsTruncated)
{
    TempFolder dir;
    std::tm when{};
    // The tm fields count years from 1900 and months from 0, so 126 and 11 stand for December
    // 2026, as in the names expected below.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 20;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    const std::wstring folder = zFromUTF8(dir.path.string());
    std::wstring first, second, third;
    FILE* a = zCreateCrawlLog(folder, when, &first);
    ASSERT_NE(a, nullptr);
    // Leaves a line in the first log, so that reopening or truncating it for the later jobs would
    // show when it is read back.
    std::fputs("first job's line\n", a);
    std::fclose(a);
    // Same folder and same second as the first log: the name is taken, so a number is added,
    // starting at [2].
    FILE* b = zCreateCrawlLog(folder, when, &second);
    FILE* c = zCreateCrawlLog(folder, when, &third);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    std::fclose(b);
    std::fclose(c);
    EXPECT_EQ(fs::path(zToUTF8(first)).filename(), "CrawlerLog_2026-12-20_03-04-05.txt");
    EXPECT_EQ(fs::path(zToUTF8(second)).filename(), "CrawlerLog_2026-12-20_03-04-05 [2].txt");
    EXPECT_EQ(fs::path(zToUTF8(third)).filename(), "CrawlerLog_2026-12-20_03-04-05 [3].txt");
    std::ifstream in(zToUTF8(first));
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "first job's line\n");

    // A link planted under the next name is not followed: the name after it is used.
    fs::path target = dir.path / "elsewhere.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, dir.path / "CrawlerLog_2026-12-20_03-04-05 [4].txt");
    std::wstring fifth;
    FILE* d = zCreateCrawlLog(folder, when, &fifth);
    ASSERT_NE(d, nullptr);
    std::fclose(d);
    EXPECT_EQ(fs::path(zToUTF8(fifth)).filename(), "CrawlerLog_2026-12-20_03-04-05 [5].txt");
    // Reads the link's target back: had the log been opened through the link, the word in it would
    // be gone or followed by other text.
    std::ifstream kept(target);
    std::string k;
    kept >> k;
    EXPECT_EQ(k, "keep");

    // A missing folder is not created; the caller gets a null pointer. The argument for the
    // resulting name may be left out.
    EXPECT_EQ(zCreateCrawlLog(zFromUTF8((dir.path / "missing").string()), when), nullptr);
}
