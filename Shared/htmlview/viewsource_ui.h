#pragma once
// The one call through which the web view's "View source" command shows a page's source. Until
// the shared source-view dialog (syntax colouring, listeners) is in the tree this opens a plain
// modeless dialog with the source in an editable text box; OK hands the edited text to `apply`.
#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

/// Shows `source` without waiting; `apply` (may be empty) receives the text as UTF-8 when the user
/// confirms with OK. Returns the dialog window.
wxWindow* zShowPageSource(wxWindow* parent, const wxString& source, std::function<void(const std::string&)> apply);
