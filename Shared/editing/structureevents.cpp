/*
 * Defines the single event object that the header declares for its users.
 */
#include "Shared/editing/structureevents.h"

zcEvent Evt_SpecialFieldsChanged(L"Evt_SpecialFieldsChanged", true);
