/*
 * Checks the helpers behind a list of keyboard shortcuts: how a key is named, how a blank shortcut
 * is added, which row stays selected after a removal, what the question about scripts contains and
 * which other shortcut holds the same key. The stateful tests change m_aKeyboardShortcuts in a
 * local COptions, and a row number is an index into that vector. A key code of -1 marks a shortcut
 * without a key.
 */
#include "editor/settings/shortcutlist.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace
{
SKeyboardShortcut Shortcut(int key, bool ctrl, bool alt, bool shift, const wchar_t* text = L"")
{
    SKeyboardShortcut s;
    s.nKeyCode = key;
    s.bCtrl = ctrl;
    s.bAlt = alt;
    s.bShift = shift;
    s.sText = text;
    return s;
}
} // namespace

TEST(ShortcutList, KeysAreNamedWithTheirModifiersInOrder)
{
    struct Case { SKeyboardShortcut shortcut; const wchar_t* name; };
    // Letters and digits are named by their character, but 97 and 307 have no name here and fall
    // back to the number in angle brackets.
    const Case cases[] = {
        {Shortcut('L', true, false, true), L"Ctrl+Shift+L"},
        {Shortcut(WXK_F4, false, true, false), L"Alt+F4"},
        {Shortcut(WXK_NUMPAD5, false, false, false), L"NUMPAD5"},
        {Shortcut(97, false, false, false), L"<97>"},
        {Shortcut(307, false, true, false), L"Alt+<307>"},
        {Shortcut(-1, false, false, false), L"-"},
        {Shortcut('7', true, true, true), L"Ctrl+Alt+Shift+7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zShortcutDisplayName(c.shortcut), c.name) << c.shortcut.nKeyCode;
}

TEST(ShortcutList, AddTwiceLeavesOneUnassignedShortcut)
{
    COptions options;
    options.AddShortcut('A', L"a", true, false, false);
    // Both calls return index 1, the row behind 'A'. The second finds that row still without a key
    // and reuses it, so the size stays 2.
    EXPECT_EQ(zAddBlankShortcut(options), 1u);
    options.m_aKeyboardShortcuts[1].sText = L"typed before a key was given";
    EXPECT_EQ(zAddBlankShortcut(options), 1u);
    ASSERT_EQ(options.m_aKeyboardShortcuts.size(), 2u);
    EXPECT_EQ(options.m_aKeyboardShortcuts[1].sText, L"") << "the second Add clears the unassigned one's text";
}

TEST(ShortcutList, RemovingSelectsTheSamePlaceOrTheNewLastRowOrNothing)
{
    COptions options;
    for (int key : {'A', 'B', 'C'})
        options.AddShortcut(key, L"", true, false, false);
    ASSERT_TRUE(zRemoveShortcut(options, 1));
    EXPECT_EQ(options.m_aKeyboardShortcuts[1].nKeyCode, 'C') << "later shortcuts move up";
    // The arguments are the removed row and the number of rows left.
    EXPECT_EQ(zRowAfterRemoval(1, 2), 1);
    ASSERT_TRUE(zRemoveShortcut(options, 1));
    EXPECT_EQ(zRowAfterRemoval(1, 1), 0) << "removing the last row selects the new last row";
    ASSERT_TRUE(zRemoveShortcut(options, 0));
    EXPECT_EQ(zRowAfterRemoval(0, 0), -1) << "removing the only row leaves nothing selected";
    EXPECT_FALSE(zRemoveShortcut(options, 0));
}

TEST(ShortcutList, TheScriptQuestionListsEveryScript)
{
    const std::wstring q = zScriptShortcutQuestion({L"$LUA$:print(1)", L"$LUA$:os.exit()"});
    EXPECT_NE(q.find(L"$LUA$:print(1)"), std::wstring::npos);
    EXPECT_NE(q.find(L"$LUA$:os.exit()"), std::wstring::npos);
}

TEST(ShortcutList, AKeyHeldByAnotherShortcutIsFound)
{
    COptions options;
    options.AddShortcut('L', L"first", true, false, true);
    options.AddShortcut('L', L"other modifiers", true, false, false);
    options.AddShortcut(-1, L"", false, false, false);
    EXPECT_EQ(zShortcutHoldingSameKey(options, 1), -1);
    EXPECT_EQ(zShortcutHoldingSameKey(options, 2), -1) << "unassigned shortcuts hold no key";
    options.m_aKeyboardShortcuts[2] = Shortcut('L', true, false, true, L"x");
    EXPECT_EQ(zShortcutHoldingSameKey(options, 2), 0);
    // The search looks at rows before and after the given one, but skips that row itself. An index
    // past the end, such as 9, gives -1.
    EXPECT_EQ(zShortcutHoldingSameKey(options, 0), 2);
    EXPECT_EQ(zShortcutHoldingSameKey(options, 9), -1);
}
