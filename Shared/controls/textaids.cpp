/*
 * Computes what a typing aid makes of a field's text, without touching a window. The two edit
 * functions take the field as it is and return a new state, so the caller can compare both and
 * write only a real change. Both first run the selection through Bounds, because Replace cuts with
 * substr, which throws when its start lies past the end of the text. Nothing is kept between
 * calls.
 */
#include "Shared/controls/textaids.h"

#include "Shared/text/menulabel.h"

#include <algorithm>

namespace {

const std::wstring kTagPrefix = L"$TAG$:";
const std::wstring kLuaPrefix = L"$LUA$:";

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    // compare stops at the end of a shorter text, which then simply counts as unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Puts `insert` in place of [from, to) and the caret after it.
zsTextEdit Replace(const zsTextEdit& field, long from, long to, const std::wstring& insert)
{
    zsTextEdit out;
    out.sText = field.sText.substr(0, from) + insert + field.sText.substr(to);
    out.nSelFrom = out.nSelTo = from + static_cast<long>(insert.size());
    return out;
}

// The selection clamped to the text, in order.
void Bounds(const zsTextEdit& field, long& from, long& to)
{
    // A selection of 7 to 2 in a text of 5 characters becomes 2 to 5.
    const long len = static_cast<long>(field.sText.size());
    from = std::min(std::max(0L, std::min(field.nSelFrom, field.nSelTo)), len);
    to = std::min(std::max(0L, std::max(field.nSelFrom, field.nSelTo)), len);
}

} // namespace

zsTextEdit zApplyMarkup(const zsTextEdit& field, const std::wstring& start, const std::wstring& end, bool endToo)
{
    long from, to;
    Bounds(field, from, to);
    if (from == to) {
        zsTextEdit out = Replace(field, from, to, start);
        if (endToo && end != start) {
            out.sText.insert(static_cast<size_t>(out.nSelTo), end);
            out.nSelFrom = out.nSelTo += static_cast<long>(end.size());
        }
        return out;
    }
    const std::wstring selected = field.sText.substr(from, to - from);
    // The length test keeps the subtractions from wrapping below zero and stops one mark from
    // counting as both: with "*" as start and end, a selected "*" is wrapped to "***". With "[i]"
    // and "[/i]", "[i]ab[/i]" has 9 characters, at least 3 + 4, and substr(3, 2) leaves "ab".
    if (selected.size() >= start.size() + end.size() && StartsWith(selected, start) &&
        selected.compare(selected.size() - end.size(), end.size(), end) == 0)
        return Replace(field, from, to, selected.substr(start.size(), selected.size() - start.size() - end.size()));
    return Replace(field, from, to, start + selected + end);
}

const SKeyboardShortcut* zFindKeyboardShortcut(const std::vector<SKeyboardShortcut>& shortcuts, int keyCode,
                                               bool ctrl, bool alt, bool shift)
{
    for (const SKeyboardShortcut& s : shortcuts)
        if (s.nKeyCode == keyCode && s.bCtrl == ctrl && s.bAlt == alt && s.bShift == shift)
            return &s;
    return nullptr;
}

bool zIsLuaShortcutText(const std::wstring& text)
{
    return StartsWith(text, kLuaPrefix);
}

std::wstring zTagShortcutText(const std::wstring& textLeftOfCaret, const std::wstring& tag)
{
    // Has no ">" so that an opening tag with attributes is found too.
    const std::wstring open = L"<" + tag;
    const std::wstring close = L"</" + tag + L">";
    const size_t lastOpen = textLeftOfCaret.rfind(open);
    if (lastOpen == std::wstring::npos)
        return open + L">";
    // For tag "b", "<b>x" has no closing tag and gives "</b>"; "<b>x</b> y" has its last close at
    // 4, after the open at 0, and gives "<b>".
    const size_t lastClose = textLeftOfCaret.rfind(close);
    if (lastClose == std::wstring::npos || lastClose < lastOpen)
        return close;
    return open + L">";
}

zsTextEdit zApplyShortcutText(const zsTextEdit& field, const std::wstring& shortcutText, bool replaceSelection)
{
    long from, to;
    Bounds(field, from, to);
    if (zIsLuaShortcutText(shortcutText))
        return field;
    if (StartsWith(shortcutText, kTagPrefix)) {
        const std::wstring tag = shortcutText.substr(kTagPrefix.size());
        if (from != to)
            return Replace(field, from, to,
                           L"<" + tag + L">" + field.sText.substr(from, to - from) + L"</" + tag + L">");
        return Replace(field, from, to, zTagShortcutText(field.sText.substr(0, from), tag));
    }
    if (replaceSelection)
        return Replace(field, from, to, shortcutText);
    const long caret = std::min(std::max(0L, field.nSelTo), static_cast<long>(field.sText.size()));
    return Replace(field, caret, caret, shortcutText);
}

int zNextListValue(const std::vector<std::wstring>& values, const std::wstring& current)
{
    // Starting at -1 makes an unlisted text step to index 0. With three values, a match at 1 gives
    // 2 and a match at 2 gives -1.
    int found = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == current) {
            found = static_cast<int>(i);
            break;
        }
    if (values.empty() || found + 1 >= static_cast<int>(values.size()))
        return -1;
    return found + 1;
}

bool zIsEditingCharKey(int keyCode, bool ctrl, bool alt, bool shift)
{
    if (zIsNonTypingKey(keyCode) || keyCode == 27)
        return false;
    if (ctrl && !alt && !shift && (keyCode == 3 || keyCode == 1))
        return false;
    // Whatever is not ruled out above counts as editing, so the owner is asked in case of doubt.
    return true;
}
