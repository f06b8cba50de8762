/*
 * Loads plug-in modules from the program's and the user's folders, installs new ones, and
 * registers the program's own tool plug-ins. Module handles collect in g_aPluginModules and tool
 * GUIDs in g_aToolPluginGUIDs; the two lists are filled and emptied independently. An installation
 * unloads the modules, copies the file and loads everything again, in that order.
 */
#include "Shared/plugins/plugins.h"

#include "Shared/messages/messagebox.h"
#include "platform/knownfolders.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::vector<void*> g_aPluginModules;
std::vector<zGUID> g_aToolPluginGUIDs;

namespace {

bool AskInstall(const std::wstring& path)
{
    const std::wstring text = g_LocEngine.FindTranslation("PLUGIN_INSTALL_ARE_YOU_SURE") + L"\n\n" + path;
    return zMessageBox(wxString(text), wxString(g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM")),
                       wxYES_NO | wxICON_QUESTION) == wxYES;
}

// Copies src to dst through a private temporary file renamed into place.
bool CopyPrivately(const std::wstring& src, const std::wstring& dst)
{
    const std::string from = zToUTF8(src);
    const std::string to = zToUTF8(dst);
    const std::string tmp = to + ".part";
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_TRUNC drops what an earlier broken copy left in the ".part" file, and O_NOFOLLOW makes the
    // open fail when that name is a symbolic link.
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes mean the end of the file and success; a negative count is a read error. An
        // interrupted read was already retried above.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write that takes fewer bytes than were read counts as a failure.
        ok = ::write(out, buf, static_cast<size_t>(n)) == n;
    }
    ::close(in);
    if (out >= 0) {
        // The mode given to open applies only to a newly created file, so it is set again for a
        // leftover one. The data is synced before the rename, so that the final name does not
        // point to unwritten content.
        ok = ::fchmod(out, 0600) == 0 && ::fsync(out) == 0 && ok;
        // close stands before `&& ok`, so the descriptor is closed even after an earlier error.
        ok = ::close(out) == 0 && ok;
    }
    // Both names lie in the same folder, so the rename replaces an existing file in one step: the
    // target is either the old file or the complete new one.
    if (ok)
        ok = ::rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

std::wstring zGetUserPluginFolder()
{
    const std::filesystem::path data = zGetLocalAppDataFolder();
    if (data.empty())
        return {};
    return (data / std::filesystem::path(g_sAppName.empty() ? L"Zedra" : g_sAppName) / "Plugins").wstring();
}

int Plugins_Load(const std::wstring& baseFolder)
{
    moLog(L"Plugins_Load(\"%ls\")", baseFolder.c_str());
    std::wstring folder = baseFolder;
    zStrPathAppendW(folder, L"Plugins");
    std::vector<std::wstring> files;
    zFindAllFiles(folder, L"*.zdplugin", files, false);
    int loaded = 0;
    for (const std::wstring& f : files) {
        moLog(L"Plugins_Load: Loading plugin: \"%ls\"", f.c_str());
        std::wstring error;
        if (void* module = zLoadPluginModule(f, error)) {
            // Handles are appended, so a reload has to call Plugins_Unload first, as
            // Plugin_Install does.
            g_aPluginModules.push_back(module);
            ++loaded;
        } else {
            moLogError(L"Plugins_Load: Failed to load plugin: \"%ls\" (%ls)", f.c_str(), error.c_str());
        }
    }
    return loaded;
}

int Plugins_LoadAll()
{
    int n = Plugins_Load(g_sAppPath);
    const std::wstring user = zGetUserPluginFolder();
    // Plugins_Load appends "Plugins" itself, so it gets the parent: for "<data>/<name>/Plugins"
    // that is "<data>/<name>".
    if (!user.empty())
        n += Plugins_Load(std::filesystem::path(user).parent_path().wstring());
    return n;
}

void Plugins_Unload()
{
    zcLog::LogStr("Plugins_Unload");
    for (void* module : g_aPluginModules)
        zUnloadPluginModule(module);
    // Emptied so that a second call does not unload the same handles again.
    g_aPluginModules.clear();
}

bool Plugin_Install(const std::wstring& path, const zPluginInstallConfirm& confirm)
{
    if (!(confirm ? confirm(path) : AskInstall(path)))
        return false;
    const std::wstring folder = zGetUserPluginFolder();
    bool ok = !folder.empty();
    std::wstring target;
    if (ok) {
        std::error_code ec;
        // With an error code the call does not throw. If the folder could not be made, the copy
        // below fails and the failure is reported there.
        std::filesystem::create_directories(folder, ec);
        ::chmod(zToUTF8(folder).c_str(), 0700);
        // Only the file name of the source is kept, so a plug-in of the same name in the user's
        // folder is replaced.
        target = (std::filesystem::path(folder) / std::filesystem::path(path).filename()).wstring();
    }
    // The modules are unloaded before a file of theirs may be replaced. Loading runs again even
    // when the copy failed, so the plug-ins installed before come back.
    Plugins_Unload();
    ok = ok && CopyPrivately(path, target);
    Plugins_LoadAll();
    if (ok) {
        // A catalogue text is never a printf format: its "%s" is replaced as text.
        wxString text(g_LocEngine.FindTranslation("PLUGIN_INSTALLED"));
        text.Replace("%s", wxString(g_sAppName));
        zMessageBox(text, wxString(g_LocEngine.FindTranslation("MESSAGETITLE_INFO")), wxOK | wxICON_INFORMATION);
    } else
        zMessageBox(wxString(g_LocEngine.FindTranslation("PLUGIN_INSTALL_FAILED")),
                    wxString(g_LocEngine.FindTranslation("MESSAGETITLE_ERROR")), wxOK | wxICON_ERROR);
    return ok;
}

zGUID zRegisterToolPlugin(TOOLPLUGIN_PROC proc, const std::wstring& name, const std::wstring& secondText,
                          const zGUID& guid)
{
    if (!g_pPluginRegistry || !proc)
        return zGUID();
    zGUID id = guid;
    // A GUID passed by the caller is used as it is; a new one is created only for a null GUID.
    if (id.IsNull() && !zCreateGUID(id))
        return zGUID();
    // The GUID is remembered only after the registry has accepted it, so the cleanup does not try
    // to remove a refused plug-in.
    if (!g_pPluginRegistry->RegisterToolPlugin(id, name, secondText, proc))
        return zGUID();
    g_aToolPluginGUIDs.push_back(id);
    return id;
}

void zUnregisterToolPluginsGeneric()
{
    moLog("zUnregisterToolPluginsGeneric");
    while (!g_aToolPluginGUIDs.empty()) {
        if (g_pPluginRegistry)
            g_pPluginRegistry->UnregisterPlugin(g_aToolPluginGUIDs.back());
        // Removed from the list even without a registry; otherwise the loop would not end.
        g_aToolPluginGUIDs.pop_back();
    }
}
