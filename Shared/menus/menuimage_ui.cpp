/*
 * Loads named images as bitmaps, trying the theme's art first, then the shipped icon, and for
 * names outside the table the file itself. Only table images are brought to the requested size.
 * Failure at every stage gives an invalid bitmap, so callers must test IsOk.
 */
#include "Shared/menus/menuimage_ui.h"

#include "Shared/menus/menuimage.h"

#include "quendle/text/path.h"

#include <wx/image.h>
#include <wx/log.h>

namespace
{
wxBitmap LoadFile(const std::wstring& path)
{
    wxBitmap bitmap;
    if (path.empty() || !zFileExists(path))
        return bitmap;
    // Registered once, on first need; wxImage takes ownership of the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Silences wxWidgets' log messages until the function returns, so an unreadable file raises no
    // message box.
    wxLogNull quiet;
    bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

wxBitmap ToSize(wxBitmap bitmap, int size)
{
    if (bitmap.IsOk() && size > 0 && bitmap.GetSize() != wxSize(size, size))
        wxBitmap::Rescale(bitmap, wxSize(size, size));
    return bitmap;
}
}  // namespace

wxBitmap zLoadNamedImage(const std::wstring& name, int size, const wxArtClient& client)
{
    if (name.empty())
        return wxBitmap();
    if (const zsImageSource* source = zFindImageSource(name))
    {
        if (!source->sArtID.empty())
        {
            // The provider may return another size than asked for, hence ToSize below.
            const wxBitmap art =
                wxArtProvider::GetBitmap(wxString(source->sArtID), client, wxSize(size, size));
            if (art.IsOk())
                return ToSize(art, size);
        }
        return ToSize(LoadFile(zShippedImagePath(*source, size)), size);
    }
    return LoadFile(zFindMenuImagePath(name));
}
