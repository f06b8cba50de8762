// The smart-style report over the 100,000-entry fixture (rich shape) with one trusted modifier on
// the sense style (counter "report_ms"), beside the core's HTML export of the same document with
// the same modifier (counter "export_ms"), in one run. Counter "ratio": the report over the export,
// goal at most 2; "rows" the report's rows. Printed, never asserted.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>

#include "Shared/testdata/fixture.h"
#include "editor/tools/smartstyles.h"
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

// Times two passes over one fixture document: an HTML export into memory, then the collection of
// its smart styles. The benchmark first starts the Lua state, opens its runtime and package under
// a lock, and installs the script runs and a trust callback, so that all of this stands before a
// Lua modifier is set on the sense style. The document is then built, made the application's
// current one, exported and reported on, in that order. At the end the callbacks are cleared
// before Lua is shut down.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends every section through one exporter into a memory stream and returns the size of the text,
// which gives the caller a result to hand to DoNotOptimize. When Init fails it returns 0 and no
// section is exported.
size_t ExportHTML(zcDocument& doc)
{
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    zcExportFormatted exporter;
    zcMemoryOutStream out;
    zcHTMLGenerator generator;
    generator.SetDoc(&doc);
    if (!exporter.Init(out, options, &generator))
        return 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        exporter.Export(doc.GetSection(static_cast<unsigned>(s)), nullptr);
    // Done comes after the last section and before the size is read, so anything it still writes
    // is counted.
    exporter.Done();
    return out.GetString().size();
}

// Answers yes for any document without looking at it, so the generated fixture needs no trust
// decision of its own.
bool TrustAll(zcDocument*)
{
    return true;
}

void BM_SmartStyleReportBesideTheHTMLExport(benchmark::State& state)
{
    zLuaInit();
    {
        // Held for this block alone: the lock covers the two calls on g_pLua and is released
        // before the script runs are installed.
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetDocumentTrustCallback(&TrustAll);
    double report = 0, exported = 0, rows = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, static_cast<int>(state.range(0)), 11, zeFixtureShape::Rich);
        // A fixture without style sets gets one here, because the default styles go into the
        // current set and the sense style is then looked up in it.
        if (doc.GetNumStyleSets() == 0)
            doc.AddStyleSet(new zcStyles(L"Default"));
        zCreateDefaultStyles(&doc, doc.GetCurrentStyles());
        zApp()->AppSetDoc(&doc);
        doc.GetCurrentStyles()
            ->FindElementStyle(doc.GetDTD()->GetElementByID(ELEMID_SENSE))
            ->SetLuaModifier(L"if gCurrentNode:GetNumChildren() > 2 then gCurrentStyle:SetBetween('; ') end");

        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ExportHTML(doc));
        exported = Seconds(start);

        start = std::chrono::steady_clock::now();
        rows = static_cast<double>(zCollectDocumentSmartStyles(&doc).rows.size());
        report = Seconds(start);
        // Under UseManualTime this value is the benchmark's reported time, so building the
        // document and exporting it stay out of that figure.
        state.SetIterationTime(report);
        zApp()->AppDeleteDoc();
    }
    state.counters["report_ms"] = report * 1e3;
    state.counters["export_ms"] = exported * 1e3;
    state.counters["rows"] = rows;
    state.counters["ratio"] = exported > 0 ? report / exported : 0;  // goal: at most 2
    std::printf("smart-style report: %.0f ms (%.0f rows), HTML export %.0f ms, ratio %.2f (goal at most 2)\n", report * 1e3, rows,
                exported * 1e3, exported > 0 ? report / exported : 0);
    zSetDocumentTrustCallback(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_SmartStyleReportBesideTheHTMLExport)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
