// Several editors on one PostgreSQL dictionary (the run's throwaway server):
// - saves per minute of 5 editor processes checking out, editing and saving 50 shared entries of a
//   1,000-entry dictionary (the multi-user test's editor processes), beside 5 psql processes
//   replaying the statements of one such save over and over;
// - the up-to-date check over 1,000,000 entries (rows written with COPY) after another user saved
//   10 and 100 of them (contents only, or headwords too), beside psql running the check's
//   statements.
// Counters: saves per minute and seconds per check, each with its ratio to psql.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/editor/database/benchdict.h"
#include "editor/database/odbc.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "tests/editor/database/editorprocess.h"

namespace fs = std::filesystem;

namespace {

using zdbench::PgServer;
using zdbench::RunFolder;
using zdbench::Seconds;

constexpr int kEditors = 5, kShared = 50, kEditsPerEditor = 120;

/// A generated dictionary of `entries` entries written under `prefix` with the accounts Admin and
/// editor1..editor5; the data source, or empty when that failed.
std::wstring Write(int entries, const std::wstring& prefix)
{
    if (!PgServer().WhyNot().empty())
        return {};
    auto doc = zdbench::MakeDocument(entries);
    zcUserManager* users = doc->GetUserManager();
    if (!users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin"))
        return {};
    for (int i = 1; i <= kEditors; ++i)
        if (!users->AddUser(L"editor" + std::to_wstring(i), L"pw", L"Editor", L""))
            return {};
    if (!users->Logon(L"Admin", L"Vortu"))
        return {};
    zcODBC writer;
    writer.SetDoc(doc.get());
    const std::wstring source = L"zdpg|" + prefix;
    const bool ok = writer.SaveAs(source) == 1;
    writer.DetachDoc();
    return ok ? source : std::wstring();
}

bool Open(zcODBC& driver, zcDocument& doc, const std::wstring& source, const std::wstring& user,
          const std::wstring& password)
{
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(user, password);
    if (driver.OpenDatasource(source) <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = driver.LoadDictionary(progress, status)) > 0) {
    }
    return rc == 0;
}

/// Waits for the processes; true when every one ended with 0.
bool WaitAll(const std::vector<pid_t>& children)
{
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

/// Runs `work(i)` in `count` forked processes that start together once all are ready (each has
/// made its own preparations in `prepare(i)`); the seconds from the start to the last end, or a
/// negative value when a process failed.
double Together(int count, const std::function<bool(int)>& prepare, const std::function<bool(int)>& work)
{
    static int s_nRound = 0;
    const fs::path dir = RunFolder() / ("together" + std::to_string(s_nRound++));
    fs::create_directories(dir);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0)
            break;
        if (pid > 0) {
            children.push_back(pid);
            continue;
        }
        bool ok = prepare(i);
        std::ofstream(dir / ("ready" + std::to_string(i))).close();
        for (int wait = 0; wait < 6000 && !fs::exists(dir / "go"); ++wait)
            usleep(10000);
        ok = ok && fs::exists(dir / "go") && work(i);
        _exit(ok ? 0 : 1);
    }
    for (int wait = 0; wait < 6000; ++wait) {
        int ready = 0;
        for (int i = 0; i < count; ++i)
            ready += fs::exists(dir / ("ready" + std::to_string(i)));
        if (ready == count)
            break;
        usleep(10000);
    }
    double seconds = 0;
    bool ok = false;
    seconds = Seconds([&] {
        std::ofstream(dir / "go").close();
        ok = WaitAll(children);
    });
    return ok && static_cast<int>(children.size()) == count ? seconds : -1;
}

void BM_FiveEditorProcessesSavesPerMinutePostgreSQL(benchmark::State& state)
{
    static const std::wstring source = Write(1000, L"zm_");
    if (source.empty()) {
        state.SkipWithError("no PostgreSQL server, or the dictionary could not be written");
        return;
    }
    std::vector<uint32_t> shared;
    std::string script;
    {
        // The shared entries, and the statements of one save of three of them for psql.
        zcDocument doc;
        zcODBC driver;
        if (!Open(driver, doc, source, L"Admin", L"Vortu")) {
            state.SkipWithError("the dictionary could not be opened");
            return;
        }
        zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
        for (int e = 0; e < kShared; ++e)
            shared.push_back(section->GetEntry(e * (section->GetNumEntries() / kShared))->GetID());
        for (int e = 0; e < 3; ++e) {
            zcCheckout c;
            zeChangedStatus s;
            zcEntry* entry = section->GetEntry(e + 1);
            if (!driver.RequestCheckout(entry, &c, &s)) {
                state.SkipWithError("an entry could not be checked out");
                return;
            }
            entry->AddChildLast(doc.AllocateElementByID(ELEMID_SENSE));
            entry->SetChanged(true, false);
        }
        const fs::path log = RunFolder() / "editorsave.sql.log";
        driver.GetConnection()->SetSqlLog(log.wstring());
        std::vector<zcEntry*> saved;
        const int rc = driver.Save(saved);
        driver.GetConnection()->SetSqlLog(L"");
        script = rc == 0 ? zdbench::ScriptFromLog(log) : std::string();
        driver.DetachDoc();
    }
    if (script.empty()) {
        state.SkipWithError("the save for psql could not be logged");
        return;
    }
    // psql: each process replays the save 40 times in one session.
    const fs::path replay = RunFolder() / "editorsaves.sql";
    {
        std::ofstream out(replay);
        for (int i = 0; i < 40; ++i)
            out << script;
    }
    const int psqlSaves = 40 * kEditors;

    double ours = 0, peer = 0;
    int saves = 0;
    for (auto _ : state) {
        const fs::path reports = RunFolder() / "editorreports";
        fs::create_directories(reports);
        std::vector<std::unique_ptr<zcDocument>> docs(kEditors);
        std::vector<std::unique_ptr<zcODBC>> drivers(kEditors);
        const double t = Together(
            kEditors,
            [&](int i) {
                docs[i] = std::make_unique<zcDocument>();
                drivers[i] = std::make_unique<zcODBC>();
                return Open(*drivers[i], *docs[i], source, L"editor" + std::to_wstring(i + 1), L"pw");
            },
            [&](int i) {
                zdtest::EditorProcessReport report;
                const bool ok = zdtest::RunEditorProcess(*drivers[i], *docs[i], shared, kEditsPerEditor,
                                                         static_cast<unsigned>(i * 7919 + 1), report);
                std::ofstream(reports / std::to_string(i)) << report.saves << " " << report.badRefusals << "\n";
                drivers[i]->DetachDoc();
                return ok && report.badRefusals == 0;
            });
        if (t < 0) {
            state.SkipWithError("an editor process failed");
            break;
        }
        int round = 0;
        for (int i = 0; i < kEditors; ++i) {
            int s = 0;
            std::ifstream(reports / std::to_string(i)) >> s;
            round += s;
        }
        const double p = Together(
            kEditors, [](int) { return true; },
            [&](int) { return PgServer().Psql("\\i " + replay.string() + "\n"); });
        if (p < 0) {
            state.SkipWithError("psql could not replay the saves");
            break;
        }
        state.SetIterationTime(t);
        ours += t;
        peer += p;
        saves += round;
    }
    const double ourRate = ours > 0 ? saves * 60.0 / ours : 0;
    const double peerRate = peer > 0 ? psqlSaves * static_cast<double>(state.iterations()) * 60.0 / peer : 0;
    state.counters["saves_per_minute"] = ourRate;
    state.counters["psql_saves_per_minute"] = peerRate;
    state.counters["ratio_to_psql"] = peerRate > 0 ? ourRate / peerRate : 0;
}
BENCHMARK(BM_FiveEditorProcessesSavesPerMinutePostgreSQL)->Unit(benchmark::kSecond)->Iterations(2)->UseManualTime();

/// A 1,000,000-entry dictionary: a small one written by the driver, then its entries replaced by
/// rows loaded with COPY, all last saved a day ago and the document an hour ago.
const std::wstring& Million()
{
    static const std::wstring source = []() -> std::wstring {
        const std::wstring written = Write(10, L"zb_");
        if (written.empty())
            return {};
        const fs::path rows = RunFolder() / "entries.csv";
        {
            std::ofstream out(rows);
            for (int i = 0; i < 1000000; ++i)
                out << 2000000 + i << ",0,w" << i << ",0,0,2000-01-01 00:00:00\n";
        }
        // The section's ID and the IDs handed out next follow the written dictionary.
        const bool ok = PgServer().Psql(
            "DELETE FROM zb_tree; DELETE FROM zb_entries;\n"
            "\\copy zb_entries (node_id, section_id, name, number, deleted, modified) FROM '" + rows.string() +
            "' WITH (FORMAT csv)\n"
            "UPDATE zb_entries SET section_id = (SELECT MIN(node_id) FROM zb_sections),"
            " modified = localtimestamp - interval '1 day';\n"
            "UPDATE zb_nextid SET nextnodeid = 4000000;\n"
            "UPDATE zb_info SET document_modified = localtimestamp - interval '1 hour';\n"
            "VACUUM ANALYZE zb_entries;\n");
        return ok ? written : std::wstring();
    }();
    return source;
}

void BM_CheckDocUpToDateOverAMillionEntriesPostgreSQL(benchmark::State& state)
{
    if (Million().empty()) {
        state.SkipWithError("no PostgreSQL server, or the dictionary could not be written");
        return;
    }
    static zcDocument doc;
    static zcODBC driver;
    static const bool opened = Open(driver, doc, Million(), L"Admin", L"Vortu");
    if (!opened || doc.GetDictionary()->GetLanguage(0)->GetNumEntries() != 1000000) {
        const std::string why = "the dictionary could not be opened (" +
                                std::to_string(opened ? doc.GetDictionary()->GetLanguage(0)->GetNumEntries() : -1) +
                                " entries)";
        state.SkipWithError(why.c_str());
        return;
    }
    const int changes = static_cast<int>(state.range(0));
    const bool renamed = state.range(1) != 0;
    const fs::path log = RunFolder() / "million.sql.log";
    double ours = 0, peer = 0;
    static int s_nRound = 0;
    for (auto _ : state) {
        // Another user saves `changes` entries spread over the dictionary: their contents, or also
        // their headwords.
        const int round = s_nRound++;
        if (!PgServer().Psql(std::string("UPDATE zb_entries SET ") + (renamed ? "name = name || 'x', " : "") +
                             "modified = localtimestamp WHERE node_id IN "
                             "(SELECT 2000000 + " + std::to_string(round) + " + g * " +
                             std::to_string(1000000 / changes) + " FROM generate_series(0, " +
                             std::to_string(changes - 1) + ") g);\n"
                             "UPDATE zb_info SET document_modified = localtimestamp;\n")) {
            state.SkipWithError("the other user's save failed");
            break;
        }
        driver.GetConnection()->SetSqlLog(log.wstring());
        bool invalidated = false, ok = false;
        const double t = Seconds([&] { ok = driver.CheckDocUpToDate(nullptr, invalidated); });
        driver.GetConnection()->SetSqlLog(L"");
        if (!ok || !invalidated) {
            state.SkipWithError("the check did not take the other user's save over");
            break;
        }
        const std::string script = zdbench::ScriptFromLog(log);
        const double replay = script.empty() ? -1 : zdbench::PsqlSeconds(script);
        if (replay < 0) {
            state.SkipWithError("psql could not run the check's statements");
            break;
        }
        state.SetIterationTime(t);
        ours += t;
        peer += replay;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["seconds_per_check"] = n > 0 ? ours / n : 0;
    state.counters["ratio_to_psql"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_CheckDocUpToDateOverAMillionEntriesPostgreSQL)
    ->ArgNames({"changes", "renamed"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
