#pragma once
// The per-user logs folder with its sub-folders, the source-tree test, and opening the log and
// documents folders in the desktop's file manager.
#include <string>

/// "<local application data>/Brenlow/Logs/<sub>", each missing level created (mode 0700). Empty
/// when the data folder is unknown, when `sub` is not a single plain folder name, or when the
/// folder does not exist after the attempt.
std::wstring zGetLogsFolder(const std::wstring& sub);

/// True when the program folder (g_sAppPath) lies inside the maker's source tree: it contains
/// "Brenlow/Source" or "Brenlow\Source" (case-sensitive).
bool zIsRunningFromSourceTree();

/// Opens the folder of the application log file (g_sLogFilename, normalised) in the file
/// manager. False, doing nothing, when that folder is unknown or does not exist.
bool zOpenLogFolder();

/// Opens the application's documents folder in the file manager. False, doing nothing, when it
/// is unknown or does not exist.
bool zOpenDocumentsFolder();
