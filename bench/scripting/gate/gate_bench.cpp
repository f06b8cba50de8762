// One attribute of each of the 100,000 fixture entries (both shapes) changed by a script through
// the edit gate and the run sequence (a user's run: every entry announced once at its end), beside
// the same change made entry by entry with zEditAttributeText, in one run. The script reaches the
// entries and the attribute either through the program's generated bindings ("generated": the
// sections' GetEntry, SetAttributeSByID) or through the gate tests' small package (Entry(i),
// SetAttr: the gate's cost with the least binding around it). Prints both times and
// their ratio (goal: at most 3); beside the wall times, the thread's CPU times and their ratio
// (steadier on a loaded machine, where a phase waits for a core).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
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

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ScriptThroughTheGateBesideTheGuardedWrite(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zOpenGatePackage(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    double script = 0, native = 0, scriptCpu = 0, nativeCpu = 0;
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
        {
            zcLuaLock lock;
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
        }
        const wchar_t* text =
            state.range(1)
                ? L"function main() for s = 0, doc:GetNumSections() - 1 do local sec = doc:GetSection(s) "
                  L"for i = 0, sec:GetNumEntries() - 1 do sec:GetEntry(i):SetAttributeSByID(2, '/scripted/') end end "
                  L"end"
                : L"function main() for i = 0, EntryCount() - 1 do Entry(i):SetAttr(2, '/scripted/') end end";
        auto start = std::chrono::steady_clock::now();
        double cpu = ThreadCpuSeconds();
        const int rc = zRunScriptText(run, text, error);
        script = Seconds(start);
        scriptCpu = ThreadCpuSeconds() - cpu;
        if (rc != zLUA_OK)
            std::fprintf(stderr, "script failed: %ls\n", error.c_str());
        announced = zGetScriptGateCounts().nEntriesAnnounced - before;

        start = std::chrono::steady_clock::now();
        cpu = ThreadCpuSeconds();
        for (zcEntry* e : entries)
            zEditAttributeText(e, ATTRID_ENTRY_PRONUNCIATION, L"/native/");
        native = Seconds(start);
        nativeCpu = ThreadCpuSeconds() - cpu;
        state.SetIterationTime(script);
        zApp()->AppDeleteDoc();
    }
    state.counters["entries_announced"] = static_cast<double>(announced);
    state.counters["script_ms"] = script * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio"] = native > 0 ? script / native : 0;  // goal: at most 3
    state.counters["script_cpu_ms"] = scriptCpu * 1e3;
    state.counters["native_cpu_ms"] = nativeCpu * 1e3;
    state.counters["cpu_ratio"] = nativeCpu > 0 ? scriptCpu / nativeCpu : 0;
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_ScriptThroughTheGateBesideTheGuardedWrite)
    ->ArgNames({"short", "generated"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
