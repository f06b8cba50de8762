// How values of the program's objects (not owned by Lua) find what scripts ask of them: methods
// along the class chain, what the script stored in the value first, variables and indexing that
// join a class after its values were made; and how checks answer by a type's identity: derived
// where a base is asked, const, unrelated and deleted objects, a base that joins a class late.
#include "scripting/runtime/binding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"

namespace {

struct LkShape
{
    int n = 0;
};
struct LkCircle : LkShape
{
};
struct LkUnrelated
{
    int x = 0;
};

int Value(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("const LkShape"), f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Value");
    const auto* self = static_cast<const LkShape*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "Value");
    zLuaPushInteger(L, self->n);
    return 1;
}

int Radius(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("LkCircle"), f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Radius");
    const auto* self = static_cast<const LkCircle*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "Radius");
    zLuaPushInteger(L, 2 * self->n);
    return 1;
}

// Measure(shape) and Roll(circle): an object argument of a base and of a derived class.
int Measure(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("LkShape"), f, zLUA_NIL_REFUSED) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Measure");
    zLuaPushInteger(L, static_cast<const LkShape*>(zLuaToObject(L, 1))->n);
    return 1;
}

int Roll(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("LkCircle"), f, zLUA_NIL_REFUSED) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Roll");
    zLuaPushInteger(L, static_cast<const LkCircle*>(zLuaToObject(L, 1))->n);
    return 1;
}

int GetSize(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("const LkShape"), f, zLUA_SELF))
        return zLuaFailVariableSelf(L, f, "nSize");
    zLuaPushInteger(L, 10 * static_cast<const LkShape*>(zLuaToObject(L, 1))->n);
    return 1;
}

int GetIndexed(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, zLUA_TYPE("const LkShape"), f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f))
        return zLuaFailArgument(f, ".geti");
    zLuaPushInteger(L, static_cast<const LkShape*>(zLuaToObject(L, 1))->n + zLuaToInt(L, 2));
    return 1;
}

void RegisterClass(lua_State* L, const char* type, const char* base)
{
    zsLuaClass c;
    c.pLuaName = type;
    c.pType = type;
    c.pBase = base;
    zLuaRegisterClass(L, c);
}

// A state with the classes, and as globals: shape (1), circle (3), constShape (the shape, const,
// through another address: a second shape of 5), other.
struct zsLookupState
{
    lua_State* L = luaL_newstate();
    LkShape shape;
    LkCircle circle;
    LkShape constShape;
    LkUnrelated other;

    zsLookupState()
    {
        shape.n = 1;
        circle.n = 3;
        constShape.n = 5;
        luaL_openlibs(L);
        zLuaRuntimeOpen(L);
        RegisterClass(L, "LkShape", nullptr);
        RegisterClass(L, "LkCircle", "LkShape");
        RegisterClass(L, "LkUnrelated", nullptr);
        zLuaAddFunction(L, "LkShape", "Value", zLuaEntry<Value>);
        zLuaAddFunction(L, "LkCircle", "Radius", zLuaEntry<Radius>);
        zLuaAddFunction(L, nullptr, "Measure", zLuaEntry<Measure>);
        zLuaAddFunction(L, nullptr, "Roll", zLuaEntry<Roll>);
        Global("shape", &shape, zLUA_TYPE("LkShape"));
        Global("circle", &circle, zLUA_TYPE("LkCircle"));
        Global("constShape", &constShape, zLUA_TYPE("const LkShape"));
        Global("other", &other, zLUA_TYPE("LkUnrelated"));
    }
    ~zsLookupState() { lua_close(L); }

    void Global(const char* name, void* object, const zcLuaTypeName& type)
    {
        zLuaPushObject(L, object, type);
        lua_setglobal(L, name);
    }

    /// "ok: a, b" or "error: <text>" without the chunk's position.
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

TEST(BindingLookup, ValuesOfTheProgramsObjectsFindWhatTheirClassesAndTheScriptGaveThem)
{
    const zsCase cases[] = {
        {"return circle:Value(), circle:Radius(), shape:Value(), constShape:Value()", "ok: 3, 6, 1, 5"},
        {"return circle.Missing, circle[1], shape.Radius, circle.Value == shape.Value", "ok: nil, nil, nil, true"},
        // A method a script adds to a base reaches the values made before.
        {"function LkShape:Twice() return 2 * self:Value() end return circle:Twice(), shape:Twice()", "ok: 6, 2"},
        // What a script stores in a value comes before its class's methods, for that value only.
        {"circle.Value = function() return 'mine' end return circle:Value(), shape:Value(), circle:Radius()",
         "ok: mine, 1, 6"},
        {"tolua.setpeer(shape, {Value = function() return 'set' end}) local a = shape:Value() "
         "tolua.setpeer(shape, nil) return a, shape:Value()",
         "ok: set, 1"},
        {"constShape.mine = 7 return constShape.mine, constShape:Value()", "ok: 7, 5"},
        {"return getmetatable(circle) == LkCircle, getmetatable(shape) == LkShape", "ok: true, true"},
        {"return circle:Radius(1)",
         "error: error in function 'Radius'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"return shape:Radius()", "error: attempt to call a nil value (method 'Radius')"},
    };
    for (const zsCase& c : cases) {
        zsLookupState s;
        EXPECT_EQ(s.Run(c.script), c.expected) << c.script;
    }
}

// A variable or numeric indexing registered after the class's values reached scripts (and were
// looked into) is found through them, and a variable without a setter stays read-only.
TEST(BindingLookup, VariablesAndIndexingJoiningAClassLaterReachItsValuesAndThoseOfDerivedClasses)
{
    zsLookupState s;
    ASSERT_EQ(s.Run("return circle:Value(), shape:Value(), circle.nSize, circle[2]"), "ok: 3, 1, nil, nil");
    zLuaAddVariable(s.L, "LkShape", "nSize", zLuaEntry<GetSize>, nullptr);
    EXPECT_EQ(s.Run("return circle.nSize, shape.nSize, constShape.nSize, circle:Radius()"), "ok: 30, 10, 50, 6");
    EXPECT_EQ(s.Run("circle.nSize = 1"), "error: variable 'nSize' is read-only");
    EXPECT_EQ(s.Run("return circle.nSize"), "ok: 30");
    zLuaAddIndexing(s.L, "LkShape", zLuaEntry<GetIndexed>, nullptr);
    EXPECT_EQ(s.Run("return circle[2], shape[0], circle:Value()"), "ok: 5, 1, 3");
}

TEST(BindingLookup, ChecksAnswerByTheTypesIdentityAndNameTheTypes)
{
    const zsCase cases[] = {
        {"return Measure(circle), Measure(shape), Roll(circle)", "ok: 3, 1, 3"},
        {"return Roll(shape)", "error: error in function 'Roll'.\n     argument #1 is 'LkShape'; 'LkCircle' expected.\n"},
        {"return Measure(other)",
         "error: error in function 'Measure'.\n     argument #1 is 'LkUnrelated'; 'LkShape' expected.\n"},
        {"return Measure(constShape)",
         "error: error in function 'Measure'.\n     argument #1 is 'const LkShape'; 'LkShape' expected.\n"},
        {"return Measure(nil)", "error: error in function 'Measure'.\n     argument #1 is 'nil'; 'LkShape' expected.\n"},
        {"return Measure(LkShape)",
         "error: error in function 'Measure'.\n     argument #1 is 'class LkShape'; 'LkShape' expected.\n"},
        {"return LkShape.Value(other)",
         "error: error in function 'Value'.\n     argument #1 is 'LkUnrelated'; 'const LkShape' expected.\n"},
        {"local t = {} tolua.inherit(t, circle) return Measure(t), Roll(t)", "ok: 3, 3"},
    };
    for (const zsCase& c : cases) {
        zsLookupState s;
        EXPECT_EQ(s.Run(c.script), c.expected) << c.script;
    }
}

// A type known by its bare name before its class is registered with a base: from then on its
// values pass where the base is asked.
TEST(BindingLookup, AClassWhoseBaseJoinsAfterItsNameWasRegisteredPassesWhereTheBaseIsAsked)
{
    zsLookupState s;
    zLuaRegisterType(s.L, "LkLate");
    LkCircle late;
    late.n = 8;
    s.Global("late", &late, zLUA_TYPE("LkLate"));
    EXPECT_EQ(s.Run("return Measure(late)"),
              "error: error in function 'Measure'.\n     argument #1 is 'LkLate'; 'LkShape' expected.\n");
    RegisterClass(s.L, "LkLate", "LkShape");
    EXPECT_EQ(s.Run("return Measure(late), late:Value()"), "ok: 8, 8");
    EXPECT_EQ(s.Run("return Roll(late)"), "error: error in function 'Roll'.\n     argument #1 is 'LkLate'; 'LkCircle' expected.\n");
}

TEST(BindingLookup, ADeletedObjectsValueFindsItsMethodsAndEachRefusesIt)
{
    zsLookupState s;
    ASSERT_EQ(s.Run("kept = circle return kept:Value()"), "ok: 3");
    zNotifyObjectDestroyed(&s.circle);
    EXPECT_EQ(s.Run("return kept:Value()"), "error: invalid 'self' in function 'Value' (the object was deleted)");
    EXPECT_EQ(s.Run("return kept:Radius()"), "error: invalid 'self' in function 'Radius' (the object was deleted)");
    EXPECT_EQ(s.Run("return Measure(kept)"),
              "error: error in function 'Measure'.\n     argument #1 is 'LkCircle (the object was deleted)'; 'LkShape' expected.\n");
}

}  // namespace
