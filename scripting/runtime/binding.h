#pragma once
// The binding run time: how the program's objects reach scripts, and how a bound operation
// checks and converts its arguments, pushes its results and reports what is wrong.
//
// Wrappers. A bound operation is a function `int W(lua_State*, zsLuaFailure&)` returning its
// number of results; the state calls `zLuaEntry<W>`. A wrapper never raises a Lua error itself:
// a failed check fills the failure record and returns, and the entry raises the error after the
// wrapper (and every C++ object it made) is gone, so the error's long jump skips no destructor.
// A C++ exception from the call becomes the error "<name>: <what>", <name> being the one the
// function was registered under (zLuaAdd*: a constructor's is "new", indexing's ".geti" and
// ".seti"), however the script reached it: called directly, through pcall or xpcall, as a method
// or through another variable. The registration keeps the name with the function, so a call
// pays nothing for it. Lua calls a wrapper makes back into Lua must be protected (lua_pcall). A
// push may still raise a memory error (at the cap of document scripts): a wrapper holds no lock
// or gate record across its pushes.
//
// Checks (zLuaCheck*) look at one argument each and, on a mismatch, record its position, the
// type the value has and the type expected; an overloaded wrapper that fails its checks calls
// the variant registered before it, and the first variant reports with zLuaFailArgument. The
// type a value has is zLuaTypeName's: a bound object's registered type name ("const " in front
// for a const value), "class X" for a class table, "[no object]" for a missing argument, else
// the Lua type name.
//
// Objects. An object reaches Lua as a full userdata (a box) that holds its address, its type,
// whether it is const, whether Lua owns it and whether it still lives; its metatable is the
// class table of its type (or the table of its const form), or for a value of an object Lua does
// not own a table without a finalizer for which scripts' getmetatable gives that one (such a value
// costs the collector nothing beyond its memory). One live value per address: pushing
// an address again gives the same value, retyped to the more derived type when the new push names
// one. Destructors of bound classes call zNotifyObjectDestroyed (quendle/lua/luastate.h); from
// then on the values of the object are dead: every method and variable answers with its self
// error followed by " (the object was deleted)", and a dead value passed as another argument is
// refused. Lua deletes only what it owns (made by `new_local`, by calling the class table, a
// result returned by value, or `tolua.takeownership`) and only once, through the class's
// collector; `delete` and `takeownership` refuse objects that belong elsewhere (the class's
// owned-elsewhere test), objects that lie inside another one, and objects the script did not make
// (the program handed them over). Assigning a variable that has no setter raises an error.
//
// Bound class hierarchies are single inheritance with every base at the start of the derived
// object, so an address is the same under each of its types.
//
// All functions run on the thread running the script, under the state's lock (zcLuaLock).
#include <cstdint>
#include <string>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

/// What a wrapper found wrong; zLuaEntry raises it after the wrapper returned.
struct zsLuaFailure
{
    enum zeKind { NONE, ARGUMENT, SELF, VARIABLE_SELF, ASSIGNMENT, TEXT };
    zeKind eKind = NONE;
    std::string sName;      ///< the operation or variable
    int nArgument = 0;      ///< the failing argument's position (ARGUMENT)
    std::string sGiven;     ///< the type the value had
    std::string sExpected;  ///< the type expected
    std::string sText;      ///< TEXT: the whole message
    bool bDeleted = false;  ///< SELF, VARIABLE_SELF: the object was deleted
    /// The values the object checks passed at arguments 1 to 4 (the run time's own; the record's
    /// zLuaToObject finds their objects without looking at them again).
    const void* apChecked[4] = {};
    bool Failed() const { return eKind != NONE; }
};

typedef int (*zfnLuaWrapper)(lua_State* L, zsLuaFailure& failure);

/// Runs a wrapper and raises what it recorded (see the header's comment).
int zLuaRunWrapper(lua_State* L, zfnLuaWrapper wrapper, const char* name);
template <zfnLuaWrapper W> int zLuaEntry(lua_State* L) { return zLuaRunWrapper(L, W, nullptr); }

// ---- failures --------------------------------------------------------------------------------
/// Records the argument error of operation `name` from the last failed check; returns 0.
int zLuaFailArgument(zsLuaFailure& f, const char* name);
/// The null-object error of operation `name` ("invalid 'self' in function 'name'"), noting a
/// deleted object when argument 1 is a dead value; returns 0.
int zLuaFailSelf(lua_State* L, zsLuaFailure& f, const char* name);
/// The same for a variable ("invalid 'self' in accessing variable 'name'").
int zLuaFailVariableSelf(lua_State* L, zsLuaFailure& f, const char* name);
/// The assignment error after a failed check of argument 2 of a setter.
int zLuaFailAssignment(zsLuaFailure& f);
/// Any other error, raised as it is; returns 0.
int zLuaFailText(zsLuaFailure& f, const std::string& text);
/// An index that must lie in 0..count-1: true when it does, else records
/// "index 7 out of range 0..3 in function 'name'".
bool zLuaCheckIndex(zsLuaFailure& f, long long index, long long count, const char* name);

// ---- type names ------------------------------------------------------------------------------
/// A type name with an identity given once in the process, so that a check or a push finds the
/// type by an integer instead of its text. `name` (may start with "const ") must live as long as
/// the program (a literal); the wrappers hold one per name they use, made on first use
/// (zLUA_TYPE). Each function taking a type name as a text has a form taking one of these.
class zcLuaTypeName
{
public:
    explicit zcLuaTypeName(const char* name);
    const char* Name() const { return m_pName; }  ///< as given
    int Id() const { return m_nId; }              ///< of the name without "const "
    bool IsConst() const { return m_bConst; }

private:
    const char* m_pName;
    int m_nId = 0;
    bool m_bConst = false;
};
/// The zcLuaTypeName of a literal, made once where it is written.
#define zLUA_TYPE(name) ([]() -> const zcLuaTypeName& { static const zcLuaTypeName kType(name); return kType; }())

// ---- checks ---------------------------------------------------------------------------------
enum : unsigned {
    zLUA_OPTIONAL = 1,     ///< the argument may be left off at the end of the call
    zLUA_NIL_REFUSED = 2,  ///< objects: nil is refused (a parameter taken by reference or value)
    zLUA_SELF = 4,         ///< objects: a method's object (a dead one passes: see zLuaFailSelf)
};
/// An object of `type` or a type derived from it (`type` may start with "const "), a table whose
/// ".c_instance" holds one, or nil (unless refused). A dead value is refused, except as self.
bool zLuaCheckObject(lua_State* L, int idx, const char* type, zsLuaFailure& f, unsigned flags = 0);
bool zLuaCheckObject(lua_State* L, int idx, const zcLuaTypeName& type, zsLuaFailure& f, unsigned flags = 0);
/// The class table of `type` (static functions and constructors).
bool zLuaCheckClassTable(lua_State* L, int idx, const char* type, zsLuaFailure& f);
/// A number, or a string that converts to one; nil is refused.
bool zLuaCheckNumber(lua_State* L, int idx, zsLuaFailure& f, unsigned flags = 0);
/// A string, a number (taken as its text) or nil.
bool zLuaCheckString(lua_State* L, int idx, zsLuaFailure& f, unsigned flags = 0);
/// true, false or nil.
bool zLuaCheckBoolean(lua_State* L, int idx, zsLuaFailure& f, unsigned flags = 0);
/// Nothing at `idx` (expected type "[no object]").
bool zLuaCheckNoMore(lua_State* L, int idx, zsLuaFailure& f);
/// A 64-bit integer held by value (`type` "zINT64" or "moUINT64"): a value of that type, or a Lua
/// integer (not negative for "moUINT64"); nil is refused.
bool zLuaCheckInteger64(lua_State* L, int idx, const char* type, zsLuaFailure& f, unsigned flags = 0);
/// A pointer only handed on: a light userdata, a live bound object, or nil.
bool zLuaCheckUserdata(lua_State* L, int idx, zsLuaFailure& f, unsigned flags = 0);
/// An object a callee takes over (it frees it from then on): one the script made with `new` and
/// has not handed over yet, one a function returned for Lua to own (`//@owned`, a copy), or nil.
/// Refuses one made with `new_local` and one the program holds, recording "<name>: ...".
bool zLuaCheckTakeOver(lua_State* L, int idx, zsLuaFailure& f, const char* name);
/// After the callee took the object at `idx`: the program's from now on (Lua no longer owns it, a
/// second hand-over, `delete` and `tolua.takeownership` are refused).
void zLuaTakenOver(lua_State* L, int idx);

// ---- conversions into the program (after the checks passed) ---------------------------------
/// The object's address; null for nil; `absent` when the argument was left off.
void* zLuaToObject(lua_State* L, int idx, void* absent = nullptr);
/// The same after zLuaCheckObject passed the argument with the same failure record (a wrapper's).
void* zLuaToObject(lua_State* L, int idx, const zsLuaFailure& f, void* absent = nullptr);
double zLuaToNumber(lua_State* L, int idx, double absent = 0);
/// Truncated toward zero, held to the 32-bit range.
int zLuaToInt(lua_State* L, int idx, int absent = 0);
/// The whole unsigned 32-bit range; negative values wrap as the C conversion of an int does.
unsigned zLuaToUnsigned(lua_State* L, int idx, unsigned absent = 0);
long long zLuaToInt64(lua_State* L, int idx, long long absent = 0);
/// The value zLuaCheckInteger64 passed: the Lua integer, or the 64 bits the object holds.
long long zLuaToInteger64(lua_State* L, int idx);
/// A character: the number truncated toward zero; a code point (0 to 0x10FFFF) passes whole, any
/// other value keeps its low 16 bits, as a 16-bit character would.
wchar_t zLuaToChar(lua_State* L, int idx, wchar_t absent = 0);
/// false for nil and false.
bool zLuaToBoolean(lua_State* L, int idx, bool absent = false);
/// The text through moFromUTF8LUA (valid until the call returns; never freed by the caller);
/// an empty text for nil, `absent` when left off.
const wchar_t* zLuaToWide(lua_State* L, int idx, const wchar_t* absent = L"");
/// The same text in a string lent from the thread's pool for the life of this value: the strings
/// keep their room from call to call, so decoding a text allocates nothing once a text as long
/// has been met. A wrapper holds one per text parameter.
class zcLuaWideArgument
{
public:
    zcLuaWideArgument(lua_State* L, int idx, const wchar_t* absent = L"");
    ~zcLuaWideArgument();
    zcLuaWideArgument(const zcLuaWideArgument&) = delete;
    zcLuaWideArgument& operator=(const zcLuaWideArgument&) = delete;
    std::wstring& Text() { return *m_pText; }

private:
    std::wstring* m_pText;
};
/// A light userdata's pointer, a bound object's address; null for nil or when left off.
void* zLuaToUserdata(lua_State* L, int idx);
/// The UTF-8 bytes; empty for nil.
std::string zLuaToNarrow(lua_State* L, int idx, const char* absent = "");

// ---- what tagged calls change ---------------------------------------------------------------
/// What a bound operation changes, as its declaration tags it. The program's gate (installed
/// with zSetLuaEffectGate) decides from it whether a call may run in the present script run.
enum zeLuaEffect : int {
    zLUA_EFFECT_ENTRY = 1,        ///< the content of a node's entry
    zLUA_EFFECT_SECTION_ENTRIES,  ///< which entries a section holds (entries added, taken out, moved)
    zLUA_EFFECT_STRUCTURE,        ///< the structure definition (element and attribute types, lists, ...)
    zLUA_EFFECT_STYLES,           ///< styles, style sets and output orders
    zLUA_EFFECT_SETTINGS,         ///< the document's settings (properties, sort methods, special fields)
    zLUA_EFFECT_DOCUMENT_LIFE,    ///< opens, closes, saves or replaces a document
    zLUA_EFFECT_FREE,             ///< frees an object (`pTarget`)
    zLUA_EFFECT_COMMAND,          ///< a whole program command that asks, checks out and announces itself
    zLUA_EFFECT_OF_MEMBER = 100,  ///< (zLuaEffectOf only) as the member the vector was read from is tagged
};

// ---- results --------------------------------------------------------------------------------
void zLuaPushInteger(lua_State* L, long long value);
void zLuaPushNumber(lua_State* L, double value);
void zLuaPushBoolean(lua_State* L, bool value);
/// UTF-8 of the wide text; nil for a null pointer.
void zLuaPushWide(lua_State* L, const wchar_t* text);
void zLuaPushWide(lua_State* L, const std::wstring& text);
/// A text parameter pushed back after the call (see the non-const references above): the same
/// string as zLuaPushWide gives, taken from the argument at `idx` without encoding when the
/// argument's bytes are already the UTF-8 of `text`.
void zLuaPushWideBack(lua_State* L, const std::wstring& text, int idx);
/// The bytes as they are; nil for a null pointer.
void zLuaPushNarrow(lua_State* L, const char* text);
/// A pointer only handed on (a `void*` result), as a light userdata; nil for null.
void zLuaPushAddress(lua_State* L, const void* address);
/// All the bytes, embedded zeros included.
void zLuaPushNarrow(lua_State* L, const std::string& bytes);
/// The object as a value of `type` (may start with "const "), not owned; nil for null.
void zLuaPushObject(lua_State* L, void* object, const char* type);
void zLuaPushObject(lua_State* L, void* object, const zcLuaTypeName& type);
/// The same, owned by Lua (a new object, or a result copied to the heap).
void zLuaPushOwned(lua_State* L, void* object, const char* type);
void zLuaPushOwned(lua_State* L, void* object, const zcLuaTypeName& type);
/// An object that lies inside the value at `selfIdx` (a member held by value, a view into it):
/// not owned, and dead when that value's object is destroyed.
/// `name` and `effect` (a tagged member, zLUA_EFFECT_OF_MEMBER: untagged) are what a change of a
/// member vector is reported as (see zLuaEffectOf).
void zLuaPushMember(lua_State* L, void* member, const char* type, int selfIdx, const char* name = nullptr,
                    zeLuaEffect effect = zLUA_EFFECT_OF_MEMBER);
void zLuaPushMember(lua_State* L, void* member, const zcLuaTypeName& type, int selfIdx, const char* name = nullptr,
                    zeLuaEffect effect = zLUA_EFFECT_OF_MEMBER);

// ---- tagged calls: operations that change the program's objects ----------------------------
/// One tagged call as the gate sees it.
struct zsLuaEffectCall
{
    zeLuaEffect eEffect = zLUA_EFFECT_ENTRY;
    const char* pName = "";        ///< the operation or variable ("SetAttributeS", "m_bDTDChanged")
    void* pObject = nullptr;       ///< what is changed: self, or the object argument of a free function
    const char* pType = nullptr;   ///< its registered type name ("zcEntry", "zcDocument", ...)
    void* pTarget = nullptr;       ///< a node the call takes in, takes out or frees (null: none)
    lua_State* L = nullptr;        ///< the call's stack
    int nValueIndex = 0;           ///< stack index of the value assigned or the flag set (0: none)
    int nObjectIndex = 0;          ///< stack index of the object's value (0: none; see zcLuaEffectScope)
    /// The target is owned by Lua (made with `new_local`): the collector would free it, so it
    /// joins no tree; zcLuaEffectScope refuses such a call before the gate is asked.
    bool bTargetOwnedByLua = false;
};

/// The call a generated wrapper makes of the object at `objectIdx`: an object lying inside
/// another one (a member, a member vector) is seen as that owner; a change of a member vector
/// (`effect` zLUA_EFFECT_OF_MEMBER) carries the member's name and tag when the member is tagged; the node at `targetIdx`
/// (0: none; a value of another type: none) is the node taken in, taken out or freed.
zsLuaEffectCall zLuaEffectOf(lua_State* L, zeLuaEffect effect, const char* name, int objectIdx, int valueIdx = 0,
                             int targetIdx = 0);

/// Before a tagged call: true lets it run; false refuses it with `refusal` (the whole message).
typedef bool (*zfnLuaEffectBefore)(const zsLuaEffectCall& call, std::string& refusal);
/// After a call the gate let run (also when it threw).
typedef void (*zfnLuaEffectAfter)(const zsLuaEffectCall& call);
/// Installs the program's gate (nulls: none). Without a gate a tagged call runs only on an object
/// the script made itself (`nObjectIndex`, see zLuaIsScratchObject); any other is refused with
/// "<name>: not available in this version".
void zSetLuaEffectGate(zfnLuaEffectBefore before, zfnLuaEffectAfter after);

/// The gate around one tagged call inside a wrapper: the constructor asks it, the destructor
/// ends the call's span. Make it after the checks, run the change only when Allowed() (else
/// return 0: the refusal is in the failure record), and end the scope before pushing results.
class zcLuaEffectScope
{
public:
    zcLuaEffectScope(zsLuaFailure& failure, const zsLuaEffectCall& call);
    ~zcLuaEffectScope();
    zcLuaEffectScope(const zcLuaEffectScope&) = delete;
    zcLuaEffectScope& operator=(const zcLuaEffectScope&) = delete;
    bool Allowed() const { return m_bAllowed; }

private:
    zsLuaEffectCall m_Call;
    bool m_bAllowed = false;
};

// ---- registration ---------------------------------------------------------------------------
typedef void (*zfnLuaCollector)(void* object);
typedef bool (*zfnLuaObjectTest)(void* object);

/// One bound class.
struct zsLuaClass
{
    const char* pLuaName = nullptr;   ///< the table's name (in the globals or in `pOuter`'s table)
    const char* pType = nullptr;      ///< the registered type name
    const char* pBase = nullptr;      ///< the base type (null: none)
    const char* pOuter = nullptr;     ///< the enclosing class's type (null: a global table)
    zfnLuaCollector fnCollector = nullptr;  ///< deletes an object Lua owns (null: none)
    zfnLuaObjectTest fnOwnedElsewhere = nullptr;  ///< true: Lua must never delete it
    /// Casts: the object is of this class, given its address as `pCastRoot` (a polymorphic base);
    /// null: `tolua.cast` reaches this class from derived values only.
    const char* pCastRoot = nullptr;
    zfnLuaObjectTest fnIsA = nullptr;
    /// Called once when an object is first pushed (a node marks itself so that its destructor
    /// notifies).
    void (*fnPushed)(void* object) = nullptr;
};

/// Opens the run time in `L`: the type tables, the identity table, the "tolua" table, the
/// destroyed-object hook and the object pusher of the core's typed script arguments. Once per
/// state; false for a null state.
bool zLuaRuntimeOpen(lua_State* L);
/// Registers a type name and its "const " form; a name with no class is an opaque type (values
/// pass and return, no operations). `collector`: what frees an owned value of it (a result
/// returned by value); null frees the memory without a destructor. A second registration of a
/// name changes nothing.
void zLuaRegisterType(lua_State* L, const char* type, zfnLuaCollector collector = nullptr);
/// Registers a class (its type registered first if it was not). Its table becomes the metatable
/// of its values; the base's table is looked in for what it lacks.
void zLuaRegisterClass(lua_State* L, const zsLuaClass& cls);

enum : unsigned {
    zLUA_NOT_IN_DOCUMENT_SCRIPTS = 1,  ///< refused while a script stored in a document runs
};
/// A method or static function (`name` in the class table of `type`), or a global function
/// (`type` null). Registering a name again replaces it (the last variant of an overload).
void zLuaAddFunction(lua_State* L, const char* type, const char* name, lua_CFunction fn, unsigned flags = 0);
/// A variable of the objects of `type`, or a global one (`type` null); `set` null: read-only.
void zLuaAddVariable(lua_State* L, const char* type, const char* name, lua_CFunction get, lua_CFunction set);
/// The numeric-index entries of `type`'s values.
void zLuaAddIndexing(lua_State* L, const char* type, lua_CFunction get, lua_CFunction set);
/// `delete` for `type`: refuses what belongs elsewhere, frees through the collector once.
void zLuaAddDelete(lua_State* L, const char* type);
/// `new` (not owned), `new_local` and the class table's call (owned) as one constructor wrapper
/// that returns a new object; the wrapper pushes it with zLuaPushNew.
void zLuaAddConstructor(lua_State* L, const char* type, lua_CFunction fn);
/// For constructor wrappers: pushes the new object, owned unless called as `new`.
void zLuaPushNew(lua_State* L, void* object, const char* type);
void zLuaPushNew(lua_State* L, void* object, const zcLuaTypeName& type);
/// A global constant.
void zLuaAddConstant(lua_State* L, const char* name, long long value);
void zLuaAddConstantNumber(lua_State* L, const char* name, double value);
void zLuaAddConstantString(lua_State* L, const char* name, const char* value);

/// One entry of a generated package's registration array (tools/bindgen), walked in order.
struct zsLuaRegistration
{
    enum zeKind { CLASS, FUNCTION, VARIABLE, CONSTANT, CONSTRUCTOR, DELETE, INDEXING };
    zeKind eKind;
    const char* pType;      ///< the class of a member; null: the globals
    const char* pName;      ///< the Lua name
    lua_CFunction fn;       ///< function, getter, constructor, ".geti"
    lua_CFunction fnSet;    ///< setter, ".seti" (null: none)
    long long nValue;       ///< CONSTANT
    const zsLuaClass* pClass;  ///< CLASS
    unsigned nFlags;        ///< FUNCTION: zLUA_NOT_IN_DOCUMENT_SCRIPTS
    /// VARIABLE, a global pointer: sets it to null when it holds the given object (see
    /// zLuaAddPointerVariableForget).
    void (*fnForget)(void* object) = nullptr;
};
/// A global pointer variable that scripts assign: `forget` nulls it when it holds the object. The
/// run time calls it for every object deleted through the bindings (delete, a collector) or
/// reporting its end, so the variable never keeps an address a script freed.
void zLuaAddPointerVariableForget(void (*forget)(void* object));
/// Registers `count` entries in their order.
void zLuaRegisterAll(lua_State* L, const zsLuaRegistration* items, unsigned long count);

/// What a generated package registers (its manifest has the names).
struct zsLuaPackageCounts
{
    int nClasses, nFunctions, nVariables, nConstants;
};

// ---- objects the script made -----------------------------------------------------------------
/// Whether the value at `idx` is an object the script made (by a constructor, a copy returned by
/// value, or what lies inside one).
bool zLuaIsScratchObject(lua_State* L, int idx);
/// Whether a callee of the program took the value's object over (zLuaTakenOver).
bool zLuaIsTakenOver(lua_State* L, int idx);
/// Whether Lua owns the value at `idx` (its collector would free the object).
bool zLuaIsOwnedValue(lua_State* L, int idx);

// ---- inspection (tests and the "tolua" table) ------------------------------------------------
/// The type name zLuaTypeName gives the value at `idx`.
std::string zLuaTypeName(lua_State* L, int idx);
/// How many owned objects collectors have deleted in this state.
long long zLuaCollectedCount(lua_State* L);
