#pragma once
// A key combination recorded from key presses: a key and the modifiers Ctrl, Alt and Shift, shown
// as text such as "Ctrl+Shift+F9". Key codes are the toolkit's (wx) key codes.
#include <string>

/// The toolkit's name of a key without its "WXK_" prefix ("F9", "NUMPAD_ENTER"), the character for
/// letters and digits, "" for -1 (no key) and "<code>" for every other code.
std::wstring zShortcutKeyName(int keyCode);

/// The recording state and its rules; the chooser field shows its text.
class zcShortcutRecorder
{
public:
    zcShortcutRecorder(int keyCode, bool ctrl, bool alt, bool shift);

    /// Stores a combination as complete.
    void SetShortcut(int keyCode, bool ctrl, bool alt, bool shift);
    /// A key went down. Backspace or Delete clear the combination. While complete, a modifier
    /// starts a new combination with only that modifier and other keys change nothing; while
    /// incomplete, a modifier sets its flag and any other key completes the combination.
    void KeyDown(int keyCode);
    /// A key went up: while incomplete, releasing a modifier clears its flag.
    void KeyUp(int keyCode);
    /// "Ctrl+", "Alt+", "Shift+" as set, then the key's name.
    std::wstring GetText() const;

    int m_nKeyCode = -1;
    bool m_bCtrl = false;
    bool m_bAlt = false;
    bool m_bShift = false;
    bool m_bComplete = false;
};
