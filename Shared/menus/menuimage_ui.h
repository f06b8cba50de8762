#pragma once
// Loads the image a program names ("Save.png", or a path ending in such a name) as a bitmap.
#include <string>

#include <wx/artprov.h>
#include <wx/bitmap.h>

/// The bitmap of an image name or path at `size` pixels square, for the art client `client`
/// (wxART_MENU, wxART_TOOLBAR, ...). A name in the image table (zFindImageSource) comes from the
/// desktop theme when it has the entry's art id, else from the shipped icon file; any other name
/// is the file zFindMenuImagePath gives. The bitmap is scaled to the size when the source has
/// another. Invalid when nothing loads. GUI thread only.
wxBitmap zLoadNamedImage(const std::wstring& name, int size,
                         const wxArtClient& client = wxART_MENU);
