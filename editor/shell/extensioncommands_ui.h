#pragma once
// The frame's spell-checking switch and extension commands (Tools ids 26204 to 26207), which the
// preview's configuration menu, its toolbar and the start page post. GUI thread only.
class wxWindow;

/// Inverts the spell-checking switch; when it becomes on and a document is open, loads that
/// document's checkers; then every section window with a document rebuilds its preview (and
/// with it the state of its toolbar).
void zToggleSpellchecking();
/// Installs the dictionaries placed in the user's extensions folder and reports them.
void zInstallExtensionsCommand(wxWindow* parent);
/// The overview of loaded and installed checkers and external tools.
void zShowExtensionsCommand(wxWindow* parent);
