#pragma once
// The report of a window-check program: one "PASS: <step>" or "FAIL: <step>" line per check on
// standard error, which the check's script reads, and the count of failures for the exit status.
#include <string>

namespace zdgui
{
/// Prints "PASS: <step>" when `ok`, else "FAIL: <step>" and counts a failure; returns `ok`, so
/// a step can stop when a check it depends on failed.
bool Check(bool ok, const std::string& step);

/// The failures counted so far.
int Failures();

/// Prints "<n> failure(s)" and returns the exit status: 0 when no check failed, else 1.
int ReportFailures();

/// The environment variable `name`, empty when it is not set.
std::string Env(const char* name);
} // namespace zdgui
