#pragma once
// The program's own document, view and toolbar events, announced beside the main frame. Each is
// a process-wide program event named after itself.
#include "Shared/editing/structureevents.h"
#include "editor/control/programevents.h"
#include "quendle/runtime/event.h"

/// The current data source is about to be destroyed.
extern zcEvent Evt_DeleteIO;
/// The section windows' tool panels must be laid out again.
extern zcEvent Evt_OptionsLayoutChanged;
/// The main toolbar's index-by choice changed (sender: the toolbar; data: the attribute or null).
extern zcEvent Evt_IndexBy;
