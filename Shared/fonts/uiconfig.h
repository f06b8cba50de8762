#pragma once
// Records of the per-user interface settings: the font of each interface item and the keyboard
// character shortcuts. The operations on them are members of COptions (Shared/options).
#include "quendle/text/guid.h"

#include <cstdint>
#include <string>

/// Font of one interface item. An empty face or a size below 1 inherits the default item's.
struct SUIConfigItem
{
    zGUID ID;
    std::wstring sCategory;  ///< localised group name
    std::wstring sName;      ///< localised item name
    std::wstring sFont;
    float fSize = 0;
};

/// A key with modifiers that types a text. A text beginning "$LUA$:" runs as a script instead;
/// one beginning "$TAG$:" inserts markup.
struct SKeyboardShortcut
{
    int32_t nKeyCode = 0;  ///< the toolkit's key code (letters as upper-case character codes)
    std::wstring sText;
    bool bCtrl = false;
    bool bAlt = false;
    bool bShift = false;
};

/// The default item; item 0 of every interface-item list.
extern const zGUID UI_ID_DEFAULT;
/// The tree view of section windows.
extern const zGUID UI_ID_SECTIONWINDOW_TREE;
/// The entry list of section windows.
extern const zGUID UI_ID_SECTIONWINDOW_ENTRYLIST;

/// Modifier flags as stored: bit 0 Ctrl, bit 1 Alt, bit 2 Shift.
inline int32_t zShortcutFlags(const SKeyboardShortcut& s)
{
    return (s.bCtrl ? 1 : 0) | (s.bAlt ? 2 : 0) | (s.bShift ? 4 : 0);
}
