#pragma once
// Screenshots a window check keeps for a person to look at (the checks never compare them).
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

class wxWindow;

namespace zdgui
{
/// The pixels the display shows now in a rectangle of the screen, read from the X server without
/// asking any window to paint (a window not repainted after a change still shows its old look).
/// An invalid image when the display cannot be read.
wxImage DisplayPixels(const wxRect& screen);

/// Copies the window's place on the screen, as the display shows it after a repaint, to the PNG file
/// `name` in `folder` (made when missing), after giving the web engine, which paints in its own
/// process, time to show the last change. Nothing when `folder` is empty.
void ShotOfWindow(wxWindow* window, const wxString& folder, const wxString& name);

/// The same taken by the X server's root window (ImageMagick's import), so a web view's pixels
/// are what the display shows; the window is raised first. True when the shot was written or
/// none was asked (`folder` empty). A null window takes the whole display as it is.
bool ShotOfDisplay(wxWindow* window, const wxString& folder, const wxString& name);
} // namespace zdgui
