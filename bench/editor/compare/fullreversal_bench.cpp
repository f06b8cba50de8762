// The full reversal at size: the first section of the fixture (rich and short shapes; 100,000 and
// 200,000 entries) reversed into its emptied second section (counter "reversal_ms"), beside Python
// inverting the same (equivalent, headword) pairs read from the native XML export written here,
// parsing included (counter "python_ratio": ours over Python's, both measured in this run, the
// median of three runs of each, on a fresh document each time; and "cpu_ratio", the same over the
// processor time each spent, which a machine shared with other work does not skew; the reversal's
// own processor time is "reversal_cpu_ms"). The targets: a ratio of at most 1, and twice the
// entries within 2.2 times the time: the 200,000-entry rows give "growth" (and "cpu_growth") over
// the 100,000-entry row of the same shape, beside Python's own ("python_growth",
// "python_cpu_growth"). With "shared" the second section keeps a few entries (Cyrillic lemma signs) that every
// source entry also gives as an equivalent: thousands of sources add to each of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/common/median.h"
#include "Shared/testdata/fixture.h"
#include "editor/compare/fullreversal.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// The processor time this thread has used, in seconds.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using zdbench::Median;

/// Python's time to read the export and invert the first section's pairs, in seconds (and its
/// processor time in `cpu`), and the pairs and distinct equivalents it found; -1 when it fails.
double PythonSeconds(const std::filesystem::path& path, long& pairs, long& lemmas, double& cpu)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys,time,xml.etree.ElementTree as ET\n"
        "s=time.perf_counter()\n"
        "c=time.process_time()\n"
        "root=ET.parse(sys.argv[1]).getroot()\n"
        "sec=next(iter(root.iter('Section')))\n"
        "inv={}\n"
        "def walk(n,h,main):\n"
        "  for c in n:\n"
        "    if c.get('LemmaSign') is not None:\n"
        "      walk(c,c.get('LemmaSign').replace('~',main),main)\n"
        "    elif c.tag=='TE':\n"
        "      t=''.join(c.itertext()).strip()\n"
        "      if t and h: inv.setdefault(t,{})[h]=1\n"
        "    else: walk(c,h,main)\n"
        "for e in sec:\n"
        "  h=e.get('LemmaSign') or ''\n"
        "  walk(e,h,h)\n"
        "e=time.perf_counter()\n"
        "print(e-s, sum(len(v) for v in inv.values()), len(inv), time.process_time()-c)\" " +
        path.string();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    double seconds = -1;
    if (std::fscanf(p, "%lf %ld %ld %lf", &seconds, &pairs, &lemmas, &cpu) != 4)
        seconds = -1;
    return pclose(p) == 0 ? seconds : -1;
}

/// The lemma signs of the entries the "shared" run keeps in the second section.
constexpr int kShared = 8;
std::wstring SharedLemma(int k)
{
    return L"общее слово " + std::to_wstring(k);
}

/// `lemma` with one TE, `te`, in one sense.
zcEntry* MakeEntry(zcDocument& doc, const std::wstring& lemma, const std::wstring& te)
{
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
    zcNode* node = doc.AllocateElementByID(ELEMID_TE);
    node->AddChildLast(doc.AllocateTextNodeWithValue(te));
    sense->AddChildLast(node);
    e->AddChildLast(sense);
    return e;
}

/// The shared entries put in `target`, and one of them given as a further TE of the first sense
/// of every source entry, in turn.
void AddSharedTargets(zcDocument& doc, zcLanguage* source, zcLanguage* target)
{
    for (int k = 0; k < kShared; ++k)
        target->InsertEntry(MakeEntry(doc, SharedLemma(k), L"исходное"));
    for (int i = 0; i < source->GetNumEntries(); ++i) {
        zcNode* sense = source->GetEntry(i)->GetNthChildOfElementType(ELEMID_SENSE, 0);
        if (!sense)
            continue;
        zcNode* te = doc.AllocateElementByID(ELEMID_TE);
        te->AddChildLast(doc.AllocateTextNodeWithValue(SharedLemma(i % kShared)));
        sense->AddChildOrdered(te);
    }
}

void BM_FullReversal(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const zeFixtureShape shape = state.range(1) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    const bool shared = state.range(2) != 0;
    const std::filesystem::path xml =
        std::filesystem::temp_directory_path() / ("zd_fullreversal_" + std::to_string(getpid()) + ".xml");
    double ours = 0, python = -1, oursCpu = 0, pythonCpu = 0;
    std::vector<double> oursAll, pythonAll, oursCpuAll, pythonCpuAll;
    long pairs = 0, lemmas = 0;
    zsFullReversalResult result;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        zBuildFixtureDictionary(doc, entries, 1, shape);
        zcLanguage* source = doc.GetDictionary()->GetLanguage(0);
        zcLanguage* target = doc.GetDictionary()->GetLanguage(1);
        // The second section emptied, last entry first.
        for (int i = target->GetNumEntries() - 1; i >= 0; --i) {
            zcEntry* e = target->GetEntry(i);
            doc.DeleteTreeFromDoc(e);
            doc.DeleteTreeFromMem(e);
        }
        doc.ClearDeleted();
        if (shared)
            AddSharedTargets(doc, source, target);
        source->m_aTEDesc = target->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        if (!zWriteNativeXMLFile(&doc, zFromUTF8(xml.string()))) {
            state.SkipWithError("the native XML export could not be written");
            return;
        }
        state.ResumeTiming();

        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        zsFullReversalOptions options;
        options.bMarkIncomplete = true;
        zcFullReversal reversal(&doc, source, options);
        result = reversal.Run();
        ours = Seconds(t0);
        oursCpu = ThreadCpuSeconds() - c0;

        state.PauseTiming();
        python = PythonSeconds(xml, pairs, lemmas, pythonCpu);
        state.ResumeTiming();
        if (python <= 0)
            break;
        oursAll.push_back(ours);
        oursCpuAll.push_back(oursCpu);
        pythonAll.push_back(python);
        pythonCpuAll.push_back(pythonCpu);
    }
    if (python > 0) {
        ours = Median(oursAll);
        oursCpu = Median(oursCpuAll);
        python = Median(pythonAll);
        pythonCpu = Median(pythonCpuAll);
    }
    std::filesystem::remove(xml);
    if (python <= 0) {
        state.SkipWithError("Python's inversion failed");
        return;
    }
    // The shared entries were there: every distinct equivalent but those is made.
    if (result.nCreated != lemmas - (shared ? kShared : 0) || result.nAdded != pairs) {
        state.SkipWithError("the reversal and Python's inversion disagree");
        return;
    }
    state.counters["entries"] = entries;
    state.counters["created"] = result.nCreated;
    state.counters["added"] = result.nAdded;
    state.counters["reversal_ms"] = ours * 1e3;
    state.counters["reversal_cpu_ms"] = oursCpu * 1e3;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;
    state.counters["cpu_ratio"] = pythonCpu > 0 ? oursCpu / pythonCpu : 0;
    // The growth from the row of half the entries (same shape, run just before in this process),
    // beside Python's own growth over the same two sizes.
    static std::map<std::pair<bool, bool>, std::pair<int, std::array<double, 4>>> half;
    const auto key = std::pair{shape == zeFixtureShape::Short, shared};
    if (auto it = half.find(key); it != half.end() && it->second.first * 2 == entries) {
        const std::array<double, 4>& h = it->second.second;
        state.counters["growth"] = ours / h[0];
        state.counters["cpu_growth"] = oursCpu / h[1];
        state.counters["python_growth"] = python / h[2];
        state.counters["python_cpu_growth"] = pythonCpu > 0 && h[3] > 0 ? pythonCpu / h[3] : 0;
    }
    half[key] = {entries, {ours, oursCpu, python, pythonCpu}};
}
BENCHMARK(BM_FullReversal)
    ->ArgsProduct({{100000, 200000}, {0, 1}, {0, 1}})
    ->ArgNames({"entries", "short", "shared"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
