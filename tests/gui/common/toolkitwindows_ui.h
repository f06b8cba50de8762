#pragma once
// The toolkit's own top windows (a desktop's file chooser or print dialog, which the framework
// does not list, a choice's open list): found among the toolkit's windows, its functions reached
// by name.
#include <functional>
#include <string>

class wxWindow;

namespace zdgui
{
/// The toolkit's shown top window titled `title` (the last one listed); null if none, or when
/// the toolkit's functions are not loaded.
void* ShownToolkitWindow(const std::string& title);
/// The toolkit's shown top window (the last one listed) for which `wanted` holds; null if none,
/// or when the toolkit's functions are not loaded.
void* ShownToolkitWindowWhere(const std::function<bool(void*)>& wanted);

/// Whether the list of a choice control is open (the toolkit's combo box says its popup is
/// shown, which it does once the list holds the keyboard); false for any other window.
bool ChoiceListShown(wxWindow* choice);
} // namespace zdgui
