// Recording a key combination from key presses, and the names the combinations are shown with.
#include <gtest/gtest.h>

#include "Shared/keys/shortcutrecorder.h"

namespace {

constexpr int kCtrl = 308, kAlt = 307, kShift = 306, kF8 = 347, kF9 = 348, kBack = 8;

// Code -1 stands for no key and has an empty name. Codes without a name, among them the three
// modifiers and lower-case letters, show as their number in angle brackets.
TEST(KeyNames, LettersDigitsNamedAndOtherCodes)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {'A', L"A"},   {'Z', L"Z"},   {'0', L"0"},  {'9', L"9"},  {-1, L""},
        {8, L"BACK"},  {9, L"TAB"},   {13, L"RETURN"}, {27, L"ESCAPE"}, {32, L"SPACE"}, {127, L"DELETE"},
        {300, L"START"}, {305, L"CLEAR"}, {309, L"MENU"}, {324, L"NUMPAD0"}, {333, L"NUMPAD9"},
        {339, L"DIVIDE"}, {340, L"F1"}, {348, L"F9"}, {363, L"F24"}, {364, L"NUMLOCK"},
        {367, L"PAGEDOWN"}, {368, L"NUMPAD_SPACE"}, {370, L"NUMPAD_ENTER"}, {371, L"NUMPAD_F1"},
        {383, L"NUMPAD_BEGIN"}, {391, L"NUMPAD_DECIMAL"},
        {44, L"<44>"}, {392, L"<392>"}, {306, L"<306>"}, {307, L"<307>"}, {308, L"<308>"}, {'a', L"<97>"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(zShortcutKeyName(code), name) << code;
}

TEST(ShortcutRecorder, PressingCtrlShiftF9)
{
    zcShortcutRecorder r(-1, false, false, false);
    // Clearing an empty recorder is harmless and doesn't record BACK as the key.
    r.KeyDown(kBack);
    EXPECT_EQ(r.GetText(), L"");
    std::vector<std::wstring> shown;
    for (int key : {kCtrl, kShift, kF9}) {
        r.KeyDown(key);
        shown.push_back(r.GetText());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Ctrl+", L"Ctrl+Shift+", L"Ctrl+Shift+F9"}));
    // Releasing the keys, the main key first, must leave the finished combination as it was; only
    // an unfinished one loses its modifiers on release.
    for (int key : {kF9, kShift, kCtrl})
        r.KeyUp(key);
    EXPECT_TRUE(r.m_bComplete);
    EXPECT_EQ(r.GetText(), L"Ctrl+Shift+F9");
    EXPECT_EQ(r.m_nKeyCode, kF9);
    EXPECT_TRUE(r.m_bCtrl && r.m_bShift && !r.m_bAlt);
}

TEST(ShortcutRecorder, ReleasingALoneModifierEmptiesTheText)
{
    zcShortcutRecorder r(-1, false, false, false);
    r.KeyDown(kBack);
    r.KeyDown(kCtrl);
    EXPECT_EQ(r.GetText(), L"Ctrl+");
    r.KeyUp(kCtrl);
    EXPECT_EQ(r.GetText(), L"");
    EXPECT_FALSE(r.m_bComplete);
}

TEST(ShortcutRecorder, ACompleteCombinationChangesOnlyThroughAModifierOrClearing)
{
    zcShortcutRecorder r(kF9, false, false, false);
    EXPECT_TRUE(r.m_bComplete);
    // A plain key is ignored while a combination is complete, so F9 stays. A modifier instead
    // starts a new one and drops the old key.
    r.KeyDown(kF8);
    EXPECT_EQ(r.GetText(), L"F9");
    r.KeyDown(kAlt);
    EXPECT_EQ(r.GetText(), L"Alt+");
    EXPECT_FALSE(r.m_bComplete);
    r.SetShortcut(kF9, true, true, true);
    r.KeyDown(kShift);  // a new combination with only the pressed modifier
    EXPECT_EQ(r.GetText(), L"Shift+");
    r.KeyDown(kBack);
    EXPECT_EQ(r.GetText(), L"");
    EXPECT_EQ(r.m_nKeyCode, -1);
    // DELETE has a name, yet pressing it completes nothing. The comma after it is taken as a key
    // without any modifier, shown by its number since it has no name.
    r.KeyDown(127);
    EXPECT_FALSE(r.m_bComplete);
    r.KeyDown(',');
    EXPECT_EQ(r.GetText(), L"<44>");
}

}  // namespace
