#pragma once
// A file's access and modification times, read and carried over to another file (a conversion or
// a rewritten copy keeps the times of its source).
#include <ctime>
#include <string>

/// The times of one file, to the nanosecond.
struct zsFileTimes
{
    timespec tAccess{};
    timespec tModify{};
};

/// Reads the access and modification times of `path` (links followed). False, with `times`
/// zeroed, when the path is empty or cannot be read.
bool zFileGetTimes(const std::wstring& path, zsFileTimes& times);

/// Sets both times of `path` to `times`. False when the path is empty or the times cannot be set.
/// The creation time cannot be set on this platform and is left as it is.
bool zFileSetTimes(const std::wstring& path, const zsFileTimes& times);
