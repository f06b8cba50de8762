#pragma once
// The editor's main window for scripts: the methods of the frame object (`zGetFrame():Save()`,
// `OpenDocument`, `SaveAs`, ...) and the global functions that wait for or ask about the user.

/// Adds the frame's methods and global functions to the binding run time, and makes the
/// application's main frame the frame object's target.
void zAddFrameBindings();
