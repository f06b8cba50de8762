// The About page: its parts, and every link leaving through the program link.
#include <gtest/gtest.h>

#include <regex>

#include "Shared/about/aboutpage.h"

namespace {

// Common input for the page tests; a test that needs other values changes its own copy. bEditor
// and b64Bit keep their defaults, which PartsInOrder expects to give the editor's text and
// "(64-bit) [x86_64]".
zsAboutPageInfo Info()
{
    zsAboutPageInfo info;
    info.sAppName = L"Zedra";
    info.sVersion = "3.1.0.7";
    info.sHeaderImageURL = L"file:///opt/zedra/Data/Zedra/About/Header.png";
    info.sCopyright = L"Copyright %s Brenlow";
    info.sMakerSiteURL = L"https://zedra.example";
    // Plain http here and https above, so that the link test sees both ways of rewriting an
    // address.
    info.sMakerNewsURL = L"http://zedra.example/news";
    info.sDevelopmentLabel = L"Software development";
    info.sAdvisorLabel = L"Advisor";
    info.sAcknowledgementsLabel = L"Acknowledgements";
    info.sBuildDate = "Nov  5 2024";
    info.sBuildTime = "21:52:12";
    info.nToolkitVersion[0] = 3;
    info.nToolkitVersion[1] = 2;
    info.nToolkitVersion[2] = 2;
    info.sToolchain = "GCC 12.2.0";
    return info;
}

bool Has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

TEST(AboutPage, PartsInOrder)
{
    const std::string page = zBuildAboutPage(Info());
    const char* const parts[] = {
        "<img src=\"file:///opt/zedra/Data/Zedra/About/Header.png\" alt=\"[Zedra]\" width=\"512\" height=\"60\">",
        "&nbsp;&nbsp;<b>Zedra</b> 3.1.0.7 (64-bit) [x86_64]<br>",
        "Copyright 2004-2026 Brenlow",
        "Zedra is specialized lexicography software",
        "<b>Software development</b>: ",
        "<b>Advisor</b>: ",
        "was first created in",
        "[Build date/time: Nov  5 2024 21:52:12] [App Core: v15] [DOM: v2] [wx:3.2.2] Lua 5.4 [] [GCC 12.2.0]",
        "<b>Acknowledgements</b>",
        "&bull; Thanks to the wxWidgets team",
        "</body></html>",
    };
    // Each search starts where the previous part was found, so a part that is present but too
    // early fails as well. The ASSERT stops at the first missing part, since a search from npos
    // could find nothing more.
    size_t at = 0;
    for (const char* part : parts) {
        const size_t found = page.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found;
    }
}

TEST(AboutPage, EveryLinkGoesThroughTheProgramLink)
{
    const std::string page = zBuildAboutPage(Info());
    const std::regex anchor("<a href=\"([^\"]*)\"");
    int links = 0;
    // With position 0, rfind can match only at the start of the address, which makes this a prefix
    // test.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), anchor); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_EQ((*it)[1].str().rfind("zedra://openlink:", 0), 0u) << (*it)[1].str();
    // Without a minimum count the loop above would also pass on a page where the pattern matched
    // no anchor.
    EXPECT_GE(links, 6);
    EXPECT_TRUE(Has(page, "<a href=\"zedra://openlink:zedra.example/news\">"));           // http: scheme dropped
    EXPECT_TRUE(Has(page, "<a href=\"zedra://openlink:https://zedra.example\">"));        // https kept
}

TEST(AboutPage, RewritingTouchesOnlyAnchorsOfWebAddresses)
{
    // Two anchors to rewrite, and three addresses that must come through unchanged: a mailto
    // anchor, an image source and bare text.
    const std::string in = "<a href=\"http://a.example/\">a</a> <a href=\"https://b.example/\">b</a> "
                           "<a href=\"mailto:x@example.org\">m</a> <img src=\"http://c.example/i.png\"> http://d.example";
    EXPECT_EQ(zRewriteAboutLinks(in),
              "<a href=\"zedra://openlink:a.example/\">a</a> <a href=\"zedra://openlink:https://b.example/\">b</a> "
              "<a href=\"mailto:x@example.org\">m</a> <img src=\"http://c.example/i.png\"> http://d.example");
}

TEST(AboutPage, ReaderPlatformCopyrightAndEscaping)
{
    zsAboutPageInfo info = Info();
    info.bEditor = false;
    info.b64Bit = false;
    info.sCopyright = L"All rights reserved";  // no %s: shown unchanged
    info.sAppName = L"zd<Reader>";
    const std::string page = zBuildAboutPage(info);
    EXPECT_FALSE(Has(page, "specialized lexicography software"));
    EXPECT_TRUE(Has(page, " (32-bit) [x86]"));
    EXPECT_TRUE(Has(page, "&nbsp;&nbsp;All rights reserved<br>"));
    EXPECT_TRUE(Has(page, "<b>zd&lt;Reader&gt;</b>"));
    // The search covers the whole page, so a single unescaped use of the name fails even when the
    // heading is right.
    EXPECT_FALSE(Has(page, "zd<Reader>"));
}

// Without an installed header image the page draws a banner and names no image at all.
TEST(AboutPage, NoHeaderImageNoBrokenImage)
{
    zsAboutPageInfo info = Info();
    info.sHeaderImageURL.clear();
    const std::string page = zBuildAboutPage(info);
    EXPECT_FALSE(Has(page, "<img"));
    // The banner keeps the height of 60 that the image has in PartsInOrder.
    EXPECT_TRUE(Has(page, "height:60px"));
    EXPECT_TRUE(Has(page, ">Zedra</div>"));
}

}  // namespace
