#pragma once
// The one run sequence of the program's script runners (Shared/editing/scriptruns.h gives the
// runners the hook). Around the script it:
//   - refuses a run that may change documents off the GUI thread (read-only runs may run there);
//   - sets and restores gCurrentNode/gCurrentEntry;
//   - opens the gate's record (scriptgate.h) and closes it; closing the outermost run announces
//     what the script changed;
//   - ends what the script left open: event suppressions and freezes, a prevented background
//     process, the no-user-interaction switch (a log line each);
//   - reports a failure: interactive runs through the failure reporter (the editor's message
//     box), unattended ones, and every run without a reporter, as a visible warning. The text is
//     the script's name and the error with its "file:line:".
// Window-free; the reporter is the program's.
#include <string>

#include "Shared/editing/scriptruns.h"

/// Runs `body` in the sequence; the body's zeLuaResult, zLUA_ERROR_RUNTIME when refused.
int zRunScriptSequence(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error);

/// Shows the failure text of an interactive run.
using zScriptFailureReporter = void (*)(const std::wstring& text);
void zSetScriptFailureReporter(zScriptFailureReporter reporter);

/// Installs the gate, this sequence (zSetScriptRunSequence), the caller of the events' Lua
/// handlers (each handler a read-only run) and the watch that keeps the application's context out
/// of freed subtrees; the program does it once at start.
void zInstallScriptRuns();
