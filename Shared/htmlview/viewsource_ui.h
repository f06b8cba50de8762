#pragma once
// The one call through which the web view's "View source" command shows a page's source: the
// shared source-view dialog (HTML syntax colouring, editable), shown without waiting.
#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

/// Shows `source` without waiting; `apply` (may be empty) receives the text as UTF-8 when the user
/// confirms with OK. Returns the dialog window (hidden by OK and Cancel, destroyed with its parent).
wxWindow* zShowPageSource(wxWindow* parent, const wxString& source, std::function<void(const std::string&)> apply);
