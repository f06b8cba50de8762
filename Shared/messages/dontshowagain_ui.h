#pragma once
// The window of the remembered question (dontshowagain.h).
#include <wx/dialog.h>

class wxCheckBox;

/// The remembered question's dialog: the style's icon beside the message (wrapped at 450
/// pixels), the "Don't show this again" check box when wanted, a line and a centred row of the
/// buttons the style asks for, in the order OK, Yes, Cancel, No, with the style's default button
/// focused. It ends with the answer flag of the button chosen; Escape and the close box give the
/// style's safe answer. Storing the setting is left to zMessageBoxDontShowAgain.
class CMessageBoxDontShowAgain : public wxDialog
{
public:
    CMessageBoxDontShowAgain(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                             bool withCheckBox);

    /// True when the check box is there and checked.
    bool IsDontShowAgainChecked() const;

    enum { ID_DONT_SHOW_AGAIN = 19319 };

private:
    wxCheckBox* m_pCheckBox = nullptr;
};
