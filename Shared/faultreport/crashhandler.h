#pragma once
// The fatal-signal handler and the crash reports it leaves for the next start.
//
// Everything a report needs is prepared when the handler is installed: the report's path and its
// fixed text (the program's identity, the run's GUID, ...). On SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT the handler only writes that text and a few lines about the signal with write(2)
// (no allocation, no locks, no stdio, no other process), then restores the default action and
// raises the signal again, so that the process still ends by the signal it received. Only the
// first signal writes a report; a second thread that crashes meanwhile waits briefly for it.
//
// At the next start zPackCrashReports packs each report left in the crash folder into a ZIP
// archive of the "Pending" folder, from which the fault-report sender uploads it.
#include <string>
#include <vector>

/// Lines the handler adds to the prepared text:
///   "Signal: <number> (<name>)\n"
///   "Code: <si_code>\n"
///   "Address: 0x<hex>\n"           (a fault the kernel found: SIGSEGV, SIGBUS, SIGFPE, SIGILL)
///   "Time: YYYY-MM-DD HH:MM:SS UTC\n"
/// and writes "Fatal signal <number> (<name>); crash report written to <path>\n" to stderr.
/// False, installing nothing, when the path is empty or either text does not fit the handler's
/// fixed buffers (4 KiB for the path, 16 KiB for the text). A second call replaces the prepared
/// report. The handler runs on an alternate stack of the installing thread, so that a stack
/// overflow there is still reported.
bool zInstallCrashHandler(const std::wstring& reportPath, const std::string& fixedText);

/// Puts back the signal actions that were in place before zInstallCrashHandler.
void zRemoveCrashHandler();

/// Name of a crash report in the crash folder: "Crash_<guid>.txt" (characters other than
/// letters, digits, '-' and '_' dropped from the GUID text).
std::wstring zCrashReportFileName(const std::wstring& guidText);

/// Packs every non-empty "Crash_*.txt" report of crashFolder into a new archive of pendingFolder
/// (entry "<report name>", archive "<report name>.zip") and deletes the report; empty reports are
/// deleted unsent, links are left alone. A report that cannot be packed stays for a later start.
/// Returns the archives written.
std::vector<std::wstring> zPackCrashReports(const std::wstring& crashFolder, const std::wstring& pendingFolder);
