/*
 * Names, rotates and writes backup copies of a document. The name functions only build strings;
 * the caller combines them with a folder, rotates the earlier files of the day and then has the
 * copy written. Writing borrows the document from its current driver for the length of one export,
 * so the order of locking, detaching and reattaching matters. Failures come back as false, an
 * empty string or a negative number.
 */
#include "editor/shell/backups.h"

#include <cstdio>
#include <ctime>
#include <cwchar>

#include "quendle/base/log.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

const wchar_t* const kExt = L".zddict";
const size_t kMaxStem = 200;

// A file name of at most kMaxStem characters before the extension, safe for the file system.
std::wstring NativeFileName(std::wstring stem)
{
    // Cut before the extension is added, so the extension is never lost. "AutoBackup 2024-05-01 "
    // takes 22 characters, which leaves 178 for the title.
    if (stem.size() > kMaxStem)
        stem.resize(kMaxStem);
    zMakeValidFilename(stem);
    return stem + kExt;
}

// Zero padding makes names sorted as text come out in date order.
std::wstring Date(const zsBackupTime& t)
{
    return zStrFormat(L"%04d-%02d-%02d", t.nYear, t.nMonth, t.nDay);
}

}  // namespace

zsBackupTime zsBackupTime::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zsBackupTime t;
    // std::tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5.
    t.nYear = local.tm_year + 1900;
    t.nMonth = local.tm_mon + 1;
    t.nDay = local.tm_mday;
    t.nHour = local.tm_hour;
    t.nMinute = local.tm_min;
    return t;
}

std::wstring zSettleBackupFolder(const std::wstring& configured, const std::wstring& appPath)
{
    std::wstring folder = configured;
    if (folder.empty())
        folder = zPathCombine(appPath, L"Backups");
    if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    return folder;
}

std::wstring zBackupTitle(const wchar_t* dictionaryTitle, size_t maxChars)
{
    std::wstring title = (dictionaryTitle && *dictionaryTitle) ? dictionaryTitle : L"Unnamed";
    if (maxChars && title.size() > maxChars)
        title.resize(maxChars);
    return title;
}

std::wstring zAutoBackupFileName(const std::wstring& title, const zsBackupTime& time)
{
    // The name holds the date but no time, so a second backup on the same day gets the same name;
    // zRotateAutoBackups moves the earlier file aside.
    return NativeFileName(L"AutoBackup " + Date(time) + L" " + title);
}

std::wstring zManualBackupFileName(const std::wstring& title, const zsBackupTime& time)
{
    return NativeFileName(L"Backup " + Date(time) + L" " + title);
}

std::wstring zManualBackupFolderName(const std::wstring& title, const zsBackupTime& time,
                                     const std::wstring& label)
{
    std::wstring name = zStrFormat(L"%ls (%04d-%02d-%02d %02dh%02d)", title.c_str(), time.nYear,
                                   time.nMonth, time.nDay, time.nHour, time.nMinute);
    std::wstring trimmed = label;
    zStrTrim(trimmed);
    if (!trimmed.empty())
        name += L" " + trimmed;
    return zMakeValidFilename(name);
}

std::wstring zFindFreeBackupFolder(const std::wstring& parent, const std::wstring& base,
                                   const std::function<void(const std::wstring&)>& tried)
{
    std::wstring name = base;
    // n is the number of the next candidate: the plain base is tested while n is 2, "base (2)"
    // while n is 3. A file of that name also counts as taken, since no folder could be made there.
    for (int n = 2; n < 10000; ++n) {
        std::wstring path = zPathCombine(parent, name);
        if (!zFolderExists(path) && !zFileExists(path))
            return name;
        name = zStrFormat(L"%ls (%d)", base.c_str(), n);
        if (tried)
            tried(name);
    }
    return std::wstring();
}

std::wstring zAutoBackupGenerationName(const std::wstring& fileName, int generation)
{
    std::wstring stem = fileName;
    if (zStrEndsWith(stem, kExt))
        stem.resize(stem.size() - wcslen(kExt));
    return zStrFormat(L"%ls (%d)%ls", stem.c_str(), generation, kExt);
}

// With 3 generations, (3) is removed, (2) becomes (3), (1) becomes (2) and the file at path
// becomes (1).
bool zRotateAutoBackups(const std::wstring& path, int generations)
{
    // Nothing would be replaced, so the older generations stay where they are.
    if (!zFileExists(path))
        return true;
    if (generations < 1)
        return true;
    std::wstring folder = zFilenameGetPath(path);
    std::wstring name = zFilenameGetNameWithoutPath(path);
    auto generation = [&](int n) { return zPathCombine(folder, zAutoBackupGenerationName(name, n)); };
    std::wstring oldest = generation(generations);
    if (zFileExists(oldest) && !zRmFile(oldest))
        return false;
    // Runs from the oldest down, so each target name has been freed before a file moves to it.
    // Missing generations are skipped.
    for (int n = generations - 1; n >= 1; --n) {
        std::wstring from = generation(n);
        if (zFileExists(from) && std::rename(zToUTF8(from).c_str(), zToUTF8(generation(n + 1)).c_str()) != 0)
            return false;
    }
    return std::rename(zToUTF8(path).c_str(), zToUTF8(generation(1)).c_str()) == 0;
}

void zBackupExportOptions(SExportOptions& options)
{
    // Resets the whole structure first, so nothing the caller had set carries over into the
    // backup.
    options = SExportOptions();
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
}

int zWriteDocumentCopy(const zsDocumentCopyRequest& request, std::vector<std::wstring>* errors)
{
    zcIORegistry* registry = request.pRegistry ? request.pRegistry : g_pIORegistry;
    zcDocument* doc = request.pDoc;
    // Both early failures return before the document has been detached from anything, so there is
    // nothing to undo.
    if (!registry || !doc) {
        if (errors)
            errors->push_back(L"No document or no driver registry");
        return -1;
    }
    zcIO* io = registry->AllocateIO(request.guidType);
    if (!io) {
        if (errors)
            errors->push_back(L"The driver for the copy could not be created");
        return -1;
    }
    SExportOptions backupOptions;
    zBackupExportOptions(backupOptions);
    const SExportOptions& options = request.pOptions ? *request.pOptions : backupOptions;
    const bool wasDirty = doc->IsDirty();

    int result = -1;
    {
        // Logged before waiting: a "Lock" without a following "Locked" shows that the lock was not
        // obtained.
        if (request.pLogTag)
            moLog("%s:Lock", request.pLogTag);
        // Exactly one of the two guards receives the document. Both last to the end of this block,
        // so the current driver is attached again before the lock is released.
        zcDocumentWriteLock writeLock(request.bWriteLock ? doc : nullptr);
        zcDocumentReadLock readLock(request.bWriteLock ? nullptr : doc);
        if (request.pLogTag)
            moLog("%s:Locked", request.pLogTag);
        if (request.pCurrentIO)
            request.pCurrentIO->DetachDoc();
        io->AttachDoc(doc);
        // Starts as success so that a request that skips opening goes straight to the export.
        int opened = 1;
        if (request.bOpenTarget)
            opened = io->OpenDatasource(request.sPath);
        // Opening succeeds from 1 upwards. Otherwise 0 and -1 both give -1, while a lower code
        // such as -3 is passed on, so the result is negative in each case.
        if (opened >= 1)
            result = io->ExportDictionary(request.sPath, options, request.pProgress);
        else
            result = opened < -1 ? opened : -1;
        io->DetachDoc();
        // The error texts are read from the temporary driver, so they must be copied before it is
        // deleted.
        if (errors) {
            for (int i = 0; i < io->GetNumLoadErrors(); ++i)
                if (const wchar_t* e = io->GetLoadError(i))
                    errors->push_back(e);
            for (int i = 0; i < io->GetNumSaveErrors(); ++i)
                errors->push_back(io->GetSaveError(i).first);
        }
        delete io;
        if (request.pCurrentIO)
            request.pCurrentIO->AttachDoc(doc);
    }
    // A copy never changes whether the document has unsaved changes.
    if (wasDirty && !doc->IsDirty())
        doc->SetDirty();
    else if (!wasDirty && doc->IsDirty())
        doc->ClearDirty();
    return result;
}
