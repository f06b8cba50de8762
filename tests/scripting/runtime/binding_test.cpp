// The binding run time over the toy package: argument checks and their texts, conversions,
// overloads, variables, identity, ownership and the lifetime of values whose objects go.
#include "scripting/runtime/binding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "quendle/lua/luastate.h"
#include "quendle/text/utf.h"
#include "tests/scripting/runtime/toypackage.h"

namespace {

// A fresh state with the run time and the toy package.
struct zsToyState
{
    lua_State* L = luaL_newstate();
    zsToyState()
    {
        luaL_openlibs(L);
        zLuaRuntimeOpen(L);
        zOpenToyPackage(L);
    }
    ~zsToyState() { lua_close(L); }

    /// "ok: a, b" with the script's results as tostring gives them, or "error: <text>" with the
    /// chunk's position taken off.
    std::string Run(const std::string& script)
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
};

struct zsCase
{
    const char* script;
    const char* expected;
};

const char* const kArgLine = "\n     argument #";

TEST(BindingChecks, EveryCheckAcceptsAndRefusesAsDocumented)
{
    const std::string deleted = " (the object was deleted)";
    const zsCase cases[] = {
        // self and constness
        {"local t = ToyBase:new_local(5) return t:GetValue()", "ok: 5"},
        {"local t = ToyBase:new_local(5) return t.GetValue(nil)", "error: invalid 'self' in function 'GetValue'"},
        {"local t = ToyBase:new_local(5) return t.GetValue(3)",
         "error: error in function 'GetValue'.\n     argument #1 is 'number'; 'const ToyBase' expected.\n"},
        {"local t = ToyBase:new_local(5) return t:GetValue(1)",
         "error: error in function 'GetValue'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"local t = ToyBase:new_local(5) t:SetValue() return 1",
         "error: error in function 'SetValue'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"local t = ToyBase:new_local(5) t:SetValue(nil) return 1",
         "error: error in function 'SetValue'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"local d = ToyDerived:new_local() d:SetValue(3) return d:GetValue(), d:Extra()", "ok: 3, 103"},
        {"local t = ToyBase:new_local(5) return ToyDerived.Extra(t)",
         "error: error in function 'Extra'.\n     argument #1 is 'ToyBase'; 'const ToyDerived' expected.\n"},
        {"local c = ToyConst() return c:GetValue(), tolua.type(c)", "ok: 9, const ToyBase"},
        {"ToyConst():SetValue(2) return 1",
         "error: error in function 'SetValue'.\n     argument #1 is 'const ToyBase'; 'ToyBase' expected.\n"},
        // A value already known as non-const stays so when reached as const.
        {"local t = ToyBase:new_local(1) local c = tolua.cast(t, 'const ToyBase') c:SetValue(2) return rawequal(c, t), t:GetValue()",
         "ok: true, 2"},
        // numbers
        {"local t = ToyBase:new_local() t:SetValue(2.9) return t:GetValue()", "ok: 2"},
        {"local t = ToyBase:new_local() t:SetValue(-2.9) return t:GetValue()", "ok: -2"},
        {"local t = ToyBase:new_local() t:SetValue('12') return t:GetValue()", "ok: 12"},
        {"local t = ToyBase:new_local() t:SetValue('twelve') return 1",
         "error: error in function 'SetValue'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"local t = ToyBase:new_local() return t:Same(4294967295)", "ok: 4294967295"},
        // integers and numbers alike: held to the range, negative ones wrapping as a C conversion
        {"local t = ToyBase:new_local() t:SetValue(1 << 40) local a = t:GetValue() t:SetValue(-(1 << 40)) "
         "local b = t:GetValue() t:SetValue(math.mininteger) return a, b, t:GetValue()",
         "ok: 2147483647, -2147483648, -2147483648"},
        {"local t = ToyBase:new_local() t:SetValue(2^40) local a = t:GetValue() t:SetValue('-7') return a, t:GetValue()",
         "ok: 2147483647, -7"},
        {"local t = ToyBase:new_local() return t:Same(-1), t:Same(1 << 40), t:Same(-(1 << 40)), t:Same(3.0), t:Same('9')",
         "ok: 4294967295, 4294967295, 2147483648, 3, 9"},
        {"local t = ToyBase:new_local() return t:Same(-1.5), t:Same(2^40), t:Same(math.maxinteger)",
         "ok: 4294967295, 4294967295, 4294967295"},
        {"local t = ToyBase:new_local(7) return math.type(t:GetValue())", "ok: integer"},
        // booleans and optional arguments
        {"return Pick(ToyBase:new_local(4))", "ok: toy 4 true"},
        {"return Pick(ToyBase:new_local(4), nil)", "ok: toy 4 false"},
        {"return Pick(ToyBase:new_local(4), false)", "ok: toy 4 false"},
        // 1 for a boolean: no variant takes it, the first variant reports.
        {"return Pick(ToyBase:new_local(4), 1)",
         "error: error in function 'Pick'.\n     argument #1 is 'ToyBase'; 'number' expected.\n"},
        {"return ToyBase:new_local():GetValue()", "ok: 0"},
        {"return ToyBase:new_local(nil):GetValue()",
         "error: error in function 'new'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        // overloads: the last registered first, each failed one handing over
        {"return Pick(3.5)", "ok: string 3.5"},  // a number passes the text variant's check first
        {"return Pick('x')", "ok: string x"},
        {"return Pick('3')", "ok: string 3"},
        {"return Pick({})", "error: error in function 'Pick'.\n     argument #1 is 'table'; 'number' expected.\n"},
        {"return Pick(nil)", "ok: string "},  // nil passes a text check
        {"return Pick()", "error: error in function 'Pick'.\n     argument #1 is '[no object]'; 'number' expected.\n"},
        // strings: in-out results in parameter order; numbers taken as their text
        {"return Swap('a', 'b')", "ok: true, b, a"},
        {"return Swap(12, 'x')", "ok: true, x, 12"},
        {"return Swap(nil, '')", "ok: false, , "},
        {"return Swap('\xd0\xb4\xd0\xbe\xd0\xbc', 'x')", "ok: true, x, \xd0\xb4\xd0\xbe\xd0\xbc"},
        // class tables
        {"return ToyBase.new(ToyDerived):GetValue()",
         "error: error in function 'new'.\n     argument #1 is 'class ToyDerived'; 'ToyBase' expected.\n"},
        {"local t = ToyBase(9) return t:GetValue(), tolua.type(t)", "ok: 9, ToyBase"},
        {"return tolua.type(ToyBase), tolua.type(nil), tolua.type(), tolua.type(io.stdout), tolua.type(1)",
         "ok: class ToyBase, nil, [no object], [undefined], number"},
        // variables
        {"local t = ToyBase:new_local(1) t.nValue = 8 t.sName = 'n' return t.nValue, t:GetValue(), t.sName", "ok: 8, 8, n"},
        {"local t = ToyBase:new_local(1) t.nValue = 'x' return 1",
         "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"gToyCounter = 3 return gToyCounter + 1, TOY_ANSWER", "ok: 4, 42"},
        {"gToyCounter = {} return 1",
         "error: invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n"},
        {"local t = ToyBase:new_local(1) t.mine = 'peer' return t.mine, t.nValue", "ok: peer, 1"},
        // What a script stores in a value comes before the class's methods, and goes with its peer.
        {"local t = ToyBase:new_local(1) t.GetValue = function() return 'mine' end return t:GetValue()", "ok: mine"},
        {"local t = ToyBase:new_local(1) tolua.setpeer(t, {GetValue = function() return 'set' end}) "
         "local a = t:GetValue() tolua.setpeer(t, nil) return a, t:GetValue()", "ok: set, 1"},
        // indexing and index checks
        {"local t = ToyBase:new_local() t:AddChild() t:AddChild() t[1] = 6 return t[1].nValue, t:GetChild(0).nValue",
         "ok: 6, 0"},
        {"local t = ToyBase:new_local() t:AddChild() return t:GetChild(7)",
         "error: index 7 out of range 0..0 in function 'GetChild'"},
        {"local t = ToyBase:new_local() return t[0]", "error: index 0 out of range (none) in function 'operator[]'"},
        // the run time's own errors
        {"local t = ToyBase:new_local() return t + 1", "error: Attempt to perform operation on an invalid operand"},
        {"local a, b = ToyBase:new_local(), ToyBase:new_local() return a < b",
         "error: Attempt to perform operation on an invalid operand"},
        {"local t = ToyBase:new_local() return t()", "error: Attempt to call a non-callable object."},
        {"return ToyOther()", "error: Attempt to call a non-callable object."},
        {"tolua.setpeer(1, {})", "error: Invalid argument #1 to setpeer: userdata expected."},
        // a core exception becomes a Lua error naming the operation
        {"Fail()", "error: Fail: the core refused"},
    };
    for (const zsCase& c : cases) {
        zsToyState state;
        EXPECT_EQ(state.Run(c.script), c.expected) << c.script;
    }
    (void)kArgLine;
    (void)deleted;
}

// One wrapper that always fails, registered under several names and kinds.
int AlwaysRefuses(lua_State*, zsLuaFailure&)
{
    throw std::runtime_error("refused");
}

int ReadsZero(lua_State* L, zsLuaFailure&)
{
    zLuaPushInteger(L, 0);
    return 1;
}

TEST(BindingRefusals, NameTheFunctionAsRegisteredHoweverTheScriptReachesIt)
{
    const zsCase cases[] = {
        {"zRefuse()", "error: zRefuse: refused"},
        {"return select(2, pcall(zRefuse))", "ok: zRefuse: refused"},
        {"return select(2, pcall(zRefuse, 1, 'two'))", "ok: zRefuse: refused"},
        {"return select(2, xpcall(zRefuse, function(m) return m end))", "ok: zRefuse: refused"},
        {"local f = zRefuse f()", "error: zRefuse: refused"},
        {"local t = {go = zRefuse} t.go()", "error: zRefuse: refused"},
        {"return select(2, coroutine.resume(coroutine.create(zRefuse)))", "ok: zRefuse: refused"},
        {"return select(2, pcall(zRefuseWhole))", "ok: zRefuseWhole: refused"},
        // methods
        {"local t = ToyBase:new_local() t:Refuse()", "error: Refuse: refused"},
        {"local t = ToyBase:new_local() return select(2, pcall(t.Refuse, t))", "ok: Refuse: refused"},
        {"local t = ToyBase:new_local() local m = t.Refuse m(t)", "error: Refuse: refused"},
        {"local d = ToyDerived:new_local() return select(2, pcall(d.Refuse, d))", "ok: Refuse: refused"},
        // constructors, in each form
        {"return select(2, pcall(ToyOther.new, ToyOther))", "ok: new: refused"},
        {"return select(2, pcall(ToyOther.new_local, ToyOther))", "ok: new: refused"},
        {"return select(2, pcall(ToyOther))", "ok: new: refused"},
        // variables and indexing
        {"local o = MakeOther() o.nRefused = 1", "error: nRefused: refused"},
        {"local o = MakeOther() return select(2, pcall(function() o.nRefused = 1 end))", "ok: nRefused: refused"},
        {"return select(2, pcall(function() gRefused = 1 end))", "ok: gRefused: refused"},
        {"local o = MakeOther() return select(2, pcall(function() o[0] = 1 end))", "ok: .seti: refused"},
    };
    for (const zsCase& c : cases) {
        zsToyState state;
        lua_State* L = state.L;
        zLuaAddFunction(L, nullptr, "zRefuse", zLuaEntry<AlwaysRefuses>);
        zLuaAddFunction(L, nullptr, "zRefuseWhole", zLuaEntry<AlwaysRefuses>, zLUA_NOT_IN_DOCUMENT_SCRIPTS);
        zLuaAddFunction(L, "ToyBase", "Refuse", zLuaEntry<AlwaysRefuses>);
        zLuaAddConstructor(L, "ToyOther", zLuaEntry<AlwaysRefuses>);
        zLuaAddVariable(L, "ToyOther", "nRefused", zLuaEntry<ReadsZero>, zLuaEntry<AlwaysRefuses>);
        zLuaAddVariable(L, nullptr, "gRefused", zLuaEntry<ReadsZero>, zLuaEntry<AlwaysRefuses>);
        zLuaAddIndexing(L, "ToyOther", zLuaEntry<ReadsZero>, zLuaEntry<AlwaysRefuses>);
        // (A message caught by pcall keeps the position of the call; only the text is compared.)
        std::string got = state.Run(c.script);
        const size_t at = got.find("probe:");
        if (at != std::string::npos && got.find(": ", at + 6) != std::string::npos)
            got.erase(at, got.find(": ", at + 6) + 2 - at);
        EXPECT_EQ(got, c.expected) << c.script;
    }
}

TEST(BindingValues, OneValuePerObjectRetypedToTheMostDerivedType)
{
    zsToyState s;
    EXPECT_EQ(s.Run("local t = ToyBase:new_local() local a = t:AddChild() return a == t:GetChild(0), a ~= t, "
                    "rawequal(a, t:GetChild(0))"),
              "ok: true, true, true");
    // A derived object reached as its base first, then as itself: one value, the derived type.
    EXPECT_EQ(s.Run("local d = ToyDerived:new_local() local b = tolua.cast(d, 'ToyBase') "
                    "return rawequal(b, d), tolua.type(b), b:Extra()"),
              "ok: true, ToyDerived, 100");
    // Casts reach the real type or a base only.
    EXPECT_EQ(s.Run("local b = ToyBase:new_local() return tolua.cast(b, 'ToyDerived'), tolua.cast(b, 'ToyOther'), "
                    "tolua.cast(b), tolua.cast(nil, 'ToyBase')"),
              "ok: nil, nil, nil, nil");
    EXPECT_EQ(s.Run("local d = ToyDerived:new_local() local b = tolua.cast(d, 'ToyBase') "
                    "return tolua.type(tolua.cast(b, 'ToyDerived'))"),
              "ok: ToyDerived");
    // A table standing for an object through inherit.
    EXPECT_EQ(s.Run("local t = {} tolua.inherit(t, ToyBase:new_local(3)) return ToyBase.GetValue(t)"), "ok: 3");
    EXPECT_EQ(s.Run("local t = ToyBase:new_local() local p = {x = 1} tolua.setpeer(t, p) "
                    "local same = tolua.getpeer(t) == p tolua.setpeer(t, nil) return same, tolua.getpeer(t), t.x"),
              "ok: true, nil, nil");
}

TEST(BindingOwnership, LuaDeletesWhatItOwnsOnceAndNothingElse)
{
    const int before = ToyBase::s_nLive;
    {
        zsToyState s;
        // new_local and calling the class: collected once each.
        EXPECT_EQ(s.Run("for i = 1, 100 do local a = ToyBase:new_local(i) local b = ToyBase(i) end collectgarbage() "
                        "collectgarbage() return 1"),
                  "ok: 1");
        EXPECT_EQ(ToyBase::s_nLive, before);
        EXPECT_EQ(zLuaCollectedCount(s.L), 200);
        // new is never collected; delete frees it once and its value goes dead.
        EXPECT_EQ(s.Run("keep = ToyBase:new(1) collectgarbage() return 1"), "ok: 1");
        EXPECT_EQ(ToyBase::s_nLive, before + 1);
        EXPECT_EQ(s.Run("keep:delete() return keep:GetValue()"),
                  "error: invalid 'self' in function 'GetValue' (the object was deleted)");
        EXPECT_EQ(ToyBase::s_nLive, before);
        EXPECT_EQ(s.Run("return keep.nValue"),
                  "error: invalid 'self' in accessing variable 'nValue' (the object was deleted)");
        EXPECT_EQ(s.Run("keep:delete()"), "error: invalid 'self' in function 'delete' (the object was deleted)");
        // An owned value deleted by the script is not collected again.
        EXPECT_EQ(s.Run("local t = ToyBase:new_local() t:delete() t = nil collectgarbage() return 1"), "ok: 1");
        EXPECT_EQ(ToyBase::s_nLive, before);
        // A child belongs to its parent: delete and takeownership refuse it.
        EXPECT_EQ(s.Run("parent = ToyBase:new_local() child = parent:AddChild() child:delete()"),
                  "error: delete: the object belongs to its document");
        EXPECT_EQ(s.Run("return tolua.takeownership(child), tolua.takeownership(parent)"), "ok: false, false");
        // The parent frees its children: the script's child value goes dead, not dangling.
        EXPECT_EQ(s.Run("parent:DeleteChildren() return child:GetValue()"),
                  "error: invalid 'self' in function 'GetValue' (the object was deleted)");
        EXPECT_EQ(s.Run("return Pick(child)"),
                  "error: error in function 'Pick'.\n     argument #1 is 'ToyBase'; 'number' expected.\n");
        // takeownership of a new object: collected; releaseownership hands it back.
        EXPECT_EQ(s.Run("local t = ToyBase:new() local took = tolua.takeownership(t) local again = tolua.takeownership(t) "
                        "t = nil collectgarbage() collectgarbage() return took, again"),
                  "ok: true, false");
        EXPECT_EQ(s.Run("held = ToyBase:new_local() return tolua.releaseownership(held), tolua.releaseownership(held)"),
                  "ok: true, false");
        lua_getglobal(s.L, "held");
        auto* held = static_cast<ToyBase*>(zLuaToObject(s.L, -1));
        lua_pop(s.L, 1);
        EXPECT_EQ(s.Run("held = nil collectgarbage() collectgarbage() return 1"), "ok: 1");
        EXPECT_EQ(ToyBase::s_nLive, before + 2);  // `parent` lives on in the state, `held` was released
        delete held;
        // A result returned by value is owned: collected with the state at the latest.
        EXPECT_EQ(s.Run("other = MakeOther() return tolua.type(other)"), "ok: ToyOther");
    }
    // Closing the state collected `parent` (owned).
    EXPECT_EQ(ToyBase::s_nLive, before);
}

TEST(BindingOwnership, AMillionLocalValuesAreEachCollectedOnce)
{
    const int before = ToyBase::s_nLive;
    zsToyState s;
    EXPECT_EQ(s.Run("for i = 1, 1000000 do local t = ToyBase:new_local(i) if i % 100000 == 0 then collectgarbage() end end "
                    "collectgarbage() collectgarbage() return 1"),
              "ok: 1");
    EXPECT_EQ(zLuaCollectedCount(s.L), 1000000);
    EXPECT_EQ(ToyBase::s_nLive, before);
}

TEST(BindingObjects, AnObjectTheCoreFreesLeavesADeadValue)
{
    zsToyState s;
    // The core hands the script an object it owns.
    auto* parent = new ToyBase(1);
    lua_pushlightuserdata(s.L, parent);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Core");
    EXPECT_EQ(s.Run("kept = Core() return kept:GetValue()"), "ok: 1");
    delete parent;
    EXPECT_EQ(s.Run("return kept:GetValue()"), "error: invalid 'self' in function 'GetValue' (the object was deleted)");
    EXPECT_EQ(s.Run("kept.nValue = 3"), "error: invalid 'self' in accessing variable 'nValue' (the object was deleted)");
    // A value of what lies inside the object (here its number, seen as a ToyOther) dies with it.
    lua_pushcfunction(s.L, [](lua_State* L) {
        auto* toy = static_cast<ToyBase*>(zLuaToObject(L, 1));
        zLuaPushMember(L, toy ? reinterpret_cast<ToyOther*>(&toy->nValue) : nullptr, "ToyOther", 1);
        return 1;
    });
    lua_setglobal(s.L, "Inside");
    auto* holder = new ToyBase(5);
    lua_pushlightuserdata(s.L, holder);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Holder");
    EXPECT_EQ(s.Run("inner = Inside(Holder()) return inner.n"), "ok: 5");
    delete holder;
    EXPECT_EQ(s.Run("return inner.n"), "error: invalid 'self' in accessing variable 'n' (the object was deleted)");
    // A new object at the same address gets a value of its own.
    auto* again = new ToyBase(2);
    lua_pushlightuserdata(s.L, again);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Core");
    EXPECT_EQ(s.Run("return Core():GetValue(), rawequal(Core(), kept)"), "ok: 2, false");
    delete again;
}

// A walk over many program objects: the values of those the script let go are collected and the
// heap is back at its level; the ones it kept stay the objects' one value each and die with them.
TEST(BindingObjects, AWalkOverManyObjectsLeavesTheHeapAsItWasAndKeepsWhatTheScriptHeld)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    constexpr int kChildren = 200000;
    for (int i = 0; i < kChildren; ++i)
        parent->AddChild()->SetValue(i);
    lua_pushlightuserdata(s.L, parent);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Core");
    EXPECT_EQ(s.Run("root = Core() kept = {} return 1"), "ok: 1");
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    const int before = lua_gc(s.L, LUA_GCCOUNT, 0);
    // Every child reached twice in each of two rounds, one in 20,000 kept (a table made before).
    EXPECT_EQ(s.Run("local sum = 0 for r = 1, 2 do for i = 0, " + std::to_string(kChildren - 1) + " do "
                    "local c = root:GetChild(i) if not rawequal(c, root:GetChild(i)) then return 'two values' end "
                    "sum = sum + c:GetValue() if r == 1 and i % 20000 == 0 then kept[#kept + 1] = c end end end "
                    "return sum, #kept"),
              "ok: " + std::to_string(static_cast<long long>(kChildren) * (kChildren - 1)) + ", 10");
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(s.L, LUA_GCCOUNT, 0), before + 64) << "KiB before the walk: " << before;
    EXPECT_EQ(s.Run("for k, c in ipairs(kept) do if not rawequal(c, root:GetChild((k - 1) * 20000)) or "
                    "c:GetValue() ~= (k - 1) * 20000 then return 'lost', k end end "
                    "local c = root:GetChild(7) return rawequal(c, root:GetChild(7)), c:GetValue()"),
              "ok: true, 7");
    delete parent;
    EXPECT_EQ(s.Run("return kept[3]:GetValue()"),
              "error: invalid 'self' in function 'GetValue' (the object was deleted)");
    EXPECT_EQ(s.Run("return root:GetValue()"), "error: invalid 'self' in function 'GetValue' (the object was deleted)");
}

// In a heap large enough that tens of thousands of values are made between two collections, the
// room the walk's values took is given back once the script stops making them.
TEST(BindingObjects, AWalkInALargeHeapGivesTheRoomOfItsValuesBackOnceItStops)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    constexpr int kChildren = 300000;
    for (int i = 0; i < kChildren; ++i)
        parent->AddChild()->SetValue(i);
    lua_pushlightuserdata(s.L, parent);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Core");
    // Eight MiB the script holds: a collection comes every few MiB of new values.
    EXPECT_EQ(s.Run("root = Core() ballast = {} for i = 1, 8 do ballast[i] = string.rep(tostring(i), 1 << 20) end "
                    "return 1"),
              "ok: 1");
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    const int before = lua_gc(s.L, LUA_GCCOUNT, 0);
    EXPECT_EQ(s.Run("local sum = 0 for i = 0, " + std::to_string(kChildren - 1) + " do "
                    "sum = sum + root:GetChild(i):GetValue() end return sum"),
              "ok: " + std::to_string(static_cast<long long>(kChildren) * (kChildren - 1) / 2));
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(s.L, LUA_GCCOUNT, 0), before + 64) << "KiB before the walk: " << before;
    EXPECT_EQ(s.Run("local c = root:GetChild(5) return rawequal(c, root:GetChild(5)), c:GetValue()"), "ok: true, 5");
    delete parent;
}

// Values whose objects ended are let go only after most others went and the table of values was
// made anew: what they leave frees no place a living value holds, so those stay each object's
// one value.
TEST(BindingObjects, DeadValuesLetGoAfterTheValuesTableShrankLeaveTheLivingOnesTheirIdentity)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    for (int i = 0; i < 100000; ++i)
        parent->AddChild()->SetValue(i);
    lua_pushlightuserdata(s.L, parent);
    lua_pushcclosure(s.L, [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(s.L, "Core");
    EXPECT_EQ(s.Run("root = Core() all, dead = {}, {} for i = 0, 99999 do all[i] = root:GetChild(i) end "
                    "for i = 0, 9 do dead[i] = all[i] end return 1"),
              "ok: 1");
    for (int i = 0; i < 10; ++i) {  // the program ends ten of them and puts others in their place
        delete parent->aChildren[i];
        parent->aChildren[i] = new ToyBase(-1);
        parent->aChildren[i]->pParent = parent;
    }
    EXPECT_EQ(s.Run("kept = {} for i = 10, 109 do kept[i] = all[i] end all = nil collectgarbage() collectgarbage() "
                    "return dead[3].nValue"),
              "error: invalid 'self' in accessing variable 'nValue' (the object was deleted)");
    EXPECT_EQ(s.Run("dead = nil collectgarbage() collectgarbage() return 1"), "ok: 1");
    EXPECT_EQ(s.Run("local fresh = {} for i = 200, 1199 do fresh[#fresh + 1] = root:GetChild(i) end "
                    "for i = 10, 109 do if not rawequal(kept[i], root:GetChild(i)) then return 'a second value', i end end "
                    "return rawequal(root, Core()), root:GetChild(0):GetValue()"),
              "ok: true, -1");
    delete parent;
}

// Objects ending on another thread while the script reaches others: the values of the ended ones
// die, the others stay each object's one value.
TEST(BindingObjects, ObjectsEndingOnAnotherThreadWhileTheScriptPushesOthers)
{
    zsToyState s;
    auto* ending = new ToyBase(1);
    auto* staying = new ToyBase(2);
    constexpr int kChildren = 50000;
    for (int i = 0; i < kChildren; ++i) {
        ending->AddChild()->SetValue(i);
        staying->AddChild()->SetValue(i);
    }
    for (auto [name, toy] : {std::pair{"Ending", ending}, std::pair{"Staying", staying}}) {
        lua_pushlightuserdata(s.L, toy);
        lua_pushcclosure(s.L, [](lua_State* L) {
            zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
            return 1;
        }, 1);
        lua_setglobal(s.L, name);
    }
    EXPECT_EQ(s.Run("gone, kept = {}, {} local e = Ending() for i = 0, " + std::to_string(kChildren - 1) +
                    " do gone[i] = e:GetChild(i) end return #gone"),
              "ok: " + std::to_string(kChildren - 1));
    std::thread worker([ending] { ending->DeleteChildren(); });
    EXPECT_EQ(s.Run("local t = Staying() for r = 1, 3 do for i = 0, " + std::to_string(kChildren - 1) +
                    " do local c = t:GetChild(i) if r == 1 then kept[i] = c elseif not rawequal(kept[i], c) then "
                    "return 'two values', i end end end return 'same'"),
              "ok: same");
    worker.join();
    EXPECT_EQ(s.Run("local dead = 0 for i = 0, " + std::to_string(kChildren - 1) +
                    " do if not tolua.cast(gone[i], 'ToyBase') then dead = dead + 1 end end "
                    "return dead, kept[49999]:GetValue()"),
              "ok: " + std::to_string(kChildren) + ", 49999");
    EXPECT_EQ(s.Run("return gone[7]:GetValue()"), "error: invalid 'self' in function 'GetValue' (the object was deleted)");
    delete ending;
    delete staying;
}

// Pushes the object whose address the closure holds, as the program's ("Core") or as Lua's to
// free ("Handed"), under `name`.
void SetPusher(lua_State* L, const char* name, ToyBase* toy, bool owned)
{
    lua_pushlightuserdata(L, toy);
    lua_pushcclosure(L, owned ? [](lua_State* L) {
        zLuaPushOwned(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    } : [](lua_State* L) {
        zLuaPushObject(L, lua_touserdata(L, lua_upvalueindex(1)), "ToyBase");
        return 1;
    }, 1);
    lua_setglobal(L, name);
}

// Many values made between two collections and all but a few let go: after the collection the
// kept ones are still their objects' one value, and die with them.
TEST(BindingObjects, TheFewValuesKeptAmongManyLetGoStayTheirObjectsOneValue)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    for (int i = 0; i < 50000; ++i)
        parent->AddChild()->SetValue(i);
    SetPusher(s.L, "Core", parent, false);
    EXPECT_EQ(s.Run("root = Core() kept = {} collectgarbage('stop') for i = 0, 49999 do local c = root:GetChild(i) "
                    "if i % 5000 == 0 then kept[#kept + 1] = c end end collectgarbage('restart') "
                    "collectgarbage() collectgarbage() return #kept"),
              "ok: 10");
    EXPECT_EQ(s.Run("for k, c in ipairs(kept) do if not rawequal(c, root:GetChild((k - 1) * 5000)) then "
                    "return 'a second value', k end end "
                    "local fresh = {} for i = 1, 4999 do fresh[i] = root:GetChild(i) end "
                    "for k, c in ipairs(kept) do if not rawequal(c, root:GetChild((k - 1) * 5000)) then "
                    "return 'a second value after others came', k end end return 'same'"),
              "ok: same");
    delete parent->aChildren[5000];
    parent->aChildren[5000] = new ToyBase(-1);
    EXPECT_EQ(s.Run("return kept[2].nValue"), "error: invalid 'self' in accessing variable 'nValue' (the object was deleted)");
    delete parent;
}

// Values the script let go are freed by the next collection, and their places serve the values
// of other objects made after it: each object keeps one value, which dies with it, whichever
// place it holds.
TEST(BindingObjects, ValuesLetGoAreFreedByOneCollectionAndTheirPlacesServeOtherObjects)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    constexpr int kChildren = 20000, kHalf = kChildren / 2;
    for (int i = 0; i < kChildren; ++i)
        parent->AddChild()->SetValue(i);
    SetPusher(s.L, "Core", parent, false);
    const std::string half = std::to_string(kHalf), last = std::to_string(kChildren - 1);
    EXPECT_EQ(s.Run("root = Core() seen = setmetatable({}, {__mode = 'v'}) for i = 0, " + half + " - 1 do "
                    "seen[i] = root:GetChild(i) end collectgarbage() local left = 0 "
                    "for _ in pairs(seen) do left = left + 1 end return left"),
              "ok: 0");
    // The second half takes the places the first let go; every other one of the first comes back.
    EXPECT_EQ(s.Run("kept = {} for i = " + half + ", " + last + " do kept[i] = root:GetChild(i) end "
                    "for i = 0, " + half + " - 1, 2 do kept[i] = root:GetChild(i) end return 1"),
              "ok: 1");
    int ended = 0;  // of the objects whose values are kept
    for (int i = 0; i < kChildren; ++i)
        if (i < kHalf ? i % 4 == 0 : i % 3 == 0) {
            ++ended;
            delete parent->aChildren[i];
            parent->aChildren[i] = new ToyBase(-1);
        }
    EXPECT_EQ(s.Run("local bad, dead = 0, 0 for i = 0, " + last + " do local k = kept[i] if k then "
                    "local c = root:GetChild(i) if c:GetValue() < 0 then "
                    "  if rawequal(c, k) then bad = bad + 1 end "
                    "  if pcall(function() return k:GetValue() end) then bad = bad + 1 else dead = dead + 1 end "
                    "elseif not rawequal(c, k) or k:GetValue() ~= i then bad = bad + 1 end end end "
                    "return bad, dead"),
              "ok: 0, " + std::to_string(ended));
    delete parent;
}

// The allocator of a state whose scripts may use only so much more memory (as document scripts
// run), forwarding to the state's own.
struct zsCappedMemory
{
    lua_Alloc fnAlloc = nullptr;
    void* pUd = nullptr;
    size_t nUsed = 0, nLimit = 0;
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize)
    {
        auto* cap = static_cast<zsCappedMemory*>(ud);
        const size_t old = ptr ? osize : 0;
        if (nsize > old && cap->nUsed - old + nsize > cap->nLimit)
            return nullptr;
        void* p = cap->fnAlloc(cap->pUd, ptr, osize, nsize);
        if (p || nsize == 0)
            cap->nUsed = cap->nUsed - old + nsize;
        return p;
    }
    void Install(lua_State* L, size_t extra)
    {
        fnAlloc = lua_getallocf(L, &pUd);
        nUsed = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
        nLimit = nUsed + extra;
        lua_setallocf(L, Alloc, this);
    }
};

// A walk over many more objects than the memory a script may use could hold values of, keeping
// none of them: the values it let go make room for the next ones, and the walk ends without a
// memory error.
TEST(BindingObjects, AWalkKeepingNoValueRunsInMemoryForAFewOfThem)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    constexpr int kChildren = 400000;  // values of all of them take some 60 MiB
    for (int i = 0; i < kChildren; ++i)
        parent->AddChild()->SetValue(i);
    SetPusher(s.L, "Core", parent, false);
    ASSERT_EQ(s.Run("root = Core() return 1"), "ok: 1");
    zsCappedMemory cap;
    cap.Install(s.L, 16u << 20);
    EXPECT_EQ(s.Run("local sum = 0 for r = 1, 2 do for i = 0, " + std::to_string(kChildren - 1) +
                    " do sum = sum + root:GetChild(i):GetValue() end end return sum"),
              "ok: " + std::to_string(static_cast<long long>(kChildren) * (kChildren - 1)));
    lua_setallocf(s.L, cap.fnAlloc, cap.pUd);
    delete parent;
}

// Objects ending while the values of many of them are let go but not yet collected, and new
// objects made in their memory (the allocator hands it out again), before and after a collection
// moved the values kept: a kept value of an ended object raises the deleted error, a new object
// gets a value of its own (no field of the old value), the values of living objects stay theirs.
TEST(BindingObjects, ObjectsEndingWhileTheirValuesAwaitTheCollectorAreNeverSeenAlive)
{
    zsToyState s;
    auto* parent = new ToyBase(1);
    constexpr int kChildren = 20000;
    for (int i = 0; i < kChildren; ++i)
        parent->AddChild()->SetValue(i);
    SetPusher(s.L, "Core", parent, false);
    const std::string last = std::to_string(kChildren - 1);
    // Every child tagged through its value; a fifth of the values kept, the others let go.
    ASSERT_EQ(s.Run("root = Core() kept = {} for i = 0, " + last + " do local c = root:GetChild(i) c.tag = i "
                    "if i % 10 == 0 or i % 10 == 2 then kept[i] = c end end return 1"),
              "ok: 1");
    const auto replaceEvery = [&](int step, int offset) {
        for (int i = offset; i < kChildren; i += step) {
            delete parent->aChildren[i];
            parent->aChildren[i] = new ToyBase(-1);
        }
    };
    // "bad": a new object reached through an old value (its tag), or a kept value that is no longer
    // its living object's; "dead": kept values raising the deleted error.
    const std::string check = "local bad, dead = 0, 0 for i = 0, " + last + " do local c = root:GetChild(i) "
                              "local new = c:GetValue() < 0 "
                              "if new and (c.tag ~= nil or rawequal(c, kept[i])) then bad = bad + 1 end "
                              "if kept[i] and not new and not (rawequal(c, kept[i]) and c.tag == i) then bad = bad + 1 end "
                              "if kept[i] and not pcall(function() return kept[i]:GetValue() end) then dead = dead + 1 end "
                              "end return bad, dead";
    replaceEvery(10, 0);  // 2000 kept and 2000 let go, before any collection
    replaceEvery(10, 5);
    EXPECT_EQ(s.Run(check), "ok: 0, 2000");
    EXPECT_EQ(s.Run("collectgarbage() collectgarbage() collectgarbage() return 1"), "ok: 1");
    replaceEvery(10, 2);  // after the kept values were moved
    replaceEvery(10, 3);
    EXPECT_EQ(s.Run(check), "ok: 0, 4000");
    EXPECT_EQ(s.Run("return kept[2]:GetValue()"), "error: invalid 'self' in function 'GetValue' (the object was deleted)");
    delete parent;
}

// An object ending and another made in the same memory before the script runs again: the old
// value is dead whichever way the script reaches it first, the new object gets a value of its own.
TEST(BindingObjects, AnObjectMadeWhereAnotherEndedGetsItsOwnValue)
{
    zsToyState s;
    alignas(ToyBase) unsigned char memory[sizeof(ToyBase)];
    const char* const firstReaches[] = {"return rawequal(Core(), kept)", "return kept.nValue"};
    for (const char* first : firstReaches) {
        auto* toy = new (memory) ToyBase(1);
        SetPusher(s.L, "Core", toy, false);
        EXPECT_EQ(s.Run("kept = Core() return kept:GetValue(), rawequal(kept, Core())"), "ok: 1, true");
        toy->~ToyBase();
        toy = new (memory) ToyBase(2);
        if (first == firstReaches[0])
            EXPECT_EQ(s.Run(first), "ok: false") << "the new object's push went first";
        else
            EXPECT_EQ(s.Run(first), "error: invalid 'self' in accessing variable 'nValue' (the object was deleted)");
        EXPECT_EQ(s.Run("local a = Core() return a:GetValue(), rawequal(a, Core()), rawequal(a, kept)"), "ok: 2, true, false");
        EXPECT_EQ(s.Run("return kept:GetValue()"), "error: invalid 'self' in function 'GetValue' (the object was deleted)");
        EXPECT_EQ(s.Run("kept = nil collectgarbage() collectgarbage() return 1"), "ok: 1");
        toy->~ToyBase();
    }
}

// A value first met as the program's object and then handed to Lua to own: Lua frees the object
// once, when the value is collected, and the value was the same all along.
TEST(BindingOwnership, AValueTheProgramHandsOverLaterIsCollectedOnce)
{
    const int before = ToyBase::s_nLive;
    {
        zsToyState s;
        auto* toy = new ToyBase(5);
        SetPusher(s.L, "Core", toy, false);
        SetPusher(s.L, "Handed", toy, true);
        EXPECT_EQ(s.Run("local a = Core() collectgarbage() local b = Handed() return rawequal(a, b), b:GetValue()"),
                  "ok: true, 5");
        EXPECT_EQ(s.Run("collectgarbage() collectgarbage() return 1"), "ok: 1");
        EXPECT_EQ(ToyBase::s_nLive, before);
        EXPECT_EQ(zLuaCollectedCount(s.L), 1);
    }
    EXPECT_EQ(ToyBase::s_nLive, before);
}

// Whatever a value's metatable is, scripts see the class table: as getmetatable's answer, and the
// methods a script adds to it reach the values, those of the program's objects among them.
TEST(BindingObjects, ScriptsSeeTheClassTableOfEveryValue)
{
    zsToyState s;
    ToyBase toy(3);
    SetPusher(s.L, "Core", &toy, false);
    EXPECT_EQ(s.Run("function ToyBase:Twice() return 2 * self:GetValue() end "
                    "local c, l = Core(), ToyBase:new_local(4) "
                    "return getmetatable(c) == ToyBase, getmetatable(l) == ToyBase, c:Twice(), l:Twice()"),
              "ok: true, true, 6, 8");
    EXPECT_EQ(s.Run("local c = Core() c.mine = 9 return c.mine, tostring(c):match('^ToyBase: ') ~= nil"),
              "ok: 9, true");
}

// An allocator that hands the memory of the first thread freed to the next state made: a new state
// then lies where a coroutine of a state still open lay.
struct zsThreadStash
{
    std::set<void*> threads;  // blocks holding a thread
    void* pBlock = nullptr;   // the freed one kept for the next state
    bool bKept = false;
};

void* StashingAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* stash = static_cast<zsThreadStash*>(ud);
    constexpr size_t kThreadBlock = 64 * 1024;  // room for a whole state
    if (!ptr && osize == LUA_TTHREAD && nsize > 0) {
        void* block = stash->pBlock && nsize <= kThreadBlock ? stash->pBlock : std::malloc(std::max(nsize, kThreadBlock));
        if (block == stash->pBlock)
            stash->pBlock = nullptr;
        stash->threads.insert(block);
        return block;
    }
    if (nsize == 0) {
        if (stash->threads.erase(ptr) && !stash->bKept) {
            stash->pBlock = ptr;
            stash->bKept = true;
            return nullptr;
        }
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, nsize);
}

// A state made where a coroutine of another state lay (the other state still open) gets a run
// time of its own, not the other state's.
TEST(BindingObjects, AStateWhereACoroutineLayGetsARunTimeOfItsOwn)
{
    zsThreadStash stash;
    lua_State* first = lua_newstate(StashingAlloc, &stash);
    luaL_openlibs(first);
    ASSERT_TRUE(zLuaRuntimeOpen(first));
    zOpenToyPackage(first);
    lua_State* co = lua_newthread(first);
    ASSERT_EQ(luaL_loadstring(co, "local t = ToyBase:new_local(4) return t:GetValue()"), LUA_OK);
    int results = 0;
    ASSERT_EQ(lua_resume(co, first, 0, &results), LUA_OK);
    EXPECT_EQ(lua_tointeger(co, -1), 4);
    lua_pop(first, 1);  // the coroutine goes
    lua_gc(first, LUA_GCCOLLECT, 0);
    lua_gc(first, LUA_GCCOLLECT, 0);
    ASSERT_TRUE(stash.bKept);
    lua_State* second = lua_newstate(StashingAlloc, &stash);
    ASSERT_EQ(second, co) << "the new state was to lie where the coroutine lay";
    luaL_openlibs(second);
    ASSERT_TRUE(zLuaRuntimeOpen(second));
    EXPECT_EQ(lua_getglobal(second, "tolua"), LUA_TTABLE) << "the new state's run time was not opened";
    lua_pop(second, 1);
    zOpenToyPackage(second);
    EXPECT_EQ(luaL_dostring(second, "return ToyBase:new_local(6):GetValue()"), LUA_OK) << lua_tostring(second, -1);
    EXPECT_EQ(lua_tointeger(second, -1), 6);
    lua_close(second);
    ASSERT_EQ(luaL_dostring(first, "return ToyBase:new_local(5):GetValue()"), LUA_OK) << lua_tostring(first, -1);
    EXPECT_EQ(lua_tointeger(first, -1), 5);
    lua_close(first);
}

TEST(BindingObjects, TypedScriptArgumentsReachScriptsAsBoundValues)
{
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zOpenToyPackage(g_pLua);
    }
    ToyDerived toy;
    toy.nValue = 5;
    std::wstring result;
    EXPECT_EQ(zLuaExecuteScript(L"function main(t) return t:Extra() end", result, "main",
                                {zsLuaArg::Object("ToyDerived", &toy)}),
              zLUA_OK) << result;
    EXPECT_EQ(result, L"105");
    // A type nobody bound reaches the script as nil.
    EXPECT_EQ(zLuaExecuteScript(L"function main(t) return tostring(t) end", result, "main",
                                {zsLuaArg::Object("NoSuchType", &toy)}),
              zLUA_OK) << result;
    EXPECT_EQ(result, L"nil");
    zLuaDone();
}

bool TrustEverything(zcDocument*)
{
    return true;
}

TEST(BindingDocumentScripts, SeeThePackageReadOnlyAndNothingAUserScriptLeft)
{
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zOpenToyPackage(g_pLua);
    }
    zSetDocumentTrustCallback(TrustEverything);
    auto* doc = reinterpret_cast<zcDocument*>(&g_nToyCounter);  // only compared by the callback
    auto runDoc = [&](const wchar_t* script) {
        std::wstring result;
        const int rc = zLuaRunDocumentScript(doc, script, result, "main", {});
        return (rc == zLUA_OK ? L"ok: " : L"error: ") + result;
    };
    std::wstring out;
    ASSERT_EQ(zLuaExecuteScript(L"function Helper() return io ~= nil end", out, "", {}), zLUA_OK) << out;
    const struct
    {
        const wchar_t* script;
        const wchar_t* expected;
    } cases[] = {
        {L"return ToyBase:new_local(4):GetValue() + TOY_ANSWER", L"ok: 46"},
        {L"return ToyBase(2):GetValue()", L"ok: 2"},
        {L"return tolua.type(ToyBase)", L"ok: class ToyBase"},
        {L"return type(Helper)", L"ok: nil"},
        {L"gToyCounter = 11 return gToyCounter", L"ok: 11"},
        {L"ToyBase.GetValue = function() return 99 end return 1", L"error: the program's tables are read-only"},
        {L"rawset(ToyBase, 'GetValue', 1) return 1", L"error: "},
        {L"tolua.cast = nil return 1", L"error: the program's tables are read-only"},
        {L"return ToyShell()", L"error: ToyShell is not available to scripts stored in documents"},
    };
    for (const auto& c : cases) {
        const std::wstring got = runDoc(c.script);
        EXPECT_EQ(got.substr(0, 2), std::wstring(c.expected).substr(0, 2)) << zToUTF8(c.script) << " " << zToUTF8(got);
        EXPECT_NE(got.find(std::wstring(c.expected).substr(std::wstring(c.expected).find(L' ') + 1)), std::wstring::npos)
            << zToUTF8(c.script) << " gave " << zToUTF8(got);
    }
    // What the document scripts tried changed nothing a user script sees.
    EXPECT_EQ(zLuaExecuteScript(L"return ToyBase:new_local(5):GetValue(), ToyShell()", out, "", {}), zLUA_OK) << out;
    EXPECT_EQ(out, L"5");
    EXPECT_EQ(g_nToyCounter, 11);
    g_nToyCounter = 0;
    zSetDocumentTrustCallback(nullptr);
    zLuaDone();
}

}  // namespace
