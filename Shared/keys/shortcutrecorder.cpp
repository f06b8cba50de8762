/*
 * Turns key presses and releases into one combination and spells it as text. Recording has two
 * states, held in m_bComplete: while incomplete, the modifier flags follow the keys being held
 * until another key freezes the combination; after that, the key handlers change it only on a
 * modifier press or a clearing key. GetText works in either state, so a display can follow the
 * recording step by step.
 */
#include "Shared/keys/shortcutrecorder.h"

#include <cstdio>

namespace {

constexpr int kBack = 8, kDelete = 127, kShift = 306, kAlt = 307, kControl = 308;

const wchar_t* const kNames300[] = {L"START", L"LBUTTON", L"RBUTTON", L"CANCEL", L"MBUTTON", L"CLEAR"};
const wchar_t* const kNames309[] = {
    L"MENU",     L"PAUSE",    L"CAPITAL",  L"END",      L"HOME",     L"LEFT",     L"UP",        L"RIGHT",
    L"DOWN",     L"SELECT",   L"PRINT",    L"EXECUTE",  L"SNAPSHOT", L"INSERT",   L"HELP",      L"NUMPAD0",
    L"NUMPAD1",  L"NUMPAD2",  L"NUMPAD3",  L"NUMPAD4",  L"NUMPAD5",  L"NUMPAD6",  L"NUMPAD7",   L"NUMPAD8",
    L"NUMPAD9",  L"MULTIPLY", L"ADD",      L"SEPARATOR", L"SUBTRACT", L"DECIMAL", L"DIVIDE"};
const wchar_t* const kNames364[] = {L"NUMLOCK", L"SCROLL", L"PAGEUP", L"PAGEDOWN"};
// The keypad keys from 368 on, named "NUMPAD_" + these.
const wchar_t* const kNumpadNames368[] = {L"SPACE", L"TAB",      L"ENTER",     L"F1",       L"F2",      L"F3",
                                          L"F4",    L"HOME",     L"LEFT",      L"UP",       L"RIGHT",   L"DOWN",
                                          L"PAGEUP", L"PAGEDOWN", L"END",      L"BEGIN",    L"INSERT",  L"DELETE",
                                          L"EQUAL", L"MULTIPLY", L"ADD",       L"SEPARATOR", L"SUBTRACT", L"DECIMAL"};

// The range follows from the table's length: 31 names from 309 cover 309 to 339. The order of the
// entries is the mapping, so inserting one shifts the names behind it, and a longer table would
// take codes from the ranges tested after it.
template <size_t N>
const wchar_t* Named(const wchar_t* const (&names)[N], int first, int code)
{
    return code >= first && code < first + static_cast<int>(N) ? names[code - first] : nullptr;
}

bool IsModifier(int code) { return code == kShift || code == kAlt || code == kControl; }

}  // namespace

std::wstring zShortcutKeyName(int keyCode)
{
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        return std::wstring(1, static_cast<wchar_t>(keyCode));
    if (keyCode == -1)
        return {};
    switch (keyCode) {
    case 8: return L"BACK";
    case 9: return L"TAB";
    case 13: return L"RETURN";
    case 27: return L"ESCAPE";
    case 32: return L"SPACE";
    case 127: return L"DELETE";
    default: break;
    }
    if (const wchar_t* name = Named(kNames300, 300, keyCode))
        return name;
    if (const wchar_t* name = Named(kNames309, 309, keyCode))
        return name;
    // 340 gives F1 and 363 gives F24.
    if (keyCode >= 340 && keyCode <= 363)
        return L"F" + std::to_wstring(keyCode - 339);
    if (const wchar_t* name = Named(kNames364, 364, keyCode))
        return name;
    if (const wchar_t* name = Named(kNumpadNames368, 368, keyCode))
        return std::wstring(L"NUMPAD_") + name;
    // The longest result, "<-2147483648>", needs 13 characters and a terminator, so 24 is enough.
    // The modifier codes 306 to 308 also end up here, as no table holds them.
    wchar_t buffer[24];
    swprintf(buffer, 24, L"<%d>", keyCode);
    return buffer;
}

zcShortcutRecorder::zcShortcutRecorder(int keyCode, bool ctrl, bool alt, bool shift)
    : m_nKeyCode(keyCode), m_bCtrl(ctrl), m_bAlt(alt), m_bShift(shift), m_bComplete(true)
{
}

void zcShortcutRecorder::SetShortcut(int keyCode, bool ctrl, bool alt, bool shift)
{
    m_nKeyCode = keyCode;
    m_bCtrl = ctrl;
    m_bAlt = alt;
    m_bShift = shift;
    m_bComplete = true;
}

void zcShortcutRecorder::KeyDown(int keyCode)
{
    if (keyCode == kBack || keyCode == kDelete) {
        m_bCtrl = m_bAlt = m_bShift = m_bComplete = false;
        m_nKeyCode = -1;
        return;
    }
    // From a complete combination, Ctrl wipes the old one and sets its flag, Shift adds a second
    // flag, and S completes Ctrl+Shift+S. To record S alone, the recorder must first be cleared,
    // or a modifier pressed and released.
    if (m_bComplete) {
        if (!IsModifier(keyCode))
            return;
        m_bComplete = false;
        m_nKeyCode = -1;
        m_bCtrl = m_bAlt = m_bShift = false;
    } else if (!IsModifier(keyCode)) {
        m_nKeyCode = keyCode;
        m_bComplete = true;
        return;
    }
    (keyCode == kControl ? m_bCtrl : keyCode == kAlt ? m_bAlt : m_bShift) = true;
}

void zcShortcutRecorder::KeyUp(int keyCode)
{
    // Fingers lift after the combination is done; without this test, releasing Ctrl would turn
    // Ctrl+S into S.
    if (m_bComplete)
        return;
    if (keyCode == kControl)
        m_bCtrl = false;
    else if (keyCode == kAlt)
        m_bAlt = false;
    else if (keyCode == kShift)
        m_bShift = false;
}

std::wstring zcShortcutRecorder::GetText() const
{
    std::wstring text;
    if (m_bCtrl)
        text += L"Ctrl+";
    if (m_bAlt)
        text += L"Alt+";
    if (m_bShift)
        text += L"Shift+";
    // While incomplete the key code is -1 and its name empty, so the text stops at the plus sign,
    // as in "Ctrl+Shift+".
    return text + zShortcutKeyName(m_nKeyCode);
}
