/*
 * Reads and sets a file's access and modification times through stat and utimensat, passing the
 * path as UTF-8.
 */
#include "platform/filetimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "quendle/text/utf.h"

bool zFileGetTimes(const std::wstring& path, zsFileTimes& times)
{
    times = zsFileTimes();
    if (path.empty())
        return false;
    struct stat st;
    if (::stat(zToUTF8(path).c_str(), &st) != 0)
        return false;
    times.tAccess = st.st_atim;
    times.tModify = st.st_mtim;
    return true;
}

bool zFileSetTimes(const std::wstring& path, const zsFileTimes& times)
{
    if (path.empty())
        return false;
    // The order is fixed by utimensat: access time first, then modification time.
    const timespec both[2] = {times.tAccess, times.tModify};
    return ::utimensat(AT_FDCWD, zToUTF8(path).c_str(), both, 0) == 0;
}
