/*
 * Turns failed checks into a log line and, when a handler is installed, a call to it on the
 * asserting thread. Both assertion functions end in Report, which holds a shared lock from before
 * it reads the handler pointer until the call returns. Registering and unregistering change the
 * pointer first and then take that lock exclusively, so they return after running reports are
 * over; inside a handler they do not wait.
 */
#include "quendle/base/assert.h"

#include "quendle/base/log.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

std::atomic<zcAssertHandler*> g_pHandler{nullptr};
std::atomic<bool> g_bReporting{false};
// Held shared while a handler runs, so that unregistering waits for running reports.
std::shared_mutex& HandlerLifetime()
{
    // Allocated and not deleted, so reports made during static destruction still find a live
    // mutex.
    static std::shared_mutex* s_mutex = new std::shared_mutex;
    return *s_mutex;
}
thread_local bool t_bInReport = false;

void Report(const char* file, int line, const std::string& message, const wchar_t* guidText)
{
    if (!file)
        file = "";
    moLog("ASSERT: %s (%s:%d)", message.c_str(), file, line);
    // Tested before locking: a nested report on this thread would otherwise lock a mutex it
    // already holds.
    if (t_bInReport || g_bReporting.load()) {
        moLog("ASSERT: raised while reporting an assertion; not reported again");
        return;
    }
    std::shared_lock<std::shared_mutex> lifetime(HandlerLifetime());
    zcAssertHandler* handler = g_pHandler.load();
    if (!handler) {
        std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", message.c_str(), file, line);
        return;
    }
    t_bInReport = true;
    try {
        handler->OnAssert(file, line, message.c_str(), guidText);
    } catch (...) {
        moLogError("the assertion handler failed");
    }
    t_bInReport = false;
}

} // namespace

void zcErrorHandlers::RegisterAssertHandler(zcAssertHandler* handler)
{
    g_pHandler.store(handler);
    // The reporting thread holds the shared lock, so waiting for it from inside a handler would
    // deadlock.
    if (!t_bInReport) {
        std::unique_lock<std::shared_mutex> wait(HandlerLifetime());
    }
}

void zcErrorHandlers::UnregisterAssertHandler(zcAssertHandler* handler)
{
    zcAssertHandler* expected = handler;
    // Swaps only if this handler is still installed; a successor stays in place.
    g_pHandler.compare_exchange_strong(expected, nullptr);
    if (!t_bInReport) {
        std::unique_lock<std::shared_mutex> wait(HandlerLifetime());
    }
}

zcAssertHandler* zcErrorHandlers::GetAssertHandler()
{
    return g_pHandler.load();
}

void zcErrorHandlers::SetReportingAssertion(bool reporting)
{
    g_bReporting.store(reporting);
}

bool zcErrorHandlers::IsReportingAssertion()
{
    return g_bReporting.load();
}

void zAssert(const char* file, int line, const char* expr, const wchar_t* guidText)
{
    Report(file, line, expr ? expr : "", guidText);
}

bool zSoftAssert(bool cond, const char* file, int line, const char* expr, const char* message,
                 const wchar_t* guidText)
{
    if (cond)
        return false;
    std::string text = "[Soft] ";
    // A null or empty message falls back to the expression text, as in "[Soft] p".
    text += (message && *message) ? message : (expr ? expr : "");
    Report(file, line, text, guidText);
    return true;
}

bool zcDev::IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // 10 is the length of "TracerPid:"; strtol skips the whitespace after it, and 0 means no
        // tracer.
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

void zcDev::DebugBreak()
{
    if (IsDebuggerAttached())
        std::raise(SIGTRAP);
    else
        moLog("DebugBreak: no debugger attached");
}
