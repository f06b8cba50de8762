// The database driver with a local cache, on SQLite and on the run's PostgreSQL test server:
// opening a database writes its cache file (checked with h5ls), a second open finds that file
// valid, and a file left behind marked open is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "Shared/options/options.h"
#include "editor/database/cached.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"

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
  int partial = 0;
  for (const auto& [path, kind] : list) partial += path.rfind("/Partial/", 0) == 0;
  // Every entry shell the database gave is in the file, as not loaded.
  EXPECT_EQ(partial, m_nEntries);
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Valid);
    driver.DetachDoc();
  }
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
  {
    zcH5File h5;
    ASSERT_TRUE(h5.Open(file.string()));
    ASSERT_TRUE(h5.Write("", "OPENCACHE", std::string("\x01\0\0\0", 4)));
    ASSERT_TRUE(h5.Write("Cached", "424242", "stale"));
  }
  zcDocument doc;
  zcCached driver;
  Open(doc, driver);
  EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::LeftOpen);
  EXPECT_FALSE(H5List(file).count("/Cached/424242"));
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
  ASSERT_TRUE(H5List(file).count("/Partial/" + std::to_string(gone)));
  // Another user deletes the entry in the database.
  const std::string sql = "UPDATE " + zToUTF8(m_sPrefix) + "entries SET deleted = 1 WHERE node_id = " +
                          std::to_string(gone);
  if (GetParam()) {
    bool ok = false;
    zdtest::Psql("postgres", sql + ";", &ok);
    ASSERT_TRUE(ok);
  } else {
    ASSERT_EQ(std::system(("sqlite3 -batch '" + zToUTF8(m_sDsn) + "' '" + sql + "'").c_str()), 0);
  }
  {
    zcDocument doc;
    zcCached driver;
    Open(doc, driver);
    EXPECT_EQ(driver.GetCacheFound(), zeCacheOpen::Valid);
    EXPECT_EQ(doc.FindNodeByID(gone), nullptr);
    EXPECT_EQ(driver.GetCache().GroupOf(gone), nullptr);
    driver.DetachDoc();
  }
  auto list = H5List(file);
  EXPECT_FALSE(list.count("/Partial/" + std::to_string(gone)));
  EXPECT_FALSE(list.count("/Cached/" + std::to_string(gone)));
  int held = 0;
  for (const auto& [path, kind] : list) held += path.rfind("/Partial/", 0) == 0 || path.rfind("/Cached/", 0) == 0;
  EXPECT_EQ(held, m_nEntries - 1);
}

INSTANTIATE_TEST_SUITE_P(Systems, CachedTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
