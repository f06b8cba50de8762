#pragma once
// zcCached: the database driver with a local cache ("Database (ODBC) with local cache"). It is
// zcODBC with a copy of what it read kept in the local HDF5 cache file of the data source and
// prefix (cachefile.h), so that a later open can read the file instead of the database.
//
// In this version the database is still what the document is loaded from: after every load the
// driver brings the cache file up to date (a file left open by a killed program, one whose first
// load never finished, an outdated or a damaged file is replaced by a new one), and entries move
// between the groups "Partial" and "Cached" as the driver marks them loaded or not. Opening
// from the cache waits for the entry loaders of the database driver.
#include <filesystem>
#include <memory>
#include <string>

#include "editor/database/cachefile.h"
#include "editor/database/odbc.h"

extern const wchar_t* const ODBC_CACHED_TAG;
extern const int ODBC_CACHED_FLAGS;

class zcCached : public zcODBC
{
public:
    zcCached();
    ~zcCached() override;

    /// zcODBC's load; once it is done the cache file is opened (or made) and written.
    int LoadDictionary(int& progress, std::wstring& status) override;
    int LoadDictionaryPartial(int& progress, std::wstring& status) override;
    bool MarkNodeAsLoaded(zcEntry* entry) override;
    bool MarkNodeAsNotLoaded(zcEntry* entry) override;
    void DetachDoc() override;

    /// The cache file of the open data source: the root from "/ODBC" "CachePath", else the
    /// user's cache folder.
    std::filesystem::path GetCacheFilePath() const;
    /// What opening the existing cache file found at the last load (Missing before one).
    zeCacheOpen GetCacheFound() const { return m_eFound; }
    zcCacheFile& GetCache() { return m_Cache; }

private:
    /// Opens or makes the cache file and writes the document into it; false (the file marked
    /// for removal) when that failed. The document stays loaded either way.
    bool UpdateCache();
    std::vector<std::filesystem::path> CacheRoots() const;
    zcCacheFile m_Cache;
    zeCacheOpen m_eFound = zeCacheOpen::Missing;
};

/// The registry's factory.
zcIO* zcCached_Create();
