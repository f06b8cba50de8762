#pragma once
// The corpus program's add-ons folder: "Add-ons" inside the user's documents folder of the program.
#include <string>

/// The add-ons folder inside `documentsFolder`. The documents folder is created when missing;
/// with `create` the add-ons folder is too. When the add-ons folder still does not exist an error
/// line is logged. The path is returned in every case.
std::wstring zGetAddOnsFolderIn(const std::wstring& documentsFolder, bool create);

/// The same inside the program's default documents folder.
std::wstring zGetAddOnsFolder(bool create);
