#pragma once
// Visible warnings (moLogVisibleWarning) reaching the user of an interactive program.
//
// Contract:
// - zInstallVisibleWarningBoxes installs the log's visible-warning handler: every warning, from
//   any thread, is queued and shown on the GUI thread, once the event being handled is done, in
//   the application's message box as a warning with OK. Warnings that arrive before the box is
//   shown go into the same box, one per line, in order; a sentence already waiting there is not
//   added again. The box never opens over another message box: warnings that arrive
//   while one is up (their own box included) wait until it is closed and then show in the next
//   box (zAfterMessageBoxes).
// - In no-user-interaction mode the log keeps visible warnings quiet, so they are only logged;
//   a queued box whose program has become unattended since is dropped (its lines are in the log).
// - Without a message-box presenter (zSetMessageBoxPresenter) warnings are only logged.
// - zRemoveVisibleWarningBoxes removes the handler and drops what is queued.

/// Installs the handler; call once at start-up on the GUI thread, after the message-box presenter.
void zInstallVisibleWarningBoxes();
/// Removes the handler (at exit, or in tests).
void zRemoveVisibleWarningBoxes();
