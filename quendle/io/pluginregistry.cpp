/*
 * Keeps a list of tool functions found by GUID and loads shared objects that can add to it.
 * Registering or removing an entry changes the list first and then fires an event; lookups hand
 * out copies, so callers hold no pointers into the vector. Loading a module goes from file checks
 * through dlopen and its init function to a mutex-guarded list of handles. zPluginsInit has to
 * come before the first load, because a module is given the registry pointer as it is at that
 * moment.
 */
#include "quendle/io/pluginregistry.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

zcPluginRegistry* g_pPluginRegistry = nullptr;

zcPluginRegistry::zcPluginRegistry() = default;
zcPluginRegistry::~zcPluginRegistry() = default;

// Both checks come before any change, so a refused call leaves the list as it was and fires no
// event.
bool zcPluginRegistry::RegisterToolPlugin(const zGUID& guid, const std::wstring& name,
                                          const std::wstring& secondText, TOOLPLUGIN_PROC proc)
{
    if (!proc) {
        moLogError(L"RegisterToolPlugin: no function for \"%ls\"; refused", name.c_str());
        return false;
    }
    for (const zsPlugin& p : m_aPlugins) {
        if (p.guid == guid) {
            moLogError(L"RegisterToolPlugin: %ls is already registered; \"%ls\" refused",
                       zGUIDToString2(guid).c_str(), name.c_str());
            return false;
        }
    }
    zsPlugin p;
    p.nKind = zPLUGIN_KIND_TOOL;
    p.guid = guid;
    p.sName = name;
    p.sSecondText = secondText;
    p.pfnProc = proc;
    p.sKey = zGUIDToString2(guid);
    m_aPlugins.push_back(std::move(p));
    // Handlers get a pointer to this local copy; one that needs the GUID after the call has to
    // copy it.
    zGUID data = guid;
    Evt_PluginRegistered.Trigger(this, &data);
    return true;
}

bool zcPluginRegistry::UnregisterPlugin(const zGUID& guid)
{
    auto it = std::find_if(m_aPlugins.begin(), m_aPlugins.end(),
                           [&](const zsPlugin& p) { return p.guid == guid; });
    if (it == m_aPlugins.end())
        return false;
    // Later entries move down by one: with three plug-ins, removing index 1 makes the former index
    // 2 the new index 1.
    m_aPlugins.erase(it);
    zGUID data = guid;
    Evt_PluginUnregistered.Trigger(this, &data);
    return true;
}

bool zcPluginRegistry::SetExcludeFromToolsMenu(const zGUID& guid, bool exclude)
{
    for (zsPlugin& p : m_aPlugins) {
        if (p.guid == guid) {
            p.bExcludeFromToolsMenu = exclude;
            return true;
        }
    }
    return false;
}

int zcPluginRegistry::GetNumPlugins() const
{
    return static_cast<int>(m_aPlugins.size());
}

bool zcPluginRegistry::GetPlugin(int index, zsPlugin& plugin) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_aPlugins.size())
        return false;
    plugin = m_aPlugins[static_cast<size_t>(index)];
    return true;
}

bool zcPluginRegistry::FindPlugin(const zGUID& guid, zsPlugin& plugin) const
{
    for (const zsPlugin& p : m_aPlugins) {
        if (p.guid == guid) {
            plugin = p;
            return true;
        }
    }
    return false;
}

bool zcPluginRegistry::InvokePlugin(const zGUID& guid, void* userData)
{
    // Working on a copy lets the function unregister its own entry, or register others, while it
    // runs.
    zsPlugin plugin;
    if (!FindPlugin(guid, plugin))
        return false;
    return InvokePlugin(plugin, userData);
}

bool zcPluginRegistry::InvokePlugin(const zsPlugin& plugin, void*)
{
    if (!plugin.pfnProc)
        return false;
    // An exception from the plug-in becomes a logged false and does not reach the caller.
    try {
        plugin.pfnProc();
    } catch (...) {
        moLogError(L"InvokePlugin: \"%ls\" failed", plugin.sName.c_str());
        return false;
    }
    return true;
}

// ---- modules -----------------------------------------------------------------------------------

namespace {

// Guards g_aModules only and is not recursive, so it must not be held while module code or
// zUnloadPluginModule runs.
std::mutex g_mutexModules;
std::vector<void*> g_aModules;

typedef int (*PLUGIN_INIT)(zcPluginHost*, int);
typedef void (*PLUGIN_DONE)();

// A file others could have replaced must not be loaded: it has to be a regular file of the user
// (or root), not writable by group or others, in a folder not writable by others unless sticky.
bool CheckModuleFile(const std::string& path, std::wstring& error)
{
    // stat follows symbolic links, so the type, owner and mode tested below are those of the
    // target.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = L"the file does not exist";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = L"not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        error = L"the file belongs to another user";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error = L"the file is writable by other users";
        return false;
    }
    std::string folder = path;
    const size_t slash = folder.find_last_of('/');
    // "dir/a" gives "dir", "/a" gives "/" because a slash at position 0 is kept, and "a" gives
    // ".".
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
    struct stat sd {};
    if (::stat(folder.c_str(), &sd) != 0) {
        error = L"the folder cannot be read";
        return false;
    }
    // Mode 0777 is refused but 1777 passes, as the sticky bit stops users from renaming or
    // deleting each other's files.
    if ((sd.st_mode & S_IWOTH) && !(sd.st_mode & S_ISVTX)) {
        error = L"the folder is writable by other users";
        return false;
    }
    return true;
}

}  // namespace

void* zLoadPluginModule(const std::wstring& path, std::wstring& error)
{
    error.clear();
    const std::string path8 = zToUTF8(path);
    if (!CheckModuleFile(path8, error)) {
        moLogError(L"Plugin \"%ls\" refused: %ls", path.c_str(), error.c_str());
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the module's symbols from serving modules loaded after it.
    void* module = ::dlopen(path8.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = L"cannot be loaded: " + moFromUTF8(why);
        moLogError(L"Plugin \"%ls\" %ls", path.c_str(), error.c_str());
        return nullptr;
    }
    auto init = reinterpret_cast<PLUGIN_INIT>(::dlsym(module, "zdPluginInit"));
    if (!init) {
        error = L"no zdPluginInit";
        moLogError(L"Plugin \"%ls\" refused: %ls", path.c_str(), error.c_str());
        ::dlclose(module);
        return nullptr;
    }
    // The struct lives only until this function returns; a module that needs the registries later
    // has to copy the pointers.
    zcPluginHost host;
    host.pIORegistry = g_pIORegistry;
    host.pSortRegistry = g_pSortRegistry;
    host.pPluginRegistry = g_pPluginRegistry;
    int rc = -1;
    try {
        rc = init(&host, zPLUGIN_API_VERSION);
    } catch (...) {
        rc = -1;
    }
    if (rc != 0) {
        error = L"its initialisation failed (" + std::to_wstring(rc) + L")";
        moLogError(L"Plugin \"%ls\": %ls", path.c_str(), error.c_str());
        ::dlclose(module);
        return nullptr;
    }
    {
        // Only a module whose init returned 0 is listed. dlopen gives the same handle for a file
        // already open, so a handle can be listed twice, each entry standing for one dlclose.
        std::lock_guard<std::mutex> lock(g_mutexModules);
        g_aModules.push_back(module);
    }
    moLog(L"Plugin loaded: \"%ls\"", path.c_str());
    return module;
}

bool zUnloadPluginModule(void* module)
{
    {
        std::lock_guard<std::mutex> lock(g_mutexModules);
        auto it = std::find(g_aModules.begin(), g_aModules.end(), module);
        if (it == g_aModules.end())
            return false;
        // The entry goes first and the lock is released before zdPluginDone runs, so that function
        // can ask for the module list without a deadlock.
        g_aModules.erase(it);
    }
    auto done = reinterpret_cast<PLUGIN_DONE>(::dlsym(module, "zdPluginDone"));
    if (done) {
        try {
            done();
        } catch (...) {
            moLogError(L"Plugin: zdPluginDone failed");
        }
    }
    ::dlclose(module);
    return true;
}

std::vector<void*> zGetLoadedPluginModules()
{
    std::lock_guard<std::mutex> lock(g_mutexModules);
    return g_aModules;
}

void zPluginsInit()
{
    if (!g_pPluginRegistry)
        g_pPluginRegistry = new zcPluginRegistry;
}

void zPluginsDone()
{
    for (;;) {
        void* module = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_mutexModules);
            if (g_aModules.empty())
                break;
            // The handle is only read here; zUnloadPluginModule takes the same mutex and removes
            // the entry, so the list gets shorter each round.
            module = g_aModules.back();
        }
        zUnloadPluginModule(module);
    }
    // Deleted last, so that a module's zdPluginDone can still unregister its plug-ins.
    delete g_pPluginRegistry;
    g_pPluginRegistry = nullptr;
}
