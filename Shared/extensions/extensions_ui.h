#pragma once
// The extensions overview in the popup window.
#include "Shared/extensions/extensions.h"

class wxWindow;

/// Shows the overview page (zBuildExtensionsPage with `checkers`; null leaves the spell-checker
/// part out) in the popup titled "Extensions". GUI thread only.
void Tools_ShowExtensions(const zsSpellCheckerSummary* checkers, wxWindow* parent = nullptr);
