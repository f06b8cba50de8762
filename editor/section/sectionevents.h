#pragma once
// The process-wide events of the section windows.
#include "quendle/runtime/event.h"

/// A section window's selected node changed: triggered with (the section window, the new node)
/// when the selection asks to notify; the main frame listens.
extern zcEventReemit Evt_CLang_SelectedNodeChanged;
/// The linked view's mode changed (triggered by the frame's linked-view command and by the
/// command controller); every section window listens.
extern zcEvent Evt_LinkedViewModeChanged;
