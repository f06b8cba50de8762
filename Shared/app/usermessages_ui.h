#pragma once
// How a program of the suite reaches its user: the application's message boxes and the boxes of
// visible warnings (moLogVisibleWarning), shared by the start-ups of every program.
//
// Contract:
// - zStartUserMessages passes the no-user-interaction switch to the core first (then visible
//   warnings are only logged and questions take their defaults), then installs the message-box
//   windows and the visible-warning boxes. Call once on the GUI thread, before the main window.
// - zStopUserMessages removes the visible-warning boxes (at exit).

/// Starts the user messages; `noUserInteraction` from the program's command line.
void zStartUserMessages(bool noUserInteraction);
/// Removes the visible-warning boxes and drops warnings still waiting for theirs.
void zStopUserMessages();
