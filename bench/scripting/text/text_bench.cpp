// 10^6 calls of zMakeLower and of zRegContains over the word list from Lua, beside the same
// calls of the core's functions in a C++ loop, in one run. Prints the seconds of each side and
// their ratio (goal: at most 3).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "quendle/lua/luastate.h"
#include "quendle/text/scriptforms.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

constexpr int kCalls = 1000000;
// This text is pasted between single quotes into a Lua chunk, so it must hold no single quote,
// backslash or line break.
const char* const kPattern = "[aeiou]n|λ|😀";

std::vector<std::string> Words()
{
    std::vector<std::string> words;
    std::ifstream in(ZD_TEXT_WORDS);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            words.push_back(line);
    return words;
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The Lua loop calling `call` (a Lua expression of w) kCalls times over the words.
double LuaSeconds(const std::vector<std::string>& words, const std::string& call)
{
    zcLuaLock lock;
    lua_State* L = g_pLua;
    lua_newtable(L);
    for (size_t i = 0; i < words.size(); ++i) {
        lua_pushlstring(L, words[i].data(), words[i].size());
        // lua_rawseti pops the string, which leaves the table on top for the next round. Lua
        // arrays start at 1, so words[0] becomes WORDS[1].
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "WORDS");
    // The words and their count are locals, so the loop looks up no global for them. The bounds
    // are inclusive: 0 to 999999 makes kCalls calls. With 3 words, i = 0, 1, 2, 3 reads entries 1,
    // 2, 3, 1, the same cycle as the C++ loops.
    const std::string chunk = "local words, n = WORDS, #WORDS local sink for i = 0, " + std::to_string(kCalls - 1) +
                              " do local w = words[i % n + 1] sink = " + call + " end return sink";
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK)
        return -1;
    // The clock starts after the chunk is compiled, so only its run is timed.
    const auto start = std::chrono::steady_clock::now();
    const int rc = lua_pcall(L, 0, 1, 0);
    const double s = Seconds(start);
    // Drops the one result, or the error message when the call failed.
    lua_settop(L, 0);
    return rc == LUA_OK ? s : -1;
}

// A Lua run that failed arrives as -1 and shows as a negative lua_s. The ratio is 0 when there is
// no C++ time to divide by.
void Report(benchmark::State& state, double lua, double cpp)
{
    state.counters["lua_s"] = lua;
    state.counters["cpp_s"] = cpp;
    state.counters["ratio_to_cpp"] = cpp > 0 ? lua / cpp : 0;
    state.counters["goal"] = 3;
}

// Holds the Lua state for one benchmark. The lock taken in the constructor ends with it, so
// LuaSeconds takes its own.
class LuaState
{
public:
    LuaState()
    {
        zLuaInit();
        zcLuaLock lock;
        zLuaRuntimeOpen(g_pLua);
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    ~LuaState() { zLuaDone(); }
};

void BM_MakeLowerFromLuaBesideCpp(benchmark::State& state)
{
    LuaState lua;
    const std::vector<std::string> words = Words();
    // Converted before any clock starts, so the C++ side is timed without the conversion from
    // UTF-8.
    std::vector<std::wstring> wide;
    for (const std::string& w : words)
        wide.push_back(zFromUTF8(w));
    double luaSeconds = 0, cppSeconds = 0;
    for (auto _ : state) {
        luaSeconds = LuaSeconds(words, "zMakeLower(w)");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            std::wstring lower = zStrToLower(wide[i % wide.size()]);
            // Keeps the compiler from dropping a call whose result is otherwise unused.
            benchmark::DoNotOptimize(lower);
        }
        cppSeconds = Seconds(start);
        // Only the Lua time counts as the iteration's time; the C++ time is shown through the
        // counters.
        state.SetIterationTime(luaSeconds);
    }
    Report(state, luaSeconds, cppSeconds);
}

void BM_RegContainsFromLuaBesideCpp(benchmark::State& state)
{
    LuaState lua;
    const std::vector<std::string> words = Words();
    std::vector<std::wstring> wide;
    for (const std::string& w : words)
        wide.push_back(zFromUTF8(w));
    const std::wstring pattern = zFromUTF8(kPattern);
    double luaSeconds = 0, cppSeconds = 0;
    for (auto _ : state) {
        luaSeconds = LuaSeconds(words, std::string("zRegContains(w, '") + kPattern + "')");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            bool found = zRegContainsOrThrow(wide[i % wide.size()], pattern);
            benchmark::DoNotOptimize(found);
        }
        cppSeconds = Seconds(start);
        state.SetIterationTime(luaSeconds);
    }
    Report(state, luaSeconds, cppSeconds);
}

// One iteration already holds the million calls of each side. UseManualTime makes the library take
// the time given to SetIterationTime.
BENCHMARK(BM_MakeLowerFromLuaBesideCpp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegContainsFromLuaBesideCpp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
