#include "editor/database/cachefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/knownfolders.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenMarker = "OPENCACHE";
constexpr const char* kIncompleteMarker = "INCOMPLETECACHE";
constexpr const char* kVersion = "CACHEVERSION";
constexpr const char* kStamps = "Timestamps";
constexpr const char* kDTD = "DTD";
constexpr const char* kSortOrders = "SortOrders";
constexpr const char* kDictionary = "DICTIONARY";
constexpr const char* kBlocks = "BLOCKS";

// Makes every missing folder from the root down to `folder` for the owner only.
bool MakePrivateFolders(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakePrivateFolders(folder.parent_path()))
    return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(folder, ec));
}

// Whether another process holds the file (HDF5 locks the files it opens).
bool HeldByAnotherProcess(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::string EntryName(moID id) { return std::to_string(id); }

}  // namespace

fs::path zCacheDefaultRoot(const std::wstring& configured, const std::string& program) {
  if (!configured.empty()) return fs::path(zToUTF8(configured));
  fs::path cache = zGetUserCacheFolder();
  return cache.empty() ? fs::path() : cache / program;
}

std::vector<fs::path> zCacheFallbackRoots() {
  std::vector<fs::path> roots;
  for (const fs::path& base : {zGetDocumentsFolder(), zGetUserConfigFolder(), zGetHomeFolder()})
    if (!base.empty()) roots.push_back(base / "ZedraCache");
  return roots;
}

fs::path zCacheFilePath(const fs::path& root, std::wstring datasource, std::wstring prefix) {
  zMakeValidFilename(datasource);
  zMakeValidFilename(prefix);
  return root / "ODBCCache__" / fs::path(zToUTF8(datasource)) / fs::path(zToUTF8(prefix));
}

zeCacheOpen zcCacheFile::OpenExisting(const fs::path& file, float schemaVersion) {
  Close();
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
    for (const char* part : {kStamps, kDTD, kSortOrders, kDictionary, kBlocks, kPartial, kCached})
      if (!m_File.Exists("", part)) state = zeCacheOpen::Damaged;
  if (state == zeCacheOpen::Valid && !SetMarker(kOpenMarker)) state = zeCacheOpen::Damaged;
  if (state != zeCacheOpen::Valid) {
    m_File.Close();
    m_Path.clear();
  }
  return state;
}

int zcCacheFile::CreateNew(const std::vector<fs::path>& roots, const std::wstring& datasource,
                           const std::wstring& prefix) {
  Close();
  m_bRemove = false;
  for (size_t i = 0; i < roots.size(); ++i) {
    const fs::path file = zCacheFilePath(roots[i], datasource, prefix);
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
    const bool ok = m_File.CreateGroup(kPartial) && m_File.CreateGroup(kCached) &&
                    SetMarker(kIncompleteMarker) && SetMarker(kOpenMarker) &&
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

void zcCacheFile::Close() {
  if (m_File.IsOpen()) {
    if (!m_bRemove) {
      m_File.Remove("", kOpenMarker);
      m_File.Flush();
    }
    m_File.Close();
  }
  // A file marked for removal goes even when its handle was lost on the way.
  if (m_bRemove && !m_Path.empty()) {
    std::error_code ec;
    fs::remove(m_Path, ec);
    moLog("Removed the cache file [%s]", m_Path.c_str());
  }
  m_Path.clear();
}

bool zcCacheFile::SetMarker(const char* name) {
  return m_File.Write("", name, zCacheWriteInt32(1)) && m_File.Flush();
}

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

bool zcCacheFile::WriteEntry(zcDocument* doc, zcEntry* entry, bool loaded) {
  if (!entry) return false;
  zcMemoryOutStream s;
  zcNodeStreamCodec codec(doc);
  const std::string name = EntryName(entry->GetID());
  bool ok = codec.WriteNode(s, entry, true) && m_File.Write(loaded ? kCached : kPartial, name, s.GetString()) &&
            m_File.Remove(loaded ? kPartial : kCached, name);
  if (!ok) MarkForRemoval();
  return ok;
}

bool zcCacheFile::RemoveEntry(moID id) {
  const std::string name = EntryName(id);
  bool ok = m_File.Remove(kCached, name) && m_File.Remove(kPartial, name);
  if (!ok) MarkForRemoval();
  return ok;
}

bool zcCacheFile::RemoveEntriesExcept(const std::set<moID>& keep) {
  for (const char* group : {kCached, kPartial}) {
    std::vector<std::string> names;
    if (!m_File.List(group, names)) {
      MarkForRemoval();
      return false;
    }
    for (const std::string& name : names)
      if (!keep.count(moID(std::strtoul(name.c_str(), nullptr, 10))) && !m_File.Remove(group, name)) {
        MarkForRemoval();
        return false;
      }
  }
  return true;
}

const char* zcCacheFile::GroupOf(moID id) {
  const std::string name = EntryName(id);
  if (m_File.Exists(kCached, name)) return kCached;
  if (m_File.Exists(kPartial, name)) return kPartial;
  return nullptr;
}

bool zcCacheFile::ReadEntries(zcDocument* doc, zsEntriesRead& result,
                              const std::function<void(const std::wstring&)>& warnings) {
  result = zsEntriesRead();
  moLog("<%s>", "ReadNodesFromFiles");
  zcNodeStreamCodec codec(doc, warnings);
  const bool cached = m_File.ReadEach(kCached, [&](const std::string&, const std::string* bytes) {
    if (!bytes) {
      result.error = L"An entry of the cache cannot be read";
      return false;
    }
    zcMemoryInStream s(bytes->data(), bytes->size());
    zcNode* node = codec.ReadNode(s, nullptr);
    if (!node) {
      result.error = L"An entry of the cache was refused: " + codec.GetLastError();
      return false;
    }
    result.loaded.push_back(node->GetID());
    return true;
  });
  if (!cached) {
    MarkForRemoval();
    if (result.error.empty()) result.error = L"The group of loaded entries cannot be read";
    return false;
  }
  const bool partial = m_File.ReadEach(kPartial, [&](const std::string& name, const std::string* bytes) {
    if (!bytes) {
      result.error = L"An entry of the cache cannot be read";
      return false;
    }
    zcMemoryInStream s(bytes->data(), bytes->size());
    if (codec.ReadNode(s, nullptr)) {
      ++result.partial;
    } else {
      ++result.skipped;
      if (const moID id = moID(std::strtoul(name.c_str(), nullptr, 10))) result.refused.push_back(id);
    }
    return true;
  });
  if (!partial) {
    MarkForRemoval();
    result.partialUnreadable = true;
    if (result.error.empty()) result.error = L"The group of not loaded entries cannot be read";
    return false;
  }
  moLog("<~%s:%d,%d>", "ReadNodesFromFiles", int(result.loaded.size()), result.partial);
  return true;
}
