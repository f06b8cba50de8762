#include "editor/database/cached.h"

#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

const wchar_t* const ODBC_CACHED_TAG = L"cached";
const int ODBC_CACHED_FLAGS = 273;

namespace {

constexpr const char* kProgram = "Zedra";  // the folder the program keeps its files in

}  // namespace

zcCached::zcCached() { SetCacheCheckoutStatuses(true); }

zcCached::~zcCached() { m_Cache.Close(); }

std::vector<fs::path> zcCached::CacheRoots() const {
  std::wstring configured;
  if (zcOptions* options = zGetOptions()) {
    options->AddProperty(zTYPE_STRING, L"/ODBC", L"CachePath", L"");
    configured = options->GetString(L"/ODBC", L"CachePath", L"");
  }
  std::vector<fs::path> roots{zCacheDefaultRoot(configured, kProgram)};
  for (const fs::path& root : zCacheFallbackRoots()) roots.push_back(root);
  return roots;
}

fs::path zcCached::GetCacheFilePath() const {
  return zCacheFilePath(CacheRoots().front(), GetDSN(), GetTablePrefix());
}

int zcCached::LoadDictionary(int& progress, std::wstring& status) {
  return LoadDictionaryPartial(progress, status);
}

int zcCached::LoadDictionaryPartial(int& progress, std::wstring& status) {
  const int result = zcODBC::LoadDictionaryPartial(progress, status);
  if (result == 0 && !UpdateCache())
    moLog("zcCached: the cache file could not be brought up to date; the document is loaded from the database");
  return result;
}

bool zcCached::UpdateCache() {
  zcDocument* doc = GetDoc();
  if (!doc || !doc->GetDictionary()) return false;
  const std::vector<fs::path> roots = CacheRoots();
  m_eFound = m_Cache.OpenExisting(zCacheFilePath(roots.front(), GetDSN(), GetTablePrefix()), GetSchemaVersion());
  moLog("zcCached: cache file state %d", int(m_eFound));
  if (m_eFound == zeCacheOpen::InUse) return false;
  if (m_eFound != zeCacheOpen::Valid) {
    const int used = m_Cache.CreateNew(roots, GetDSN(), GetTablePrefix());
    if (used < 0) return false;
    if (used > 0) {
      // The next driver starts from the root that worked.
      if (zcOptions* options = zGetOptions())
        options->SetString(L"/ODBC", L"CachePath", zFromUTF8(roots[size_t(used)].string()));
    }
  }
  zsCacheStamps stamps;
  stamps.document = stamps.users = stamps.styles = stamps.plugins = stamps.dtd = doc->GetTimestamp();
  bool ok = m_Cache.WriteSortOrders(doc) && m_Cache.WriteDTD(doc) && m_Cache.WriteDictionary(doc) &&
            m_Cache.WriteBlocks(doc) && m_Cache.WriteStamps(stamps);
  std::set<moID> written;
  for (int s = 0; ok && s < doc->GetNumSections(); ++s) {
    zcLanguage* l = doc->GetSection(unsigned(s));
    for (int i = 0; ok && i < l->GetNumEntries(); ++i) {
      zcEntry* e = l->GetEntry(i);
      ok = m_Cache.WriteEntry(doc, e, HasLoadedEntry(e->GetID()));
      written.insert(e->GetID());
    }
  }
  // A file found valid still holds the entries deleted in the database since it was written.
  ok = ok && (m_eFound != zeCacheOpen::Valid || m_Cache.RemoveEntriesExcept(written));
  ok = ok && m_Cache.ClearIncomplete();
  if (!ok) {
    m_Cache.MarkForRemoval();
    m_Cache.Close();
  }
  moLog("zcCached: cache file %s [%s]", ok ? "written" : "failed", m_Cache.GetPath().c_str());
  return ok;
}

bool zcCached::MarkNodeAsLoaded(zcEntry* entry) {
  if (!zcODBC::MarkNodeAsLoaded(entry)) return false;
  if (m_Cache.IsOpen() && !m_Cache.WriteEntry(GetDoc(), entry, true)) m_Cache.Close();
  return true;
}

bool zcCached::MarkNodeAsNotLoaded(zcEntry* entry) {
  if (!zcODBC::MarkNodeAsNotLoaded(entry)) return false;
  if (m_Cache.IsOpen() && entry && !m_Cache.WriteEntry(GetDoc(), entry, false)) m_Cache.Close();
  return true;
}

void zcCached::DetachDoc() {
  m_Cache.Close();
  zcODBC::DetachDoc();
}

zcIO* zcCached_Create() { return new zcCached; }
