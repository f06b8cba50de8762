// Opening a database-held dictionary (connection, log-on, structure and the list of every entry,
// whose trees stay in the database) from the throwaway PostgreSQL server, beside "psql \copy" of
// the entry list's columns of the undeleted rows to /dev/null, and beside opening the same
// dictionary as a native file, and beside the driver's floor: a plain ODBC program (floor/) fetching
// the same rows on one connection through bound columns. Counters: entries per second, the ratios
// (goal: within 3× the copy), the copy's and the floor program's own times and the connections the
// entry list was read on. The arguments are the number of entries and the most connections the
// entry list may be shared out over.
// With ZD_BENCH_OPEN_DUMP set to a file, the first open writes its entry list there (section, ID,
// lemma sign, homonym number in list order) and the number of entries whose remembered modified
// time differs from the driver's own reading of the row, so that two builds' opens can be compared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>

#include "bench/editor/database/benchdict.h"
#include "Shared/database/dbtable.h"
#include "platform/odbc/dbstatement.h"
#include "quendle/storage/zedrafile.h"

namespace fs = std::filesystem;

namespace {

using zdbench::RunFolder;
using zdbench::Seconds;

/// The dump of ZD_BENCH_OPEN_DUMP (see the file's comment).
void DumpOpened(zcODBC& odbc, zcDocument& doc, const std::string& prefix, const char* file)
{
    std::unordered_map<uint32_t, zsDbTimestamp> driver;
    {
        zcDbStatement read(*odbc.GetConnection());
        if (read.Execute(L"SELECT node_id, modified FROM " + zFromUTF8(prefix) + L"entries WHERE deleted = 0")) {
            while (read.Fetch()) {
                const zcDbValue id = read.GetValue(0, zcDbStatement::kInteger);
                const zcDbValue modified = read.GetValue(1, zcDbStatement::kTimestamp);
                if (std::holds_alternative<int32_t>(id) && std::holds_alternative<zsDbTimestamp>(modified))
                    driver[static_cast<uint32_t>(std::get<int32_t>(id))] = std::get<zsDbTimestamp>(modified);
            }
        }
    }
    std::ofstream out(file);
    long differing = 0, remembered = 0;
    zcDictionary* dict = doc.GetDictionary();
    for (int s = 0; s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* e = section->GetEntry(i);
            out << s << '\t' << e->GetID() << '\t' << (e->GetLemmaSign() ? zToUTF8(e->GetLemmaSign()) : std::string()) << '\t' << e->GetHomNum() << '\n';
            if (const zcDateTime* seen = odbc.GetSeenModified(e->GetID())) {
                ++remembered;
                const auto it = driver.find(e->GetID());
                if (it == driver.end() || !(zTimestampToDateTime(it->second) == *seen))
                    ++differing;
            }
        }
    }
    out << "remembered modified times " << remembered << ", differing from the driver's " << differing << '\n';
}

/// The dictionary of `entries` entries in PostgreSQL under its own prefix and as a native file,
/// written once per size; the prefix is empty when either could not be written.
struct Written
{
    std::string prefix;
    fs::path file;
};

const Written& Dictionary(int entries)
{
    static std::map<int, Written> written;
    if (!written.count(entries)) {
        Written w;
        if (zdbench::PgServer().WhyNot().empty()) {
            auto doc = zdbench::MakeDocument(entries);
            const std::string prefix = "op" + std::to_string(entries) + "_";
            zcODBC writer;
            writer.SetDoc(doc.get());
            zcZedraFile native;
            native.SetDoc(doc.get());
            const fs::path file = RunFolder() / ("open" + std::to_string(entries) + ".zddict");
            if (writer.SaveAs(L"zdpg|" + zFromUTF8(prefix)) == 1 && native.SaveAs(zFromUTF8(file.string())) >= 0) {
                w.prefix = prefix;
                w.file = file;
            }
        }
        written[entries] = w;
    }
    return written[entries];
}

void BM_OpenPostgreSQL(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const Written& w = Dictionary(entries);
    if (w.prefix.empty()) {
        state.SkipWithError(("the dictionary could not be written: " + zdbench::PgServer().WhyNot()).c_str());
        return;
    }
    const std::string copy = "\\copy (SELECT node_id, section_id, name, number FROM " + w.prefix +
                             "entries WHERE deleted = 0) TO '/dev/null'\n";
    const std::string floor = std::string("'") + ZD_BENCH_ODBC_FLOOR + "' 'DSN=zdpg' 'SELECT node_id, section_id, name, number FROM " +
                              w.prefix + "entries WHERE deleted = 0' > /dev/null";
    double ours = 0, peer = 0, native = 0, driver = 0;
    int connections = 0;
    for (auto _ : state) {
        {
            zcDocument doc;
            zcODBC odbc;
            odbc.SetNumWorkers(static_cast<int>(state.range(1)));
            odbc.AttachDoc(&doc);
            odbc.SetAuthCredentials(L"Admin", L"Vortu");
            bool ok = false;
            const double t = Seconds([&] {
                int progress = 0, rc = odbc.OpenDatasource(L"zdpg|" + zFromUTF8(w.prefix));
                std::wstring status;
                while (rc > 0 && (rc = odbc.LoadDictionary(progress, status)) > 0) {
                }
                ok = rc == 0 && doc.GetDictionary() && doc.GetDictionary()->GetLanguage(0)->GetNumEntries() == entries;
            });
            if (!ok) {
                state.SkipWithError("the database could not be opened");
                break;
            }
            if (const char* dump = std::getenv("ZD_BENCH_OPEN_DUMP"); dump && ours == 0)
                DumpOpened(odbc, doc, w.prefix, dump);
            ours += t;
            connections = odbc.GetLastEntryListConnections();
            state.SetIterationTime(t);
            odbc.DetachDoc();
        }
        bool copied = false;
        peer += Seconds([&] { copied = zdbench::PgServer().Psql(copy); });
        if (!copied) {
            state.SkipWithError("psql \\copy failed");
            break;
        }
        bool fetched = false;
        driver += Seconds([&] { fetched = zdbench::RunCommand(floor); });
        if (!fetched) {
            state.SkipWithError("the ODBC floor program failed");
            break;
        }
        {
            zcDocument doc;
            zcZedraFile io;
            io.AttachDoc(&doc);
            bool ok = false;
            native += Seconds([&] {
                int progress = 0;
                std::wstring status;
                ok = io.OpenDatasource(zFromUTF8(w.file.string())) >= 0 && io.LoadDictionary(progress, status) == 0;
            });
            if (!ok) {
                state.SkipWithError("the native file could not be opened");
                break;
            }
            io.DetachDoc();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["entries_per_s"] = ours > 0 ? entries * n / ours : 0;
    state.counters["ratio_to_psql_copy"] = peer > 0 ? ours / peer : 0;
    state.counters["ratio_to_native_open"] = native > 0 ? ours / native : 0;
    state.counters["ratio_to_odbc_floor"] = driver > 0 ? ours / driver : 0;
    state.counters["psql_copy_ms"] = 1000 * peer / n;
    state.counters["odbc_floor_ms"] = 1000 * driver / n;
    state.counters["list_connections"] = connections;
}
BENCHMARK(BM_OpenPostgreSQL)->Args({100000, 4})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
// Writing the larger dictionary into the database and the native file takes most of this run. Its
// entry list on one connection, then shared out over up to four (the default).
BENCHMARK(BM_OpenPostgreSQL)->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_OpenPostgreSQL)->Args({1000000, 4})->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace
