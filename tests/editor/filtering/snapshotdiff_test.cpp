// Entries compared with their snapshots: plain text, line ends, punctuation, and the difference
// page, whose texts cannot leave their script strings.
#include "editor/filtering/snapshotdiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "Shared/htmlview/htmltotext.h"
#include "quendle/base/globals.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
TEST(HTMLToText, Rules)
{
    const struct
    {
        const wchar_t* html;
        const wchar_t* text;
    } cases[] = {
        {L"a<br>b<BR/>c<br />d", L"a\r\nb\r\nc\r\nd"},
        {L"<p>x<p class=\"k\">y", L"\r\nxy"},
        {L"<table><tr><td>1<td x>2</table>", L"\r\n 1 2"},
        {L"a<script>var x=1;</script>b<style>p{}</style>c", L"abc"},
        {L"<div>a\t\tb   c</div>", L" a b c"},
        {L"&lt;&amp;&gt;", L"<&>"},
        // Tags are told apart by their whole name: a link tag is no list item.
        {L"<li>one<link rel=x><LI class=y>two<divider>x", L"\r\none\r\ntwox"},
        // Skipping ends at the end tag of the element that started it, not at any end tag.
        {L"a<script>if (x<b) y();</b>z</script>c", L"ac"},
        {L"<style>p{}</script>x</style>y", L"y"},
        {L"<script src=\"a.js\"/>b<br>", L"b\r\n"},
    };
    for (const auto& c : cases) {
        std::wstring out;
        zHTMLStringToTextString(c.html, out);
        EXPECT_EQ(out, c.text) << zToUTF8(c.html);
    }
}

TEST(SnapshotDiff, LineEndsAndPunctuation)
{
    EXPECT_FALSE(zSnapshotTextsDiffer("a<br>b", "a<br>b"));
    EXPECT_FALSE(zSnapshotTextsDiffer("a\r\nb", "a\nb"));
    EXPECT_TRUE(zSnapshotTextsDiffer("a, b.", "a b"));
    const std::string left = "word, one; two: three.\xE2\x89\x88", right = "word one two three";
    EXPECT_TRUE(zBuildDiffPage(left, right, true, L"/v").bIdentical);
    EXPECT_FALSE(zBuildDiffPage(left, right, false, L"/v").bIdentical);
    EXPECT_TRUE(zBuildDiffPage("a\r\nb", "a\nb", false, L"/v").bIdentical);
    EXPECT_TRUE(zBuildDiffPage("a  b", "a b", true, L"/v").bIdentical);
}

TEST(SnapshotDiff, TextsStayInsideTheirScriptStrings)
{
    const std::wstring tricky = L"it's \\ \"q\" </script><script>alert(1)</script> \x2028 \x2029 & <!--";
    const std::string json = zJSONStringForScript(tricky);
    EXPECT_EQ(json.find("</"), std::string::npos);
    EXPECT_EQ(json.find('<'), std::string::npos);
    EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(json, "\"it's \\\\ \\\"q\\\" \\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e "
                    "\\u2028 \\u2029 \\u0026 \\u003c!--\"");
    // The page: its one script element ends where the page's own text ends it.
    const zsDiffPage page = zBuildDiffPage("<b>it&#39;s</b>", "&lt;/script&gt;", false, L"/viewer");
    const std::string& p = page.sPage;
    const size_t open = p.find("$(document).ready");
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(p.find("</script>", open), p.rfind("</script>"));
    EXPECT_NE(p.find("mergely('lhs', \"it's\")"), std::string::npos);
    EXPECT_NE(p.find("mergely('rhs', \"\\u003c/script\\u003e\")"), std::string::npos);
    EXPECT_NE(p.find("file:///viewer/mergely.js"), std::string::npos);
    EXPECT_FALSE(page.bIdentical);
}
// Every script and style sheet the page loads is in the Data folder the build makes, the viewer's
// beside its version and licence files: without them the window shows an empty page.
TEST(SnapshotDiff, EveryFileThePageLoadsIsInTheBuiltDataFolder)
{
    namespace fs = std::filesystem;
    const fs::path data = ZD_BUILT_DATA;
    const fs::path viewer = data / "Mergely";
    const std::wstring before = g_sDataPath;
    g_sDataPath = data.wstring();
    const std::string page = zBuildDiffPage("a", "b", false, viewer.wstring()).sPage;
    g_sDataPath = before;
    const std::regex link(R"re((?:src|href)="(file://[^"]+)")re");
    std::set<std::string> names;
    for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
        const fs::path file = zGetFilenameFromURL((*it)[1].str());
        names.insert(file.filename().string());
        EXPECT_TRUE(file.parent_path() == viewer || file.parent_path() == data) << file;
        EXPECT_TRUE(fs::is_regular_file(file) && fs::file_size(file) > 0) << file << " is not shipped";
    }
    for (const char* name : {"jquery.min.js", "codemirror.js", "codemirror.css", "mergely.js", "mergely.css"})
        EXPECT_EQ(names.count(name), 1u) << name << " is not loaded by the page";
    for (const char* name : {"VERSION", "LICENSE", "COPYING.LESSER", "COPYING", "jquery.copyright", "codemirror.copyright"})
        EXPECT_TRUE(fs::is_regular_file(viewer / name)) << name;
}
} // namespace
