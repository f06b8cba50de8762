/*
 * Derives the program's data folders and log file from the path of the program file. The folder
 * that holds Data is settled first, because the data paths and the log fallback build on it. The
 * one thing created is the per-user log folder.
 */
#include "corpus/shell/programpaths.h"

#include <filesystem>
#include <system_error>

#include "quendle/text/path.h"

namespace fs = std::filesystem;

zsCorpusPaths zResolveCorpusPaths(const std::wstring& programFile, const std::wstring& appName,
                                  const std::wstring& userDataFolder)
{
    zsCorpusPaths p;
    p.sAppPathFull = programFile;
    fs::path folder = fs::path(programFile).parent_path();
    p.sExecPath = folder.wstring();
    // A program file in app/bin with Data only in app moves the base to app, while sExecPath stays
    // app/bin.
    if (!zFolderExists((folder / L"Data").wstring()) && zFolderExists((folder.parent_path() / L"Data").wstring()))
        folder = folder.parent_path();
    p.sAppPath = folder.wstring();
    p.sDataPath = (folder / L"Data").wstring();
    p.sAppDataPath = (folder / L"Data" / appName).wstring();
    p.sLibDataPath = zFolderExists((folder / L"../LibraryData").wstring()) ? (folder / L"../LibraryData").wstring()
                                                                           : p.sDataPath;
    fs::path logFolder;
    if (!userDataFolder.empty()) {
        logFolder = fs::path(userDataFolder) / appName;
        std::error_code ec;
        fs::create_directories(logFolder, ec);
        // Existence decides, so a folder left from an earlier run counts too.
        if (!zFolderExists(logFolder.wstring()))
            logFolder.clear();
    }
    if (logFolder.empty())
        logFolder = folder;
    p.sLogFilename = (logFolder / L"Log64.txt").wstring();
    return p;
}
