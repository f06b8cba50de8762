// Readers beside savers: a generated dictionary of 100,000 entries in the throwaway PostgreSQL
// server of the database tests, opened with every entry read by the database driver and served by
// this process (one thread runs the document's changes, as the program's GUI thread does). Twenty
// client processes (editclients.py) read the entry list, one entry and a search in every round and
// edit one entry with EditEntry, for ZD_BENCH_SECONDS (default 60) seconds; then the same clients
// read only, as long. The script prints p50 and p95 per method and phase, the ratio of each read's
// p95 with edits over its p95 without (goal: at most 2), and whether every edit is in the database
// (read back with psql). Counters: the saves' mean time ("save_ms"), the mean time the document's
// write lock was held in a save ("write_held_ms", what a reader waits for at most), their ratio
// ("held_share", goal under 0.1) and the longest hold ("max_write_held_ms").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "Shared/http/http.h"
#include "bench/editor/database/benchdict.h"
#include "editor/database/odbc.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/server/httpserver.h"
#include "quendle/text/utf.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kClients = 20;
constexpr char kPrefix[] = "eb_";

int PhaseSeconds()
{
    const char* s = std::getenv("ZD_BENCH_SECONDS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 60;
}

std::string PgPort()
{
    std::ifstream env(zdbench::PgServer().Dir() / "env");
    std::string line;
    while (std::getline(env, line))
        if (line.rfind("PGTEST_PORT=", 0) == 0)
            return line.substr(12);
    return {};
}

/// The dictionary with the serving editor's account and the clients' one, written once.
std::string WriteDictionary()
{
    if (!zdbench::PgServer().WhyNot().empty())
        return zdbench::PgServer().WhyNot();
    auto doc = zdbench::MakeDocument(kEntries);
    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    users->SetEnabled(true);
    if (!users->AddUser(L"server", L"serve pw", L"", L"") || !users->AddUser(L"bench", L"bench pw", L"", L"") ||
        !users->Logon(L"server", L"serve pw"))
        return "the accounts could not be made";
    zcODBC writer;
    writer.SetDoc(doc.get());
    const double seconds = zdbench::Seconds([&] {
        if (writer.SaveAs(L"zdpg|" + zFromUTF8(kPrefix)) != 1)
            doc.reset();
    });
    if (!doc)
        return "the dictionary could not be written";
    std::printf("the dictionary of %d entries was written in %.1f s\n", kEntries, seconds);
    return {};
}

void BM_ServedEditsBesideReads(benchmark::State& state)
{
    const std::string whyNot = WriteDictionary();
    if (!whyNot.empty()) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    CURLInit();
    zcDocument served;
    zcODBC odbc;
    odbc.AttachDoc(&served);
    odbc.SetAuthCredentials(L"server", L"serve pw");
    int progress = 0, rc = odbc.OpenDatasource(L"zdpg|" + zFromUTF8(kPrefix));
    std::wstring status;
    while (rc > 0 && (rc = odbc.LoadDictionary(progress, status)) > 0) {
    }
    bool cancelled = false, invalidated = false;
    if (rc != 0 || !odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated)) {
        state.SkipWithError("the served dictionary could not be opened");
        return;
    }
    const zcElement* entry = served.GetDTD()->GetElementByID(ELEMID_ENTRY);
    const zcAttribute* headword = entry ? entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
    if (!headword) {
        state.SkipWithError("the entry has no headword attribute");
        return;
    }
    zApp()->AppSetDoc(&served);
    zApp()->AppSetIO(&odbc);
    zApp()->SetNoUserInteraction(true);
    std::recursive_mutex documentThread;
    auto logic = std::make_unique<zcZedraServer>();
    logic->SetDocumentRunner([&](const std::function<void()>& job) {
        std::lock_guard lock(documentThread);
        job();
        return true;
    });
    logic->SetDocumentSaver([&](zcDocument*) {
        std::vector<zcEntry*> none;
        return odbc.Save(none) >= 0;
    });
    auto table = std::make_unique<zcZedraServerRPCInterface>(logic.get());
    auto server = std::make_shared<zcServer>();
    zAddRPCRoutes(*server, table.get());
    auto listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
    if (!listener->StartServer()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(listener->GetPort()) + "/jsonrpc/";
    const std::string command = std::string("python3 '") + ZD_EDIT_CLIENTS + "' " + url + " bench 'bench pw' '" +
                                zToUTF8(headword->GetName()) + "' --clients " + std::to_string(kClients) +
                                " --seconds " + std::to_string(PhaseSeconds()) + " --psql 'psql -h 127.0.0.1 -p " +
                                PgPort() + " -U postgres -d postgres' --table " + kPrefix + "entries";
    bool allArrived = false;
    for (auto _ : state) {
        std::fflush(stdout);
        allArrived = std::system(command.c_str()) == 0;
    }
    listener->StopServer();
    const zsServerSaveTimes times = logic->GetSaveTimes();
    listener.reset();
    server.reset();
    table.reset();
    logic.reset();
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    odbc.DetachDoc();
    const double saves = times.nSaves ? times.nSaves : 1;
    const double saveMs = times.total.count() / 1e6 / saves, heldMs = times.writeHeld.count() / 1e6 / saves;
    std::printf("%u saves: %.2f ms each, the write lock held %.3f ms of it (%.3f), longest hold %.3f ms\n",
                times.nSaves, saveMs, heldMs, saveMs > 0 ? heldMs / saveMs : 0.0, times.maxWriteHeld.count() / 1e6);
    state.counters["saves"] = times.nSaves;
    state.counters["save_ms"] = saveMs;
    state.counters["write_held_ms"] = heldMs;
    state.counters["held_share"] = saveMs > 0 ? heldMs / saveMs : 0;
    state.counters["max_write_held_ms"] = times.maxWriteHeld.count() / 1e6;
    state.counters["every_edit_arrived"] = allArrived ? 1 : 0;
    if (!allArrived)
        state.SkipWithError("an edit was refused or is not in the database (see the script's lines)");
}
BENCHMARK(BM_ServedEditsBesideReads)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
