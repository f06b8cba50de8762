#pragma once
// ".zdsort" files: one sort method (plug-in GUID, name and configuration block) in the
// bounded Str_* layout: Int32 magic, Int32 version 1, String GUID text, String name,
// Int32 size and the block's bytes.

#include <string>

class zcSortMethod;
class zcSortRegistry;

// Reads a file into a new sort method (caller owns it), initialised through the registry
// (g_pSortRegistry when null). Null, with `error` set, for a missing, truncated or
// malformed file.
zcSortMethod* zReadSortMethodFile(const std::wstring& path, std::wstring* error = nullptr,
                                  const zcSortRegistry* registry = nullptr);
// Writes the method atomically (a temporary file renamed into place). False on failure,
// leaving any existing file untouched.
bool zWriteSortMethodFile(const std::wstring& path, const zcSortMethod& method,
                          std::wstring* error = nullptr);
