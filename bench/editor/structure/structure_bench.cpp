// Structure edits that rewrite every entry of the generated fixture dictionary (100,000 entries):
// removing an element type that occurs once in every entry, and moving a permitted child of the
// entry element with "Move in document", each beside writing the same document as native XML
// (counter "writer_ratio": the edit's time divided by the writer's; the target is at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/structure/childrelations.h"
#include "editor/structure/dtdelements.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/xml/nativexml.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double WriterSeconds(zcDocument& doc)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::string xml;
    zWriteNativeXML(&doc, xml);
    benchmark::DoNotOptimize(xml.size());
    return Seconds(t0);
}

/// Every entry gets one X node (a permitted child of the entry element) after its own children.
zcElement* AddXEverywhere(zcDocument& doc)
{
    zcElement* x = zDTDAddElement(&doc, L"X");
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    entry->AddChildElement(x, CHILD_ZEROORMORE, 0);
    zcDictionary* dict = doc.GetDictionary();
    for (int l = 0; l < dict->GetNumLanguages(); ++l)
        for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i)
            dict->GetLanguage(l)->GetEntry(i)->AddChildLast(doc.AllocateElement(x));
    return x;
}

void BM_RemoveElementEverywhere(benchmark::State& state)
{
    double edit = 0, writer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, static_cast<int>(state.range(0)));
        zcElement* x = AddXEverywhere(doc);
        writer += WriterSeconds(doc);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const zsElementRemoval removal = zDTDRemoveElement(&doc, x, nullptr);
        edit += Seconds(t0);
        state.counters["occurrences"] = removal.nOccurrences;
    }
    if (writer > 0)
        state.counters["writer_ratio"] = edit / writer;
    state.counters["writer_ms"] = writer * 1000;
}
BENCHMARK(BM_RemoveElementEverywhere)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MoveChildInDocument(benchmark::State& state)
{
    double edit = 0, writer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, static_cast<int>(state.range(0)));
        AddXEverywhere(doc);
        zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        writer += WriterSeconds(doc);
        state.ResumeTiming();
        // X, last of the entry's children, moves up one place: every entry is reordered.
        const auto t0 = std::chrono::steady_clock::now();
        const zsChildMove move =
            zMoveChildRelation(&doc, entry, static_cast<int>(entry->GetNumChildren()) - 1, true, true, nullptr);
        edit += Seconds(t0);
        state.counters["entries_reordered"] = static_cast<double>(move.aChanged.size());
    }
    if (writer > 0)
        state.counters["writer_ratio"] = edit / writer;
    state.counters["writer_ms"] = writer * 1000;
}
BENCHMARK(BM_MoveChildInDocument)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
