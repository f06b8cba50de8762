#pragma once
// The toolkit's own top windows (a desktop's file chooser or print dialog, which the framework
// does not list): found by title among the toolkit's top windows, its functions reached by name.
#include <string>

namespace zdgui
{
/// The toolkit's shown top window titled `title` (the last one listed); null if none, or when
/// the toolkit's functions are not loaded.
void* ShownToolkitWindow(const std::string& title);
} // namespace zdgui
