/*
 * Works on the shortcut vector inside COptions by index and supplies the texts that describe its
 * entries. An index is valid only until the next removal, which shifts the later entries down by
 * one; zRowAfterRemoval picks the row to select after that.
 */
#include "editor/settings/shortcutlist.h"

#include "Shared/keys/shortcutrecorder.h"

#include <algorithm>

std::wstring zShortcutDisplayName(const SKeyboardShortcut& shortcut)
{
    std::wstring name;
    if (shortcut.bCtrl)
        name += L"Ctrl+";
    if (shortcut.bAlt)
        name += L"Alt+";
    if (shortcut.bShift)
        name += L"Shift+";
    return name + (shortcut.nKeyCode == -1 ? std::wstring(L"-") : zShortcutKeyName(shortcut.nKeyCode));
}

size_t zAddBlankShortcut(COptions& options)
{
    options.AddShortcut(-1, L"", false, false, false);
    const auto& list = options.m_aKeyboardShortcuts;
    // Finds the first entry with no key and no modifiers, whatever its text, so an earlier blank
    // one is returned before a newer one.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].nKeyCode == -1 && !list[i].bCtrl && !list[i].bAlt && !list[i].bShift)
            return i;
    return list.size() - 1;
}

bool zRemoveShortcut(COptions& options, size_t index)
{
    auto& list = options.m_aKeyboardShortcuts;
    if (index >= list.size())
        return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

long zRowAfterRemoval(size_t removed, size_t rowsLeft)
{
    if (rowsLeft == 0)
        return -1;
    // Keeps the same position, or steps back to the last row when the last one was removed.
    return static_cast<long>(std::min(removed, rowsLeft - 1));
}

long zShortcutHoldingSameKey(const COptions& options, size_t index)
{
    const auto& list = options.m_aKeyboardShortcuts;
    // Entries without a key never clash, so several blank ones can stand side by side.
    if (index >= list.size() || list[index].nKeyCode == -1)
        return -1;
    const SKeyboardShortcut& s = list[index];
    // A clash needs the same key and the same three modifiers: Ctrl+A and Ctrl+Shift+A may
    // coexist.
    for (size_t i = 0; i < list.size(); ++i)
        if (i != index && list[i].nKeyCode == s.nKeyCode && list[i].bCtrl == s.bCtrl && list[i].bAlt == s.bAlt &&
            list[i].bShift == s.bShift)
            return static_cast<long>(i);
    return -1;
}

std::wstring zScriptShortcutQuestion(const std::vector<std::wstring>& scripts)
{
    std::wstring text = L"The shortcut file holds shortcuts that run scripts when their keys are pressed:\n\n";
    for (const std::wstring& script : scripts)
        text += L"    " + script + L"\n";
    text += L"\nImport these scripts too? No imports the other shortcuts only.";
    return text;
}
