#pragma once
// Reports of failed assertions and crashes: the build name, the report address on the maker's
// report endpoint, and the assertion handler that sends or opens it. Nothing leaves the machine
// unless the user's consent setting allows it, and source paths are reduced to file names and
// the home folder to "~" in what is sent.
#include <functional>
#include <string>

#include "quendle/base/assert.h"

/// The program's name + major version + "N", then "[dev]" when running from the source tree and
/// "[monkeyruns:%d]" when the stress-test system is enabled and was started at least once.
std::string zGetProgramReportBuildName(const std::string& program, int majorVersion, bool runningFromSourceTree,
                                       bool stressTestsEnabled, int stressTestStarts);

/// The editor's form: "Zedra" or "zdReader"; the reader never names stress runs.
std::string zGetReportBuildName(bool reader, int majorVersion, bool runningFromSourceTree,
                                bool stressTestsEnabled, int stressTestStarts);

/// The fields of one report; texts are UTF-8 and not yet escaped.
struct zsReportFields
{
    std::string sApp;
    std::string sVersion;
    std::string sDate;       ///< ISO date and time joined by a space
    std::string sOS;
    std::string sBuildDate;  ///< build date and time joined by a space
    bool bAssert = true;     ///< false: a crash ("exception")
    std::string sGuid;
    std::string sAssert;     ///< "%s (%s:%d)" of an assertion; unused for a crash
    std::string sData;       ///< the open debug contexts
};

/// The report endpoint's address: host + "/app/report.php".
std::string zGetReportEndpoint();

/// endpoint + "?app=..&version=..&date=..&os=..&builddate=..&type=..&guid=.." and, for an
/// assertion, "&assert=..", then "&data=..", each value URL-escaped.
std::string zBuildReportURL(const std::string& endpoint, const zsReportFields& fields);

/// `text` with the user's home folder replaced by "~", so that user paths stay on the machine.
std::string zStripUserPaths(const std::string& text, const std::string& homeFolder);

/// What the assertion handler needs from the program; every member may be empty.
struct zsReportActions
{
    /// The user's consent to send reports; without it nothing is sent or opened.
    std::function<bool()> consent;
    /// Sends a soft report (GUI thread; shows a busy window while it waits).
    std::function<void(const std::string& url)> sendSoft;
    /// Opens the report page of a hard assertion or a crash in the browser.
    std::function<void(const std::string& url)> openInBrowser;
    /// Stress tests: running? and stop.
    std::function<bool()> stressTestsRunning;
    std::function<void()> stopStressTests;
    /// Runs the function later on the GUI thread; false when it cannot.
    std::function<bool(std::function<void()>)> postToGUI;
    /// True on the GUI thread.
    std::function<bool()> isGUIThread;
    /// Fills the report's identity fields (app, version, os, build date, date).
    std::function<zsReportFields()> identity;
};

/// The program's assertion handler. A soft assertion ("[Soft] ..." message) is sent in the
/// background, from the GUI thread (a report raised on another thread is queued there); a hard
/// one stops running stress tests and opens the report page. Nothing is sent or opened without
/// consent. The "reporting an assertion" flag of the application context is set while a report
/// runs; a soft report clears it when done.
class zcAssertHandlerApp : public zcAssertHandler
{
public:
    explicit zcAssertHandlerApp(zsReportActions actions);
    void OnAssert(const char* file, int line, const char* message, const wchar_t* guidText) override;
    /// The address the last report used ("" before any); kept for the log and tests.
    std::string GetLastURL() const { return m_sLastURL; }

private:
    zsReportActions m_Actions;
    std::string m_sLastURL;
};
