#pragma once
// Where the images of menu items, tools, notebook tabs, buttons and dialog icons come from: one
// table from the image name the programs use ("Save.png") to the desktop theme's art for that
// action and an icon file shipped in the data folder.
#include <map>
#include <string>
#include <string_view>

/// The source of one named image: the toolkit's art id ("wxART_FILE_SAVE"; empty when the desktop
/// theme names no such action) and the file name of the shipped icon in the data folder's
/// "Images/Icons/<size>/" (every entry has one; it stands in when the theme lacks the art id).
struct zsImageSource
{
    std::string sArtID;
    std::wstring sFile;
};

/// Every image name of the programs, keyed by file name with its extension ("Save.png").
const std::map<std::wstring, zsImageSource>& zImageTable();

/// The table entry of an image name or path, found by its last path component; null when that
/// name is not in the table, or for a path that lies outside the data folder (a plug-in's or a
/// user's own image keeps its file).
const zsImageSource* zFindImageSource(std::wstring_view nameOrPath);

/// The pixel sizes icons are shipped in: 16, 24 and 32. The size loaded for a wanted size is the
/// largest shipped size not above it, 16 at least.
int zShippedIconSize(int wanted);

/// Full path of the shipped icon of an entry for a wanted pixel size: the data folder +
/// "Images/Icons/<zShippedIconSize(wanted)>/" + the entry's file.
std::wstring zShippedImagePath(const zsImageSource& source, int wanted);

/// The file an image name outside the table stands for: a name containing "/" as it stands;
/// otherwise the file in the application-data folder's "Images/Menu/" when it exists there, else
/// the path in the data folder's "Images/Menu/" (whether or not that exists). "" for "".
std::wstring zFindMenuImagePath(const std::wstring& name);
