/*
 * Binds the toy classes and functions to Lua with one wrapper per operation. A method wrapper
 * checks its arguments by stack slot, fetches the object, calls the C++ member and pushes the
 * results, returning how many it pushed. Failures are recorded in the zsLuaFailure passed along
 * instead of being raised inside the wrapper. zOpenToyPackage then registers the wrappers through
 * zLuaEntry, together with the collectors and type tests of their classes.
 */
#include "tests/scripting/runtime/toypackage.h"

#include <lua.hpp>

#include <stdexcept>

#include "quendle/lua/luastate.h"
#include "scripting/runtime/binding.h"

namespace {

// Serves ToyDerived as well: the destructor is virtual, and ToyBase is the sole base of
// ToyDerived, so both start at the same address and the cast from void* holds.
void CollectVirtual(void* p) { delete static_cast<ToyBase*>(p); }
void CollectOther(void* p) { delete static_cast<ToyOther*>(p); }
// A child made by AddChild has pParent set and is deleted by that parent, so it must not be
// deleted a second time from the script side.
bool HasParent(void* p) { return static_cast<ToyBase*>(p)->pParent != nullptr; }
// Looks at the object's real type at run time, so a ToyDerived that is known only as a ToyBase can
// still be recognised.
bool IsDerived(void* p) { return dynamic_cast<ToyDerived*>(static_cast<ToyBase*>(p)) != nullptr; }

int New_ToyBase(lua_State* L, zsLuaFailure& f)
{
    // Slot 1 holds the class table, so the constructor's own argument starts at slot 2. The checks
    // stop at the first that fails. Without a number, nValue becomes 0.
    if (!zLuaCheckClassTable(L, 1, "ToyBase", f) || !zLuaCheckNumber(L, 2, f, zLUA_OPTIONAL) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "new");
    zLuaPushNew(L, new ToyBase(zLuaToInt(L, 2, 0)), "ToyBase");
    return 1;
}

int New_ToyDerived(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckClassTable(L, 1, "ToyDerived", f) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "new");
    zLuaPushNew(L, new ToyDerived(), "ToyDerived");
    return 1;
}

int GetValue(lua_State* L, zsLuaFailure& f)
{
    // Asks for "const ToyBase" because reading changes nothing; SetValue and the other changing
    // methods ask for plain "ToyBase".
    if (!zLuaCheckObject(L, 1, "const ToyBase", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "GetValue");
    auto* self = static_cast<const ToyBase*>(zLuaToObject(L, 1));
    // Passing the type check does not prove there is an object behind the value, so the pointer is
    // tested before it is used.
    if (!self)
        return zLuaFailSelf(L, f, "GetValue");
    zLuaPushInteger(L, self->GetValue());
    return 1;
}

int SetValue(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "ToyBase", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "SetValue");
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    const int n = zLuaToInt(L, 2);
    if (!self)
        return zLuaFailSelf(L, f, "SetValue");
    self->SetValue(n);
    return 0;
}

int Same(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "const ToyBase", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "Same");
    auto* self = static_cast<const ToyBase*>(zLuaToObject(L, 1));
    const unsigned n = zLuaToUnsigned(L, 2);
    if (!self)
        return zLuaFailSelf(L, f, "Same");
    // Same hands its argument back unchanged, so a script sees exactly what the conversion to
    // unsigned and back makes of a number.
    zLuaPushInteger(L, self->Same(n));
    return 1;
}

// Take(n, text): what a typical setter of a number and a text costs.
int Take(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "ToyBase", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckString(L, 3, f) ||
        !zLuaCheckNoMore(L, 4, f))
        return zLuaFailArgument(f, "Take");
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    const int n = zLuaToInt(L, 2);
    const wchar_t* text = zLuaToWide(L, 3);
    if (!self)
        return zLuaFailSelf(L, f, "Take");
    // Both arguments leave a trace in nValue: Take(5, "x") stores 6 and Take(5, "") stores 5.
    self->nValue = n + (text && *text ? 1 : 0);
    return 0;
}

int AddChild(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "ToyBase", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "AddChild");
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "AddChild");
    // Pushed as a plain object and not with zLuaPushNew as in the constructors, because the child
    // belongs to the parent that will delete it.
    zLuaPushObject(L, self->AddChild(), "ToyBase");
    return 1;
}

int GetChild(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "const ToyBase", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "GetChild");
    auto* self = static_cast<const ToyBase*>(zLuaToObject(L, 1));
    const unsigned i = zLuaToUnsigned(L, 2);
    if (!self)
        return zLuaFailSelf(L, f, "GetChild");
    // The range check takes the index as a signed 64-bit number, so a negative or very large value
    // is judged before it is narrowed to unsigned. On failure the reason is in f and no result is
    // pushed.
    if (!zLuaCheckIndex(f, zLuaToInt64(L, 2), self->GetNumChildren(), "GetChild"))
        return 0;
    zLuaPushObject(L, self->GetChild(i), "ToyBase");
    return 1;
}

int DeleteChildren(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "ToyBase", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "DeleteChildren");
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "DeleteChildren");
    // Scripts may still hold values for these children. Each child's destructor reports it through
    // zNotifyObjectDestroyed as it goes.
    self->DeleteChildren();
    return 0;
}

int Extra(lua_State* L, zsLuaFailure& f)
{
    // Requires the derived type, which the static_cast from void* below relies on; a plain ToyBase
    // has no Extra.
    if (!zLuaCheckObject(L, 1, "const ToyDerived", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Extra");
    auto* self = static_cast<const ToyDerived*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "Extra");
    zLuaPushInteger(L, self->Extra());
    return 1;
}

// Pick: three variants, registered in this order; a call tries the last first.
int Pick_00(lua_State* L, zsLuaFailure& f)
{
    // End of the chain: with no variant left to try, this one reports the failed call.
    if (!zLuaCheckNumber(L, 1, f) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Pick");
    zLuaPushNarrow(L, ToyPick(zLuaToInt(L, 1)).c_str());
    return 1;
}

int Pick_01(lua_State* L, zsLuaFailure& f)
{
    // A mismatch is no error yet, it only passes the same untouched arguments on to the number
    // variant.
    if (!zLuaCheckString(L, 1, f) || !zLuaCheckNoMore(L, 2, f))
        return Pick_00(L, f);
    const std::string text = zLuaToNarrow(L, 1);
    zLuaPushNarrow(L, ToyPick(text.c_str()).c_str());
    return 1;
}

int Pick_02(lua_State* L, zsLuaFailure& f)
{
    // Tried first. Nil must fail this check, because *toy is dereferenced below to form the
    // reference. With nValue 3, Pick(toy) leaves the flag at its default and gives "toy 3 true",
    // while Pick(toy, false) gives "toy 3 false".
    if (!zLuaCheckObject(L, 1, "ToyBase", f, zLUA_NIL_REFUSED) || !zLuaCheckBoolean(L, 2, f, zLUA_OPTIONAL) ||
        !zLuaCheckNoMore(L, 3, f))
        return Pick_01(L, f);
    auto* toy = static_cast<ToyBase*>(zLuaToObject(L, 1));
    const bool flag = zLuaToBoolean(L, 2, true);
    zLuaPushNarrow(L, ToyPick(*toy, flag).c_str());
    return 1;
}

// Swap(a, b): in-out strings; returns whether they differed, then both after the call.
int Swap(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckString(L, 1, f) || !zLuaCheckString(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "Swap");
    std::string a = zLuaToNarrow(L, 1), b = zLuaToNarrow(L, 2);
    const bool differed = ToySwap(a, b);
    // The push order is the order in which the script receives the results: Swap("a", "b") returns
    // true, "b", "a".
    zLuaPushBoolean(L, differed);
    zLuaPushNarrow(L, a.c_str());
    zLuaPushNarrow(L, b.c_str());
    return 3;
}

int Const(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNoMore(L, 1, f))
        return zLuaFailArgument(f, "ToyConst");
    // The cast drops const only for the C++ call; the type name "const ToyBase" carries it on, so
    // methods that ask for "ToyBase" can tell the difference. The object is a static one and stays
    // outside script ownership.
    zLuaPushObject(L, const_cast<ToyBase*>(ToyConst()), "const ToyBase");
    return 1;
}

int Fail(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNoMore(L, 1, f))
        return zLuaFailArgument(f, "Fail");
    // This string is alive when the exception leaves. Unwinding runs its destructor, whereas an
    // error raised by longjmp would skip it.
    std::wstring alive = L"a text the error must not leak";
    throw std::runtime_error("the core refused");
}

int MakeOther(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNoMore(L, 1, f))
        return zLuaFailArgument(f, "MakeOther");
    // The returned temporary ends with this statement, so a copy on the heap is handed to the
    // state, which owns it from then on and has CollectOther to free it.
    zLuaPushOwned(L, new ToyOther(ToyMakeOther()), "ToyOther");  // a result returned by value
    return 1;
}

int Get_nValue(lua_State* L, zsLuaFailure& f)
{
    // The variable accessors find the object in slot 1, and the setters find the new value in slot
    // 2.
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "nValue");
    zLuaPushInteger(L, self->nValue);
    return 1;
}

int Set_nValue(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "nValue");
    if (!zLuaCheckNumber(L, 2, f))
        return zLuaFailAssignment(f);
    self->nValue = zLuaToInt(L, 2);
    return 0;
}

int Get_sName(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "sName");
    zLuaPushWide(L, self->sName);
    return 1;
}

int Set_sName(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "sName");
    if (!zLuaCheckString(L, 2, f))
        return zLuaFailAssignment(f);
    // The assignment copies the characters, so the member does not depend on the Lua string
    // staying alive.
    self->sName = zLuaToWide(L, 2);
    return 0;
}

int Get_n(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyOther*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "n");
    zLuaPushInteger(L, self->n);
    return 1;
}

int Set_n(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyOther*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailVariableSelf(L, f, "n");
    if (!zLuaCheckNumber(L, 2, f))
        return zLuaFailAssignment(f);
    self->n = zLuaToInt(L, 2);
    return 0;
}

int Get_gToyCounter(lua_State* L, zsLuaFailure&)
{
    zLuaPushInteger(L, g_nToyCounter);
    return 1;
}

int Set_gToyCounter(lua_State* L, zsLuaFailure& f)
{
    // A global variable has no object, yet the new value is still in slot 2, as for members.
    if (!zLuaCheckNumber(L, 2, f))
        return zLuaFailAssignment(f);
    g_nToyCounter = zLuaToInt(L, 2);
    return 0;
}

int GetI(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "operator[]");
    if (!zLuaCheckNumber(L, 2, f))
        return zLuaFailArgument(f, "operator[]");
    const long long i = zLuaToInt64(L, 2);
    // The index goes to GetChild as it is, so it counts from 0, unlike the usual Lua list: toy[0]
    // is the first child.
    if (!zLuaCheckIndex(f, i, self->GetNumChildren(), "operator[]"))
        return 0;
    zLuaPushObject(L, self->GetChild(unsigned(i)), "ToyBase");
    return 1;
}

int SetI(lua_State* L, zsLuaFailure& f)
{
    auto* self = static_cast<ToyBase*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "operator&[]");
    if (!zLuaCheckNumber(L, 2, f) || !zLuaCheckNumber(L, 3, f))
        return zLuaFailArgument(f, "operator&[]");
    const long long i = zLuaToInt64(L, 2);
    if (!zLuaCheckIndex(f, i, self->GetNumChildren(), "operator&[]"))
        return 0;
    // Assigning through an index does not replace the child: toy[1] = 5 sets nValue of the second
    // child to 5. GetChild returns null past the end, so the range check above has to come first.
    self->GetChild(unsigned(i))->nValue = zLuaToInt(L, 3);
    return 0;
}

int Shell(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNoMore(L, 1, f))
        return zLuaFailArgument(f, "ToyShell");
    // The fixed text shows the caller that the function was really entered.
    lua_pushstring(L, "ran");
    return 1;
}

}  // namespace

// Registers the type names first, then the classes, then the members, which refer to their class
// by name. ToyBase goes before ToyDerived, which names it as its base and cast root. Functions and
// variables given a null class name become globals.
void zOpenToyPackage(lua_State* L)
{
    zLuaRegisterType(L, "ToyBase");
    zLuaRegisterType(L, "ToyDerived");
    zLuaRegisterType(L, "ToyOther");
    // Known as a type name only; no class with that name is registered.
    zLuaRegisterType(L, "ToyOpaque");

    zsLuaClass base;
    base.pLuaName = "ToyBase";
    base.pType = "ToyBase";
    base.fnCollector = CollectVirtual;
    // Only ToyBase needs this test at registration, since it is the class with a parent pointer.
    base.fnOwnedElsewhere = HasParent;
    zLuaRegisterClass(L, base);
    zLuaAddConstructor(L, "ToyBase", zLuaEntry<New_ToyBase>);
    zLuaAddDelete(L, "ToyBase");
    zLuaAddFunction(L, "ToyBase", "GetValue", zLuaEntry<GetValue>);
    zLuaAddFunction(L, "ToyBase", "SetValue", zLuaEntry<SetValue>);
    zLuaAddFunction(L, "ToyBase", "Same", zLuaEntry<Same>);
    zLuaAddFunction(L, "ToyBase", "AddChild", zLuaEntry<AddChild>);
    zLuaAddFunction(L, "ToyBase", "Take", zLuaEntry<Take>);
    zLuaAddFunction(L, "ToyBase", "GetChild", zLuaEntry<GetChild>);
    zLuaAddFunction(L, "ToyBase", "DeleteChildren", zLuaEntry<DeleteChildren>);
    zLuaAddVariable(L, "ToyBase", "nValue", zLuaEntry<Get_nValue>, zLuaEntry<Set_nValue>);
    zLuaAddVariable(L, "ToyBase", "sName", zLuaEntry<Get_sName>, zLuaEntry<Set_sName>);
    zLuaAddIndexing(L, "ToyBase", zLuaEntry<GetI>, zLuaEntry<SetI>);

    zsLuaClass derived;
    derived.pLuaName = "ToyDerived";
    derived.pType = "ToyDerived";
    derived.pBase = "ToyBase";
    derived.fnCollector = CollectVirtual;
    // The pair used for casting: from a value known as ToyBase, IsDerived decides whether it
    // really is a ToyDerived.
    derived.pCastRoot = "ToyBase";
    derived.fnIsA = IsDerived;
    zLuaRegisterClass(L, derived);
    zLuaAddConstructor(L, "ToyDerived", zLuaEntry<New_ToyDerived>);
    zLuaAddFunction(L, "ToyDerived", "Extra", zLuaEntry<Extra>);

    zsLuaClass other;
    other.pLuaName = "ToyOther";
    other.pType = "ToyOther";
    other.fnCollector = CollectOther;
    zLuaRegisterClass(L, other);
    // No constructor is added for ToyOther, so in this package scripts obtain one through
    // MakeOther.
    zLuaAddVariable(L, "ToyOther", "n", zLuaEntry<Get_n>, zLuaEntry<Set_n>);

    // The order must match the fallback calls: Pick_02 is registered last and so tried first, then
    // calls Pick_01, which calls Pick_00. With Pick_00 last, texts and objects would never reach
    // their variants.
    zLuaAddFunction(L, nullptr, "Pick", zLuaEntry<Pick_00>);
    zLuaAddFunction(L, nullptr, "Pick", zLuaEntry<Pick_01>);
    zLuaAddFunction(L, nullptr, "Pick", zLuaEntry<Pick_02>);
    zLuaAddFunction(L, nullptr, "Swap", zLuaEntry<Swap>);
    zLuaAddFunction(L, nullptr, "Fail", zLuaEntry<Fail>);
    zLuaAddFunction(L, nullptr, "ToyConst", zLuaEntry<Const>);
    zLuaAddFunction(L, nullptr, "MakeOther", zLuaEntry<MakeOther>);
    // The one function here with a restriction flag; the others are registered without one.
    zLuaAddFunction(L, nullptr, "ToyShell", zLuaEntry<Shell>, zLUA_NOT_IN_DOCUMENT_SCRIPTS);
    zLuaAddVariable(L, nullptr, "gToyCounter", zLuaEntry<Get_gToyCounter>, zLuaEntry<Set_gToyCounter>);
    // Repeats the value of TOY_ANSWER in toyclasses.h, so the two have to change together.
    zLuaAddConstant(L, "TOY_ANSWER", 42);
}
