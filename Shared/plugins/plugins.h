#pragma once
// Plug-in modules (".zdplugin" shared objects, see docs/plugins.md) and the program's own tool
// plug-ins. GUI thread only.
#include "quendle/io/pluginregistry.h"

#include <functional>
#include <string>
#include <vector>

/// Handles of the modules loaded by Plugins_Load, in load order.
extern std::vector<void*> g_aPluginModules;
/// GUIDs of the tool plug-ins registered through zRegisterToolPlugin, in registration order.
extern std::vector<zGUID> g_aToolPluginGUIDs;

/// The user's plug-in folder: <local application data>/<application name>/Plugins ("" when the
/// home folder is unknown).
std::wstring zGetUserPluginFolder();

/// Loads every "*.zdplugin" of baseFolder/Plugins through the core's checked loader (a file
/// others may write, or that lies in a folder others may write, is refused). A module that fails
/// is logged and skipped. Returns the number loaded.
int Plugins_Load(const std::wstring& baseFolder);
/// Loads the modules of the program folder (g_sAppPath) and then of the user's plug-in folder.
int Plugins_LoadAll();
/// Unloads every module loaded by Plugins_Load, in load order.
void Plugins_Unload();

/// Asks whether `path` should be installed; true to go ahead.
using zPluginInstallConfirm = std::function<bool(const std::wstring& path)>;
/// Installs a ".zdplugin" file into the user's plug-in folder after `confirm` (default: a Yes/No
/// message box, which answers No when nobody can answer) and reloads all modules. The file is
/// copied aside with mode 0600 and renamed into place. False when refused or failed; a report box
/// is shown either way after the copy was tried.
bool Plugin_Install(const std::wstring& path, const zPluginInstallConfirm& confirm = {});

/// Registers a tool plug-in with g_pPluginRegistry under `guid` (a null GUID: a new random one)
/// and remembers it. Nothing without a registry or function. Returns the GUID used (null: none).
zGUID zRegisterToolPlugin(TOOLPLUGIN_PROC proc, const std::wstring& name, const std::wstring& secondText,
                          const zGUID& guid = zGUID());
/// Unregisters every tool plug-in of zRegisterToolPlugin, last registered first.
void zUnregisterToolPluginsGeneric();
