// One attribute of each of the 100,000 fixture entries changed by a batch script through the edit
// gate, once without and once with a Lua handler on Evt_EntryChanged (each changed entry is
// announced once at the end of the run, so the handler runs once per entry), beside the same
// change made entry by entry with zEditAttributeText, in one run. Prints the times, the handler's
// calls and the ratios (goal: with the handler at most 2 times without it).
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
#include "quendle/runtime/coreevents.h"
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

/// Runs the batch script on a fresh fixture document; its time.
double Batch(zeFixtureShape shape, const wchar_t* value)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, kEntries, 11, shape);
    zApp()->AppSetDoc(&doc);
    zsScriptRun run;
    run.sName = L"bench";
    run.bInteractive = false;
    std::wstring error;
    const auto start = std::chrono::steady_clock::now();
    const int rc = zRunScriptText(run, std::wstring(L"function main() for i = 0, EntryCount() - 1 do Entry(i):SetAttr(2, '") +
                                           value + L"') end end",
                                  error);
    const double seconds = Seconds(start);
    if (rc != zLUA_OK)
        std::fprintf(stderr, "script failed: %ls\n", error.c_str());
    zApp()->AppDeleteDoc();
    return seconds;
}

long long HandlerCalls()
{
    zcLuaLock lock;
    lua_getglobal(g_pLua, "calls");
    const long long n = lua_tointeger(g_pLua, -1);
    lua_pop(g_pLua, 1);
    return n;
}

void BM_BatchScriptWithAndWithoutAnEntryChangeHandler(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zInitEventGroups();
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zOpenGatePackage(g_pLua);
        luaL_dostring(g_pLua, "calls = 0 function onChange(name, a, b) if b then calls = calls + 1 end end");
    }
    zInstallScriptRuns();
    int owner = 0;
    double without = 0, with = 0, native = 0;
    long long calls = 0;
    for (auto _ : state) {
        without = Batch(shape, L"/plain/");
        Evt_EntryChanged.AddLuaHandler(&owner, L"onChange");
        with = Batch(shape, L"/handled/");
        calls = HandlerCalls();
        Evt_EntryChanged.RemoveLuaHandler(&owner);

        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, shape);
        zApp()->AppSetDoc(&doc);
        std::vector<zcEntry*> entries;
        for (int s = 0; s < doc.GetNumSections(); ++s)
            for (int i = 0; i < doc.GetSection(static_cast<unsigned>(s))->GetNumEntries(); ++i)
                entries.push_back(doc.GetSection(static_cast<unsigned>(s))->GetEntry(i));
        const auto start = std::chrono::steady_clock::now();
        for (zcEntry* e : entries)
            zEditAttributeText(e, ATTRID_ENTRY_PRONUNCIATION, L"/native/");
        native = Seconds(start);
        zApp()->AppDeleteDoc();
        state.SetIterationTime(with);
    }
    state.counters["handler_calls"] = static_cast<double>(calls);
    state.counters["without_ms"] = without * 1e3;
    state.counters["with_ms"] = with * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio_handler"] = without > 0 ? with / without : 0;  // goal: at most 2
    state.counters["ratio_native"] = native > 0 ? with / native : 0;
    zSetScriptRunSequence(nullptr);
    zSetEventLuaCaller(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_BatchScriptWithAndWithoutAnEntryChangeHandler)
    ->ArgName("short")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
