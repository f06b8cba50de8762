// Every node below the dictionary of the 100,000-entry fixture (both shapes) visited by a Lua
// script through the generated node bindings, reading one attribute (the ID 1) of each element
// node with GetAttributeSByID, beside the same walk through the core's API in C++, in one run.
// Prints both times, their ratio (goal: at most 5, the script under 10 s) and the Lua heap before
// the walk and after two full collections (goal: back at its level).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>

#include "Shared/testdata/fixture.h"
#include "quendle/text/utf.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kEntries = 100'000;

const char* const kWalk = R"(
if os.getenv("HGC") then collectgarbage(os.getenv("HGC")) end
local nodes, chars = 0, 0
local function walk(n)
    for i = 0, n:GetNumChildren() - 1 do
        local c = n:GetChild(i)
        nodes = nodes + 1
        if c:IsElementNode() then chars = chars + #c:GetAttributeSByID(1) end
        walk(c)
    end
end
walk(root)
return nodes, chars
)";

void Walk(zcNode* n, long long& nodes, long long& chars)
{
    for (int i = 0; i < n->GetNumChildren(); ++i) {
        zcNode* c = n->GetChild(i);
        ++nodes;
        if (c->IsElementNode())
            chars += static_cast<long long>(zToUTF8(std::wstring(c->GetAttributeSByID(1))).size());
        Walk(c, nodes, chars);
    }
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptWalkBesideTheCoreWalk(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    zcDocument doc;
    zBuildFixtureDictionary(doc, kEntries, 1, shape);
    zLuaInit();
    double script = 0, core = 0, before = 0, after = 0;
    long long luaNodes = 0, coreNodes = 0, luaChars = 0, coreChars = 0;
    for (auto _ : state) {
        {
            zcLuaLock lock;
            lua_State* L = g_pLua;
            zLuaRuntimeOpen(L);
            zLuaOpenPackageCore_Zedra(L);
            zLuaPushObject(L, doc.GetDictionary(), "zcNode");
            lua_setglobal(L, "root");
            lua_gc(L, LUA_GCCOLLECT, 0);
            before = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
            const auto start = std::chrono::steady_clock::now();
            if (luaL_loadstring(L, kWalk) != LUA_OK || lua_pcall(L, 0, 2, 0) != LUA_OK) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            script = Seconds(start);
            luaNodes = lua_tointeger(L, -2);
            luaChars = lua_tointeger(L, -1);
            lua_pop(L, 2);
            // The first collection frees the values the walk let go; the second shows that
            // nothing more goes.
            lua_gc(L, LUA_GCCOLLECT, 0);
            lua_gc(L, LUA_GCCOLLECT, 0);
            after = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
        }
        coreNodes = coreChars = 0;
        const auto start = std::chrono::steady_clock::now();
        Walk(doc.GetDictionary(), coreNodes, coreChars);
        core = Seconds(start);
        state.SetIterationTime(script);
    }
    zLuaDone();
    if (luaNodes != coreNodes || luaChars != coreChars)
        state.SkipWithError("the two walks disagree");
    std::printf("%s: %lld nodes; script %.3f s, C++ %.3f s, ratio %.2f (goal 5); Lua heap %.0f KiB before, %.0f KiB "
                "after collectgarbage() twice\n",
                zFixtureShapeName(shape), luaNodes, script, core, core > 0 ? script / core : 0, before, after);
    state.counters["nodes"] = static_cast<double>(luaNodes);
    state.counters["script_s"] = script;
    state.counters["cpp_s"] = core;
    state.counters["ratio_to_cpp"] = core > 0 ? script / core : 0;
    state.counters["heap_before_kib"] = before;
    state.counters["heap_after_kib"] = after;
}

BENCHMARK(BM_ScriptWalkBesideTheCoreWalk)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
