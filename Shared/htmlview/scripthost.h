#pragma once
// The contract between a page and the program in the web view. At document start the view
// injects a host object "wxWebKitHost": any method called on it (wxWebKitHost.OnDomPaste(),
// wxWebKitHost.OnDOMNodeDeleted(id), ...) posts one message to the view's script message handler
// with the method's name, its arguments as texts and a request number, and returns a promise. The
// program answers every request with a script that resolves the promise with a text (empty for
// callbacks without a result), so page scripts can wait for a result without blocking the program.
#include <string>
#include <vector>

/// The name of the script message handler the host object posts to.
extern const char* const zPAGE_HOST_HANDLER;

/// The script injected at document start that defines "wxWebKitHost", on the program's own pages
/// only (files and "about:"); a remote page gets no host object.
std::string zPageHostUserScript();

/// One call of a host method by the page.
struct zsPageCall
{
    std::wstring sName;
    std::vector<std::wstring> aArgs;
    long nRequest = 0;
};

/// Reads a message posted by the host object. False (and `call` unusable) for anything that is
/// not an object with a non-empty string "name", an array "args" of strings and a positive
/// integer "request".
bool zParsePageCall(const std::string& message, zsPageCall& call);

/// A new secret for one view's user-click reports: 32 random hexadecimal digits.
std::string zMakePageSecret();
/// The script injected at document start that reports each link the user really clicked (a trusted
/// click, never one a page script made) to the host's handler, before the engine asks whether to
/// follow it. The report carries `secret`, which the script holds in a closure: page scripts can
/// neither read it nor reach the functions the script took at document start (they could replace
/// the page's own ones only later), so they cannot make a report the program accepts.
std::string zUserLinkReportScript(const std::string& secret);
/// The link of a user-click report that carries `secret`, or "" when `message` is not one (a
/// report with another secret is a forgery).
std::wstring zParseUserLinkReport(const std::string& message, const std::string& secret);

/// The script injected at document start into every frame that takes window.open out of the web
/// engine's hands (the engine aborts the program on a page's request for a new window): the
/// page's window.open, fixed so no page script can put the engine's back, asks this view to load
/// the address instead (the view's navigation rules decide: content views refuse, browser windows
/// load web addresses) and returns null.
std::string zNewWindowGuardScript();

/// The script injected at document start that takes program links ("zedra:", any case) out of the
/// web engine's hands. The engine reads "zedra://WORD:N/" as a host and a port: it drops the link
/// when N is a port it blocks (0, 7, 25, 6000, 6665-6669, ...), rewrites N ("007" becomes 7) and
/// escapes blanks. A click on such a link (the user's or a page script's) that nothing in the page
/// cancelled is cancelled here and the link's text as the page wrote it is posted to the host's
/// handler instead. Links inside editable text stay places to edit.
std::string zProgramLinkScript();
/// The link of a program-link report: its text with what URL reading drops removed (blanks and
/// controls at either end, tabs and line breaks inside), nothing else changed; "" when `message` is
/// not such a report or the link is not a program link.
std::wstring zParseProgramLinkReport(const std::string& message);

/// The script that hands `answer` to the page's request `request`.
std::string zMakePageAnswerScript(long request, const std::wstring& answer);
