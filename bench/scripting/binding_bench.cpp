// A million calls of a bound method taking a number and a text (its checks, conversions and the
// call), beside the same calls of a plain Lua function and of a bare C function that only
// converts the text as the wrapper does, in one run. Prints nanoseconds per call of each and the
// wrapper's cost beyond the conversion.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <string>

#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "tests/scripting/runtime/toypackage.h"

namespace {

int ConvertOnly(lua_State* L)
{
    (void)lua_tonumber(L, 2);
    benchmark::DoNotOptimize(moFromUTF8LUA(lua_tostring(L, 3)));
    return 0;
}

double RunSeconds(lua_State* L, const char* script)
{
    const auto start = std::chrono::steady_clock::now();
    if (luaL_dostring(L, script) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BoundMethodBesidePlainLua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    zLuaRuntimeOpen(L);
    zOpenToyPackage(L);
    lua_register(L, "ConvertOnly", ConvertOnly);
    constexpr double kCalls = 1e6;
    double bound = 0, plain = 0, convert = 0;
    for (auto _ : state) {
        bound = RunSeconds(L, "local t = ToyBase:new_local() for i = 1, 1000000 do t:Take(i, 'Wörterbuch') end");
        plain = RunSeconds(L, "local t = {} function t:Take(n, s) self.n = n end for i = 1, 1000000 do t:Take(i, 'Wörterbuch') end");
        convert = RunSeconds(L, "local t = {Take = ConvertOnly} for i = 1, 1000000 do t:Take(i, 'Wörterbuch') end");
        state.SetIterationTime(bound);
    }
    state.counters["bound_ns_per_call"] = bound / kCalls * 1e9;
    state.counters["plain_lua_ns_per_call"] = plain / kCalls * 1e9;
    state.counters["conversion_only_ns_per_call"] = convert / kCalls * 1e9;
    state.counters["ratio_to_plain_lua"] = plain > 0 ? bound / plain : 0;
    state.counters["beyond_conversion_ns"] = (bound - convert) / kCalls * 1e9;  // goal: under 1000
    lua_close(L);
}

BENCHMARK(BM_BoundMethodBesidePlainLua)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
