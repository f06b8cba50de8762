#pragma once
// Menus built from command nodes, menu items with images, and the application bitmap table.
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/menu.h>

#include "Shared/menus/commandnode.h"
#include "Shared/menus/menuhelper_ui.h"

/// Appends one entry per node to the menu, in order: a separator, a submenu (label + " ...",
/// filled recursively) or an item with a new identifier bound in `helper` (see
/// zcCommandTable::SetCommandNode). An item's "icon" property names a PNG image (a path, or a
/// name of the image table: zLoadNamedImage); a missing file is logged ("WARNING: Image file not
/// found: %s") and the item has no image.
void zCreateCommandMenuItems2(wxMenu* menu, const std::vector<zsCommandNode>& nodes,
                              zcMenuHelper* helper);
/// A new menu titled `title` and filled from the nodes; when a parent is given it is also appended
/// there as a submenu labelled with the title. The caller owns a menu made without a parent.
wxMenu* zCreateCommandSubmenu(wxMenu* parent, const wxString& title,
                              const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper);
/// The same, appended to `parent` (required), but its items are made when its row in the parent
/// is first highlighted (wxEVT_MENU_HIGHLIGHT, before the toolkit sizes the submenu to open it)
/// or, failing that, when it first opens (wxEVT_MENU_OPEN): for large catalogues of which a user
/// opens one or two. Until then it holds one disabled "..." item. The nodes are copied; `helper`
/// must outlive the menu's opening.
wxMenu* zCreateCommandSubmenuWhenOpened(wxMenu* parent, const wxString& title,
                                        const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper);
/// Makes the items of a menu from zCreateCommandSubmenuWhenOpened that has not opened yet (what
/// its opening does); other menus are left as they are.
void zFillMenuNow(wxMenu* menu);

/// Appends a normal item; its image is the file at imagePath when the path is not empty, the file
/// exists and loads, or, for a path whose file name is in the image table, that name's image
/// (zLoadNamedImage). The label passes through ProcessMenuString.
wxMenuItem* zAppendMenuItem(wxMenu* menu, int id, const std::wstring& label,
                            const std::wstring& help, const std::wstring& imagePath);
/// Appends an item of the given kind whose image is looked up by name (zLoadNamedImage). Only
/// normal items show an image: this toolkit draws check and radio items with their mark alone,
/// so their images (and the checked-state image) are not used. The label passes through
/// ProcessMenuString.
wxMenuItem* zAppendMenuItemWithBitmap(wxMenu* menu, int id, const wxString& label,
                                      const wxString& help, const wxString& image,
                                      wxItemKind kind = wxITEM_NORMAL,
                                      const wxString& checkedImage = wxString());
wxMenuItem* zAppendMenuItemWithBitmapByValue(wxMenu* menu, int id, wxString label, wxString help,
                                             wxString image, wxItemKind kind = wxITEM_NORMAL,
                                             wxString checkedImage = wxString());
wxMenuItem* zAppendMenuItemWithBitmapStd(wxMenu* menu, int id, const std::wstring& label,
                                         const std::wstring& help, const std::wstring& image,
                                         wxItemKind kind = wxITEM_NORMAL,
                                         const std::wstring& checkedImage = std::wstring());
/// Appends a normal item with an already loaded bitmap; the label is used as given.
wxMenuItem* zAppendMenuItemWithBitmapObject(wxMenu* menu, int id, const wxString& label,
                                            const wxBitmap& bitmap);

/// The application bitmap table: bitmap number n (from 1) is entry n - 1; 0 means no bitmap.
/// Entries are only appended. GUI thread only.
extern std::vector<wxBitmap> g_aBitmaps;
/// Appends the image file when the path ends with ".png" and returns its number (a file that does
/// not load still takes its number, as an invalid bitmap). Any other path is refused with a soft
/// assertion; the number returned then names no entry yet (the table size plus 1).
int zAddBitmapFromFile(const wxString& path);
int zAddBitmapFromPath(const std::wstring& path);
/// Appends the image of a name at `size` pixels for the art client (zLoadNamedImage) and returns
/// its number; an image that does not load still takes its number, as an invalid bitmap.
int zAddNamedBitmap(const std::wstring& name, int size, const wxString& client);
/// The bitmap of a number; the null bitmap for 0 and, after a hard assertion, for a number beyond
/// the table.
wxBitmap zGetBitmapByIndex(int number);
