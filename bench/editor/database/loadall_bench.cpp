// LoadAll of a generated dictionary from an SQLite file with 1, 2 and 4 worker threads, beside
// "sqlite3" dumping the same tree rows in the order the loader reads them; counters give entries
// per second and the ratio to the dump. A single-entry load (the entry with its related entries)
// is timed too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/editor/database/benchdict.h"
#include "editor/database/odbc.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Database;
using zdbench::kEntries;
using zdbench::Seconds;

// Connects to the SQLite database and reads the dictionary into doc, but not the entry trees,
// which are left to LoadAll or LoadEntry. Each caller keeps this outside its timed part.
bool Open(zcODBC& odbc, zcDocument& doc)
{
    odbc.AttachDoc(&doc);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    if (odbc.OpenDatasource(zFromUTF8(Database().string()) + L"|zd_") <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    // Each call does one stage and returns a positive number while more remain. Zero means done
    // and a negative number means failure; both end the loop, so the return below tells them
    // apart.
    while ((rc = odbc.LoadDictionary(progress, status)) > 0) {
    }
    return rc == 0;
}

void BM_LoadAllSQLite(benchmark::State& state)
{
    if (Database().empty()) {
        state.SkipWithError("the database could not be written");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new document and driver in each iteration, so LoadAll starts with nothing read; a
        // second load into the same document would not measure the same work.
        zcDocument doc;
        zcODBC odbc;
        if (!Open(odbc, doc)) {
            state.SkipWithError("the database could not be opened");
            break;
        }
        odbc.SetNumWorkers(workers);
        state.ResumeTiming();
        bool cancelled = false, invalidated = false;
        ours += Seconds([&] {
            if (!odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated))
                state.SkipWithError("LoadAll failed");
        });
        state.PauseTiming();
        const std::string dump = "sqlite3 " + Database().string() +
                                 " 'SELECT * FROM zd_tree ORDER BY entry_id,node_id,sortorder' > /dev/null";
        // Timed while the benchmark's clock is paused, so the dump counts only in the ratio. Its
        // time includes starting the shell and sqlite3.
        peer += Seconds([&] {
            if (std::system(dump.c_str()) != 0)
                state.SkipWithError("sqlite3 could not dump the rows");
        });
        odbc.DetachDoc();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // Both sums cover all iterations: with 100,000 entries, 2 iterations taking 4 s together give
    // 50,000 entries per second.
    state.counters["entries_per_s"] = ours > 0 ? kEntries * n / ours : 0;
    state.counters["ratio_to_sqlite3_dump"] = peer > 0 ? ours / peer : 0;
}
// Wall time, because the default processor time covers the calling thread and would miss the
// workers.
BENCHMARK(BM_LoadAllSQLite)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_LoadEntryWithRelatedSQLite(benchmark::State& state)
{
    if (Database().empty()) {
        state.SkipWithError("the database could not be written");
        return;
    }
    zcDocument doc;
    zcODBC odbc;
    if (!Open(odbc, doc)) {
        state.SkipWithError("the database could not be opened");
        return;
    }
    zcLanguage* lang = doc.GetDictionary()->GetLanguage(0);
    int i = 0;
    for (auto _ : state) {
        bool invalidated = false;
        // The stride spreads the loads over the section: with 100,000 entries the indexes run 0,
        // 7919, 15838 and so on, wrapping from 95028 to 2947. As 7919 is prime and does not divide
        // 100,000, none of the 200 loads asks for the same entry twice.
        if (!odbc.LoadEntry(lang->GetEntry((i++ * 7919) % lang->GetNumEntries()), invalidated))
            state.SkipWithError("LoadEntry failed");
    }
    odbc.DetachDoc();
}
BENCHMARK(BM_LoadEntryWithRelatedSQLite)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
