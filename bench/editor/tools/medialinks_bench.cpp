// Media auto-linking over a generated tree of 100,000 files (100 folders; 90,000 sound files
// named after the entries of a 90,000-entry section, 10,000 naming no entry): the folder scan,
// the linking and the report (counter "link_s", of which "scan_s" the folder scan) beside `find <folder> -type f` over the same tree
// (counter "find_s"), in the same run. Counter "find_ratio": ours over find's, goal at most 3.
// On a loaded machine the processor times say more than the clock: "link_cpu_s" (this thread's),
// "find_cpu_s" (the child processes') and their "cpu_ratio". The tree is removed at the end.
// Printed, never asserted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/tools/medialinks.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor seconds of this thread.
double ThreadCPU()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Processor seconds of the finished child processes, user and system.
double ChildrenCPU()
{
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return (double)(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (double)(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::string Name(int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "w%06d", i);
    return buf;
}

void BM_MediaLinksBesideFind(benchmark::State& state)
{
    const int files = (int)state.range(0), entries = files * 9 / 10;
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-medialinks-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (int k = 0; k < 100; ++k)
        fs::create_directories(dir / ("d" + std::to_string(k)));
    for (int i = 0; i < files; ++i)
        std::ofstream(dir / ("d" + std::to_string(i % 100)) /
                      (i < entries ? Name(i) + ".wav" : "x" + std::to_string(i) + ".mp3"));
    zsMediaLinkRun run;
    double link = 0, scan = 0, find = 0, linkCPU = 0, findCPU = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->Create(L"Bench", L"English", 0, L"Afrikaans", 0, L"", L"");
        zApp()->AppSetDoc(&doc);
        zcElement* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        auto* sound = new zcAttribute(lemma);
        sound->SetName(L"Sound");
        sound->SetID(doc.GetDTD()->AssignTypeID());
        sound->SetDefaultType(ATTRDEF_SOUNDFILE);
        lemma->AddAttribute(sound);
        zcLanguage* section = dict->GetLanguage(0);
        for (int i = 0; i < entries; ++i) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(zFromUTF8(Name(i)).c_str());
            section->AddChildLast(e);
        }
        state.ResumeTiming();

        const double c0 = ThreadCPU();
        const auto t0 = Clock::now();
        const std::vector<std::wstring> found =
            zFindMediaFiles(zFromUTF8(dir.string()), zMediaKindMasks(zeMediaKind::Sound));
        scan = Since(t0);
        run = zLinkMediaFiles(&doc, section, zeMediaKind::Sound, found, kMediaNamePattern, L"");
        benchmark::DoNotOptimize(zMediaLinkReport(run));
        link = Since(t0);
        linkCPU = ThreadCPU() - c0;

        state.PauseTiming();
        const double fc0 = ChildrenCPU();
        const auto f0 = Clock::now();
        const int rc = std::system(("find '" + dir.string() + "' -type f > /dev/null").c_str());
        find = rc == 0 ? Since(f0) : -1;
        findCPU = ChildrenCPU() - fc0;
        zApp()->AppSetDoc(nullptr);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["link_s"] = link;
    state.counters["scan_s"] = scan;
    state.counters["find_s"] = find;
    state.counters["find_ratio"] = find > 0 ? link / find : 0;
    state.counters["link_cpu_s"] = linkCPU;
    state.counters["find_cpu_s"] = findCPU;
    state.counters["cpu_ratio"] = findCPU > 0 ? linkCPU / findCPU : 0;
    state.counters["linked"] = (double)run.aLinked.size();
    state.counters["unlinked"] = (double)run.aUnlinked.size();
}

BENCHMARK(BM_MediaLinksBesideFind)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
