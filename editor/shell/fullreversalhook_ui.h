#pragma once
// How the frame reaches the full-reversal dialog, which lives above it (editor/compare): that
// area registers its runner when the program loads it. Without it Dictionary > Full reversal says
// it is not available. GUI thread only.
class wxWindow;
class zcLanguage;

/// The counts the frame reports after a run.
struct zsFullReversalCounts
{
    int nCreated = 0;
    int nAdded = 0;
    int nSkipped = 0;  ///< already present, no free field, or check-out refused
    bool bCancelled = false;
};

struct zsFullReversalHooks
{
    /// Shows the options dialog for `source` and, on OK, runs the reversal. False when the user
    /// cancelled the dialog (nothing changed).
    bool (*pfnRun)(wxWindow* parent, zcLanguage* source, zsFullReversalCounts& counts) = nullptr;
};

void zSetFullReversalHooks(const zsFullReversalHooks& hooks);
const zsFullReversalHooks& zGetFullReversalHooks();
