#pragma once
// The program's own document, view and toolbar events, announced beside the main frame. Each is
// a process-wide program event named after itself.
#include "quendle/runtime/event.h"

/// The document manager made an empty document.
extern zcEvent Evt_CreateDoc;
/// The document manager is deleting a document.
extern zcEvent Evt_DeleteDoc;
/// The current data source is about to be destroyed.
extern zcEvent Evt_DeleteIO;
/// The section windows' tool panels must be laid out again.
extern zcEvent Evt_OptionsLayoutChanged;
/// A preview option (format and view toggles, zoom, document lock) changed: previews refresh.
extern zcEvent Evt_PreviewOptionChanged;
/// The document's special fields changed: the main toolbar is rebuilt.
extern zcEvent Evt_SpecialFieldsChanged;
/// The main toolbar's index-by choice changed (sender: the toolbar; data: the attribute or null).
extern zcEvent Evt_IndexBy;
