/*
 * Defines the four process-wide document and view events, each constructed under its own name.
 */
#include "editor/control/programevents.h"

zcEvent Evt_CreateDoc(L"Evt_CreateDoc", true);
zcEvent Evt_DeleteDoc(L"Evt_DeleteDoc", true);
zcEvent Evt_PreviewOptionChanged(L"Evt_PreviewOptionChanged", true);
zcEvent Evt_LinkedViewModeChanged(L"Evt_LinkedViewModeChanged", true);
