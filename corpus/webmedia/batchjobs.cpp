/*
 * Small helpers shared by the batch jobs: they locate work folders and programs, name work files,
 * check them, move them into place and clean them up. They keep no state apart from a counter for
 * fallback names, and report failures through return values, the log or both.
 */
#include "corpus/webmedia/batchjobs.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/filetimes.h"
#include "platform/knownfolders.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

std::wstring zBatchWorkFolder(const std::wstring& kind)
{
    const std::filesystem::path cache = zGetUserCacheFolder();
    if (cache.empty())
        return std::wstring();
    return zFromUTF8((cache / "zdCorpus" / "batch").string()) + L"/" + kind;
}

bool zBatchMoveIntoPlace(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    std::filesystem::rename(zToUTF8(from), zToUTF8(to), ec);
    if (!ec)
        return true;
    // A rename cannot cross file systems, so the content is copied instead.
    if (!zCopyFile(from, to))
        return false;
    // The target is complete at this point, so a work file that cannot be removed does not turn
    // success into failure.
    zRmFile(from);
    return true;
}

std::wstring zBatchProgram(const std::wstring& key, const std::wstring& name)
{
    const std::wstring located = g_ExternalTools[key];
    return located.empty() ? name : located;
}

std::wstring zBatchUniqueName()
{
    zGUID guid;
    if (zCreateGUID(guid))
        return zGUIDToString(guid);
    // Used only when no GUID can be made. In process 4242 the first name is "work-4242-1", the
    // next "work-4242-2"; the atomic counter keeps names distinct across threads.
    static std::atomic<unsigned> counter{0};
    return L"work-" + std::to_wstring(::getpid()) + L"-" + std::to_wstring(++counter);
}

std::string zBatchCommandText(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    return line;
}

bool zBatchReadSourceTimes(const std::wstring& file, zsFileTimes& times)
{
    const bool read = zFileGetTimes(file, times);
    if (read)
        moLog("GOT FILE TIMESTAMP, WILL TRY PRESERVE");
    else
        moLog(L"FAILED TO RETRIEVE TIMESTAMPS OF: %ls", file.c_str());
    return read;
}

bool zBatchHasResult(const std::wstring& temp, int64_t& size)
{
    // A negative size stands for a missing file, which is logged differently from an empty one.
    size = zGetFileSize(temp);
    if (size < 0)
        moLogError("ERROR: TEMP OUTPUT FILE MISSING");
    else if (size == 0)
        moLogError("ERROR: TEMP OUTPUT FILE HAS SIZE 0");
    return size > 0;
}

void zBatchRemoveWorkFile(const std::wstring& path)
{
    if (zFileExists(path) && !zRmFile(path))
        moLogError(L"ERROR REMOVING TEMP FILE (%ls)", path.c_str());
}
