/*
 * Works out which cache folders a reset removes and deletes them one by one. The list is made
 * without looking at the disk; the removal tests what exists and sorts each folder it tried into
 * removed or failed.
 */
#include "editor/tools/cachereset.h"

#include <algorithm>
#include <system_error>

#include "editor/database/cached.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

std::vector<fs::path> zCacheResetFolders(const std::wstring& configured, const fs::path& userDataFolder)
{
    std::vector<fs::path> folders;
    // Keeps the first occurrence of a path, so the order stays and no folder is tried twice.
    auto add = [&](const fs::path& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    if (!userDataFolder.empty())
        add(userDataFolder / "_ODBCCache_");
    std::vector<fs::path> roots = zcCached::CacheRootsFor(configured);
    if (!configured.empty())
    {
        // The user's own root too: a cache made before the setting was changed lies there.
        const std::vector<fs::path> own = zcCached::CacheRootsFor(L"");
        // Placed second, behind the configured root, so the fallback roots still come last.
        if (!own.empty())
            roots.insert(roots.begin() + 1, own.front());
    }
    for (const fs::path& root : roots)
        if (!root.empty())
            add(root / "ODBCCache__");
    return folders;
}

zsCacheResetResult zRemoveCacheFolders(const std::vector<fs::path>& folders)
{
    zsCacheResetResult result;
    for (const fs::path& folder : folders)
    {
        moLog("RESETCACHES: Removing cache folder: %s", folder.string().c_str());
        std::error_code ec;
        // Looks at the link and not at its target, so a link whose target is gone still counts as
        // existing and is removed.
        const fs::file_status st = fs::symlink_status(folder, ec);
        if (ec || !fs::exists(st))
            continue;
        moLog("RESETCACHES: Folder exists");
        bool ok;
        if (fs::is_symlink(st) || !fs::is_directory(st))
            ok = fs::remove(folder, ec) && !ec;
        else
            ok = zRmDir(zFromUTF8(folder.string()), true);
        // Success also needs the folder to be gone afterwards, whatever the removal call returned.
        ok = ok && !fs::exists(fs::symlink_status(folder, ec));
        if (ok)
            result.removed.push_back(folder);
        else
        {
            moLog("RESETCACHES: Error removing cache folder: %s", folder.string().c_str());
            result.failed.push_back(folder);
        }
    }
    moLog("RESETCACHES: DONE");
    return result;
}
