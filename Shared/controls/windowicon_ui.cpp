/*
 * Loads the file itself if it exists, otherwise a 32-pixel bitmap from the named images, and sets
 * it on the window only when loading succeeded.
 */
#include "Shared/controls/windowicon_ui.h"

#include <wx/icon.h>
#include <wx/toplevel.h>

#include "Shared/menus/menuimage_ui.h"
#include "quendle/text/path.h"

void zSetWindowIcon(wxTopLevelWindow* window, const std::wstring& path)
{
    if (!window || path.empty())
        return;
    wxIcon icon;
    if (zFileExists(path)) {
        // A file that exists but does not load ends here; the named images are not tried.
        if (!icon.LoadFile(wxString(path), wxBITMAP_TYPE_ANY))
            return;
    } else {
        const wxBitmap bitmap = zLoadNamedImage(path, 32, wxART_FRAME_ICON);
        if (!bitmap.IsOk())
            return;
        icon.CopyFromBitmap(bitmap);
    }
    if (icon.IsOk())
        window->SetIcon(icon);
}
