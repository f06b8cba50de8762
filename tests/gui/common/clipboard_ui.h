#pragma once
// The clipboard as another program reads it, for checks of what a command put there.
#include <string>

namespace zdgui
{
/// Runs "xclip -o -selection clipboard" beside the event loop (which serves the clipboard this
/// program owns), its output written to the file `keepAt` (replaced; the check's driver may read
/// it too), and returns those bytes; "<xclip did not start>" when it could not be started. Waits
/// about 20 s at most for xclip to end.
std::string ClipboardByXclip(const std::string& keepAt);
} // namespace zdgui
