#pragma once
// Process-wide ways to reach the main frame, and the placement helpers of dialogs that remember
// where they were. GUI thread only.
class CFrameWindow;
class wxConfigBase;
class wxWindow;

/// The main frame; null before it is constructed and after it is destroyed.
CFrameWindow* zGetFrame();

/// Queues the menu command `id` on the frame, to run from the event loop after the current
/// handler; dropped silently while there is no frame.
void zPostMenuCommand(int id);

/// Lets the program's events be handled for about `milliseconds` (one round per started 10 ms:
/// pending events, a 10 ms sleep, a safe yield and an idle event for the frame). Nothing for 0
/// or without a frame.
void zFakeIdleProcessMessageLoop(unsigned milliseconds);
/// Returns once no upload of a publishing package runs, handling the program's events meanwhile
/// (the upload's window keeps counting). Bounded by the upload's own transfer time-outs.
void zWaitForExistingExportToFinish();

/// A dialog's rectangle from "x", "y", "w", "h" at the store's current path, centred on
/// `reference` with the default size where nothing (or nothing usable) is stored, and kept on
/// the display. Defaults must be above zero.
void zReadWindowPosition(wxWindow* reference, wxConfigBase* config, int& x, int& y, int& width, int& height,
                         int defaultWidth, int defaultHeight);

/// Writes the window's position and size as "x", "y", "w", "h" at the store's current path; a
/// negative value is not written (the earlier one stays).
void zWriteWindowPosition(wxConfigBase* config, wxWindow* window);

