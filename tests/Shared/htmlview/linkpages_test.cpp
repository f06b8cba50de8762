// The link extractor on real saved pages, compared with Python's html.parser (linkref.py): the
// pages in pages/ use none of the extractor's deliberate quirks, so links, images, title and meta
// values must be the same.
#include "Shared/htmlview/htmlparser.h"

#include "quendle/text/utf.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Passes the length along, so a string containing a null character is not cut short. The value
// must be a JSON array of strings.
std::vector<std::wstring> Strings(const rapidjson::Value& array)
{
    std::vector<std::wstring> out;
    for (const auto& v : array.GetArray())
        out.push_back(zFromUTF8(std::string(v.GetString(), v.GetStringLength())));
    return out;
}

// Runs only when the build defines ZD_PYTHON3. The Python script reads all pages in one process
// and prints one JSON object per page, which is then compared with what zcLinkParser collects from
// the same file.
TEST(LinkParserPages, AgreesWithPythonsHtmlParser)
{
#ifndef ZD_PYTHON3
    GTEST_SKIP() << "python3 not found at configure time";
#else
    const fs::path folder = fs::path(ZD_SOURCE_DIR) / "tests/Shared/htmlview/pages";
    std::vector<fs::path> pages;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().extension() == ".html")
            pages.push_back(item.path());
    // Directory order is unspecified; sorting gives the same command on every run.
    std::sort(pages.begin(), pages.end());
    // A missing or nearly empty set of pages must fail here and not pass with nothing compared.
    ASSERT_GE(pages.size(), 5u);

    // The quotes keep paths with blanks together as single arguments in the shell.
    std::string command = std::string(ZD_PYTHON3) + " '" + (fs::path(ZD_SOURCE_DIR) / "tests/Shared/htmlview/linkref.py").string() + "'";
    for (const auto& page : pages)
        command += " '" + page.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the script closes its output, so it cannot block on a full pipe before pclose
    // waits for it. The buffer is not terminated, hence the explicit length.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << output;

    std::istringstream lines(output);
    size_t compared = 0, totalLinks = 0, totalImages = 0;
    // Each line names its own page, so the comparison does not depend on the order of the output.
    for (std::string line; std::getline(lines, line);)
    {
        rapidjson::Document expected;
        expected.Parse(line.c_str());
        ASSERT_FALSE(expected.HasParseError()) << line;
        const std::string file = expected["file"].GetString();
        const std::wstring html = zFromUTF8(ReadFile(file));

        zcLinkParser parser;
        parser.Reset();
        parser.Parse(html.data(), html.size(), 0);
        parser.Finish();

        EXPECT_EQ(parser.m_asLinks, Strings(expected["links"])) << file;
        EXPECT_EQ(parser.m_asImages, Strings(expected["images"])) << file;
        // A sorted map, so the order of the members in the JSON does not matter.
        std::map<std::wstring, std::wstring> meta;
        for (const auto& m : expected["meta"].GetObject())
            meta[zFromUTF8(m.name.GetString())] = zFromUTF8(m.value.GetString());
        EXPECT_EQ(parser.GetMetaValues(), meta) << file;
        EXPECT_FALSE(parser.GetMetaTagValue(L"title").empty()) << file << ": every saved page has a title";
        totalLinks += parser.m_asLinks.size();
        totalImages += parser.m_asImages.size();
        ++compared;
    }
    // Catches a script that ends normally but leaves out pages.
    EXPECT_EQ(compared, pages.size());
    EXPECT_GT(totalLinks, 50u) << "the pages hold enough links to say something";
    EXPECT_GT(totalImages, 0u) << "and at least one image";
#endif
}
} // namespace
