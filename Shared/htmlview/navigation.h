#pragma once
// What a web view does with a navigation it did not start itself. Content views (previews,
// results, reports, the popup) show only their own page: every other address is vetoed, web
// addresses open in the desktop's browser instead, "mailto:" links (by their scheme only) in the
// desktop's mailer. Views made as browser windows may also follow http and https links inside.
// Program links ("zedra:") go to the view's owner first and are never followed.
#include <string>

enum zeNavigation
{
    zNAV_ALLOW = 0,          ///< let the view load it
    zNAV_VETO = 1,           ///< stop it; nothing else happens
    zNAV_OPEN_BROWSER = 2,   ///< stop it and open the address in the desktop's browser
    zNAV_OPEN_MAILER = 3,    ///< stop it and hand the mail address to the desktop's mailer
    zNAV_ASK_OWNER = 4,      ///< not decided yet: the owner's link callback comes next
};

/// The scheme of a URL, lower-cased ("" when the text has none: a relative reference). Control
/// characters and blanks are skipped while reading it, as browsers do.
std::wstring zURLScheme(const std::wstring& url);

/// True when the URL's scheme is the program's own ("zedra", any case).
bool zIsProgramLink(const std::wstring& url);

/// True when `url` is the view's own page (the address it was last given, with or without a
/// fragment) or the empty page "about:blank".
bool zIsOwnPageURL(const std::wstring& url, const std::wstring& ownPage);

/// The decision for a navigation to `url` of a view showing `ownPage`, before the owner's link
/// callback: own pages load; a link the user followed (`byUser`) goes to the mailer when it is a
/// mail link, else to the owner. Navigations the page starts by itself (scripts, frames) reach the
/// owner only when they are program links; all others are refused and open nothing.
/// A browser window (`browserWindow`) browses: http and https addresses load in it, whoever
/// started them (links, redirects, the address completed with its "/"), and its remote pages
/// reach no program link.
zeNavigation zDecideNavigationBeforeCallback(const std::wstring& url, const std::wstring& ownPage, bool byUser,
                                             bool browserWindow = false);

/// The decision for a page's request to open `url` in a new window (window.open, target links):
/// a browser window loads http and https addresses itself; elsewhere a link the user clicked
/// (`byUser`) is followed as a link, and everything a page asks for by itself is refused.
zeNavigation zDecideNewWindow(const std::wstring& url, bool byUser, bool browserWindow);

/// The decision for a link the owner did not handle: http and https open in the desktop's browser
/// (or, in a browser window, load in the view); every other scheme (program links, files, data,
/// script, ...) is vetoed.
zeNavigation zDecideUnhandledNavigation(const std::wstring& url, bool browserWindow);
