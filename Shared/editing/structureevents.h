#pragma once
// Events of structure changes that the structure editor raises and the main frame answers,
// defined below both so that neither includes the other.
#include "quendle/runtime/event.h"

/// The document's special fields changed (sender: the changer): the main toolbar is rebuilt.
extern zcEvent Evt_SpecialFieldsChanged;
