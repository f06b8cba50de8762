#include "Shared/app/quitsignal.h"

#include <gtest/gtest.h>

#include <csignal>

// SIGTERM must be turned into a request the GUI thread can act on, not kill the process.
TEST(QuitSignal, TerminationBecomesARequest)
{
    zInstallQuitSignalHandlers();
    zInstallQuitSignalHandlers(); // a second install changes nothing
    EXPECT_FALSE(zQuitSignalReceived());
    std::raise(SIGTERM);
    EXPECT_TRUE(zQuitSignalReceived());
}
