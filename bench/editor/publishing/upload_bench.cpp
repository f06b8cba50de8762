// The upload of the publishing package of a generated 100,000-entry dictionary to the loopback
// stand-in of the publishing server (receiver.py answering at once, no SQL run), beside curl -F
// posting the same archives one after another to the same receiver, in one run. Counters:
// "upload_ratio" (upload time / curl time, goal at most 1.3), "longest_poll_ms" (the longest
// collection of finished files on the polling thread, which is all a window's timer does during
// the upload; goal under 200) and, in the second benchmark, "tick_ms" (one timer tick's status
// text with 5,000 finished files and 500 error lines, goal under 5). Printed, never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Shared/testdata/fixture.h"
#include "bench/editor/publishing/receiverprocess.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineupload.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zdbench::Spawn;
using zdbench::Wait;

struct zsQuietUI : zcOnlineExportUI {
    bool IsInteractive() const override { return false; }
    bool Confirm(const std::wstring&) override { return true; }
    bool AskPassword(std::wstring&) override { return false; }
    void ShowMessage(const std::wstring&) override {}
    void Upload(std::unique_ptr<zcOnlineUpload>) override {}  // the benchmark uploads itself
};

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_UploadBesideCurl(benchmark::State& state)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, (int)state.range(0), 1, zeFixtureShape::Short);
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-upload-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "package");
    SOnlineExportOptions record;
    record.OutputFolder = zFromUTF8((dir / "package").string());
    record.TablePrefix = L"t";
    record.OutputDropTables = record.OutputCreateTables = record.OutputDeleteEntries = true;
    zsQuietUI ui;
    COnlineExporter run(&doc, &record, SExportOptions{}, ui);
    const bool written = run.Run() == 1;
    const std::vector<std::wstring> files = run.Files();

    std::optional<zdbench::zcQuickReceiver> receiver;
    receiver.emplace(dir);
    const std::string url = receiver->URL();

    for (auto _ : state) {
        double longestPoll = 0;
        const auto t0 = Clock::now();
        zcOnlineUpload upload(files, zFromUTF8(url), L"pw", L"t");
        while (!upload.Done()) {
            const auto p0 = Clock::now();
            upload.Poll();
            longestPoll = std::max(longestPoll, Since(p0) * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the window's timer
        }
        const double uploadSeconds = Since(t0);
        const int succeeded = upload.Tally().Succeeded();

        const auto c0 = Clock::now();
        int curlFailures = 0;
        for (const std::wstring& f : files) {
            const std::string archive = zToUTF8(f) + ".zip";
            if (!fs::exists(archive))
                continue;
            curlFailures += Wait(Spawn({"curl", "-s", "-o", "/dev/null", "-F", "file1=@" + archive, "-F",
                                        "submit=send", "-F", std::string("magic=") + kOnlineUploadMagic, "-F",
                                        "uploadpass=pw", url})) != 0;
        }
        const double curlSeconds = Since(c0);
        state.counters["files"] = (double)files.size();
        state.counters["succeeded"] = succeeded;
        state.counters["upload_s"] = uploadSeconds;
        state.counters["curl_s"] = curlSeconds;
        state.counters["upload_ratio"] = curlSeconds > 0 ? uploadSeconds / curlSeconds : 0;
        state.counters["longest_poll_ms"] = longestPoll;
        state.counters["curl_failures"] = curlFailures;
        state.counters["written"] = written ? 1 : 0;
    }
    receiver.reset();
    fs::remove_all(dir);
}

void BM_StatusTickWithFiveThousandFiles(benchmark::State& state)
{
    zcUploadTally tally(5001, L"URL=https://dict.example.org/publish.php TablePrefix=t");
    for (int i = 0; i < 5000; ++i) {
        zsUploadFileResult r;
        r.sArchive = L"/home/user/publish/db" + std::to_wstring(i) + L"_utf8.sql.zip";
        r.sReply = i % 10 == 0 ? "<error>Duplicate entry '" + std::to_string(i) + "' for key 'PRIMARY'</error>"
                               : "<result>Success</result>";
        tally.Add(r);
    }
    std::wstring shown;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::wstring text = tally.StatusText();
        if (text != shown)
            shown = text;
        state.counters["tick_ms"] = Since(t0) * 1000;
        benchmark::DoNotOptimize(shown);
    }
}

BENCHMARK(BM_UploadBesideCurl)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_StatusTickWithFiveThousandFiles)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
