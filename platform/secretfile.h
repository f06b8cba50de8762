#pragma once
// Small secrets (passwords, keys) in files only the user can read: <config folder>/zedra-secrets/
// <name>, the folder 0700 and the file 0600, never in the settings.
#include <string>

/// The secret file's path for `name` (a plain file name); empty when the config folder is unknown.
std::string zSecretFilePath(const std::string& name);

/// Writes `bytes` as the file at `path` (from zSecretFilePath): the folder is made private, the
/// bytes go to a private file aside, synced and renamed into place. False when any step fails; an
/// old file then stays as it was.
bool zWriteSecretFile(const std::string& path, const std::string& bytes);

/// Reads the file at `path` into `bytes` when it is a regular file of this user that nobody else
/// may read, and under 4 KB; otherwise (or when it is missing) false with `bytes` empty.
bool zReadSecretFile(const std::string& path, std::string& bytes);

/// Removes the file; true when it is gone (also when it was never there).
bool zRemoveSecretFile(const std::string& path);
