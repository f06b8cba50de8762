// Command links of preview pages, element ids, quick links and the widget tree.
#include "Shared/htmlview/widgets.h"
#include "quendle/text/hex.h"
#include "editor/preview/calllinks.h"
#include "editor/preview/previewids.h"
#include "editor/preview/quicklinks.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

/// A command link carrying `text` (as the program's hex command links do).
std::string HexLink(const std::wstring& text)
{
    const std::string utf8 = zToUTF8(text);
    // Same outer form as a link from MakeLink, but with a payload the test chooses, so wrong
    // tokens and wrong call lists can be tried without going through the allow-list.
    return "zedra://COMMANDS_HEX/" + zBinToHexU(utf8.data(), utf8.size());
}
std::wstring W(const std::string& s)
{
    return zFromUTF8(s);
}

// A link passes when its payload starts with the page's token and each call in it was written by
// MakeLink. The print link made first puts one call on the list; the table then varies one thing
// at a time.
TEST(PageCallLinks, OnlyTheCallsThePageWroteWithItsTokenPass)
{
    zcPageCallLinks links;
    const std::string link = links.MakeLink("preview_area", "print");
    std::vector<zsPageCallLink> calls;
    ASSERT_EQ(links.Check(W(link), calls), zCALLLINK_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sInterface, "preview_area");
    EXPECT_EQ(calls[0].sMethod, "print");

    const std::string token = links.GetToken();
    // A call's first field must be present and empty: "token;,preview_area,print" is the good
    // form, while leaving the field out or filling it is malformed. The allow-list holds interface
    // and method together, so "section,print" fails although print is known for preview_area. "4G"
    // has a character that is no hex digit and "414" an odd number of digits.
    struct Case
    {
        std::wstring url;
        zeCallLinkCheck expected;
    } cases[] = {
        {L"zedra://COMMAND/preview_area/print", zCALLLINK_BAD_TOKEN},
        {W(HexLink(L",140737488355328,ICallMethod,print")), zCALLLINK_BAD_TOKEN},
        {W(HexLink(L";preview_area,print")), zCALLLINK_BAD_TOKEN},
        {W(HexLink(L"0123456789abcdef0123456789abcdef;preview_area,print")), zCALLLINK_BAD_TOKEN},
        {W(HexLink(W(token + ";,preview_area,ShowDocumentInfo"))), zCALLLINK_NOT_ALLOWED},
        {W(HexLink(W(token + ";,section,print"))), zCALLLINK_NOT_ALLOWED},
        {W(HexLink(W(token + ";,preview_area,print;,controller,PostUICommand,26031"))),
         zCALLLINK_NOT_ALLOWED},
        {W(HexLink(W(token + ";preview_area,print"))), zCALLLINK_MALFORMED},
        {W(HexLink(W(token + ";call,preview_area,print"))), zCALLLINK_MALFORMED},
        {W(HexLink(W(token))), zCALLLINK_MALFORMED},
        {L"zedra://COMMANDS_HEX/4G", zCALLLINK_MALFORMED},
        {L"zedra://COMMANDS_HEX/414", zCALLLINK_MALFORMED},
        {L"zedra://L:12/", zCALLLINK_NOT_A_CALL},
        {L"https://example.org/", zCALLLINK_NOT_A_CALL},
    };
    for (const Case& c : cases) {
        std::vector<zsPageCallLink> out;
        EXPECT_EQ(links.Check(c.url, out), c.expected) << zToUTF8(c.url);
        // Matters for the row with print followed by PostUICommand: the first call is allowed, yet
        // none is handed out, so a caller cannot run half a list.
        EXPECT_TRUE(out.empty());
    }
}

TEST(PageCallLinks, ANewPageEndsTheLinksOfThePreviousOne)
{
    zcPageCallLinks links;
    const std::string old = links.MakeLink("preview_area", "print");
    const std::string oldToken = links.GetToken();
    links.NewPage();
    EXPECT_NE(links.GetToken(), oldToken);
    EXPECT_EQ(links.GetToken().size(), 32u);
    std::vector<zsPageCallLink> calls;
    // The old link was good until NewPage; the token alone makes it fail, since its call is
    // unchanged.
    EXPECT_EQ(links.Check(W(old), calls), zCALLLINK_BAD_TOKEN);
    // The same call written again on the new page passes with the new token.
    EXPECT_EQ(links.Check(W(links.MakeLink("preview_area", "print")), calls), zCALLLINK_OK);
}

TEST(PageCallLinks, SeveralCallsRunInOrderWithTheirArguments)
{
    zcPageCallLinks links;
    // Each item is an interface, a method and its arguments. Check must return them in this order,
    // because a later call may depend on what an earlier one did.
    const std::string link = links.MakeLink(
        {{"section", "NextSnapshot", {}}, {"section", "DiffOriginal", {}}, {"controller", "PostUICommand", {"26031"}}});
    std::vector<zsPageCallLink> calls;
    ASSERT_EQ(links.Check(W(link + "/"), calls), zCALLLINK_OK) << "a trailing slash is allowed";
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].sMethod, "NextSnapshot");
    EXPECT_EQ(calls[1].sMethod, "DiffOriginal");
    EXPECT_EQ(calls[2].sInterface, "controller");
    EXPECT_EQ(calls[2].aArgs, std::vector<std::string>{"26031"});
}

TEST(PreviewElementIDs, IdsAreUniqueBeyondTenThousandAndRestartPerPage)
{
    zcPreviewElementIDs ids;
    std::set<std::string> seen;
    // insert reports false in second for a repeated id, and the ASSERT stops at the first repeat.
    for (int i = 0; i < 30000; ++i)
        ASSERT_TRUE(seen.insert(ids.Make()).second) << "id repeated at " << i;
    EXPECT_EQ(ids.GetNumMade(), 30000u);
    // Restarting the count lets the page tests expect "el1" to "el9" on each page they build, so
    // ids of two pages must not be mixed.
    ids.NewPage();
    EXPECT_EQ(ids.Make(), "el1");
}

// The expected labels and targets are parallel lists: entry i of one belongs to entry i of the
// other.
struct QuickLinkCase
{
    const wchar_t* text;
    std::vector<std::wstring> labels, targets;
};

TEST(AlphabetQuicklinks, PairsAreSplitAtTheLastEqualsAndBadPairsSkipped)
{
    // A pair without a label ("=y") or without an equals sign ("c") is skipped and parsing goes
    // on, but an empty item ends the list: "A=a||B=b" keeps only A, and "|A=a" keeps nothing.
    // "k=v=w" splits at the last equals sign into "k=v" and "w".
    const QuickLinkCase cases[] = {
        {L"a = x | b=y", {L"a", L"b"}, {L"x", L"y"}},
        {L"a=x|=y|c", {L"a"}, {L"x"}},
        {L"k=v=w", {L"k=v"}, {L"w"}},
        {L"A=a||B=b", {L"A"}, {L"a"}},
        {L"|A=a", {}, {}},
        {L"", {}, {}},
    };
    for (const auto& c : cases) {
        const zsQuickLinks links = zParseAlphabetQuicklinks(c.text);
        EXPECT_EQ(links.aLabels, c.labels) << zToUTF8(c.text);
        EXPECT_EQ(links.aTargets, c.targets) << zToUTF8(c.text);
    }
}

TEST(AlphabetQuicklinks, TheBarFollowsTheWidth)
{
    // The third pair splits into label "C<" and target "c&", so it tests both escapes at once: the
    // label for HTML and the target for the link, as "%26".
    const zsQuickLinks links = zParseAlphabetQuicklinks(L"A=a|B=b|C<=c&");
    auto bar = [&](int width, bool two) {
        std::string out;
        zAppendAlphabetQuicklinksHTML(out, links, width, two);
        return out;
    };
    const std::string wide = bar(900, false);
    EXPECT_EQ(wide.rfind("<span style=\"font-size:0.7em\">[", 0), 0u);
    EXPECT_NE(wide.find("<a href=\"zedra://A:a/\"><font color=\"#000000\"> A </font></a>|"), std::string::npos);
    EXPECT_NE(wide.find("<a href=\"zedra://A:c%26/\"><font color=\"#000000\"> C&lt; </font></a>]</span>"),
              std::string::npos)
        << "escaped, and no bar after the last link";
    // Between the wide and the narrow forms the bar drops its spacing in steps: blanks at 900,
    // six-per-em spaces at 400, no spacer at 345, and at 300 no dividing bars either. With two
    // windows the width 400 already goes without a spacer.
    const std::string sixPerEm = bar(400, false);
    EXPECT_NE(sixPerEm.find("\xE2\x80\x86" "A" "\xE2\x80\x86</font></a>|"), std::string::npos);
    EXPECT_NE(bar(400, true).find(">A</font></a>|"), std::string::npos) << "two windows: no spacer";
    EXPECT_NE(bar(345, false).find(">A</font></a>|"), std::string::npos);
    const std::string narrow = bar(300, false);
    EXPECT_NE(narrow.find(">A</font></a><a"), std::string::npos) << "no spacer, no bar";
    EXPECT_EQ(narrow.find("|"), std::string::npos);
    std::string none;
    // A list that parses to nothing writes nothing, not even the surrounding span and brackets.
    zAppendAlphabetQuicklinksHTML(none, zParseAlphabetQuicklinks(L"|A=a"), 900, false);
    EXPECT_TRUE(none.empty());
}

// Counts into an int of the test by reference, because the widget itself belongs to the manager
// once it is added.
class CountingWidget : public zcWidget
{
public:
    explicit CountingWidget(int& n) : m_n(n) {}
    void RedrawWidget() override { ++m_n; }

private:
    int& m_n;
};

TEST(WidgetManager, OnlyMarkedWidgetsAreRedrawnAndResetDropsThePage)
{
    CHTMLWidgetManager manager;
    std::vector<std::string> scripts;
    manager.Init([&](const std::string& s) { scripts.push_back(s); });
    int a = 0, b = 0;
    // AddWidget takes ownership and returns a plain pointer for marking. It returns null for an id
    // already in use, and the pointers are not to be used after Reset.
    zcWidget* wa = manager.AddWidget(std::make_unique<CountingWidget>(a), "el1");
    zcWidget* wb = manager.AddWidget(std::make_unique<CountingWidget>(b), "el2");
    ASSERT_TRUE(wa && wb);
    EXPECT_EQ(manager.AddWidget(std::make_unique<CountingWidget>(a), "el1"), nullptr) << "one widget per id";
    EXPECT_FALSE(manager.GetRootWidget().TreeRequiresRedraw());
    wb->MarkForRedraw();
    EXPECT_TRUE(manager.GetRootWidget().TreeRequiresRedraw());
    EXPECT_EQ(manager.GetRootWidget().TreeRedraw(), 1u);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(manager.GetRootWidget().TreeRequiresRedraw()) << "the marks are cleared";

    manager.SetElementContent("el2", "<b>x</b>");
    // The id goes into a script as a quoted string, so one that contains a quote is refused and no
    // script is sent.
    manager.SetElementContent("bad id\"", "<b>x</b>");
    ASSERT_EQ(scripts.size(), 1u) << "an invalid id writes nothing";
    EXPECT_NE(scripts[0].find("\"el2\""), std::string::npos);

    manager.Reset();
    EXPECT_EQ(manager.GetNumWidgets(), 0u);
    EXPECT_EQ(manager.GetNumElementIDs(), 0u);
    EXPECT_EQ(manager.FindWidget("el1"), nullptr);
}
} // namespace

#include "editor/preview/toolbarsanitiser.h"

namespace
{
TEST(ToolbarSanitiser, OnlySimpleFormattingAndWebLinksSurvive)
{
    // Unwanted tags go but their text stays, except for script, style and comments, whose content
    // goes too. An anchor loses a link that is no web address yet remains as a plain anchor. A
    // kept address is escaped anew, so "&b" becomes "&amp;b", and a font colour survives as
    // "#ff0000" but not as "red;x:y".
    struct Case
    {
        const wchar_t* in;
        const char* out;
    } cases[] = {
        {L"<b>Bold</b> <i>it</i><br>", "<b>Bold</b> <i>it</i><br>"},
        {L"<a href=\"zedra://COMMANDS_HEX/41\">go</a>", "<a>go</a>"},
        {L"<a href='https://example.org/?a=1&b=2' onclick=\"x()\">web</a>",
         "<a href=\"https://example.org/?a=1&amp;b=2\">web</a>"},
        {L"<A HREF=javascript:alert(1)>js</A>", "<a>js</a>"},
        {L"<script>alert('x')</script>after", "after"},
        {L"<style>body{display:none}</style><span style=\"x\">s</span>", "<span>s</span>"},
        {L"<img src=x onerror=alert(1)><iframe src=y></iframe>text", "text"},
        {L"<font color=\"#ff0000\" face=x>red</font><font color=\"red;x:y\">z</font>",
         "<font color=\"#ff0000\">red</font><font>z</font>"},
        {L"1 &lt; 2 & <!-- <b>hidden</b> -->", "1 &lt; 2 &amp; "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSanitiseToolbarHTML(c.in), c.out) << zToUTF8(c.in);
}
} // namespace
