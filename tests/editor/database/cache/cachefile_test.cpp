// The local cache file of database documents, checked from outside with the HDF5 tools.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>

#include "editor/database/cachefile.h"
#include "editor/database/cacherecords.h"
#include "tests/editor/database/cache/cachedump.h"
#include "platform/hdf5/h5file.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/propertiestext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

class Folder {
public:
  Folder() {
    char tmpl[] = "/tmp/zdcacheXXXXXX";
    m_Path = mkdtemp(tmpl);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
  }
  const fs::path& Path() const { return m_Path; }

private:
  fs::path m_Path;
};

std::unique_ptr<zcDocument> LoadSample(const fs::path& folder) {
  auto doc = std::make_unique<zcDocument>();
  const fs::path copy = folder / "sample.zddict";
  fs::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
  zcZedraFile io;
  io.AttachDoc(doc.get());
  if (io.OpenDatasource(zFromUTF8(copy.string())) < 0) return nullptr;
  int progress = 0, rc;
  std::wstring status;
  while ((rc = io.LoadDictionary(progress, status)) > 0) {
  }
  io.DetachDoc();
  return rc < 0 ? nullptr : std::move(doc);
}

std::vector<zcEntry*> Entries(zcDocument* doc) {
  std::vector<zcEntry*> out;
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(unsigned(s))->GetNumEntries(); ++i)
      out.push_back(doc->GetSection(unsigned(s))->GetEntry(i));
  return out;
}

std::string NativeXML(zcDocument* doc) {
  std::string xml;
  EXPECT_TRUE(zWriteNativeXML(doc, xml));
  return xml;
}

// Writes every root part and every entry (every other one as loaded) of the document.
void WriteWhole(zcCacheFile& cache, zcDocument* doc, const zsCacheStamps& stamps) {
  ASSERT_TRUE(cache.WriteStamps(stamps));
  ASSERT_TRUE(cache.WriteDTD(doc));
  ASSERT_TRUE(cache.WriteSortOrders(doc));
  ASSERT_TRUE(cache.WriteDictionary(doc));
  ASSERT_TRUE(cache.WriteBlocks(doc));
  ASSERT_TRUE(cache.WriteProperties(doc));
  int i = 0;
  for (zcEntry* e : Entries(doc)) ASSERT_TRUE(cache.WriteEntry(doc, e, i++ % 2 == 0));
  ASSERT_TRUE(cache.ClearIncomplete());
}

// Reads a whole cache into a new document, sections re-sorted as the load does.
std::unique_ptr<zcDocument> ReadWhole(zcCacheFile& cache, zcCacheFile::zsEntriesRead& read) {
  auto doc = std::make_unique<zcDocument>();
  std::wstring error;
  EXPECT_TRUE(cache.ReadDTD(doc.get(), nullptr));
  EXPECT_TRUE(cache.ReadSortOrders(doc.get()));
  EXPECT_TRUE(cache.ReadDictionary(doc.get(), error)) << zToUTF8(error);
  EXPECT_TRUE(cache.ReadBlocks(doc.get(), error)) << zToUTF8(error);
  std::vector<std::wstring> errors;
  EXPECT_TRUE(cache.ReadProperties(doc.get(), errors));
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(cache.ReadEntries(doc.get(), read)) << zToUTF8(read.error);
  for (int s = 0; s < doc->GetNumSections(); ++s) doc->GetSection(unsigned(s))->ResortEntries(false, false, true);
  return doc;
}

// Member paths of `h5ls -r` with their kinds ("Group" or "Dataset").
std::map<std::string, std::string> H5List(const fs::path& file) {
  std::map<std::string, std::string> out;
  std::string text = Shell("h5ls -r " + Quote(file));
  std::regex line(R"((/\S*)\s+(Group|Dataset)\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

zcCacheIndex DumpedIndex(const fs::path& file, const std::string& group) {
  return zdtest::DumpedCacheIndex(file, group);
}

// The extent of the entry store in `h5dump -H`.
uint64_t DumpedStoreSize(const fs::path& file) {
  const std::string header = Shell("h5dump -H -d /ENTRIES " + Quote(file));
  std::smatch m;
  if (!std::regex_search(header, m, std::regex(R"(SIMPLE \{ \( (\d+) \) / \( H5S_UNLIMITED \) \})"))) {
    ADD_FAILURE() << header;
    return 0;
  }
  return std::stoull(m[1]);
}

const zsCacheStamps kStamps{zcDateTime::FromUnixMs(1700000000000), zcDateTime::FromUnixMs(1700000001000),
                            zcDateTime::FromUnixMs(1700000002000), zcDateTime::FromUnixMs(1700000003000),
                            zcDateTime::FromUnixMs(1700000004000)};

}  // namespace

TEST(CacheVersionRule, Table) {
  struct Case {
    float cache, schema;
    bool valid;
  } cases[] = {
      {2.5f, 3.1f, true},   {2.5f, 2.0f, true},  {2.5f, 3.0f, false}, {2.53f, 3.12f, true},
      {2.6f, 3.1f, false},  {2.6f, 2.0f, false}, {2.5f, 2.97f, false}, {2.5f, 4.0f, false},
      // Formats before the entry store held one dataset per entry: never read, whatever the schema.
      {2.4f, 3.1f, false},  {2.4f, 2.0f, false}, {2.0f, 2.0f, false},  {1.0f, 2.9f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zIsCacheVersionValid(c.cache, c.schema), c.valid) << c.cache << " with " << c.schema;
}

TEST(CacheFilePlace, DefaultRootAndNames) {
  setenv("XDG_CACHE_HOME", "/tmp/xdgcache", 1);
  EXPECT_EQ(zCacheDefaultRoot(L"", "zedra"), fs::path("/tmp/xdgcache/zedra"));
  EXPECT_EQ(zCacheDefaultRoot(L"/srv/c", "zedra"), fs::path("/srv/c"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(zCacheFilePath("/r", L"Dict", L"zd_"), fs::path("/r/ODBCCache__/Dict/zd_"));
  // Both parts are made file names on their own: no separator or parent step gets through.
  EXPECT_EQ(zCacheFilePath("/r", L"a/../b", L".."), fs::path("/r/ODBCCache__/a_.._b/_"));
}

TEST(CacheFile, LayoutSeenByTheHDF5Tools) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  const fs::path root = tmp.Path() / "root";
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({root}, L"Dict", L"zd_"), 0);
  const fs::path file = root / "ODBCCache__" / "Dict" / "zd_";
  ASSERT_EQ(cache.GetPath(), file);
  WriteWhole(cache, doc.get(), kStamps);
  const auto entries = Entries(doc.get());
  ASSERT_GT(entries.size(), 4u);
  cache.Close();

  auto list = H5List(file);
  for (const char* ds : {"/CACHEVERSION", "/Timestamps", "/DTD", "/SortOrders", "/DICTIONARY", "/BLOCKS", "/PROPERTIES",
                         "/ENTRIES", "/Cached/Index", "/Partial/Index"})
    EXPECT_EQ(list[ds], "Dataset") << ds;
  EXPECT_EQ(list["/Partial"], "Group");
  EXPECT_EQ(list["/Cached"], "Group");
  EXPECT_EQ(list.size(), 13u);  // the root and a few datasets, not one per entry
  // The markers are gone after the first load finished and the file was closed normally.
  EXPECT_EQ(list.count("/OPENCACHE"), 0u);
  EXPECT_EQ(list.count("/INCOMPLETECACHE"), 0u);
  const zcCacheIndex cached = DumpedIndex(file, "Cached"), partial = DumpedIndex(file, "Partial");
  EXPECT_EQ(cached.size() + partial.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t id = entries[i]->GetID();
    EXPECT_EQ((i % 2 == 0 ? cached : partial).count(id), 1u) << id;
    EXPECT_EQ((i % 2 == 0 ? partial : cached).count(id), 0u) << id;
  }
  // The records lie one after the other and fill the store.
  std::map<uint64_t, uint64_t> free;
  ASSERT_TRUE(zCacheFreeExtents({&cached, &partial}, DumpedStoreSize(file), free));
  EXPECT_TRUE(free.empty());
  // Every dataset: one dimension, opaque bytes of size 1; the store alone may grow.
  const std::string header = Shell("h5dump -H " + Quote(file));
  std::regex dataset(R"re(DATASET "([^"]+)" \{\s*DATATYPE\s+H5T_OPAQUE \{\s*OPAQUE_TAG[^}]*\}\s*DATASPACE\s+SIMPLE \{ \( (\d+) \) / \( (\d+|H5S_UNLIMITED) \) \})re");
  int datasets = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), dataset); it != std::sregex_iterator(); ++it)
    datasets += ((*it)[3] == "H5S_UNLIMITED") == ((*it)[1] == "ENTRIES");
  EXPECT_EQ(datasets, 10) << header.substr(0, 2000);
  // The version as bytes: Float 2.5 little-endian.
  const std::string version = Shell("h5dump -d /CACHEVERSION " + Quote(file));
  EXPECT_NE(version.find("0x00, 0x00, 0x20, 0x40"), std::string::npos) << version;
  // The dictionary and the accounts in it are the user's alone.
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const fs::path& folder : {root, root / "ODBCCache__", root / "ODBCCache__" / "Dict"}) {
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

// A program started while the file is open (the editor's web views start theirs at any time) must
// not keep the file: it would hold the file's lock after the editor closed it, and the next open,
// in this or another session, would find the cache "in use by another running program".
TEST(CacheFile, ProgramsStartedWhileItIsOpenDoNotKeepIt) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  const fs::path root = tmp.Path() / "root";
  const fs::path file = root / "ODBCCache__" / "Dict" / "zd_";
  std::vector<pid_t> children;
  // posix_spawn returns once the child runs the new program: what it kept is what stays open.
  const auto startChild = [&] {
    pid_t pid = 0;
    char sleep[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    children.push_back(pid);
  };
  {
    zcCacheFile cache;
    ASSERT_EQ(cache.CreateNew({root}, L"Dict", L"zd_"), 0);
    WriteWhole(cache, doc.get(), kStamps);
    startChild();  // while the new file is open
    cache.Close();
  }
  {
    zcCacheFile cache;
    EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
    startChild();  // while the existing file is open
    cache.Close();
  }
  zcCacheFile cache;
  EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  cache.Close();
  for (const pid_t pid : children) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST(CacheFile, ReadBackEqualsTheDocument) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  doc->GetProperties()->SetString(L"Format", L"Note", L"«ñandú» <κόσμος> & \"שָׁלוֹם\"");
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"Dict", L"zd_"), 0);
  WriteWhole(cache, doc.get(), kStamps);
  const fs::path file = cache.GetPath();
  cache.Close();

  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  // While in use the file says so.
  EXPECT_TRUE(cache.GetH5().Exists("", "OPENCACHE"));
  zsCacheStamps stamps;
  ASSERT_TRUE(cache.ReadStamps(stamps));
  EXPECT_EQ(stamps, kStamps);
  zcCacheFile::zsEntriesRead read;
  auto back = ReadWhole(cache, read);
  const size_t n = Entries(doc.get()).size();
  EXPECT_EQ(read.loaded.size(), (n + 1) / 2);
  EXPECT_EQ(read.partial, int(n / 2));
  EXPECT_EQ(read.skipped, 0);
  EXPECT_EQ(NativeXML(back.get()), NativeXML(doc.get()));
  EXPECT_EQ(zCacheWriteBlocks(back.get()), zCacheWriteBlocks(doc.get()));
  EXPECT_EQ(zPropertiesToXML(back->GetProperties()), zPropertiesToXML(doc->GetProperties()));
}

TEST(CacheFile, EntryWrittenTwiceAndMovedBetweenTheGroups) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  zcEntry* entry = Entries(doc.get()).front();
  const std::string name = std::to_string(entry->GetID());
  // Checked out (loaded), then released as not loaded, then loaded again.
  ASSERT_TRUE(cache.WriteEntry(doc.get(), entry, true));
  EXPECT_STREQ(cache.GroupOf(entry->GetID()), zcCacheFile::kCached);
  ASSERT_TRUE(cache.WriteEntry(doc.get(), entry, false));
  EXPECT_STREQ(cache.GroupOf(entry->GetID()), zcCacheFile::kPartial);
  entry->SetAttributeSByID(1, L"second");  // the lemma sign
  ASSERT_TRUE(cache.WriteEntry(doc.get(), entry, true));
  ASSERT_TRUE(cache.WriteEntry(doc.get(), entry, true));
  const fs::path file = cache.GetPath();
  std::string stored;
  ASSERT_TRUE(cache.ReadRecord(entry->GetID(), stored));
  cache.Close();
  EXPECT_EQ(DumpedIndex(file, "Cached").count(entry->GetID()), 1u);
  EXPECT_EQ(DumpedIndex(file, "Partial").count(entry->GetID()), 0u);
  // One record, holding the second content: the room of the first ones was reused.
  EXPECT_EQ(DumpedStoreSize(file), stored.size());
  EXPECT_NE(stored.find(std::string("s\0e\0c\0o\0n\0d\0", 12)), std::string::npos);
  ASSERT_TRUE(zcH5File().Open(file.string()));
  ASSERT_TRUE(cache.CreateNew({tmp.Path()}, L"D", L"p") == 0);
  EXPECT_EQ(cache.GroupOf(entry->GetID()), nullptr);  // a new file replaced the old one
}

TEST(CacheFile, IncompleteFirstLoadIsRebuilt) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  fs::path file;
  {
    zcCacheFile cache;
    ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
    ASSERT_TRUE(cache.WriteDTD(doc.get()));
    ASSERT_TRUE(cache.WriteEntry(doc.get(), Entries(doc.get()).front(), true));
    file = cache.GetPath();
  }  // cancelled: closed normally, INCOMPLETECACHE still there
  EXPECT_EQ(H5List(file).count("/INCOMPLETECACHE"), 1u);
  EXPECT_EQ(H5List(file).count("/OPENCACHE"), 0u);
  zcCacheFile cache;
  EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Incomplete);
  EXPECT_FALSE(cache.IsOpen());
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  cache.Close();
  EXPECT_TRUE(H5List(file).count("/INCOMPLETECACHE"));
  EXPECT_TRUE(DumpedIndex(file, "Cached").empty());
}

TEST(CacheFile, FileLeftByAKilledProgramIsRebuilt) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  const fs::path file = zCacheFilePath(tmp.Path(), L"D", L"p");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zcCacheFile cache;
    if (cache.CreateNew({tmp.Path()}, L"D", L"p") != 0) _exit(2);
    for (zcEntry* e : Entries(doc.get())) cache.WriteEntry(doc.get(), e, true);
    cache.ClearIncomplete();
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_TRUE(fs::exists(file));
  zcCacheFile cache;
  const zeCacheOpen found = cache.OpenExisting(file, 3.1f);
  // HDF5 may find the file still marked open for writing and refuse it; either way it is not used.
  EXPECT_TRUE(found == zeCacheOpen::LeftOpen || found == zeCacheOpen::Damaged) << int(found);
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  cache.Close();
  EXPECT_TRUE(H5List(file).count("/Cached"));
  EXPECT_TRUE(DumpedIndex(file, "Cached").empty());
  EXPECT_EQ(DumpedStoreSize(file), 0u);
}

TEST(CacheFile, OutdatedDamagedAndHeldFiles) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  WriteWhole(cache, doc.get(), kStamps);
  const fs::path file = cache.GetPath();
  // A second user of the file while the first holds it.
  zcCacheFile other;
  EXPECT_EQ(other.OpenExisting(file, 3.1f), zeCacheOpen::InUse);
  ASSERT_TRUE(cache.GetH5().Write("", "CACHEVERSION", zCacheWriteFloat(2.0f)));
  cache.Close();
  EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Outdated);
  EXPECT_EQ(cache.OpenExisting(file, 2.0f), zeCacheOpen::Outdated);  // a format of one dataset per entry
  auto edit = [&](const std::function<void(zcH5File&)>& change) {
    zcH5File h5;
    ASSERT_TRUE(h5.Open(file.string()));
    change(h5);
  };
  edit([](zcH5File& h5) { ASSERT_TRUE(h5.Write("", "CACHEVERSION", zCacheWriteFloat(2.5f))); });
  EXPECT_EQ(cache.OpenExisting(file, 2.0f), zeCacheOpen::Valid);
  cache.Close();
  // Damaged indexes: records overlapping, reaching past the store, an entry in both groups.
  std::string good, goodPartial;
  edit([&](zcH5File& h5) { ASSERT_TRUE(h5.Read("Cached", "Index", good) && h5.Read("Partial", "Index", goodPartial)); });
  zcCacheIndex index;
  ASSERT_TRUE(zCacheReadIndex(good, UINT64_MAX, index));
  ASSERT_GE(index.size(), 2u);
  const std::vector<std::pair<const char*, std::function<void(zcCacheIndex&)>>> damage = {
      {"overlap", [](zcCacheIndex& i) { std::next(i.begin())->second.offset = i.begin()->second.offset; }},
      {"past the end", [](zcCacheIndex& i) { i.begin()->second.offset += 1u << 30; }},
      {"in both groups", [](zcCacheIndex&) {}},
  };
  for (const auto& [what, change] : damage) {
    zcCacheIndex changed = index;
    change(changed);
    const bool both = std::string(what) == "in both groups";
    edit([&](zcH5File& h5) {
      ASSERT_TRUE(h5.Write(both ? "Partial" : "Cached", "Index", zCacheWriteIndex(changed)));
    });
    EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Damaged) << what;
    edit([&](zcH5File& h5) { ASSERT_TRUE(h5.Write(both ? "Partial" : "Cached", "Index", both ? goodPartial : good)); });
  }
  // A file written before the document properties were kept: read from it, they would be lost.
  edit([](zcH5File& h5) { ASSERT_TRUE(h5.Remove("", "PROPERTIES")); });
  EXPECT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Damaged);
  edit([&](zcH5File& h5) { ASSERT_TRUE(h5.Write("", "PROPERTIES", zPropertiesToXML(doc->GetProperties()))); });
  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  ASSERT_TRUE(cache.GetH5().Remove("", "BLOCKS"));
  cache.Close();
  EXPECT_EQ(cache.OpenExisting(file, 2.0f), zeCacheOpen::Damaged);
  EXPECT_EQ(cache.OpenExisting(tmp.Path() / "none", 3.1f), zeCacheOpen::Missing);
  std::ofstream(tmp.Path() / "text") << "not a cache";
  EXPECT_EQ(cache.OpenExisting(tmp.Path() / "text", 3.1f), zeCacheOpen::Damaged);
}

TEST(CacheFile, RefusedRecords) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  WriteWhole(cache, doc.get(), kStamps);
  const fs::path file = cache.GetPath();
  // A "Partial" record the reader refuses is skipped.
  ASSERT_TRUE(cache.WriteRecord(999999, false, std::string("\x01\x02", 2)));
  cache.Close();
  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  zcCacheFile::zsEntriesRead read;
  auto back = ReadWhole(cache, read);
  EXPECT_EQ(read.skipped, 1);
  // A refused "Cached" record fails the read, and the file goes with the close.
  ASSERT_TRUE(cache.WriteRecord(999998, true, std::string("\xff\xff\xff\x7f", 4)));
  cache.Close();
  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  auto fresh = std::make_unique<zcDocument>();
  std::wstring error;
  ASSERT_TRUE(cache.ReadDTD(fresh.get(), nullptr));
  ASSERT_TRUE(cache.ReadSortOrders(fresh.get()));
  ASSERT_TRUE(cache.ReadDictionary(fresh.get(), error));
  EXPECT_FALSE(cache.ReadEntries(fresh.get(), read));
  EXPECT_FALSE(read.error.empty());
  EXPECT_TRUE(cache.IsMarkedForRemoval());
  cache.Close();
  EXPECT_FALSE(fs::exists(file));
}

TEST(CacheFile, FallbackRootWhenThePlaceCannotBeMade) {
  Folder tmp;
  // A regular file where a folder of the path must be: refused even for the superuser.
  std::ofstream(tmp.Path() / "plain") << "x";
  const std::vector<fs::path> roots = {tmp.Path() / "plain" / "root", tmp.Path() / "plain" / "second",
                                       tmp.Path() / "docs" / "ZedraCache"};
  zcCacheFile cache;
  EXPECT_EQ(cache.CreateNew(roots, L"Dict", L"zd_"), 2);
  EXPECT_EQ(cache.GetPath(), tmp.Path() / "docs" / "ZedraCache" / "ODBCCache__" / "Dict" / "zd_");
  EXPECT_TRUE(cache.IsOpen());
  cache.Close();
  EXPECT_EQ(H5List(tmp.Path() / "docs" / "ZedraCache" / "ODBCCache__" / "Dict" / "zd_")["/Cached"], "Group");
  EXPECT_EQ(cache.CreateNew({roots[0], roots[1]}, L"Dict", L"zd_"), -1);
  EXPECT_FALSE(cache.IsOpen());
}

TEST(CacheFile, GrowthStaysBoundedBesideRepack) {
  Folder tmp;
  auto doc = LoadSample(tmp.Path());
  ASSERT_TRUE(doc);
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  WriteWhole(cache, doc.get(), kStamps);
  const fs::path file = cache.GetPath();
  auto entries = Entries(doc.get());
  // Check-out and save cycles: each rewrites one entry, which grows and shrinks.
  for (int cycle = 0; cycle < 2000; ++cycle) {
    zcEntry* e = entries[size_t(cycle) % entries.size()];
    e->SetAttributeSByID(1, std::wstring(size_t(1 + cycle % 97), L'x').c_str());
    ASSERT_TRUE(cache.WriteEntry(doc.get(), e, cycle % 3 != 0));
    if (cycle % 10 == 0) {  // a session is a few check-outs and saves; the file is closed between
      cache.Close();
      ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
    }
  }
  cache.Close();
  const fs::path packed = tmp.Path() / "packed.h5";
  Shell("h5repack " + Quote(file) + " " + Quote(packed));
  ASSERT_TRUE(fs::exists(packed));
  const auto size = fs::file_size(file), repacked = fs::file_size(packed);
  EXPECT_LE(size, 2 * repacked) << size << " beside " << repacked;
  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Valid);
  EXPECT_LE(cache.GetStoreSize(), 2 * cache.GetRecordBytes());
  std::fprintf(stderr, "cache file %ju bytes beside %ju repacked\n", uintmax_t(size), uintmax_t(repacked));
}

TEST(CacheFile, WhatLiesAtThePlaceOfANewFileGoesFirst) {
  Folder tmp;
  const fs::path file = zCacheFilePath(tmp.Path(), L"D", L"p");
  // A folder with content where the file belongs, then a file that is no cache.
  fs::create_directories(file / "inner");
  std::ofstream(file / "inner" / "x") << "x";
  zcCacheFile cache;
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  cache.Close();
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(H5List(file)["/Partial"], "Group");
  std::ofstream(file, std::ios::trunc) << "not a cache";
  ASSERT_EQ(cache.OpenExisting(file, 3.1f), zeCacheOpen::Damaged);
  ASSERT_EQ(cache.CreateNew({tmp.Path()}, L"D", L"p"), 0);
  cache.Close();
  EXPECT_EQ(H5List(file)["/Cached"], "Group");
}

// The entry index as stored: a count, then rows of ID, offset, length and modified time. Every
// open reads it whole; what is damaged is refused and leaves the index as it was.
TEST(CacheIndex, RowsComeBackAsWrittenAndDamagedBytesAreRefused) {
  const zcCacheIndex written = {{1, {0, 10, -5}},
                                {7, {10, 0, 0}},
                                {0xFFFFFFFFu, {(uint64_t(1) << 40), 0xFFFFFFFFu, INT64_MAX}}};
  const std::string bytes = zCacheWriteIndex(written);
  zcCacheIndex read;
  ASSERT_TRUE(zCacheReadIndex(bytes, UINT64_MAX, read));
  EXPECT_EQ(read, written);
  ASSERT_TRUE(zCacheReadIndex(zCacheWriteIndex({}), 0, read));
  EXPECT_TRUE(read.empty());

  const auto row = [](uint32_t id, int64_t offset, uint32_t length) {
    return zcCacheIndex::value_type(id, zsCacheSlot{uint64_t(offset), length, 0});
  };
  const auto rows = [](std::initializer_list<zcCacheIndex::value_type> list) {
    // Written row by row, in the given order (a map would sort and merge them).
    std::string out = zCacheWriteIndex({});
    const auto n = uint32_t(list.size());
    out.assign(reinterpret_cast<const char*>(&n), 4);
    for (const auto& [id, slot] : list) out += zCacheWriteIndex({{id, slot}}).substr(4);
    return out;
  };
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"no count", std::string("\x01\x00", 2)},
      {"count beyond the rows", bytes.substr(0, bytes.size() - 24)},
      {"bytes left over", bytes + "x"},
      {"a row cut short", bytes.substr(0, bytes.size() - 1)},
      {"negative count", std::string("\xff\xff\xff\xff", 4)},
      {"ID 0", rows({row(0, 0, 1)})},
      {"an ID twice", rows({row(3, 0, 1), row(3, 1, 1)})},
      {"IDs out of order", rows({row(4, 0, 1), row(3, 1, 1)})},
      {"negative offset", rows({row(4, -1, 1)})},
      {"offset past the store", rows({row(4, 1001, 0)})},
      {"record past the store", rows({row(4, 990, 11)})},
  };
  ASSERT_TRUE(zCacheReadIndex(rows({row(4, 990, 10)}), 1000, read)) << "the last byte of the store";
  for (const auto& [what, damage] : damaged) {
    zcCacheIndex kept = written;
    EXPECT_FALSE(zCacheReadIndex(damage, 1000, kept)) << what;
    EXPECT_EQ(kept, written) << what;
  }
}
