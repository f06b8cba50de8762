/*
 * Forwards script calls, which hold the menu by reference, to the shared menu functions, which
 * take a pointer. Check items go through the general form; the bitmap form passes a wxString copy,
 * so the caller's label cannot change there.
 */
#include "scripting/windows/menufunctions_ui.h"

#include "Shared/menus/menus_ui.h"

void zScriptAppendMenuItem(wxMenu& menu, int id, std::wstring& label, std::wstring& help, const std::wstring& image,
                           bool checkable, const std::wstring& checkedImage)
{
    zAppendMenuItemWithBitmapStd(&menu, id, label, help, image, checkable ? wxITEM_CHECK : wxITEM_NORMAL, checkedImage);
}

void zScriptAppendMenuBitmapItem(wxMenu& menu, int id, std::wstring& label, const wxBitmap& bitmap)
{
    zAppendMenuItemWithBitmapObject(&menu, id, wxString(label), bitmap);
}

void zScriptAppendCheckItem(wxMenu& menu, int id, std::wstring& label, std::wstring& help, const std::wstring& image,
                            const std::wstring& checkedImage)
{
    zScriptAppendMenuItem(menu, id, label, help, image, true, checkedImage);
}
