#pragma once
// A termination request from outside the program (SIGTERM, SIGINT), noted by a signal handler
// and acted on later by the GUI thread, which closes the windows the normal way.

/// Installs the handlers once; later calls do nothing.
void zInstallQuitSignalHandlers();

/// True once a termination signal has arrived.
bool zQuitSignalReceived();
