// Opening a database document of 100,000 entries from its local cache file, beside opening it
// from the database (the plain driver's open and the load of every entry, which is what the
// cache holds) and beside h5dump reading the same file, on an SQLite file and on the run's
// PostgreSQL server. Counters: entries per second, how many times longer the database takes
// (goal: at least 5) and the ratio to h5dump.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Shared/options/options.h"
#include "bench/editor/database/benchdict.h"
#include "editor/database/cached.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Database;
using zdbench::kEntries;
using zdbench::RunFolder;
using zdbench::Seconds;

bool OpenWith(zcODBC& driver, zcDocument& doc, const std::wstring& datasource)
{
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(L"Admin", L"Vortu");
    if (driver.OpenDatasource(datasource) <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = driver.LoadDictionary(progress, status)) > 0) {
    }
    return rc == 0;
}

bool LoadAll(zcODBC& driver)
{
    bool cancelled = false, invalidated = false;
    return driver.LoadAll(nullptr, false, nullptr, cancelled, invalidated);
}

/// The SQLite database's data-source text; empty when it could not be written.
std::wstring SQLiteSource()
{
    return Database().empty() ? std::wstring() : zFromUTF8(Database().string()) + L"|zd_";
}

/// The same dictionary in the run's PostgreSQL server, written once; empty when that failed.
const std::wstring& PostgreSQLSource()
{
    static const std::wstring source = []() -> std::wstring {
        if (!zdbench::PgServer().WhyNot().empty())
            return {};
        auto doc = zdbench::MakeDocument(kEntries);
        zcODBC writer;
        writer.SetDoc(doc.get());
        return writer.SaveAs(L"zdpg|zc_") == 1 ? L"zdpg|zc_" : L"";
    }();
    return source;
}

/// The cache file of a database, written once per data source: an open with the cached driver
/// that reads every entry, so that all of them are in the file as loaded.
fs::path CacheFile(const std::wstring& datasource)
{
    static std::map<std::wstring, fs::path> files;
    if (datasource.empty())
        return {};
    if (!files.count(datasource)) {
        setenv("XDG_CACHE_HOME", (RunFolder() / "cache").c_str(), 1);
        zGetOptions()->SetString(L"/ODBC", L"CachePath", L"");
        zcDocument doc;
        zcCached driver;
        fs::path path;
        if (OpenWith(driver, doc, datasource) && LoadAll(driver))
            path = driver.GetCacheFilePath();
        driver.DetachDoc();
        files[datasource] = path;
    }
    return files[datasource];
}

void OpenFromTheCache(benchmark::State& state, const std::wstring& datasource)
{
    const fs::path file = CacheFile(datasource);
    if (file.empty()) {
        state.SkipWithError("the database or its cache could not be written");
        return;
    }
    double ours = 0, database = 0, dump = 0;
    for (auto _ : state) {
        {
            zcDocument doc;
            zcCached driver;
            bool ok = false;
            const double t = Seconds([&] { ok = OpenWith(driver, doc, datasource); });
            if (!ok || !driver.WasLoadedFromCache() || !driver.IsNodeLoaded(doc.GetSection(0)->GetEntry(0)->GetID())) {
                state.SkipWithError("the open did not come from the cache");
                break;
            }
            ours += t;
            state.SetIterationTime(t);
            driver.DetachDoc();
        }
        {
            zcDocument doc;
            zcODBC driver;
            bool ok = false;
            database += Seconds([&] { ok = OpenWith(driver, doc, datasource) && LoadAll(driver); });
            if (!ok) {
                state.SkipWithError("the database could not be loaded");
                break;
            }
            driver.DetachDoc();
        }
        const std::string command = "h5dump '" + file.string() + "' > /dev/null";
        dump += Seconds([&] {
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("h5dump could not read the file");
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["entries_per_s"] = ours > 0 ? kEntries * n / ours : 0;
    state.counters["database_over_cache"] = ours > 0 ? database / ours : 0;
    state.counters["ratio_to_h5dump"] = dump > 0 ? ours / dump : 0;
}

void BM_OpenFromTheCacheSQLite(benchmark::State& state) { OpenFromTheCache(state, SQLiteSource()); }
BENCHMARK(BM_OpenFromTheCacheSQLite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_OpenFromTheCachePostgreSQL(benchmark::State& state) { OpenFromTheCache(state, PostgreSQLSource()); }
BENCHMARK(BM_OpenFromTheCachePostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace
