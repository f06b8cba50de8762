/*
 * Composes the address of an assertion report and passes it to the program's callbacks. OnAssert
 * gathers the identity fields, message and debug contexts, shortens the paths in them, and has
 * zBuildReportURL join everything into one URL. Only then does it ask for consent and choose the
 * route: soft reports go to sendSoft, hard ones to the browser. The work that must run on the GUI
 * thread is posted there when the call comes from another thread.
 */
#include "Shared/faultreport/reports.h"

#include <cstdlib>
#include <cstring>

#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

// For example "Zedra", 12, true, true, 3 gives "Zedra12N[dev][monkeyruns:3]"; with 0 starts the
// last part is left out.
std::string zGetProgramReportBuildName(const std::string& program, int majorVersion, bool runningFromSourceTree,
                                       bool stressTestsEnabled, int stressTestStarts)
{
    std::string name = program + std::to_string(majorVersion) + "N";
    if (runningFromSourceTree)
        name += "[dev]";
    if (stressTestsEnabled && stressTestStarts != 0)
        name += "[monkeyruns:" + std::to_string(stressTestStarts) + "]";
    return name;
}

std::string zGetReportBuildName(bool reader, int majorVersion, bool runningFromSourceTree,
                                bool stressTestsEnabled, int stressTestStarts)
{
    return zGetProgramReportBuildName(reader ? "zdReader" : "Zedra", majorVersion, runningFromSourceTree,
                                      !reader && stressTestsEnabled, stressTestStarts);
}

std::string zGetReportEndpoint()
{
    return "https://reports.brenlow.example/app/report.php";
}

std::string zBuildReportURL(const std::string& endpoint, const zsReportFields& f)
{
    std::string url = endpoint;
    url += "?app=" + zURLEscape8(f.sApp);
    url += "&version=" + zURLEscape8(f.sVersion);
    url += "&date=" + zURLEscape8(f.sDate);
    url += "&os=" + zURLEscape8(f.sOS);
    url += "&builddate=" + zURLEscape8(f.sBuildDate);
    url += f.bAssert ? "&type=assert" : "&type=exception";
    url += "&guid=" + zURLEscape8(f.sGuid);
    if (f.bAssert)
        url += "&assert=" + zURLEscape8(f.sAssert);
    url += "&data=" + zURLEscape8(f.sData);
    return url;
}

std::string zStripUserPaths(const std::string& text, const std::string& homeFolder)
{
    std::string home = homeFolder;
    // "/home/ann/" becomes "/home/ann", so that the character after a match is the separator the
    // test below looks for.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // An empty home or "/" would match almost anywhere, so the text is returned unchanged.
    if (home.size() <= 1)
        return text;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(home, pos);
        if (hit == std::string::npos)
            break;
        const size_t end = hit + home.size();
        // Only whole path components: "/home/ann" must not eat "/home/anna".
        if (end < text.size() && text[end] != '/' && text[end] != '\\') {
            // With home "/home/ann" and text "/home/anna/x", the nine matched characters are
            // copied as they are and the search goes on at the second "a" of "anna".
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        // "/home/ann/a.c" becomes "~/a.c": the text before the match is copied, the match
        // replaced, and the separator stays for the next round. A match at the very end of the
        // text is replaced too.
        out.append(text, pos, hit - pos);
        out += "~";
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

zcAssertHandlerApp::zcAssertHandlerApp(zsReportActions actions) : m_Actions(std::move(actions)) {}

void zcAssertHandlerApp::OnAssert(const char* file, int line, const char* message, const wchar_t* guidText)
{
    zApp()->SetReportingAssertion(true);
    const std::string msg = message ? message : "";
    // Searching backwards from position 0 tests the prefix only; "[Soft]" further inside a message
    // leaves the assertion hard.
    const bool soft = msg.rfind("[Soft]", 0) == 0;
    // Each callback is tested before its call, because calling an empty std::function throws.
    if (!soft && m_Actions.stressTestsRunning && m_Actions.stressTestsRunning() && m_Actions.stopStressTests)
        m_Actions.stopStressTests();

    // Only the source file's name goes out, never the build machine's folders.
    std::string fileName = file ? file : "";
    const size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string::npos)
        fileName.erase(0, slash + 1);

    // The identity comes first because it replaces the whole structure; the assertion's own fields
    // are set on top of it.
    zsReportFields f = m_Actions.identity ? m_Actions.identity() : zsReportFields{};
    f.bAssert = true;
    f.sGuid = guidText ? zToUTF8(guidText) : std::string();
    f.sAssert = msg + " (" + fileName + ":" + std::to_string(line) + ")";
    const char* home = std::getenv("HOME");
    f.sData = zStripUserPaths(zToUTF8(zDebugContextString()), home ? home : "");
    // The message may itself contain a path, so it is shortened like the debug contexts.
    f.sAssert = zStripUserPaths(f.sAssert, home ? home : "");
    const std::string url = zBuildReportURL(zGetReportEndpoint(), f);
    // Stored before the consent check, so GetLastURL also returns the address of a report that was
    // not sent.
    m_sLastURL = url;

    const bool consent = m_Actions.consent && m_Actions.consent();
    if (!consent) {
        moLog("Assertion report not sent (no consent)");
        if (soft)
            zApp()->SetReportingAssertion(false);
        return;
    }
    if (soft) {
        // Callback and URL are captured by value, since the function may run on the GUI thread
        // after OnAssert has returned. It clears the flag even when there is no sendSoft.
        auto send = [send = m_Actions.sendSoft, url] {
            if (send)
                send(url);
            zApp()->SetReportingAssertion(false);
        };
        const bool onGUI = !m_Actions.isGUIThread || m_Actions.isGUIThread();
        // Posting is tried only off the GUI thread. Once posted, the function clears the flag
        // itself; if posting is impossible, the flag is cleared here so that it does not stay set.
        if (onGUI || !m_Actions.postToGUI || !m_Actions.postToGUI(send)) {
            if (onGUI)
                send();
            else
                zApp()->SetReportingAssertion(false);  // no way to the GUI thread: not sent
        }
        return;
    }
    if (m_Actions.openInBrowser) {
        // A missing isGUIThread counts as being on the GUI thread, and without postToGUI the page
        // is opened from the calling thread.
        if (!m_Actions.isGUIThread || m_Actions.isGUIThread() || !m_Actions.postToGUI)
            m_Actions.openInBrowser(url);
        else
            m_Actions.postToGUI([open = m_Actions.openInBrowser, url] { open(url); });
    }
}
