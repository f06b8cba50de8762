/*
 * Loads a PNG file into a bitmap, answering each failed check with an invalid bitmap that IsOk
 * reveals.
 */
#include "Shared/dialogs/pngfile_ui.h"

#include <wx/image.h>
#include <wx/utils.h>

wxBitmap zLoadPngFile(const std::wstring& path)
{
    if (path.empty() || !wxFileExists(path))
        return wxBitmap();
    // The test keeps repeated calls from adding further handlers.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}
