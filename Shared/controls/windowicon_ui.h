#pragma once
// The icon of a program window from an image file. GUI thread only.
#include <string>

class wxTopLevelWindow;

/// Gives `window` the icon of the image at `path` when that file exists; otherwise, for a path in
/// the data folder whose file name is in the image table ("Images/Menu/Compare.png"), the table's
/// image of that name (zLoadNamedImage). Anything that does not load leaves the icon as it was.
void zSetWindowIcon(wxTopLevelWindow* window, const std::wstring& path);
