// The folder chooser of the disk export target.
#pragma once

#include <string>

/// The toolkit's folder chooser, no parent, titled "Choose target directory", empty default
/// path, resizable. True with the folder; false when cancelled or without user interaction.
bool zChooseExportFolder(std::wstring& folder);
