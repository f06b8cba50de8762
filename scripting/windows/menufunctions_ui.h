#pragma once
// Script forms of the program's menu-item functions (decl/ui_popups.pkg): a script appends items
// to a menu the program handed it. The menu is taken by reference, so the package refuses nil
// with its argument error; no binding makes a menu. GUI thread only.
#include <string>

#include <wx/bitmap.h>
#include <wx/menu.h>

/// Appends an item (check kind when `checkable`) with the label passed through ProcessMenuString
/// and the image looked up by name as the program's menus do (zAppendMenuItemWithBitmap); a
/// missing image is not reported. Label and help text are left as given (the script gets them
/// back as results).
void zScriptAppendMenuItem(wxMenu& menu, int id, std::wstring& label, std::wstring& help,
                           const std::wstring& image = std::wstring(), bool checkable = false,
                           const std::wstring& checkedImage = std::wstring());
/// Appends a normal item with that bitmap; the label is used as given.
void zScriptAppendMenuBitmapItem(wxMenu& menu, int id, std::wstring& label, const wxBitmap& bitmap);
/// zScriptAppendMenuItem with `checkable` set.
void zScriptAppendCheckItem(wxMenu& menu, int id, std::wstring& label, std::wstring& help,
                            const std::wstring& image = std::wstring(), const std::wstring& checkedImage = std::wstring());
