#pragma once
// zcCached: the database driver with a local cache ("Database (ODBC) with local cache"). It is
// zcODBC with a copy of what it read kept in the local HDF5 cache file of the data source and
// prefix (cachefile.h), so that a later open reads the file and asks the database only for what
// changed since.
//
// The load runs in stages, one per LoadDictionaryPartial call. Without a usable file (none, left
// open by a program that did not end, never finished, outdated, damaged, or the database's
// structure, styles or blocks changed since it was written) a new file is made and the database
// is loaded as zcODBC loads it, the entries landing in the file as they are marked loaded or
// not. With a usable file the structure, sort methods, sections, blocks and every entry come
// from it; then the user's check-outs are taken back and the entries other users changed,
// added or deleted since the file was written are taken over as the database driver takes over
// other users' saves (CheckDocUpToDate, its overlap window reaching back from the file's stamp):
// a changed entry becomes a shell that is read again when opened, a new one a shell, a deleted
// one goes, and what referred to a deleted one is read again. The file keeps the modified time
// of each entry row it holds, so rows it already holds are not taken over again.
//
// A failed write of a root part of the file, or a failed read of a not loaded entry, ends the
// program after the automatic backup (the database holds what was saved, the backup the rest);
// any other cache failure marks the file for removal and the next open builds a new one.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "editor/database/cachefile.h"
#include "editor/database/odbc.h"

extern const wchar_t* const ODBC_CACHED_TAG;
extern const int ODBC_CACHED_FLAGS;

/// The most entries a batch over the document keeps loaded before it saves (then less the
/// protected ones).
constexpr int kCachedMaxEntriesInMemory = 200;

class zcCached : public zcODBC
{
public:
    zcCached();
    ~zcCached() override;

    /// One load stage: 2 call again, 0 done, -1 failed (load errors say why).
    int LoadDictionaryPartial(int& progress, std::wstring& status) override;
    bool MarkNodeAsLoaded(zcEntry* entry) override;
    bool MarkNodeAsNotLoaded(zcEntry* entry) override;
    /// Also removes an entry from the file.
    void DeleteNode(zcNode* node) override;
    void DetachDoc() override;
    /// kCachedMaxEntriesInMemory less the application's protected entries.
    int GetMaximumEntriesAllowedInMemory() override;

    /// The cache file of the open data source: the root from "/ODBC" "CachePath", else the
    /// user's cache folder.
    std::filesystem::path GetCacheFilePath() const;
    /// What opening the existing cache file found at the last load (Missing before one).
    zeCacheOpen GetCacheFound() const { return m_eFound; }
    /// Whether the last load read the document from the cache.
    bool WasLoadedFromCache() const { return m_bFromCache; }
    /// Entries the last cached load took from the database because they changed, came or went
    /// since the file was written.
    int GetEntriesTakenFromDatabase() const { return m_nTakenFromDatabase; }
    /// The stage the next LoadDictionaryPartial runs.
    int GetCacheLoadStage() const { return m_nCacheLoadStage; }
    zcCacheFile& GetCache() { return m_Cache; }
    /// Takes back the current user's check-outs through zcODBC::LoadCheckouts, each entry read
    /// again from the database and held as checked out (not loaded in the cache); an account
    /// logged on elsewhere keeps its rows there. False when the database cannot be read.
    bool LoadCheckouts();
    /// The folders a cache file may lie below, in the order they are tried: the root named by
    /// `configured` (the "/ODBC" "CachePath" setting; empty: the user's cache folder), then the
    /// fallback roots.
    static std::vector<std::filesystem::path> CacheRootsFor(const std::wstring& configured);

protected:
    bool MayDeferLogonCheck() const override;
    /// Only while the data source has no cache file: an open from the file reads no entry list.
    bool PreOpensWorkersAtOpen() const override;

private:
    /// Whether the load stage reads only the file and the database's stamps (no user needed).
    static bool ReadsWithoutUser(int stage);
    /// The deferred log-on was refused (0) or failed (-1): what the file put into the document
    /// goes, the file is closed as it was, and the load fails.
    int RefusedLogon(int logon);
    std::vector<std::filesystem::path> CacheRoots() const;
    /// The row's modified time the database driver saw for the entry, -1 when none.
    int64_t SeenModifiedMs(const zcEntry* entry) const;
    /// The change stamps of the database's info row, the document's being the later of its own
    /// and the newest entry change; false when there is no row.
    bool ReadDatabaseStamps(zsCacheStamps& stamps);
    /// The modified times of the entry rows changed inside the overlap window before `stamp`
    /// (none later than it), kept for the new file's entries.
    bool ReadRecentModifiedTimes(const zcDateTime& stamp);
    /// Takes over what changed in the database since the file's stamp through CheckDocUpToDate,
    /// the rows the file holds with their modified times skipped.
    bool TakeOverSinceTheFile();
    /// Takes over the rows of `missing` (entries whose records the file could not give).
    bool TakeOverEntries(const std::vector<moID>& missing);
    /// Writes the root parts of the file; a failure ends the program (FatalCacheError).
    bool WriteRootParts(const zsCacheStamps& stamps);
    /// The cache cannot be trusted and work may be lost: the file is marked for removal, the
    /// user told, the open document backed up, the error log saved and the program asked to end.
    void FatalCacheError(const char* what, bool writing, const char* file, int line);
    /// Stage failed: the file is marked for removal and the load fails with `error`.
    int FailStage(const std::wstring& error);

    zcCacheFile m_Cache;
    zeCacheOpen m_eFound = zeCacheOpen::Missing;
    int m_nCacheLoadStage = 0;
    bool m_bFromCache = false;
    int m_nTakenFromDatabase = 0;
    zsCacheStamps m_FileStamps;      // what the file was written with
    zsCacheStamps m_DatabaseStamps;  // what the database said at this load
    std::vector<moID> m_aRefusedRecords;  // entries the file held in records it could not read
    std::map<moID, zcDateTime> m_mapRecentModified;  // ReadRecentModifiedTimes
    // While TakeOverSinceTheFile runs: the entries taken over, what referred to each of them, and
    // the referrers of deleted entries, read again afterwards.
    bool m_bTakingOver = false;
    std::set<moID> m_setTaken;
    std::map<moID, std::vector<moID>> m_mapReferrers;
    std::vector<moID> m_aReadAgain;
};

/// The registry's factory.
zcIO* zcCached_Create();
