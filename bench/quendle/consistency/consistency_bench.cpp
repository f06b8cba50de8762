// What the consistency checks of opening add to the open of a native file:
//   bench_quendle_consistency [entries (default 200000)] [runs (default 3)]
// Builds the fixture dictionary (rich shape), writes it as a native file, then opens it `runs`
// times and times the open alone and the checks that follow it, and prints the best of each and
// the checks' share of the open (the goal: under 10 %). Exit status 1 when a check reported a
// problem on the sound file or the goal was missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "Shared/testdata/fixture.h"
#include "quendle/model/docconsistency.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string base = "/tmp/zdbench-consistency-" + std::to_string(::getpid());
    zsFixtureStats stats;
    if (!zWriteFixtureFiles(entries, base, &stats)) {
        std::fprintf(stderr, "the fixture could not be written\n");
        return 1;
    }
    const std::wstring path = zFromUTF8(base + ".zddict");
    double bestOpen = 1e9, bestChecks = 1e9;
    bool problems = false;
    for (int r = 0; r < runs; ++r) {
        zcDocument doc;
        doc.CreateDoc(L"");
        zcZedraFile io;
        io.AttachDoc(&doc);
        Clock::time_point t0 = Clock::now();
        if (io.OpenDatasource(path) < 1) {
            std::fprintf(stderr, "the fixture could not be opened\n");
            return 1;
        }
        int progress = 0;
        std::wstring status;
        while (io.LoadDictionary(progress, status) > 0) {
        }
        bestOpen = std::min(bestOpen, Seconds(t0));
        std::vector<std::wstring> messages, left;
        t0 = Clock::now();
        problems |= zDoDocumentConsistencyChecks(&doc, false, messages, left);
        messages.insert(messages.end(), left.begin(), left.end());
        bestChecks = std::min(bestChecks, Seconds(t0));
        for (const std::wstring& m : messages)
            std::fprintf(stderr, "reported: %s\n", zToUTF8(m).c_str());
        io.DetachDoc();
    }
    std::remove((base + ".xml").c_str());
    std::remove((base + ".zddict").c_str());
    const double share = bestChecks / bestOpen * 100.0;
    std::printf("%zu entries, %zu nodes; best of %d\n", stats.nEntries, stats.nNodes, runs);
    std::printf("open                 %8.3f s\n", bestOpen);
    std::printf("consistency checks   %8.3f s  (%.1f %% of the open; goal under 10 %%)\n", bestChecks, share);
    return problems || share >= 10.0 ? 1 : 0;
}
