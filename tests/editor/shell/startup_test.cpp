#include "editor/shell/keyshortcuts.h"
#include "editor/shell/startupphases.h"

#include <gtest/gtest.h>

#include <thread>

#include "Shared/fonts/uiconfig.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"

namespace {

TEST(StartupPhases, MarksAndTimingsGoToTheLogInOrder)
{
    zcStartupPhases p;
    p.StartPhase();
    zcStartupPhases::Mark("<App:Frame>");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    p.EndPhase("CreateFrame");
    p.EndAll();
    const std::string log = zcLog::GetRecentLines(3);
    const size_t mark = log.find("<App:Frame>\n");
    const size_t phase = log.find("InitTime[CreateFrame]:");
    const size_t all = log.find("InitTime[AppOnInit]:");
    ASSERT_NE(mark, std::string::npos);
    ASSERT_NE(phase, std::string::npos);
    ASSERT_NE(all, std::string::npos);
    EXPECT_LT(mark, phase);
    EXPECT_LT(phase, all);
    EXPECT_EQ(log.find("InitTime[CreateFrame]:0ms"), std::string::npos);  // measured, not zero
    EXPECT_NE(log.find("ms\n", all), std::string::npos);
}

TEST(StartupPhases, WindowPlacementFitsTheWorkArea)
{
    struct Case
    {
        zsWindowPlacement in;
        zsWindowPlacement out;
    };
    const Case cases[] = {
        {{10, 20, 800, 600}, {10, 20, 800, 600}},
        {{5000, 20, 300, 200}, {0, 20, 640, 480}},   // narrow and beyond the screen
        {{-4, -1, 1024, 768}, {0, 0, 1024, 768}},
        {{1280, 1024, 700, 500}, {0, 0, 700, 500}},  // exactly at the edge
        {{1279, 1023, 700, 500}, {1279, 1023, 700, 500}},
    };
    for (const Case& c : cases) {
        const zsWindowPlacement r = zFitWindowPlacement(c.in, 1280, 1024);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{c.out.x, c.out.y, c.out.width, c.out.height}));
    }
}

SKeyboardShortcut Key(int code, const wchar_t* text, bool ctrl, bool alt, bool shift)
{
    SKeyboardShortcut s;
    s.nKeyCode = code;
    s.sText = text;
    s.bCtrl = ctrl;
    s.bAlt = alt;
    s.bShift = shift;
    return s;
}

TEST(LuaShortcuts, FirstMatchingScriptShortcutWins)
{
    const int F9 = 348;
    const std::vector<SKeyboardShortcut> list = {
        Key('E', L"é", true, false, false),
        Key('E', L"$LUA$:return 1", true, false, false),
        Key('E', L"$LUA$:return 2", true, false, false),
        Key(F9, L"$LUA$:", true, false, true),
        Key('A', L"$LUA$:x=1", false, true, false),
        Key('B', L"$lua$:x=1", false, false, false),
    };
    struct Case
    {
        int key;
        bool ctrl, alt, shift;
        std::optional<std::wstring> script;
    };
    const Case cases[] = {
        {'E', true, false, false, L"return 1"},   // the text shortcut before it is passed over
        {F9, true, false, true, L""},             // consumed, runs nothing
        {'A', false, false, false, std::nullopt}, // Alt must be held
        {'A', false, true, true, std::nullopt},   // Shift must not
        {'A', false, true, false, L"x=1"},
        {'B', false, false, false, std::nullopt}, // the prefix is case-sensitive
        {'Z', false, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zFindLuaShortcut(list, c.key, c.ctrl, c.alt, c.shift), c.script) << c.key;
}

TEST(LuaShortcuts, ScriptRunsWithoutDocumentAndLeavesNoCurrentNode)
{
    ASSERT_TRUE(zLuaInit());
    const std::vector<SKeyboardShortcut> list = {Key('R', L"$LUA$:function main() shortcutRan = 42 end", true, false, false)};
    const auto script = zFindLuaShortcut(list, 'R', true, false, false);
    ASSERT_TRUE(script);
    zRunLuaShortcut(*script, nullptr, nullptr);
    std::wstring result;
    ASSERT_EQ(zLuaExecuteScriptFromString(L"function main() return tostring(shortcutRan) end", result, "main", 0), zLUA_OK);
    EXPECT_EQ(result, L"42");
    zLuaDone();
}

}  // namespace
