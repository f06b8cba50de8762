// The cross-reference resolver in link mode: `refs` source nodes whose ID attribute names one of
// `dests` destination IDs held by the entries (every fifth ID named by nobody, every tenth reference
// naming no ID), resolved with its report (counter "resolver_ms"), beside Python building a
// dictionary of the same destination values and looking every reference up in it, reading
// excluded (counter "python_ratio": ours over Python's, both in this run). The targets: a ratio of
// at most 3, and ten times the data within 12 times the time. On a loaded machine the processor
// times say more than the clock: "resolver_cpu_ms" (this thread's), "python_cpu_ms" (Python's
// process time over the same steps) and their "cpu_ratio". Each size runs five times and prints
// its medians (a single run of the small size varied by more than two to one on a busy machine,
// which decided the growth); the larger size prints "growth", its median over the smaller one's
// when both ran in this process.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/common/median.h"
#include "editor/tools/xrefresolver.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor seconds of this thread.
double ThreadCPU()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

double PythonSeconds(const std::filesystem::path& dests, const std::filesystem::path& refs, long& found,
                     double& cpu)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys,time\n"
        "d=open(sys.argv[1],encoding='utf-8').read().split('\\n')\n"
        "r=open(sys.argv[2],encoding='utf-8').read().split('\\n')\n"
        "s=time.perf_counter()\n"
        "c=time.process_time()\n"
        "m={}\n"
        "for i,v in enumerate(d): m.setdefault(v,i)\n"
        "n=sum(1 for v in r if v in m)\n"
        "print(time.perf_counter()-s, time.process_time()-c, n)\" " +
        dests.string() + " " + refs.string();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    double seconds = -1;
    if (std::fscanf(p, "%lf %lf %ld", &seconds, &cpu, &found) != 3)
        seconds = -1;
    return pclose(p) == 0 ? seconds : -1;
}

using zdbench::Median;

// The resolver's median seconds per number of references, for the growth of the larger size.
std::map<int, double> g_MedianByRefs;

void BM_XrefLinkMode(benchmark::State& state)
{
    const int refs = static_cast<int>(state.range(0));
    const int dests = static_cast<int>(state.range(1));
    const std::string tag = std::to_string(getpid());
    const auto dir = std::filesystem::temp_directory_path();
    const auto destFile = dir / ("zd_xref_dests_" + tag), refFile = dir / ("zd_xref_refs_" + tag);
    double ours = 0, python = -1, oursCPU = 0, pythonCPU = 0;
    std::vector<double> oursRuns, pythonRuns, oursCPURuns, pythonCPURuns;
    long found = 0;
    zsXrefResolverResult result;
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
        zcDTD* dtd = doc.GetDTD();
        zcElement* lemma = dtd->GetElementByID(ELEMID_ENTRY);
        auto* id = new zcAttribute(lemma);
        id->SetName(L"xrid");
        id->SetID(dtd->AssignTypeID());
        lemma->AddAttribute(id);
        auto* xr = new zcElement(dtd);
        xr->SetName(L"xr");
        xr->SetID(dtd->AssignTypeID());
        dtd->AddElement(xr);
        auto* target = new zcAttribute(xr);
        target->SetName(L"targetid");
        target->SetID(dtd->AssignTypeID());
        xr->AddAttribute(target);
        zcLanguage* section = dict->GetLanguage(0);
        std::ofstream df(destFile), rf(refFile);
        for (int i = 0; i < dests; ++i) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign((L"w" + std::to_wstring(i)).c_str());
            const std::wstring value = L"ID" + std::to_wstring(i * 5 / 4 + 1);
            e->SetAttributeDisplayByString(id, value.c_str(), true, L",");
            section->AddChildLast(e);
            df << (i ? "\n" : "") << "ID" << (i * 5 / 4 + 1);
        }
        zcLanguage* other = dict->GetLanguage(1);
        for (int i = 0; i < refs; ++i) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign((L"s" + std::to_wstring(i)).c_str());
            other->AddChildLast(e);
            zcNode* n = doc.AllocateElementByID(xr->GetID());
            const long named = i % 10 == 9 ? -1 : (static_cast<long>(i) * 7919) % dests;
            const std::wstring value = named < 0 ? L"none" + std::to_wstring(i) : L"ID" + std::to_wstring(named * 5 / 4 + 1);
            n->SetAttributeDisplayByString(target, value.c_str(), true, L",");
            e->AddChildLast(n);
            rf << (i ? "\n" : "") << std::string(value.begin(), value.end());
        }
        df.close();
        rf.close();
        zsXrefResolverSettings s;
        s.sElement.clear();
        s.sFieldsLink = L"xr/targetid";
        s.sFieldsDest = L"Lemma/xrid";
        std::string report;  // UTF-8, as the tool writes it
        state.ResumeTiming();

        const double c0 = ThreadCPU();
        const auto t0 = Clock::now();
        result = zResolveCrossReferences(&doc, s, report);
        ours = std::chrono::duration<double>(Clock::now() - t0).count();
        oursCPU = ThreadCPU() - c0;

        state.PauseTiming();
        python = PythonSeconds(destFile, refFile, found, pythonCPU);
        zApp()->AppSetDoc(nullptr);
        if (python <= 0)
            break;
        oursRuns.push_back(ours);
        oursCPURuns.push_back(oursCPU);
        pythonRuns.push_back(python);
        pythonCPURuns.push_back(pythonCPU);
        state.ResumeTiming();
    }
    std::filesystem::remove(destFile);
    std::filesystem::remove(refFile);
    if (python <= 0) {
        state.SkipWithError("Python's matching failed");
        return;
    }
    if (result.nAdded != found || result.nAdded + result.nUnmatched != refs) {
        state.SkipWithError("the resolver and Python disagree");
        return;
    }
    ours = Median(oursRuns);
    python = Median(pythonRuns);
    oursCPU = Median(oursCPURuns);
    pythonCPU = Median(pythonCPURuns);
    state.counters["refs"] = refs;
    state.counters["added"] = result.nAdded;
    state.counters["resolver_ms"] = ours * 1e3;
    state.counters["resolver_min_ms"] = *std::min_element(oursRuns.begin(), oursRuns.end()) * 1e3;
    state.counters["resolver_max_ms"] = *std::max_element(oursRuns.begin(), oursRuns.end()) * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;
    state.counters["resolver_cpu_ms"] = oursCPU * 1e3;
    state.counters["python_cpu_ms"] = pythonCPU * 1e3;
    state.counters["cpu_ratio"] = pythonCPU > 0 ? oursCPU / pythonCPU : 0;
    g_MedianByRefs[refs] = ours;
    if (auto smaller = g_MedianByRefs.find(refs / 10); smaller != g_MedianByRefs.end() && smaller->second > 0)
        state.counters["growth"] = ours / smaller->second;
}
BENCHMARK(BM_XrefLinkMode)
    ->Args({50000, 100000})
    ->Args({500000, 1000000})
    ->ArgNames({"refs", "dests"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
