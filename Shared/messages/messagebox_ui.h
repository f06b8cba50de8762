#pragma once
// The window side of the application's message box.
#include <wx/dialog.h>

class wxButton;
class wxStaticText;

/// The application's message dialog: an optional icon beside the message (wrapped at 600 pixels),
/// a line, and, right-aligned, the buttons the style asks for (Yes, No, Cancel or OK, Cancel or
/// OK alone; see zMessageBoxButtons) with the style's default button focused. It ends with the
/// answer flag of the button chosen (wxYES, wxNO, wxOK, wxCANCEL); Escape and the close box give
/// the style's safe answer.
class zcMessageBox : public wxDialog
{
public:
    zcMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);

    /// The button that gives this answer flag, or null.
    wxButton* GetAnswerButton(int answer) const;
};

/// Lets zMessageBox draw its box with zcMessageBox, zMessageBoxDontShowAgain its box with
/// CMessageBoxDontShowAgain, and both reach the GUI thread through the application object.
/// Called once at start-up, on the GUI thread.
void zInstallMessageBoxWindows();

/// Adds the buttons of the answers `style` asks for to `dialog` in the given order (answer flags;
/// those the style does not ask for are skipped), each ending the dialog with its answer flag, and
/// makes the style's default button the default with the focus. Escape and the close box end it
/// with the style's safe answer. Returns the row of buttons for the caller's sizer.
wxSizer* zAddMessageBoxButtons(wxDialog* dialog, long style, const int (&order)[4]);

/// The message of a box as a label wrapped at `width` pixels, shown literally: an "&" in it is a
/// character ("AT&T"), never a mnemonic mark.
wxStaticText* zCreateMessageText(wxWindow* parent, const wxString& message, int width);

/// The icon of a message-box style (error, warning, question or information; none without icon
/// bits), or null.
wxWindow* zCreateMessageBoxIcon(wxWindow* parent, long style);
