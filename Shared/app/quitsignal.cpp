/*
 * Turns SIGTERM and SIGINT into a flag that ordinary code polls. The handler only sets it, as
 * little else is allowed inside a signal handler, and nothing here clears it again.
 */
#include "Shared/app/quitsignal.h"

#include <atomic>
#include <csignal>

namespace {
volatile std::sig_atomic_t g_quitRequested = 0;

extern "C" void OnQuitSignal(int)
{
    g_quitRequested = 1;
}
} // namespace

void zInstallQuitSignalHandlers()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool zQuitSignalReceived()
{
    return g_quitRequested != 0;
}
