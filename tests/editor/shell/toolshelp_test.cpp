// Tools and Help menus without windows: tool plug-in items, the replace-as-you-type help page,
// the help window's place, the version-page address and which links may leave the program.
#include <gtest/gtest.h>

#include "Shared/options/appoptions.h"
#include "editor/shell/commandids.h"
#include "editor/shell/helplinks.h"
#include "editor/shell/toolsmenu.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/text/utf.h"

namespace
{

int g_nCalls = 0;
void CountCall() { ++g_nCalls; }
// Does the same as CountCall but is a separate function. Icons are stored by function, so a tool
// without an icon needs a function of its own.
void OtherCall() { ++g_nCalls; }

// Spreads the low 16 bits of n over the first two bytes, so numbers from 0 to 65535 give different
// GUIDs. For n = 300 the bytes are 0x2C and 0x01. The fixed last byte keeps Guid(0) from being all
// zeros.
zGUID Guid(int n)
{
    uint8_t bytes[16] = {};
    bytes[0] = (uint8_t)n;
    bytes[1] = (uint8_t)(n >> 8);
    bytes[15] = 0x5A;
    return zGUIDFromBytes(bytes);
}

TEST(ToolPluginItems, NumberedLabelsEscapedNamesAndAtMostEighty)
{
    zcPluginRegistry reg;
    // 85 plug-ins, less the one excluded below, leave 84 candidates, so the limit of 80 really
    // cuts the list.
    for (int i = 0; i < 85; ++i)
        ASSERT_TRUE(reg.RegisterToolPlugin(Guid(i), L"Tool " + std::to_wstring(i) + (i == 1 ? L" & more" : L""),
                                           L"-", CountCall));
    ASSERT_TRUE(reg.SetExcludeFromToolsMenu(Guid(2), true));
    const auto items = zBuildToolPluginItems(&reg);
    ASSERT_EQ(items.size(), 80u);
    EXPECT_EQ(items[0].sLabel, L"&1. Tool 0");
    // A single ampersand in a menu label marks the mnemonic, so the one in the plug-in's name is
    // doubled. The one before the number stays single to make the digit the key.
    EXPECT_EQ(items[1].sLabel, L"&2. Tool 1 && more");
    EXPECT_EQ(items[1].sHelp, L"Tool 1 && more");
    EXPECT_EQ(items[2].sLabel, L"&3. Tool 3");  // the excluded plug-in takes no place
    EXPECT_EQ(items[8].sLabel.substr(0, 4), L"&9. ");
    // The tenth item gets the digit 0. From the eleventh on there is no digit left and the label
    // is the bare name.
    EXPECT_EQ(items[9].sLabel.substr(0, 4), L"&0. ");
    // Index 10 shows "Tool 11" because the excluded Tool 2 moved each later plug-in up by one.
    EXPECT_EQ(items[10].sLabel, L"Tool 11");
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].nID, ID_TOOLS_PLUGIN_FIRST + (int)i);
    // Eighty consecutive IDs fill the reserved range exactly.
    EXPECT_EQ(items.back().nID, ID_TOOLS_PLUGIN_LAST);

    // A menu position names the plug-in its item shows.
    zGUID guid;
    // The lookup has to skip excluded plug-ins just as the item builder does, or a click would run
    // the wrong tool. Position 2 is therefore Guid(3).
    ASSERT_TRUE(zFindToolPluginAt(&reg, 2, guid));
    EXPECT_TRUE(zGUIDsEqual(guid, Guid(3)));
    // The item limit holds here too: position 80 is one past the last item, although more plug-ins
    // are registered.
    EXPECT_FALSE(zFindToolPluginAt(&reg, 80, guid));
    EXPECT_FALSE(zFindToolPluginAt(nullptr, 0, guid));
    EXPECT_TRUE(zBuildToolPluginItems(nullptr).empty());
}

// Each item carries the icon stored for its tool's function, the latest one stored; a tool
// without one, and a null function, have none.
TEST(ToolPluginItems, EachItemCarriesTheIconOfItsFunction)
{
    zcPluginRegistry reg;
    ASSERT_TRUE(reg.RegisterToolPlugin(Guid(1), L"With icon", L"-", CountCall));
    ASSERT_TRUE(reg.RegisterToolPlugin(Guid(2), L"Without", L"-", OtherCall));
    zSetToolIcon(CountCall, L"/data/Images/Menu/Old.png");
    // Storing a second path for the same function replaces the first.
    zSetToolIcon(CountCall, L"/data/Images/Menu/Tool.png");
    zSetToolIcon(nullptr, L"/data/Images/Menu/None.png");
    const auto items = zBuildToolPluginItems(&reg);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sIconPath, L"/data/Images/Menu/Tool.png");
    EXPECT_EQ(items[1].sIconPath, L"");
    EXPECT_EQ(zToolIconPath(nullptr), L"");
    EXPECT_EQ(g_mapToolIcons.count(nullptr), 0u);
    // The icon map is global and outlives the local registry, so the entry made here is taken out
    // again.
    g_mapToolIcons.erase(CountCall);
}

// A heading is written when a record's section differs from the one before, starting from an
// unnamed section. The sections "", "Quotes", "Quotes", "" therefore give two headings: one at the
// second record and one at the fourth.
TEST(RAYTHelpPage, HeadingRowsFollowSectionChanges)
{
    std::vector<SRAYTEntry> records(4);
    records[0] = {L"ae", L"\u00e6", L"", false, L""};
    records[1] = {L"<<", L"\u00ab", L"guillemet", false, L"Quotes"};
    records[2] = {L">>", L"\u00bb", L"", false, L"Quotes"};
    records[3] = {L"e'", L"\u00e9", L"", false, L""};
    const std::string html = zBuildRAYTHelpPage(L"Zedra", zRAYTHelpFontList(false), false, records);
    // The font list in this tag must be the one zRAYTHelpFontList(false) returns, since the page
    // is built with it.
    const std::string heading = "<font face=\"Arial,Times New Roman\"><b>";
    size_t headings = 0;
    for (size_t p = html.find(heading); p != std::string::npos; p = html.find(heading, p + 1))
        ++headings;
    EXPECT_EQ(headings, 2u);  // "Quotes", then "&nbsp;" for the unnamed section after it
    EXPECT_NE(html.find(heading + "Quotes</b>"), std::string::npos);
    EXPECT_NE(html.find(heading + "&nbsp;</b>"), std::string::npos);
    EXPECT_LT(html.find(">ae</font>"), html.find(heading));  // the leading unnamed record has no heading
    // The shortcuts are HTML-escaped; a raw "<<" would be read as markup.
    EXPECT_NE(html.find("&lt;&lt;"), std::string::npos);
    EXPECT_NE(html.find("<title>Zedra: Replace-as-you-type</title>"), std::string::npos);
    EXPECT_NE(html.find("right-clicking"), std::string::npos);
    // The same records with the third argument set to true give a page without the right-click
    // hint.
    EXPECT_EQ(zBuildRAYTHelpPage(L"Zedra", L"Arial", true, records).find("right-clicking"), std::string::npos);
    EXPECT_EQ(zRAYTHelpFontList(true), L"Arial Unicode MS,Arial,Times New Roman");
}

// The rows fit one rule: width and height are first raised to at least 200, then x = w/2 + 10, y =
// h/2 - 40, width = w/2 - 20 and height = h/2 + 20. For 1000x800 that gives 510, 360, 480 and 420,
// which ends 10 short of the right edge and 20 short of the bottom.
TEST(HelpWindow, PlacementInsideTheFrame)
{
    struct Case
    {
        int w, h, x, y, width, height;
    } cases[] = {
        {300, 150, 160, 60, 130, 120},  // the height is first raised to 200
        {1000, 800, 510, 360, 480, 420},
        {100, 100, 110, 60, 80, 120},
    };
    for (const Case& c : cases)
    {
        const zsWindowPlacement p = zHelpWindowPlacement(c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

// The scheme is compared without regard to case, but it is not enough alone: a web link needs two
// slashes and a host, a mail link needs an address. Paths, option-like texts and other schemes are
// refused.
TEST(HelpLinks, OnlyWebAndMailLinksLeaveTheProgram)
{
    struct Case
    {
        const wchar_t* url;
        bool allowed;
    } cases[] = {
        {L"https://zedra.example/faq.html", true},
        {L"http://zedra.example/", true},
        {L"HTTPS://zedra.example/", true},
        {L"mailto:support@zedra.example", true},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"zedra://COMMANDS_HEX/00", false},
        {L"/usr/bin/xterm", false},
        {L"-e", false},
        {L"https:relative", false},
        {L"https:///nohost", false},
        {L"mailto:", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zIsExternalLinkAllowed(c.url), c.allowed) << zToUTF8(c.url);
    // The opening function applies the same rule and reports the refusal. Only a refused link is
    // passed, so the test starts no other program.
    EXPECT_FALSE(zOpenExternalLink(L"file:///etc/passwd"));
}

TEST(HelpLinks, UserGuideNeedsAPathAndAFile)
{
    // The path is a global setting, so it is put back at the end. An empty path and a path to a
    // file that does not exist both have to fail.
    const std::wstring saved = g_sUserGuidePath;
    g_sUserGuidePath.clear();
    EXPECT_FALSE(zOpenUserGuide());
    g_sUserGuidePath = L"no/such/guide.pdf";
    EXPECT_FALSE(zOpenUserGuide());
    g_sUserGuidePath = saved;
}

}  // namespace
