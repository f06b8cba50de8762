/*
 * Joins a text field to the shortcut recorder: key events change the recorder base first, then the
 * field is rewritten from its state, so the text is output only and the combination lives in the
 * recorder's members.
 */
#include "Shared/keys/shortcutchooser_ui.h"

#include "Shared/options/appoptions.h"

wxBEGIN_EVENT_TABLE(CKeyboardShortcutChooser, wxTextCtrl)
    EVT_KEY_DOWN(CKeyboardShortcutChooser::OnKeyDown)
    EVT_KEY_UP(CKeyboardShortcutChooser::OnKeyUp)
wxEND_EVENT_TABLE()

CKeyboardShortcutChooser::CKeyboardShortcutChooser(int keyCode, bool ctrl, bool alt, bool shift, wxWindow* parent,
                                                   wxWindowID id, const wxString& text, const wxPoint& pos,
                                                   const wxSize& size)
    : wxTextCtrl(parent, id, text, pos, size, 0), zcShortcutRecorder(keyCode, ctrl, alt, shift)
{
    // The font of the default interface item.
    const SUIConfigItem config = g_Options.GetUIConfig(UI_ID_DEFAULT);
    // A size of zero or below falls back to the toolkit's normal font size; a fraction is cut off,
    // so 9.5 gives 9 points.
    const int points = config.fSize > 0 ? static_cast<int>(config.fSize) : wxNORMAL_FONT->GetPointSize();
    SetFont(wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, config.sFont));
}

void CKeyboardShortcutChooser::SetShortcut(int keyCode, bool ctrl, bool alt, bool shift)
{
    // The qualified name is needed: unqualified, the call would find this method again and recurse
    // without end.
    zcShortcutRecorder::SetShortcut(keyCode, ctrl, alt, shift);
    UpdateText();
}

// Neither handler passes the event on: no key reaches the field's own editing.
void CKeyboardShortcutChooser::OnKeyDown(wxKeyEvent& event)
{
    KeyDown(event.GetKeyCode());
    UpdateText();
}

void CKeyboardShortcutChooser::OnKeyUp(wxKeyEvent& event)
{
    KeyUp(event.GetKeyCode());
    UpdateText();
}

void CKeyboardShortcutChooser::UpdateText() { SetValue(GetText()); }
