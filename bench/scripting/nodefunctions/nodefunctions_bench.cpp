// zGetAttributeAsStringByName of every one of the 100,000 fixture entries (both shapes) called by
// a script through the generated package in a user's run, beside the same loop in C++, in one
// run. Prints both times and their ratio (goal: at most 5).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

// Sums the lengths of one attribute's text over a flat list of entry pointers, first in a Lua
// script and then in C++. Both loops walk the same vector, which the script sees as the global
// "entries", and both leave a byte total, so the counters can show whether the two sides read the
// same text. Lua and the script runs are set up once per benchmark call, before the timed work,
// and are taken down in the reverse direction after it.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ValueByNameFromAScriptBesideCpp(benchmark::State& state)
{
    // The argument named "short" picks the shape: 0 builds Rich entries, 1 builds Short ones.
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zLuaInit();
    {
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    double script = 0, native = 0;
    size_t scriptChars = 0, nativeChars = 0;
    for (auto _ : state) {
        zcDocument doc;
        zBuildFixtureDictionary(doc, kEntries, 11, shape);
        zApp()->AppSetDoc(&doc);
        std::vector<zcEntry*> entries;
        for (int s = 0; s < doc.GetNumSections(); ++s)
            for (int i = 0; i < doc.GetSection(static_cast<unsigned>(s))->GetNumEntries(); ++i)
                entries.push_back(doc.GetSection(static_cast<unsigned>(s))->GetEntry(i));
        {
            zcLuaLock lock;
            // The global is given the address of a local vector, so it is set to nil below, before
            // that vector goes out of scope.
            zLuaPushObject(g_pLua, &entries, "vector<zcEntry*>");
            lua_setglobal(g_pLua, "entries");
        }
        zsScriptRun run;
        run.sName = L"bench";
        run.bInteractive = false;
        // Holds the script's return value on success and the error message on failure, so rc must
        // be checked before it is read as a number.
        std::wstring result;
        auto start = std::chrono::steady_clock::now();
        const int rc = zRunScriptText(run,
                                      L"function main() local n = 0 for i = 0, entries:size() - 1 do "
                                      L"n = n + #zGetAttributeAsStringByName(entries[i], 'LemmaSign') end "
                                      L"return tostring(n) end",
                                      result);
        script = Seconds(start);
        if (rc != zLUA_OK)
            std::fprintf(stderr, "script failed: %ls\n", result.c_str());
        // Error text would make std::stoull throw, so a failed run counts as 0 characters.
        scriptChars = static_cast<size_t>(std::stoull(rc == zLUA_OK ? result : L"0"));

        start = std::chrono::steady_clock::now();
        nativeChars = 0;
        for (zcEntry* e : entries) {
            // The conversion is part of the timed loop. A value holding a single é is one wide
            // character but two UTF-8 bytes, so counting wide characters would make the totals
            // differ.
            const std::wstring value = zGetAttributeAsStringByName(e, L"LemmaSign");
            nativeChars += zToUTF8(value).size();  // Lua's # counts the UTF-8 bytes
        }
        native = Seconds(start);
        // Manual time reports the script's loop alone; building the fixture and the C++ loop stay
        // out of it.
        state.SetIterationTime(script);
        {
            zcLuaLock lock;
            lua_pushnil(g_pLua);
            lua_setglobal(g_pLua, "entries");
        }
        zApp()->AppDeleteDoc();
    }
    state.counters["same_values"] = scriptChars == nativeChars ? 1 : 0;
    state.counters["script_ms"] = script * 1e3;
    state.counters["native_ms"] = native * 1e3;
    state.counters["ratio"] = native > 0 ? script / native : 0;  // goal: at most 5
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zLuaDone();
}

BENCHMARK(BM_ValueByNameFromAScriptBesideCpp)
    ->ArgName("short")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
