// Copy field and the node sort over a generated dictionary of `entries` entries with Greek and
// Han lemma signs and five senses each (one translation per sense, in falling order so that
// every entry's senses move), each beside the core's native XML export of the same document (one
// full walk over every node) in the same run. Counters: "copy_ms", "sort_ms", "export_ms" and
// "copy_ratio", "sort_ratio" (the tool over the export; "dryrun_ms" is the sort's dry run, the
// part of "sort_ms" before the real run). The target: both ratios at most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "editor/tools/fieldtools.h"
#include "editor/tools/nodesort.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/xml/nativexml.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A lemma sign of Greek letters and one Han character, different for every `i`.
std::wstring Sign(int i)
{
    std::wstring s;
    for (int n = i; s.empty() || n > 0; n /= 24)
        s += static_cast<wchar_t>(0x03B1 + n % 24 + (n % 24 >= 17));  // α..ω without final sigma
    s += static_cast<wchar_t>(0x4E00 + i % 20000);
    return s;
}

struct zsBenchDoc
{
    zcDocument doc;
    explicit zsBenchDoc(int entries)
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->Create(L"Bench", L"Greek", 0, L"English", 0, L"", L"");
        zcLanguage* section = dict->GetLanguage(0);
        for (int i = 0; i < entries; ++i) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(Sign(i).c_str());
            for (int s = 5; s > 0; --s) {
                zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
                zcNode* te = doc.AllocateElementByID(ELEMID_TE);
                te->AddChildLast(doc.AllocateTextNodeWithValue(L"λέξη" + std::to_wstring(s) + L" 字" + Sign(i + s)));
                sense->AddChildLast(te);
                e->AddChildLast(sense);
            }
            section->AddChildLast(e);
        }
        zApp()->AppSetDoc(&doc);
    }
    ~zsBenchDoc() { zApp()->AppSetDoc(nullptr); }
    double ExportSeconds()
    {
        std::string out;
        const auto t0 = Clock::now();
        const bool ok = zWriteNativeXML(&doc, out);
        const double s = Seconds(t0);
        benchmark::DoNotOptimize(out.data());
        return ok && !out.empty() ? s : -1;
    }
};

void BM_CopyFieldBesideExport(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    double ours = 0, walk = -1;
    zsFieldToolRun run;
    for (auto _ : state) {
        state.PauseTiming();
        zsBenchDoc b(entries);
        zsCopyFieldJob job;
        job.pElement = b.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        job.pAttribute = job.pElement->FindAttributeByName(L"Etymology");
        job.aQueries = {L"Sense/TE"};
        job.sRegexExtract = L"(\\w)\\w*\\s+(\\w)";
        const std::vector<zcEntry*> list = zFieldToolWorkList(&b.doc, nullptr, false);
        state.ResumeTiming();

        const auto t0 = Clock::now();
        run = zCopyFieldOverEntries(&b.doc, list, job, nullptr);
        ours = Seconds(t0);

        state.PauseTiming();
        walk = b.ExportSeconds();
        state.ResumeTiming();
    }
    if (walk <= 0) {
        state.SkipWithError("the export failed");
        return;
    }
    if (run.nChangedEntries != entries) {
        state.SkipWithError("copy field did not fill every entry");
        return;
    }
    state.counters["copy_ms"] = ours * 1e3;
    state.counters["export_ms"] = walk * 1e3;
    state.counters["copy_ratio"] = ours / walk;
}

void BM_NodeSortBesideExport(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    double ours = 0, dry = 0, walk = -1;
    size_t changed = 0;
    bool sorted = false;
    for (auto _ : state) {
        state.PauseTiming();
        zsBenchDoc b(entries);
        zsNodeSortSettings s;
        s.sElement = L"Sense";
        s.sAttribute.clear();
        s.sQuery = L"TE";
        s.bCurrentSectionOnly = false;
        state.ResumeTiming();

        const auto t0 = Clock::now();
        zcNodeSortRun sort(&b.doc, s, nullptr);
        const std::vector<zcEntry*> list = sort.DryRun();
        dry = Seconds(t0);
        changed = static_cast<size_t>(sort.Apply(list).nChanged);
        ours = Seconds(t0);

        state.PauseTiming();
        zcEntry* first = b.doc.GetDictionary()->GetLanguage(0)->GetEntry(0);
        sorted = zQuery(first->GetChild(0), L"TE").rfind(L"λέξη1", 0) == 0;
        walk = b.ExportSeconds();
        state.ResumeTiming();
    }
    if (walk <= 0) {
        state.SkipWithError("the export failed");
        return;
    }
    if (changed != static_cast<size_t>(entries) || !sorted) {
        state.SkipWithError("the sort did not re-order every entry");
        return;
    }
    state.counters["sort_ms"] = ours * 1e3;
    state.counters["dryrun_ms"] = dry * 1e3;
    state.counters["export_ms"] = walk * 1e3;
    state.counters["sort_ratio"] = ours / walk;
}

BENCHMARK(BM_CopyFieldBesideExport)->Arg(100000)->ArgNames({"entries"})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NodeSortBesideExport)->Arg(100000)->ArgNames({"entries"})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
