// One attribute of each of the 100,000 fixture entries (both shapes) changed by a script through
// the edit gate and the run sequence (a user's run: every entry announced once at its end), beside
// the same change made entry by entry with zEditAttributeText, in one run. Prints both times and
// their ratio (goal: at most 3).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "editor/entry/attributeedits.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "tests/scripting/core/gatepackage.h"

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptThroughTheGateBesideTheGuardedWrite(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zOpenGatePackage(g_pLua);
    }
    zInstallScriptRuns();
    double script = 0, native = 0;
    long long announced = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, shape);
        zApp()->AppSetDoc(&doc);
        std::vector<zcEntry*> entries;
        for (int s = 0; s < doc.GetNumSections(); ++s)
            for (int i = 0; i < doc.GetSection(static_cast<unsigned>(s))->GetNumEntries(); ++i)
                entries.push_back(doc.GetSection(static_cast<unsigned>(s))->GetEntry(i));

        const long long before = zGetScriptGateCounts().nEntriesAnnounced;
        zsScriptRun run;
        run.sName = L"bench";
        run.bInteractive = false;
        std::wstring error;
        auto start = std::chrono::steady_clock::now();
        const int rc = zRunScriptText(
            run, L"function main() for i = 0, EntryCount() - 1 do Entry(i):SetAttr(2, '/scripted/') end end", error);
        script = Seconds(start);
        if (rc != zLUA_OK)
            std::fprintf(stderr, "script failed: %ls\n", error.c_str());
        announced = zGetScriptGateCounts().nEntriesAnnounced - before;

        start = std::chrono::steady_clock::now();
        for (zcEntry* e : entries)
            zEditAttributeText(e, ATTRID_ENTRY_PRONUNCIATION, L"/native/");
        native = Seconds(start);
        state.SetIterationTime(script);
        zApp()->AppDeleteDoc();
    }
    state.counters["entries_announced"] = static_cast<double>(announced);
    state.counters["script_ms"] = script * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio"] = native > 0 ? script / native : 0;  // goal: at most 3
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_ScriptThroughTheGateBesideTheGuardedWrite)
    ->ArgName("short")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
