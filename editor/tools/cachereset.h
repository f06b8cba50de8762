#pragma once
// The reset of the database back end's local caches, window-free: which folders it removes and
// their removal.
#include <filesystem>
#include <string>
#include <vector>

/// The cache folders a reset removes, in order, each once: "_ODBCCache_" in `userDataFolder`
/// (an older program's cache; skipped when that folder is empty), then "ODBCCache__" below the
/// root named by `configured` (the "/ODBC" "CachePath" setting), below the user's own cache
/// root and below each fallback root of the back end.
std::vector<std::filesystem::path> zCacheResetFolders(const std::wstring& configured,
                                                      const std::filesystem::path& userDataFolder);

/// What removing the cache folders did.
struct zsCacheResetResult
{
    std::vector<std::filesystem::path> removed;
    std::vector<std::filesystem::path> failed; ///< still there after the attempt
};

/// Removes each folder that exists with everything in it, logging each one. A folder that is a
/// symbolic link loses only the link: nothing outside the cache folders is touched. Missing
/// folders are skipped.
zsCacheResetResult zRemoveCacheFolders(const std::vector<std::filesystem::path>& folders);
