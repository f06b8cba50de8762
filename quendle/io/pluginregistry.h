#pragma once
// The plug-in registry: tool plug-ins (Tools-menu entries that are plain functions) by GUID, in
// registration order, and the loader of plug-in modules (".zdplugin" shared objects).
//
// Registering and unregistering fire Evt_PluginRegistered / Evt_PluginUnregistered (sender the
// registry, data the plug-in's GUID) after the change. GUI thread only.
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcIORegistry;
class zcSortRegistry;

/// A tool plug-in's function: no arguments, no result.
typedef void (*TOOLPLUGIN_PROC)();

enum : int {
    zPLUGIN_KIND_TOOL = 0,
};

struct zsPlugin
{
    int nKind = zPLUGIN_KIND_TOOL;
    zGUID guid{};
    std::wstring sName;
    /// Help text of the menu entry; "-" or empty means none.
    std::wstring sSecondText;
    TOOLPLUGIN_PROC pfnProc = nullptr;
    /// Stable key of the entry (the GUID's "{8-4-4-4-12}" text); the tools table keys icons by it.
    std::wstring sKey;
    /// Listed by the registry but left out of the Tools menu.
    bool bExcludeFromToolsMenu = false;
};

class zcPluginRegistry
{
public:
    zcPluginRegistry();
    ~zcPluginRegistry();
    zcPluginRegistry(const zcPluginRegistry&) = delete;
    zcPluginRegistry& operator=(const zcPluginRegistry&) = delete;

    /// Refused (false, logged) for a GUID already registered or a null function.
    bool RegisterToolPlugin(const zGUID& guid, const std::wstring& name,
                            const std::wstring& secondText, TOOLPLUGIN_PROC proc);
    bool UnregisterPlugin(const zGUID& guid);
    bool SetExcludeFromToolsMenu(const zGUID& guid, bool exclude);

    int GetNumPlugins() const;
    /// False when out of range.
    bool GetPlugin(int index, zsPlugin& plugin) const;
    bool FindPlugin(const zGUID& guid, zsPlugin& plugin) const;

    /// Calls the plug-in's function; false when unknown or without function. A tool plug-in's
    /// function takes no argument, so userData is not passed on.
    bool InvokePlugin(const zGUID& guid, void* userData = nullptr);
    bool InvokePlugin(const zsPlugin& plugin, void* userData = nullptr);

private:
    std::vector<zsPlugin> m_aPlugins;
};

extern zcPluginRegistry* g_pPluginRegistry;

/// Creates g_pPluginRegistry (when not yet there).
void zPluginsInit();
/// Unloads every plug-in module (zUnloadPluginModule in reverse load order), then deletes the
/// registry and sets the pointer to null.
void zPluginsDone();

// ---- plug-in modules -------------------------------------------------------------------------
// A module is a shared object exporting
//     extern "C" int zdPluginInit(zcPluginHost* host, int apiVersion);   // 0 = success
// and optionally
//     extern "C" void zdPluginDone();
// It registers what it offers through the host's registries.

constexpr int zPLUGIN_API_VERSION = 1;

/// What a module's initialisation receives.
struct zcPluginHost
{
    int nAPIVersion = zPLUGIN_API_VERSION;
    zcIORegistry* pIORegistry = nullptr;
    zcSortRegistry* pSortRegistry = nullptr;
    zcPluginRegistry* pPluginRegistry = nullptr;
};

/// Loads a module and calls its zdPluginInit. Refused, with the reason in `error`, when the file
/// is not a regular file, is not owned by the user or root, is writable by group or others, lies
/// in a folder writable by others, cannot be loaded, lacks zdPluginInit, or its initialisation
/// fails (the module is then unloaded again). Returns the module handle, null on failure.
void* zLoadPluginModule(const std::wstring& path, std::wstring& error);
/// Calls the module's zdPluginDone when present and unloads it. False for an unknown handle.
bool zUnloadPluginModule(void* module);
/// Handles of the loaded modules in load order.
std::vector<void*> zGetLoadedPluginModules();
