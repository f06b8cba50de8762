#pragma once
// Where the image files of menu items are looked up.
#include <string>

/// The file an image name of a menu item stands for: a name containing "/" as it stands;
/// otherwise the file in the application-data folder's "Images/Menu/" when it exists there, else
/// the path in the data folder's "Images/Menu/" (whether or not that exists). "" for "".
std::wstring zFindMenuImagePath(const std::wstring& name);
