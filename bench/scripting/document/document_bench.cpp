// GetLemmaSign and GetHomNum of each of the 100,000 fixture entries (both shapes), read by a
// script through the generated bindings (the dictionary node, its sections, GetEntry), beside the
// same loop in C++ (the lemma sign taken as UTF-8, as the script gets it), in one run. Prints both
// times and their ratio (goal: at most 5).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Adds up the lemma length and homonym number of every entry twice, once in a Lua script and once
// in C++, and compares the times. The script finds the document in the global "doc" and leaves its
// sum in the global "total", which is read back afterwards; if the two sums differ, the benchmark
// ends with an error. The Lua state and its packages are set up once before the loop and closed
// after it. Direct use of the shared state happens under a lock, which is released before the
// script is run.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LemmaSignsAndHomonymNumbersBesideTheCppLoop(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    double script = 0, native = 0;
    long long scriptSum = 0, nativeSum = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, shape);
        zApp()->AppSetDoc(&doc);
        {
            zcLuaLock lock;
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
        }
        zsScriptRun run;
        run.sName = L"bench";
        run.bInteractive = false;
        std::wstring out;
        // The script's time spans the whole call, so compiling the text is included along with the
        // loop.
        auto start = std::chrono::steady_clock::now();
        // In Lua # counts bytes, so "café" with homonym number 2 adds 5 + 2 = 7. `total` is not
        // declared local, which is what makes it readable after the run.
        const int rc = zRunScriptText(run,
                                      L"function main() local d = doc:GetDictionary() local sum = 0 "
                                      L"for i = 0, d:GetNumLanguages() - 1 do local s = d:GetLanguage(i) "
                                      L"for j = 0, s:GetNumEntries() - 1 do local e = s:GetEntry(j) "
                                      L"sum = sum + #e:GetLemmaSign() + e:GetHomNum() end end "
                                      L"total = sum end",
                                      out);
        script = Seconds(start);
        if (rc != zLUA_OK)
            std::fprintf(stderr, "script failed: %ls\n", out.c_str());
        {
            zcLuaLock lock;
            lua_getglobal(g_pLua, "total");
            // If the script did not get as far as setting the global, nil reads as 0 and the
            // comparison of the sums fails.
            scriptSum = lua_tointeger(g_pLua, -1);
            lua_pop(g_pLua, 1);
        }

        start = std::chrono::steady_clock::now();
        // Reset in each iteration because the loop adds to it, while the script's sum is simply
        // overwritten.
        nativeSum = 0;
        zcDictionary* d = doc.GetDictionary();
        for (int i = 0; i < d->GetNumLanguages(); ++i) {
            zcLanguage* s = d->GetLanguage(i);
            for (int j = 0; j < s->GetNumEntries(); ++j) {
                const zcEntry* e = s->GetEntry(j);
                // Converted to UTF-8 for every entry, so that the sum counts bytes as the script
                // does and the C++ side pays for the conversion too.
                nativeSum += static_cast<long long>(zToUTF8(e->GetLemmaSignL()).size()) + e->GetHomNum();
            }
        }
        native = Seconds(start);
        benchmark::DoNotOptimize(nativeSum);
        // Only the script's time is reported as the benchmark's own; building the fixture and the
        // C++ loop stay out of it. The C++ time appears only in the counters.
        state.SetIterationTime(script);
        zApp()->AppDeleteDoc();
    }
    if (scriptSum != nativeSum)
        state.SkipWithError("the script and the C++ loop read different values");
    state.counters["entries"] = kEntries;
    state.counters["script_ms"] = script * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio"] = native > 0 ? script / native : 0;  // goal: at most 5
    // Both hooks are cleared while the Lua state still exists, before it is shut down.
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

// Argument 0 runs the rich fixture and 1 the short one. With one iteration per row, the counters
// describe a single pass over a single document.
BENCHMARK(BM_LemmaSignsAndHomonymNumbersBesideTheCppLoop)
    ->ArgName("short")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
