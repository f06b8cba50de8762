// Deleting a cross-reference type that 50,000 references of the 100,000-entry fixture use (every
// second entry of a section refers to the next with it), beside writing the same document as native XML.
// Counter "xml_ratio": the deletion's time divided by the writer's (expected at most 1: both walk
// the whole document once).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/structure/reftypes.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/xml/nativexml.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// Gives every second entry of each section, up to `count` in all, a reference of type `type`
/// to the entry after it; returns how many references were added.
int AddReferences(zcDocument& doc, int type, int count)
{
    int added = 0;
    zcDictionary* dict = doc.GetDictionary();
    for (int l = 0; l < dict->GetNumLanguages(); ++l) {
        zcLanguage* lang = dict->GetLanguage(l);
        for (int i = 0; i + 1 < lang->GetNumEntries() && added < count; i += 2) {
            auto* refs = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
            lang->GetEntry(i)->AddChildLast(refs);
            refs->AddRefEntry(lang->GetEntry(i + 1)->GetID(), (moID)type);
            ++added;
        }
    }
    return added;
}

void BM_DeleteUsedRefType(benchmark::State& state)
{
    const int entries = (int)state.range(0);
    const int references = (int)state.range(1);
    double deletion = 0, writer = 0;
    size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, entries);
        const int id = zAddRefType(&doc, L"bench", nullptr);
        const int added = AddReferences(doc, id, references);
        if (added != references) {
            state.SkipWithError("the fixture has too few entries for the references");
            return;
        }
        const int index = doc.GetDTD()->GetNumCrossRefTypes() - 1;
        state.ResumeTiming();

        const auto t0 = Clock::now();
        const zsRefTypeDeletion result = zDeleteRefType(&doc, index, nullptr);
        deletion = Seconds(t0);
        changed = result.aChanged.size();
        if (!result.bDeleted) {
            state.SkipWithError("the type was not deleted");
            return;
        }

        state.PauseTiming();
        std::string xml;
        const auto t1 = Clock::now();
        zWriteNativeXML(&doc, xml);
        writer = Seconds(t1);
        benchmark::DoNotOptimize(xml.size());
        state.ResumeTiming();
    }
    state.counters["deletion_ms"] = deletion * 1e3;
    state.counters["xml_writer_ms"] = writer * 1e3;
    state.counters["entries_changed"] = (double)changed;
    state.counters["xml_ratio"] = writer > 0 ? deletion / writer : 0;
}
BENCHMARK(BM_DeleteUsedRefType)->Args({100000, 50000})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
