// Entry trees from the throwaway PostgreSQL server, with 100,000 entries of about 1,000,000 tree
// rows (five senses of text each, every tenth entry referring to the next):
// - LoadAll in batches on 1, 2, 4 and 6 worker threads beside "psql \copy" of every tree row in
//   the loader's order to /dev/null; counters: entries per second, the ratio to the copy (goal:
//   within 3) and the share of the load the calling thread spent applying batches.
// - One entry with its related entries, 200 entries not yet read: p50 and p95 of one load (goal:
//   p95 under 100 ms) beside one psql session running the same statements into /dev/null.
// - The server's "Search" over the document of which nothing was read yet (the driver reads the
//   entries that may hold the query on a connection of its own), for a query one entry holds as a
//   whole word and one that 1,111 entries hold, beside psql running the statement the driver
//   runs, prepared and executed with the same bound pattern; counter: the ratio (goal: within 3).
// The rows enter the database by "psql \copy" from files written here; only the empty dictionary
// (structure, section, first account) goes through our writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/editor/database/benchdict.h"
#include "editor/database/treerows.h"
#include "editor/server/zedraserver.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

namespace fs = std::filesystem;

namespace {

using zdbench::RunFolder;
using zdbench::Seconds;

constexpr int kLoadEntries = 100000;
constexpr int kSenses = 5;
constexpr char kPrefix[] = "la_";

std::string Csv(const std::wstring& text)
{
    std::string s = zToUTF8(text), out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

size_t CountNodes(zcNode* node)
{
    size_t n = 1;
    for (int c = 0; c < node->GetNumChildren(); ++c)
        if (zcNode* child = node->GetChild(c))
            n += CountNodes(child);
    return n;
}

/// The tree rows of the generated document's entries as our writer lays them out (children with
/// negative sort orders, then the references' targets), and the entry list; the shapes the
/// generator makes only (no attributes besides the lemma sign).
bool WriteRows(zcDocument* doc, const fs::path& tree, const fs::path& entries, size_t& rows)
{
    std::ofstream t(tree), e(entries);
    char stamp[32];
    const std::time_t yesterday = std::time(nullptr) - 86400;
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&yesterday));
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    rows = 0;
    for (int j = 0; j < section->GetNumEntries(); ++j) {
        zcEntry* entry = section->GetEntry(j);
        const std::string id = std::to_string(entry->GetID());
        e << id << ',' << section->GetID() << ',' << Csv(entry->GetLemmaSign()) << ",0,0," << stamp << '\n';
        std::vector<zcReferences*> refs;
        std::function<void(zcNode*, int)> walk = [&](zcNode* node, int sortorder) {
            const std::string parent = std::to_string(node->GetParent()->GetID());
            if (node->IsClass(NODE_TEXTNODE)) {
                t << parent << ',' << id << ',' << zTREE_TEXT << ',' << Csv(static_cast<zcText*>(node)->GetText()) << ','
                  << sortorder << '\n';
            } else {
                t << parent << ',' << id << ',' << node->GetElement()->GetID() << ',' << node->GetID() << ','
                  << sortorder << '\n';
                if (auto* r = dynamic_cast<zcReferences*>(node))
                    refs.push_back(r);
            }
            ++rows;
            const int k = node->GetNumChildren();
            for (int c = 0; c < k; ++c)
                walk(node->GetChild(c), c - k);
        };
        const int k = entry->GetNumChildren();
        for (int c = 0; c < k; ++c)
            walk(entry->GetChild(c), c - k);
        for (zcReferences* r : refs)
            for (int x = 0; x < r->GetNumRefEntries(); ++x, ++rows)
                t << r->GetID() << ',' << id << ',' << r->GetRefType(x) << ',' << r->GetRefEntryID(x) << ',' << x + 1
                  << '\n';
    }
    return t.good() && e.good();
}

/// The dictionary in PostgreSQL under kPrefix, written once per run; the node count of its
/// entries in `nodes`, and why not when it could not be written.
struct Written
{
    std::string whyNot;
    size_t nodes = 0, rows = 0;
};

const Written& Dictionary()
{
    static const Written written = [] {
        Written w;
        const zdbench::CPgServer& server = zdbench::PgServer();
        if (!server.WhyNot().empty()) {
            w.whyNot = server.WhyNot();
            return w;
        }
        auto doc = zdbench::MakeDocument(kLoadEntries, kSenses);
        auto empty = zdbench::MakeDocument(0, kSenses);
        zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
        if (empty->GetDictionary()->GetLanguage(0)->GetID() != section->GetID()) {
            w.whyNot = "the empty dictionary's section differs from the generated one's";
            return w;
        }
        for (int j = 0; j < section->GetNumEntries(); ++j)
            w.nodes += CountNodes(section->GetEntry(j));
        const fs::path tree = RunFolder() / "la_tree.csv", entries = RunFolder() / "la_entries.csv";
        zcODBC writer;
        writer.SetDoc(empty.get());
        if (!WriteRows(doc.get(), tree, entries, w.rows) || writer.SaveAs(L"zdpg|" + zFromUTF8(kPrefix)) != 1) {
            w.whyNot = "the empty dictionary or the row files could not be written";
            return w;
        }
        const std::string p = kPrefix;
        if (!server.Psql("BEGIN;\n\\copy " + p + "tree(node_id, entry_id, type_id, data, sortorder) FROM '" +
                         tree.string() + "' CSV\n\\copy " + p +
                         "entries(node_id, section_id, name, number, deleted, modified) FROM '" + entries.string() +
                         "' CSV\nUPDATE " + p + "nextid SET nextnodeid = " + std::to_string(doc->GetIDAssigner()->GetNextID()) +
                         ";\nCOMMIT;\nANALYZE " + p + "tree;\nANALYZE " + p + "entries;\n"))
            w.whyNot = "psql \\copy of the rows failed";
        fs::remove(tree);
        fs::remove(entries);
        return w;
    }();
    return written;
}

bool Open(zcODBC& odbc, zcDocument& doc)
{
    odbc.AttachDoc(&doc);
    odbc.SetAuthCredentials(L"Admin", L"Vortu");
    int progress = 0, rc = odbc.OpenDatasource(L"zdpg|" + zFromUTF8(kPrefix));
    std::wstring status;
    while (rc > 0 && (rc = odbc.LoadDictionary(progress, status)) > 0) {
    }
    return rc == 0 && doc.GetDictionary() && doc.GetDictionary()->GetLanguage(0)->GetNumEntries() == kLoadEntries;
}

size_t LoadedNodes(zcDocument& doc)
{
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    size_t n = 0;
    for (int j = 0; j < section->GetNumEntries(); ++j)
        n += CountNodes(section->GetEntry(j));
    return n;
}

void BM_LoadAllPostgreSQL(benchmark::State& state)
{
    const Written& w = Dictionary();
    if (!w.whyNot.empty()) {
        state.SkipWithError(w.whyNot.c_str());
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    const std::string dump = std::string("\\copy (SELECT node_id, entry_id, type_id, data, sortorder FROM ") + kPrefix +
                             "tree ORDER BY entry_id, node_id, sortorder) TO '/dev/null'\n";
    double ours = 0, peer = 0, applying = 0;
    for (auto _ : state) {
        zcDocument doc;
        zcODBC odbc;
        if (!Open(odbc, doc)) {
            state.SkipWithError("the database could not be opened");
            break;
        }
        odbc.SetNumWorkers(workers);
        bool ok = false, cancelled = false, invalidated = false;
        const double t = Seconds([&] { ok = odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated); });
        if (!ok || odbc.GetLastLoadThreads() != workers || LoadedNodes(doc) != w.nodes) {
            state.SkipWithError("LoadAll failed or did not give back every node");
            break;
        }
        state.SetIterationTime(t);
        ours += t;
        applying += odbc.GetLastLoadApplySeconds();
        odbc.DetachDoc();
        bool copied = false;
        peer += Seconds([&] { copied = zdbench::PgServer().Psql(dump); });
        if (!copied) {
            state.SkipWithError("psql \\copy failed");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tree_rows"] = static_cast<double>(w.rows);
    state.counters["entries_per_s"] = ours > 0 ? kLoadEntries * n / ours : 0;
    state.counters["ratio_to_psql_copy"] = peer > 0 ? ours / peer : 0;
    state.counters["applying_share"] = ours > 0 ? applying / ours : 0;
}
BENCHMARK(BM_LoadAllPostgreSQL)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_LoadEntryWithRelatedPostgreSQL(benchmark::State& state)
{
    const Written& w = Dictionary();
    if (!w.whyNot.empty()) {
        state.SkipWithError(w.whyNot.c_str());
        return;
    }
    zcDocument doc;
    zcODBC odbc;
    if (!Open(odbc, doc)) {
        state.SkipWithError("the database could not be opened");
        return;
    }
    zcLanguage* lang = doc.GetDictionary()->GetLanguage(0);
    const zsSqlVariant variant = zSqlVariantFor(zeDbms::PostgreSQL, 15, 400000, 5242880, true);
    std::vector<double> times;
    std::string statements;
    int i = 0;
    for (auto _ : state) {
        zcEntry* entry = nullptr;
        while (!entry || odbc.IsNodeLoaded(entry->GetID()))
            entry = lang->GetEntry((i++ * 7919) % kLoadEntries);
        bool invalidated = false, ok = false;
        const double t = Seconds([&] { ok = odbc.LoadEntry(entry, invalidated); });
        if (!ok || !odbc.IsNodeLoaded(entry->GetID())) {
            state.SkipWithError("LoadEntry failed");
            break;
        }
        state.SetIterationTime(t);
        times.push_back(t);
        // The same statement for psql, its values written in.
        const zsBoundStatement s =
            zRelatedEntriesStatement(variant, 15, zFromUTF8(kPrefix) + L"tree", entry->GetID(), {}, false);
        std::string sql = zToUTF8(s.sSql);
        size_t value = 0;
        for (size_t at; (at = sql.find('?')) != std::string::npos;)
            sql.replace(at, 1, "'" + zToUTF8(std::get<std::wstring>(s.aValues[value++])) + "'");
        std::replace(sql.begin(), sql.end(), '\n', ' ');
        statements += "\\copy (" + sql + ") TO '/dev/null'\n";
    }
    odbc.DetachDoc();
    if (times.empty())
        return;
    bool copied = false;
    const double peer = Seconds([&] { copied = zdbench::PgServer().Psql(statements); });
    if (!copied) {
        state.SkipWithError("psql could not run the statements");
        return;
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    state.counters["tree_rows"] = static_cast<double>(w.rows);
    state.counters["p50_ms"] = times[times.size() / 2] * 1000;
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)] * 1000;
    state.counters["psql_ms_per_entry"] = peer * 1000 / static_cast<double>(times.size());
    state.counters["ratio_to_psql"] = peer > 0 ? sum / peer : 0;
}
BENCHMARK(BM_LoadEntryWithRelatedPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();

void BM_SearchNotReadPostgreSQL(benchmark::State& state)
{
    const Written& w = Dictionary();
    if (!w.whyNot.empty()) {
        state.SkipWithError(w.whyNot.c_str());
        return;
    }
    if (g_FormattedExporterRegistry.GetNumExporters() == 0)
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    const bool few = state.range(0) == 0;
    zsServerSearchRequest request;
    request.sQuery = few ? L"of word 4242" : L"word 42";
    request.bWholeWord = few;
    const size_t expected = few ? 1 : 1111;
    const zsSqlVariant variant = zSqlVariantFor(zeDbms::PostgreSQL, 15, 400000, 5242880, true);
    const zsBoundStatement s = zEntriesHoldingStatement(variant, zFromUTF8(kPrefix) + L"tree", request.sQuery, false);
    std::string sql = zToUTF8(s.sSql);
    sql.replace(sql.find('?'), 1, "$1");
    std::string pattern = zToUTF8(std::get<std::wstring>(s.aValues[0]));
    const std::string peerScript =
        "PREPARE search(text) AS " + sql + ";\n\\o /dev/null\nEXECUTE search('" + pattern + "');\n";
    double ours = 0, peer = 0;
    size_t matches = 0;
    for (auto _ : state) {
        zcDocument doc;
        zcODBC odbc;
        if (!Open(odbc, doc)) {
            state.SkipWithError("the database could not be opened");
            break;
        }
        zApp()->AppSetDoc(&doc);
        zApp()->AppSetIO(&odbc);
        zcZedraServer server;
        zsServerSearchResults results;
        bool ok = false;
        const double t = Seconds([&] { ok = server.Search(request, results); });
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        matches = results.aExact.size() + results.aInexact.size();
        if (!ok || matches != expected || odbc.IsNodeLoaded(doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetID())) {
            state.SkipWithError("the search failed, found other entries, or read entries into the document");
            break;
        }
        odbc.DetachDoc();
        state.SetIterationTime(t);
        ours += t;
        const double p = zdbench::PsqlSeconds(peerScript);
        if (p < 0) {
            state.SkipWithError("psql could not run the statement");
            break;
        }
        peer += p;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["search_ms"] = n > 0 ? ours * 1000 / n : 0;
    state.counters["psql_ms"] = n > 0 ? peer * 1000 / n : 0;
    state.counters["ratio_to_psql"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_SearchNotReadPostgreSQL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
