#pragma once
// The window side of the controllers: the busy indicator shown while a document's deletion waits
// for its readers, and the text-input prompt.

/// Installs both; the program calls it once at start-up, before the controller is created.
void zInstallControllerWindows();
