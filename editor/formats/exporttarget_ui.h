// The folder chooser of the disk export target.
#pragma once

#include <string>

/// The toolkit's folder chooser, no parent, titled "Choose target directory", opened at the
/// working folder (so that a typed path is taken, not a search among recent files), resizable.
/// True with the folder; false when cancelled or without user interaction.
bool zChooseExportFolder(std::wstring& folder);
