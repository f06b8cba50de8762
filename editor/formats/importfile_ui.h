// The file-open dialog of the importers' data-source selectors.
#pragma once

#include <string>

#include <wx/string.h>

/// Asks for a file to import with the toolkit's file-open dialog (parent the application's top
/// window, the wildcard `filter`). True with the chosen path in `path`; false, `path` untouched,
/// when the dialog was cancelled or the application runs without user interaction (no dialog is
/// shown then). `caller` names the selector in the log.
bool zAskFileToImport(const wxString& filter, std::wstring& path, const char* caller);
