// The typing aids of text fields as text operations: markup keys, keyboard shortcut texts, value
// lists and which keys ask the owner before editing.
#include "Shared/controls/textaids.h"

#include <gtest/gtest.h>

namespace {

zsTextEdit Field(const std::wstring& text, long from, long to)
{
    zsTextEdit f;
    f.sText = text;
    f.nSelFrom = from;
    f.nSelTo = to;
    return f;
}

TEST(TextAids, MarkupKeyInsertsRemovesOrEncloses)
{
    const struct
    {
        std::wstring text;
        long from, to;
        std::wstring start, end;
        bool endToo;
        std::wstring result;
        long caret;
    } cases[] = {
        // No selection: only the start markup; a second press closes the span.
        {L"abc", 1, 1, L"%b", L"%b", false, L"a%bbc", 3},
        {L"a%bbc", 5, 5, L"%b", L"%b", false, L"a%bbc%b", 7},
        // Distinct start and end texts without selection, when the end is wanted too.
        {L"ab", 2, 2, L"<b>", L"</b>", true, L"ab<b></b>", 9},
        {L"ab", 2, 2, L"%b", L"%b", true, L"ab%b", 4},
        // A selected word in markup loses it; a bare one gains it.
        {L"x %bword%b y", 2, 10, L"%b", L"%b", false, L"x word y", 6},
        {L"x word y", 2, 6, L"%b", L"%b", false, L"x %bword%b y", 10},
        // A selection backwards works the same.
        {L"x word y", 6, 2, L"%i", L"%i", false, L"x %iword%i y", 10},
        // Too short to hold both markups: enclosed, not stripped.
        {L"%b", 0, 2, L"%b", L"%b", false, L"%b%b%b", 6},
        // Exactly the two markups: stripped to nothing.
        {L"a%b%bc", 1, 5, L"%b", L"%b", false, L"ac", 1},
    };
    for (const auto& c : cases) {
        const zsTextEdit out = zApplyMarkup(Field(c.text, c.from, c.to), c.start, c.end, c.endToo);
        EXPECT_EQ(out.sText, c.result) << c.text;
        EXPECT_EQ(out.nSelFrom, c.caret) << c.text;
        EXPECT_EQ(out.nSelTo, c.caret) << c.text;
    }
}

TEST(TextAids, TagShortcutOpensOrClosesByTheTextLeftOfTheCaret)
{
    EXPECT_EQ(zTagShortcutText(L"plain text", L"i"), L"<i>");
    EXPECT_EQ(zTagShortcutText(L"an <i>open", L"i"), L"</i>");
    EXPECT_EQ(zTagShortcutText(L"an <i>open</i> and closed", L"i"), L"<i>");
    EXPECT_EQ(zTagShortcutText(L"<i>a</i> <i>again", L"i"), L"</i>");
    // "<i" followed by anything counts as an opening tag.
    EXPECT_EQ(zTagShortcutText(L"see <img src", L"i"), L"</i>");
    // Another tag's closing does not close this one.
    EXPECT_EQ(zTagShortcutText(L"<b><i>x</b>", L"i"), L"</i>");
}

TEST(TextAids, ShortcutTextsWriteTagsTextOrNothing)
{
    // Tag with a selection encloses it.
    zsTextEdit out = zApplyShortcutText(Field(L"a word", 2, 6), L"$TAG$:i", true);
    EXPECT_EQ(out.sText, L"a <i>word</i>");
    EXPECT_EQ(out.nSelTo, 13);
    // Tag without selection closes the open one before the caret.
    out = zApplyShortcutText(Field(L"<i>word", 7, 7), L"$TAG$:i", true);
    EXPECT_EQ(out.sText, L"<i>word</i>");
    // Plain text replaces the selection in text fields...
    out = zApplyShortcutText(Field(L"abcdef", 1, 3), L"XY", true);
    EXPECT_EQ(out.sText, L"aXYdef");
    EXPECT_EQ(out.nSelFrom, 3);
    // ...and goes in at the caret, keeping the selection's text, in the XML edit control.
    out = zApplyShortcutText(Field(L"abcdef", 1, 3), L"XY", false);
    EXPECT_EQ(out.sText, L"abcXYdef");
    // A script shortcut changes nothing.
    out = zApplyShortcutText(Field(L"abc", 1, 1), L"$LUA$:print(1)", true);
    EXPECT_EQ(out.sText, L"abc");
    EXPECT_EQ(out.nSelFrom, 1);
}

TEST(TextAids, FirstMatchingShortcutWithExactModifiers)
{
    std::vector<SKeyboardShortcut> list(3);
    list[0].nKeyCode = 'A';
    list[0].bCtrl = true;
    list[0].sText = L"first";
    list[1].nKeyCode = 'A';
    list[1].bCtrl = true;
    list[1].bShift = true;
    list[1].sText = L"shifted";
    list[2].nKeyCode = 'A';
    list[2].bCtrl = true;
    list[2].sText = L"second";
    ASSERT_NE(zFindKeyboardShortcut(list, 'A', true, false, false), nullptr);
    EXPECT_EQ(zFindKeyboardShortcut(list, 'A', true, false, false)->sText, L"first");
    EXPECT_EQ(zFindKeyboardShortcut(list, 'A', true, false, true)->sText, L"shifted");
    EXPECT_EQ(zFindKeyboardShortcut(list, 'A', true, true, false), nullptr);
    EXPECT_EQ(zFindKeyboardShortcut(list, 'B', true, false, false), nullptr);
    EXPECT_EQ(zFindKeyboardShortcut({}, 'A', true, false, false), nullptr);
}

TEST(TextAids, DownStepsThroughTheValueList)
{
    const std::vector<std::wstring> values = {L"noun", L"verb", L"adjective"};
    EXPECT_EQ(zNextListValue(values, L"verb"), 2);
    EXPECT_EQ(zNextListValue(values, L"adjective"), -1);  // at the last value nothing changes
    EXPECT_EQ(zNextListValue(values, L"other"), 0);
    EXPECT_EQ(zNextListValue(values, L"Verb"), 0);  // case counts
    EXPECT_EQ(zNextListValue({}, L"x"), -1);
}

TEST(TextAids, CopyAndSelectAllNeverAskTheOwner)
{
    EXPECT_FALSE(zIsEditingCharKey(3, true, false, false));   // Ctrl+C
    EXPECT_FALSE(zIsEditingCharKey(1, true, false, false));   // Ctrl+A
    EXPECT_FALSE(zIsEditingCharKey(27, false, false, false)); // Escape
    EXPECT_FALSE(zIsEditingCharKey(317, false, false, false)); // Down
    EXPECT_TRUE(zIsEditingCharKey(3, true, false, true));     // with Shift it is another key
    EXPECT_TRUE(zIsEditingCharKey('a', false, false, false));
    EXPECT_TRUE(zIsEditingCharKey(8, false, false, false));   // Backspace
    EXPECT_TRUE(zIsEditingCharKey(22, true, false, false));   // Ctrl+V pastes
}

} // namespace
