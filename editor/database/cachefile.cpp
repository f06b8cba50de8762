/*
 * Keeps document entries as records of varying length in one growing store inside an HDF5 file.
 * Two in-memory indexes, one for loaded and one for not loaded entries, map an ID to offset,
 * length and modified time, and a list of free extents tells where new records fit. OpenExisting
 * or CreateNew has to come first; record writes and removals then change the indexes, and Close
 * writes them back before it takes the open marker away. Structure, sort methods, dictionary,
 * blocks, properties and stamps are single datasets at the root. Most failures mark the file for
 * removal, which Close carries out.
 */
#include "editor/database/cachefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/knownfolders.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/propertiestext.h"
#include "quendle/storage/entryloader.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Stands in the file from open to an orderly Close. While it is there the indexes on disk may be
// older than the records, so OpenExisting refuses the file.
constexpr const char* kOpenMarker = "OPENCACHE";
// Set by CreateNew and taken away by ClearIncomplete; a file that still has it was never filled to
// the end.
constexpr const char* kIncompleteMarker = "INCOMPLETECACHE";
constexpr const char* kVersion = "CACHEVERSION";
constexpr const char* kStamps = "Timestamps";
constexpr const char* kDTD = "DTD";
constexpr const char* kSortOrders = "SortOrders";
constexpr const char* kDictionary = "DICTIONARY";
constexpr const char* kBlocks = "BLOCKS";
constexpr const char* kProperties = "PROPERTIES";

// Makes every missing folder from the root down to `folder` for the owner only.
bool MakePrivateFolders(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  // The recursion ends at the root, whose parent is itself, or at a relative path without a
  // parent.
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakePrivateFolders(folder.parent_path()))
    return false;
  // EEXIST is accepted when a folder is there, since another process may have made it after the
  // test above.
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(folder, ec));
}

// Whether another process holds the file (HDF5 locks the files it opens).
bool HeldByAnotherProcess(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The shared lock is refused only while someone holds an exclusive one, so plain readers do not
  // count. The lock belongs to the open file, not to the process: a handle of this process would
  // look foreign too, which is why OpenExisting calls Close first.
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Parts of the entry store: runs of records are read this many bytes at a time.
constexpr uint64_t kStoreChunk = 64 * 1024;
// A small window, used again run after run: each fresh page of a larger one costs a page fault,
// which made up most of the loading thread's share of the read.
constexpr uint64_t kReadWindow = 1u << 20;
// Records per batch decoded on a worker thread.
constexpr size_t kDecodeBatch = 256;

}  // namespace

// A configured root is taken as it stands; the program name is added only below the user's cache
// folder. Without such a folder the result is an empty path.
fs::path zCacheDefaultRoot(const std::wstring& configured, const std::string& program) {
  if (!configured.empty()) return fs::path(zToUTF8(configured));
  fs::path cache = zGetUserCacheFolder();
  return cache.empty() ? fs::path() : cache / program;
}

// Bases the platform cannot name are skipped, so the list may be shorter than three or empty.
std::vector<fs::path> zCacheFallbackRoots() {
  std::vector<fs::path> roots;
  for (const fs::path& base : {zGetDocumentsFolder(), zGetUserConfigFolder(), zGetHomeFolder()})
    if (!base.empty()) roots.push_back(base / "ZedraCache");
  return roots;
}

// The names are taken by value because they are cleaned in place. The prefix names the file
// itself, not a folder: data source "Main" and prefix "AB" give root/ODBCCache__/Main/AB.
fs::path zCacheFilePath(const fs::path& root, std::wstring datasource, std::wstring prefix) {
  zMakeValidFilename(datasource);
  zMakeValidFilename(prefix);
  return root / "ODBCCache__" / fs::path(zToUTF8(datasource)) / fs::path(zToUTF8(prefix));
}

// Only Valid leaves the file open and its indexes loaded. With any other answer the file stays on
// disk, closed and with no path remembered, so a later Close does not delete it.
zeCacheOpen zcCacheFile::OpenExisting(const fs::path& file, float schemaVersion) {
  Close();
  // Reset only after Close, which needs the flag to delete the file held before.
  m_bRemove = false;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return zeCacheOpen::Missing;
  if (HeldByAnotherProcess(file)) {
    moLog("The cache file [%s] is held by another program", file.c_str());
    return zeCacheOpen::InUse;
  }
  if (!m_File.Open(file.string())) return zeCacheOpen::Damaged;
  m_Path = file;
  zeCacheOpen state = zeCacheOpen::Valid;
  std::string bytes;
  float version = 0;
  if (m_File.Exists("", kOpenMarker))
    state = zeCacheOpen::LeftOpen;
  else if (m_File.Exists("", kIncompleteMarker))
    state = zeCacheOpen::Incomplete;
  else if (!m_File.Read("", kVersion, bytes) || !zCacheReadFloat(bytes, version))
    state = zeCacheOpen::Damaged;
  else if (!zIsCacheVersionValid(version, schemaVersion))
    state = zeCacheOpen::Outdated;
  else
    // A file written before the properties were kept is rebuilt from the database.
    for (const char* part : {kStamps, kDTD, kSortOrders, kDictionary, kBlocks, kProperties, kEntries, kPartial, kCached})
      if (!m_File.Exists("", part)) state = zeCacheOpen::Damaged;
  if (state == zeCacheOpen::Valid && !LoadIndexes()) state = zeCacheOpen::Damaged;
  // The marker is flushed before the caller can change a record, so a program that dies later
  // leaves a file the next open refuses.
  if (state == zeCacheOpen::Valid && !SetMarker(kOpenMarker)) state = zeCacheOpen::Damaged;
  if (state != zeCacheOpen::Valid) {
    // Closes the bare handle, not through Close(), which would take the open marker away and let a
    // file that was left open pass as properly closed next time.
    m_File.Close();
    m_Path.clear();
    ForgetEntries();
  }
  return state;
}

// Returns the index of the root that worked, so 0 is the preferred place and more than 0 a
// fallback, or -1. A root where the file cannot be created is passed over, but a file that was
// created and cannot take its first parts ends the search.
int zcCacheFile::CreateNew(const std::vector<fs::path>& roots, const std::wstring& datasource,
                           const std::wstring& prefix) {
  Close();
  m_bRemove = false;
  for (size_t i = 0; i < roots.size(); ++i) {
    const fs::path file = zCacheFilePath(roots[i], datasource, prefix);
    // The status calls below do not follow links: a link at this place is removed itself and its
    // target stays.
    std::error_code ec;
    moLog("Trying to create cache file [%s]", file.c_str());
    // What lies at the place of the file (an outdated or broken file, or a folder) goes first.
    if (fs::is_directory(fs::symlink_status(file, ec)))
      fs::remove_all(file, ec);
    else if (fs::exists(fs::symlink_status(file, ec)))
      fs::remove(file, ec);
    if (!MakePrivateFolders(file.parent_path()) || !m_File.Create(file.string())) {
      moLog("Failed to create cache file [%s]", file.c_str());
      continue;
    }
    m_Path = file;
    ForgetEntries();
    // The order lets a file broken off anywhere in here be refused: without a version it counts as
    // damaged, and the version is written only after both markers are flushed. The empty indexes
    // are needed because LoadIndexes fails without them.
    const bool ok = m_File.CreateGroup(kPartial) && m_File.CreateGroup(kCached) &&
                    m_File.CreateStore("", kEntries, kStoreChunk) && m_File.Write(kPartial, kIndex, zCacheWriteIndex({})) &&
                    m_File.Write(kCached, kIndex, zCacheWriteIndex({})) && SetMarker(kIncompleteMarker) && SetMarker(kOpenMarker) &&
                    m_File.Write("", kVersion, zCacheWriteFloat(kCacheFormatVersion)) && m_File.Flush();
    if (!ok) {
      MarkForRemoval();
      Close();
      return -1;
    }
    if (i > 0) moLog("Success creating cache file at fallback path [%s]", file.c_str());
    return int(i);
  }
  moLog("Failed to create cache file - no more fallbacks");
  return -1;
}

// Safe to call again or with nothing open. A file to be removed keeps its open marker, so that it
// is still refused if the deletion fails.
void zcCacheFile::Close() {
  if (m_File.IsOpen()) {
    // The indexes first: a file whose indexes could not be written goes.
    if (!m_bRemove && !SaveIndexes()) m_bRemove = true;
    if (!m_bRemove) {
      // Last of the changes: once the marker is gone the next open trusts the indexes written
      // above.
      m_File.Remove("", kOpenMarker);
      m_File.Flush();
    }
    m_File.Close();
  }
  ForgetEntries();
  // A file marked for removal goes even when its handle was lost on the way.
  if (m_bRemove && !m_Path.empty()) {
    std::error_code ec;
    fs::remove(m_Path, ec);
    moLog("Removed the cache file [%s]", m_Path.c_str());
  }
  // With no path a second Close deletes nothing; m_bRemove itself stays set until the next
  // OpenExisting or CreateNew.
  m_Path.clear();
}

// Only the presence of the dataset is tested, not its value. It is flushed at once so that it is
// on disk before the changes it guards.
bool zcCacheFile::SetMarker(const char* name) {
  return m_File.Write("", name, zCacheWriteInt32(1)) && m_File.Flush();
}

// To be called when the whole document is in the file, since from then on the file can be opened
// as valid after an orderly Close.
bool zcCacheFile::ClearIncomplete() {
  if (m_File.Remove("", kIncompleteMarker) && m_File.Flush()) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::WriteRoot(const char* name, const std::string& bytes) {
  if (m_File.Write("", name, bytes)) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::ReadRoot(const char* name, std::string& bytes) {
  if (m_File.Read("", name, bytes)) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::WriteStamps(const zsCacheStamps& stamps) { return WriteRoot(kStamps, zCacheWriteStamps(stamps)); }

bool zcCacheFile::WriteDTD(zcDocument* doc) {
  std::string bytes;
  if (!zCacheWriteDTD(doc, bytes)) {
    MarkForRemoval();
    return false;
  }
  return WriteRoot(kDTD, bytes);
}

bool zcCacheFile::WriteSortOrders(zcDocument* doc) {
  zcMemoryOutStream s;
  WriteSortOrdersToStream(doc, &s);
  return WriteRoot(kSortOrders, s.GetString());
}

bool zcCacheFile::WriteDictionary(zcDocument* doc) {
  std::string bytes;
  if (!zCacheWriteDictionary(doc, bytes)) return false;
  return WriteRoot(kDictionary, bytes);
}

bool zcCacheFile::WriteBlocks(zcDocument* doc) { return WriteRoot(kBlocks, zCacheWriteBlocks(doc)); }

bool zcCacheFile::WriteProperties(zcDocument* doc) {
  return WriteRoot(kProperties, zPropertiesToXML(doc ? doc->GetProperties() : nullptr));
}

bool zcCacheFile::ReadStamps(zsCacheStamps& stamps) {
  std::string bytes;
  if (ReadRoot(kStamps, bytes) && zCacheReadStamps(bytes, stamps)) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::ReadDTD(zcDocument* doc, std::vector<std::wstring>* errors) {
  std::string bytes;
  if (ReadRoot(kDTD, bytes) && zCacheReadDTD(doc, bytes, errors)) return true;
  MarkForRemoval();
  return false;
}

// Belongs after ReadDTD, because it deletes the sort methods the document has by then and puts
// those of this dataset in their place.
bool zcCacheFile::ReadSortOrders(zcDocument* doc) {
  std::string bytes;
  if (!ReadRoot(kSortOrders, bytes)) return false;
  zcMemoryInStream s(std::move(bytes));
  // The structure's own copy (DTD) gives way to the dataset of the sort methods.
  while (doc && doc->GetNumSortMethods() > 0) doc->DeleteSortMethod(0);
  if (ReadSortOrdersFromStream(doc, &s)) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::ReadDictionary(zcDocument* doc, std::wstring& error) {
  std::string bytes;
  if (!ReadRoot(kDictionary, bytes)) {
    error = L"The dictionary could not be read from the cache";
    return false;
  }
  if (zCacheReadDictionary(doc, bytes, error)) return true;
  MarkForRemoval();
  return false;
}

bool zcCacheFile::ReadBlocks(zcDocument* doc, std::wstring& error) {
  std::string bytes;
  if (!ReadRoot(kBlocks, bytes)) {
    error = L"The blocks could not be read from the cache";
    return false;
  }
  if (zCacheReadBlocks(doc, bytes, error)) return true;
  MarkForRemoval();
  return false;
}

// Milder than the other readers: what the parser objects to goes into `errors` and the result
// stays true. Only an unreadable dataset fails and costs the file.
bool zcCacheFile::ReadProperties(zcDocument* doc, std::vector<std::wstring>& errors) {
  std::string bytes;
  if (!ReadRoot(kProperties, bytes)) return false;
  if (doc && doc->GetProperties()) zPropertiesFromXML(doc->GetProperties(), bytes, errors);
  return true;
}

// Touches memory only. It also clears the changed flag, so the emptied indexes are not written
// over those in the file; Close therefore saves before it calls this.
void zcCacheFile::ForgetEntries() {
  m_Cached.clear();
  m_Partial.clear();
  m_FreeByOffset.clear();
  m_FreeBySize.clear();
  m_nStoreSize = 0;
  m_bIndexesChanged = false;
}

// Free room is not stored in the file; it is worked out from the gaps between the records of both
// indexes.
bool zcCacheFile::LoadIndexes() {
  ForgetEntries();
  std::string bytes;
  uint64_t size = 0;
  if (!m_File.StoreSize("", kEntries, size)) return false;
  if (!m_File.Read(kCached, kIndex, bytes) || !zCacheReadIndex(bytes, size, m_Cached) ||
      !m_File.Read(kPartial, kIndex, bytes) || !zCacheReadIndex(bytes, size, m_Partial)) {
    moLog("The entry indexes of the cache are damaged");
    ForgetEntries();
    return false;
  }
  // An ID may be in one group only. The lookups try the loaded group first, so a second record
  // would be hidden and its room never given back.
  for (const auto& [id, slot] : m_Partial)
    if (m_Cached.count(id)) {
      moLog("The entry %u is in both groups of the cache", unsigned(id));
      ForgetEntries();
      return false;
    }
  std::map<uint64_t, uint64_t> free;
  if (!zCacheFreeExtents({&m_Cached, &m_Partial}, size, free)) {
    moLog("Entry records of the cache overlap");
    ForgetEntries();
    return false;
  }
  m_nStoreSize = size;
  for (const auto& [offset, length] : free) Free(offset, length);
  return true;
}

// The two maps hold the same extents, by offset for joining and by size for finding room, and have
// to change together. With 0 to 100 and 150 to 200 free, freeing 50 bytes at 100 leaves one extent
// of 200 at 0.
void zcCacheFile::Free(uint64_t offset, uint64_t length) {
  if (length == 0) return;
  // Joined with the free neighbours on both sides.
  auto next = m_FreeByOffset.lower_bound(offset);
  if (next != m_FreeByOffset.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      offset = prev->first;
      length += prev->second;
      m_FreeBySize.erase({prev->second, prev->first});
      m_FreeByOffset.erase(prev);
    }
  }
  if (next != m_FreeByOffset.end() && offset + length == next->first) {
    length += next->second;
    m_FreeBySize.erase({next->second, next->first});
    m_FreeByOffset.erase(next);
  }
  m_FreeByOffset[offset] = length;
  m_FreeBySize.insert({length, offset});
}

// Takes the smallest extent that is large enough, and among equals the one nearest the start,
// since the set is ordered by size and then offset.
bool zcCacheFile::Allocate(uint64_t length, uint64_t& offset) {
  auto fit = m_FreeBySize.lower_bound({length, 0});
  if (fit == m_FreeBySize.end()) {
    // The store grows by half its size at least, so that appending records stays cheap.
    const uint64_t grow = std::max({length, m_nStoreSize / 2, kStoreChunk});
    if (!m_File.ResizeStore("", kEntries, m_nStoreSize + grow)) return false;
    // Free joins the new room to a free extent at the old end, so the search is repeated instead
    // of using the old end as the offset.
    Free(m_nStoreSize, grow);
    m_nStoreSize += grow;
    fit = m_FreeBySize.lower_bound({length, 0});
    if (fit == m_FreeBySize.end()) return false;
  }
  // Copied out, because the erase below ends the iterator.
  const auto [room, at] = *fit;
  m_FreeBySize.erase(fit);
  m_FreeByOffset.erase(at);
  offset = at;
  // The rest goes back without Free: it has the new record before it, and free neighbours were
  // joined earlier, so none can follow. Taking 30 bytes from 100 at 400 leaves 70 at 430.
  if (room > length) {
    m_FreeByOffset[at + length] = room - length;
    m_FreeBySize.insert({room - length, at + length});
  }
  return true;
}

uint64_t zcCacheFile::GetRecordBytes() const {
  uint64_t n = 0;
  for (const zcCacheIndex* index : {&m_Cached, &m_Partial})
    for (const auto& [id, slot] : *index) n += slot.length;
  return n;
}

// The slots are pointers into the indexes, so setting an offset here updates the index itself. In
// offset order the target never lies past the record's old place, so no unread record is
// overwritten. Records of 10 bytes at 0, 20 at 30 and 5 at 80 end up at 0, 10 and 30, with free
// room from 35.
bool zcCacheFile::Compact() {
  std::vector<zsCacheSlot*> slots;
  for (zcCacheIndex* index : {&m_Cached, &m_Partial})
    for (auto& [id, slot] : *index) slots.push_back(&slot);
  std::sort(slots.begin(), slots.end(), [](const zsCacheSlot* a, const zsCacheSlot* b) { return a->offset < b->offset; });
  uint64_t at = 0;
  std::string bytes;
  // Each record moves towards the start; it is read whole before it is written.
  for (zsCacheSlot* slot : slots) {
    if (slot->offset != at) {
      if (!m_File.ReadAt("", kEntries, slot->offset, slot->length, bytes) || !m_File.WriteAt("", kEntries, at, bytes))
        return false;
      slot->offset = at;
    }
    at += slot->length;
  }
  m_FreeByOffset.clear();
  m_FreeBySize.clear();
  Free(at, m_nStoreSize - at);
  return true;
}

bool zcCacheFile::SaveIndexes() {
  if (!m_bIndexesChanged) return true;
  const uint64_t records = GetRecordBytes();
  // Becomes the end of the last record: free room at the end is cut off below and does not count
  // as a hole.
  uint64_t tail = m_nStoreSize;
  if (!m_FreeByOffset.empty() && m_FreeByOffset.rbegin()->first + m_FreeByOffset.rbegin()->second == m_nStoreSize)
    tail = m_FreeByOffset.rbegin()->first;
  // Compacts when the holes between records exceed a quarter of the record bytes plus 64 KiB; for
  // 1,000,000 record bytes that is more than 315,536. Records do not overlap, so the subtraction
  // cannot go below zero.
  if (tail - records > records / 4 + kStoreChunk) {
    moLog("Compacting the cache's entry store: %ju record bytes in %ju", uintmax_t(records), uintmax_t(tail));
    if (!Compact()) return false;
    tail = records;
  }
  if (tail < m_nStoreSize) {
    if (!m_File.ResizeStore("", kEntries, tail)) return false;
    // The extent cut off reaches exactly from tail to the old end, so both maps can drop it by
    // that key.
    m_FreeBySize.erase({m_nStoreSize - tail, tail});
    m_FreeByOffset.erase(tail);
    m_nStoreSize = tail;
  }
  // Written after any compaction, because the offsets must be those of the moved records. On
  // failure the changed flag stays set and Close removes the file.
  if (!m_File.Write(kCached, kIndex, zCacheWriteIndex(m_Cached)) ||
      !m_File.Write(kPartial, kIndex, zCacheWriteIndex(m_Partial)))
    return false;
  m_bIndexesChanged = false;
  return true;
}

// Replaces the entry's record in whichever group holds it, so a change between loaded and not
// loaded leaves one record. The old room is freed first and may be used again at once. If the
// write fails the entry is in neither index, hence the mark for removal.
bool zcCacheFile::WriteRecord(moID id, bool loaded, std::string_view bytes, int64_t modifiedMs) {
  zcCacheIndex& into = loaded ? m_Cached : m_Partial;
  zcCacheIndex& other = loaded ? m_Partial : m_Cached;
  zsCacheSlot slot;
  m_bIndexesChanged = true;
  for (zcCacheIndex* index : {&into, &other})
    if (const auto it = index->find(id); it != index->end()) {
      // The old slot is copied to keep its modified time when the caller passes a negative one,
      // meaning unknown.
      slot = it->second;
      Free(slot.offset, slot.length);
      index->erase(it);
    }
  if (modifiedMs >= 0) slot.modifiedMs = modifiedMs;
  slot.length = uint32_t(bytes.size());
  // The slot keeps the length in 32 bits, so a record of 4 GiB or more is refused before anything
  // is written.
  bool ok = bytes.size() < (uint64_t(1) << 32) && m_File.IsOpen();
  if (ok) ok = Allocate(bytes.size(), slot.offset) && m_File.WriteAt("", kEntries, slot.offset, bytes);
  if (!ok) {
    MarkForRemoval();
    return false;
  }
  into[id] = slot;
  return true;
}

bool zcCacheFile::WriteEntry(zcDocument* doc, zcEntry* entry, bool loaded, int64_t modifiedMs) {
  if (!entry) return false;
  zcMemoryOutStream s;
  zcNodeStreamCodec codec(doc);
  if (!codec.WriteNode(s, entry, true)) {
    MarkForRemoval();
    return false;
  }
  return WriteRecord(entry->GetID(), loaded, s.GetString(), modifiedMs);
}

// An ID the file does not hold is no failure. The bytes stay in the store until the room is used
// again or compacted.
bool zcCacheFile::RemoveEntry(moID id) {
  m_bIndexesChanged = true;
  for (zcCacheIndex* index : {&m_Cached, &m_Partial})
    if (const auto it = index->find(id); it != index->end()) {
      Free(it->second.offset, it->second.length);
      index->erase(it);
    }
  return true;
}

// An empty `keep` clears both groups.
bool zcCacheFile::RemoveEntriesExcept(const std::set<moID>& keep) {
  for (zcCacheIndex* index : {&m_Cached, &m_Partial})
    for (auto it = index->begin(); it != index->end();)
      if (keep.count(it->first)) {
        ++it;
      } else {
        Free(it->second.offset, it->second.length);
        it = index->erase(it);
        m_bIndexesChanged = true;
      }
  return true;
}

const char* zcCacheFile::GroupOf(moID id) const {
  if (m_Cached.count(id)) return kCached;
  if (m_Partial.count(id)) return kPartial;
  return nullptr;
}

bool zcCacheFile::ReadRecord(moID id, std::string& bytes) {
  bytes.clear();
  for (const zcCacheIndex* index : {&m_Cached, &m_Partial})
    if (const auto it = index->find(id); it != index->end())
      return m_File.ReadAt("", kEntries, it->second.offset, it->second.length, bytes);
  return false;
}

// 0 is also the answer for an entry that is not in the file; GroupOf tells the two apart.
int64_t zcCacheFile::GetModifiedMs(moID id) const {
  for (const zcCacheIndex* index : {&m_Cached, &m_Partial})
    if (const auto it = index->find(id); it != index->end()) return it->second.modifiedMs;
  return 0;
}

// The flag is set only for a real difference, so that an unchanged file needs no index write on
// Close.
void zcCacheFile::SetModifiedMs(moID id, int64_t modifiedMs) {
  for (zcCacheIndex* index : {&m_Cached, &m_Partial})
    if (const auto it = index->find(id); it != index->end() && it->second.modifiedMs != modifiedMs) {
      it->second.modifiedMs = modifiedMs;
      m_bIndexesChanged = true;
    }
}

// Strictly later than `sinceMs`. The loaded entries come first, then the others, so the list is
// not sorted by time.
std::vector<std::pair<moID, int64_t>> zcCacheFile::GetModifiedSince(int64_t sinceMs) const {
  std::vector<std::pair<moID, int64_t>> times;
  for (const zcCacheIndex* index : {&m_Cached, &m_Partial})
    for (const auto& [id, slot] : *index)
      if (slot.modifiedMs > sinceMs) times.emplace_back(id, slot.modifiedMs);
  return times;
}

// A loaded entry that cannot be decoded or attached fails the whole read and costs the file. A not
// loaded one is only counted and its ID put into `refused`, so the caller can fetch it elsewhere.
// A failed read of the store ends the load for either kind.
bool zcCacheFile::ReadEntries(zcDocument* doc, zsEntriesRead& result,
                              const std::function<void(const std::wstring&)>& warnings) {
  result = zsEntriesRead();
  moLog("<%s>", "ReadNodesFromFiles");
  zcNodeStreamCodec codec(doc, warnings);
  struct Record {
    uint64_t offset;
    uint32_t length;
    moID id;
    bool loaded;
    uint32_t order;  // in ID order among the loaded records
  };
  std::vector<Record> records;
  records.reserve(m_Cached.size() + m_Partial.size());
  // The order is the count before the record is added, so the first gets 0. It is taken before the
  // sorting, which would lose the ID order.
  for (const auto& [id, slot] : m_Cached) records.push_back({slot.offset, slot.length, id, true, uint32_t(records.size())});
  // Read in store order, a run of neighbouring records at a time (each group's records mostly lie
  // in ID order already: the groups are sorted apart, then merged).
  const auto byOffset = [](const Record& a, const Record& b) { return a.offset < b.offset; };
  if (!std::is_sorted(records.begin(), records.end(), byOffset)) std::sort(records.begin(), records.end(), byOffset);
  const auto partial = long(records.size());
  for (const auto& [id, slot] : m_Partial) records.push_back({slot.offset, slot.length, id, false, 0});
  if (!std::is_sorted(records.begin() + partial, records.end(), byOffset))
    std::sort(records.begin() + partial, records.end(), byOffset);
  std::inplace_merge(records.begin(), records.begin() + partial, records.end(), byOffset);
  // The loaded entries' nodes by their place in ID order, so that the driver's map of loaded
  // entries takes them in order.
  result.loaded.assign(m_Cached.size(), nullptr);
  // Records are decoded on worker threads and attached here, in store order, as they come back.
  const int threads = zcEntryLoader::DefaultThreads();
  // Bounds the records waiting to be decoded or attached: with 8 threads 8 * 4 * 256 = 8192.
  const size_t ahead = size_t(std::max(1, threads)) * 4 * kDecodeBatch;
  zcEntryLoader loader(doc, threads, kDecodeBatch);
  // Attaches the next decoded record; false when it fails the read.
  const auto attachNext = [&]() {
    zcEntryLoader::SResult r;
    if (!loader.Next(r)) return true;
    // The key is the index given to Add, so `records` must not be reordered once decoding has
    // begun.
    const Record& record = records[size_t(r.nKey)];
    if (warnings)
      for (const std::wstring& w : r.aWarnings) warnings(w);
    zcNode* node = r.pEntry ? codec.AttachEntry(r.pEntry, r.nSection, r.pIDs, r.nIDs) : nullptr;
    std::wstring why = r.pEntry ? codec.GetLastError() : r.sError;
    if (node && !node->GetParent()) {
      // Without a parent no part of the document owns the node, so it has to be deleted here.
      zDeleteTree(node);
      node = nullptr;
      why = L"The entry belongs to no section";
    }
    if (record.loaded && !node) {
      MarkForRemoval();
      result.error = L"An entry of the cache was refused: " + why;
      return false;
    }
    if (record.loaded) {
      result.loaded[record.order] = node;
    } else if (node) {
      ++result.partial;
    } else {
      ++result.skipped;
      result.refused.push_back(record.id);
    }
    return true;
  };
  std::unique_ptr<char[]> window;
  uint64_t room = 0;
  for (size_t i = 0; i < records.size();) {
    const uint64_t start = records[i].offset;
    size_t end = i + 1;
    // A run takes in the next record while the whole stays within 1 MiB and the gap before it is
    // under 64 KiB. After a record at 0 of 1000 bytes, one at 1500 joins the run; one at 70000
    // starts a new run.
    while (end < records.size() && records[end].offset + records[end].length - start <= kReadWindow &&
           records[end].offset - (records[end - 1].offset + records[end - 1].length) < kStoreChunk)
      ++end;
    const uint64_t length = records[end - 1].offset + records[end - 1].length - start;
    // The first record of a run is taken whatever its size, so one record may exceed the usual
    // window. The buffer grows for it and is not made smaller again.
    if (length > room) {
      window.reset(new char[size_t(length)]);  // not cleared: every byte used is read
      room = length;
    }
    if (!m_File.ReadAt("", kEntries, start, length, window.get())) {
      // What was read before it comes first, as when records were read one after the other.
      while (loader.GetNumPending() > 0)
        if (!attachNext()) return false;
      MarkForRemoval();
      // Looks at the records of this run only: true when none of them is a loaded entry.
      result.partialUnreadable = std::none_of(records.begin() + long(i), records.begin() + long(end),
                                              [](const Record& r) { return r.loaded; });
      result.error = result.partialUnreadable ? L"The group of not loaded entries cannot be read"
                                              : L"An entry of the cache cannot be read";
      return false;
    }
    for (; i < end; ++i) {
      loader.Add(int64_t(i), window.get() + (records[i].offset - start), records[i].length);
      while (loader.GetNumPending() >= ahead)
        if (!attachNext()) return false;
    }
  }
  // After this each place in `result.loaded` is filled, because a loaded record without a node
  // would have failed the read.
  while (loader.GetNumPending() > 0)
    if (!attachNext()) return false;
  moLog("<~%s:%d,%d>", "ReadNodesFromFiles", int(result.loaded.size()), result.partial);
  return true;
}
