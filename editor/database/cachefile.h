#pragma once
// zcCacheFile: the local cache of a database document, an HDF5 file (platform/hdf5/h5file.h)
// that keeps a copy of what the cached database driver read, so that the next open reads the
// local file and asks the database only for what changed since.
//
// Layout: at the root the datasets OPENCACHE (Int32 1 while a driver uses the file),
// INCOMPLETECACHE (Int32 1 until the first full load finished), CACHEVERSION (Float 2.5),
// Timestamps, DTD, SortOrders, DICTIONARY and BLOCKS (records in cacherecords.h, sort orders as
// the sort-order stream), PROPERTIES (the document's property set as its stored text), the entry
// store ENTRIES (every entry's node stream with all
// descendants, one after the other, in a chunked dataset that grows and shrinks) and the groups
// "Partial" (entries held as not loaded) and "Cached" (entries held as loaded), each with the
// dataset Index: where each of its entries lies in the store and the modified time of its
// database row. An entry lies in at most one group. Opening reads both indexes once: a record
// is then one read (a whole run of records one read) instead of one dataset each.
//
// The indexes are written when the file closes; until then OPENCACHE says the file must not be
// trusted. The room of a rewritten or removed record is reused by the next records (best fit);
// at close the free tail is cut off, and the records are moved together when more than a
// quarter of the store lies free, so the file does not grow with the number of rewrites.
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
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/database/cacherecords.h"
#include "platform/hdf5/h5file.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcNode;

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
  /// The store's dataset at the root, and the index dataset in each group.
  static constexpr const char* kEntries = "ENTRIES";
  static constexpr const char* kIndex = "Index";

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
  /// The document's property set (quendle/runtime/propertiestext.h).
  bool WriteProperties(zcDocument* doc);
  // ---- their readers: false (the file marked for removal) when missing or refused
  bool ReadStamps(zsCacheStamps& stamps);
  bool ReadDTD(zcDocument* doc, std::vector<std::wstring>* errors);
  /// Replaces the document's sort methods (read before the dictionary).
  bool ReadSortOrders(zcDocument* doc);
  bool ReadDictionary(zcDocument* doc, std::wstring& error);
  bool ReadBlocks(zcDocument* doc, std::wstring& error);
  /// Sets the stored properties in the document's set; a line that does not parse is a message
  /// in `errors`, not a failure.
  bool ReadProperties(zcDocument* doc, std::vector<std::wstring>& errors);

  // ---- entries
  /// Writes the entry's node stream into "Cached" (`loaded`) or "Partial" and removes it from
  /// the other group. `modifiedMs`: the modified time of its database row, -1 to keep the one
  /// held (0 when none).
  bool WriteEntry(zcDocument* doc, zcEntry* entry, bool loaded, int64_t modifiedMs = -1);
  /// Writes a record as it is (WriteEntry's last step; checks plant damaged records with it).
  bool WriteRecord(moID id, bool loaded, std::string_view bytes, int64_t modifiedMs = -1);
  /// The entry's record as stored; false when the entry is not held or cannot be read.
  bool ReadRecord(moID id, std::string& bytes);
  /// The modified time held for the entry (0 when none or not held).
  int64_t GetModifiedMs(moID id) const;
  /// Sets the modified time held for an entry (nothing happens when it is not held).
  void SetModifiedMs(moID id, int64_t modifiedMs);
  /// The entries held with a modified time later than `sinceMs`, with that time, in no order.
  std::vector<std::pair<moID, int64_t>> GetModifiedSince(int64_t sinceMs) const;
  /// Bytes of the entry store, and those of them holding records.
  uint64_t GetStoreSize() const { return m_nStoreSize; }
  uint64_t GetRecordBytes() const;
  /// Removes the entry's dataset from both groups.
  bool RemoveEntry(moID id);
  /// Removes from both groups every entry whose ID is not in `keep` (entries deleted since the
  /// file was written).
  bool RemoveEntriesExcept(const std::set<moID>& keep);
  /// Which group holds the entry: kCached, kPartial or null.
  const char* GroupOf(moID id) const;

  /// What ReadEntries met.
  struct zsEntriesRead {
    std::vector<zcNode*> loaded;  // entries read from "Cached", in ID order (after a read that succeeded)
    int partial = 0;            // entries read from "Partial"
    int skipped = 0;            // refused "Partial" records
    std::vector<moID> refused;  // the entries of those records (by their dataset names)
    bool partialUnreadable = false;  // a "Partial" dataset could not be read (fatal for the caller)
    std::wstring error;
  };
  /// Reads every entry of both groups, in store order, and appends it unsorted to its section.
  /// Records are decoded on worker threads; the document is changed on the calling thread only.
  /// A "Cached" dataset that cannot be read or a record the node-stream reader refuses fails the
  /// read and marks the file; a refused "Partial" record is skipped. `warnings` receives the
  /// node-stream reader's warnings (the driver's load-error list).
  bool ReadEntries(zcDocument* doc, zsEntriesRead& result,
                   const std::function<void(const std::wstring&)>& warnings = {});

  /// The HDF5 file, for checks.
  zcH5File& GetH5() { return m_File; }

private:
  /// Reads and checks both indexes and the store's free room; false when damaged.
  bool LoadIndexes();
  /// Writes both indexes after cutting off the free tail (moving the records together first
  /// when much lies free).
  bool SaveIndexes();
  bool Compact();
  /// Room for `length` bytes: the smallest free extent that fits, else the store grows.
  bool Allocate(uint64_t length, uint64_t& offset);
  void Free(uint64_t offset, uint64_t length);
  void ForgetEntries();
  bool WriteRoot(const char* name, const std::string& bytes);
  bool ReadRoot(const char* name, std::string& bytes);
  bool SetMarker(const char* name);
  zcH5File m_File;
  std::filesystem::path m_Path;
  bool m_bRemove = false;
  zcCacheIndex m_Cached, m_Partial;
  uint64_t m_nStoreSize = 0;
  bool m_bIndexesChanged = false;  // since they were read or written
  std::map<uint64_t, uint64_t> m_FreeByOffset;          // offset -> length
  std::set<std::pair<uint64_t, uint64_t>> m_FreeBySize;  // (length, offset)
};
