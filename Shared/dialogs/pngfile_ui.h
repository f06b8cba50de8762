#pragma once
// Pictures of the shared dialogs, read from PNG files of the data folder.
#include <wx/bitmap.h>

#include <string>

/// The PNG file as a bitmap; an invalid bitmap when the path is empty or the file is missing or
/// unreadable (the PNG handler is installed when needed).
wxBitmap zLoadPngFile(const std::wstring& path);
