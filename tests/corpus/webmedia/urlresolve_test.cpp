/*
 * Checks how a link found on a page is turned into a full address, and whether an address lies
 * below a given root. The expected results for relative links come from Python's urljoin, run once
 * for the whole table through a small script in a temporary folder. The other tests hold their
 * expected values themselves, because they cover rules that go beyond joining: refused schemes,
 * written spaces, dropped fragments and the root test.
 */
#include "corpus/webmedia/urlresolve.h"

#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// Returns what the command wrote to its standard output. When the pipe can't be opened the result
// is empty, which the caller notices as too few lines.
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

// Python's urljoin with the fragment dropped, one result line per (page, link) pair.
std::vector<std::string> PythonJoin(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // The process ID in the name keeps test processes that run at the same time out of each
    // other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("zd_urljoin_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The block closes the stream, so the pairs are on disk before Python reads them. A tab
        // parts page and link, so neither may contain a tab or a line break.
        std::ofstream f(dir / "pairs.txt", std::ios::binary);
        for (auto& p : pairs)
            f << p.first << '\t' << p.second << '\n';
    }
    // The unnamed stream is closed at the end of this statement, before the script is run.
    std::ofstream(dir / "join.py") << "import sys\n"
                                      "from urllib.parse import urljoin, urldefrag\n"
                                      "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                      "    page, link = line.rstrip('\\n').split('\\t')\n"
                                      "    print(urldefrag(urljoin(page, link))[0])\n";
    std::string out = RunCommand("python3 " + (dir / "join.py").string() + " " + (dir / "pairs.txt").string());
    std::filesystem::remove_all(dir);
    std::vector<std::string> lines;
    size_t start = 0;
    // Takes only text that ends in a line break. Python's print ends each result with one, so an
    // empty result still gives a line and the indexes stay in step with the pairs.
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}
}  // namespace

TEST(URLResolve, AgreesWithPythonUrljoin)
{
    // Includes a link that climbs above the root of the host, a page without any path, a link of a
    // fragment alone and an empty link.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"http://h.test/docs/ch1/index.html", "page.html"},
        {"http://h.test/docs/ch1/index.html", "../ch2/page.html"},
        {"http://h.test/docs/ch1/index.html", "../../../../up.html"},
        {"http://h.test/docs/ch1/index.html", "./a/./b/../c.html"},
        {"http://h.test/docs/ch1/index.html", "/root.html"},
        {"http://h.test/docs/ch1/index.html", "//other.test/x.html"},
        {"http://h.test/docs/ch1/index.html", "https://h.test/abs.html"},
        {"http://h.test/docs/ch1/index.html", "?q=1"},
        {"http://h.test/docs/ch1/index.html", "page.html?a=b#frag"},
        {"http://h.test/docs/ch1/index.html", "#only-fragment"},
        {"http://h.test/docs/ch1/", "sub/"},
        {"http://h.test", "a.html"},
        {"http://h.test:8080/a/b", "c"},
        {"https://h.test/a/b/c", ".."},
        {"https://h.test/a/b/c", "../"},
        {"http://h.test/a/page.html?x=1", ""},
    };
    std::vector<std::string> expected = PythonJoin(pairs);
    // Has to stop the test on failure, as the loop below reads expected[i] for each pair.
    ASSERT_EQ(expected.size(), pairs.size()) << "python3 did not answer";
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(zToUTF8(zResolveLink(zFromUTF8(pairs[i].first), zFromUTF8(pairs[i].second))), expected[i])
            << pairs[i].first << " + " << pairs[i].second;
}

TEST(URLResolve, SkipsSchemesOtherThanWebAndWritesSpaces)
{
    const std::wstring page = L"http://h.test/docs/index.html";
    // An empty result means that the link is not to be followed.
    for (const wchar_t* link : {L"mailto:someone@h.test", L"javascript:void(0)", L"data:text/html,<p>x</p>",
                                L"tel:+123", L"ftp://h.test/file", L"file:///etc/passwd"})
        EXPECT_EQ(zResolveLink(page, link), L"") << link;
    EXPECT_EQ(zResolveLink(page, L"my page.html"), L"http://h.test/docs/my%20page.html");
    // The page must be a web address as well: a relative link on a local file gives nothing.
    EXPECT_EQ(zResolveLink(L"not a url", L"x.html"), L"");
    EXPECT_EQ(zResolveLink(L"file:///tmp/x.html", L"y.html"), L"");
}

TEST(URLResolve, FragmentsOfOnePageResolveToOneURL)
{
    const std::wstring page = L"http://h.test/a/index.html";
    std::wstring plain = zResolveLink(page, L"other.html");
    EXPECT_EQ(zResolveLink(page, L"other.html#part2"), plain);
    EXPECT_EQ(zResolveLink(page, L"other.html#"), plain);
    // A link to a place on the same page gives the page's own address, so a caller that compares
    // addresses sees one page.
    EXPECT_EQ(zResolveLink(page, L"#top"), page);
}

TEST(URLResolve, RootTest)
{
    struct Case
    {
        const wchar_t* url;
        const wchar_t* root;
        bool below;
    };
    // A root matches whole path parts: "/docs" covers "/docs/x.html" but not "/docsx". A root that
    // ends in a file name stands for its folder, so "/docs/index.html" covers "/docs/sub/b.html".
    // Host names are compared whole and without regard to case. http and https count as equal,
    // ports have to agree, and ":80" on http is the same as no port. An empty root covers nothing.
    const Case cases[] = {
        {L"http://h.test/docs", L"http://h.test/docs", true},
        {L"http://h.test/docs/x.html", L"http://h.test/docs", true},
        {L"http://h.test/docsx", L"http://h.test/docs", false},
        {L"http://h.test/docsx/y.html", L"http://h.test/docs/", false},
        {L"http://h.test/docs/y.html", L"http://h.test/docs/", true},
        {L"http://h.test/other.html", L"http://h.test/docs/", false},
        {L"http://h.test/any/where.html", L"http://h.test", true},
        {L"http://h.test/any/where.html", L"http://h.test/", true},
        {L"http://h.test.attacker.net/docs/x", L"http://h.test", false},
        {L"http://attacker.net/h.test/x", L"http://h.test", false},
        {L"http://H.TEST/docs/x", L"http://h.test/docs", true},
        {L"http://h.test:8081/docs/x", L"http://h.test:8080/docs", false},
        {L"http://h.test:8080/docs/x", L"http://h.test:8080/docs", true},
        {L"http://h.test/docs/x", L"http://h.test:8080/docs", false},
        {L"https://h.test/docs/x", L"http://h.test/docs", true},
        {L"http://h.test/docs/x", L"https://h.test/docs", true},
        {L"http://h.test:80/docs/x", L"http://h.test/docs", true},
        {L"ftp://h.test/docs/x", L"http://h.test/docs", false},
        {L"http://user@h.test.evil/docs", L"http://h.test/docs", false},
        {L"http://h.test/docs/x", L"", false},
        {L"http://h.test/docs/a.html", L"http://h.test/docs/index.html", true},
        {L"http://h.test/docs/sub/b.html", L"http://h.test/docs/index.html", true},
        {L"http://h.test/other/a.html", L"http://h.test/docs/index.html", false},
        {L"http://h.test/docs.old/a.html", L"http://h.test/docs/index.html", false},
        {L"http://h.test/v1.2/a", L"http://h.test/v1.2/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zURLIsBelowRoot(c.url, c.root), c.below) << zToUTF8(c.url) << " under " << zToUTF8(c.root);
}
