#pragma once
// The window side of the application's message box.
#include <wx/dialog.h>

/// The application's message dialog: an optional icon beside the message (wrapped at 600 pixels),
/// a line, and an OK button.
class zcMessageBox : public wxDialog
{
public:
    zcMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);
};

/// Lets zMessageBox draw its box with zcMessageBox and reach the GUI thread through the
/// application object. Called once at start-up, on the GUI thread.
void zInstallMessageBoxWindows();
