// WriteAll of a generated dictionary into a new SQLite file, beside "sqlite3 .import" of the same
// entry and tree rows (read back from that file) into empty tables: the peer the export should stay
// within five times of.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "editor/database/odbc.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<zcDocument> MakeDocument(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"French", 0, L"", L"bench");
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
        for (int s = 0; s < 2; ++s) {
            zcNode* sense = doc->AllocateElementByID(5);
            if (!sense)
                break;
            sense->AddChildLast(doc->AllocateTextNodeWithValue(L"a sense of word " + std::to_wstring(i)));
            e->AddChildLast(sense);
        }
        dict->GetLanguage(0)->InsertEntry(e);
    }
    return doc;
}

double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WriteAllSQLite(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    auto doc = MakeDocument(entries);
    const fs::path dir = fs::temp_directory_path() / ("zdbench" + std::to_string(getpid()));
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "d.sqlite";
        zcODBC odbc;
        odbc.SetDoc(doc.get());
        const double ours = Seconds([&] {
            if (odbc.ExportDictionary(zFromUTF8(file.string()) + L"|zd_", SExportOptions{}) != 1)
                state.SkipWithError("the export failed");
        });
        // The peer: the same rows as CSV into empty tables of a second file.
        const std::string f = file.string(), peer = (dir / "peer.sqlite").string(), csv = (dir / "rows").string();
        const std::string dump = "sqlite3 -csv " + f + " 'SELECT * FROM zd_tree' > " + csv + "_tree.csv && sqlite3 -csv " +
                                 f + " 'SELECT * FROM zd_entries' > " + csv + "_entries.csv && sqlite3 " + peer +
                                 " 'CREATE TABLE t(node_id INTEGER, entry_id VARCHAR, type_id INTEGER, data TEXT, "
                                 "sortorder INTEGER); CREATE TABLE e(node_id INTEGER PRIMARY KEY, section_id INTEGER, "
                                 "name VARCHAR, number INTEGER, deleted INTEGER, modified TIMESTAMP)'";
        if (std::system(dump.c_str()) != 0)
            state.SkipWithError("sqlite3 could not dump the rows");
        const double peerSeconds = Seconds([&] {
            const std::string import = "sqlite3 " + peer + " '.import --csv " + csv + "_tree.csv t' '.import --csv " +
                                       csv + "_entries.csv e'";
            if (std::system(import.c_str()) != 0)
                state.SkipWithError("sqlite3 .import failed");
        });
        state.counters["export_s"] = ours;
        state.counters["sqlite3_import_s"] = peerSeconds;
        state.counters["ratio"] = peerSeconds > 0 ? ours / peerSeconds : 0;
    }
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_WriteAllSQLite)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
