/*
 * Holds the one definition of the event that section windows share.
 */
#include "editor/section/sectionevents.h"

zcEventReemit Evt_CLang_SelectedNodeChanged(L"Evt_CLang_SelectedNodeChanged");
