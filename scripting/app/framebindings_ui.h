#pragma once
// The program's functions for scripts that wait for or ask about the user (zNoUserInteraction,
// zFakeIdleProcessMessageLoop). The main frame itself is the package's class CFrameWindow
// (decl/ui_frame.pkg).

/// Adds these functions to the binding run time.
void zAddFrameBindings();
