// The section window's GetLemmaListEntry called 100,000 times from a script (a user's run through
// the program's run sequence) over the entry list of the dictionary named on the command line,
// beside the same loop in C++ and beside the script engine's own floor (the same loop calling a
// bare C function registered by hand that reads the row and returns it as a full userdata, as a
// binding must, without any check, identity or lifetime); each timed ZD_LISTBENCH_ROUNDS times
// (default 7). Prints "LIST-MS: <Lua median> <C++ median> <rows> <Lua first round> <floor median>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/common/median.h"
#include "Shared/editing/scriptruns.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/lua/luastate.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace
{
using namespace zdgui;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 100000;

// The floor: GetLemmaListEntry(row) of the section window in its upvalue, as a new userdata
// holding the entry's address (nil outside the rows).
int BareLemmaListEntry(lua_State* L)
{
    const auto* s = static_cast<const CSection*>(lua_touserdata(L, lua_upvalueindex(1)));
    zcEntry* entry = s->GetLemmaListEntry(static_cast<int>(lua_tointeger(L, 1)));
    if (!entry) {
        lua_pushnil(L);
        return 1;
    }
    *static_cast<zcEntry**>(lua_newuserdatauv(L, sizeof(zcEntry*), 0)) = entry;
    return 1;
}

using zdbench::Median;

class CListBenchApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        auto* s = frame ? dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()) : nullptr;
        if (!Check(s && g_pDoc && s->GetNumLemmaListEntries() > 0, "the dictionary is open in a section window"))
            return;
        const char* env = std::getenv("ZD_LISTBENCH_ROUNDS");
        const int rounds = env ? std::max(1, std::atoi(env)) : 7;
        const int rows = s->GetNumLemmaListEntries();
        const std::wstring script = L"function main()\n"
                                    L"  local s = zFrameWindow():GetSelectedSectionWindow()\n"
                                    L"  local n, found = s:GetNumLemmaListEntries(), 0\n"
                                    L"  for i = 0, " + std::to_wstring(kCalls - 1) + L" do\n"
                                    L"    if s:GetLemmaListEntry(i % n) then found = found + 1 end\n"
                                    L"  end\n"
                                    L"  return tostring(found)\n"
                                    L"end";
        {
            zcLuaLock lock;
            lua_pushlightuserdata(g_pLua, s);
            lua_pushcclosure(g_pLua, BareLemmaListEntry, 1);
            lua_setglobal(g_pLua, "zBenchBareLemmaListEntry");
        }
        const std::wstring floorScript = L"function main()\n"
                                         L"  local n, found = zFrameWindow():GetSelectedSectionWindow():GetNumLemmaListEntries(), 0\n"
                                         L"  local get = zBenchBareLemmaListEntry\n"
                                         L"  for i = 0, " + std::to_wstring(kCalls - 1) + L" do\n"
                                         L"    if get(i % n) then found = found + 1 end\n"
                                         L"  end\n"
                                         L"  return tostring(found)\n"
                                         L"end";
        std::vector<double> lua, cpp, floor;
        for (int r = 0; r < rounds; ++r) {
            zsScriptRun run;
            run.sName = L"list bench";
            run.bInteractive = false;
            std::wstring result;
            const Clock::time_point t0 = Clock::now();
            const int rc = zRunScriptText(run, script, result);
            lua.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!Check(rc == zLUA_OK && result == std::to_wstring(kCalls), "the script read every row"))
                return;
            const Clock::time_point t1 = Clock::now();
            int found = 0;
            for (int i = 0; i < kCalls; ++i)
                if (s->GetLemmaListEntry(i % rows))
                    ++found;
            cpp.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
            if (!Check(found == kCalls, "the C++ loop read every row"))
                return;
            zsScriptRun bare;
            bare.sName = L"list bench floor";
            bare.bInteractive = false;
            const Clock::time_point t2 = Clock::now();
            const int frc = zRunScriptText(bare, floorScript, result);
            floor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
            if (!Check(frc == zLUA_OK && result == std::to_wstring(kCalls), "the bare function read every row"))
                return;
        }
        // The first round also makes the value of every row it reaches; later ones find those
        // values still alive only as long as the collector has not freed them.
        std::printf("LIST-MS: %.3f %.3f %d %.3f %.3f\n", Median(lua), Median(cpp), rows, lua.front(), Median(floor));
        std::fflush(stdout);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CListBenchApp)
