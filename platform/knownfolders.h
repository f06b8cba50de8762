#pragma once
// Per-user folders of the desktop, found by the XDG base-directory and user-directory rules.
#include <filesystem>

/// The user's home folder ($HOME, else the password database); empty when unknown.
std::filesystem::path zGetHomeFolder();

/// Folder of per-user configuration files: $XDG_CONFIG_HOME when it is an absolute path, else
/// ~/.config. Empty when the home folder is unknown. The folder need not exist.
std::filesystem::path zGetUserConfigFolder();

/// Folder of per-user application data (logs, usage log, pending reports): $XDG_DATA_HOME when
/// it is an absolute path, else ~/.local/share. Empty when the home folder is unknown.
std::filesystem::path zGetLocalAppDataFolder();

/// Folder of per-user cached data, which may be deleted: $XDG_CACHE_HOME when it is an absolute
/// path, else ~/.cache. Empty when the home folder is unknown.
std::filesystem::path zGetUserCacheFolder();

/// The user's documents folder: XDG_DOCUMENTS_DIR from <config folder>/user-dirs.dirs when it is
/// set there ("$HOME/..." or an absolute path); else ~/Documents when that folder exists; else the
/// home folder itself. Empty when the home folder is unknown.
std::filesystem::path zGetDocumentsFolder();
