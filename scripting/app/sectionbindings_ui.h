#pragma once
// The section windows for scripts: `zGetFrame():GetSelectedSectionWindow()` returns the selected
// section window as an object (or nil) whose methods act on that window while it exists. The
// object holds the window's section index, never its address; a call after the window has gone
// raises a Lua error.

/// Adds the frame method and the section object's methods to the binding run time.
void zAddSectionBindings();
