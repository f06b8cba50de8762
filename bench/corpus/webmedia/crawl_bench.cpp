// The crawl step on one large page: parsing its links, resolving them against the page and
// testing each against the job's root (goal: a 1 MB page under 20 ms).
#include "Shared/http/httpjobs.h"
#include "Shared/htmlview/htmlparser.h"
#include "corpus/webmedia/crawler.h"
#include "corpus/webmedia/urlresolve.h"
#include "quendle/text/utf.h"

#include <benchmark/benchmark.h>

#include <string>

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

static void BM_CrawlStepOfOneMegabytePage(benchmark::State& state)
{
    const std::string body = LargePage();
    size_t spawned = 0;
    for (auto _ : state) {
        CountingController controller;  // a new one each time: nothing is visited yet
        zcCrawlJob* job = controller.StartCrawlJob(L"http://site.test/docs/", L"", false);
        zcWorkGetURL work(L"http://site.test/docs/index.html", L"", 0, true, 30);
        work.m_sData = body;
        work.m_sContentType = L"text/html";
        controller.OnURLTaskCreated(&work, job);
        controller.OnURLRetrieved(work);
        spawned = controller.spawned;
    }
    state.counters["bytes"] = double(body.size());
    state.counters["spawned"] = double(spawned);
}
BENCHMARK(BM_CrawlStepOfOneMegabytePage)->Unit(benchmark::kMillisecond);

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
