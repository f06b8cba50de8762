// The database driver with a local cache, on SQLite and on the run's PostgreSQL test server:
// opening a database writes its cache file (checked with h5ls); the next open reads the document
// from the file and takes from the database only what other users changed, added or deleted
// since (the document then equals a plain database load); files left open, never finished,
// outdated, damaged or written before the structure changed are replaced; the user's
// check-outs are taken back; a failed write of the file backs up and ends the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "Shared/options/options.h"
#include "Shared/database/dbtable.h"
#include "editor/database/cached.h"
#include "editor/tools/cachereset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/xml/nativexml.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/cache/cachedump.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

std::map<std::string, std::string> H5List(const fs::path& file) {
  std::map<std::string, std::string> out;
  const std::string text = Shell("h5ls -r '" + file.string() + "'");
  std::regex line(R"((/\S*)\s+(Group|Dataset)\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

using zdtest::DumpedCacheIndex;

// Writes a record into a closed cache file as the driver would (a check plants damage with it).
void PlantRecord(const fs::path& file, moID id, bool loaded, const std::string& bytes) {
  zcCacheFile cache;
  ASSERT_EQ(cache.OpenExisting(file, kODBCSchemaVersion), zeCacheOpen::Valid);
  ASSERT_TRUE(cache.WriteRecord(id, loaded, bytes));
}

int EntryCount(zcDocument* doc) {
  int n = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s) n += doc->GetSection(unsigned(s))->GetNumEntries();
  return n;
}

class CachedTest : public testing::TestWithParam<bool> {  // true: PostgreSQL
protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", (m_Dir.path / "cache").c_str(), 1);
    zGetOptions()->SetString(L"/ODBC", L"CachePath", L"");
    if (GetParam()) {
      std::string whyNot;
      std::map<std::string, std::string> env;
      if (!zdtest::PgServer(env, whyNot)) GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
      m_sDsn = L"zdpg";
      m_sPrefix = L"c" + std::to_wstring(getpid()) + L"_";
    } else {
      m_sDsn = zFromUTF8((m_Dir.path / "dict.sqlite").string());
    }
    auto doc = std::make_unique<zcDocument>();
    const fs::path copy = m_Dir.path / "sample.zddict";
    fs::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
    zcZedraFile io;
    io.AttachDoc(doc.get());
    ASSERT_GE(io.OpenDatasource(zFromUTF8(copy.string())), 0);
    int progress = 0;
    std::wstring status;
    while (io.LoadDictionary(progress, status) > 0) {
    }
    io.DetachDoc();
    m_nEntries = EntryCount(doc.get());
    zcODBC writer;
    writer.SetDoc(doc.get());
    // The first account hashes its password at the least strength the core accepts: the
    // default strength costs seconds per hash under the sanitizers.
    doc->GetUserManager()->SetHashIterations(1000);
    ASSERT_EQ(writer.SaveAs(m_sDsn + L"|" + m_sPrefix), 1);
  }

  // Opens the database with the cached driver; the driver stays with the document.
  void Open(zcDocument& doc, zcCached& driver) {
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(driver.OpenDatasource(m_sDsn + L"|" + m_sPrefix), 1);
    int progress = 0, rc;
    std::wstring status;
    while ((rc = driver.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
  }

  // Opens with the cached driver and reads every entry, so that all of them reach the file as loaded.
  void OpenAndLoadAll(zcDocument& doc, zcCached& driver) {
    Open(doc, driver);
    bool cancelled = false, invalidated = false;
    ASSERT_TRUE(driver.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
  }

  // Runs a statement in the database as another user's program would.
  void Sql(const std::string& statement) {
    std::string sql = statement;
    for (size_t at; (at = sql.find("$P")) != std::string::npos;) sql.replace(at, 2, zToUTF8(m_sPrefix));
    if (GetParam()) {
      bool ok = false;
      const std::string out = zdtest::Psql("postgres", sql + ";", &ok);
      ASSERT_TRUE(ok) << out;
    } else {
      const std::string out = Shell("sqlite3 -batch '" + zToUTF8(m_sDsn) + "' \"" + sql + "\"; echo rc=$?");
      ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
    }
  }

  // The whole document as native XML, every entry read first. A number the database does not
  // store when it is 0 reads back unset there and as 0 from the cache, so both forms are left out.
  static std::string AllAsXML(zcDocument& doc, zcODBC& driver) {
    bool cancelled = false, invalidated = false;
    EXPECT_TRUE(driver.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    std::string xml;
    EXPECT_TRUE(zWriteNativeXML(&doc, xml));
    return std::regex_replace(xml, std::regex(R"( [A-Za-z]+="0?")"), "");
  }

  // One value read from the database as another program would (-A -t output, trimmed).
  std::string Value(const std::string& statement) {
    std::string sql = statement;
    for (size_t at; (at = sql.find("$P")) != std::string::npos;) sql.replace(at, 2, zToUTF8(m_sPrefix));
    std::string out = GetParam() ? zdtest::Psql("postgres", sql + ";")
                                 : Shell("sqlite3 -batch '" + zToUTF8(m_sDsn) + "' \"" + sql + "\"");
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out;
  }

  zdtest::TempDir m_Dir;
  std::wstring m_sDsn, m_sPrefix = L"zd_";
  int m_nEntries = 0;
};

TEST_P(CachedTest, OpeningWritesTheCacheAndTheNextOpenFindsItValid) {
  fs::path file;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Missing);
    EXPECT_EQ(doc.GetDocumentType(), L"Zedra");
    file = driver.GetCacheFilePath();
    EXPECT_EQ(file.parent_path().parent_path(), m_Dir.path / "cache" / "Zedra" / "ODBCCache__");
    ASSERT_TRUE(driver.GetCache().IsOpen());
    // While the document is open the file is marked in use (HDF5 lets no other program read it).
    EXPECT_TRUE(driver.GetCache().GetH5().Exists("", "OPENCACHE"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    driver.DetachDoc();
  }
  auto list = H5List(file);
  EXPECT_FALSE(list.count("/OPENCACHE"));
  EXPECT_FALSE(list.count("/INCOMPLETECACHE"));
  EXPECT_EQ(list["/DICTIONARY"], "Dataset");
  // Every entry shell the database gave is in the file, as not loaded.
  EXPECT_EQ(int(DumpedCacheIndex(file, "Partial").size()), m_nEntries);
  EXPECT_TRUE(DumpedCacheIndex(file, "Cached").empty());
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Valid);
    // The type comes from the database also when the rest comes from the file.
    EXPECT_EQ(doc.GetDocumentType(), L"Zedra");
    driver.DetachDoc();
  }
}

// The Tools menu's cache reset after the document was opened and closed: the cache folder goes,
// and the next opening builds a new file that the HDF5 tools read.
TEST_P(CachedTest, TheCacheResetRemovesTheFolderAndTheNextOpenBuildsAFreshFile) {
  fs::path file;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    file = driver.GetCacheFilePath();
    driver.DetachDoc();
  }
  ASSERT_TRUE(fs::exists(file));
  const fs::path folder = m_Dir.path / "cache" / "Zedra" / "ODBCCache__";
  const zsCacheResetResult reset = zRemoveCacheFolders(zCacheResetFolders(L"", m_Dir.path / "data"));
  EXPECT_TRUE(reset.failed.empty());
  EXPECT_NE(std::find(reset.removed.begin(), reset.removed.end(), folder), reset.removed.end());
  EXPECT_FALSE(fs::exists(folder));
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Missing);
    EXPECT_EQ(EntryCount(&doc), m_nEntries);
    driver.DetachDoc();
  }
  auto list = H5List(file);
  EXPECT_EQ(list["/DICTIONARY"], "Dataset");
  EXPECT_EQ(int(DumpedCacheIndex(file, "Partial").size()), m_nEntries);
}

TEST_P(CachedTest, AFileLeftMarkedOpenIsReplaced) {
  fs::path file;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    file = driver.GetCacheFilePath();
    driver.DetachDoc();
  }
  PlantRecord(file, 424242, true, "stale");
  {
    zcH5File h5;
    ASSERT_TRUE(h5.Open(file.string()));
    ASSERT_TRUE(h5.Write("", "OPENCACHE", std::string("\x01\0\0\0", 4)));
  }
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::LeftOpen);
  driver.DetachDoc();
  EXPECT_FALSE(DumpedCacheIndex(file, "Cached").count(424242));
  driver.DetachDoc();
}

TEST_P(CachedTest, AnEntryDeletedSinceTheLastOpenLeavesTheCache) {
  fs::path file;
  moID gone = 0;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    file = driver.GetCacheFilePath();
    gone = doc.GetSection(0)->GetEntry(0)->GetID();
    driver.DetachDoc();
  }
  ASSERT_TRUE(DumpedCacheIndex(file, "Partial").count(gone));
  // Another user deletes the entry in the database (the row stays, marked, with its change time).
  Sql("UPDATE $Pentries SET deleted = 1, modified = '2099-01-01 00:00:00' WHERE node_id = " + std::to_string(gone));
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Valid);
    EXPECT_EQ(doc.FindNodeByID(gone), nullptr);
    EXPECT_EQ(driver.GetCache().GroupOf(gone), nullptr);
    driver.DetachDoc();
  }
  const zcCacheIndex partial = DumpedCacheIndex(file, "Partial"), cached = DumpedCacheIndex(file, "Cached");
  EXPECT_FALSE(partial.count(gone));
  EXPECT_FALSE(cached.count(gone));
  EXPECT_EQ(int(partial.size() + cached.size()), m_nEntries - 1);
}

TEST_P(CachedTest, ASaveCommittedLateWithAnEarlierStampIsTakenOverAndNothingElse) {
  // Every row and the document at one time: the file's stamp is that time, and every row lies
  // inside the take-over's overlap window.
  Sql("UPDATE $Pentries SET modified = '2030-01-01 00:00:00'");
  Sql("UPDATE $Pinfo SET document_modified = '2030-01-01 00:00:00'");
  moID late = 0;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    late = doc.GetSection(0)->GetEntry(2)->GetID();
    driver.DetachDoc();
  }
  // Another editor's save took its stamp 30 seconds before the file's and committed after the
  // file was written, its stamp then the document's.
  Sql("UPDATE $Pentries SET name = 'committed late', modified = '2029-12-31 23:59:30' WHERE node_id = " +
      std::to_string(late));
  Sql("UPDATE $Pinfo SET document_modified = '2029-12-31 23:59:30'");
  auto loadedEntries = [](zcDocument& doc, zcCached& driver) {
    int n = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
      for (int i = 0; i < doc.GetSection(unsigned(s))->GetNumEntries(); ++i)
        n += driver.IsNodeLoaded(doc.GetSection(unsigned(s))->GetEntry(i)->GetID());
    return n;
  };
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_TRUE(driver.WasLoadedFromCache());
    auto* entry = dynamic_cast<zcEntry*>(doc.FindNodeByID(late));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::wstring(entry->GetLemmaSign()), L"committed late");
    EXPECT_FALSE(driver.IsNodeLoaded(late));
    // The file holds every other row with its modified time: none is taken over again.
    EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), 1);
    EXPECT_EQ(loadedEntries(doc, driver), m_nEntries - 1);
    driver.DetachDoc();
  }
  // The file now holds the late row's time too.
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), 0);
  EXPECT_EQ(loadedEntries(doc, driver), m_nEntries - 1);
  driver.DetachDoc();
}

TEST_P(CachedTest, TheNextOpenReadsTheCacheAndTakesOnlyTheChangesFromTheDatabase) {
  moID changed = 0, gone = 0, referrer = 0;
  fs::path file;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    EXPECT_FALSE(driver.WasLoadedFromCache());
    file = driver.GetCacheFilePath();
    zcLanguage* section = doc.GetSection(0);
    changed = section->GetEntry(0)->GetID();
    // An entry that another entry refers to is the one deleted.
    for (int i = 1; i < section->GetNumEntries() && !gone; ++i) {
      std::vector<zcReferences*> refs;
      LemmaFindReferrers(section->GetEntry(i), refs);
      for (zcReferences* r : refs)
        if (zcEntry* holder = zGetNodeEntry(r, true); holder && holder != section->GetEntry(i) &&
                                                       holder->GetID() != changed) {
          gone = section->GetEntry(i)->GetID();
          referrer = holder->GetID();
          break;
        }
    }
    ASSERT_NE(gone, 0u) << "the sample has no cross-reference between entries";
    driver.DetachDoc();
  }
  EXPECT_EQ(int(DumpedCacheIndex(file, "Cached").size()), m_nEntries);

  // Another user renames one entry, adds one and deletes one.
  Sql("UPDATE $Pentries SET name = 'renamed elsewhere', modified = '2099-01-01 00:00:00' WHERE node_id = " +
      std::to_string(changed));
  Sql("UPDATE $Pentries SET deleted = 1, modified = '2099-01-01 00:00:00' WHERE node_id = " + std::to_string(gone));
  Sql("INSERT INTO $Pentries (node_id, section_id, name, number, deleted, modified) SELECT 2000000001, section_id, "
      "'added elsewhere', 0, 0, '2099-01-01 00:00:00' FROM $Pentries WHERE node_id = " +
      std::to_string(changed));

  std::string fromCache;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Valid);
    EXPECT_TRUE(driver.WasLoadedFromCache());
    EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), 3);
    EXPECT_EQ(doc.FindNodeByID(gone), nullptr);
    auto* renamed = dynamic_cast<zcEntry*>(doc.FindNodeByID(changed));
    auto* added = dynamic_cast<zcEntry*>(doc.FindNodeByID(2000000001));
    ASSERT_NE(renamed, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::wstring(renamed->GetLemmaSign()), L"renamed elsewhere");
    EXPECT_EQ(std::wstring(added->GetLemmaSign()), L"added elsewhere");
    // Only what changed is read from the database again: the changed and the new entry, and
    // the entry that referred to the deleted one.
    int notLoaded = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
      for (int i = 0; i < doc.GetSection(unsigned(s))->GetNumEntries(); ++i)
        notLoaded += !driver.IsNodeLoaded(doc.GetSection(unsigned(s))->GetEntry(i)->GetID());
    EXPECT_EQ(notLoaded, 3);
    EXPECT_FALSE(driver.IsNodeLoaded(changed));
    EXPECT_FALSE(driver.IsNodeLoaded(referrer));
    EXPECT_EQ(std::string(driver.GetCache().GroupOf(changed)), zcCacheFile::kPartial);
    EXPECT_EQ(driver.GetCache().GroupOf(gone), nullptr);
    fromCache = AllAsXML(doc, driver);
    EXPECT_EQ(std::string(driver.GetCache().GroupOf(changed)), zcCacheFile::kCached);
    driver.DetachDoc();
  }
  zcDocument plainDoc;
  zcODBC plain;
  plain.AttachDoc(&plainDoc);
  plain.SetAuthCredentials(L"Admin", L"Vortu");
  ASSERT_EQ(plain.OpenDatasource(m_sDsn + L"|" + m_sPrefix), 1);
  int progress = 0, rc;
  std::wstring status;
  while ((rc = plain.LoadDictionary(progress, status)) > 0) {
  }
  ASSERT_EQ(rc, 0);
  const std::string fromDatabase = AllAsXML(plainDoc, plain);
  EXPECT_EQ(fromCache, fromDatabase);
  plain.DetachDoc();

  // A third open finds nothing new.
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_TRUE(driver.WasLoadedFromCache());
  EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), 0);
  driver.DetachDoc();
}

TEST_P(CachedTest, FilesThatCannotBeUsedAreRebuiltWithAFullLoad) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    zeCacheOpen found;
  };
  const Case cases[] = {
      {"never finished",
       [](const fs::path& f) {
         zcH5File h5;
         ASSERT_TRUE(h5.Open(f.string()));
         ASSERT_TRUE(h5.Write("", "INCOMPLETECACHE", zCacheWriteInt32(1)));
       },
       zeCacheOpen::Incomplete},
      {"outdated version",
       [](const fs::path& f) {
         zcH5File h5;
         ASSERT_TRUE(h5.Open(f.string()));
         ASSERT_TRUE(h5.Write("", "CACHEVERSION", zCacheWriteFloat(2.0f)));
       },
       zeCacheOpen::Outdated},
      {"not a cache file",
       [](const fs::path& f) {
         fs::remove(f);
         FILE* out = fopen(f.c_str(), "w");
         ASSERT_NE(out, nullptr);
         fputs("not HDF5", out);
         fclose(out);
       },
       zeCacheOpen::Damaged},
      {"a root part missing",
       [](const fs::path& f) {
         zcH5File h5;
         ASSERT_TRUE(h5.Open(f.string()));
         ASSERT_TRUE(h5.Remove("", "BLOCKS"));
       },
       zeCacheOpen::Damaged},
      {"structure changed by another user",
       [this](const fs::path&) { Sql("UPDATE $Pinfo SET dtd_modified = '2099-01-01 00:00:00'"); },
       zeCacheOpen::Valid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file;
    {
      zcDocument doc;
      zcCached driver;
      Open(doc, driver);
      file = driver.GetCacheFilePath();
      driver.DetachDoc();
    }
    c.spoil(file);
    {
      zcDocument doc;
      zcCached driver;
      Open(doc, driver);
      EXPECT_EQ(driver.GetCacheFound(), c.found);
      EXPECT_FALSE(driver.WasLoadedFromCache());
      EXPECT_EQ(EntryCount(&doc), m_nEntries);
      driver.DetachDoc();
    }
    auto list = H5List(file);
    EXPECT_FALSE(list.count("/INCOMPLETECACHE"));
    EXPECT_EQ(list["/BLOCKS"], "Dataset");
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_TRUE(driver.WasLoadedFromCache());
    EXPECT_EQ(EntryCount(&doc), m_nEntries);
    driver.DetachDoc();
  }
}

TEST_P(CachedTest, ARefusedEntryRecordFailsTheOpenAndTheNextOpenRebuilds) {
  fs::path file;
  moID id = 0, other = 0;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    file = driver.GetCacheFilePath();
    id = doc.GetSection(0)->GetEntry(0)->GetID();
    other = doc.GetSection(0)->GetEntry(1)->GetID();
    driver.DetachDoc();
  }
  PlantRecord(file, id, true, std::string("\x7f\x7f\x7f", 3));
  {
    zcDocument doc;
    zcCached driver;
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(driver.OpenDatasource(m_sDsn + L"|" + m_sPrefix), 1);
    int progress = 0, rc;
    std::wstring status;
    while ((rc = driver.LoadDictionary(progress, status)) > 0) {
    }
    EXPECT_EQ(rc, -1);
    EXPECT_GT(driver.GetNumLoadErrors(), 0);
    driver.DetachDoc();
  }
  EXPECT_FALSE(fs::exists(file));
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_FALSE(driver.WasLoadedFromCache());
    driver.DetachDoc();
  }
  // A refused record of an entry not loaded is skipped: the entry's shell comes from the database.
  PlantRecord(file, other, false, std::string("\x7f\x7f\x7f", 3));
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_TRUE(driver.WasLoadedFromCache());
  EXPECT_EQ(EntryCount(&doc), m_nEntries);
  ASSERT_NE(doc.FindNodeByID(other), nullptr);
  EXPECT_FALSE(driver.IsNodeLoaded(other));
  EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), 1);
  driver.DetachDoc();
}

TEST_P(CachedTest, ARefusedLogOnLeavesNothingOfTheCacheBehind) {
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    driver.DetachDoc();
  }
  const zcDocument fresh;
  struct Case {
    const wchar_t* user;
    const wchar_t* password;
  };
  // The password is checked while the file is read; an unknown name is refused at once.
  for (const Case& c : {Case{L"Admin", L"wrong"}, Case{L"Admin", L""}, Case{L"Nobody", L"Vortu"}}) {
    SCOPED_TRACE(zToUTF8(c.user) + "/" + zToUTF8(c.password));
    zcDocument doc;
    zcCached driver;
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(c.user, c.password);
    const int opened = driver.OpenDatasource(m_sDsn + L"|" + m_sPrefix);
    ASSERT_GE(opened, 0);
    int progress = 0, rc = opened > 0 ? 2 : -1;
    std::wstring status;
    while (rc > 0) rc = driver.LoadDictionary(progress, status);
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(driver.WasLoadedFromCache());
    EXPECT_EQ(doc.GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(doc.GetDictionary(), nullptr);
    EXPECT_EQ(doc.GetNumIndexedNodes(), 0u);
    EXPECT_EQ(doc.GetNumSortMethods(), fresh.GetNumSortMethods());
    EXPECT_EQ(doc.GetNumStyleSets(), fresh.GetNumStyleSets());
    EXPECT_EQ(doc.GetNumBlocks(), 0u);
    EXPECT_EQ(doc.GetDTD()->GetNumElements(), fresh.GetDTD()->GetNumElements());
    EXPECT_EQ(Value("SELECT loggedin FROM $Pusers WHERE name = 'Admin'"), "0");
    EXPECT_EQ(driver.GetCache().IsOpen(), false);
    driver.DetachDoc();
  }
  // The file is left as it was: the next open with the right password reads it.
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_TRUE(driver.WasLoadedFromCache());
  EXPECT_EQ(EntryCount(&doc), m_nEntries);
  EXPECT_EQ(Value("SELECT loggedin FROM $Pusers WHERE name = 'Admin'"), "1");
  driver.DetachDoc();
}

TEST_P(CachedTest, TheUsersCheckOutsAreTakenBackFromTheDatabase) {
  moID mine = 0, deleted = 0;
  uint32_t user = 0;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    mine = doc.GetSection(0)->GetEntry(1)->GetID();
    deleted = doc.GetSection(0)->GetEntry(2)->GetID();
    user = doc.GetUserManager()->GetCurrentUser()->GetID();
    driver.DetachDoc();
  }
  // The program held two check-outs when it ended; one entry was deleted since, without a
  // change time the cache would notice.
  for (moID id : {mine, deleted})
    Sql("INSERT INTO $Pcheckouts (node_id, user_id, modified) VALUES (" + std::to_string(id) + ", " +
        std::to_string(user) + ", '2020-01-01 00:00:00')");
  Sql("UPDATE $Pentries SET deleted = 1 WHERE node_id = " + std::to_string(deleted));
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_TRUE(driver.WasLoadedFromCache());
  EXPECT_TRUE(driver.HasCheckedOutEntry(mine));
  EXPECT_FALSE(driver.HasCheckedOutEntry(deleted));
  EXPECT_TRUE(driver.IsNodeLoaded(mine));
  EXPECT_EQ(std::string(driver.GetCache().GroupOf(mine)), zcCacheFile::kPartial);
  EXPECT_GT(doc.FindNodeByID(mine)->GetNumChildren(), 0u);
  driver.DetachDoc();
}

TEST_P(CachedTest, AnAccountLoggedOnElsewhereKeepsItsCheckOutsThere) {
  moID held = 0;
  uint32_t user = 0;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    held = doc.GetSection(0)->GetEntry(1)->GetID();
    user = doc.GetUserManager()->GetCurrentUser()->GetID();
    driver.DetachDoc();
  }
  // Another session of the same account holds an entry and is still logged on.
  Sql("INSERT INTO $Pcheckouts (node_id, user_id, modified) VALUES (" + std::to_string(held) + ", " +
      std::to_string(user) + ", '2020-01-01 00:00:00')");
  Sql("UPDATE $Pusers SET loggedin = 1 WHERE user_id = " + std::to_string(user));
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_TRUE(driver.WasLoadedFromCache());
  EXPECT_FALSE(driver.HasCheckedOutEntry(held));
  EXPECT_EQ(std::string(driver.GetCache().GroupOf(held)), zcCacheFile::kCached);
  driver.DetachDoc();
}

TEST_P(CachedTest, AFailedWriteOfTheFileBacksUpAndEndsTheProgram) {
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    driver.DetachDoc();
  }
  static int givenUp = 0;
  givenUp = 0;
  zSetODBCGiveUp([] { ++givenUp; });
  zcDocument doc;
  zcCached driver;
  driver.AttachDoc(&doc);
  driver.SetAuthCredentials(L"Admin", L"Vortu");
  ASSERT_EQ(driver.OpenDatasource(m_sDsn + L"|" + m_sPrefix), 1);
  int progress = 0, rc;
  std::wstring status;
  while ((rc = driver.LoadDictionary(progress, status)) > 0 && driver.GetCacheLoadStage() != 12) {
  }
  ASSERT_EQ(driver.GetCacheLoadStage(), 12);
  const fs::path file = driver.GetCache().GetPath();
  // The file's handle is lost: the next write of its stamps fails.
  driver.GetCache().GetH5().Close();
  EXPECT_EQ(driver.LoadDictionary(progress, status), -1);
  zSetODBCGiveUp(nullptr);
  EXPECT_EQ(givenUp, 1);
  EXPECT_TRUE(driver.GetCache().IsMarkedForRemoval());
  driver.DetachDoc();
  EXPECT_FALSE(fs::exists(file));
}

TEST_P(CachedTest, TheMemoryLimitLeavesRoomForTheProtectedEntries) {
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_EQ(driver.GetMaximumEntriesAllowedInMemory(), kCachedMaxEntriesInMemory);
  std::vector<zcEntry*> held;
  for (int i = 0; i < 5; ++i) held.push_back(doc.GetSection(0)->GetEntry(i));
  for (zcEntry* e : held) zZedraApp()->PushProtected(e);
  EXPECT_EQ(driver.GetMaximumEntriesAllowedInMemory(), 195);
  for (zcEntry* e : held) zZedraApp()->PopProtected(e);
  driver.DetachDoc();
}

TEST_P(CachedTest, ALargeDictionaryChangedByOnePercentOpensFromTheCacheEqualToAFullLoad) {
  if (!GetParam()) GTEST_SKIP() << "the large case runs on the database server";
  // 20,000 entries with a sense each (5,000 under the address sanitizer, which makes the full size
  // take minutes); every tenth refers to the next.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kEntries = 5000;
#else
  constexpr int kEntries = 20000;
#endif
  auto source = std::make_unique<zcDocument>();
  source->CreateDoc(L"Zedra");
  source->CreateDefaultZedraDTD();
  source->SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(source->AllocateElementByID(ELEMID_DICTIONARY));
  source->SetDictionary(dict);
  dict->Create(L"Large", L"English", 0, L"French", 0, L"", L"large");
  std::vector<zcEntry*> made;
  for (int i = 0; i < kEntries; ++i) {
    auto* e = static_cast<zcEntry*>(source->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
    zcNode* sense = source->AllocateElementByID(ELEMID_SENSE);
    sense->AddChildLast(source->AllocateTextNodeWithValue(L"a sense of word " + std::to_wstring(i)));
    e->AddChildLast(sense);
    dict->GetLanguage(0)->InsertEntry(e);
    made.push_back(e);
  }
  for (size_t i = 0; i + 1 < made.size(); i += 10) {
    auto* refs = static_cast<zcReferences*>(source->AllocateElementByID(ELEMID_REFERENCES));
    made[i]->AddChildLast(refs);
    refs->AddRefEntry(made[i + 1]->GetID(), 0);
  }
  m_sPrefix = L"l" + std::to_wstring(getpid()) + L"_";
  {
    zcODBC writer;
    writer.SetDoc(source.get());
    source->GetUserManager()->SetHashIterations(1000);
    ASSERT_EQ(writer.SaveAs(m_sDsn + L"|" + m_sPrefix), 1);
  }
  source.reset();
  uint32_t user = 0;
  moID held = 0;
  {
    zcDocument doc;
    zcCached driver;
    OpenAndLoadAll(doc, driver);
    user = doc.GetUserManager()->GetCurrentUser()->GetID();
    held = doc.GetSection(0)->GetEntry(5)->GetID();
    driver.DetachDoc();
  }
  // Another program changes every hundredth entry; the user's program had one entry checked out.
  Sql("UPDATE $Pentries SET name = name || ' changed', modified = '2099-01-01 00:00:00' WHERE node_id IN (SELECT "
      "node_id FROM (SELECT node_id, row_number() OVER (ORDER BY node_id) AS r FROM $Pentries) t WHERE r % 100 = 0)");
  Sql("INSERT INTO $Pcheckouts (node_id, user_id, modified) VALUES (" + std::to_string(held) + ", " +
      std::to_string(user) + ", '2020-01-01 00:00:00')");
  std::string fromCache;
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_TRUE(driver.WasLoadedFromCache());
    EXPECT_EQ(driver.GetEntriesTakenFromDatabase(), kEntries / 100);
    EXPECT_TRUE(driver.HasCheckedOutEntry(held));
    int notLoaded = 0;
    for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i)
      notLoaded += !driver.IsNodeLoaded(doc.GetSection(0)->GetEntry(i)->GetID());
    EXPECT_EQ(notLoaded, kEntries / 100);
    fromCache = AllAsXML(doc, driver);
    driver.DetachDoc();
  }
  zcDocument plainDoc;
  zcODBC plain;
  plain.AttachDoc(&plainDoc);
  plain.SetAuthCredentials(L"Admin", L"Vortu");
  ASSERT_EQ(plain.OpenDatasource(m_sDsn + L"|" + m_sPrefix), 1);
  int progress = 0, rc;
  std::wstring status;
  while ((rc = plain.LoadDictionary(progress, status)) > 0) {
  }
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(fromCache, AllAsXML(plainDoc, plain));
  plain.DetachDoc();
}

INSTANTIATE_TEST_SUITE_P(Systems, CachedTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
