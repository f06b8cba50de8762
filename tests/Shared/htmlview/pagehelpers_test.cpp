/*
 * Checks the helpers that turn local files and texts into parts of a page: paths into file
 * addresses, files into UTF-8 text with plain line feeds, and element contents into script. Most
 * tests walk a table of inputs and expected results. The loading tests write files with exact
 * bytes into a folder of their own, which the fixture removes again. The script builder depends on
 * the element id grammar and answers with an empty string when an id does not meet it.
 */
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/pagehelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

TEST(PageHelpers, PathsBecomeFullyEncodedFileURLs)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* url;
    } cases[] = {
        {L"/My Files/a.css", L"file:///My%20Files/a.css"},
        {L"/data/caf\u00e9/100%/#1.html", L"file:///data/caf%c3%a9/100%25/%231.html"},
        {L"/x/\u4e2d.png", L"file:///x/%e4%b8%ad.png"},
        {L"file:///already/a%20b.css", L"file:///already/a%20b.css"},
        {L"FILE:///caps.css", L"FILE:///caps.css"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zPathToFileURLForKind(c.path, zHTMLVIEW_WEBVIEW), c.url) << c.path;
    EXPECT_EQ(zPathToFileURLForKind(L"/My Files/a.css", zHTMLVIEW_SIMPLE), L"/My Files/a.css")
        << "the simple window reads paths as they are";
    // The front part depends on the working directory, so only the scheme and the end of the
    // address are compared.
    const std::wstring relative = zPathToFileURLForKind(L"rel dir/a.css", zHTMLVIEW_WEBVIEW);
    EXPECT_EQ(relative.rfind(L"file:///", 0), 0u) << "relative paths are made absolute";
    EXPECT_NE(relative.find(L"/rel%20dir/a.css"), std::wstring::npos);
}

class LoadFileTest : public ::testing::Test
{
protected:
    fs::path m_dir = fs::temp_directory_path() / ("zd_htmlview_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(m_dir); }
    void TearDown() override { fs::remove_all(m_dir); }
    std::wstring Write(const char* name, const std::string& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).wstring();
    }
};

TEST_F(LoadFileTest, AppendsLinesEndingInLineFeeds)
{
    // The UTF-16 case needs its explicit length of 6 because the text holds zero bytes: FF FE is
    // the byte-order mark, 61 00 is a, E9 00 is U+00E9.
    const struct
    {
        std::string bytes;
        std::string appended;
        const char* what;
    } cases[] = {
        {"a{}\r\nb{}", "a{}\nb{}\n", "CR LF lines, the last without a break"},
        {"a\rb\n", "a\nb\n", "a lone CR ends a line"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9\n", "caf\xC3\xA9\n", "a byte-order mark is not text"},
        {std::string("\xFF\xFE" "a\0\xE9\0", 6), "a\xC3\xA9\n", "UTF-16 is read and written as UTF-8"},
        {"", "", "an empty file appends nothing"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::wstring path = Write(("f" + std::to_string(n++) + ".css").c_str(), c.bytes);
        // Loading appends, so this opening tag has to be still in front of the file's text
        // afterwards.
        std::string text = "<style>\n";
        EXPECT_TRUE(zLoadFileIntoString(path, text)) << c.what;
        EXPECT_EQ(text, "<style>\n" + c.appended) << c.what;
    }
    std::string text = "kept";
    EXPECT_FALSE(zLoadFileIntoString((m_dir / "missing.css").wstring(), text));
    EXPECT_EQ(text, "kept") << "a missing file leaves the text unchanged";
}

TEST(PageHelpers, ElementIdsFollowTheGrammar)
{
    for (const wchar_t* id : {L"ri1", L"ri10000", L"e12-5", L"e12-5end", L"el3_4", L"a12-5_1", L"t4-7_0", L"ref9-2"})
        EXPECT_TRUE(zIsValidPageElementID(id)) << id;
    // The whole id has to match, in lower case: ri1 is accepted, but not with a quote or a tag
    // behind it. The last entry ends in an Arabic digit, which does not count as a digit here.
    for (const wchar_t* id : {L"", L"ri", L"x1", L"ri1'", L"ri1\"); alert(1); (\"", L"e1 2", L"RI1", L"ri1</script>",
                              L"e5endx", L"ri\u0661"})
        EXPECT_FALSE(zIsValidPageElementID(id)) << id;
}

TEST(PageHelpers, ElementContentScriptEncodesEverything)
{
    EXPECT_EQ(zMakeSetElementContentScript(L"ri1", "it's \\ \"q\"\r\n</script>\xE2\x80\xA8"),
              "(function(){var x=document.getElementById(\"ri1\");if(x)x.innerHTML="
              "\"it\\'s \\\\ \\\"q\\\"\\r\\n\\u003c/script>\\u2028\";})();");
    EXPECT_EQ(zMakeSetElementContentScript(L"ri1'); alert(1); ('", "x"), "") << "an invalid id gives no script";
    EXPECT_EQ(zJSONString(L"\x01"), "\"\\u0001\"");
}
} // namespace
