/*
 * Finds or creates the per-user log folder, recognises a program path inside the source tree, and
 * opens the log or documents folder for the user. Both open calls take the same route: refuse an
 * empty setting, make the path absolute with Normalise, then let OpenExistingFolder check the
 * directory before the shell gets it. Filesystem queries use the error_code forms, so a failed
 * lookup ends in false or an empty path.
 */
#include "Shared/folders/appfolders.h"

#include "Shared/options/appoptions.h"
#include "platform/knownfolders.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool MakeLevel(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::exists(folder, ec))
        ::mkdir(folder.c_str(), 0700);
    // The answer comes from this test and not from mkdir, so a folder that another process made
    // meanwhile counts, while a plain file of that name does not.
    return fs::is_directory(folder, ec);
}

// An absolute, "."- and ".."-free form of a path; a leading "~" is the home folder.
fs::path Normalise(const std::wstring& path)
{
    fs::path p(zToUTF8(path));
    const std::string s = p.string();
    if (s == "~" || s.rfind("~/", 0) == 0) {
        const fs::path home = zGetHomeFolder();
        if (home.empty())
            return {};
        // The slash has to go: "~/logs" gives home / "logs", whereas home / "/logs" would discard
        // home. For "~" alone the rest is empty.
        p = home / s.substr(s.size() > 1 ? 2 : 1);
    }
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return ec ? fs::path() : abs.lexically_normal();
}

bool OpenExistingFolder(const fs::path& folder)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return false;
    return zShellExecuteW(zFromUTF8(folder.string()));
}

} // namespace

std::wstring zGetLogsFolder(const std::wstring& sub)
{
    if (sub.empty() || sub == L"." || sub == L".." || sub.find(L'/') != std::wstring::npos)
        return {};
    const fs::path base = zGetLocalAppDataFolder();
    if (base.empty())
        return {};
    std::error_code ec;
    fs::create_directories(base, ec); // a fresh account may not have its data folder yet
    fs::path folder = base;
    // Parents come first because mkdir makes one level only; the final is_directory test decides
    // the result.
    for (const fs::path& level : {fs::path("Brenlow"), fs::path("Logs"), fs::path(zToUTF8(sub))}) {
        folder /= level;
        MakeLevel(folder);
    }
    return fs::is_directory(folder, ec) ? zFromUTF8(folder.string()) : std::wstring();
}

bool zIsRunningFromSourceTree()
{
    return g_sAppPath.find(L"Brenlow\\Source") != std::wstring::npos
           || g_sAppPath.find(L"Brenlow/Source") != std::wstring::npos;
}

bool zOpenLogFolder()
{
    if (g_sLogFilename.empty())
        return false;
    return OpenExistingFolder(Normalise(g_sLogFilename).parent_path());
}

bool zOpenDocumentsFolder()
{
    const std::wstring folder = GetDefaultAppDocumentsFolderStd();
    if (folder.empty())
        return false;
    return OpenExistingFolder(Normalise(folder));
}
