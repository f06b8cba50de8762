#pragma once
// The process-wide event of the section windows (the linked-view mode event is the
// controller's program event).
#include "quendle/runtime/event.h"

/// A section window's selected node changed: triggered with (the section window, the new node)
/// when the selection asks to notify; the main frame listens.
extern zcEventReemit Evt_CLang_SelectedNodeChanged;
