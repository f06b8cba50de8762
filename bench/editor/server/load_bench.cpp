// The server under load on loopback, serving a generated dictionary of 100,000 entries:
// - BM_ServerLoad/<method>/<clients>: 1, 8, 32 and 64 client threads send "io.LoadEntry" (a
//   random entry each time), "EntryList" (the whole first section) or "Search" (a headword) as
//   POST bodies for about 2 s each. Counters: requests per second and the p50/p95/p99 latency in
//   ms; "inproc_ms", the same call through the method table in this process (with its JSON
//   written), measured in the same run, and "p50_over_inproc", the p50 latency over it. Target:
//   io.LoadEntry p95 under 50 ms with 32 clients on 2 cores.
// - BM_ServerAPITest/<clients>: "APITest" driven by wrk (when installed: scripts/install-deps)
//   and by the same client threads, requests per second of each and their ratio ("ours_over_wrk").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/editor/server/served.h"
#include "editor/server/rpctree.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 100000;
constexpr auto kRun = std::chrono::seconds(2);

/// One served dictionary for the whole run (building it takes longer than a case).
Served& TheServer()
{
    static Served* served = [] {
        Setup();
        return new Served(kEntries);
    }();
    return *served;
}

std::string Session()
{
    static const std::string session = [] {
        const std::string reply = zPostURL(zToUTF8(TheServer().URL()) + "Auth/", R"({"username":"bench","password":"bench pw"})",
                                           {"Content-Type: application/json"}, 1 << 20);
        zcRPCTree tree;
        return tree.FromJSON(reply) ? zToUTF8(tree.Get(L"result.authsessionid")) : std::string();
    }();
    return session;
}

const char* const kMethods[] = {"io.LoadEntry", "EntryList", "Search"};

/// The parameters of one call of `method` (the entry picked by `random`).
std::string Params(int method, std::mt19937& random)
{
    zcLanguage* section = TheServer().doc.GetSection(0);
    const std::string session = "{\"authsessionid\":\"" + Session() + "\"";
    if (method == 0) {
        const int i = std::uniform_int_distribution<int>(0, section->GetNumEntries() - 1)(random);
        return session + ",\"entryid\":\"" + std::to_string(section->GetEntry(i)->GetID()) + "\"}";
    }
    if (method == 1)
        return session + "}";
    const std::string word = zToUTF8(section->GetEntry(section->GetNumEntries() / 2)->GetLemmaSignL());
    return session + ",\"SearchQuery\":\"" + word + "\",\"WholeWordOnly\":\"true\"}";
}

struct Load
{
    double perSecond = 0;
    std::vector<double> ms;  // sorted latencies
    int failures = 0;
    double Percentile(double p) const
    {
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
    }
};

/// `clients` threads calling `url` with bodies from `body` for kRun; a reply that is not JSON with
/// a "result" counts as a failure.
Load Drive(int clients, const std::string& url, const std::function<std::string(std::mt19937&)>& body)
{
    std::vector<std::vector<double>> each(static_cast<size_t>(clients));
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    const auto until = start + kRun;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c + 1));
            do {
                const std::string params = body(random);
                const auto t0 = Clock::now();
                int rc = 0;
                long status = 0;
                const std::string reply = zPostURL(url, params, {"Content-Type: application/json"}, 256 << 20, 30, {}, &rc, &status);
                each[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (rc != 0 || status != 200 || reply.find("\"result\"") == std::string::npos || reply.find("\"error\"") != std::string::npos)
                    ++failures;
            } while (Clock::now() < until);
        });
    for (std::thread& t : threads)
        t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    Load load;
    for (const auto& v : each)
        load.ms.insert(load.ms.end(), v.begin(), v.end());
    std::sort(load.ms.begin(), load.ms.end());
    load.perSecond = static_cast<double>(load.ms.size()) / wall;
    load.failures = failures;
    return load;
}

/// The mean time of the call through the method table, its reply written as JSON, in ms.
double InProcess(int method)
{
    std::mt19937 random(7);
    const auto start = Clock::now();
    int n = 0;
    do {
        zcRPCTree params, result;
        params.FromJSON(Params(method, random));
        TheServer().table->Call(zFromUTF8(kMethods[method]), params, result);
        benchmark::DoNotOptimize(result.ToJSON());
        ++n;
    } while (Clock::now() - start < std::chrono::milliseconds(500));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n;
}

void BM_ServerLoad(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    const int clients = static_cast<int>(state.range(1));
    state.SetLabel(kMethods[method]);
    if (Session().empty()) {
        state.SkipWithError("no session");
        return;
    }
    const std::string url = zToUTF8(TheServer().URL()) + kMethods[method] + "/";
    Load load;
    for (auto _ : state)
        load = Drive(clients, url, [method](std::mt19937& random) { return Params(method, random); });
    const double inproc = InProcess(method);
    state.counters["req_per_s"] = load.perSecond;
    state.counters["p50_ms"] = load.Percentile(0.50);
    state.counters["p95_ms"] = load.Percentile(0.95);
    state.counters["p99_ms"] = load.Percentile(0.99);
    state.counters["inproc_ms"] = inproc;
    state.counters["p50_over_inproc"] = inproc > 0 ? load.Percentile(0.50) / inproc : 0;
    state.counters["failures"] = load.failures;
}
BENCHMARK(BM_ServerLoad)
    ->ArgsProduct({{0, 1, 2}, {1, 8, 32, 64}})
    ->ArgNames({"method", "clients"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

/// wrk's requests per second against `url` with `clients` connections (0 when wrk is missing).
double Wrk(int clients, const std::string& url)
{
    // wrk needs at least one connection per thread.
    const std::string cmd = "timeout -k 5 30 wrk -t" + std::to_string(std::min(2, clients)) + " -c" + std::to_string(clients) + " -d" +
                            std::to_string(kRun.count()) + "s " + url + " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return 0;
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe))
        out += buf;
    pclose(pipe);
    std::smatch m;
    return std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))")) ? std::stod(m[1]) : 0;
}

void BM_ServerAPITest(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const std::string base = "http://127.0.0.1:" + std::to_string(TheServer().listener->GetPort());
    Load load;
    for (auto _ : state)
        load = Drive(clients, base + "/jsonrpc/APITest/", [](std::mt19937&) { return std::string("{}"); });
    const double wrk = Wrk(clients, base + "/jsonrpc/APITest/");
    if (wrk == 0)
        state.SetLabel("wrk not installed (scripts/install-deps)");
    state.counters["req_per_s"] = load.perSecond;
    state.counters["p95_ms"] = load.Percentile(0.95);
    state.counters["wrk_req_per_s"] = wrk;
    state.counters["ours_over_wrk"] = wrk > 0 ? load.perSecond / wrk : 0;
    state.counters["failures"] = load.failures;
}
BENCHMARK(BM_ServerAPITest)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->ArgName("clients")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
