#pragma once
// Where the corpus program finds its data and writes its log.
#include <string>

/// The program's folders, from the program file's path.
struct zsCorpusPaths
{
    std::wstring sAppPathFull;  ///< the program file
    std::wstring sAppPath;      ///< its folder, or the parent folder when only that has "Data"
    std::wstring sExecPath;     ///< the program file's own folder
    std::wstring sDataPath;     ///< sAppPath + "/Data"
    std::wstring sAppDataPath;  ///< sDataPath + "/" + the application name
    std::wstring sLibDataPath;  ///< sAppPath + "/../LibraryData" when it exists, else sDataPath
    std::wstring sLogFilename;  ///< "Log64.txt" in the per-user log folder, else the program folder (sAppPath)
};

/// Resolves the folders. `userDataFolder` is the per-user data folder (the log folder is the
/// application name inside it, created when missing); when it is empty or the log folder cannot
/// be made, the log goes to the program folder.
zsCorpusPaths zResolveCorpusPaths(const std::wstring& programFile, const std::wstring& appName,
                                  const std::wstring& userDataFolder);
