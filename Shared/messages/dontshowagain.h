#pragma once
// The remembered question: a message box with a "Don't show this again" check box bound to a
// boolean setting. Once the setting is true the box is skipped and counts as Yes.
#include <string>

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;
class zcProperties;

/// Asks `message` with the buttons, default and icon of `style` (as zMessageBox) and returns the
/// answer flag (wxYES, wxNO, wxOK or wxCANCEL).
/// - When `props` is given, `key` is not empty and the setting (path, key) is true, returns wxYES
///   at once, whatever buttons the style names.
/// - In no-user-interaction mode returns wxYES without showing anything.
/// - Off the GUI thread, or without a window layer, nothing is shown: the safe answer of the style
///   (Cancel or No; OK for a notice), mapped as below, and off the GUI thread a logged programming
///   error.
/// - Otherwise shows the box; the check box is there only with `props` and a key. When it was
///   checked and the answer is Yes or OK, the setting (path, key) is set true. No and Cancel never
///   store it.
/// With `noIsCancel` the No answer (also Escape and the close box of a Yes/No box) is wxCANCEL.
int zMessageBoxDontShowAgain(zcProperties* props, const std::wstring& path, const std::wstring& key,
                             const wxString& message, const wxString& caption, long style,
                             wxWindow* parent = nullptr, bool noIsCancel = false);
