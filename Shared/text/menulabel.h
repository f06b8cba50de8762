#pragma once
// Rules for texts shown as menu, button and message labels, and small keyboard helpers.
//
// A label may carry a variant for another platform after "/mac/" ("Preferences/mac/Settings",
// "Quit\tCtrl+Q/mac/Cmd+Q"); the functions below keep only this platform's form.
#include <string>

/// Every "&" doubled, so a text shows literally as a menu or control label.
std::wstring EscapeMenuString(const std::wstring& text);
/// Every "&&" back to "&".
std::wstring UnEscapeMenuString(const std::wstring& text);

/// A menu label without its "/mac/" variant, tried in this order:
/// label "/mac/" other-label TAB accelerator  -> label (the accelerator goes too);
/// label TAB accelerator "/mac/" other-accelerator -> label TAB accelerator;
/// anything "/mac/" anything -> what stands before the last "/mac/";
/// otherwise the label unchanged.
std::wstring ProcessMenuString(const std::wstring& label);
/// What stands before the last "/mac/", or the text unchanged when it has none.
std::wstring ProcessButtonString(const std::wstring& text);
std::wstring ProcessMessageBoxString(const std::wstring& text);
std::wstring ProcessMultiPlatformStringGeneric(const std::wstring& text);

/// False for a null text, true for a null or empty prefix, else whether text starts with it.
bool zStartsWith(const wchar_t* text, const wchar_t* prefix);

/// True for the toolkit key codes of keys that never type a character: Tab, Start, Control,
/// Menu, Pause, End, Home, the arrows, Select, Page Up, Page Down and the system keys.
/// Shift, Alt, Insert, Delete and the function keys are not among them.
bool zIsNonTypingKey(int keyCode);
