#include "scripting/runtime/luabinding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"

namespace {

int s_nFrame = 0;
void* FrameOrNull()
{
    return s_nFrame ? &s_nFrame : nullptr;
}

int ReturnSeven(lua_State* L)
{
    lua_pushinteger(L, 7);
    return 1;
}

int ReturnEight(lua_State* L)
{
    lua_pushinteger(L, 8);
    return 1;
}

// A frame method that reports whether its first argument is the frame object and echoes its
// second.
int SelfAndArgument(lua_State* L)
{
    lua_getglobal(L, "zGetFrame");
    lua_call(L, 0, 1);
    const bool self = lua_rawequal(L, 1, -1);
    lua_pop(L, 1);
    lua_pushboolean(L, self);
    lua_pushvalue(L, 2);
    return 2;
}

class LuaBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zLuaDone();
        ASSERT_TRUE(zLuaInit());
        s_nFrame = 0;
        zSetLuaFrameProvider(FrameOrNull);
    }
    void TearDown() override
    {
        zSetLuaFrameProvider(nullptr);
        zLuaDone();
    }

    static std::pair<int, std::wstring> Run(const std::wstring& script)
    {
        std::wstring result;
        const int rc = zLuaExecuteScriptFromString(script, result, "main");
        return {rc, result};
    }
};

TEST_F(LuaBindings, FunctionsAddedBeforeAndAfterRegistrationAreCallable)
{
    zAddLuaFunction("zTestBefore", ReturnSeven);
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    zAddLuaFunction("zTestAfter", ReturnSeven);
    EXPECT_EQ(Run(L"return zTestBefore() + zTestAfter()"), std::make_pair(0, std::wstring(L"14")));
}

TEST_F(LuaBindings, AddingANameAgainReplacesItsFunction)
{
    zAddLuaFunction("zTestReplaced", ReturnSeven);
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    zAddLuaFunction("zTestReplaced", ReturnEight);
    EXPECT_EQ(Run(L"return zTestReplaced()").second, L"8");
    // A new state gets the latest function too.
    zLuaDone();
    ASSERT_TRUE(zLuaInit());
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    EXPECT_EQ(Run(L"return zTestReplaced()").second, L"8");
}

TEST_F(LuaBindings, OpeningCountsEachNameOnce)
{
    zsLuaBindingTotals base;
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua, &base));
    zAddLuaFunction("zTestCounted", ReturnSeven);
    zAddLuaFunction("zTestCounted", ReturnEight);
    zAddLuaFrameMethod("TestCounted", SelfAndArgument);
    zAddLuaFrameMethod("TestCounted", SelfAndArgument);
    zsLuaBindingTotals totals;
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua, &totals));
    EXPECT_EQ(totals.nFunctions, base.nFunctions + 1);
    EXPECT_EQ(totals.nFrameMethods, base.nFrameMethods + 1);
    // Opening again keeps what scripts see.
    EXPECT_EQ(Run(L"return zTestCounted()").second, L"8");
}

TEST_F(LuaBindings, InvalidAdditionsAreIgnored)
{
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    zAddLuaFunction(nullptr, ReturnSeven);
    zAddLuaFunction("", ReturnSeven);
    zAddLuaFunction("zTestNoFunction", nullptr);
    zAddLuaFrameMethod("NoFunction", nullptr);
    EXPECT_EQ(Run(L"return tostring(zTestNoFunction)").second, L"nil");
}

TEST_F(LuaBindings, RegistrationWithoutAStateFails)
{
    zLuaDone();
    EXPECT_FALSE(zLuaBindingsOpen(g_pLua));
    zAddLuaFunction("zTestNoState", ReturnSeven);  // kept for the next state, no crash
    ASSERT_TRUE(zLuaInit());
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    EXPECT_EQ(Run(L"return zTestNoState()").second, L"7");
}

TEST_F(LuaBindings, FrameObjectExistsOnlyWhileTheFrameDoes)
{
    zAddLuaFrameMethod("TestSelf", SelfAndArgument);
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    EXPECT_EQ(Run(L"return tostring(zGetFrame())").second, L"nil");

    s_nFrame = 1;
    EXPECT_EQ(zGetLuaFrame(), &s_nFrame);
    EXPECT_EQ(Run(L"local a, b = zGetFrame():TestSelf('x') return tostring(a) .. b"),
              std::make_pair(0, std::wstring(L"truex")));
    EXPECT_EQ(Run(L"return tostring(zGetFrame() == zGetFrame())").second, L"true");
    EXPECT_EQ(Run(L"return tostring(zGetFrame().Unknown)").second, L"nil");

    // A script that kept the object gets an error, not a call on a frame that is gone.
    ASSERT_EQ(Run(L"kept = zGetFrame()").first, 0);
    s_nFrame = 0;
    const auto [rc, error] = Run(L"kept:TestSelf('x')");
    EXPECT_EQ(rc, zLUA_ERROR_RUNTIME);
    EXPECT_NE(error.find(L"there is no main window"), std::wstring::npos) << std::string(error.begin(), error.end());
}

TEST_F(LuaBindings, FrameMethodsAddedAfterRegistrationAreCallable)
{
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    zAddLuaFrameMethod("TestLate", SelfAndArgument);
    s_nFrame = 1;
    EXPECT_EQ(Run(L"local a = zGetFrame():TestLate(1) return tostring(a)").second, L"true");
}

TEST_F(LuaBindings, ScriptsCannotReplaceTheFrameMetatable)
{
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    s_nFrame = 1;
    const auto [rc, error] = Run(L"setmetatable(zGetFrame(), {})");
    EXPECT_EQ(rc, zLUA_ERROR_RUNTIME);
}

}  // namespace
