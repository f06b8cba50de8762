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

/// The script injected at document start that defines "wxWebKitHost".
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

/// The script injected at document start that reports each link the user really clicked (a trusted
/// click or key press, never one a page script made) to the host's handler, before the engine
/// asks whether to follow it.
std::string zUserLinkReportScript();
/// The link of a user-click report, or "" when `message` is not one.
std::wstring zParseUserLinkReport(const std::string& message);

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
