#pragma once
// The report of a window-check program: one "PASS: <step>" or "FAIL: <step>" line per check on
// standard error, which the check's script reads, and the count of failures for the exit status.
#include <string>
#include <vector>

namespace zdgui
{
/// Prints "PASS: <step>" when `ok`, else "FAIL: <step>" and counts a failure; returns `ok`, so
/// a step can stop when a check it depends on failed.
bool Check(bool ok, const std::string& step);

/// The failures counted so far.
int Failures();

/// Prints "<n> failure(s)" and returns the exit status: 0 when no check failed, else 1.
int ReportFailures();

/// While one lives, a failing Check is kept here (its text in `m_aFailed`) instead of being
/// printed and counted: for a check of the helpers that make checks fail.
class CCatchFailures
{
public:
    CCatchFailures();
    ~CCatchFailures();
    CCatchFailures(const CCatchFailures&) = delete;
    CCatchFailures& operator=(const CCatchFailures&) = delete;
    std::vector<std::string> m_aFailed;

private:
    CCatchFailures* m_pOuter;
};

/// The environment variable `name`, empty when it is not set.
std::string Env(const char* name);
} // namespace zdgui
