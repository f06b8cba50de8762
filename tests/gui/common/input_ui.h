#pragma once
// Input as a person gives it, for window checks under the virtual display: real pointer and key
// events through the toolkit's input simulator, and text of any script through xdotool.
#include <string>

#include <wx/gdicmn.h>

class wxFrame;
class wxNotebook;
class wxWindow;

namespace zdgui
{
/// Moves the pointer to the screen point `where`, lets it settle, clicks the left button and
/// lets the click be handled.
void ClickAt(const wxPoint& where);

/// Clicks the middle of the window (a button, a field).
void ClickCentre(wxWindow* window);

/// Clicks the middle of the window and returns at once, before the click is handled: for a
/// click that opens or closes a modal dialog from a step that runs inside a timer (a modal loop
/// started while the timer's handler waits would never let that timer fire again).
void ClickCentreNoWait(wxWindow* window);

/// Clicks the window at `inside` (window coordinates), so that the display gives it the keys,
/// then gives it the focus.
void FocusByClick(wxWindow* window, const wxPoint& inside);

/// Clicks the tab of the notebook's page `page` (found along the tab strip with the notebook's
/// hit test) until the page is selected, at most three times; false when no point of the strip
/// belongs to it or the page is not selected.
bool ClickNotebookTab(wxNotebook* book, int page);

/// Presses the key with the modifiers (wxMOD_...) and lets it be handled.
void Key(int key, int modifiers = 0);

/// Types `text` into the focused window with xdotool (which types any character, mapping each
/// to a spare key while it types it), waiting `delayMs` between keys. xdotool runs beside the
/// event loop, which reads the keys meanwhile; afterwards `settleRounds` rounds let them be
/// handled. The text is passed as one argument, never through a shell. False when xdotool
/// could not be started.
bool XdoType(const std::string& text, int delayMs, int settleRounds);

/// Drags with the real pointer through xdotool, one step at a time beside the event loop: to
/// `from`, the left button down, `steps` moves along the way to `to`, the button up; each step
/// is handled before the next. False when xdotool could not be started.
bool XdoDrag(const wxPoint& from, const wxPoint& to, int steps = 12);
/// Moves the pointer to a screen point through xdotool, as a user's mouse does; false when it
/// could not run.
bool XdoMove(const wxPoint& to);

/// Sends a command event with `id` to the window (the frame), as choosing its menu item does.
void MenuCommand(wxWindow* window, int id);

/// The same with the window as the event's object; whether a handler took it.
bool CommandFrom(wxWindow* window, int id);

/// Sends the command `id` as choosing its item of the frame's menu bar does; false when the menu
/// bar has no such item or no handler took the command.
bool MenuBarCommand(wxFrame* frame, int id);
} // namespace zdgui
