// The section window's link reading and policy: recognition order, argument readers, page tokens,
// trust, external addresses and media paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "editor/section/sectionlinks.h"

namespace
{
const std::vector<std::string> kTokens = {"a1b2c3d4e5f60718"};

struct LinkCase
{
    const wchar_t* sLink;
    zeSectionLink eCommand;
    zeLinkVerdict eVerdict;
};

// Good, forged, traversal and unknown-scheme links and what each does (trusted document: no).
const LinkCase kCases[] = {
    // Good links written by the program's pages.
    {L"zedra://L:42/", SLINK_L, LINKVERDICT_RUN},
    {L"zedra://ELEMENT:12//", SLINK_ELEMENT, LINKVERDICT_RUN},
    {L"zedra://ELEMENT_COLLAPSED:12/", SLINK_ELEMENT_COLLAPSED, LINKVERDICT_RUN},
    {L"zedra://ATTR/1.2,3/", SLINK_ATTR, LINKVERDICT_RUN},
    {L"zedra://FILTERED/", SLINK_FILTERED, LINKVERDICT_RUN},
    {L"zedra://FILTER_UNAPPLY", SLINK_FILTER_UNAPPLY, LINKVERDICT_RUN},
    {L"zedra://SEARCH_AS_FILTER_HIDE/", SLINK_SEARCH_AS_FILTER_HIDE, LINKVERDICT_RUN},
    {L"zedra://SEARCH_AS_FILTER:7,0/", SLINK_SEARCH_AS_FILTER, LINKVERDICT_RUN},
    {L"zedra://SEARCH_RESULTS_PAGE:200", SLINK_SEARCH_RESULTS_PAGE, LINKVERDICT_RUN},
    {L"zedra://SEARCH_TAG_ENTRY:5/", SLINK_SEARCH_TAG_ENTRY, LINKVERDICT_RUN},
    {L"zedra://FILTER_CHILD_NUM:1,2,0,0/", SLINK_FILTER_CHILD_NUM, LINKVERDICT_RUN},
    {L"zedra://FILTER_CHILD:1,2/", SLINK_FILTER_CHILD, LINKVERDICT_RUN},
    {L"zedra://FILTER_CHILD_PATTERN_SUB:1,2/", SLINK_FILTER_CHILD_PATTERN, LINKVERDICT_RUN},
    {L"zedra://FILTER_CHILD_PATTERN_MULTI:1,2/", SLINK_FILTER_CHILD_PATTERN_MULTI, LINKVERDICT_RUN},
    {L"zedra://FILTER_SIBLING_PATTERN_ADJACENT:1,2,3,4", SLINK_FILTER_SIBLING_PATTERN_ADJACENT, LINKVERDICT_RUN},
    {L"zedra://FILTER_ATTRIBUTE_PATTERN:1,2", SLINK_FILTER_ATTRIBUTE_PATTERN, LINKVERDICT_RUN},
    {L"zedra://FILTER/zcFilterRedundantWhitespace/", SLINK_FILTER_CLASS, LINKVERDICT_RUN},
    {L"zedra://STATS_EXTENDED:1", SLINK_STATS_EXTENDED, LINKVERDICT_RUN},
    {L"zedra://STATS:0/", SLINK_STATS, LINKVERDICT_RUN},
    {L"zedra://STATS/", SLINK_STATS, LINKVERDICT_RUN},
    {L"zedra://STATS_SAVE/", SLINK_STATS_SAVE, LINKVERDICT_RUN},
    // The statistics pages of a later version: each says so, none is the element page.
    {L"zedra://STATS_CHILDPARENT/", SLINK_STATS_PAGE, LINKVERDICT_RUN},
    {L"zedra://STATS_DOC_FONTS/", SLINK_STATS_PAGE, LINKVERDICT_RUN},
    {L"zedra://SHOW_DETAILS:5/", SLINK_STATS_PAGE, LINKVERDICT_RUN},
    {L"zedra://FILTERED_SHOW_CHILD_VALUES:5/", SLINK_STATS_PAGE, LINKVERDICT_RUN},
    {L"zedra://A:ab/", SLINK_A, LINKVERDICT_RUN},
    {L"zedra://UI_CMD:26116/?zt=a1b2c3d4e5f60718", SLINK_UI_CMD, LINKVERDICT_RUN},
    {L"zedra://DOC_CMD/6,1?zt=a1b2c3d4e5f60718", SLINK_DOC_CMD, LINKVERDICT_RUN},
    {L"zedra://COMMAND/layout/toggle_columns_mode?zt=a1b2c3d4e5f60718", SLINK_COMMAND_LAYOUT, LINKVERDICT_RUN},
    {L"UI_CMD:5?zt=a1b2c3d4e5f60718", SLINK_UI_CMD, LINKVERDICT_RUN},
    {L"zedra://sound1.mp3", SLINK_MEDIA, LINKVERDICT_RUN},
    {L"zedra://clip.MP3", SLINK_MEDIA, LINKVERDICT_RUN},
    {L"https://example.org/a?b=c", SLINK_EXTERNAL, LINKVERDICT_OPEN_EXTERNAL},
    {L"http://example.org", SLINK_EXTERNAL, LINKVERDICT_OPEN_EXTERNAL},
    {L"mailto:someone@example.org", SLINK_EXTERNAL, LINKVERDICT_OPEN_EXTERNAL},
    {L"page.html#sense2", SLINK_ANCHOR, LINKVERDICT_FOLLOW},
    {L"#e12", SLINK_ANCHOR, LINKVERDICT_FOLLOW},
    // The scheme decides before a "#": no file, script or absolute path reaches the view.
    {L"file:///etc/passwd#x", SLINK_FILE, LINKVERDICT_REFUSED},
    {L"FILE:///etc/passwd", SLINK_FILE, LINKVERDICT_REFUSED},
    {L"javascript:alert(1)//#", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"java\tscript:alert(1)#x", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"/etc/passwd#x", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"https://example.org/a#b", SLINK_EXTERNAL, LINKVERDICT_OPEN_EXTERNAL},
    // The program's own open links: only a web address is opened.
    {L"zedra://openlink:https://example.org/new", SLINK_OPENLINK, LINKVERDICT_OPEN_EXTERNAL},
    {L"zedra://openlink:www.example.org/x#y", SLINK_OPENLINK, LINKVERDICT_OPEN_EXTERNAL},
    {L"zedra://openlink:javascript:alert(1)", SLINK_OPENLINK, LINKVERDICT_REFUSED},
    {L"zedra://openlink:file:///etc/passwd#x", SLINK_OPENLINK, LINKVERDICT_REFUSED},
    {L"zedra://openlink:", SLINK_OPENLINK, LINKVERDICT_REFUSED},
    // Forged: privileged commands without the current page's token (entry text, old pages).
    {L"zedra://UI_CMD:26116/", SLINK_UI_CMD, LINKVERDICT_FORGED},
    {L"zedra://UI_CMD:26116/?zt=ffffffffffffffff", SLINK_UI_CMD, LINKVERDICT_FORGED},
    {L"zedra://UI_CMD:26116/?zt=", SLINK_UI_CMD, LINKVERDICT_FORGED},
    {L"zedra://LUA_CMD:function main() os.execute('x') end", SLINK_LUA_CMD, LINKVERDICT_FORGED},
    {L"zedra://LUA_CMD:x?zt=a1b2c3d4e5f60718", SLINK_LUA_CMD, LINKVERDICT_UNTRUSTED},
    {L"zedra://DOC_CMD/6,1", SLINK_DOC_CMD, LINKVERDICT_FORGED},
    {L"zedra://COMMAND/preview_area/ToggleDuplicateFinder", SLINK_COMMAND_PREVIEW_AREA, LINKVERDICT_FORGED},
    {L"UI_CMD:5", SLINK_UI_CMD, LINKVERDICT_FORGED},
    // Traversal: media names that leave the folder or only look like media.
    {L"zedra://x.mp3/../../../usr/bin/prog", SLINK_SWALLOW, LINKVERDICT_RUN},
    {L"zedra://evil.mp3.desktop", SLINK_SWALLOW, LINKVERDICT_RUN},
    {L"/usr/bin/xterm", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"file:///etc/passwd", SLINK_FILE, LINKVERDICT_REFUSED},
    // Unknown schemes and bad addresses: refused, never handed to a shell.
    {L"smb://server/share/run.exe", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"javascript:alert(1)", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"vnd.custom:launch", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"http://", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"http://-oProxyCommand=x", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"https://example.org/a b", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"https://example.org/\"onmouseover", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"mailto:nobody", SLINK_EXTERNAL, LINKVERDICT_REFUSED},
    {L"zedra://FILTEREDX", SLINK_SWALLOW, LINKVERDICT_RUN},
    {L"zedra://NO_SUCH_COMMAND:1", SLINK_SWALLOW, LINKVERDICT_RUN},
};

TEST(SectionLinks, TableOfLinksGivesCommandAndVerdict)
{
    for (const LinkCase& c : kCases) {
        const zsSectionLink link = zParseSectionLink(c.sLink);
        const std::string name(c.sLink, c.sLink + std::wcslen(c.sLink));
        EXPECT_EQ(link.eCommand, c.eCommand) << name;
        EXPECT_EQ(zCheckSectionLink(link, kTokens, false), c.eVerdict) << name;
    }
}

TEST(SectionLinks, LuaRunsOnlyForTrustedDocumentsWithToken)
{
    const zsSectionLink withToken = zParseSectionLink(L"zedra://LUA_CMD:x?zt=a1b2c3d4e5f60718");
    EXPECT_EQ(zCheckSectionLink(withToken, kTokens, true), LINKVERDICT_RUN);
    const zsSectionLink without = zParseSectionLink(L"zedra://LUA_CMD:x");
    EXPECT_EQ(zCheckSectionLink(without, kTokens, true), LINKVERDICT_FORGED);
    // A page with no token issued accepts no privileged link, not even one with an empty token.
    EXPECT_EQ(zCheckSectionLink(zParseSectionLink(L"UI_CMD:5?zt="), {""}, true), LINKVERDICT_FORGED);
}

TEST(SectionLinks, EveryWordIsReachableInTableOrder)
{
    // A word that begins with an earlier word of the same match kind could never be recognised.
    const auto& table = zSectionLinkTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // An argument after the word, so that a word ending in "/" keeps it.
        const std::wstring tail = table[i].eMatch == LINKMATCH_WHOLE ? L"" : L"1";
        const zsSectionLink link = zParseSectionLink(std::wstring(L"zedra://") + table[i].sWord + tail);
        EXPECT_EQ(link.eCommand, table[i].eCommand) << i;
    }
}

TEST(SectionLinks, CopyStripsSchemeTokenAndOneSlash)
{
    const zsSectionLink link = zParseSectionLink(L"zedra://ELEMENT:12//?zt=abc");
    EXPECT_TRUE(link.bScheme);
    EXPECT_EQ(link.sToken, L"abc");
    EXPECT_EQ(link.sCopy, L"ELEMENT:12/");
    EXPECT_EQ(zLinkID(zLinkAfterFirst(link.sCopy, L':')), 12u);
    // A "?zt=" whose tail is no token stays part of the link.
    const zsSectionLink odd = zParseSectionLink(L"zedra://A:x?zt=a b");
    EXPECT_TRUE(odd.sToken.empty());
    EXPECT_EQ(odd.sCopy, L"A:x?zt=a b");
}

TEST(SectionLinks, Readers)
{
    EXPECT_EQ(zLinkID(L"12-34"), 12u);
    EXPECT_EQ(zLinkID(L"x"), 0u);
    EXPECT_EQ(zLinkDec(L"-7,3"), -7);
    EXPECT_EQ(zLinkDec(L"abc"), 0);
    EXPECT_EQ(zLinkDec(L"99999999999999"), 2147483647);
    EXPECT_EQ(zLinkTokens(L"1,,2,").size(), 2u);
    EXPECT_EQ(zLinkAfterFirst(L"abc", L':'), L"");
    EXPECT_EQ(zLinkBeforeFirst(L"abc", L':'), L"abc");
    const zsEntryNodeArg a = zLinkEntryNodeArg(L"10.20,30");
    EXPECT_EQ(a.nEntry, 10u);
    EXPECT_EQ(a.nNode, 20u);
    EXPECT_EQ(a.nThird, 30u);
    const zsEntryNodeArg b = zLinkEntryNodeArg(L"10");
    EXPECT_EQ(b.nEntry, 10u);
    EXPECT_EQ(b.nNode, 0u);
    const zsElementOrderArg o = zLinkElementOrderArg(L"3-5,7");
    EXPECT_EQ(o.nParent, 3u);
    EXPECT_EQ(o.nAfter, 5u);
    EXPECT_EQ(o.nMove, 7u);
    EXPECT_EQ(o.nEntry + o.nNode, 0u) << "an older link names no node";
    const zsElementOrderArg at = zLinkElementOrderArg(L"3-5,7,12.34/");
    EXPECT_EQ(at.nMove, 7u);
    EXPECT_EQ(at.nEntry, 12u);
    EXPECT_EQ(at.nNode, 34u);
}

TEST(SectionLinks, MediaStaysInsideTheSoundFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("zd_media_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sounds" / "sub");
    fs::create_directories(root / "outside");
    std::ofstream(root / "sounds" / "a.mp3") << "x";
    std::ofstream(root / "outside" / "b.mp3") << "x";
    fs::create_symlink(root / "outside" / "b.mp3", root / "sounds" / "link.mp3");
    const std::wstring folder = (root / "sounds").wstring();

    EXPECT_EQ(zResolveMediaLink(L"a.mp3", folder), (root / "sounds" / "a.mp3").wstring());
    EXPECT_EQ(zResolveMediaLink(L"sub/../a.MP3", folder), (root / "sounds" / "a.MP3").wstring());
    EXPECT_EQ(zResolveMediaLink(L"a.mp3", folder + L"/"), (root / "sounds" / "a.mp3").wstring());
    EXPECT_EQ(zResolveMediaLink(L"../outside/b.mp3", folder), L"");
    EXPECT_EQ(zResolveMediaLink(L"link.mp3", folder), L"");  // a symbolic link out of the folder
    EXPECT_EQ(zResolveMediaLink(L"/etc/x.mp3", folder), L"");
    EXPECT_EQ(zResolveMediaLink(L"x.mp3/../../../usr/bin/prog", folder), L"");
    EXPECT_EQ(zResolveMediaLink(L"evil.mp3.desktop", folder), L"");
    EXPECT_EQ(zResolveMediaLink(L"a.mp3", L""), L"");
    EXPECT_EQ(zResolveMediaLink(L".mp3", folder), L"");
    fs::remove_all(root);
}
} // namespace

TEST(SectionLinks, ProgramMadeLinksNeedNoPageTokenButKeepTheOtherRules)
{
    struct Case {
        const wchar_t* sLink;
        bool bTrusted;
        zeLinkVerdict eVerdict;
    };
    const Case cases[] = {
        {L"zedra://DOC_CMD/6,1", false, LINKVERDICT_RUN},
        {L"UI_CMD:5", false, LINKVERDICT_RUN},
        {L"zedra://FILTER_ELEMENT:7/", false, LINKVERDICT_RUN},
        // A program-made Lua link still runs only for a trusted document.
        {L"zedra://LUA_CMD:x", false, LINKVERDICT_UNTRUSTED},
        {L"zedra://LUA_CMD:x", true, LINKVERDICT_RUN},
        // What no page may open, the program's own path does not open either.
        {L"file:///etc/passwd", true, LINKVERDICT_REFUSED},
        {L"javascript:alert(1)", true, LINKVERDICT_REFUSED},
    };
    for (const Case& c : cases) {
        const std::string name(c.sLink, c.sLink + std::wcslen(c.sLink));
        const zsSectionLink link = zParseSectionLink(c.sLink);
        EXPECT_EQ(zCheckSectionLink(link, {}, c.bTrusted, true), c.eVerdict) << name;
        // The same link from a page without a token is not made privileged by the new path.
        if (link.bPrivileged)
            EXPECT_EQ(zCheckSectionLink(link, {}, c.bTrusted, false), LINKVERDICT_FORGED) << name;
    }
}
