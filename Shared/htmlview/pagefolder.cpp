/*
 * Creates one randomly named directory per process, on the first request, and gives its path to
 * every later caller. The path stays in g_sFolder so that the exit handler can delete the
 * directory with its contents.
 */
#include "Shared/htmlview/pagefolder.h"

#include "quendle/base/log.h"
#include "quendle/text/utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace
{
std::string g_sFolder;

void RemoveFolder()
{
    if (g_sFolder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(g_sFolder, error);
}

std::string MakeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    struct stat info;
    // The variable alone is not enough: it must name an existing directory owned by this user,
    // else the temporary folder is the base.
    if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
        base = runtime;
    else
        base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/zdPages-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
    {
        moLogError("HTML views: no private page folder could be created in %s", base.c_str());
        return std::string();
    }
    return pattern;
}
} // namespace

std::wstring zGetPrivatePageFolder()
{
    static std::once_flag once;
    // A failed mkdtemp is not tried again: later calls return "" too.
    std::call_once(once, [] {
        g_sFolder = MakeFolder();
        if (!g_sFolder.empty())
            std::atexit(&RemoveFolder);
    });
    return zFromUTF8(g_sFolder);
}
