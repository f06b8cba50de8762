/*
 * Finds the running executable through its /proc link and a program's Data folder beside or above
 * it.
 */
#include "platform/folders.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path zGetExecutablePath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

fs::path zFindDataFolder(const fs::path& programFolder, bool acceptParent)
{
    // With an error code passed, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    fs::path beside = programFolder / "Data";
    if (fs::is_directory(beside, ec))
        return beside;
    if (acceptParent) {
        fs::path above = programFolder.parent_path() / "Data";
        if (fs::is_directory(above, ec))
            return above;
    }
    return {};
}
