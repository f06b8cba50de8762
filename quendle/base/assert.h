#pragma once
// Assertions that report and return: a failed check goes to the registered assertion handler
// (or, without one, to the log and standard error) and the caller continues on its failure path.
//
//   ZASSERT(p);                                   // hard: reports the expression text
//   if (ZSOFTASSERT(p, "no parent")) return;      // soft: true when the condition FAILED
//
// The handler runs on the asserting thread. An assertion raised while that thread is already
// reporting one, or while the process-wide reporting flag is set, is only logged.

/// The program's assertion report. `message` is the failed expression for a hard assertion and
/// "[Soft] " followed by the message for a soft one; `guidText` may be null.
class zcAssertHandler
{
public:
    virtual ~zcAssertHandler() = default;
    virtual void OnAssert(const char* file, int line, const char* message, const wchar_t* guidText) = 0;
};

/// The registry of the process's assertion handler (one at a time).
class zcErrorHandlers
{
public:
    /// Installs the handler (replacing any earlier one); null removes it. The handler is not
    /// owned. Waits until a report that is running on another thread has finished.
    static void RegisterAssertHandler(zcAssertHandler* handler);
    /// Removes the handler when it is the installed one.
    static void UnregisterAssertHandler(zcAssertHandler* handler);
    static zcAssertHandler* GetAssertHandler();
    /// Process-wide "reporting an assertion" flag; while set, assertions are only logged.
    static void SetReportingAssertion(bool reporting);
    static bool IsReportingAssertion();
};

/// Reports a failed hard assertion and returns.
void zAssert(const char* file, int line, const char* expr, const wchar_t* guidText = nullptr);
/// Reports `message` when `cond` is false. Returns true when the condition FAILED.
bool zSoftAssert(bool cond, const char* file, int line, const char* expr, const char* message,
                 const wchar_t* guidText = nullptr);

/// True when the expression failed (after reporting it).
#define ZASSERT(expr) ((expr) ? false : (zAssert(__FILE__, __LINE__, #expr), true))
/// True when the expression failed (after reporting "[Soft] " + msg).
#define ZSOFTASSERT(expr, msg) zSoftAssert(static_cast<bool>(expr), __FILE__, __LINE__, #expr, (msg))

/// Developer helpers.
class zcDev
{
public:
    /// Stops in the debugger when one is attached; otherwise logs and returns.
    static void DebugBreak();
    /// True when a debugger (a tracer) is attached to the process.
    static bool IsDebuggerAttached();
};
