// The server's client at size, on loopback, with a generated dictionary served by this process:
// - BM_ClientLoadAll: a client opens 100,000 entries and loads all of them in batches of 400
//   (counter "loadall_s", target under 60 s), beside curl sending the same "io.LoadEntries"
//   requests one after another ("curl_ratio": ours over curl's, both measured in this run);
// - BM_ClientSaveBatch: one save of 20 new and 20 changed entries ("save_ms");
// - BM_IdlePolling: 50 idle clients (Python threads) polling every 250 ms (the idle timer's tick)
//   and every 1000 ms (the client's own limit) for 5 s; the server's CPU time over the wall time
//   ("server_cpu_percent" of one core, target a few %).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Shared/http/http.h"
#include "bench/editor/server/served.h"
#include "Shared/testdata/fixture.h"
#include "editor/server/clientio.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/server/httpserver.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double CPUSeconds()
{
    // RUSAGE_SELF adds up all threads of this process but leaves out child processes, so the
    // server threads count and the Python clients do not. User and system time are summed: 2 s + 1
    // s and 300000 us + 400000 us give 3.7.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Client
{
    // Declared before io so that it is destroyed after it. The destructor detaches the two while
    // both still exist.
    zcDocument doc;
    zcClientIO io;
    ~Client() { io.DetachDoc(); }
    bool Open(const std::wstring& url)
    {
        io.SetWarningSink([](const std::wstring&) {});
        io.AttachDoc(&doc);
        io.SetAuthCredentials(L"bench", L"bench pw");
        int progress = 0;
        std::wstring status;
        // A failed open skips the loading. The progress and status values are required by the call
        // and dropped here.
        return io.OpenDatasource(url) > 0 && io.LoadDictionary(progress, status) >= 0;
    }
};

void BM_ClientLoadAll(benchmark::State& state)
{
    Setup();
    const int entries = static_cast<int>(state.range(0));
    // Generated and served once, outside the timing loop.
    Served served(entries);
    double ours = 0, curl = 0;
    for (auto _ : state) {
        // A new client in each pass, so no entry is loaded beforehand. Opening it falls within the
        // library's own timing but not within "loadall_s", whose clock starts after it.
        Client client;
        if (!client.Open(served.URL())) {
            state.SkipWithError("the client could not open the served dictionary");
            return;
        }
        const auto t0 = Clock::now();
        bool cancelled = false, invalidated = false;
        if (!client.io.LoadAll(nullptr, false, nullptr, cancelled, invalidated)) {
            state.SkipWithError("LoadAll failed");
            return;
        }
        ours = Seconds(t0);
        // The same requests by curl: one body file per batch, sent one after another.
        state.PauseTiming();
        // The process ID keeps runs at the same time from sharing a directory.
        const auto dir = std::filesystem::temp_directory_path() / ("zd_client_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<std::string> ids;
        zcDictionary* dict = served.doc.GetDictionary();
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
                ids.push_back(std::to_string(dict->GetLanguage(s)->GetEntry(i)->GetID()));
        std::ofstream script(dir / "run.sh");
        const std::string url = zToUTF8(served.URL()) + "io.LoadEntries/";
        // Batches of 400 like the client's, the last one shorter: 100,000 ids make 250 body files,
        // 401 ids make two with a single id in the second. No ids make no batch.
        for (size_t b = 0; b * 400 < ids.size(); ++b) {
            std::ofstream body(dir / ("b" + std::to_string(b)));
            // The client's own session is reused, so curl needs no logon and the client has to
            // stay open until the script is done.
            body << "{\"authsessionid\":\"" << zToUTF8(client.io.GetAuthSessionID()) << "\",\"entries\":[";
            for (size_t i = b * 400; i < std::min(ids.size(), (b + 1) * 400); ++i)
                body << (i == b * 400 ? "" : ",") << '"' << ids[i] << '"';
            body << "]}";
            // Each batch is a curl process with a connection of its own, and the cost of starting
            // it is part of "curl_s". The first curl that fails ends the script with status 1,
            // which reaches rc below.
            script << "curl -s -o /dev/null -H 'Content-Type: application/json' --data-binary @" << (dir / ("b" + std::to_string(b))).string()
                   << " " << url << " || exit 1\n";
        }
        // The stream is still in scope, so it is closed by hand to get the last lines onto disk
        // before the shell reads them. The body files are closed at the end of each turn of the
        // loop.
        script.close();
        const auto t1 = Clock::now();
        const int rc = std::system(("sh " + (dir / "run.sh").string()).c_str());
        curl = Seconds(t1);
        // Removed before rc is looked at, so a failed run leaves no files behind either.
        std::filesystem::remove_all(dir);
        if (rc != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["loadall_s"] = ours;
    state.counters["curl_s"] = curl;
    state.counters["curl_ratio"] = curl > 0 ? ours / curl : 0;
}
BENCHMARK(BM_ClientLoadAll)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClientSaveBatch(benchmark::State& state)
{
    Setup();
    Served served(2000);
    Client client;
    if (!client.Open(served.URL())) {
        state.SkipWithError("the client could not open the served dictionary");
        return;
    }
    zcLanguage* section = client.doc.GetSection(0);
    double total = 0;
    int saves = 0, round = 0;
    for (auto _ : state) {
        // Checkouts, edits and new entries are prepared with the timer stopped; only the save is
        // measured.
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) {
            // Each round asks for its own range of indexes: round 3 takes 60 to 79, and the last
            // of the 20 rounds ends at 399, well below the 2000 served.
            zcEntry* e = section->GetEntry(round * 20 + i);
            zcCheckout c;
            zeChangedStatus st;
            client.io.RequestCheckout(e, &c, &st);
            e->SetChanged(true, false);
            auto* fresh = static_cast<zcEntry*>(client.doc.AllocateElementByID(ELEMID_ENTRY));
            fresh->SetLemmaSign((L"bench " + std::to_wstring(round) + L"." + std::to_wstring(i)).c_str());
            section->InsertEntry(fresh);
            fresh->SetNew(true, false);
        }
        ++round;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        std::vector<zcEntry*> none;
        if (client.io.Save(none) < 0) {
            state.SkipWithError("the save failed");
            return;
        }
        total += Seconds(t0);
        ++saves;
    }
    // The mean over the saves: 20 saves in 0.5 s give 25 ms.
    state.counters["save_ms"] = saves ? total * 1000 / saves : 0;
}
BENCHMARK(BM_ClientSaveBatch)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_IdlePolling(benchmark::State& state)
{
    Setup();
    Served served(1000);
    // The floating-point divisor matters: 250 becomes "0.250000" seconds for Python's sleep, where
    // whole-number division would give 0.
    const std::string interval = std::to_string(state.range(0) / 1000.0);
    double percent = 0;
    for (auto _ : state) {
        // The script logs on 50 sessions, prints "ready", reads one line and then polls with one
        // thread per session. A thread sleeps after each answer, so 50 clients at 250 ms send at
        // most 200 requests per second. Only single quotes may appear inside, because the shell's
        // double quotes enclose the script.
        const std::string command =
            "/usr/bin/python3 -c \"import json,sys,threading,time,urllib.request\n"
            "url=sys.argv[1]\n"
            "def call(m,p):\n"
            "  r=urllib.request.Request(url+m+'/',data=json.dumps(p).encode(),headers={'Content-Type':'application/json'})\n"
            "  return json.load(urllib.request.urlopen(r,timeout=30))\n"
            "ids=[call('Auth',{'username':'bench','password':'bench pw'})['result']['authsessionid'] for _ in range(50)]\n"
            "print('ready',flush=True); sys.stdin.readline()\n"
            "def poll(s):\n"
            "  end=time.time()+5\n"
            "  while time.time()<end:\n"
            "    call('io.PollForUpdates',{'authsessionid':s}); time.sleep(" + interval + ")\n"
            "ts=[threading.Thread(target=poll,args=(s,)) for s in ids]\n"
            "[t.start() for t in ts]; [t.join() for t in ts]; print('done',flush=True)\" " +
            zToUTF8(served.URL());
        // Sessions first (their hashing is not idle work), then the polling is measured.
        const auto dir = std::filesystem::temp_directory_path() / ("zd_poll_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string fifo = (dir / "go").string();
        // Despite the name this is a plain file that already holds its newline, so the script's
        // readline returns at once and polling follows "ready" without a further signal.
        std::ofstream(fifo) << "\n";
        FILE* p = popen((command + " < " + fifo).c_str(), "r");
        char line[64] = {};
        // Blocks until "ready" arrives, which puts all 50 logons before the first CPU reading. If
        // the script dies earlier, the pipe ends and fgets returns null.
        if (!p || !std::fgets(line, sizeof line, p)) {
            state.SkipWithError("the polling clients did not start");
            return;
        }
        const double cpu0 = CPUSeconds();
        const auto t0 = Clock::now();
        // Waits through the whole polling phase for "done"; a null here means the script ended
        // without printing it.
        const bool done = std::fgets(line, sizeof line, p) != nullptr;
        // Both clocks are read before pclose and the cleanup, so neither is counted.
        const double wall = Seconds(t0), cpu = CPUSeconds() - cpu0;
        pclose(p);
        std::filesystem::remove_all(dir);
        if (!done) {
            state.SkipWithError("the polling clients failed");
            return;
        }
        // CPU time covers all threads, so the figure could pass 100 on several cores; 0.15 s over
        // 5 s gives 3.
        percent = 100.0 * cpu / wall;
    }
    state.counters["server_cpu_percent"] = percent;
}
BENCHMARK(BM_IdlePolling)->Arg(250)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
