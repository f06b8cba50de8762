#pragma once
// The extensions overview in the popup window.
#include <string>

#include "Shared/extensions/extensions.h"

class wxWindow;

/// Shows the overview page (zBuildExtensionsPage with `checkers`; null leaves the spell-checker
/// part out) in the popup titled "Extensions". GUI thread only.
void Tools_ShowExtensions(const zsSpellCheckerSummary* checkers, wxWindow* parent = nullptr);

/// Installs what zInstallExtensions finds in the user's extensions folder and reports the items
/// in an information box (nothing is shown when none was installed); a documents folder that
/// cannot be found is reported as a visible warning.
void Tools_InstallExtensions(const std::wstring& extensionsFolder, wxWindow* parent = nullptr);
