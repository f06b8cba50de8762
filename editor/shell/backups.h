#pragma once
// Backups of the open document: the backups folder, the names of automatic and manual backups,
// the rotation of a day's automatic backups, the automatic-backup schedule, and writing a copy
// of the document through a temporary native-file driver.
//
// Contract: nothing here touches a window; nothing throws. A written backup is either complete
// or absent (the native driver writes aside and renames into place). The document, its dirty
// flag and its current driver are the same after a backup as before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcDocument;
class zcIO;
class zcIORegistry;
class zcProgress;
struct SExportOptions;

/// A local calendar time to the minute (month 1-12).
struct zsBackupTime
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;

    /// The current local time.
    static zsBackupTime Now();
};

/// The backups folder to use: `configured`, or `appPath` + "/Backups" when that is empty; one
/// trailing "/" or "\" is removed.
std::wstring zSettleBackupFolder(const std::wstring& configured, const std::wstring& appPath);

/// The title used in backup names: the dictionary's title, or "Unnamed" when null or empty; cut
/// to `maxChars` characters when `maxChars` is not 0.
std::wstring zBackupTitle(const wchar_t* dictionaryTitle, size_t maxChars);

/// "AutoBackup YYYY-MM-DD <title>", cut to 200 characters, + ".zddict"; a valid file name.
std::wstring zAutoBackupFileName(const std::wstring& title, const zsBackupTime& time);
/// "Backup YYYY-MM-DD <title>", cut to 200 characters, + ".zddict"; a valid file name.
std::wstring zManualBackupFileName(const std::wstring& title, const zsBackupTime& time);
/// "<title> (YYYY-MM-DD HHhMM)", + " " + label when the label (trimmed of white space) is not
/// empty; a valid file name.
std::wstring zManualBackupFolderName(const std::wstring& title, const zsBackupTime& time,
                                     const std::wstring& label);
/// The first of `base`, `base (2)`, `base (3)`, ... that does not exist in `parent`; `tried` is
/// told every numbered candidate. Empty when none is free below 10000.
std::wstring zFindFreeBackupFolder(const std::wstring& parent, const std::wstring& base,
                                   const std::function<void(const std::wstring&)>& tried = {});

/// Earlier automatic backups of the same day kept beside the newest one.
constexpr int ZD_AUTOBACKUP_GENERATIONS = 3;
/// The name of generation `n` (1 = the previous one) of an automatic backup file name:
/// "<name without .zddict> (n).zddict".
std::wstring zAutoBackupGenerationName(const std::wstring& fileName, int generation);
/// Makes room for a new automatic backup at `path`: the oldest kept generation is removed, the
/// others move up by one, and an existing file at `path` becomes generation 1. False when a file
/// could not be moved (the backup should then not replace the existing file).
bool zRotateAutoBackups(const std::wstring& path, int generations = ZD_AUTOBACKUP_GENERATIONS);

/// The export options of a backup: defaults, no filter, incomplete entries included.
void zBackupExportOptions(SExportOptions& options);

/// How a copy of the document is written.
struct zsDocumentCopyRequest
{
    zcIORegistry* pRegistry = nullptr;  ///< where the driver type is found (g_pIORegistry when null)
    zGUID guidType{};                   ///< the driver type (the native file for backups)
    zcDocument* pDoc = nullptr;
    zcIO* pCurrentIO = nullptr;         ///< the document's own driver, or null
    std::wstring sPath;                 ///< the target
    const SExportOptions* pOptions = nullptr;  ///< backup options when null
    bool bOpenTarget = true;            ///< open the target with the new driver before exporting
    bool bWriteLock = true;             ///< hold the document's write lock (else its read lock)
    zcProgress* pProgress = nullptr;
    const char* pLogTag = nullptr;      ///< when set, "<tag>:Lock" and "<tag>:Locked" are logged
};
/// Writes the document through a temporary driver of the requested type: the current driver lets
/// go of the document, the new driver takes it, opens the target (when asked) and exports; then
/// the new driver lets go and is destroyed and the current driver takes the document back. The
/// dirty flag is kept. Returns the driver's result: < 0 failed (-1 when the driver could not be
/// made); the driver's load and save error texts are appended to `errors` when given.
int zWriteDocumentCopy(const zsDocumentCopyRequest& request,
                       std::vector<std::wstring>* errors = nullptr);
