/*
 * Exercises a list of named C functions that lives outside the Lua state. Names can be added with
 * or without an open state, zLuaBindingsOpen puts the list into a state, and later additions reach
 * that state directly. The list survives zLuaDone, so each test uses names of its own, and the
 * fixture gives each test a new state.
 */
#include "scripting/runtime/luabinding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"

namespace {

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

class LuaBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Closes a state that an earlier test in the process may have left open, so zLuaInit
        // starts afresh.
        zLuaDone();
        ASSERT_TRUE(zLuaInit());
    }
    void TearDown() override
    {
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
    // Each function returns 7, so the sum arrives as the text "14" beside return code 0.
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
    // Names added by earlier tests are still in the list, so only the difference from this first
    // count is meaningful.
    zsLuaBindingTotals base;
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua, &base));
    zAddLuaFunction("zTestCounted", ReturnSeven);
    zAddLuaFunction("zTestCounted", ReturnEight);
    zsLuaBindingTotals totals;
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua, &totals));
    // Two additions under one name raise the count by one, not two.
    EXPECT_EQ(totals.nFunctions, base.nFunctions + 1);
    // Opening again keeps what scripts see.
    EXPECT_EQ(Run(L"return zTestCounted()").second, L"8");
}

TEST_F(LuaBindings, InvalidAdditionsAreIgnored)
{
    ASSERT_TRUE(zLuaBindingsOpen(g_pLua));
    zAddLuaFunction(nullptr, ReturnSeven);
    zAddLuaFunction("", ReturnSeven);
    zAddLuaFunction("zTestNoFunction", nullptr);
    // A global that was never set reads as nil, which tostring turns into "nil".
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

}  // namespace
