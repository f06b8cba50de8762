/*
 * Defines the process-wide events, each constructed with its own name.
 */
#include "editor/shell/frameevents.h"

zcEvent Evt_DeleteIO(L"Evt_DeleteIO", true);
zcEvent Evt_OptionsLayoutChanged(L"Evt_OptionsLayoutChanged", true);
zcEvent Evt_IndexBy(L"Evt_IndexBy", true);
