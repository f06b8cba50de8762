// The HTML export of the 100,000-entry fixture (both shapes) with one trusted smart-style modifier
// on the sense style, beside the same export without it, in one run. Prints both times and their
// ratio (goal: at most 2).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

#include "Shared/testdata/fixture.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/stream.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Exports one fixture document to memory twice, setting a Lua modifier on the sense style between
// the two exports. The document is the same for both, so the modifier is the only thing changed
// between the timings, and the plain export has to come first because the modifier is not taken
// off again. The trust callback is installed before any export and removed before Lua is shut
// down.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every section through the HTML generator; the bytes written.
size_t ExportHTML(zcDocument& doc)
{
    // Both exports use the same options, so these cannot account for a difference in time or size.
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    zcExportFormatted exporter;
    zcMemoryOutStream out;
    zcHTMLGenerator generator;
    generator.SetDoc(&doc);
    // A failed Init gives 0 bytes, which then shows up in the byte counters.
    if (!exporter.Init(out, options, &generator))
        return 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        exporter.Export(doc.GetSection(static_cast<unsigned>(s)), nullptr);
    // The exporter is finished before the stream's size is read, so whatever Done writes is
    // counted too.
    exporter.Done();
    return out.GetString().size();
}

// Answers true for whatever document it is asked about, without looking at it.
bool TrustAll(zcDocument*)
{
    return true;
}

void BM_ExportWithASmartStyleBesideWithout(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetDocumentTrustCallback(&TrustAll);
    double plain = 0, smart = 0;
    size_t plainBytes = 0, smartBytes = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, shape);
        // GetCurrentStyles is dereferenced below, so a document that comes without a style set
        // gets one first.
        if (doc.GetNumStyleSets() == 0)
            doc.AddStyleSet(new zcStyles(L"Default"));
        zCreateDefaultStyles(&doc, doc.GetCurrentStyles());
        zApp()->AppSetDoc(&doc);
        // Looked up after the default styles are created, because the sense element must have a
        // style by now: the pointer is dereferenced below.
        zcStyleElement* sense = doc.GetCurrentStyles()->FindElementStyle(doc.GetDTD()->GetElementByID(ELEMID_SENSE));

        auto start = std::chrono::steady_clock::now();
        plainBytes = ExportHTML(doc);
        plain = Seconds(start);

        // Set between the two timed spans, so the call itself is in neither. Any cost of running
        // the modifier falls into the second export.
        sense->SetLuaModifier(L"gCurrentStyle:SetBold(1)");
        start = std::chrono::steady_clock::now();
        smartBytes = ExportHTML(doc);
        smart = Seconds(start);
        state.SetIterationTime(smart);
        zApp()->AppDeleteDoc();
    }
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["smart_ms"] = smart * 1e3;
    // A difference between the two byte counts shows that the modifier reached the output.
    state.counters["plain_bytes"] = static_cast<double>(plainBytes);
    state.counters["smart_bytes"] = static_cast<double>(smartBytes);
    // For example, 3.0 s with the modifier and 2.0 s without give 1.5; a plain time of 0 gives 0
    // instead of a division by zero.
    state.counters["ratio"] = plain > 0 ? smart / plain : 0;  // goal: at most 2
    std::printf("smart-style export %s: %.0f ms, plain %.0f ms, ratio %.2f\n", state.range(0) ? "short" : "rich",
                smart * 1e3, plain * 1e3, plain > 0 ? smart / plain : 0);
    zSetDocumentTrustCallback(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_ExportWithASmartStyleBesideWithout)
    ->ArgName("short")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
