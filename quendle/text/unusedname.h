#pragma once
// A file name beside an existing file, for writers that must not replace what is there.
#include <string>
#include <string_view>

// `path` when nothing exists there (not even a dangling link), else the first of
// "<name> (2)<.ext>", "<name> (3)<.ext>", ... that does not exist.
std::wstring zUnusedFileName(std::wstring_view path);
