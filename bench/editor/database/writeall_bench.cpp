// WriteAll of a generated dictionary of 100,000 entries into a new database, beside the system's
// own bulk loader of the same entry and tree rows (read back from what we wrote) in the same run:
// "sqlite3 .import" into a new SQLite file, "psql \copy" into the throwaway PostgreSQL server the
// database tests use (started here; skipped with the reason when it cannot start). Two shapes:
// "flat" (Latin headwords, two senses of text) and "rich" (Cyrillic and CJK headwords, senses with
// translation equivalents and attributes, about twice the tree rows per entry).
// Counters: "ratio" (our time / the loader's into bare tables) and "ratio_indexed" (our time / the
// loader's into the same bare tables followed by the indexes the export builds and the statistics
// it updates, which is the work the export does beyond writing rows). The goal (within 5) is met
// against the fairer "ratio_indexed": an export without its indexes would be a database too slow
// to open. Both are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/editor/database/benchdict.h"
#include "editor/database/odbc.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

enum Shape { kFlat = 0, kRich = 1 };

std::unique_ptr<zcDocument> MakeDocument(int entries, Shape shape)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Bench", shape == kRich ? L"Russian" : L"English", 0, L"French", 0, L"", L"bench");
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        const std::wstring n = std::to_wstring(i);
        if (shape == kFlat) {
            e->SetLemmaSign((L"word" + n).c_str());
        } else {
            // Cyrillic headwords with a CJK gloss; every seventh an apostrophe and a backslash.
            std::wstring lemma = L"\u0441\u043b\u043e\u0432\u043e" + n + (i % 7 ? L"" : L" O'\u0411\u0440\u0430\u0439\u0435\u043d\\");
            e->SetLemmaSign(lemma.c_str());
            e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, (L"\u02c8slov\u0259" + std::to_wstring(i % 100)).c_str());
        }
        for (int s = 0; s < 2; ++s) {
            zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
            if (!sense)
                break;
            if (shape == kFlat) {
                sense->AddChildLast(doc->AllocateTextNodeWithValue(L"a sense of word " + n));
            } else {
                zcNode* te = doc->AllocateElementByID(ELEMID_TE);
                te->SetAttributeSByID(0, (L"\u8bcd\u5178\u91ca\u4e49 " + n + L" \u00e9quivalent").c_str());
                sense->AddChildLast(te);
                sense->AddChildLast(doc->AllocateTextNodeWithValue(L"\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0435 " +
                                                                   std::to_wstring(s) + L" \u201c" + n + L"\u201d"));
            }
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

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zdbench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

/// Our export of the document into `datasource`; seconds, or -1 when it failed.
double Export(zcDocument* doc, const std::wstring& datasource)
{
    zcODBC odbc;
    odbc.SetDoc(doc);
    int rc = 0;
    const double s = Seconds([&] { rc = odbc.ExportDictionary(datasource, SExportOptions{}); });
    for (int i = 0; rc != 1 && i < odbc.GetNumSaveErrors(); ++i)
        std::fprintf(stderr, "export: %ls\n", odbc.GetSaveError(i).first.c_str());
    return rc == 1 ? s : -1;
}

void WriteAllSQLite(benchmark::State& state, Shape shape)
{
    const int entries = static_cast<int>(state.range(0));
    auto doc = MakeDocument(entries, shape);
    const fs::path dir = Scratch("sqlite");
    for (auto _ : state) {
        const std::string f = (dir / "d.sqlite").string();
        fs::remove(f);
        const double ours = Export(doc.get(), zFromUTF8(f) + L"|zd_");
        if (ours < 0) {
            state.SkipWithError("the export failed");
            break;
        }
        // The same rows as CSV, into bare tables; then into our tables without their indexes,
        // followed by our index statements and ANALYZE.
        const std::string csv = (dir / "rows").string(), bare = (dir / "bare.sqlite").string(),
                          indexed = (dir / "indexed.sqlite").string(), indexes = (dir / "indexes.sql").string();
        fs::remove(bare);
        fs::remove(indexed);
        if (!Run("sqlite3 -csv " + f + " 'SELECT * FROM zd_tree' > " + csv + "_tree.csv && sqlite3 -csv " + f +
                 " 'SELECT * FROM zd_entries' > " + csv + "_entries.csv && sqlite3 " + bare +
                 " 'CREATE TABLE zd_tree(node_id INTEGER, entry_id VARCHAR, type_id INTEGER, data TEXT, "
                 "sortorder INTEGER); CREATE TABLE zd_entries(node_id INTEGER PRIMARY KEY, section_id INTEGER, "
                 "name VARCHAR, number INTEGER, deleted INTEGER, modified TIMESTAMP)' && sqlite3 " + f +
                 " '.schema zd_tree' '.schema zd_entries' | grep -v '^CREATE INDEX' | sqlite3 " + indexed +
                 " && sqlite3 " + f + " '.schema zd_tree' '.schema zd_entries' | grep '^CREATE INDEX' > " + indexes +
                 " && echo 'ANALYZE zd_tree; ANALYZE zd_entries;' >> " + indexes)) {
            state.SkipWithError("sqlite3 could not dump the rows");
            break;
        }
        const std::string import = " '.import --csv " + csv + "_tree.csv zd_tree' '.import --csv " + csv +
                                   "_entries.csv zd_entries'";
        bool ok = true;
        const double peer = Seconds([&] { ok = Run("sqlite3 " + bare + import); });
        const double peerIndexed =
            Seconds([&] { ok = ok && Run("sqlite3 " + indexed + import + " '.read " + indexes + "'"); });
        if (!ok) {
            state.SkipWithError("sqlite3 .import failed");
            break;
        }
        state.counters["export_s"] = ours;
        state.counters["sqlite3_import_s"] = peer;
        state.counters["sqlite3_import_indexed_s"] = peerIndexed;
        state.counters["ratio"] = ours / peer;
        state.counters["ratio_indexed"] = ours / peerIndexed;
    }
    fs::remove_all(dir);
}

using zdbench::CPgServer;

void WriteAllPostgreSQL(benchmark::State& state, Shape shape)
{
    const CPgServer& server = zdbench::PgServer();
    if (!server.WhyNot().empty()) {
        state.SkipWithError(("PostgreSQL test server could not start: " + server.WhyNot()).c_str());
        return;
    }
    const int entries = static_cast<int>(state.range(0));
    auto doc = MakeDocument(entries, shape);
    static int run = 0;
    for (auto _ : state) {
        const std::string prefix = "b" + std::to_string(++run) + "_";
        const double ours = Export(doc.get(), L"zdpg|" + zFromUTF8(prefix));
        if (ours < 0) {
            state.SkipWithError("the export failed");
            break;
        }
        // The rows as CSV; bare copies of the two tables, and our index statements (the primary
        // key's among them) rewritten for the second copy, with ANALYZE after them.
        const std::string csv = (server.Dir() / "rows").string(), indexes = (server.Dir() / "indexes.sql").string();
        if (!server.Psql("\\copy " + prefix + "tree TO '" + csv + "_tree.csv' CSV\n\\copy " + prefix + "entries TO '" +
                         csv + "_entries.csv' CSV\n"
                         "CREATE TABLE bare_tree AS SELECT * FROM " + prefix + "tree WITH NO DATA;\n"
                         "CREATE TABLE bare_entries AS SELECT * FROM " + prefix + "entries WITH NO DATA;\n"
                         "CREATE TABLE idx_tree AS SELECT * FROM " + prefix + "tree WITH NO DATA;\n"
                         "CREATE TABLE idx_entries AS SELECT * FROM " + prefix + "entries WITH NO DATA;\n"
                         "\\t on\n\\a\n\\o " + indexes + "\n"
                         "SELECT replace(indexdef, '" + prefix + "', 'idx_') || ';' FROM pg_indexes WHERE tablename IN ('" +
                         prefix + "tree', '" + prefix + "entries');\n"
                         "SELECT 'ANALYZE idx_tree; ANALYZE idx_entries;';\n\\o\n")) {
            state.SkipWithError("psql could not dump the rows");
            break;
        }
        auto copy = [&](const std::string& p) {
            return "BEGIN;\n\\copy " + p + "tree FROM '" + csv + "_tree.csv' CSV\n\\copy " + p + "entries FROM '" + csv +
                   "_entries.csv' CSV\nCOMMIT;\n";
        };
        bool ok = true;
        const double peer = Seconds([&] { ok = server.Psql(copy("bare_")); });
        const double peerIndexed = Seconds([&] { ok = ok && server.Psql(copy("idx_") + "\\i " + indexes + "\n"); });
        server.Psql("DROP TABLE bare_tree, bare_entries, idx_tree, idx_entries;\n");
        if (!ok) {
            state.SkipWithError("psql \\copy failed");
            break;
        }
        state.counters["export_s"] = ours;
        state.counters["psql_copy_s"] = peer;
        state.counters["psql_copy_indexed_s"] = peerIndexed;
        state.counters["ratio"] = ours / peer;
        state.counters["ratio_indexed"] = ours / peerIndexed;
    }
}

}  // namespace

BENCHMARK_CAPTURE(WriteAllSQLite, flat, kFlat)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WriteAllSQLite, rich, kRich)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WriteAllPostgreSQL, flat, kFlat)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WriteAllPostgreSQL, rich, kRich)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
