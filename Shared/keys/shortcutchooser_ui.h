#pragma once
// A text field in which the user defines a key combination by pressing it; it never takes typed
// characters. The owner reads the result from the recorder's members (m_bComplete, m_nKeyCode,
// m_bCtrl, m_bAlt, m_bShift).
#include <wx/textctrl.h>

#include "Shared/keys/shortcutrecorder.h"

class CKeyboardShortcutChooser : public wxTextCtrl, public zcShortcutRecorder
{
public:
    /// The initial text stays as given; it is not made from the combination.
    CKeyboardShortcutChooser(int keyCode, bool ctrl, bool alt, bool shift, wxWindow* parent, wxWindowID id,
                             const wxString& text, const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize);

    /// Stores a complete combination and shows it.
    void SetShortcut(int keyCode, bool ctrl, bool alt, bool shift);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void UpdateText();
    wxDECLARE_EVENT_TABLE();
};
