/*
 * Finds a free file name by probing the file system, first for the path itself and then for
 * numbered variants, without creating or reserving anything.
 */
#include "quendle/text/unusedname.h"

#include <sys/stat.h>

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {
// lstat examines a link itself, not its target; any failed call counts as free.
bool Taken(const std::wstring& path) {
  struct stat st;
  return lstat(zToUTF8(path).c_str(), &st) == 0;
}
}  // namespace

std::wstring zUnusedFileName(std::wstring_view path) {
  if (!Taken(std::wstring(path))) return std::wstring(path);
  const std::wstring folder = zFilenameGetPath(path);
  const std::wstring ext = zFilenameGetExt(path);
  const std::wstring stem = zFilenameGetNameWithoutExt(path);
  for (int n = 2;; ++n) {
    const std::wstring name = stem + L" (" + std::to_wstring(n) + L")" + (ext.empty() ? L"" : L"." + ext);
    const std::wstring candidate = folder.empty() ? name : zPathCombine(folder, name);
    if (!Taken(candidate)) return candidate;
  }
}
