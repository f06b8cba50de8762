// The corpus program's linked-mode calls against the editor's real linked-mode method table on a
// loopback port:
// - BM_Send200Lines: one call of 200 concordance sentences ("send_ms") beside curl posting the same
//   body to the same server in the same run (curl's own transfer time, without its start-up);
//   "curl_ratio" ours over curl's, goal at most 1.2;
// - BM_IdlePoll: one poll of an editor with nothing queued ("poll_ms" on average, limit 20 ms, and
//   the slowest of the run);
// - BM_PollGoneEditor: one poll when the editor's port is closed, and when it accepts but never
//   answers ("gone_ms", "hung_ms"): neither holds the frame's timer much beyond the one-second
//   limit.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/http/http.h"
#include "corpus/shell/linkedmode.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/base/log.h"
#include "quendle/runtime/event.h"
#include "quendle/server/httpserver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

/// The editor's linked-mode methods served on 127.0.0.1; examples are taken and dropped.
struct LinkedEditor
{
    zcZedraServer logic;
    std::unique_ptr<zcZedraServerCorpusJSONRPCInterface> table;
    std::shared_ptr<zcServer> server = std::make_shared<zcServer>();
    std::unique_ptr<zcPocoHTTPServer> listener;
    LinkedEditor()
    {
        CURLInit();
        zSetNetConnections({{0, L""}});
        zSetGUIPoster([](std::function<void()>) {});
        zsLinkedModeActions actions;
        actions.addExample = [](const std::wstring&) {};
        actions.fetchCommand = [](std::wstring&, std::wstring&) { return false; };
        zSetLinkedModeActions(actions);
        table = std::make_unique<zcZedraServerCorpusJSONRPCInterface>(&logic, L"bench-token");
        server->AddRequestHandler("^/jsonrpc/", new zcServerRequestHandlerJSONRPCMethodMap(table.get()));
        listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
        listener->StartServer();
    }
    ~LinkedEditor() { listener->StopServer(); }
    zsLinkedAddress Address() const { return {L"127.0.0.1", listener->GetPort()}; }
};

std::vector<zsCorpusSentence> Sentences(size_t n)
{
    std::vector<zsCorpusSentence> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({L"Line " + std::to_wstring(i) + L" tells of one apple & a pear in the orchard, \u00e4\u00f6\u00fc.",
                       L"orchard"});
    return out;
}

void BM_Send200Lines(benchmark::State& state)
{
    LinkedEditor editor;
    zcLinkedModeClient client(editor.Address(), L"bench-token");
    const std::vector<zsCorpusSentence> lines = Sentences(200);
    const auto dir = std::filesystem::temp_directory_path() / ("zd_linked_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream body(dir / "body.json", std::ios::binary);
        body << zLinkedModeBody(L"bench-token", {{"CorpusLineXML", zWriteCorpusInterchange(lines)}});
    }
    const std::string command = "curl -s -o /dev/null -w '%{time_total}' -H 'Content-Type: application/json' --data-binary @" +
                                (dir / "body.json").string() + " " + zLinkedModeURL(editor.Address(), "AddExampleFromXML");
    double ours = 0, curl = 0;
    int rounds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::wstring message = client.SendSentences(lines);
        ours += Ms(t0);
        if (!message.empty()) {
            state.SkipWithError("the editor's table refused the call");
            break;
        }
        state.PauseTiming();
        double seconds = 0;
        if (FILE* p = popen(command.c_str(), "r")) {
            if (std::fscanf(p, "%lf", &seconds) != 1)
                seconds = 0;
            pclose(p);
        }
        curl += seconds * 1000;
        ++rounds;
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    if (rounds == 0 || curl <= 0)
        return;
    state.counters["send_ms"] = ours / rounds;
    state.counters["curl_ms"] = curl / rounds;
    state.counters["curl_ratio"] = ours / curl;
}

void BM_IdlePoll(benchmark::State& state)
{
    LinkedEditor editor;
    zcLinkedModeClient client(editor.Address(), L"bench-token");
    client.SetConnected(true);
    double worst = 0, total = 0;
    int rounds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        client.Poll();
        const double ms = Ms(t0);
        worst = std::max(worst, ms);
        total += ms;
        ++rounds;
    }
    state.counters["poll_ms"] = rounds ? total / rounds : 0;
    state.counters["poll_worst_ms"] = worst;
    if (!client.IsConnected())
        state.SkipWithError("the idle editor's poll lost the link");
}

void BM_PollGoneEditor(benchmark::State& state)
{
    zSetVisibleWarningHandler([](const std::wstring&) {});
    // A port nobody listens on, and one whose listener never accepts (a hung editor).
    const int hung = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(hung, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(hung, 16);
    ::getsockname(hung, reinterpret_cast<sockaddr*>(&a), &size);
    const int hungPort = ntohs(a.sin_port);
    const int gone = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof b;
    ::bind(gone, reinterpret_cast<sockaddr*>(&b), sizeof b);
    ::getsockname(gone, reinterpret_cast<sockaddr*>(&b), &size);
    const int gonePort = ntohs(b.sin_port);
    ::close(gone);
    CURLInit();
    double goneMs = 0, hungMs = 0;
    for (auto _ : state) {
        zcLinkedModeClient toGone({L"127.0.0.1", gonePort}, L"t");
        toGone.SetConnected(true);
        auto t0 = Clock::now();
        toGone.Poll();
        goneMs = std::max(goneMs, Ms(t0));
        zcLinkedModeClient toHung({L"127.0.0.1", hungPort}, L"t");
        toHung.SetConnected(true);
        t0 = Clock::now();
        toHung.Poll();
        hungMs = std::max(hungMs, Ms(t0));
    }
    ::close(hung);
    zSetVisibleWarningHandler(nullptr);
    state.counters["gone_ms"] = goneMs;
    state.counters["hung_ms"] = hungMs;
}

}  // namespace

BENCHMARK(BM_Send200Lines)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PollGoneEditor)->Unit(benchmark::kMillisecond)->Iterations(3);
