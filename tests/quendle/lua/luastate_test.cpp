// The Lua state: running scripts and reporting their errors, serialised use from several threads,
// and document scripts that run only when trusted, inside a restricted environment with limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <lua.hpp>

#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"

namespace {

// Each test gets a freshly started Lua state. The trust callback, the object pusher and the limits
// are set by free functions that name no state, so TearDown puts them back and no test runs under
// another's settings.
class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(zLuaInit()); }
    void TearDown() override
    {
        EXPECT_EQ(zcLua::GetStackSize(), 0);  // nothing left behind on the stack
        zSetDocumentTrustCallback(nullptr);
        zSetLuaObjectPusher(nullptr);
        // A default-constructed zsLuaLimits replaces whatever a test set, such as the tight limits
        // of the limit test.
        zSetDocumentScriptLimits(zsLuaLimits{});
        zLuaDone();
    }
    // Runs a script with no arguments and returns its result, or the error message when expectedRc
    // is an error. The code is checked here, so callers compare only the text. The failure output
    // narrows each wide character by itself, so text outside ASCII is garbled there but not in the
    // returned string.
    std::wstring Run(const std::wstring& script, int expectedRc = zLUA_OK)
    {
        std::wstring result;
        EXPECT_EQ(zLuaExecuteScriptFromString(script, result), expectedRc)
            << std::string(result.begin(), result.end());
        return result;
    }
};

TEST_F(LuaTest, RunsScriptsAndGivesTheFirstResultAsText)
{
    struct Case
    {
        const wchar_t* script;
        const char* fn;
        std::vector<zsLuaArg> args;
        const wchar_t* expected;
    };
    // The rows share one state, so their order tests something too. "return nil" runs after
    // several scripts that defined a main, and must give the empty string instead of the 1.5 of
    // the row before: an entry function left by an earlier script is not called. With no pusher
    // set, both typed objects arrive as nil, even the one with a non-null pointer. A null function
    // name runs just the chunk.
    const Case cases[] = {
        {L"return 1 + 2", "main", {}, L"3"},  // no main: the chunk's result
        {L"function main() return 'hi' end", "main", {}, L"hi"},
        {L"function main(a, b) return a .. '|' .. b end", "main",
         {zsLuaArg::String(L"x"), zsLuaArg::String(L"\u00FC\U0001F600")}, L"x|\u00FC\U0001F600"},
        {L"function main() end", "main", {}, L""},
        {L"function main() return true end", "main", {}, L"true"},
        {L"function main() return 'a', 'b' end", "main", {}, L"a"},
        {L"function main() return 1.5 end", "main", {}, L"1.5"},
        {L"return nil", "main", {}, L""},
        {L"x = 5 return x", nullptr, {}, L"5"},
        {L"function OnReverse(d, e) return type(d) .. type(e) end", "OnReverse",
         {zsLuaArg::Object("zcDocument", this), zsLuaArg::Object("zcEntry", nullptr)}, L"nilnil"},
        {L"function main(s) return #s end", "main", {zsLuaArg::String(L"\u00E9")}, L"2"},  // UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script, c.script + wcslen(c.script)));
        std::wstring result;
        EXPECT_EQ(zLuaExecuteScript(c.script, result, c.fn, c.args), zLUA_OK);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(LuaTest, ReportsErrorsWithTheirMessages)
{
    struct Case
    {
        const wchar_t* script;
        int rc;
        const wchar_t* fragment;
    };
    const Case cases[] = {
        {L"return 1 +", zLUA_ERROR_SYNTAX, L"main:1:"},
        {L"\n\nreturn )", zLUA_ERROR_SYNTAX, L"main:3: unexpected symbol near ')'"},
        {L"function main() error('boom') end", zLUA_ERROR_RUNTIME, L"boom"},
        {L"function main() local t; return t.x end", zLUA_ERROR_RUNTIME, L"attempt to index"},
        {L"\x1bLua\x54", zLUA_ERROR_SYNTAX, L"binary chunk"},  // precompiled chunks are refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script, c.script + wcslen(c.script)));
        const std::wstring message = Run(c.script, c.rc);
        EXPECT_NE(message.find(c.fragment), std::wstring::npos)
            << std::string(message.begin(), message.end());
    }
    // After five failures in a row the same state must still run a script and return its own
    // result, not an old message or the main of an earlier row.
    EXPECT_EQ(Run(L"return 'still working'"), L"still working");
}

TEST_F(LuaTest, VariadicArgumentsArePairsOfTypeAndValue)
{
    // The count is the number of pairs, not of values: 2 here covers four trailing arguments. The
    // address of entry only stands for an object; without a pusher it becomes nil, hence
    // "text:nil".
    std::wstring result;
    int entry = 0;
    EXPECT_EQ(zLuaExecuteScriptFromString(L"function main(s, e) return s .. type(e) end", result,
                                          "main", 2, "string", L"text:", "zcEntry", &entry),
              zLUA_OK);
    EXPECT_EQ(result, L"text:nil");
    // A negative count and a null type name are both refused with the argument error. The cast
    // gives the null the pointer type that a type name has.
    EXPECT_EQ(zLuaExecuteScriptFromString(L"return 1", result, "main", -1), zLUA_ERROR_ARGUMENT);
    EXPECT_EQ(zLuaExecuteScriptFromString(L"return 1", result, "main", 1,
                                          static_cast<const char*>(nullptr), nullptr),
              zLUA_ERROR_ARGUMENT);
}

// A pusher leaves exactly one value on the stack and returns true, or pushes nothing and returns
// false, in which case the script sees nil. After each push the table sits at index -2, and
// lua_setfield pops the value again, so only the table remains at the end.
bool PushAsTable(lua_State* L, const char* type, void* object)
{
    if (std::string(type) == "Unknown")
        return false;
    lua_newtable(L);
    lua_pushstring(L, type);
    lua_setfield(L, -2, "type");
    lua_pushlightuserdata(L, object);
    lua_setfield(L, -2, "ptr");
    return true;
}

TEST_F(LuaTest, TypedObjectsGoThroughTheProgramsPusher)
{
    zSetLuaObjectPusher(PushAsTable);
    int node = 0;
    std::wstring result;
    // Both arguments carry the same pointer, so the type name alone decides: "zcNode" becomes a
    // table, "Unknown" is turned down and reads as nil.
    EXPECT_EQ(zLuaExecuteScript(L"function main(n, u) return n.type .. ':' .. type(u) end", result,
                                "main",
                                {zsLuaArg::Object("zcNode", &node), zsLuaArg::Object("Unknown", &node)}),
              zLUA_OK);
    EXPECT_EQ(result, L"zcNode:nil");
}

TEST_F(LuaTest, UserScriptsShareTheGlobalState)
{
    // The first run finds counter nil and stores 0 + 1; the second finds 1 and returns 2, which
    // works only if globals outlive a run. User scripts also keep the full libraries, unlike the
    // document scripts tested below.
    EXPECT_EQ(Run(L"counter = (counter or 0) + 1 return counter"), L"1");
    EXPECT_EQ(Run(L"counter = (counter or 0) + 1 return counter"), L"2");
    EXPECT_EQ(Run(L"return type(io) .. type(os.execute)"), L"tablefunction");
}

TEST_F(LuaTest, RunsScriptFiles)
{
    // The process id keeps test programs that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zdlua-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the script is loaded. The "#!" line is not Lua and has to be skipped by the
    // loader.
    std::ofstream(dir / "ok.lua") << "#!/usr/bin/env lua\nfunction main() return 'from file' end\n";
    std::ofstream(dir / "bad.lua") << "-- comment\nreturn (\n";
    std::wstring result;
    EXPECT_EQ(zLuaExecuteScriptFromFile((dir / "ok.lua").wstring(), result), zLUA_OK);
    EXPECT_EQ(result, L"from file");
    EXPECT_EQ(zLuaExecuteScriptFromFile((dir / "bad.lua").wstring(), result), zLUA_ERROR_SYNTAX);
    EXPECT_NE(result.find(L"bad.lua:3:"), std::wstring::npos) << std::string(result.begin(), result.end());
    EXPECT_EQ(zLuaExecuteScriptFromFile((dir / "none.lua").wstring(), result), zLUA_ERROR_FILE);
    std::filesystem::remove_all(dir);
}

TEST_F(LuaTest, TwoThreadsShareTheStateSafely)
{
    const std::wstring add = L"n = (n or 0) + 1 return n";
    // Each thread makes 500 increments, each a read and a write of n within one script run. If two
    // runs could interleave, an update would be lost and the total would fall short of 2 * 500 =
    // 1000. The second script checks that a thread gets back its own result: "11" for thread 1,
    // "22" for thread 2.
    auto worker = [&](int id) {
        for (int i = 0; i < 500; ++i) {
            std::wstring r;
            if (zLuaExecuteScriptFromString(add, r) != zLUA_OK)
                ADD_FAILURE() << "thread " << id;
            if (zLuaExecuteScript(L"function main(s) return s .. s end", r, "main",
                                  {zsLuaArg::String(std::to_wstring(id))}) != zLUA_OK ||
                r != std::to_wstring(id) + std::to_wstring(id))
                ADD_FAILURE() << "thread " << id;
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    // Both threads must have finished before n is read, or the total would still be growing.
    a.join();
    b.join();
    EXPECT_EQ(Run(L"return n"), L"1000");
}

int Again(lua_State* L)
{
    // Runs the outer script's text again from inside it, with another entry function.
    std::wstring r;
    // This text must stay identical to the one in the test below, since running the same text
    // while it is already running is the case under test. The entry function is leaf because main
    // would call again() once more and never end.
    zLuaExecuteScriptFromString(
        L"function leaf() return 'leaf' end\n"
        L"function main() local r = again(); return r .. ':' .. tostring(leaf ~= nil) end",
        r, "leaf");
    lua_pushstring(L, std::string(r.begin(), r.end()).c_str());
    return 1;
}

TEST_F(LuaTest, AScriptMayRunAnotherOneFromABoundFunction)
{
    {
        // The lock covers direct use of g_pLua and lives in its own block, so it is released
        // before the script runs.
        zcLuaLock lock;
        lua_register(g_pLua, "again", Again);
    }
    // The nested run happens on the thread that is already running the outer script, so it must
    // not block on that thread's own hold of the state. Afterwards the outer script must still see
    // its own leaf: "leaf" comes from the inner run, "true" from the check after it.
    EXPECT_EQ(Run(L"function leaf() return 'leaf' end\n"
                  L"function main() local r = again(); return r .. ':' .. tostring(leaf ~= nil) end"),
              L"leaf:true");
}

// Hands the running flag to the script as a boolean, read at the only moment it should be true:
// inside a function that a script called.
int Probe(lua_State* L)
{
    lua_pushboolean(L, zLuaScriptRunning());
    return 1;
}

// Commands a script calls can tell that no person chose them, also when the script failed before.
TEST_F(LuaTest, ABoundFunctionKnowsAScriptIsRunningAndNothingElseDoes)
{
    {
        zcLuaLock lock;
        lua_register(g_pLua, "probe", Probe);
    }
    // Registering a function under the lock does not count as running a script.
    EXPECT_FALSE(zLuaScriptRunning());
    EXPECT_EQ(Run(L"function main() return tostring(probe()) end"), L"true");
    EXPECT_FALSE(zLuaScriptRunning());
    std::wstring error;
    EXPECT_NE(zLuaExecuteScriptFromString(L"function main() error('stop') end", error, "main", 0), zLUA_OK);
    EXPECT_FALSE(zLuaScriptRunning()) << "a failed script still ends its run";
}

bool ThrowingPusher(lua_State* L, const char*, void*)
{
    // luaL_error does not return, so the next line is never reached and only satisfies the
    // signature.
    luaL_error(L, "pusher failed");
    return true;
}

TEST_F(LuaTest, HostileValuesAndMetatablesCannotBreakTheState)
{
    struct Case
    {
        const wchar_t* script;
        int rc;
    };
    // The rows depend on their order. The third one makes each failed lookup in _G raise an error,
    // and that stays in force for the rows after it. "return 'after'" defines no main, so looking
    // for one must not let the __index error end the run.
    const Case cases[] = {
        // A result whose conversion to text fails.
        {L"return setmetatable({}, {__tostring = function() error('no text') end})",
         zLUA_ERROR_RUNTIME},
        // An error object that is not a string.
        {L"error(setmetatable({}, {__tostring = function() error('worse') end}))",
         zLUA_ERROR_RUNTIME},
        // Globals whose lookups fail from now on.
        {L"setmetatable(_G, {__index = function() error('no globals') end})", zLUA_OK},
        {L"return 'after'", zLUA_OK},
        {L"function main() return 'main still found' end", zLUA_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script, c.script + wcslen(c.script)));
        Run(c.script, c.rc);
    }
    EXPECT_EQ(Run(L"function main() return 'ok' end"), L"ok");

    // An error raised by the pusher must cost only the argument: the object turns into nil and the
    // script still runs to its end.
    zSetLuaObjectPusher(ThrowingPusher);
    int obj = 0;
    std::wstring result;
    EXPECT_EQ(zLuaExecuteScript(L"function main(o) return type(o) end", result, "main",
                                {zsLuaArg::Object("zcNode", &obj)}),
              zLUA_OK);
    EXPECT_EQ(result, L"nil");
}

TEST_F(LuaTest, FunctionsAScriptDefinedKeepWorkingLater)
{
    // Event handlers and sort functions are defined by one script and called by later ones.
    Run(L"function handler(x) return 'h' .. x .. type(io) end");
    // A later chunk calls the function, so it must survive the end of the run that defined it and
    // still reach the full globals: 'h' .. '1' .. 'table'.
    EXPECT_EQ(Run(L"return handler('1')"), L"h1table");
    Run(L"function handler(x) return 'h' .. x .. type(io) end");  // the same text again
    EXPECT_EQ(Run(L"return handler('2')"), L"h2table");
}

// A plain TEST, so no fixture starts a state. Each call has to notice that by itself: running
// gives its own error code, the stack counts as empty, and collecting garbage does nothing.
TEST(LuaNoState, RunsNothingWithoutAState)
{
    std::wstring result;
    EXPECT_EQ(zLuaExecuteScriptFromString(L"return 1", result), zLUA_ERROR_NOSTATE);
    EXPECT_EQ(zcLua::GetStackSize(), 0);
    zcLua::CollectGarbage();
}

// ---- document scripts -------------------------------------------------------------------------

zcDocument* const kTrusted = reinterpret_cast<zcDocument*>(0x1000);
// Made-up addresses that serve only as identities for TrustOne to compare. No document exists
// behind them, so running a document script must not read through the pointer.
zcDocument* const kStranger = reinterpret_cast<zcDocument*>(0x2000);
bool TrustOne(zcDocument* doc) { return doc == kTrusted; }

TEST_F(LuaTest, DocumentScriptsRunOnlyForTrustedDocuments)
{
    std::wstring result;
    // With no callback set, no document is trusted.
    EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted, L"ran = true", result), zLUA_ERROR_NOTTRUSTED);
    EXPECT_EQ(result, L"not trusted");
    zSetDocumentTrustCallback(TrustOne);
    // With a callback set its answer decides for each document, so the stranger is still refused.
    EXPECT_EQ(zLuaRunDocumentScriptFromString(kStranger, L"ran = true", result), zLUA_ERROR_NOTTRUSTED);
    EXPECT_EQ(Run(L"return tostring(ran)"), L"nil");

    EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted, L"function main(s) return 'doc:' .. s end",
                                              result, "main", 1, "string", L"x"),
              zLUA_OK);
    EXPECT_EQ(result, L"doc:x");
}

TEST_F(LuaTest, DocumentScriptsSeeARestrictedEnvironment)
{
    zSetDocumentTrustCallback(TrustOne);
    // These two globals belong to the user scripts. Below, leftover must not be visible to a
    // document script, as a function made by a user script would hand it the full io.
    Run(L"shell = {} leftover = function() return io end");
    {
        zcLuaLock lock;
        // zLuaSetSandboxGlobal takes the value from the top of the stack, which is why the check
        // in TearDown still finds it empty.
        for (const char* name : {"shell", "appglobal"}) {
            lua_newtable(g_pLua);
            zLuaSetSandboxGlobal(g_pLua, name);
        }
    }
    // The name was offered to document scripts just above, so this shows that denying wins. The
    // other name, appglobal, stays visible and proves that offering works.
    zLuaAddSandboxDeniedGlobal("shell");
    struct Case
    {
        const wchar_t* expr;
        const wchar_t* expected;
    };
    // Each row is the expression and the type a document script sees. The metatable of strings is
    // shared by all strings in a Lua state, and its __index leads to the string table, so it must
    // read as nil. Tables of the script's own may still get metatables.
    const Case cases[] = {
        {L"io", L"nil"},          {L"os.execute", L"nil"},  {L"os.remove", L"nil"},
        {L"os.getenv", L"nil"},   {L"require", L"nil"},     {L"package", L"nil"},
        {L"debug", L"nil"},       {L"dofile", L"nil"},      {L"loadfile", L"nil"},
        {L"load", L"nil"},        {L"collectgarbage", L"nil"}, {L"shell", L"nil"},
        {L"os.time", L"function"}, {L"os.date", L"function"}, {L"string.format", L"function"},
        {L"table.concat", L"function"}, {L"math.floor", L"function"}, {L"pcall", L"function"},
        {L"appglobal", L"table"}, {L"leftover", L"nil"}, {L"getmetatable('')", L"nil"},
        {L"setmetatable({}, {__index = {}})", L"table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expr, c.expr + wcslen(c.expr)));
        std::wstring result;
        EXPECT_EQ(zLuaRunDocumentScript(kTrusted, std::wstring(L"return type(") + c.expr + L")",
                                        result, "main", {}),
                  zLUA_OK)
            << std::string(result.begin(), result.end());
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(LuaTest, DocumentScriptsCannotChangeTheFullEnvironment)
{
    zSetDocumentTrustCallback(TrustOne);
    std::wstring result;
    EXPECT_EQ(zLuaRunDocumentScriptFromString(
                  kTrusted, L"leaked = 1 string.upper = nil table.insert = nil _G.x = 2", result),
              zLUA_OK);
    // Writes through plain names and through _G both stay in the restricted environment, and the
    // library tables changed there are not the ones user scripts use.
    EXPECT_EQ(Run(L"return tostring(leaked) .. tostring(x) .. type(string.upper) .. type(table.insert)"),
              L"nilnilfunctionfunction");
    // A finalizer would run later, outside the script's limits.
    EXPECT_EQ(zLuaRunDocumentScriptFromString(
                  kTrusted, L"setmetatable({}, {__gc = function() while true do end end})", result),
              zLUA_ERROR_RUNTIME);
    EXPECT_NE(result.find(L"__gc"), std::wstring::npos);
    // Had the finalizer been attached, this collection would run its endless loop and the test
    // would hang.
    zcLua::CollectGarbage();
    // A binary chunk is refused here too.
    EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted, L"\x1bLua", result), zLUA_ERROR_SYNTAX);
}

int RunFull(lua_State* L)
{
    // A binding that runs the calling document script's own text as a user script.
    std::wstring r;
    // Same text as the document script below, with leaf as the entry so that runfull is not
    // entered again. This run gets the full environment while the outer one is still active.
    zLuaExecuteScriptFromString(L"function leaf() return 1 end\n"
                                L"function main() runfull() return type(io) end",
                                r, "leaf");
    return 0;
}

TEST_F(LuaTest, DocumentScriptsKeepTheirEnvironmentWhenTheSameTextRunsAsUserScript)
{
    zSetDocumentTrustCallback(TrustOne);
    {
        zcLuaLock lock;
        lua_pushcfunction(g_pLua, RunFull);
        zLuaSetSandboxGlobal(g_pLua, "runfull");
    }
    std::wstring result;
    EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted,
                                              L"function leaf() return 1 end\n"
                                              L"function main() runfull() return type(io) end",
                                              result),
              zLUA_OK)
        << std::string(result.begin(), result.end());
    // io is looked up after the nested user run has returned, so "nil" shows that the outer run
    // kept its restricted environment.
    EXPECT_EQ(result, L"nil");
    // Its state persists between its own runs, apart from the user scripts' globals.
    for (const wchar_t* expected : {L"1", L"2"}) {
        // The same text runs twice: count goes from nil to 1, then to 2.
        EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted, L"count = (count or 0) + 1 return count",
                                                  result),
                  zLUA_OK);
        EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(Run(L"return tostring(count)"), L"nil");
}

TEST_F(LuaTest, DocumentScriptsStopAtTheirLimits)
{
    zSetDocumentTrustCallback(TrustOne);
    zsLuaLimits limits;
    limits.nMaxInstructions = 200'000;
    limits.nMaxMemoryBytes = 1u << 20;
    zSetDocumentScriptLimits(limits);
    struct Case
    {
        const wchar_t* script;
        int rc;
    };
    // In the second row pcall catches the error of the inner loop and the outer loop goes on, so
    // the limit must end the run even so. The table row must hit memory first: with 16-byte slots
    // 1 MiB holds 65,536 of them, reached after about 131,000 of the 200,000 instructions at two
    // per element. The string row is a single library call, which only the memory limit can stop.
    const Case cases[] = {
        {L"while true do end", zLUA_ERROR_LIMIT},
        {L"while true do pcall(function() while true do end end) end", zLUA_ERROR_LIMIT},
        {L"local t = {} for i = 1, 1e7 do t[i] = i end", zLUA_ERROR_MEMORY},
        {L"return string.rep('x', 1e8)", zLUA_ERROR_MEMORY},
        {L"local s = 0 for i = 1, 1000 do s = s + i end return s", zLUA_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script, c.script + wcslen(c.script)));
        std::wstring result;
        EXPECT_EQ(zLuaRunDocumentScriptFromString(kTrusted, c.script, result), c.rc)
            << std::string(result.begin(), result.end());
    }
    // The limits apply to document scripts only.
    EXPECT_EQ(Run(L"local s = 0 for i = 1, 2e6 do s = s + 1 end return #string.rep('x', 8e6) + s"),
              L"10000000");
}

// Needs no Lua state. It reads the values the globals have at program start, so it holds only
// while no earlier test leaves one of them set.
TEST(LuaGlobals, StartEmpty)
{
    EXPECT_EQ(gCurrentNode, nullptr);
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentSortSection, nullptr);
    EXPECT_EQ(gCurrentStyle, nullptr);
    EXPECT_EQ(gCurrentGroupItemIndex, 0u);
}

}  // namespace
