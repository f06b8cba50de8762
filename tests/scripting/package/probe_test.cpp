// The generator's wrappers of functions, methods and constructors, over the toy classes: argument
// checks and their texts, defaults, overload chains reporting from the first variant, in-out
// results, results by value owned by Lua, const results, an index tied to a count, the edit
// gate's hook and the flag for document scripts.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "tests/scripting/runtime/toyclasses.h"

int zLuaOpenPackageCore_Probe(lua_State* L);

namespace {

std::string RunProbe(lua_State* L, const std::string& script)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, script.data(), script.size(), "=probe") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        lua_settop(L, top);
        if (error.rfind("probe:", 0) == 0)
            error = error.substr(error.find(' ') + 1);
        return "error: " + error;
    }
    std::string out = "ok:";
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        out += (i == top + 1 ? " " : ", ");
        out += luaL_tolstring(L, i, nullptr);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return out;
}

TEST(GeneratedWrappers, BehaveAsTheBindingConventionsSay)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(zLuaOpenPackageCore_Probe(L), 1);
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"return ToyBase(4):GetValue(), ToyBase:new_local():GetValue()", "ok: 4, 0"},
        {"local t = ToyBase() t:SetValue(2.9) local a = t:GetValue() t:SetValue(-2.9) return a, t:GetValue()", "ok: 2, -2"},
        {"local t = ToyBase() t:SetValue()", "error: error in function 'SetValue'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"local t = ToyBase() t:SetValue(1, 2)", "error: error in function 'SetValue'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"local t = ToyBase() t.SetValue(1)", "error: error in function 'SetValue'.\n     argument #1 is 'number'; 'ToyBase' expected.\n"},
        {"return ToyBase:new('x')", "error: error in function 'new'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"return ToyDerived():Extra(), ToyDerived():GetValue()", "ok: 100, 0"},
        {"return ToyBase():Same(4294967295)", "ok: 4294967295"},
        // Overloads: the last variant first, down the chain (a number passes the text check); the
        // error names the first.
        {"return Pick(3), Pick('x'), Pick(ToyBase(1)), Pick(ToyBase(1), false)", "ok: string 3, string x, toy 1 true, toy 1 false"},
        {"return Pick({})", "error: error in function 'Pick'.\n     argument #1 is 'table'; 'number' expected.\n"},
        // In-out strings come back after the result.
        {"return Swap('a', 'b')", "ok: true, b, a"},
        {"local o = MakeOther() return tolua.type(o), o.n", "ok: ToyOther, 7"},
        {"local c = ToyConst() return tolua.type(c), c:GetValue()", "ok: const ToyBase, 9"},
        {"ToyConst():SetValue(1)", "error: error in function 'SetValue'.\n     argument #1 is 'const ToyBase'; 'ToyBase' expected.\n"},
        {"local t = ToyBase() t:AddChild() return tolua.type(t:GetChild(0))", "ok: ToyBase"},
        {"local t = ToyBase() t:AddChild() return t:GetChild(1)", "error: index 1 out of range 0..0 in function 'GetChild'"},
        {"local t = ToyBase() t:AddChild():delete()", "error: delete: the object belongs to its document"},
        {"gToyCounter = 5 return gToyCounter", "ok: 5"},
        {"local t = ToyBase() t.sName = '\\u{e9}' t.nValue = 3 return t.sName, t:GetValue()", "ok: \xc3\xa9, 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunProbe(L, c.script), c.expected) << c.script;
    // A tagged change to an object the script did not make waits for the edit gate.
    zLuaPushObject(L, const_cast<ToyBase*>(ToyConst()), "ToyBase");
    lua_setglobal(L, "theirs");
    EXPECT_EQ(RunProbe(L, "theirs:SetValue(1)"), "error: SetValue: not available in this version");
    EXPECT_EQ(ToyConst()->GetValue(), 9);
    lua_close(L);
    g_nToyCounter = 0;
}

bool TrustEverything(zcDocument*)
{
    return true;
}

TEST(GeneratedWrappers, ADeclarationMarkedNotForDocumentScriptsIsRefusedToThem)
{
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        zLuaOpenPackageCore_Probe(g_pLua);
    }
    zSetDocumentTrustCallback(TrustEverything);
    int marker = 0;
    auto* doc = reinterpret_cast<zcDocument*>(&marker);  // only compared by the callback
    std::wstring result;
    EXPECT_NE(zLuaRunDocumentScript(doc, L"return tolua.type(ToyConst())", result, "main", {}), zLUA_OK);
    EXPECT_NE(result.find(L"ToyConst is not available to scripts stored in documents"), std::wstring::npos) << zToUTF8(result);
    EXPECT_EQ(zLuaRunDocumentScript(doc, L"return Pick(2)", result, "main", {}), zLUA_OK) << zToUTF8(result);
    EXPECT_EQ(zLuaExecuteScript(L"return tolua.type(ToyConst())", result, "", {}), zLUA_OK) << zToUTF8(result);
    EXPECT_EQ(result, L"const ToyBase");
    zSetDocumentTrustCallback(nullptr);
    zLuaDone();
}

}  // namespace
