// The editor's own entries of the Tools menu, registered as tool plug-ins while the main frame is
// built and removed when it goes. GUI thread.
#pragma once
#include <string>

/// Registers the built-in tool plug-ins: "[Experimental] Xpressive importer" while the option
/// "/App" "Experimental" is on. A second call while they are registered does nothing.
void zRegisterToolPlugins();
/// Areas outside the shell add their tool rows through a registrar, added before the frame is
/// built (a static registration); zRegisterToolPlugins calls each registrar in the order added.
void zAddBuiltInToolRegistrar(void (*registrar)());
/// Registers one built-in tool row (for registrars); it goes with the others.
void zRegisterBuiltInTool(void (*proc)(), const std::wstring& name);
/// Unregisters them, last registered first.
void zUnregisterToolPlugins();
