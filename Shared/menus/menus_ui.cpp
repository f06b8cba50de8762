/*
 * Turns command nodes into wxWidgets menus and keeps the numbered bitmap table. Node lists are
 * walked recursively: leaf nodes become items whose toolkit-chosen ids are bound in the helper,
 * while submenu nodes go through the same walk again. A lazily filled submenu runs that walk from
 * an event handler, once. The functions for single items share one pattern: build the item, attach
 * an image if it loaded, then append. Image failures never stop an item from being added.
 */
#include "Shared/menus/menus_ui.h"

#include "Shared/menus/menuimage.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/text/menulabel.h"

#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <memory>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/log.h>
#include <wx/window.h>

// A number handed out is an index plus 1, so removing or reordering entries would make numbers
// already given to callers point at other bitmaps.
std::vector<wxBitmap> g_aBitmaps;

namespace
{
// Menu images are drawn at the size of the desktop's menu icons.
constexpr int kMenuImageSize = 16;

// A failed load leaves an invalid bitmap, which callers use all the same.
wxBitmap LoadBitmap(const wxString& path, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    wxBitmap bitmap;
    // A missing file skips the load, leaving the default-constructed bitmap, whose IsOk() is
    // false.
    if (zFileExists(path.ToStdWstring()))
    {
        // wxImage decodes PNG only with its handler registered. The registry is global and owns
        // the handler, so the check keeps later loads from adding another.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Silences the toolkit's own messages until the end of this block. It must stand before
        // LoadFile, and a file that fails to decode then shows only as an invalid bitmap.
        wxLogNull quiet;
        bitmap.LoadFile(path, type);
    }
    return bitmap;
}

void AppendNodeItem(wxMenu* menu, const zsCommandNode& node, zcMenuHelper* helper)
{
    const zsCommandItemLook look = zGetCommandItemLook(node);
    wxMenuItem* item = new wxMenuItem(menu, wxID_ANY, look.sLabel, look.sHelp,
                                      look.bCheckItem ? wxITEM_CHECK : wxITEM_NORMAL);
    // The toolkit draws images on normal items only (a check item's image is refused with a
    // warning): a check item shows its check mark instead.
    const std::wstring icon = look.bCheckItem ? std::wstring() : node.GetProperty(L"icon");
    if (!icon.empty())
    {
        // The error below is for names that are neither in the table nor a file. A source that is
        // found but fails to load just leaves the item without an image.
        if (zFindImageSource(icon) || zFileExists(icon))
        {
            const wxBitmap bitmap = zLoadNamedImage(icon, kMenuImageSize);
            if (bitmap.IsOk())
                item->SetBitmap(bitmap);
        }
        else
            moLogError("WARNING: Image file not found: %s", zToUTF8(icon).c_str());
    }
    // Appended after SetBitmap, because the toolkit does not guarantee an image that is set once
    // the item is already in its menu.
    menu->Append(item);
    if (look.bCheckItem && look.bChecked)
        item->Check(true);
    // The id is read back from the item because wxID_ANY let the toolkit choose it. Without a
    // helper the item appears but has no command bound here.
    if (helper)
        helper->BindCommandNode(item->GetId(), node);
}
} // namespace

void zCreateCommandMenuItems2(wxMenu* menu, const std::vector<zsCommandNode>& nodes,
                              zcMenuHelper* helper)
{
    if (!menu)
        return;
    for (const zsCommandNode& node : nodes)
    {
        if (node.IsSeparator())
            menu->AppendSeparator();
        else if (node.IsSubmenu())
        {
            wxMenu* submenu = new wxMenu(node.m_sLabel);
            // The same helper goes down the recursion, so commands at any depth are bound in one
            // place. A node without children gives an empty submenu.
            zCreateCommandMenuItems2(submenu, node.m_aChildren, helper);
            menu->Append(wxID_ANY, node.m_sLabel + L" ...", submenu, wxString());
        }
        else
            AppendNodeItem(menu, node, helper);
    }
}

wxMenu* zCreateCommandSubmenu(wxMenu* parent, const wxString& title,
                              const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper)
{
    wxMenu* menu = new wxMenu(title);
    zCreateCommandMenuItems2(menu, nodes, helper);
    // Appending hands the menu to the parent, which then deletes it; the returned pointer is for
    // further use, not for deletion.
    if (parent)
        parent->Append(wxID_ANY, title, menu, wxString());
    return menu;
}

wxMenu* zCreateCommandSubmenuWhenOpened(wxMenu* parent, const wxString& title,
                                        const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper)
{
    if (!parent)
        return nullptr;
    wxMenu* menu = new wxMenu(title);
    // A submenu with no item is not shown by every toolkit: a placeholder until the items come.
    wxMenuItem* placeholder = menu->Append(wxID_ANY, "...");
    placeholder->Enable(false);
    const int placeholderID = placeholder->GetId();
    // Both handlers below hold their own copy of `fill`, with its own copy of the nodes. The flag
    // is shared by pointer so that a fill through one is seen by the other: highlighting fills the
    // menu, and the opening that follows finds true and returns.
    auto filled = std::make_shared<bool>(false);
    auto fill = [menu, nodes, helper, placeholderID, filled] {
        if (*filled)
            return;
        *filled = true;
        // The placeholder goes first, so the menu ends up holding just the nodes' entries, in
        // their order.
        menu->Destroy(placeholderID);
        zCreateCommandMenuItems2(menu, nodes, helper);
    };
    menu->Bind(wxEVT_MENU_OPEN, [menu, fill](wxMenuEvent& event) {
        // Skip lets other handlers of the same event run too.
        event.Skip();
        // An open event naming another menu, such as a nested submenu, must not trigger the fill;
        // one that names no menu is taken as this menu's.
        if (!event.GetMenu() || event.GetMenu() == menu)
            fill();
    });
    // The row's item is kept for its id: the highlight handler is bound to that id, so moving over
    // other rows of the parent fills nothing.
    wxMenuItem* item = parent->Append(wxID_ANY, title, menu, wxString());
    // Filled when its row in the parent is highlighted, before it opens: the toolkit sizes a menu
    // as it opens, and one filled only then stays drawn as a strip of its placeholder's height.
    parent->Bind(
        wxEVT_MENU_HIGHLIGHT,
        [fill](wxMenuEvent& event) {
            event.Skip();
            fill();
        },
        item->GetId());
    return menu;
}

void zFillMenuNow(wxMenu* menu)
{
    if (!menu)
        return;
    // A made-up open event naming the menu itself passes the handler's check. ProcessEvent runs
    // handlers before it returns, so the items exist afterwards, and a repeated call is stopped by
    // the fill flag.
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    menu->ProcessEvent(open);
}

wxMenuItem* zAppendMenuItem(wxMenu* menu, int id, const std::wstring& label,
                            const std::wstring& help, const std::wstring& imagePath)
{
    if (!menu)
        return nullptr;
    wxMenuItem* item = new wxMenuItem(menu, id, ProcessMenuString(label), help);
    if (!imagePath.empty())
    {
        // A table name is brought to kMenuImageSize, while a plain file is loaded at its own size:
        // a 24 pixel file gives a 24 pixel bitmap, not 16.
        const wxBitmap bitmap = zFindImageSource(imagePath)
                                    ? zLoadNamedImage(imagePath, kMenuImageSize)
                                    : LoadBitmap(imagePath);
        if (bitmap.IsOk())
            item->SetBitmap(bitmap);
    }
    return menu->Append(item);
}

wxMenuItem* zAppendMenuItemWithBitmap(wxMenu* menu, int id, const wxString& label,
                                      const wxString& help, const wxString& image,
                                      wxItemKind kind, const wxString& checkedImage)
{
    if (!menu)
        return nullptr;
    wxMenuItem* item =
        new wxMenuItem(menu, id, ProcessMenuString(label.ToStdWstring()), help, kind);
    // The toolkit draws images on normal items only (a check or radio item's image is refused
    // with a warning): those show their mark instead.
    if (!image.empty() && kind == wxITEM_NORMAL)
    {
        const wxBitmap bitmap = zLoadNamedImage(image.ToStdWstring(), kMenuImageSize);
        if (bitmap.IsOk())
            item->SetBitmap(bitmap);
    }
    return menu->Append(item);
}

wxMenuItem* zAppendMenuItemWithBitmapByValue(wxMenu* menu, int id, wxString label, wxString help,
                                             wxString image, wxItemKind kind,
                                             wxString checkedImage)
{
    return zAppendMenuItemWithBitmap(menu, id, label, help, image, kind, checkedImage);
}

wxMenuItem* zAppendMenuItemWithBitmapStd(wxMenu* menu, int id, const std::wstring& label,
                                         const std::wstring& help, const std::wstring& image,
                                         wxItemKind kind, const std::wstring& checkedImage)
{
    return zAppendMenuItemWithBitmap(menu, id, label, help, image, kind, checkedImage);
}

wxMenuItem* zAppendMenuItemWithBitmapObject(wxMenu* menu, int id, const wxString& label,
                                            const wxBitmap& bitmap)
{
    if (!menu)
        return nullptr;
    wxMenuItem* item = new wxMenuItem(menu, id, label);
    if (bitmap.IsOk())
        item->SetBitmap(bitmap);
    return menu->Append(item);
}

int zAddBitmapFromFile(const wxString& path)
{
    // Taken before the append: with 3 entries the number is 4, and the bitmap lands at index 3.
    const int number = static_cast<int>(g_aBitmaps.size()) + 1;
    // The comparison is case-sensitive, so a path ending in ".PNG" is refused as well.
    if (ZSOFTASSERT(path.EndsWith(".png"), "bitmap table takes PNG files only"))
        return number;
    g_aBitmaps.push_back(LoadBitmap(path));
    return number;
}

int zAddBitmapFromPath(const std::wstring& path)
{
    return zAddBitmapFromFile(wxString(path));
}

int zAddNamedBitmap(const std::wstring& name, int size, const wxString& client)
{
    g_aBitmaps.push_back(zLoadNamedImage(name, size, client));
    // Read after the append, so the size is already the new entry's number.
    return static_cast<int>(g_aBitmaps.size());
}

wxBitmap zGetBitmapByIndex(int number)
{
    // Answered before the assertion, since 0 is a valid way to say "no bitmap".
    if (number == 0)
        return wxNullBitmap;
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 3 entries, 3 reads index 2 and 4 fails the assertion.
    if (ZASSERT(number > 0 && static_cast<size_t>(number - 1) < g_aBitmaps.size()))
        return wxNullBitmap;
    return g_aBitmaps[number - 1];
}
