// Opening a database document of 100,000 entries from its local cache file, beside opening it
// from the database (the plain driver's open and the load of every entry, which is what the
// cache holds) and beside h5dump reading the same file, on an SQLite file and on the run's
// PostgreSQL server; the same for 1,000,000 entries on SQLite (without h5dump). Counters:
// entries per second, how many times longer the database takes (goal: at least 5) and the ratio
// to h5dump; beside the wall times, the process time (every thread of this process, not the
// database server's) of a cached open and of a database load, which a loaded machine disturbs
// less.
//
// The size of the cache file of 100,000 entries after 10,000 check-out and save cycles (each
// rewrites one entry as loaded or not, its size changing; the file is closed and opened again
// every 50 cycles, as sessions end), beside h5repack of the same file (goal: within 2) and
// beside the bytes of the records it holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <map>
#include <string>

#include <sys/resource.h>

#include "Shared/options/options.h"
#include "bench/editor/database/benchdict.h"
#include "editor/database/cached.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Database;
using zdbench::kEntries;
using zdbench::RunFolder;
using zdbench::Seconds;

/// Seconds of processor time (user and system) of every thread of this process so far.
double ProcessSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool OpenWith(zcODBC& driver, zcDocument& doc, const std::wstring& datasource)
{
    // ZD_BENCH_LOG names a log file for the stages' times.
    static const bool logging = std::getenv("ZD_BENCH_LOG") && moLogInit(zFromUTF8(std::getenv("ZD_BENCH_LOG")));
    (void)logging;
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(L"Admin", L"Vortu");
    if (driver.OpenDatasource(datasource) <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    auto* cached = dynamic_cast<zcCached*>(&driver);
    do {
        // With ZD_BENCH_LOG the time of each stage of a cached open goes to stderr too.
        const int stage = cached ? cached->GetCacheLoadStage() : -1;
        const double t = Seconds([&] { rc = driver.LoadDictionary(progress, status); });
        if (logging && cached)
            std::fprintf(stderr, "stage %d: %.1f ms\n", stage, t * 1000);
    } while (rc > 0);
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

/// An SQLite database of `entries` entries, written once; empty when that failed.
std::wstring SQLiteSourceOf(int entries)
{
    static std::map<int, std::wstring> sources;
    if (!sources.count(entries)) {
        const fs::path f = RunFolder() / ("m" + std::to_string(entries) + ".sqlite");
        auto doc = zdbench::MakeDocument(entries);
        zcODBC writer;
        writer.SetDoc(doc.get());
        sources[entries] = writer.SaveAs(zFromUTF8(f.string()) + L"|zm_") == 1 ? zFromUTF8(f.string()) + L"|zm_" : L"";
    }
    return sources[entries];
}

/// An SQLite database of 1,000,000 entries, written once; empty when that failed.
const std::wstring& SQLiteMillionSource()
{
    static const std::wstring source = SQLiteSourceOf(1000000);
    return source;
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
        // The rows as a morning finds them, saved the day before the last save: none inside the
        // take-over's window. On the server the night's autovacuum has been through the table: the
        // rows the aging update left behind would otherwise be scanned by every query on the
        // modified times (about 11 ms each here).
        const std::string prefix = zToUTF8(datasource.substr(datasource.rfind(L'|') + 1));
        const std::string age = "UPDATE " + prefix + "entries SET modified = '2020-01-01 00:00:00'; UPDATE " + prefix +
                                "info SET document_modified = '2020-01-02 00:00:00';";
        const bool aged = datasource.rfind(L"zdpg|", 0) == 0
                              ? zdbench::PgServer().Psql(age + "\nVACUUM ANALYZE " + prefix + "entries;\n")
                              : zdbench::RunCommand("sqlite3 -batch '" + zToUTF8(datasource.substr(0, datasource.rfind(L'|'))) +
                                                    "' \"" + age + "\"");
        if (!aged)
            return files[datasource] = fs::path();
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

void OpenFromTheCache(benchmark::State& state, const std::wstring& datasource, int entries = kEntries,
                      bool withDump = true)
{
    const fs::path file = CacheFile(datasource);
    if (file.empty()) {
        state.SkipWithError("the database or its cache could not be written");
        return;
    }
    double ours = 0, database = 0, dump = 0, oursCpu = 0, databaseCpu = 0;
    for (auto _ : state) {
        {
            zcDocument doc;
            zcCached driver;
            bool ok = false;
            const double cpu = ProcessSeconds();
            const double t = Seconds([&] { ok = OpenWith(driver, doc, datasource); });
            oursCpu += ProcessSeconds() - cpu;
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
            const double cpu = ProcessSeconds();
            database += Seconds([&] { ok = OpenWith(driver, doc, datasource) && LoadAll(driver); });
            databaseCpu += ProcessSeconds() - cpu;
            if (!ok) {
                state.SkipWithError("the database could not be loaded");
                break;
            }
            driver.DetachDoc();
        }
        if (!withDump)
            continue;
        const std::string command = "h5dump '" + file.string() + "' > /dev/null";
        dump += Seconds([&] {
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("h5dump could not read the file");
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["entries_per_s"] = ours > 0 ? entries * n / ours : 0;
    state.counters["database_over_cache"] = ours > 0 ? database / ours : 0;
    state.counters["cache_cpu_ms"] = n > 0 ? oursCpu * 1000 / n : 0;
    state.counters["database_cpu_ms"] = n > 0 ? databaseCpu * 1000 / n : 0;
    if (withDump)
        state.counters["ratio_to_h5dump"] = dump > 0 ? ours / dump : 0;
}

/// With ZD_BENCH_PERF_CTL and ZD_BENCH_PERF_ACK naming the fifos of
/// `perf record -D -1 --control=fifo:CTL,ACK`, the opens alone are recorded: `command` is
/// "enable" or "disable", and the open waits for perf's answer.
void PerfControl(const char* command)
{
    static const char* control = std::getenv("ZD_BENCH_PERF_CTL");
    static const char* ack = std::getenv("ZD_BENCH_PERF_ACK");
    if (!control || !ack)
        return;
    if (FILE* f = std::fopen(control, "w")) {
        std::fprintf(f, "%s\n", command);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(ack, "r")) {
        char answer[16];
        (void)std::fgets(answer, sizeof answer, f);
        std::fclose(f);
    }
}

/// Cached opens only (no database load beside them), for profiling and for comparing builds.
void OpenFromTheCacheOnly(benchmark::State& state, const std::wstring& datasource, int entries)
{
    if (CacheFile(datasource).empty()) {
        state.SkipWithError("the database or its cache could not be written");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        zcDocument doc;
        zcCached driver;
        bool ok = false;
        const double before = ProcessSeconds();
        PerfControl("enable");
        state.SetIterationTime(Seconds([&] { ok = OpenWith(driver, doc, datasource); }));
        PerfControl("disable");
        cpu += ProcessSeconds() - before;
        if (!ok || !driver.WasLoadedFromCache() || doc.GetSection(0)->GetNumEntries() != entries) {
            state.SkipWithError("the open did not come from the cache");
            break;
        }
        driver.DetachDoc();
    }
    state.counters["process_cpu_ms"] = state.iterations() ? cpu * 1000 / double(state.iterations()) : 0;
}

void BM_OpenFromTheCacheOnly(benchmark::State& state)
{
    const char* many = std::getenv("ZD_BENCH_CACHE_ENTRIES");
    const int entries = many ? std::atoi(many) : kEntries;
    OpenFromTheCacheOnly(state, entries == kEntries ? SQLiteSource() : SQLiteSourceOf(entries), entries);
}
BENCHMARK(BM_OpenFromTheCacheOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_OpenFromTheCacheOnlyPostgreSQL(benchmark::State& state)
{
    OpenFromTheCacheOnly(state, PostgreSQLSource(), kEntries);
}
BENCHMARK(BM_OpenFromTheCacheOnlyPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_OpenFromTheCacheSQLite(benchmark::State& state) { OpenFromTheCache(state, SQLiteSource()); }
BENCHMARK(BM_OpenFromTheCacheSQLite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_OpenFromTheCachePostgreSQL(benchmark::State& state) { OpenFromTheCache(state, PostgreSQLSource()); }
BENCHMARK(BM_OpenFromTheCachePostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_OpenFromTheCacheSQLiteMillion(benchmark::State& state)
{
    OpenFromTheCache(state, SQLiteMillionSource(), 1000000, false);
}
BENCHMARK(BM_OpenFromTheCacheSQLiteMillion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CacheFileAfterCheckOutAndSaveCycles(benchmark::State& state)
{
    const fs::path original = CacheFile(SQLiteSource());
    if (original.empty()) {
        state.SkipWithError("the database or its cache could not be written");
        return;
    }
    // The entries of the same dictionary as the database's, rewritten into a copy of its file.
    auto doc = zdbench::MakeDocument(kEntries);
    zcLanguage* section = doc->GetSection(0);
    const fs::path file = RunFolder() / "cycles.h5";
    double size = 0, repacked = 0, records = 0;
    for (auto _ : state) {
        fs::remove(file);
        fs::copy_file(original, file);
        zcCacheFile cache;
        const double before = static_cast<double>(fs::file_size(file));
        bool ok = cache.OpenExisting(file, kODBCSchemaVersion) == zeCacheOpen::Valid;
        for (int cycle = 0; ok && cycle < 10000; ++cycle) {
            zcEntry* entry = section->GetEntry((cycle * 7919) % section->GetNumEntries());
            // A save adds text to the entry or takes it away; a check-out of it comes first.
            entry->SetAttributeSByID(1, std::wstring(size_t(1 + (cycle * 31) % 400), L'x').c_str());
            ok = cache.WriteEntry(doc.get(), entry, true) && cache.WriteEntry(doc.get(), entry, cycle % 3 != 0);
            if (ok && cycle % 50 == 49) {
                cache.Close();
                ok = cache.OpenExisting(file, kODBCSchemaVersion) == zeCacheOpen::Valid;
            }
        }
        records = ok ? static_cast<double>(cache.GetRecordBytes()) : 0;
        cache.Close();
        if (!ok) {
            state.SkipWithError("a cycle failed");
            break;
        }
        const fs::path packed = RunFolder() / "cycles-packed.h5";
        fs::remove(packed);
        if (std::system(("h5repack '" + file.string() + "' '" + packed.string() + "'").c_str()) != 0) {
            state.SkipWithError("h5repack failed");
            break;
        }
        size = static_cast<double>(fs::file_size(file));
        repacked = static_cast<double>(fs::file_size(packed));
        state.counters["size_before_bytes"] = before;
    }
    state.counters["size_bytes"] = size;
    state.counters["size_over_h5repack"] = repacked > 0 ? size / repacked : 0;
    state.counters["size_over_records"] = records > 0 ? size / records : 0;
}
BENCHMARK(BM_CacheFileAfterCheckOutAndSaveCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
