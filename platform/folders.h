#pragma once
// Where the running program and its read-only data live on this machine.
#include <filesystem>

/// Full path of the running executable (from /proc/self/exe); empty if it cannot be read.
std::filesystem::path zGetExecutablePath();

/// The "Data" folder of a program whose executable lies in programFolder: "Data" beside it, or,
/// when acceptParent is set and there is none, "../Data". Empty when neither exists.
std::filesystem::path zFindDataFolder(const std::filesystem::path& programFolder, bool acceptParent);
