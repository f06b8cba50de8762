/*
 * Checks the rules that decide what happens to an address a view is asked to load: allow it,
 * refuse it, ask the owner, or hand it to the mailer or the browser. The first decision comes
 * before the owner is asked, a second one covers links the owner did not handle, and a third
 * covers requests for a new window. The answer depends on the scheme, on whether the user or the
 * page started the request, and on whether the view shows the program's content or is a browser
 * window.
 */
#include "Shared/htmlview/navigation.h"

#include <gtest/gtest.h>

#include "quendle/text/utf.h"

namespace
{
TEST(Navigation, SchemesAreReadAsBrowsersReadThem)
{
    // Leading blanks and tabs inside the scheme are dropped and the result is lower-cased, so
    // "java\tscript:" cannot pass as an unknown scheme. A scheme must start with a letter, and a
    // colon after a slash does not end one.
    const struct
    {
        const wchar_t* url;
        const wchar_t* scheme;
    } cases[] = {
        {L"https://x.org/", L"https"}, {L"HTTP://x.org/", L"http"}, {L"mailto:a@b.org", L"mailto"},
        {L"java\tscript:alert(1)", L"javascript"}, {L" file:///etc/passwd", L"file"}, {L"zedra://L5", L"zedra"},
        {L"page.html", L""}, {L"#e5", L""}, {L"/abs/path:x", L""}, {L"1http://x", L""}, {L"a+b-c.d:x", L"a+b-c.d"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zURLScheme(c.url), c.scheme) << c.url;
}

TEST(Navigation, OnlyTheOwnPageLoadsAndMailGoesToTheMailer)
{
    // Only this address, with or without a fragment, counts as the own page. "page.htmlx" begins
    // with the same text but is another file, so comparing the beginning alone would not be
    // enough.
    const std::wstring own = L"file:///run/user/1/zdPages-ab/page.html";
    const struct
    {
        const wchar_t* url;
        // The same address can give two answers: a page may not start the mailer or leave itself,
        // but its zedra links still reach the owner. "mailto:" counts only as the scheme, not in a
        // fragment or query.
        zeNavigation byUser, byPage;
    } cases[] = {
        {L"file:///run/user/1/zdPages-ab/page.html", zNAV_ALLOW, zNAV_ALLOW},
        {L"file:///run/user/1/zdPages-ab/page.html#e5", zNAV_ALLOW, zNAV_ALLOW},
        {L"about:blank", zNAV_ALLOW, zNAV_ALLOW},
        {L"file:///run/user/1/zdPages-ab/page.htmlx", zNAV_ASK_OWNER, zNAV_VETO},
        {L"file:///run/user/1/zdPages-ab/other.html", zNAV_ASK_OWNER, zNAV_VETO},
        {L"mailto:someone@example.org", zNAV_OPEN_MAILER, zNAV_VETO},
        {L"MAILTO:someone@example.org", zNAV_OPEN_MAILER, zNAV_VETO},
        {L"file:///home/u/x.desktop#mailto:", zNAV_ASK_OWNER, zNAV_VETO},
        {L"https://www.example.org/?q=mailto:x", zNAV_ASK_OWNER, zNAV_VETO},
        {L"zedra://openlink:www.example.org", zNAV_ASK_OWNER, zNAV_ASK_OWNER},
        {L"zedra://L5", zNAV_ASK_OWNER, zNAV_ASK_OWNER},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zDecideNavigationBeforeCallback(c.url, own, true), c.byUser) << c.url;
        EXPECT_EQ(zDecideNavigationBeforeCallback(c.url, own, false), c.byPage) << c.url;
    }
    // With an empty own address, no file may be taken for the own page.
    EXPECT_EQ(zDecideNavigationBeforeCallback(L"file:///x.html", L"", true), zNAV_ASK_OWNER) << "no own page yet";
}

TEST(Navigation, UnhandledLinksOpenOutsideOrAreRefused)
{
    const struct
    {
        const wchar_t* url;
        // In a content view, web addresses go to the external browser; in a browser window they
        // load in place. The other schemes are refused in both.
        zeNavigation content, browser;
    } cases[] = {
        {L"https://www.example.org/", zNAV_OPEN_BROWSER, zNAV_ALLOW},
        {L"http://www.example.org/", zNAV_OPEN_BROWSER, zNAV_ALLOW},
        {L"file:///etc/passwd", zNAV_VETO, zNAV_VETO},
        {L"zedra://L5", zNAV_VETO, zNAV_VETO},
        {L"javascript:alert(1)", zNAV_VETO, zNAV_VETO},
        {L"data:text/html,<p>x</p>", zNAV_VETO, zNAV_VETO},
        {L"ftp://example.org/", zNAV_VETO, zNAV_VETO},
        {L"relative.html", zNAV_VETO, zNAV_VETO},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zDecideUnhandledNavigation(c.url, false), c.content) << c.url;
        EXPECT_EQ(zDecideUnhandledNavigation(c.url, true), c.browser) << c.url;
    }
}
// A browser window browses: addresses load in it whoever started them (a redirect, the address
// completed with its "/"), and its remote pages reach no program link; content views are unchanged.
TEST(Navigation, BrowserWindowsBrowse)
{
    // Written without the final "/", so the first case below differs from it and must be allowed
    // for its scheme, not for being the own page.
    const std::wstring own = L"https://example.org";
    const struct
    {
        const wchar_t* url;
        // Program links are refused here even when the user clicks them, whereas a content view
        // passes them to its owner.
        zeNavigation byUser, byPage;
    } cases[] = {
        {L"https://example.org/", zNAV_ALLOW, zNAV_ALLOW},
        {L"https://www.example.org/moved", zNAV_ALLOW, zNAV_ALLOW},
        {L"http://example.org/page", zNAV_ALLOW, zNAV_ALLOW},
        {L"zedra://L5", zNAV_VETO, zNAV_VETO},
        {L"zedra://LUA_CMD:os.exit()", zNAV_VETO, zNAV_VETO},
        {L"file:///etc/passwd", zNAV_ASK_OWNER, zNAV_VETO},
        {L"mailto:a@example.org", zNAV_OPEN_MAILER, zNAV_VETO},
        {L"javascript:alert(1)", zNAV_ASK_OWNER, zNAV_VETO},
    };
    for (const auto& c : cases)
    {
        // The fourth argument marks a browser window; the earlier tests leave it out and get the
        // rules for content views.
        EXPECT_EQ(zDecideNavigationBeforeCallback(c.url, own, true, true), c.byUser) << zToUTF8(c.url);
        EXPECT_EQ(zDecideNavigationBeforeCallback(c.url, own, false, true), c.byPage) << zToUTF8(c.url);
    }
    EXPECT_EQ(zDecideNavigationBeforeCallback(L"https://example.org/", own, false, false), zNAV_VETO)
        << "a content view still shows only its own page";
}

TEST(Navigation, NewWindowRequests)
{
    // Stricter than ordinary navigation: a page in a content view can open no window, not even for
    // about:blank or a program link. A click by the user goes to the owner or the mailer. In a
    // browser window a page may open web addresses, but neither mail nor program links.
    const struct
    {
        const wchar_t* url;
        bool byUser, browser;
        zeNavigation expected;
    } cases[] = {
        {L"https://example.org/popup", false, false, zNAV_VETO},
        {L"https://example.org/popup", true, false, zNAV_ASK_OWNER},
        {L"https://example.org/popup", false, true, zNAV_ALLOW},
        {L"zedra://L:3/", false, false, zNAV_VETO},
        {L"zedra://L:3/", false, true, zNAV_VETO},
        {L"mailto:a@example.org", true, false, zNAV_OPEN_MAILER},
        {L"mailto:a@example.org", false, true, zNAV_VETO},
        {L"about:blank", false, false, zNAV_VETO},
        {L"javascript:alert(1)", true, true, zNAV_ASK_OWNER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDecideNewWindow(c.url, c.byUser, c.browser), c.expected)
            << zToUTF8(c.url) << " user " << c.byUser << " browser " << c.browser;
}

} // namespace
