/*
 * Checks the HTML text that zBuildExtensionsPage returns by searching it for exact fragments. The
 * page is built from two sources: a spell checker summary passed by pointer, and the global
 * g_ExternalTools. Because that global outlives a test, the fixture empties it before and after
 * each one, so the tools found on a page are those the test itself added.
 */
#include "Shared/extensions/extensions.h"

#include "quendle/base/globals.h"

#include <gtest/gtest.h>

namespace {

class ExtensionsPage : public ::testing::Test {
protected:
    void SetUp() override { g_ExternalTools.Clear(); }
    void TearDown() override { g_ExternalTools.Clear(); }
};

TEST_F(ExtensionsPage, EmptyCountsAndNoNumberedLines)
{
    zsSpellCheckerSummary none;
    const std::string html = zBuildExtensionsPage(&none);
    EXPECT_NE(html.find("<b>Number of spellcheckers loaded:</b> 0<br>"), std::string::npos);
    EXPECT_NE(html.find("<b>Number of spellcheckers installed:</b> 0<br>"), std::string::npos);
    EXPECT_EQ(html.find("1. "), std::string::npos);
    // The closing tags directly after the empty paragraph also pin the external tools as the last
    // section of the page.
    EXPECT_NE(html.find("<h2>Optional External Tools</h2><p></p></body></html>"), std::string::npos);
}

TEST_F(ExtensionsPage, ListsAreNumberedInKeyOrderAndEscaped)
{
    zsSpellCheckerSummary s;
    // Given out of order on purpose: the map sorts by key, so a&b must come out as number 1 and
    // b<checker> as number 2.
    s.mapLoaded = {{L"b<checker>", L"cy"}, {L"a&b", L"en"}};
    s.mapInstalled = {{L"Welsh", L"Geiriadur \"cy\""}};
    g_ExternalTools[L"sox"] = L"/usr/bin/sox";
    g_ExternalTools.SetDescription(L"sox", L"audio <convert>");
    const std::string html = zBuildExtensionsPage(&s);
    const size_t first = html.find("1. a&amp;b : en<br>");
    const size_t second = html.find("2. b&lt;checker&gt; : cy<br>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // Numbering starts again at 1 for the installed list. The fragment stops before the quotation
    // marks, so their escaping is not pinned here.
    EXPECT_NE(html.find("1. <b>Welsh</b> : Geiriadur"), std::string::npos);
    EXPECT_NE(html.find("<b>sox</b> : audio &lt;convert&gt;<br>"), std::string::npos);
    EXPECT_EQ(html.find("<checker>"), std::string::npos);
}

TEST_F(ExtensionsPage, ReaderPageHasNoSpellCheckerSection)
{
    // A null summary leaves out the whole spell checker section, while an empty one, as in the
    // first test, shows zero counts.
    const std::string html = zBuildExtensionsPage(nullptr);
    EXPECT_EQ(html.find("spellcheckers"), std::string::npos);
    EXPECT_NE(html.find("Optional External Tools"), std::string::npos);
}

}  // namespace
