#include "editor/database/cached.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <wx/defs.h>

#include "Shared/database/dbtable.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

const wchar_t* const ODBC_CACHED_TAG = L"cached";
const int ODBC_CACHED_FLAGS = 273;

namespace {

constexpr const char* kProgram = "Zedra";  // the folder the program keeps its files in

const char* const kWriteFailedText =
    "An error occurred attempting to write to the cache file, a corrupted cache file can cause data loss.\n"
    "The program will now save an automatic backup of your work and close so that the corrupted cache file can be "
    "removed.\nPlease contact support for further assistance.";
const char* const kReadFailedText =
    "An error occurred attempting to read from the cache file, a corrupted cache file can cause data loss.\n"
    "The program will now save an automatic backup of your work and close so that the corrupted cache file can be "
    "removed.\nPlease contact support for further assistance.";

zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }

/// The load's progress runs 0..100; the cached stages count to 12.
constexpr int Percent(int stageProgress) { return stageProgress * 100 / 12; }

/// The overlap window of the database driver's take-over.
int OverlapSeconds() {
  zcOptions* options = zGetOptions();
  if (!options) return 120;
  options->AddProperty(zTYPE_INTEGER, L"/ODBC", L"TakeoverOverlapSeconds", L"120");
  return std::max(0, options->GetInt(L"/ODBC", L"TakeoverOverlapSeconds", 120));
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

/// The document's accounts as they are now, to be put back after a structure read replaced them
/// (the database's accounts, read at log-on, are the ones that count).
class zcKeepAccounts {
public:
  explicit zcKeepAccounts(zcDocument* doc) : m_pUsers(doc ? doc->GetUserManager() : nullptr) {
    if (!m_pUsers) return;
    zcMemoryOutStream s;
    m_bSaved = m_pUsers->SaveBlock_Users(s, true);
    m_sBlock = s.TakeData();
    if (const zcUser* current = m_pUsers->GetCurrentUser()) m_nCurrent = current->GetID();
  }
  bool Restore() {
    if (!m_pUsers || !m_bSaved) return m_pUsers == nullptr;
    zcMemoryInStream s(m_sBlock.data(), m_sBlock.size());
    if (!m_pUsers->ReadBlock_Users(s, unsigned(m_sBlock.size()))) return false;
    if (m_nCurrent) m_pUsers->ForceLogon(m_pUsers->FindUserByID(m_nCurrent));
    return !m_nCurrent || m_pUsers->GetCurrentUser();
  }

private:
  zcUserManager* m_pUsers;
  std::string m_sBlock;
  bool m_bSaved = false;
  uint32_t m_nCurrent = 0;
};

}  // namespace

int64_t zcCached::SeenModifiedMs(const zcEntry* entry) const {
  const zcDateTime* seen = GetSeenModified(entry->GetID());
  return seen ? seen->GetUnixMs() : -1;
}

zcCached::zcCached() {
  SetCacheCheckoutStatuses(true);
  m_nEntryCheckIntervalMs = 150000;
  m_bAlwaysReload = false;
}

zcCached::~zcCached() { m_Cache.Close(); }

bool zcCached::MayDeferLogonCheck() const { return true; }

bool zcCached::PreOpensWorkersAtOpen() const {
  std::error_code ec;
  return !fs::exists(GetCacheFilePath(), ec);
}

std::vector<fs::path> zcCached::CacheRoots() const {
  std::wstring configured;
  if (zcOptions* options = zGetOptions()) {
    options->AddProperty(zTYPE_STRING, L"/ODBC", L"CachePath", L"");
    configured = options->GetString(L"/ODBC", L"CachePath", L"");
  }
  return CacheRootsFor(configured);
}

std::vector<fs::path> zcCached::CacheRootsFor(const std::wstring& configured) {
  std::vector<fs::path> roots{zCacheDefaultRoot(configured, kProgram)};
  for (const fs::path& root : zCacheFallbackRoots()) roots.push_back(root);
  return roots;
}

fs::path zcCached::GetCacheFilePath() const {
  return zCacheFilePath(CacheRoots().front(), GetDSN(), GetTablePrefix());
}

int zcCached::GetMaximumEntriesAllowedInMemory() {
  unsigned protectedEntries = 0;
  if (auto* context = dynamic_cast<zcZedraAppContext*>(zApp())) protectedEntries = context->GetNumProtected();
  // At least one, as 0 would mean no limit.
  return std::max(1, kCachedMaxEntriesInMemory - int(std::min(protectedEntries, 1000u)));
}

int zcCached::FailStage(const std::wstring& error) {
  moLog(L"zcCached: load stage %d failed: %ls", m_nCacheLoadStage, error.c_str());
  if (!error.empty()) AddLoadErrorW(error.c_str());
  m_Cache.MarkForRemoval();
  m_nCacheLoadStage = 0;
  return -1;
}

void zcCached::FatalCacheError(const char* what, bool writing, const char* file, int line) {
  moLogError("%s failed [%s] [%d], saving automatic backup and terminating.", what, file, line);
  m_Cache.MarkForRemoval();
  zMessageBox(writing ? kWriteFailedText : kReadFailedText, "Error", wxOK | wxICON_ERROR);
  if (zODBCGiveUp giveUp = zGetODBCGiveUp()) giveUp();
  moSaveErrorLog(nullptr, "CachedIO", nullptr);
}

bool zcCached::ReadDatabaseStamps(zsCacheStamps& stamps) {
  zcDbTable* info = GetTable(L"info");
  zcDbTable* entries = GetTable(L"entries");
  if (!info || !entries || !info->StartRead()) return false;
  if (!info->SelectNext()) {
    info->EndRead();
    return false;
  }
  // The layouts before the structure stamp lack its column.
  const bool hasDTDStamp = info->GetNumColumns() >= 6;
  stamps.document = info->GetDateTime(0);
  if (!stamps.document.IsValid()) stamps.document = zcDateTime::FromUnixMs(0);
  stamps.styles = info->GetDateTime(1);
  stamps.users = info->GetDateTime(2);
  stamps.plugins = info->GetDateTime(3);
  stamps.dtd = hasDTDStamp ? info->GetDateTime(4) : zcDateTime::FromUnixMs(0);
  info->EndRead();
  // Entry rows carry their own change times, which writers may set later than the info row's:
  // the rows later than it (few, read in one pass) give the latest.
  if (!entries->StartRead(L"", zsDbCondition(L"modified", zsDbCondition::GT, zDateTimeToTimestamp(stamps.document))))
    return false;
  while (entries->SelectNext())
    if (!entries->IsNull(5)) {
      // Stamps keep milliseconds: a finer change time is rounded up, so that the rows of that
      // time do not count as newer than the stamp.
      const zsDbTimestamp newest = entries->GetTimestamp(5);
      zcDateTime t = zTimestampToDateTime(newest);
      if (newest.fraction % 1000000 != 0) t.AddMs(1);
      stamps.document = std::max(stamps.document, t);
    }
  const bool failed = entries->HasReadFailed();
  entries->EndRead();
  return !failed;
}

bool zcCached::WriteRootParts(const zsCacheStamps& stamps) {
  zcDocument* doc = GetDoc();
  const char* failed = nullptr;
  if (!m_Cache.WriteSortOrders(doc))
    failed = "WriteSortOrdersToFile";
  else if (!m_Cache.WriteDTD(doc))
    failed = "WriteDTDToFile";
  else if (!m_Cache.WriteDictionary(doc))
    failed = "WriteDictionaryAndLanguagesToFile";
  else if (!m_Cache.WriteBlocks(doc))
    failed = "WriteBlocksToFile";
  else if (!m_Cache.WriteProperties(doc))
    failed = "WritePropertiesToFile";
  else if (!m_Cache.WriteStamps(stamps))
    failed = "WriteTimestampsToFile";
  if (!failed) return true;
  FatalCacheError(failed, true, __FILE__, __LINE__);
  return false;
}

int zcCached::LoadDictionaryPartial(int& progress, std::wstring& status) {
  moLog("cLoadP:%d", m_nCacheLoadStage);
  zcDocument* doc = GetDoc();
  if (!doc) {
    AddLoadError("The database is not open.");
    return -1;
  }
  // The stages reading the file and the database's stamps need no dictionary user: a password
  // check left running by the log-on ends before any other stage.
  if (LogonCheckPending() && !ReadsWithoutUser(m_nCacheLoadStage)) {
    const int logon = FinishLogonCheck();
    if (logon <= 0) return RefusedLogon(logon);
  }
  switch (m_nCacheLoadStage) {
  case 0:
    m_bFromCache = false;
    m_nTakenFromDatabase = 0;
    moLog("zcCached: cache file [%s]", GetCacheFilePath().c_str());
    m_nCacheLoadStage = 1;
    progress = Percent(0);
    status = L"Checking for cache";
    return 2;

  case 1: {
    const fs::path file = GetCacheFilePath();
    std::error_code ec;
    if (!fs::exists(file, ec)) moLog("No existing cache found");
    m_eFound = m_Cache.OpenExisting(file, GetSchemaVersion());
    moLog("zcCached: cache file state %d", int(m_eFound));
    switch (m_eFound) {
    case zeCacheOpen::Valid:
      m_nCacheLoadStage = 7;
      progress = Percent(2);
      status = L"Loading dates from cache";
      return 2;
    case zeCacheOpen::InUse:
      // Another running program holds the file: it is left alone.
      AddLoadErrorW((L"The local cache of this database is in use by another running program: " +
                     zFromUTF8(file.string()))
                        .c_str());
      m_nCacheLoadStage = 0;
      return -1;
    case zeCacheOpen::LeftOpen:
      moLog("Potentially corrupted cache found, removing it and generating a new one");
      break;
    case zeCacheOpen::Incomplete:
      moLog("Incomplete cache found, removing it and generating a new one");
      break;
    case zeCacheOpen::Outdated:
      moLog("Outdated cache version found, removing it and generating a new one");
      break;
    default:
      break;
    }
    m_nCacheLoadStage = 2;
    status = L"No valid cache found - doing full load";
    return 2;
  }

  case 2: {
    m_Cache.Close();
    // The stamps before anything is read: what changes during the load is taken over next time.
    if (!ReadDatabaseStamps(m_DatabaseStamps) || !ReadRecentModifiedTimes(m_DatabaseStamps.document)) {
      AddLoadError("The change stamps of the database could not be read");
      m_nCacheLoadStage = 0;
      return -1;
    }
    const std::vector<fs::path> roots = CacheRoots();
    const int used = m_Cache.CreateNew(roots, GetDSN(), GetTablePrefix());
    if (used < 0) {
      AddLoadError("The local cache file could not be created");
      m_nCacheLoadStage = 0;
      return -1;
    }
    if (used > 0)
      if (zcOptions* options = zGetOptions())  // the next driver starts from the root that worked
        options->SetString(L"/ODBC", L"CachePath", zFromUTF8(roots[size_t(used)].string()));
    // The full load's list connections, where the open left them to the file (it was there but
    // cannot be used), are made beside the load's first reads.
    PreOpenEntryListWorkers();
    m_nCacheLoadStage = 3;
    progress = Percent(2);
    return 2;
  }

  case 3: {
    const int result = zcODBC::LoadDictionaryPartial(progress, status);
    if (result < 0) {
      m_Cache.MarkForRemoval();
      m_Cache.Close();
      m_nCacheLoadStage = 0;
      return result;
    }
    if (result > 0) return result;
    // Shells a reconnect dropped and read again were written twice; what is not in the
    // document now does not belong in the file.
    std::set<moID> present;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      if (zcLanguage* l = doc->GetSection(unsigned(s)))
        for (int i = 0; i < l->GetNumEntries(); ++i) present.insert(l->GetEntry(i)->GetID());
    m_nCacheLoadStage = 0;
    if (!m_Cache.IsOpen()) return result;  // given up during the load: the document stays
    if (!WriteRootParts(m_DatabaseStamps)) return -1;
    // Times seen before the load, so that the content read after them is at least that new; the
    // entry list's own read of a row, where it has one, is as new or newer.
    for (const auto& [id, modified] : m_mapRecentModified) {
      const zcDateTime* seen = GetSeenModified(id);
      m_Cache.SetModifiedMs(id, (seen ? *seen : modified).GetUnixMs());
    }
    m_mapRecentModified.clear();
    if (!m_Cache.RemoveEntriesExcept(present) || !m_Cache.ClearIncomplete()) {
      m_Cache.Close();
      moLog("zcCached: the new cache file could not be completed; it goes");
    }
    m_FileStamps = m_DatabaseStamps;
    moLog("zcCached: cache file written [%s]", m_Cache.GetPath().c_str());
    return result;
  }

  case 7: {
    if (!m_Cache.ReadStamps(m_FileStamps)) return FailStage(L"The change stamps could not be read from the cache");
    if (!ReadDatabaseStamps(m_DatabaseStamps)) {
      m_Cache.Close();
      AddLoadError("The change stamps of the database could not be read");
      m_nCacheLoadStage = 0;
      return -1;
    }
    // The file's structure, styles and blocks are used only as they were written.
    const bool changed = !(m_DatabaseStamps.dtd == m_FileStamps.dtd) || m_FileStamps.styles < m_DatabaseStamps.styles ||
                         m_FileStamps.plugins < m_DatabaseStamps.plugins;
    if (changed) {
      moLog("zcCached: the structure, styles or blocks changed in the database since the cache was written");
      m_Cache.Close();
      m_nCacheLoadStage = 2;
      progress = Percent(0);
      status = L"DTD has changed, so entire cache is invalidated, doing full load ...";
      return 2;
    }
    m_nCacheLoadStage = 8;
    progress = Percent(4);
    status = L"Loading DTD from cache";
    return 2;
  }

  case 8: {
    zcKeepAccounts accounts(doc);
    std::vector<std::wstring> errors;
    const bool read = m_Cache.ReadDTD(doc, &errors);
    if (!accounts.Restore()) return FailStage(L"The dictionary user could not be logged on again after the cache was read");
    if (!read) return FailStage(L"The structure could not be read from the cache");
    m_nCacheLoadStage = 4;
    progress = Percent(6);
    status = L"Loading sort orders from cache";
    return 2;
  }

  case 4:
    if (!m_Cache.ReadSortOrders(doc)) return FailStage(L"The sort methods could not be read from the cache");
    m_nCacheLoadStage = 5;
    progress = Percent(7);
    status = L"Loading sections from cache";
    return 2;

  case 5: {
    std::wstring error;
    if (!m_Cache.ReadDictionary(doc, error)) return FailStage(error);
    m_nCacheLoadStage = 6;
    progress = Percent(8);
    status = L"Loading blocks from cache";
    return 2;
  }

  case 6: {
    std::wstring error;
    if (!m_Cache.ReadBlocks(doc, error)) return FailStage(error);
    std::vector<std::wstring> errors;
    if (!m_Cache.ReadProperties(doc, errors)) return FailStage(L"The document properties could not be read from the cache");
    for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
    m_nCacheLoadStage = 9;
    progress = Percent(9);
    status = L"Loading nodes from local disk cache";
    return 2;
  }

  case 9: {
    const auto start = std::chrono::steady_clock::now();
    zcCacheFile::zsEntriesRead read;
    const bool ok = m_Cache.ReadEntries(doc, read, [this](const std::wstring& w) { AddLoadErrorW(w.c_str()); });
    if (!ok && read.partialUnreadable) {
      FatalCacheError("Readbinarystream", false, __FILE__, __LINE__);
      m_nCacheLoadStage = 0;
      return -1;
    }
    if (!ok) return FailStage(read.error);
    m_aRefusedRecords = read.refused;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      if (zcLanguage* l = doc->GetSection(unsigned(s)))
        for (int i = 0; i < l->GetNumEntries(); ++i) l->GetEntry(i)->ClearEditedFlags();
    std::vector<zcEntry*> loaded;
    loaded.reserve(read.loaded.size());
    for (zcNode* node : read.loaded)
      if (node->IsClass(NODE_ENTRY)) loaded.push_back(static_cast<zcEntry*>(node));
    MarkNodesAsLoaded(loaded);
    moLog("zcCached: %d loaded and %d not loaded entries read from the cache (%d refused) in %lld ms",
          int(read.loaded.size()), read.partial, read.skipped, MsSince(start));
    m_nCacheLoadStage = 11;
    progress = Percent(10);
    status = L"Sorting entries";
    return 2;
  }

  case 11: {
    const auto start = std::chrono::steady_clock::now();
    moLog("<%s>", "SortEntries");
    for (int s = 0; s < doc->GetNumSections(); ++s)
      if (zcLanguage* l = doc->GetSection(unsigned(s))) l->ResortEntries(false, false, false);
    moLog("<~%s:%lld>", "SortEntries", MsSince(start));
    m_nCacheLoadStage = 10;
    progress = Percent(12);
    status = L"Updating status of checked-out nodes";
    return 2;
  }

  case 10:
    // The maintenance lock and the document stamp, as a database load reads them, once the
    // dictionary user is known.
    if (!LoadInfo()) {
      m_Cache.Close();
      m_nCacheLoadStage = 0;
      return -1;
    }
    if (!LoadCheckouts()) return FailStage(L"The check-outs could not be taken back from the database");
    m_nCacheLoadStage = 12;
    progress = Percent(12);
    status = L"Updating Entry List";
    return 2;

  case 12: {
    if (!TakeOverSinceTheFile() || !TakeOverEntries(m_aRefusedRecords))
      return FailStage(L"The changes made in the database since the cache was written could not be read");
    if (!m_Cache.WriteStamps(m_DatabaseStamps)) {
      FatalCacheError("WriteTimestampsToFile", true, __FILE__, __LINE__);
      m_nCacheLoadStage = 0;
      return -1;
    }
    m_FileStamps = m_DatabaseStamps;
    m_bFromCache = true;
    if (std::abs(GetSchemaVersion() - 2.0f) < 0.04f) {
      // The old text-content model is upgraded under the maintenance lock, which this version
      // cannot take.
      AddLoadError("Failed to lock document for PCDATA schema upgrade");
      return FailStage(L"");
    }
    m_nCacheLoadStage = 14;
    progress = Percent(12);
    status = L"Finished loading";
    return 2;
  }

  case 14:
    moLog("Load Finished");
    m_nCacheLoadStage = 0;
    if (zcDTD* dtd = doc->GetDTD()) dtd->CalculateNextListID();
    return 0;

  default:
    moLogError("zcCached::LoadDictionaryPartial: no load stage %d", m_nCacheLoadStage);
    m_nCacheLoadStage = 0;
    return -1;
  }
}

bool zcCached::LoadCheckouts() {
  // The database driver's take-back (an account logged on elsewhere keeps its rows there), with
  // the entries read again: the file's copy may predate the check-out.
  if (!zcODBC::LoadCheckouts(true)) return false;
  // The file may still hold an entry deleted since without a change time the take-over would
  // notice: such a check-out is not taken back.
  zcDbTable* entries = GetTable(L"entries");
  if (!entries) return false;
  std::vector<uint32_t> gone;
  for (const auto& [id, entry] : m_mapCheckedOut) {
    if (!entries->StartRead(L"", zsDbCondition(L"node_id", zsDbCondition::EQ, I(id)).And(L"deleted", zsDbCondition::EQ, I(0))))
      return false;
    const bool found = entries->SelectNext();
    const bool failed = entries->HasReadFailed();
    entries->EndRead();
    if (failed) return false;
    if (!found) gone.push_back(id);
    else if (auto* section = dynamic_cast<zcLanguage*>(entry->GetParent())) section->m_bRebuildRefCache = true;
  }
  for (uint32_t id : gone) {
    m_mapCheckedOut.erase(id);
    moLogVisibleWarning("Checked-out entry seems to be deleted [nodeid %u]. It's unlikely to be harmful, but if "
                        "this keeps happening please click 'Send' to send a report to the administrators.",
                        id);
  }
  return true;
}

bool zcCached::ReadRecentModifiedTimes(const zcDateTime& stamp) {
  m_mapRecentModified.clear();
  zcDbTable* entries = GetTable(L"entries");
  if (!entries) return false;
  const zcDateTime since = zcDateTime::FromUnixMs(stamp.GetUnixMs() - OverlapSeconds() * 1000LL);
  if (!entries->StartRead(L"", zsDbCondition(L"modified", zsDbCondition::GT, zcDbValue(zDateTimeToTimestamp(since)))))
    return false;
  while (entries->SelectNext())
    if (!entries->IsNull(5))
      if (const zcDateTime modified = entries->GetDateTime(5); modified <= stamp)
        m_mapRecentModified[moID(entries->GetInt(0))] = modified;
  const bool failed = entries->HasReadFailed();
  entries->EndRead();
  return !failed;
}

bool zcCached::TakeOverSinceTheFile() {
  zcDocument* doc = GetDoc();
  if (!doc) return false;
  // The check reaches back from the file's stamp, or from just before the database's when a
  // save that committed late set it earlier.
  const zcDateTime database = GetDocumentModifiedTime();
  const zcDateTime from = std::min(m_FileStamps.document, zcDateTime::FromUnixMs(database.GetUnixMs() - 1));
  const int64_t since = from.GetUnixMs() - OverlapSeconds() * 1000LL;
  for (const auto& [id, modified] : m_Cache.GetModifiedSince(since)) SetSeenModified(id, zcDateTime::FromUnixMs(modified));
  SetDocumentModifiedTime(from);
  m_setTaken.clear();
  m_mapReferrers.clear();
  m_aReadAgain.clear();
  m_bTakingOver = true;
  bool invalidated = false;
  const bool ok = CheckDocUpToDate(nullptr, invalidated);
  m_bTakingOver = false;
  if (GetDocumentModifiedTime() < database) SetDocumentModifiedTime(database);
  // What referred to a deleted entry is read again from the database, which no longer names it.
  for (moID id : m_aReadAgain) {
    auto* holder = dynamic_cast<zcEntry*>(doc->FindNodeByID(id));
    if (!holder || m_setTaken.count(id) || HasCheckedOutEntry(id) || holder->HasChanged()) continue;
    ClearNode(holder);
    MarkNodeAsNotLoaded(holder);
  }
  m_nTakenFromDatabase = int(m_setTaken.size());
  moLog("zcCached: %d entries taken from the database since the cache was written, %d referring entries to read again",
        m_nTakenFromDatabase, int(m_aReadAgain.size()));
  m_mapReferrers.clear();
  m_aReadAgain.clear();
  return ok;
}

void zcCached::DeleteNode(zcNode* node) {
  if (node && node->IsClass(NODE_ENTRY)) {
    const moID id = node->GetID();
    if (m_bTakingOver) {
      m_setTaken.insert(id);
      if (const auto it = m_mapReferrers.find(id); it != m_mapReferrers.end())
        m_aReadAgain.insert(m_aReadAgain.end(), it->second.begin(), it->second.end());
    }
    if (m_Cache.IsOpen() && !m_Cache.RemoveEntry(id)) m_Cache.Close();
  }
  zcODBC::DeleteNode(node);
}

bool zcCached::TakeOverEntries(const std::vector<moID>& missing) {
  if (missing.empty()) return true;
  zcDocument* doc = GetDoc();
  zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
  zcDbTable* entries = GetTable(L"entries");
  if (!dict || !entries) return false;
  struct Row {
    uint32_t id;
    int section;
    std::wstring name;
    int number;
    bool deleted;
  };
  std::vector<Row> rows;
  std::vector<zsDbCondition> reads;
  for (size_t at = 0; at < missing.size(); at += 500) {  // bounded lists of bound values
    std::vector<zcDbValue> ids;
    for (size_t i = at; i < missing.size() && i < at + 500; ++i) ids.push_back(I(missing[i]));
    reads.push_back(zsDbCondition().AndIn(L"node_id", std::move(ids)));
  }
  for (bool done = false; !done;) {
    rows.clear();
    done = true;
    for (const zsDbCondition& condition : reads) {
      bool failed = !entries->StartRead(L"node_id", condition);
      while (!failed && entries->SelectNext())
        rows.push_back({uint32_t(entries->GetInt(0)), entries->GetInt(1), entries->GetString(2), entries->GetInt(3),
                        entries->GetInt(4) != 0});
      failed = failed || entries->HasReadFailed();
      entries->EndRead();
      if (!failed) continue;
      if (!GetConnection() || !GetConnection()->IsConnectionLost() || !HandleReconnect("TakeOverEntries"))
        return false;
      done = false;
      break;
    }
  }
  std::map<int, zcLanguage*> sections;
  for (int s = 0; s < dict->GetNumSections(); ++s)
    if (zcLanguage* l = dict->GetLanguage(s)) sections[int(l->GetID())] = l;
  std::set<zcLanguage*> touched;
  std::set<zcEntry*> referrers;
  int taken = 0;
  for (const Row& row : rows) {
    zcNode* node = row.id ? doc->FindNodeByID(row.id) : nullptr;
    auto* entry = node && node->IsClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : nullptr;
    if (row.deleted) {
      if (!entry) continue;
      // What refers to the entry is read again from the database, which no longer names it.
      std::vector<zcReferences*> refs;
      LemmaFindReferrers(entry, refs);
      for (zcReferences* r : refs)
        if (zcEntry* holder = zGetNodeEntry(r, true); holder && holder != entry) referrers.insert(holder);
      referrers.erase(entry);
      if (m_mapCheckedOut.erase(row.id))
        moLogVisibleWarning(L"An entry you are busy working on has been deleted by someone else, and the changes you "
                            L"have made will be lost. Please notify an administrator immediately. [%ls] [%u]",
                            entry->GetLemmaSign() ? entry->GetLemmaSign() : L"", row.id);
      zcODBC::MarkNodeAsNotLoaded(entry);
      if (m_Cache.IsOpen() && !m_Cache.RemoveEntry(row.id)) m_Cache.Close();
      if (auto* section = dynamic_cast<zcLanguage*>(entry->GetParent())) touched.insert(section);
      doc->DeleteTreeFromDoc(entry);
      ++taken;
      continue;
    }
    const auto section = sections.find(row.section);
    if (section == sections.end()) {
      moLog("zcCached: entry row %u names the missing section %d; skipped", row.id, row.section);
      continue;
    }
    if (entry && (m_mapCheckedOut.count(row.id) || entry->HasChanged())) {
      // This user's own work on it stays; only its homonym number follows the database.
      moLog(L"An entry you have checked out has been modified by someone else [%ls] [%u]",
            entry->GetLemmaSign() ? entry->GetLemmaSign() : L"", row.id);
      if (entry->GetHomNum() != row.number) {
        entry->SetHomNum(row.number);
        touched.insert(section->second);
      }
      continue;
    }
    if (!entry) {
      if (!row.id || node) {
        moLog("zcCached: entry row %u names a node that is not an entry; skipped", row.id);
        continue;
      }
      entry = dynamic_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, false, true));
      if (!entry) return false;
      entry->SetID(row.id);
      section->second->AddChildLast(entry);
    } else {
      ClearNode(entry);
      if (entry->GetParent() != section->second) {
        if (auto* old = dynamic_cast<zcLanguage*>(entry->GetParent())) touched.insert(old);
        entry->GetParent()->RemoveChild(entry);
        section->second->AddChildLast(entry);
      }
    }
    entry->SetLemmaSign(row.name.c_str());
    entry->SetHomNum(row.number);
    entry->ClearEditedFlags();
    referrers.erase(entry);
    MarkNodeAsNotLoaded(entry);
    touched.insert(section->second);
    ++taken;
  }
  for (zcEntry* holder : referrers) {
    if (m_mapCheckedOut.count(holder->GetID()) || holder->HasChanged()) continue;
    ClearNode(holder);
    MarkNodeAsNotLoaded(holder);
  }
  // Other users' changes reached the tree (homonym numbers alone too).
  if (taken || !touched.empty() || !referrers.empty()) doc->NoteChange();
  for (zcLanguage* section : touched) {
    section->ResortEntries(false, false, false);
    section->m_bRebuildRefCache = true;
  }
  m_nTakenFromDatabase += taken;
  moLog("zcCached: %d entries the cache could not give taken from the database, %d referring entries to read again",
        taken, int(referrers.size()));
  return true;
}

bool zcCached::MarkNodeAsLoaded(zcEntry* entry) {
  if (!zcODBC::MarkNodeAsLoaded(entry)) return false;
  // A checked-out entry's content is this user's work, not the database's.
  if (HasCheckedOutEntry(entry->GetID())) return true;
  // A failed entry write gives up the cache (it goes when closed); the database still holds it all.
  if (m_Cache.IsOpen() && !m_Cache.WriteEntry(GetDoc(), entry, true, SeenModifiedMs(entry))) m_Cache.Close();
  return true;
}

bool zcCached::MarkNodeAsNotLoaded(zcEntry* entry) {
  if (entry && m_bTakingOver) {
    // Taken over: what refers to it is noted before a deletion takes the references away.
    m_setTaken.insert(entry->GetID());
    std::vector<zcReferences*> refs;
    LemmaFindReferrers(entry, refs);
    std::vector<moID>& holders = m_mapReferrers[entry->GetID()];
    for (zcReferences* r : refs)
      if (zcEntry* holder = zGetNodeEntry(r, true); holder && holder != entry) holders.push_back(holder->GetID());
  }
  if (!zcODBC::MarkNodeAsNotLoaded(entry)) return false;
  if (!m_Cache.IsOpen() || !entry) return true;
  const bool ok = entry->GetParent() ? m_Cache.WriteEntry(GetDoc(), entry, false, SeenModifiedMs(entry))
                                     : m_Cache.RemoveEntry(entry->GetID());
  if (!ok) m_Cache.Close();
  return true;
}

bool zcCached::ReadsWithoutUser(int stage) {
  switch (stage) {
  case 0: case 1: case 7: case 8: case 4: case 5: case 6: case 9: case 11:
    return true;
  default:
    return false;
  }
}

int zcCached::RefusedLogon(int logon) {
  // What the file put into the document goes; the file stays as it was for the next open.
  m_Cache.Close();
  m_nCacheLoadStage = 0;
  m_aRefusedRecords.clear();
  ForgetLoadedEntries();
  if (zcDocument* doc = GetDoc()) {
    doc->Destroy();
    while (doc->GetNumSortMethods() > 0) doc->DeleteSortMethod(0);
    while (doc->GetNumStyleSets() > 0) doc->DeleteStyleSet(0);
  }
  if (logon == 0) AddLoadError("No dictionary user logged on: the user name or password is not valid.");
  return -1;
}

void zcCached::DetachDoc() {
  m_Cache.Close();
  zcODBC::DetachDoc();
}

zcIO* zcCached_Create() { return new zcCached; }
