// Attribute edits on the entry element of the generated fixture dictionary (100,000 entries, one
// node of it each): adding an attribute, moving it up past its neighbour and changing its type
// from text to integer, each beside writing the same document as native XML (counter
// "writer_ratio": the edit's time divided by the writer's; the target is at most 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/structure/dtdattributes.h"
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

enum class Edit { Add, Swap, Retype };

void Run(benchmark::State& state, Edit which)
{
    double edit = 0, writer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, static_cast<int>(state.range(0)));
        zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        zcAttribute* attr = which == Edit::Add ? nullptr : zDTDAddAttribute(&doc, entry, L"bench");
        if (attr) {
            zcDictionary* dict = doc.GetDictionary();
            for (int l = 0; l < dict->GetNumLanguages(); ++l)
                for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i)
                    dict->GetLanguage(l)->GetEntry(i)->SetAttributeS(attr, std::to_wstring(i).c_str());
        }
        writer += WriterSeconds(doc);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = false;
        switch (which) {
        case Edit::Add:
            ok = zDTDAddAttribute(&doc, entry, L"bench") != nullptr;
            break;
        case Edit::Swap:
            ok = zDTDMoveAttribute(&doc, entry, attr->GetAttributeIndex(), true) >= 0;
            break;
        case Edit::Retype:
            ok = zDTDChangeAttributeType(&doc, entry, attr, ATTR_NDATA, 0);
            break;
        }
        edit += Seconds(t0);
        if (!ok)
            state.SkipWithError("the edit was refused");
    }
    if (writer > 0)
        state.counters["writer_ratio"] = edit / writer;
    state.counters["writer_ms"] = writer * 1000;
}

void BM_AddAttributeEverywhere(benchmark::State& state)
{
    Run(state, Edit::Add);
}
void BM_SwapAttributesEverywhere(benchmark::State& state)
{
    Run(state, Edit::Swap);
}
void BM_RetypeAttributeEverywhere(benchmark::State& state)
{
    Run(state, Edit::Retype);
}
BENCHMARK(BM_AddAttributeEverywhere)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SwapAttributesEverywhere)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RetypeAttributeEverywhere)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
