#pragma once
// Screenshots a window check keeps for a person to look at (the checks never compare them).
#include <wx/string.h>

class wxWindow;

namespace zdgui
{
/// Copies the window's place on the screen, as the toolkit reads the display, to the PNG file
/// `name` in `folder` (made when missing), after giving the web engine, which paints in its own
/// process, time to show the last change. Nothing when `folder` is empty.
void ShotOfWindow(wxWindow* window, const wxString& folder, const wxString& name);

/// The same taken by the X server's root window (ImageMagick's import), so a web view's pixels
/// are what the display shows; the window is raised first. True when the shot was written or
/// none was asked (`folder` empty). A null window takes the whole display as it is.
bool ShotOfDisplay(wxWindow* window, const wxString& folder, const wxString& name);
} // namespace zdgui
