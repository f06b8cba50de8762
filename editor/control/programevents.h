#pragma once
// The program's document and view events that the command controller raises or answers. Each is a
// process-wide program event named after itself; handlers run inside Trigger on the GUI thread.
#include "quendle/runtime/event.h"

/// The document manager made an empty document (sender: the document manager; data: the document).
extern zcEvent Evt_CreateDoc;
/// The document manager is deleting a document whose content is already gone (sender: the document
/// manager; data: the document).
extern zcEvent Evt_DeleteDoc;
/// A preview option (format and view toggles, XML preview, zoom, document lock) changed: previews
/// refresh.
extern zcEvent Evt_PreviewOptionChanged;
/// The translation-equivalent linked view was switched on or off (sender: the controller).
extern zcEvent Evt_LinkedViewModeChanged;
