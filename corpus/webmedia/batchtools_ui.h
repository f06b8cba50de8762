#pragma once
// The corpus program's two batch tools on its Tools menu: "Batch process files" and
// "Optimize PNGs", with their settings.

/// Adds the tools' settings, searches for their external programs and registers both tools
/// (once, at start-up, after the program's own tools).
void zRegisterBatchTools();

/// Runs the queue over a snapshot of the current corpus's files under a progress dialog with
/// Cancel; PNG-only for "Optimize PNGs". Refused while a batch runs.
void zDoBatchProcess(bool pngOnly);
