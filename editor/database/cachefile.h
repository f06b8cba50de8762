#pragma once
// zcCacheFile: the local cache of a database document, an HDF5 file (platform/hdf5/h5file.h)
// that keeps a copy of what the cached database driver read, so that the next open reads the
// local file and asks the database only for what changed since.
//
// Layout: at the root the datasets OPENCACHE (Int32 1 while a driver uses the file),
// INCOMPLETECACHE (Int32 1 until the first full load finished), CACHEVERSION (Float 2.4),
// Timestamps, DTD, SortOrders, DICTIONARY and BLOCKS (records in cacherecords.h, sort orders as
// the sort-order stream), and the groups "Partial" (entries held as not loaded) and "Cached"
// (entries held as loaded), one dataset per entry named by its node ID in decimal holding the
// entry's node stream with all descendants. An entry lies in at most one group.
//
// Place: <root>/ODBCCache__/<data source>/<table prefix> (each of the two made a valid file
// name), folders 0700 and the file 0600, as it holds the whole dictionary and the accounts. The
// first root is "/ODBC" "CachePath" or the user's cache folder; when the file cannot be made
// there the fallback roots are tried in order (the caller stores the one that worked).
//
// Contract: a broken file is never repaired in place; a failure marks the file for removal and
// Close deletes it, so the next open builds a new one. Close of a file not marked removes
// OPENCACHE. One thread (the GUI's) uses a cache file. Nothing here throws.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/database/cacherecords.h"
#include "platform/hdf5/h5file.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;

/// What opening an existing cache file found.
enum class zeCacheOpen {
  Valid,       // in use now (OPENCACHE written)
  Missing,     // no file
  InUse,       // another running program holds it
  LeftOpen,    // OPENCACHE found: its last user did not end normally
  Incomplete,  // INCOMPLETECACHE found: the first load never finished
  Outdated,    // the version rule refuses it
  Damaged,     // not a cache file, or a root part is missing
};

/// The cache root of the user: `configured` when not empty, else <user cache folder>/<program>.
std::filesystem::path zCacheDefaultRoot(const std::wstring& configured, const std::string& program);
/// The fallback roots in order: <documents>/ZedraCache, <configuration>/ZedraCache,
/// <home>/ZedraCache (folders the system does not know are left out).
std::vector<std::filesystem::path> zCacheFallbackRoots();
/// <root>/ODBCCache__/<data source>/<prefix>, both names made valid file names.
std::filesystem::path zCacheFilePath(const std::filesystem::path& root, std::wstring datasource,
                                     std::wstring prefix);

class zcCacheFile {
public:
  static constexpr const char* kPartial = "Partial";
  static constexpr const char* kCached = "Cached";

  zcCacheFile() = default;
  ~zcCacheFile() { Close(); }
  zcCacheFile(const zcCacheFile&) = delete;
  zcCacheFile& operator=(const zcCacheFile&) = delete;

  /// Opens the file at the path and checks markers, root parts and the version rule against the
  /// database's schema version. Only a Valid file stays open (marked as in use); any other file
  /// is closed and left for CreateNew to replace.
  zeCacheOpen OpenExisting(const std::filesystem::path& file, float schemaVersion);
  /// Makes a new file under the first root where that works (`roots` in order; whatever lies at
  /// a root's file path is deleted first), with both groups and the markers OPENCACHE,
  /// INCOMPLETECACHE and the version. Returns the index of the root used, -1 when none worked.
  int CreateNew(const std::vector<std::filesystem::path>& roots, const std::wstring& datasource,
                const std::wstring& prefix);
  /// Closes the file: deletes it when marked for removal, else removes OPENCACHE first.
  void Close();
  bool IsOpen() const { return m_File.IsOpen(); }
  const std::filesystem::path& GetPath() const { return m_Path; }

  void MarkForRemoval() { m_bRemove = true; }
  bool IsMarkedForRemoval() const { return m_bRemove; }

  /// The first full load finished: INCOMPLETECACHE goes.
  bool ClearIncomplete();

  // ---- root datasets: false when the write failed (the file is then marked for removal)
  bool WriteStamps(const zsCacheStamps& stamps);
  bool WriteDTD(zcDocument* doc);
  bool WriteSortOrders(zcDocument* doc);
  bool WriteDictionary(zcDocument* doc);
  bool WriteBlocks(zcDocument* doc);
  // ---- their readers: false (the file marked for removal) when missing or refused
  bool ReadStamps(zsCacheStamps& stamps);
  bool ReadDTD(zcDocument* doc, std::vector<std::wstring>* errors);
  /// Replaces the document's sort methods (read before the dictionary).
  bool ReadSortOrders(zcDocument* doc);
  bool ReadDictionary(zcDocument* doc, std::wstring& error);
  bool ReadBlocks(zcDocument* doc, std::wstring& error);

  // ---- entries
  /// Writes the entry's node stream into "Cached" (`loaded`) or "Partial" and removes it from
  /// the other group.
  bool WriteEntry(zcDocument* doc, zcEntry* entry, bool loaded);
  /// Removes the entry's dataset from both groups.
  bool RemoveEntry(moID id);
  /// Removes from both groups every entry whose ID is not in `keep` (entries deleted since the
  /// file was written).
  bool RemoveEntriesExcept(const std::set<moID>& keep);
  /// Which group holds the entry: kCached, kPartial or null.
  const char* GroupOf(moID id);

  /// What ReadEntries met.
  struct zsEntriesRead {
    std::vector<moID> loaded;   // entries read from "Cached"
    int partial = 0;            // entries read from "Partial"
    int skipped = 0;            // refused "Partial" records
    std::vector<moID> refused;  // the entries of those records (by their dataset names)
    bool partialUnreadable = false;  // a "Partial" dataset could not be read (fatal for the caller)
    std::wstring error;
  };
  /// Reads every entry of both groups, in group order, and appends it unsorted to its section.
  /// A "Cached" dataset that cannot be read or a record the node-stream reader refuses fails the
  /// read and marks the file; a refused "Partial" record is skipped. `warnings` receives the
  /// node-stream reader's warnings (the driver's load-error list).
  bool ReadEntries(zcDocument* doc, zsEntriesRead& result,
                   const std::function<void(const std::wstring&)>& warnings = {});

  /// The HDF5 file, for checks.
  zcH5File& GetH5() { return m_File; }

private:
  bool WriteRoot(const char* name, const std::string& bytes);
  bool ReadRoot(const char* name, std::string& bytes);
  bool SetMarker(const char* name);
  zcH5File m_File;
  std::filesystem::path m_Path;
  bool m_bRemove = false;
};
