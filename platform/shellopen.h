#pragma once
// Opening documents, folders and links with the desktop's default handler, and starting external
// programs, always from an argument vector: no text ever passes through a shell.
#include <string>
#include <vector>

/// Starts a program found on PATH with the given arguments (argv[0] is the program) and returns
/// at once; the child is reaped in the background. Returns false when argv is empty or the
/// program cannot be started.
bool zSpawnDetached(const std::vector<std::string>& argv);
/// The same with the child started in workingFolder (UTF-8; "" keeps the program's); the
/// program's own working folder never changes. False also when the folder cannot be entered.
bool zSpawnDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

/// Opens a folder, document or URL (UTF-8 text) with "xdg-open", passed as one argument exactly
/// as given. Returns false for an empty target or one that begins with "-" (which the opener would
/// read as an option), and when the opener cannot be started.
bool zShellExecuteW(const std::wstring& target);
