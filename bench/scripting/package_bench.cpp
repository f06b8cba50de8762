// Opening the generated package (its window-free part, every class, variable and constant)
// into a fresh state, beside luaL_openlibs into another, in one run. Prints milliseconds of each
// (the median of 25 openings) and their ratio; the limit is 10 ms for the whole package.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

template <class F>
double MedianMs(F open)
{
    std::vector<double> ms;
    for (int i = 0; i < 25; ++i) {
        lua_State* L = luaL_newstate();
        const auto start = std::chrono::steady_clock::now();
        open(L);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        lua_close(L);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_PackageOpenBesideStandardLibraries(benchmark::State& state)
{
    double package = 0, libs = 0;
    for (auto _ : state) {
        package = MedianMs([](lua_State* L) { zLuaOpenPackageCore_Zedra(L); });
        libs = MedianMs([](lua_State* L) { luaL_openlibs(L); });
        state.SetIterationTime(package / 1000);
    }
    state.counters["package_open_ms"] = package;
    state.counters["openlibs_ms"] = libs;
    state.counters["ratio_to_openlibs"] = libs > 0 ? package / libs : 0;
    state.counters["limit_ms"] = 10;
}

BENCHMARK(BM_PackageOpenBesideStandardLibraries)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
