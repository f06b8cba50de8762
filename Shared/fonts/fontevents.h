#pragma once
// The program event that tells windows to apply the interface fonts again.
#include "quendle/runtime/event.h"

/// Triggered with no data after the interface fonts changed (options dialog, font-size command,
/// the attributes-window colour switch).
extern zcEvent Evt_OptionsFontsChanged;
