// The editor's own entries of the Tools menu, registered as tool plug-ins while the main frame is
// built and removed when it goes. GUI thread.
#pragma once

/// Registers the built-in tool plug-ins: "[Experimental] Xpressive importer" while the option
/// "/App" "Experimental" is on, and in the editor "[Experimental] Cross-reference resolver". A second call while they are registered does nothing.
void zRegisterToolPlugins();
/// Unregisters them, last registered first.
void zUnregisterToolPlugins();
