#include "scripting/runtime/binding.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/addressmap.h"

namespace {

constexpr unsigned kBoxMagic = 0x7a644278;  // marks the userdata this run time made

struct zsType;
struct zcRuntime;
struct zsBox;

// What a value lying inside another object (a member, a view into it), or read as a member, keeps
// beside its box: most values are neither, so their boxes carry only a pointer to this.
struct zsInside
{
    zsBox* pBox = nullptr;
    void* pOwner = nullptr;              // the object it lies inside (dies with it); null once dead
    const zsType* pOwnerType = nullptr;  // the type of pOwner, when known
    const char* pMember = nullptr;       // the member it was read as (a tagged change's name)
    int nMemberEffect = zLUA_EFFECT_OF_MEMBER;  // that member's tag
    zsInside* pNext = nullptr;           // the register's chain of pOwner
    zsInside** ppPrev = nullptr;         // what points at this one (null: not listed)
};

// One value of an object in Lua. What another thread changes (an object ending there, under
// RuntimesMutex) has a byte of its own; the flags only the state's thread sets share one.
struct zsBox
{
    zsBox() : bConst(false), bScratch(false), bResult(false), bTakenOver(false), bPeer(false), bUnfinalized(false) {}
    unsigned nMagic = kBoxMagic;
    int nSlot = 0;           // its place in the state's table of values (0: none)
    void* p = nullptr;
    zsType* pType = nullptr;
    zcRuntime* pRuntime = nullptr;
    zsInside* pInside = nullptr;  // null: it lies inside nothing, read as no member (freed with the box)
    bool bOwned = false;
    bool bDead = false;
    bool bListed = false;    // in the register of live objects (under p)
    bool bConst : 1;
    bool bScratch : 1;       // made by the script (see zLuaIsScratchObject)
    bool bResult : 1;        // Lua owns it as a function's result, not as made with new_local
    bool bTakenOver : 1;     // a callee of the program took it over (zLuaTakenOver)
    bool bPeer : 1;          // has a peer table (its user value)
    bool bUnfinalized : 1;   // has no finalizer (see zcRuntime)
    unsigned nSlotTable = 0; // which table of values nSlot is a place in (see zcRuntime)
};
static_assert(sizeof(zsBox) <= 48, "a value's box stays small: the collector's work follows its size");

void* OwnerOf(const zsBox* box)
{
    return box->pInside ? box->pInside->pOwner : nullptr;
}

// The values lying inside other objects by the address of the object they lie inside, in constant
// time (many may share one address). The records are the chains' links, so listing and unlisting
// allocate nothing; the bucket array grows and shrinks with the number listed.
class zcInsideRegister
{
public:
    void Add(zsInside* in)
    {
        if (m_nCount + 1 > m_Buckets.size())
            Rehash(m_Buckets.empty() ? 64 : m_Buckets.size() * 2);
        LinkInto(m_Buckets[Bucket(in->pOwner)], in);
        ++m_nCount;
    }
    void Remove(zsInside* in)
    {
        if (!in->ppPrev)
            return;
        *in->ppPrev = in->pNext;
        if (in->pNext)
            in->pNext->ppPrev = in->ppPrev;
        in->pNext = nullptr;
        in->ppPrev = nullptr;
        --m_nCount;
        if (m_Buckets.size() > 1024 && m_nCount < m_Buckets.size() / 8)
            Rehash(m_Buckets.size() / 4);
    }
    // The boxes listed under `owner`, into `out`.
    void Find(void* owner, std::vector<zsBox*>& out) const
    {
        if (m_Buckets.empty())
            return;
        for (zsInside* in = m_Buckets[Bucket(owner)]; in; in = in->pNext)
            if (in->pOwner == owner)
                out.push_back(in->pBox);
    }
    template <class F> void ForEach(F f) const
    {
        for (zsInside* head : m_Buckets)
            for (zsInside* in = head; in;) {
                zsInside* next = in->pNext;
                f(in);
                in = next;
            }
    }

private:
    size_t Bucket(const void* key) const
    {
        // Objects are aligned: the low bits carry nothing; a multiplicative hash spreads the rest.
        const auto v = reinterpret_cast<uintptr_t>(key) >> 3;
        return static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> m_nShift);
    }
    static void LinkInto(zsInside*& head, zsInside* in)
    {
        in->pNext = head;
        in->ppPrev = &head;
        if (head)
            head->ppPrev = &in->pNext;
        head = in;
    }
    void Rehash(size_t buckets)
    {
        std::vector<zsInside*> old(buckets, nullptr);
        old.swap(m_Buckets);
        m_nShift = 64;
        for (size_t n = buckets; n > 1; n >>= 1)
            --m_nShift;
        for (zsInside* head : old)
            for (zsInside* in = head; in;) {
                zsInside* next = in->pNext;
                LinkInto(m_Buckets[Bucket(in->pOwner)], in);
                in = next;
            }
    }

    std::vector<zsInside*> m_Buckets;  // a power of two of them
    unsigned m_nShift = 64;
    size_t m_nCount = 0;
};

struct zsType
{
    std::string sName;
    int nId = 0;                   // the process's identity of the name (zcLuaTypeName)
    zsType* pBase = nullptr;
    // The type's bases from the root down to itself (chain[nDepth] == this), so that whether it
    // is of another type is one comparison (see IsA); made anew when a base joins.
    std::vector<const zsType*> chain;
    size_t nDepth = 0;
    bool bClass = false;
    zsLuaClass cls;                // valid when bClass
    std::string sLuaName;          // copies of the class's texts
    std::string sCastRoot;
    zfnLuaCollector fnFree = nullptr;  // of an opaque type's owned values
    int nTableRef = LUA_NOREF;         // the class table: the metatable of its values
    int nConstTableRef = LUA_NOREF;    // the metatable of its const values
    // The metatables of values without a finalizer: the class table's metamethods but "__gc";
    // "__metatable" gives scripts the class table (or the const one) as before.
    // The non-const one looks a method up in the class table itself, without calling Index, while
    // no class along the chain has variables or numeric indexing; a value with a peer table has
    // the third, which always calls Index (the peer comes first).
    int nUnfinalizedTableRef = LUA_NOREF;
    int nUnfinalizedConstTableRef = LUA_NOREF;
    int nUnfinalizedPeerTableRef = LUA_NOREF;
};

struct zsNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// A type named by a text the bindings keep (their literals): found by the text's address.
struct zsTypeSlot
{
    const char* pKey = nullptr;
    zsType* pType = nullptr;
    bool bConst = false;
};

struct zcRuntime
{
    std::array<zsTypeSlot, 1024> typeCache{};
    std::unordered_map<std::string, std::unique_ptr<zsType>, zsNameHash, std::equal_to<>> types;
    std::vector<zsType*> typesById;  // by zcLuaTypeName's identity (null: not registered here)
    // The live objects' values by address (the register a destroyed object's values are found
    // in, and the identity index a push finds an object's value in); changed under
    // RuntimesMutex, its count read without it as a hint.
    zcAddressMap<zsBox*> live;
    zcInsideRegister inside;                                // by the address they lie inside
    // The values themselves, weakly, in a table by slot (a box keeps its slot): a push finds an
    // object's value through `live`, then its slot. Freed slots are used again first.
    // A value whose object ended is no longer listed, so when the table is made anew it keeps a
    // place of the old one: the table's number tells such places apart.
    int nIdentityRef = LUA_NOREF;
    unsigned nTable = 0;
    std::vector<int> freeSlots;
    int nNextSlot = 1;
    int nRootMetaRef = LUA_NOREF;
    // Most values are of objects the program owns, lying inside nothing: Lua frees their boxes
    // without a finalizer, so they are in no register of this run time. They have places in a
    // table of their own with weak values, found by their objects' addresses (weakSlots); after
    // a collection that could have freed many of them, the places whose values went are given
    // back (see AfterCollection). An object's end is queued
    // (deaths, under RuntimesMutex: objects may end on another thread) and its value dies when
    // the state's thread next reaches a value. A value Lua comes to own gets its finalizer and
    // is listed as well.
    int nWeakRef = LUA_NOREF;
    zcAddressMap<int> weakSlots;       // the places by address (one each; only the state's thread)
    std::vector<const void*> weakKeys;  // by place: the address a place was taken for (0: free)
    std::vector<int> weakFree;
    int nWeakNext = 1;
    // Nothing else holds such a value: one the script lets go is freed by the next collection
    // (with no finalizer to run first), so the memory of values made once and dropped, as a walk
    // over a document makes them, is used again at the pace the values are made.
    size_t nWeakMade = 0;              // values made since the last collection ended
    size_t nWeakFreeable = 0;          // values made before it since the places were last reclaimed
    uintptr_t nWeakResizes = 0;        // how often the table was made to give room back (its keys)
    bool bWeakReclaimedIdle = false;   // the last reclaim followed a collection with no value made
    bool bUnfinalizedMade = false;     // (under RuntimesMutex) deaths are queued from then on
    std::atomic<bool> bDeathsQueued{false};
    std::vector<void*> deaths;         // (under RuntimesMutex) addresses of objects ended
    size_t nDeathsSorted = 0;          // the queue's length when last sorted and made unique
    bool bConstructOwned = false;
    long long nCollected = 0;
    std::set<std::string> unknownPushed;
};

std::mutex& RuntimesMutex()
{
    static std::mutex m;
    return m;
}
std::vector<zcRuntime*>& Runtimes()
{
    static std::vector<zcRuntime*> r;
    return r;
}

const char kRuntimeKey = 0;  // its address keys the run time in the registry

// The run time last found for a state's main thread on this thread; a run time opening or closing
// anywhere makes every such memory stale (a new state may take a closed one's address). Only main
// threads are remembered: a coroutine's memory may go to a new state while its own lives on.
std::atomic<unsigned> g_nRuntimeEpoch{0};
struct zsLastRuntime
{
    lua_State* L = nullptr;
    zcRuntime* rt = nullptr;
    unsigned nEpoch = 0;
};
thread_local zsLastRuntime t_LastRuntime;

zcRuntime* Runtime(lua_State* L)
{
    if (!L)
        return nullptr;
    const unsigned epoch = g_nRuntimeEpoch.load(std::memory_order_relaxed);
    if (t_LastRuntime.L == L && t_LastRuntime.nEpoch == epoch)
        return t_LastRuntime.rt;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kRuntimeKey);
    auto* rt = static_cast<zcRuntime*>(lua_touserdata(L, -1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    const bool main = lua_tothread(L, -1) == L;
    lua_pop(L, 2);
    if (rt && main)
        t_LastRuntime = {L, rt, epoch};
    return rt;
}

std::string_view StripConst(std::string_view name, bool& isConst)
{
    isConst = name.substr(0, 6) == "const ";
    return isConst ? name.substr(6) : name;
}

zsType* FindType(zcRuntime* rt, std::string_view name)
{
    if (!rt)
        return nullptr;
    auto it = rt->types.find(name);
    return it == rt->types.end() ? nullptr : it->second.get();
}

// The type `name` names ("const " in front for the const form). The bindings name types by
// literals, so a name is looked up by its address first; the text is compared to be sure.
zsType* TypeNamed(zcRuntime* rt, const char* name, bool& isConst)
{
    if (!rt || !name)
        return nullptr;
    const auto bits = reinterpret_cast<uintptr_t>(name);
    zsTypeSlot& slot = rt->typeCache[((bits * 0x9E3779B97F4A7C15ull) >> 54) & (rt->typeCache.size() - 1)];
    if (slot.pKey == name && std::strcmp(name + (slot.bConst ? 6 : 0), slot.pType->sName.c_str()) == 0 &&
        (!slot.bConst || std::memcmp(name, "const ", 6) == 0)) {
        isConst = slot.bConst;
        return slot.pType;
    }
    zsType* type = FindType(rt, StripConst(name, isConst));
    if (type)
        slot = {name, type, isConst};
    return type;
}

bool IsA(const zsType* type, const zsType* wanted)
{
    return type && wanted && wanted->nDepth <= type->nDepth && type->chain[wanted->nDepth] == wanted;
}

// The identities of type names, one per name in the process (under its mutex; read through
// zcLuaTypeName without it once given).
int TypeIdentity(std::string_view bare)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, int, zsNameHash, std::equal_to<>> ids;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = ids.find(bare);
    if (it != ids.end())
        return it->second;
    const int id = static_cast<int>(ids.size()) + 1;
    ids.emplace(std::string(bare), id);
    return id;
}

void MakeChain(zsType* type)
{
    type->chain.clear();
    for (const zsType* t = type; t; t = t->pBase)
        type->chain.push_back(t);
    std::reverse(type->chain.begin(), type->chain.end());
    type->nDepth = type->chain.size() - 1;
}

// Every type's chain of bases, made anew (a base joined one of them).
void MakeChains(zcRuntime* rt)
{
    for (auto& entry : rt->types)
        MakeChain(entry.second.get());
}

// A new type joins the run time's tables.
void Enter(zcRuntime* rt, std::unique_ptr<zsType> type)
{
    zsType* t = type.get();
    t->nId = TypeIdentity(t->sName);
    if (rt->typesById.size() <= static_cast<size_t>(t->nId))
        rt->typesById.resize(static_cast<size_t>(t->nId) + 64, nullptr);
    rt->typesById[static_cast<size_t>(t->nId)] = t;
    rt->types.emplace(t->sName, std::move(type));
    MakeChain(t);  // (its base, if any, is in the tables already)
}

zsType* TypeOfName(const zcRuntime* rt, const zcLuaTypeName& name)
{
    const auto id = static_cast<size_t>(name.Id());
    return id < rt->typesById.size() ? rt->typesById[id] : nullptr;
}

// The values without a finalizer of the objects that ended since the last call die and leave the
// table by address (see zcRuntime). Runs on the state's thread; leaves the stack as it was.
void ApplyDeaths(lua_State* L, zcRuntime* rt)
{
    thread_local std::vector<void*> ended;
    if (!lua_checkstack(L, 3))
        return;  // (out of memory: the next reach of a value tries again)
    ended.clear();
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        ended.swap(rt->deaths);
        rt->nDeathsSorted = 0;
        rt->bDeathsQueued.store(false, std::memory_order_relaxed);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nWeakRef);
    for (void* object : ended) {
        const int slot = rt->weakSlots.Find(object);
        if (!slot)
            continue;
        if (lua_rawgeti(L, -1, slot) == LUA_TUSERDATA) {
            auto* box = static_cast<zsBox*>(lua_touserdata(L, -1));
            if (box->p == object) {
                box->bDead = true;
                box->bOwned = false;
                box->p = nullptr;
            }
        }
        lua_pop(L, 1);
        // (The place stays the dead value's until it is collected.)
        rt->weakSlots.Remove(object);
    }
    lua_pop(L, 1);
}

inline void ApplyQueuedDeaths(lua_State* L, zcRuntime* rt)
{
    if (rt && rt->bDeathsQueued.load(std::memory_order_acquire))
        ApplyDeaths(L, rt);
}

// The box at `idx`, whose Lua type is `luaType`.
zsBox* ToBoxOfType(lua_State* L, int idx, int luaType)
{
    if (luaType != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(zsBox))
        return nullptr;
    auto* box = static_cast<zsBox*>(lua_touserdata(L, idx));
    if (!box || box->nMagic != kBoxMagic)
        return nullptr;
    ApplyQueuedDeaths(L, box->pRuntime);  // a value is never seen alive after its object ended
    return box;
}

zsBox* ToBox(lua_State* L, int idx)
{
    return ToBoxOfType(L, idx, lua_type(L, idx));
}

// The box a value stands for: the value itself, or a table's ".c_instance".
zsBox* ToBoxOrInstanceOfType(lua_State* L, int idx, int luaType)
{
    if (zsBox* box = ToBoxOfType(L, idx, luaType))
        return box;
    if (luaType != LUA_TTABLE)
        return nullptr;
    lua_getfield(L, idx, ".c_instance");
    zsBox* box = ToBox(L, -1);
    lua_pop(L, 1);
    return box;
}

zsBox* ToBoxOrInstance(lua_State* L, int idx)
{
    return ToBoxOrInstanceOfType(L, idx, lua_type(L, idx));
}

// What scripts stored in documents get for a class table or the "tolua" table: a read-only view
// (a userdata, so that not even rawset changes what later scripts see).
constexpr unsigned kViewMagic = 0x7a645677;
struct zsView
{
    unsigned nMagic = kViewMagic;
    zsType* pType = nullptr;  // the class of a class table's view; null for another table
};

const zsView* ToView(lua_State* L, int idx)
{
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(zsView))
        return nullptr;
    auto* view = static_cast<const zsView*>(lua_touserdata(L, idx));
    return view && view->nMagic == kViewMagic ? view : nullptr;
}

zsType* ClassTableType(lua_State* L, int idx)
{
    if (const zsView* view = ToView(L, idx))
        return view->pType;
    if (lua_type(L, idx) != LUA_TTABLE)
        return nullptr;
    lua_rawgetp(L, idx, &kBoxMagic);  // a class table names its type under this key
    auto* type = static_cast<zsType*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return type;
}

// Unlist and KillValuesOf run under RuntimesMutex.
void Unlist(zsBox* box)
{
    if (!box->pRuntime)
        return;
    if (box->bListed) {
        box->pRuntime->live.Remove(box->p, box);
        box->pRuntime->live.Shrink(1024, 8);
    }
    box->bListed = false;
    if (box->pInside)
        box->pRuntime->inside.Remove(box->pInside);
}

std::vector<void (*)(void*)>& PointerVariableForgets()
{
    static std::vector<void (*)(void*)> forgets;
    return forgets;
}

// Every value of the object, and of what lies inside it, goes dead; global pointer variables
// holding it are set to null.
void KillValuesOf(zcRuntime* rt, void* object)
{
    for (auto forget : PointerVariableForgets())
        forget(object);
    if (rt->bUnfinalizedMade) {
        rt->deaths.push_back(object);
        // An address may end many times before a script runs again: the queue is kept to the
        // addresses.
        if (rt->deaths.size() >= 4096 && rt->deaths.size() >= 2 * rt->nDeathsSorted) {
            std::sort(rt->deaths.begin(), rt->deaths.end());
            rt->deaths.erase(std::unique(rt->deaths.begin(), rt->deaths.end()), rt->deaths.end());
            rt->nDeathsSorted = rt->deaths.size();
        }
        rt->bDeathsQueued.store(true, std::memory_order_release);
    }
    thread_local std::vector<zsBox*> dying;
    dying.clear();
    rt->live.FindOf(object, [](zsBox* box) {
        dying.push_back(box);
        return false;
    });
    rt->inside.Find(object, dying);
    for (zsBox* box : dying) {
        Unlist(box);
        box->bDead = true;
        box->bOwned = false;
        box->p = nullptr;
        if (box->pInside)
            box->pInside->pOwner = nullptr;
    }
}

void ObjectDestroyed(void* object)
{
    std::lock_guard<std::mutex> lock(RuntimesMutex());
    for (zcRuntime* rt : Runtimes())
        KillValuesOf(rt, object);
}

zfnLuaCollector CollectorOf(const zsType* type)
{
    return type->bClass ? type->cls.fnCollector : nullptr;
}

bool OwnedElsewhere(const zsBox* box)
{
    if (box->bTakenOver)
        return true;
    return box->pType->bClass && box->pType->cls.fnOwnedElsewhere && box->pType->cls.fnOwnedElsewhere(box->p);
}

// Pushes t[name] without metamethods (class tables inherit through theirs); returns its type.
int RawField(lua_State* L, int idx, const char* name)
{
    idx = lua_absindex(L, idx);
    lua_pushstring(L, name);
    return lua_rawget(L, idx);
}

// Raises an error message with the position of the script that called in front.
int Raise(lua_State* L)
{
    luaL_where(L, 1);
    if (lua_rawlen(L, -1) == 0) {
        lua_pop(L, 1);
        luaL_where(L, 2);
    }
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int RaiseText(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    return Raise(L);
}

// ---- metamethods ---------------------------------------------------------------------------

// Looks `key` up along the chain of class tables from the one at `table`; pushes what it found
// (a getter's result for a variable) and answers true, or pushes nothing.
bool LookUpChain(lua_State* L, int table, int key, int object)
{
    lua_pushvalue(L, table);
    while (lua_istable(L, -1)) {
        const int t = lua_gettop(L);
        lua_pushvalue(L, key);
        if (lua_rawget(L, t) != LUA_TNIL) {
            lua_remove(L, t);
            return true;
        }
        lua_pop(L, 1);
        if (object && lua_type(L, key) == LUA_TSTRING) {
            if (RawField(L, t, ".get") == LUA_TTABLE) {
                lua_pushvalue(L, key);
                if (lua_rawget(L, -2) == LUA_TFUNCTION) {
                    lua_pushvalue(L, object);
                    lua_call(L, 1, 1);
                    lua_remove(L, t);
                    lua_remove(L, t);
                    return true;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        RawField(L, t, ".chain");
        lua_remove(L, t);
    }
    lua_pop(L, 1);
    return false;
}

// Finds a function under `name` (".geti", ".seti", ".set" entries) along the chain.
bool FindInChain(lua_State* L, int table, const char* field, int key)
{
    lua_pushvalue(L, table);
    while (lua_istable(L, -1)) {
        const int t = lua_gettop(L);
        if (RawField(L, t, field) != LUA_TNIL) {
            if (key == 0) {
                lua_remove(L, t);
                return true;
            }
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, key);
                if (lua_rawget(L, -2) != LUA_TNIL) {
                    lua_remove(L, t);
                    lua_remove(L, t);
                    return true;
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        RawField(L, t, ".chain");
        lua_remove(L, t);
    }
    lua_pop(L, 1);
    return false;
}

void PushTable(lua_State* L, const zsType* type, bool isConst);
void PeerJoined(lua_State* L, int idx, zsBox* box);

int Index(lua_State* L)
{
    if (const zsBox* box = ToBox(L, 1)) {
        if (box->bPeer) {
            if (lua_getiuservalue(L, 1, 1) == LUA_TTABLE) {
                lua_pushvalue(L, 2);
                if (lua_rawget(L, -2) != LUA_TNIL)
                    return 1;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        PushTable(L, box->pType, box->bConst);  // (not its metatable when it has no finalizer)
        const int mt = lua_gettop(L);
        const int keyType = lua_type(L, 2);
        if (keyType == LUA_TSTRING) {
            // Most look-ups are of a method of the value's own class.
            lua_pushvalue(L, 2);
            if (lua_rawget(L, mt) != LUA_TNIL)
                return 1;
            lua_pop(L, 1);
        } else if (keyType == LUA_TNUMBER && FindInChain(L, mt, ".geti", 0)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        if (LookUpChain(L, mt, 2, 1))
            return 1;
        lua_pushnil(L);
        return 1;
    }
    // A class table reached for what it lacks: its bases.
    if (lua_istable(L, 1)) {
        RawField(L, 1, ".chain");
        const int chain = lua_gettop(L);
        if (LookUpChain(L, chain, 2, 0))
            return 1;
    }
    lua_pushnil(L);
    return 1;
}

int NewIndex(lua_State* L)
{
    const zsBox* box = ToBox(L, 1);
    if (!box) {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    PushTable(L, box->pType, box->bConst);
    const int mt = lua_gettop(L);
    if (lua_type(L, 2) == LUA_TSTRING && FindInChain(L, mt, ".set", 2)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    if (lua_type(L, 2) == LUA_TNUMBER && FindInChain(L, mt, ".seti", 0)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
    }
    // A variable without a setter is read-only: the assignment must not land in the peer table,
    // where a later read would find it in place of the variable.
    if (lua_type(L, 2) == LUA_TSTRING && FindInChain(L, mt, ".get", 2)) {
        lua_pushfstring(L, "variable '%s' is read-only", lua_tostring(L, 2));
        return Raise(L);
    }
    // Anything else goes to the value's peer table.
    if (lua_getiuservalue(L, 1, 1) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setiuservalue(L, 1, 1);
        PeerJoined(L, 1, ToBox(L, 1));
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

// The table of values by slot keeps the size of its busiest moment: when most of its values are
// gone, the live ones move into a new table of their number (runs on the state's thread, which
// alone finalizes boxes, so the boxes listed stay in memory meanwhile).
void ShrinkValueTable(lua_State* L, zcRuntime* rt)
{
    const size_t slots = static_cast<size_t>(rt->nNextSlot - 1);
    if (slots < 4096 || rt->live.Count() * 8 > slots)
        return;
    std::vector<zsBox*> listed;
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        listed.reserve(rt->live.Count());
        rt->live.ForEach([&](zsBox* box) { listed.push_back(box); });
    }
    // A box its collection already cleared from the table waits for its finalizer: no slot.
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nIdentityRef);
    const int old = lua_gettop(L);
    size_t kept = 0;
    for (zsBox*& box : listed) {
        const bool placed = box->nSlot > 0 && box->nSlotTable == rt->nTable;
        const bool there = placed && lua_rawgeti(L, old, box->nSlot) == LUA_TUSERDATA && lua_touserdata(L, -1) == box;
        lua_pop(L, placed ? 1 : 0);
        if (!there) {
            box->nSlot = 0;
            box = nullptr;
        } else
            ++kept;
    }
    lua_createtable(L, static_cast<int>(kept), 0);
    const int fresh = lua_gettop(L);
    if (!lua_getmetatable(L, old))
        lua_pushnil(L);
    lua_setmetatable(L, fresh);  // weak values as before
    ++rt->nTable;
    int next = 1;
    for (zsBox* box : listed)
        if (box) {
            lua_rawgeti(L, old, box->nSlot);
            lua_rawseti(L, fresh, next);
            box->nSlot = next++;
            box->nSlotTable = rt->nTable;
        }
    lua_remove(L, old);
    lua_rawseti(L, LUA_REGISTRYINDEX, rt->nIdentityRef);
    rt->freeSlots.clear();
    rt->freeSlots.shrink_to_fit();
    rt->nNextSlot = next;
}

int Collect(lua_State* L)
{
    zsBox* box = ToBox(L, 1);
    if (!box)
        return 0;
    void* object = nullptr;
    zcRuntime* rt = nullptr;
    std::unique_ptr<zsInside> inside;
    {
        // Objects may end on another thread (ObjectDestroyed): the lists change under one lock,
        // never held while an object is freed (its destructor reports in).
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        Unlist(box);
        inside.reset(box->pInside);
        box->pInside = nullptr;
        if (box->pRuntime && box->nSlot > 0 && box->nSlotTable == box->pRuntime->nTable)
            box->pRuntime->freeSlots.push_back(box->nSlot);
        box->nSlot = 0;
        if (box->bOwned && !box->bDead && box->p && OwnedElsewhere(box)) {
            // Taken over by its owner since Lua got it (a style set added to a document).
            box->bOwned = false;
        } else if (box->bOwned && !box->bDead && box->p) {
            object = box->p;
            box->bOwned = false;
            box->bDead = true;
            box->p = nullptr;
            rt = box->pRuntime;
            if (rt)
                KillValuesOf(rt, object);
        }
    }
    if (object) {
        zfnLuaCollector collector = CollectorOf(box->pType);
        if (!collector)
            collector = box->pType->fnFree;
        try {
            if (collector)
                collector(object);
            else
                ::operator delete(object);
        } catch (...) {
            moLogError("Lua: a collector threw");
        }
        if (rt)
            ++rt->nCollected;
    }
    if (zcRuntime* owner = box->pRuntime)
        ShrinkValueTable(L, owner);
    return 0;
}

int Equal(lua_State* L)
{
    zsBox* a = ToBoxOrInstance(L, 1);
    zsBox* b = ToBoxOrInstance(L, 2);
    lua_pushboolean(L, a && b && !a->bDead && !b->bDead && a->p == b->p);
    return 1;
}

int InvalidOperand(lua_State* L)
{
    return RaiseText(L, "Attempt to perform operation on an invalid operand");
}

int CallValue(lua_State* L)
{
    if (lua_istable(L, 1) && !ToBox(L, 1)) {
        if (lua_rawgetp(L, 1, &kBoxMagic) == LUA_TLIGHTUSERDATA) {
            lua_pop(L, 1);
            if (RawField(L, 1, ".call") == LUA_TFUNCTION) {
                lua_insert(L, 1);
                lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
                return lua_gettop(L);
            }
        }
    }
    return RaiseText(L, "Attempt to call a non-callable object.");
}

int ViewIndex(lua_State* L)
{
    lua_getiuservalue(L, 1, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

int ViewNewIndex(lua_State* L)
{
    return RaiseText(L, "the program's tables are read-only in scripts stored in documents");
}

int ViewCall(lua_State* L)
{
    lua_getiuservalue(L, 1, 1);
    lua_replace(L, 1);
    return CallValue(L);
}

// Pushes a read-only view of the table on top (replacing it).
void PushView(lua_State* L, zsType* type)
{
    auto* view = static_cast<zsView*>(lua_newuserdatauv(L, sizeof(zsView), 1));
    new (view) zsView();
    view->pType = type;
    lua_insert(L, -2);
    lua_setiuservalue(L, -2, 1);
    if (luaL_newmetatable(L, "zd.view")) {
        lua_pushcfunction(L, ViewIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, ViewNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, ViewCall);
        lua_setfield(L, -2, "__call");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

void SetMetamethods(lua_State* L, int table, bool finalizer = true)
{
    static const luaL_Reg kMeta[] = {
        {"__index", Index},          {"__newindex", NewIndex},     {"__gc", Collect},
        {"__eq", Equal},             {"__call", CallValue},        {"__add", InvalidOperand},
        {"__sub", InvalidOperand},   {"__mul", InvalidOperand},    {"__div", InvalidOperand},
        {"__mod", InvalidOperand},   {"__pow", InvalidOperand},    {"__unm", InvalidOperand},
        {"__idiv", InvalidOperand},  {"__lt", InvalidOperand},     {"__le", InvalidOperand},
        {"__band", InvalidOperand},  {"__bor", InvalidOperand},    {"__bxor", InvalidOperand},
        {"__shl", InvalidOperand},   {"__shr", InvalidOperand},    {"__bnot", InvalidOperand},
        {nullptr, nullptr}};
    table = lua_absindex(L, table);
    for (const luaL_Reg* r = kMeta; r->name; ++r) {
        if (!finalizer && r->func == Collect)
            continue;
        lua_pushcfunction(L, r->func);
        lua_setfield(L, table, r->name);
    }
}

// The tables of a type: its class table and the table of its const values.
void MakeTables(lua_State* L, zcRuntime* rt, zsType* type)
{
    lua_newtable(L);
    SetMetamethods(L, -1);
    lua_pushlightuserdata(L, type);
    lua_rawsetp(L, -2, &kBoxMagic);
    lua_pushstring(L, type->sName.c_str());
    lua_setfield(L, -2, "__name");
    if (type->pBase) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, type->pBase->nTableRef);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, ".chain");
        lua_setmetatable(L, -2);  // static functions and constants of the bases
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nRootMetaRef);
        lua_setmetatable(L, -2);
    }
    const int table = lua_gettop(L);
    lua_pushvalue(L, -1);
    type->nTableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    SetMetamethods(L, -1);
    lua_pushvalue(L, table);
    lua_setfield(L, -2, ".chain");
    lua_pushstring(L, ("const " + type->sName).c_str());
    lua_setfield(L, -2, "__name");
    type->nConstTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
}

zsType* RegisterType(lua_State* L, zcRuntime* rt, std::string_view name)
{
    bool isConst = false;
    name = StripConst(name, isConst);
    if (zsType* known = FindType(rt, name))
        return known;
    auto type = std::make_unique<zsType>();
    type->sName = std::string(name);
    zsType* made = type.get();
    Enter(rt, std::move(type));
    MakeTables(L, rt, made);
    return made;
}

void PushTable(lua_State* L, const zsType* type, bool isConst)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, isConst ? type->nConstTableRef : type->nTableRef);
}

// Whether a look-up through a value of the type finds only what its class tables hold: no class
// along the chain has variables (".get") or numeric indexing (".geti").
bool FindsOnlyTableEntries(lua_State* L, const zsType* type)
{
    bool only = true;
    for (const zsType* t = type; t && only; t = t->pBase) {
        PushTable(L, t, false);
        const bool noVariables = RawField(L, -1, ".get") == LUA_TNIL;
        const bool noIndexing = RawField(L, -2, ".geti") == LUA_TNIL;
        lua_pop(L, 3);
        only = noVariables && noIndexing;
    }
    return only;
}

// The metatable a value of the type has: the class table (or the const one), or for a value
// without a finalizer the table standing for it.
void PushMetatable(lua_State* L, zsType* type, bool isConst, bool unfinalized, bool peer)
{
    if (!unfinalized) {
        PushTable(L, type, isConst);
        return;
    }
    int& ref = isConst ? type->nUnfinalizedConstTableRef : peer ? type->nUnfinalizedPeerTableRef : type->nUnfinalizedTableRef;
    if (ref == LUA_NOREF) {  // made when the first such value of the type is
        lua_newtable(L);
        SetMetamethods(L, -1, false);
        PushTable(L, type, isConst);
        lua_getfield(L, -1, "__name");
        lua_setfield(L, -3, "__name");
        // Lua looks the key up in the class table, then along the class tables' own metatables
        // (Index on a class table): what Index would find for the value.
        if (!isConst && !peer && FindsOnlyTableEntries(L, type)) {
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, "__index");
        }
        lua_setfield(L, -2, "__metatable");
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

// Variables or numeric indexing joined `type`: its values and those of the types derived from
// it look up through Index from now on.
void IndexThroughIndex(lua_State* L, zcRuntime* rt, const zsType* type)
{
    for (auto& entry : rt->types) {
        const zsType* t = entry.second.get();
        if (t->nUnfinalizedTableRef == LUA_NOREF || !IsA(t, type))
            continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, t->nUnfinalizedTableRef);
        lua_pushcfunction(L, Index);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
}

// A value without a finalizer that got a peer table takes the metatable that looks there first.
void PeerJoined(lua_State* L, int idx, zsBox* box)
{
    box->bPeer = true;
    if (!box->bUnfinalized || box->bConst)
        return;
    idx = lua_absindex(L, idx);
    PushMetatable(L, box->pType, false, true, true);
    lua_setmetatable(L, idx);
}

// The value at `idx` (`box`), without a finalizer until now, gets one and joins the register:
// Lua owns its object from now on, or it keeps what must be freed with it.
void Finalize(lua_State* L, int idx, zsBox* box)
{
    if (!box->bUnfinalized)
        return;
    box->bUnfinalized = false;
    idx = lua_absindex(L, idx);
    PushTable(L, box->pType, box->bConst);
    lua_setmetatable(L, idx);
    std::lock_guard<std::mutex> lock(RuntimesMutex());
    if (box->pRuntime && !box->bDead) {
        box->pRuntime->live.Add(box->p, box);
        box->bListed = true;
    }
}

void PushOfType(lua_State* L, zcRuntime* rt, void* object, zsType* type, bool isConst, bool owned, void* inside);

// A type the bindings name that no registration made: an opaque one from now on.
zsType* UnknownPushed(lua_State* L, zcRuntime* rt, const char* typeName, bool& isConst)
{
    const std::string_view bare = StripConst(typeName, isConst);
    if (rt->unknownPushed.insert(std::string(bare)).second)
        moLog("Lua: a value of the unregistered type %s reached a script as an opaque value", std::string(bare).c_str());
    return RegisterType(L, rt, bare);
}

void Push(lua_State* L, void* object, const char* typeName, bool owned, void* inside)
{
    zcRuntime* rt = Runtime(L);
    if (!object || !rt || !typeName) {
        lua_pushnil(L);
        return;
    }
    bool isConst = false;
    zsType* type = TypeNamed(rt, typeName, isConst);
    if (!type)
        type = UnknownPushed(L, rt, typeName, isConst);
    PushOfType(L, rt, object, type, isConst, owned, inside);
}

void Push(lua_State* L, void* object, const zcLuaTypeName& typeName, bool owned, void* inside)
{
    zcRuntime* rt = Runtime(L);
    if (!object || !rt) {
        lua_pushnil(L);
        return;
    }
    bool isConst = typeName.IsConst();
    zsType* type = TypeOfName(rt, typeName);
    if (!type)
        type = UnknownPushed(L, rt, typeName.Name(), isConst);
    PushOfType(L, rt, object, type, isConst, owned, inside);
}

void PushOfType(lua_State* L, zcRuntime* rt, void* object, zsType* type, bool isConst, bool owned, void* inside)
{
    // A class told of its first push touches the object: its memory is fetched while the
    // tables are searched, not after.
    if (type->bClass && type->cls.fnPushed)
        __builtin_prefetch(object, 1);
    // An object that ended may have left its address to this one.
    ApplyQueuedDeaths(L, rt);
    // The object's value of this type, a base or a derived one, when it has one: in the table by
    // address, else (a value of another type at the same address, one lying inside another) in
    // the register.
    zsBox* known = nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nWeakRef);
    const int byAddress = lua_gettop(L);
    bool addressTaken = false;  // by a living value of an unrelated type
    const int weakSlot = rt->weakSlots.Find(object);
    if (weakSlot && lua_rawgeti(L, byAddress, weakSlot) == LUA_TUSERDATA) {
        auto* box = static_cast<zsBox*>(lua_touserdata(L, -1));
        if (!box->bDead && box->p == object) {
            if (IsA(type, box->pType) || IsA(box->pType, type))
                known = box;
            else
                addressTaken = true;
        }
    }
    if (!known) {
        lua_settop(L, byAddress);
        if (rt->live.Count()) {
            std::lock_guard<std::mutex> lock(RuntimesMutex());
            rt->live.FindOf(object, [&](zsBox* box) {
                if (box->nSlot <= 0 || box->nSlotTable != rt->nTable || !(IsA(type, box->pType) || IsA(box->pType, type)))
                    return false;
                known = box;
                return true;
            });
        }
        if (known) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nIdentityRef);
            if (!(lua_rawgeti(L, -1, known->nSlot) == LUA_TUSERDATA && lua_touserdata(L, -1) == known &&
                  !known->bDead && known->p == object))
                known = nullptr;  // (its collection cleared it from the table: it waits for its finalizer)
        }
    }
    if (known) {
        // A more derived type, or the same type no longer const, retypes the value; a base or a
        // const form of its type leaves it as it is.
        const bool derived = type != known->pType && IsA(type, known->pType);
        if (derived || (type == known->pType && known->bConst && !isConst)) {
            known->pType = type;
            known->bConst = isConst;
            PushMetatable(L, type, isConst, known->bUnfinalized, known->bPeer);
            lua_setmetatable(L, -2);
        }
        if (owned) {
            Finalize(L, -1, known);
            known->bOwned = true;
        }
        lua_replace(L, byAddress);
        lua_settop(L, byAddress);
        return;
    }
    lua_settop(L, byAddress - 1);
    // A value without a finalizer: of an object Lua does not own, lying inside nothing, whose
    // address no living value of another type holds.
    const bool unfinalized = !owned && !inside && !addressTaken;
    auto* box = static_cast<zsBox*>(lua_newuserdatauv(L, sizeof(zsBox), 1));
    new (box) zsBox();
    box->p = object;
    box->pType = type;
    box->pRuntime = rt;
    box->bConst = isConst;
    box->bOwned = owned;
    PushMetatable(L, type, isConst, unfinalized, false);
    lua_setmetatable(L, -2);  // from here on a finalized value's collector frees what it holds
    if (unfinalized) {
        box->bUnfinalized = true;
        if (!rt->bUnfinalizedMade) {
            std::lock_guard<std::mutex> lock(RuntimesMutex());
            rt->bUnfinalizedMade = true;
        }
        // The place is taken after the allocation above, whose collection may have given places
        // back or made the table anew.
        int slot;
        if (!rt->weakFree.empty()) {
            slot = rt->weakFree.back();
            rt->weakFree.pop_back();
        } else {
            slot = rt->nWeakNext++;
            rt->weakKeys.resize(static_cast<size_t>(slot) + 1);
        }
        rt->weakKeys[static_cast<size_t>(slot)] = object;
        rt->weakSlots.Set(object, slot);
        ++rt->nWeakMade;
        lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nWeakRef);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, slot);
        lua_pop(L, 1);
        if (type->bClass && type->cls.fnPushed)
            type->cls.fnPushed(object);
        return;
    }
    if (inside) {
        box->pInside = new zsInside();
        box->pInside->pBox = box;
        box->pInside->pOwner = inside;
    }
    // The slot is taken after the allocation above, whose collection step may have finalized
    // values (and so freed slots or moved them to a new table).
    if (!rt->freeSlots.empty()) {
        box->nSlot = rt->freeSlots.back();
        rt->freeSlots.pop_back();
    } else
        box->nSlot = rt->nNextSlot++;
    box->nSlotTable = rt->nTable;
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nIdentityRef);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, box->nSlot);
    lua_pop(L, 1);
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        rt->live.Add(object, box);
        box->bListed = true;
        if (inside)
            rt->inside.Add(box->pInside);
    }
    if (type->bClass && type->cls.fnPushed)
        type->cls.fnPushed(object);
}

// ---- the "tolua" table ----------------------------------------------------------------------

int ToluaType(lua_State* L)
{
    lua_pushstring(L, zLuaTypeName(L, 1).c_str());
    return 1;
}

int ToluaTakeOwnership(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT);
    zsBox* box = ToBox(L, 1);
    // Only an object the script made, not one inside another or one the program holds.
    const bool take = box && !box->bDead && box->p && !box->bOwned && box->bScratch && !OwnerOf(box) &&
                      CollectorOf(box->pType) && !OwnedElsewhere(box);
    if (take) {
        Finalize(L, 1, box);
        box->bOwned = true;
    }
    lua_pushboolean(L, take);
    return 1;
}

int ToluaReleaseOwnership(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT);
    zsBox* box = ToBox(L, 1);
    const bool owned = box && box->bOwned;
    if (owned)
        box->bOwned = false;
    lua_pushboolean(L, owned);
    return 1;
}

int ToluaCast(lua_State* L)
{
    zcRuntime* rt = Runtime(L);
    zsBox* box = ToBoxOrInstance(L, 1);
    if (!rt || !box || box->bDead || !box->p || lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    bool isConst = false;
    zsType* target = FindType(rt, StripConst(lua_tostring(L, 2), isConst));
    bool fits = target && IsA(box->pType, target);
    if (!fits && target && target->bClass && target->cls.fnIsA && IsA(target, box->pType)) {
        const zsType* root = FindType(rt, target->sCastRoot);
        fits = root && IsA(box->pType, root) && target->cls.fnIsA(box->p);
    }
    if (!fits) {
        lua_pushnil(L);
        return 1;
    }
    Push(L, box->p, lua_tostring(L, 2), false, OwnerOf(box));
    return 1;
}

int ToluaInherit(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_setfield(L, 1, ".c_instance");
    return 0;
}

int ToluaSetPeer(lua_State* L)
{
    if (!lua_isuserdata(L, 1) || lua_islightuserdata(L, 1))
        return RaiseText(L, "Invalid argument #1 to setpeer: userdata expected.");
    lua_settop(L, 2);
    if (!lua_isnil(L, 2) && !lua_istable(L, 2))
        return RaiseText(L, "Invalid argument #2 to setpeer: table or nil expected.");
    if (lua_getiuservalue(L, 1, 1) == LUA_TNONE) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pop(L, 1);
    if (zsBox* box = ToBox(L, 1)) {
        if (lua_istable(L, 2))
            PeerJoined(L, 1, box);
        else
            box->bPeer = false;
    }
    lua_setiuservalue(L, 1, 1);
    return 0;
}

int ToluaGetPeer(lua_State* L)
{
    if (!lua_isuserdata(L, 1) || lua_islightuserdata(L, 1) || lua_getiuservalue(L, 1, 1) != LUA_TTABLE) {
        lua_pushnil(L);
        return 1;
    }
    return 1;
}

bool ObjectPusher(lua_State* L, const char* typeName, void* object)
{
    zcRuntime* rt = Runtime(L);
    bool isConst = false;
    if (!rt || !typeName || !FindType(rt, StripConst(typeName, isConst))) {
        if (rt && typeName && rt->unknownPushed.insert(typeName).second)
            moLog("Lua: no bound type %s for a script argument; the script gets nil", typeName);
        return false;
    }
    Push(L, object, typeName, false, nullptr);
    return true;
}

// After a collection: the places whose values went are given back, and the table is made anew
// for the living values when it has kept the size of a busier moment.
void ReclaimWeakSlots(lua_State* L, zcRuntime* rt, size_t madeLately)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nWeakRef);
    const int table = lua_gettop(L);
    const int next = rt->nWeakNext;
    const size_t listed = rt->weakSlots.Count();
    rt->weakFree.clear();
    thread_local std::vector<std::pair<const void*, int>> gone, living;
    gone.clear();
    living.clear();
    int used = 0;
    for (int slot = 1; slot < next; ++slot) {
        const void*& key = rt->weakKeys[static_cast<size_t>(slot)];
        if (lua_rawgeti(L, table, slot) == LUA_TNIL) {
            if (key)
                gone.emplace_back(key, slot);
            key = nullptr;
            rt->weakFree.push_back(slot);
        } else {
            ++used;
            if (key)
                living.emplace_back(key, slot);
        }
        lua_pop(L, 1);
    }
    // Most values one collection sees made are gone by the next: when more places went than
    // live, the map is made anew from the living ones (those it still finds by their place)
    // rather than losing the others one by one.
    if (gone.size() > living.size()) {
        size_t kept = 0;
        for (const auto& entry : living)
            if (rt->weakSlots.Find(entry.first) == entry.second)
                living[kept++] = entry;
        living.resize(kept);
        rt->weakSlots.Clear();
        for (const auto& entry : living)
            rt->weakSlots.Set(entry.first, entry.second);
    } else {
        for (const auto& entry : gone)
            rt->weakSlots.Remove(entry.first, entry.second);
    }
    // (Not on each removal: the entries of a collection's values go all at once, and as many
    // come back before the next, so the room of as many as there were stays.)
    rt->weakSlots.Shrink(4096, 64, listed);
    // The table keeps its room while the values made lately would fill it again (a walk making
    // as many between two collections: made anew each time, it would grow back place by place).
    if (next <= 4096 || used * 4 > next || madeLately * 4 > static_cast<size_t>(next)) {
        std::reverse(rt->weakFree.begin(), rt->weakFree.end());  // the lowest places first
        lua_pop(L, 1);
        return;
    }
    // The living values move to the first places, in the same table (a new one would be freed
    // only by the next collection).
    std::vector<const void*> keys(static_cast<size_t>(used) + 1, nullptr);
    int placed = 0;
    for (int slot = 1; slot < next; ++slot) {
        if (lua_rawgeti(L, table, slot) != LUA_TUSERDATA) {
            lua_pop(L, 1);
            continue;
        }
        auto* box = static_cast<zsBox*>(lua_touserdata(L, -1));
        const void* key = rt->weakKeys[static_cast<size_t>(slot)];
        ++placed;
        keys[static_cast<size_t>(placed)] = key;
        if (key && rt->weakSlots.Find(key) == slot)
            rt->weakSlots.Set(key, placed);
        lua_rawseti(L, table, placed);
        if (placed != slot) {
            lua_pushnil(L);
            lua_rawseti(L, table, slot);
        }
    }
    // A key the table never held, where its one key (kBoxMagic, set when it was made) leaves no
    // room, makes Lua size the table anew for what it holds, which gives the empty places' memory
    // back at once.
    void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(++rt->nWeakResizes) * 16 + 1);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, table, key);
    lua_pushnil(L);
    lua_rawsetp(L, table, key);
    lua_pop(L, 1);
    rt->weakKeys.swap(keys);
    rt->weakFree.clear();
    rt->nWeakNext = placed + 1;
}

const char kCycleMarkKey = 0;  // its address keys the metatable of the collection marks

// A value nothing holds, finalized by the next collection: the run time's look after one.
void NewCycleMark(lua_State* L)
{
    lua_newuserdatauv(L, 0, 0);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCycleMarkKey);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

int AfterCollection(lua_State* L)
{
    zcRuntime* rt = Runtime(L);
    if (!rt)
        return 0;  // the state closes
    // Reading every place costs as much as the places: it waits until the values made before
    // this collection (which it could free) are as many as half the places, so a script making
    // values fast in a small heap (a collection every few thousand values) pays it once per many
    // collections, two places read for each value made, while the places stay about twice as
    // many as the values one collection sees made.
    // A collection with no value made since the last one reclaims once more, so the room a
    // busier moment kept goes back when the script has stopped making values.
    const bool idle = rt->nWeakMade == 0;
    rt->nWeakFreeable += rt->nWeakMade;
    rt->nWeakMade = 0;
    if (rt->nWeakFreeable * 2 >= static_cast<size_t>(rt->nWeakNext - 1)) {
        ReclaimWeakSlots(L, rt, rt->nWeakFreeable);
        rt->nWeakFreeable = 0;
        rt->bWeakReclaimedIdle = false;
    } else if (idle && !rt->bWeakReclaimedIdle && rt->nWeakNext > 4097) {
        ReclaimWeakSlots(L, rt, 0);
        rt->nWeakFreeable = 0;
        rt->bWeakReclaimedIdle = true;
    }
    NewCycleMark(L);
    return 0;
}

int CloseRuntime(lua_State* L)
{
    zcRuntime* rt = Runtime(L);
    if (!rt)
        return 0;
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        auto& all = Runtimes();
        all.erase(std::remove(all.begin(), all.end(), rt), all.end());
    }
    // The boxes still in Lua (finalised before this one) no longer reach the run time.
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        rt->live.ForEach([](zsBox* box) {
            box->pRuntime = nullptr;
            box->bListed = false;
            box->nSlot = 0;
        });
        rt->inside.ForEach([](zsInside* in) {
            in->pBox->pRuntime = nullptr;
            in->pNext = nullptr;
            in->ppPrev = nullptr;
        });
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->nWeakRef);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -1) == LUA_TUSERDATA)
                static_cast<zsBox*>(lua_touserdata(L, -1))->pRuntime = nullptr;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRuntimeKey);
    g_nRuntimeEpoch.fetch_add(1);
    delete rt;
    return 0;
}

// Every function registered here is a C closure whose first upvalue is the name it was
// registered under: the name a failure reports however the script reached the function.

// Pushes `fn` as a closure of its registered name and the `extra` values on top of the stack.
void PushNamed(lua_State* L, lua_CFunction fn, const char* name, int extra = 0)
{
    lua_pushstring(L, name);
    if (extra)
        lua_insert(L, -1 - extra);
    lua_pushcclosure(L, fn, 1 + extra);
}

// A registration flagged for the full environment only (upvalues: name, function).
int GuardDocumentScripts(lua_State* L)
{
    if (zLuaInDocumentScript()) {
        lua_pushfstring(L, "%s is not available to scripts stored in documents", lua_tostring(L, lua_upvalueindex(1)));
        return Raise(L);
    }
    return lua_tocfunction(L, lua_upvalueindex(2))(L);
}

// Upvalues: name, constructor wrapper, whether Lua owns the new object.
int Construct(lua_State* L)
{
    if (zcRuntime* rt = Runtime(L))
        rt->bConstructOwned = lua_toboolean(L, lua_upvalueindex(3));
    return lua_tocfunction(L, lua_upvalueindex(2))(L);
}

int DeleteWrapper(lua_State* L, zsLuaFailure& f)
{
    auto* type = static_cast<zsType*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!type || !zLuaCheckObject(L, 1, type->sName.c_str(), f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "delete");
    zsBox* box = ToBoxOrInstance(L, 1);
    if (!box || !box->p)
        return zLuaFailSelf(L, f, "delete");
    if (OwnerOf(box))
        return zLuaFailText(f, "delete: the object lies inside another one");
    if (OwnedElsewhere(box))
        return zLuaFailText(f, "delete: the object belongs to its document");
    // Only what the script made (or took over) is its to delete: an object the program handed
    // over may be held anywhere in the program.
    if (!box->bScratch && !box->bOwned)
        return zLuaFailText(f, "delete: the object belongs to the program");
    zfnLuaCollector collector = CollectorOf(box->pType);
    if (!collector)
        return zLuaFailText(f, "delete: " + box->pType->sName + " cannot be deleted by a script");
    void* object = box->p;
    // A node the script made may have gone into a document since: the gate decides.
    zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_FREE, "delete", 1, 0, 1));
    if (!gate.Allowed())
        return 0;
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        KillValuesOf(box->pRuntime ? box->pRuntime : Runtime(L), object);
    }
    collector(object);
    return 0;
}

int Delete(lua_State* L)
{
    return zLuaRunWrapper(L, DeleteWrapper, "delete");
}

void SetInClassTable(lua_State* L, const char* type, const char* field)
{
    // The value on top goes into the type's class table (or the globals, and the environment of
    // document scripts), popped.
    zcRuntime* rt = Runtime(L);
    zsType* t = type ? RegisterType(L, rt, type) : nullptr;
    if (t) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, t->nTableRef);
        lua_insert(L, -2);
        lua_setfield(L, -2, field);
        lua_pop(L, 1);
    } else {
        lua_pushvalue(L, -1);
        zLuaSetSandboxGlobal(L, field);
        lua_setglobal(L, field);
    }
}

// The globals' own variables: read and assigned through the getters and setters registered for
// them, every other name as a plain global.
int GlobalIndex(lua_State* L)
{
    if (lua_getmetatable(L, 1) && RawField(L, -1, ".get") == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
            lua_call(L, 0, 1);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int GlobalNewIndex(lua_State* L)
{
    if (lua_getmetatable(L, 1)) {
        const int meta = lua_gettop(L);
        if (RawField(L, meta, ".set") == LUA_TTABLE) {
            lua_pushvalue(L, 2);
            if (lua_rawget(L, -2) == LUA_TFUNCTION) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
        // A read-only variable: a plain global of its name would hide it from every later read.
        if (lua_type(L, 2) == LUA_TSTRING && RawField(L, meta, ".get") == LUA_TTABLE) {
            lua_pushvalue(L, 2);
            if (lua_rawget(L, -2) == LUA_TFUNCTION) {
                lua_pushfstring(L, "variable '%s' is read-only", lua_tostring(L, 2));
                return Raise(L);
            }
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// The table of ".get" or ".set" functions of a class table (globals: their metatable's).
void PushAccessTable(lua_State* L, const char* type, const char* which)
{
    zcRuntime* rt = Runtime(L);
    if (type) {
        zsType* t = RegisterType(L, rt, type);
        lua_rawgeti(L, LUA_REGISTRYINDEX, t->nTableRef);
    } else {
        lua_pushglobaltable(L);
        if (!lua_getmetatable(L, -1)) {
            lua_newtable(L);
            lua_pushcfunction(L, GlobalIndex);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, GlobalNewIndex);
            lua_setfield(L, -2, "__newindex");
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        lua_remove(L, -2);
    }
    if (RawField(L, -1, which) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, which);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

}  // namespace

// ---- wrappers and failures --------------------------------------------------------------------

namespace {

// The running function's name: its registered one (see PushNamed), else the one Lua knows the
// call by. Asked only when the call failed.
std::string CalledName(lua_State* L, const char* name)
{
    if (name)
        return name;
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TSTRING)
        return lua_tostring(L, lua_upvalueindex(1));
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name)
        return ar.name;
    return "bound function";
}

}  // namespace

int zLuaRunWrapper(lua_State* L, zfnLuaWrapper wrapper, const char* name)
{
    {
        zsLuaFailure failure;
        int results = 0;
        try {
            results = wrapper(L, failure);
        } catch (const std::exception& e) {
            failure = zsLuaFailure();
            failure.eKind = zsLuaFailure::TEXT;
            failure.sText = CalledName(L, name) + ": " + e.what();
        } catch (...) {
            failure = zsLuaFailure();
            failure.eKind = zsLuaFailure::TEXT;
            failure.sText = CalledName(L, name) + ": unknown failure";
        }
        if (!failure.Failed())
            return results;
        std::string text;
        switch (failure.eKind) {
        case zsLuaFailure::ARGUMENT:
            text = "error in function '" + failure.sName + "'.\n     argument #" + std::to_string(failure.nArgument) +
                   " is '" + failure.sGiven + "'; '" + failure.sExpected + "' expected.\n";
            break;
        case zsLuaFailure::SELF:
            text = "invalid 'self' in function '" + failure.sName + "'";
            break;
        case zsLuaFailure::VARIABLE_SELF:
            text = "invalid 'self' in accessing variable '" + failure.sName + "'";
            break;
        case zsLuaFailure::ASSIGNMENT:
            text = "invalid type in variable assignment.\n     value is '" + failure.sGiven + "'; '" +
                   failure.sExpected + "' expected.\n";
            break;
        default:
            text = failure.sText;
            break;
        }
        if (failure.bDeleted)
            text += " (the object was deleted)";
        lua_pushlstring(L, text.data(), text.size());
    }
    return Raise(L);
}

int zLuaFailArgument(zsLuaFailure& f, const char* name)
{
    f.eKind = zsLuaFailure::ARGUMENT;
    f.sName = name ? name : "";
    return 0;
}

int zLuaFailSelf(lua_State* L, zsLuaFailure& f, const char* name)
{
    f = zsLuaFailure();
    f.eKind = zsLuaFailure::SELF;
    f.sName = name ? name : "";
    const zsBox* box = ToBoxOrInstance(L, 1);
    f.bDeleted = box && box->bDead;
    return 0;
}

int zLuaFailVariableSelf(lua_State* L, zsLuaFailure& f, const char* name)
{
    zLuaFailSelf(L, f, name);
    f.eKind = zsLuaFailure::VARIABLE_SELF;
    return 0;
}

int zLuaFailAssignment(zsLuaFailure& f)
{
    f.eKind = zsLuaFailure::ASSIGNMENT;
    return 0;
}

int zLuaFailText(zsLuaFailure& f, const std::string& text)
{
    f = zsLuaFailure();
    f.eKind = zsLuaFailure::TEXT;
    f.sText = text;
    return 0;
}

bool zLuaCheckIndex(zsLuaFailure& f, long long index, long long count, const char* name)
{
    if (index >= 0 && index < count)
        return true;
    zLuaFailText(f, "index " + std::to_string(index) + " out of range " +
                        (count > 0 ? "0.." + std::to_string(count - 1) : std::string("(none)")) + " in function '" +
                        (name ? name : "") + "'");
    return false;
}

// ---- checks ---------------------------------------------------------------------------------

namespace {

bool Mismatch(lua_State* L, int idx, const char* expected, zsLuaFailure& f)
{
    f.nArgument = idx;
    f.sGiven = zLuaTypeName(L, idx);
    f.sExpected = expected;
    return false;
}

bool Absent(lua_State* L, int idx)
{
    return lua_gettop(L) < idx;
}

}  // namespace

namespace {
const zsType* Wanted(const zsBox* box, lua_State* L, const char* type, bool& wantConst)
{
    return TypeNamed(box->pRuntime ? box->pRuntime : Runtime(L), type, wantConst);
}
const zsType* Wanted(const zsBox* box, lua_State* L, const zcLuaTypeName& type, bool& wantConst)
{
    wantConst = type.IsConst();
    const zcRuntime* rt = box->pRuntime ? box->pRuntime : Runtime(L);
    return rt ? TypeOfName(rt, type) : nullptr;
}
const char* NameOf(const char* type) { return type; }
const char* NameOf(const zcLuaTypeName& type) { return type.Name(); }

template <class TypeName> bool CheckObject(lua_State* L, int idx, const TypeName& type, zsLuaFailure& f, unsigned flags)
{
    // (Past the top of the stack a positive index has no type: the argument was left off.)
    const int luaType = lua_type(L, idx);
    if (idx > 0 ? luaType == LUA_TNONE : Absent(L, idx))
        return (flags & zLUA_OPTIONAL) ? true : Mismatch(L, idx, NameOf(type), f);
    if (luaType == LUA_TNIL)
        return (flags & zLUA_NIL_REFUSED) ? Mismatch(L, idx, NameOf(type), f) : true;
    const zsBox* box = ToBoxOrInstanceOfType(L, idx, luaType);
    bool wantConst = false;
    const zsType* wanted = box ? Wanted(box, L, type, wantConst) : nullptr;
    if (!box || !wanted || !IsA(box->pType, wanted) || (box->bConst && !wantConst))
        return Mismatch(L, idx, NameOf(type), f);
    if (box->bDead && !(flags & zLUA_SELF)) {
        // Self is let through: its null-object error names the deleted object.
        Mismatch(L, idx, NameOf(type), f);
        f.sGiven += " (the object was deleted)";
        return false;
    }
    if (luaType == LUA_TUSERDATA && idx >= 1 && idx <= 4)
        f.apChecked[idx - 1] = box;
    return true;
}
}  // namespace

bool zLuaCheckObject(lua_State* L, int idx, const char* type, zsLuaFailure& f, unsigned flags)
{
    return CheckObject(L, idx, type, f, flags);
}

bool zLuaCheckObject(lua_State* L, int idx, const zcLuaTypeName& type, zsLuaFailure& f, unsigned flags)
{
    return CheckObject(L, idx, type, f, flags);
}

zcLuaTypeName::zcLuaTypeName(const char* name) : m_pName(name)
{
    bool isConst = false;
    m_nId = TypeIdentity(StripConst(name, isConst));
    m_bConst = isConst;
}

bool zLuaCheckClassTable(lua_State* L, int idx, const char* type, zsLuaFailure& f)
{
    bool isConst = false;
    const zsType* wanted = TypeNamed(Runtime(L), type, isConst);
    if (!Absent(L, idx) && wanted && ClassTableType(L, idx) == wanted)
        return true;
    return Mismatch(L, idx, type, f);
}

bool zLuaCheckNumber(lua_State* L, int idx, zsLuaFailure& f, unsigned flags)
{
    if (Absent(L, idx))
        return (flags & zLUA_OPTIONAL) ? true : Mismatch(L, idx, "number", f);
    return lua_isnumber(L, idx) ? true : Mismatch(L, idx, "number", f);
}

bool zLuaCheckString(lua_State* L, int idx, zsLuaFailure& f, unsigned flags)
{
    if (Absent(L, idx))
        return (flags & zLUA_OPTIONAL) ? true : Mismatch(L, idx, "string", f);
    return lua_isnil(L, idx) || lua_isstring(L, idx) ? true : Mismatch(L, idx, "string", f);
}

bool zLuaCheckBoolean(lua_State* L, int idx, zsLuaFailure& f, unsigned flags)
{
    if (Absent(L, idx))
        return (flags & zLUA_OPTIONAL) ? true : Mismatch(L, idx, "boolean", f);
    return lua_isnil(L, idx) || lua_isboolean(L, idx) ? true : Mismatch(L, idx, "boolean", f);
}

bool zLuaCheckNoMore(lua_State* L, int idx, zsLuaFailure& f)
{
    return Absent(L, idx) ? true : Mismatch(L, idx, "[no object]", f);
}

bool zLuaCheckInteger64(lua_State* L, int idx, const char* type, zsLuaFailure& f, unsigned flags)
{
    if (!Absent(L, idx) && lua_isinteger(L, idx))
        return std::strcmp(type, "moUINT64") != 0 || lua_tointeger(L, idx) >= 0 ? true : Mismatch(L, idx, type, f);
    return zLuaCheckObject(L, idx, type, f, flags | zLUA_NIL_REFUSED);
}

bool zLuaCheckUserdata(lua_State* L, int idx, zsLuaFailure& f, unsigned flags)
{
    if (Absent(L, idx))
        return (flags & zLUA_OPTIONAL) ? true : Mismatch(L, idx, "userdata", f);
    if (lua_isnil(L, idx) || lua_islightuserdata(L, idx))
        return true;
    const zsBox* box = ToBoxOrInstance(L, idx);
    return box && !box->bDead ? true : Mismatch(L, idx, "userdata", f);
}

bool zLuaCheckTakeOver(lua_State* L, int idx, zsLuaFailure& f, const char* name)
{
    const zsBox* box = ToBoxOrInstance(L, idx);
    if (!box || box->bDead || !box->p)
        return true;  // nil: the callee ignores it
    if (box->bOwned && !box->bResult) {
        zLuaFailText(f, std::string(name) + ": the object was made with new_local and is freed by Lua; make it "
                                            "with new to hand it over");
        return false;
    }
    if (!box->bScratch || OwnerOf(box)) {
        zLuaFailText(f, std::string(name) + ": the object already belongs to the program; hand over an object "
                                            "made with new");
        return false;
    }
    return true;
}

void zLuaTakenOver(lua_State* L, int idx)
{
    // The program's from now on: Lua neither frees nor deletes it.
    if (zsBox* box = ToBoxOrInstance(L, idx)) {
        box->bOwned = false;
        box->bScratch = false;
        box->bTakenOver = true;
    }
}

// ---- conversions ----------------------------------------------------------------------------

void* zLuaToObject(lua_State* L, int idx, void* absent)
{
    const int luaType = lua_type(L, idx);
    if (idx > 0 ? luaType == LUA_TNONE : Absent(L, idx))
        return absent;
    const zsBox* box = ToBoxOrInstanceOfType(L, idx, luaType);
    return box && !box->bDead ? box->p : nullptr;
}

void* zLuaToObject(lua_State* L, int idx, const zsLuaFailure& f, void* absent)
{
    // The box the check found, while the argument is still that value (the wrapper's stack holds
    // it, so it lives and no other can take its address).
    if (idx >= 1 && idx <= 4 && f.apChecked[idx - 1] && lua_touserdata(L, idx) == f.apChecked[idx - 1]) {
        const auto* box = static_cast<const zsBox*>(f.apChecked[idx - 1]);
        ApplyQueuedDeaths(L, box->pRuntime);
        return box->bDead ? nullptr : box->p;
    }
    return zLuaToObject(L, idx, absent);
}

void* zLuaToUserdata(lua_State* L, int idx)
{
    if (Absent(L, idx) || lua_isnil(L, idx))
        return nullptr;
    if (lua_islightuserdata(L, idx))
        return lua_touserdata(L, idx);
    return zLuaToObject(L, idx);
}

double zLuaToNumber(lua_State* L, int idx, double absent)
{
    return Absent(L, idx) ? absent : lua_tonumber(L, idx);
}

int zLuaToInt(lua_State* L, int idx, int absent)
{
    if (Absent(L, idx))
        return absent;
    const double d = std::trunc(lua_tonumber(L, idx));
    if (std::isnan(d))
        return 0;
    return d <= INT_MIN ? INT_MIN : d >= INT_MAX ? INT_MAX : static_cast<int>(d);
}

unsigned zLuaToUnsigned(lua_State* L, int idx, unsigned absent)
{
    if (Absent(L, idx))
        return absent;
    const double d = std::trunc(lua_tonumber(L, idx));
    if (std::isnan(d))
        return 0;
    if (d < 0)
        return static_cast<unsigned>(d <= INT_MIN ? INT_MIN : static_cast<int>(d));
    return d >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(d);
}

long long zLuaToInt64(lua_State* L, int idx, long long absent)
{
    if (Absent(L, idx))
        return absent;
    if (lua_isinteger(L, idx))
        return lua_tointeger(L, idx);
    const double d = std::trunc(lua_tonumber(L, idx));
    if (std::isnan(d))
        return 0;
    return d <= -9.2e18 ? LLONG_MIN : d >= 9.2e18 ? LLONG_MAX : static_cast<long long>(d);
}

bool zLuaToBoolean(lua_State* L, int idx, bool absent)
{
    return Absent(L, idx) ? absent : lua_toboolean(L, idx) != 0;
}

long long zLuaToInteger64(lua_State* L, int idx)
{
    if (lua_isinteger(L, idx))
        return lua_tointeger(L, idx);
    const void* value = zLuaToObject(L, idx);
    long long bits = 0;
    if (value)
        std::memcpy(&bits, value, sizeof bits);
    return bits;
}

wchar_t zLuaToChar(lua_State* L, int idx, wchar_t absent)
{
    if (Absent(L, idx))
        return absent;
    const long long v = zLuaToInt64(L, idx);
    if (v >= 0 && v <= 0x10FFFF)
        return static_cast<wchar_t>(v);
    return static_cast<wchar_t>(static_cast<unsigned long long>(v) & 0xFFFFu);
}

const wchar_t* zLuaToWide(lua_State* L, int idx, const wchar_t* absent)
{
    if (Absent(L, idx))
        return absent;
    const char* text = lua_tostring(L, idx);
    return text ? moFromUTF8LUA(text) : L"";
}

namespace {
// The strings zcLuaWideArgument lends, each kept with its room; one pool per thread.
std::vector<std::unique_ptr<std::wstring>>& WidePool()
{
    thread_local std::vector<std::unique_ptr<std::wstring>> pool;
    return pool;
}
// A string that grew past this many characters is given back its memory when it returns.
constexpr size_t kPooledRoom = 4096;
}  // namespace

zcLuaWideArgument::zcLuaWideArgument(lua_State* L, int idx, const wchar_t* absent)
{
    auto& pool = WidePool();
    if (pool.empty()) {
        m_pText = new std::wstring;
    } else {
        m_pText = pool.back().release();
        pool.pop_back();
        m_pText->clear();
    }
    if (Absent(L, idx)) {
        if (absent)
            m_pText->assign(absent);
        return;
    }
    // Up to the first zero byte, as zLuaToWide reads it.
    if (const char* text = lua_tostring(L, idx))
        zFromUTF8Append(text, *m_pText);
}

zcLuaWideArgument::~zcLuaWideArgument()
{
    if (m_pText->capacity() > kPooledRoom) {
        m_pText->clear();
        m_pText->shrink_to_fit();
    }
    WidePool().emplace_back(m_pText);
}

std::string zLuaToNarrow(lua_State* L, int idx, const char* absent)
{
    if (Absent(L, idx))
        return absent ? absent : "";
    size_t n = 0;
    const char* text = lua_tolstring(L, idx, &n);
    return text ? std::string(text, n) : std::string();
}

// ---- results --------------------------------------------------------------------------------

void zLuaPushInteger(lua_State* L, long long value) { lua_pushinteger(L, value); }
void zLuaPushNumber(lua_State* L, double value) { lua_pushnumber(L, value); }
void zLuaPushBoolean(lua_State* L, bool value) { lua_pushboolean(L, value); }

namespace {
void PushWideView(lua_State* L, std::wstring_view text)
{
    // One buffer per thread, kept at its largest size: a push allocates nothing once the buffer
    // has grown, and the text is encoded in one pass.
    thread_local std::string utf8;
    if (utf8.size() < 4 * text.size())
        utf8.resize(4 * text.size());
    lua_pushlstring(L, utf8.data(), zWriteUTF8(text, utf8.data()));
}
}  // namespace

void zLuaPushWide(lua_State* L, const wchar_t* text)
{
    if (!text) {
        lua_pushnil(L);
        return;
    }
    PushWideView(L, text);
}

void zLuaPushWide(lua_State* L, const std::wstring& text) { PushWideView(L, text); }

void zLuaPushWideBack(lua_State* L, const std::wstring& text, int idx)
{
    if (!Absent(L, idx) && lua_type(L, idx) == LUA_TSTRING) {
        size_t n = 0;
        const char* bytes = lua_tolstring(L, idx, &n);
        if (zIsUTF8Of(std::string_view(bytes, n), text)) {
            lua_pushvalue(L, idx);
            return;
        }
    }
    PushWideView(L, text);
}

void zLuaPushNarrow(lua_State* L, const char* text)
{
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

void zLuaPushNarrow(lua_State* L, const std::string& bytes) { lua_pushlstring(L, bytes.data(), bytes.size()); }

void zLuaPushAddress(lua_State* L, const void* address)
{
    if (address)
        lua_pushlightuserdata(L, const_cast<void*>(address));
    else
        lua_pushnil(L);
}

namespace {
void MarkScratch(lua_State* L, bool scratch)
{
    if (zsBox* box = scratch ? ToBox(L, -1) : nullptr)
        box->bScratch = true;
}

// (TypeName: a text or a zcLuaTypeName.)
template <class TypeName> void PushOwned(lua_State* L, void* object, const TypeName& type)
{
    Push(L, object, type, true, nullptr);
    MarkScratch(L, object != nullptr);
    if (zsBox* box = object ? ToBox(L, -1) : nullptr)
        box->bResult = true;
}

template <class TypeName>
void PushMember(lua_State* L, void* member, const TypeName& type, int selfIdx, const char* name, zeLuaEffect effect)
{
    const zsBox* self = ToBoxOrInstance(L, selfIdx);
    void* owner = self ? (OwnerOf(self) ? OwnerOf(self) : self->p) : nullptr;
    Push(L, member, type, false, owner);
    MarkScratch(L, member && self && self->bScratch);
    if (zsBox* box = member && self ? ToBox(L, -1) : nullptr) {
        if (!box->pInside && name) {
            // A value the object had before it was read as a member: it keeps the member's name
            // (freed with it by its finalizer).
            Finalize(L, -1, box);
            auto* in = new zsInside();
            in->pBox = box;
            std::lock_guard<std::mutex> lock(RuntimesMutex());
            box->pInside = in;
        }
        if (zsInside* in = box->pInside) {
            if (in->pOwner == owner && !in->pOwnerType)
                in->pOwnerType = OwnerOf(self) ? self->pInside->pOwnerType : self->pType;
            if (name && !in->pMember) {
                in->pMember = name;
                in->nMemberEffect = effect;
            }
        }
    }
}

template <class TypeName> void PushNew(lua_State* L, void* object, const TypeName& type)
{
    zcRuntime* rt = Runtime(L);
    Push(L, object, type, rt && rt->bConstructOwned, nullptr);
    MarkScratch(L, object != nullptr);
}
}  // namespace

void zLuaPushObject(lua_State* L, void* object, const char* type) { Push(L, object, type, false, nullptr); }
void zLuaPushObject(lua_State* L, void* object, const zcLuaTypeName& type) { Push(L, object, type, false, nullptr); }
void zLuaPushOwned(lua_State* L, void* object, const char* type) { PushOwned(L, object, type); }
void zLuaPushOwned(lua_State* L, void* object, const zcLuaTypeName& type) { PushOwned(L, object, type); }
void zLuaPushMember(lua_State* L, void* member, const char* type, int selfIdx, const char* name, zeLuaEffect effect)
{
    PushMember(L, member, type, selfIdx, name, effect);
}
void zLuaPushMember(lua_State* L, void* member, const zcLuaTypeName& type, int selfIdx, const char* name,
                    zeLuaEffect effect)
{
    PushMember(L, member, type, selfIdx, name, effect);
}
void zLuaPushNew(lua_State* L, void* object, const char* type) { PushNew(L, object, type); }
void zLuaPushNew(lua_State* L, void* object, const zcLuaTypeName& type) { PushNew(L, object, type); }

// ---- registration ---------------------------------------------------------------------------

bool zLuaRuntimeOpen(lua_State* L)
{
    if (!L)
        return false;
    if (Runtime(L))
        return true;
    auto* rt = new zcRuntime();
    lua_pushlightuserdata(L, rt);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRuntimeKey);
    g_nRuntimeEpoch.fetch_add(1);

    // Made first, so finalised after every value when the state closes.
    lua_newuserdatauv(L, 1, 0);
    lua_newtable(L);
    lua_pushcfunction(L, CloseRuntime);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, "zd.runtime");

    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    rt->nIdentityRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, -2, &kBoxMagic);  // (see ReclaimWeakSlots)
    rt->nWeakRef = luaL_ref(L, LUA_REGISTRYINDEX);
    rt->weakKeys.resize(1);
    lua_newtable(L);
    lua_pushcfunction(L, AfterCollection);
    lua_setfield(L, -2, "__gc");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCycleMarkKey);
    NewCycleMark(L);

    lua_newtable(L);
    lua_pushcfunction(L, CallValue);
    lua_setfield(L, -2, "__call");
    rt->nRootMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);

    static const luaL_Reg kTolua[] = {{"type", ToluaType},
                                      {"takeownership", ToluaTakeOwnership},
                                      {"releaseownership", ToluaReleaseOwnership},
                                      {"cast", ToluaCast},
                                      {"inherit", ToluaInherit},
                                      {"setpeer", ToluaSetPeer},
                                      {"getpeer", ToluaGetPeer},
                                      {nullptr, nullptr}};
    luaL_newlib(L, kTolua);
    lua_pushvalue(L, -1);
    PushView(L, nullptr);
    zLuaSetSandboxGlobal(L, "tolua");
    lua_setglobal(L, "tolua");
    {
        std::lock_guard<std::mutex> lock(RuntimesMutex());
        Runtimes().push_back(rt);
    }
    zSetObjectDestroyedHook(ObjectDestroyed);
    zSetLuaObjectPusher(ObjectPusher);
    return true;
}

void zLuaRegisterType(lua_State* L, const char* type, zfnLuaCollector collector)
{
    zcRuntime* rt = Runtime(L);
    if (!rt || !type || !*type)
        return;
    zsType* t = RegisterType(L, rt, type);
    if (collector && !t->fnFree)
        t->fnFree = collector;
}

void zLuaRegisterClass(lua_State* L, const zsLuaClass& cls)
{
    zcRuntime* rt = Runtime(L);
    if (!rt || !cls.pType || !cls.pLuaName)
        return;
    bool isConst = false;
    zsType* type = FindType(rt, StripConst(cls.pType, isConst));
    zsType* base = cls.pBase && *cls.pBase ? RegisterType(L, rt, cls.pBase) : nullptr;
    if (!type) {
        auto made = std::make_unique<zsType>();
        made->sName = std::string(StripConst(cls.pType, isConst));
        made->pBase = base;
        type = made.get();
        Enter(rt, std::move(made));
        MakeTables(L, rt, type);
    } else if (base && type->pBase != base) {
        // Registered as a bare name before its class: the base joins now.
        type->pBase = base;
        MakeChains(rt);
        lua_rawgeti(L, LUA_REGISTRYINDEX, type->nTableRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, base->nTableRef);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, ".chain");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    type->bClass = true;
    type->cls = cls;
    type->sLuaName = cls.pLuaName;
    type->sCastRoot = cls.pCastRoot ? cls.pCastRoot : "";
    type->cls.pLuaName = type->sLuaName.c_str();
    type->cls.pType = type->sName.c_str();
    type->cls.pCastRoot = type->sCastRoot.c_str();
    type->cls.pBase = base ? base->sName.c_str() : nullptr;
    type->cls.pOuter = nullptr;

    lua_rawgeti(L, LUA_REGISTRYINDEX, type->nTableRef);
    // Whether Lua may own its values: what a listing of the package reads.
    lua_pushboolean(L, cls.fnCollector != nullptr);
    lua_setfield(L, -2, ".collector");
    zsType* outer = cls.pOuter ? FindType(rt, StripConst(cls.pOuter, isConst)) : nullptr;
    if (outer) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, outer->nTableRef);
        lua_insert(L, -2);
        lua_setfield(L, -2, type->sLuaName.c_str());
        lua_pop(L, 1);
    } else {
        lua_pushvalue(L, -1);
        PushView(L, type);
        zLuaSetSandboxGlobal(L, type->sLuaName.c_str());
        lua_setglobal(L, type->sLuaName.c_str());
    }
}

void zLuaAddFunction(lua_State* L, const char* type, const char* name, lua_CFunction fn, unsigned flags)
{
    if (!Runtime(L) || !name || !*name || !fn)
        return;
    if (flags & zLUA_NOT_IN_DOCUMENT_SCRIPTS) {
        lua_pushcfunction(L, fn);
        PushNamed(L, GuardDocumentScripts, name, 1);
    } else {
        PushNamed(L, fn, name);
    }
    SetInClassTable(L, type, name);
}

void zLuaAddVariable(lua_State* L, const char* type, const char* name, lua_CFunction get, lua_CFunction set)
{
    if (!Runtime(L) || !name || !*name || !get)
        return;
    PushAccessTable(L, type, ".get");
    PushNamed(L, get, name);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    if (type)
        IndexThroughIndex(L, Runtime(L), RegisterType(L, Runtime(L), type));
    if (set) {
        PushAccessTable(L, type, ".set");
        PushNamed(L, set, name);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
}

void zLuaAddIndexing(lua_State* L, const char* type, lua_CFunction get, lua_CFunction set)
{
    if (!Runtime(L) || !type)
        return;
    if (get) {
        PushNamed(L, get, ".geti");
        SetInClassTable(L, type, ".geti");
        IndexThroughIndex(L, Runtime(L), RegisterType(L, Runtime(L), type));
    }
    if (set) {
        PushNamed(L, set, ".seti");
        SetInClassTable(L, type, ".seti");
    }
}

void zLuaAddDelete(lua_State* L, const char* type)
{
    zcRuntime* rt = Runtime(L);
    if (!rt || !type)
        return;
    lua_pushlightuserdata(L, RegisterType(L, rt, type));
    lua_pushcclosure(L, Delete, 1);
    SetInClassTable(L, type, "delete");
}

void zLuaAddConstructor(lua_State* L, const char* type, lua_CFunction fn)
{
    if (!Runtime(L) || !type || !fn)
        return;
    const struct {
        const char* field;
        bool owned;
    } entries[] = {{"new", false}, {"new_local", true}, {".call", true}};
    for (const auto& e : entries) {
        // Named "new" in each form, as the constructors' own argument errors are.
        lua_pushcfunction(L, fn);
        lua_pushboolean(L, e.owned);
        PushNamed(L, Construct, "new", 2);
        SetInClassTable(L, type, e.field);
    }
}

void zLuaAddConstant(lua_State* L, const char* name, long long value)
{
    lua_pushinteger(L, value);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, name);
    lua_setglobal(L, name);
}

void zLuaAddConstantNumber(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, name);
    lua_setglobal(L, name);
}

void zLuaAddConstantString(lua_State* L, const char* name, const char* value)
{
    lua_pushstring(L, value);
    lua_pushvalue(L, -1);
    zLuaSetSandboxGlobal(L, name);
    lua_setglobal(L, name);
}

void zLuaAddPointerVariableForget(void (*forget)(void* object))
{
    if (!forget)
        return;
    std::lock_guard<std::mutex> lock(RuntimesMutex());
    auto& forgets = PointerVariableForgets();
    if (std::find(forgets.begin(), forgets.end(), forget) == forgets.end())
        forgets.push_back(forget);
}

void zLuaRegisterAll(lua_State* L, const zsLuaRegistration* items, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) {
        const zsLuaRegistration& r = items[i];
        switch (r.eKind) {
        case zsLuaRegistration::CLASS:
            zLuaRegisterClass(L, *r.pClass);
            break;
        case zsLuaRegistration::FUNCTION:
            zLuaAddFunction(L, r.pType, r.pName, r.fn, r.nFlags);
            break;
        case zsLuaRegistration::VARIABLE:
            zLuaAddVariable(L, r.pType, r.pName, r.fn, r.fnSet);
            zLuaAddPointerVariableForget(r.fnForget);
            break;
        case zsLuaRegistration::CONSTANT:
            zLuaAddConstant(L, r.pName, r.nValue);
            break;
        case zsLuaRegistration::CONSTRUCTOR:
            zLuaAddConstructor(L, r.pType, r.fn);
            break;
        case zsLuaRegistration::DELETE:
            zLuaAddDelete(L, r.pType);
            break;
        case zsLuaRegistration::INDEXING:
            zLuaAddIndexing(L, r.pType, r.fn, r.fnSet);
            break;
        }
    }
}

// ---- objects the script made -----------------------------------------------------------------

bool zLuaIsScratchObject(lua_State* L, int idx)
{
    const zsBox* box = ToBoxOrInstance(L, idx);
    return box && box->bScratch && !box->bDead;
}

bool zLuaIsTakenOver(lua_State* L, int idx)
{
    const zsBox* box = ToBoxOrInstance(L, idx);
    return box && box->bTakenOver && !box->bDead;
}

bool zLuaIsOwnedValue(lua_State* L, int idx)
{
    const zsBox* box = ToBoxOrInstance(L, idx);
    return box && box->bOwned && !box->bDead;
}


// ---- inspection -----------------------------------------------------------------------------

std::string zLuaTypeName(lua_State* L, int idx)
{
    if (Absent(L, idx) || lua_type(L, idx) == LUA_TNONE)
        return "[no object]";
    if (const zsBox* box = ToBox(L, idx))
        return (box->bConst ? "const " : "") + box->pType->sName;
    if (const zsType* type = ClassTableType(L, idx))
        return "class " + type->sName;
    if (lua_type(L, idx) == LUA_TUSERDATA)
        return "[undefined]";
    return lua_typename(L, lua_type(L, idx));
}

long long zLuaCollectedCount(lua_State* L)
{
    const zcRuntime* rt = Runtime(L);
    return rt ? rt->nCollected : 0;
}

// ---- tagged calls ---------------------------------------------------------------------------

namespace {
std::atomic<zfnLuaEffectBefore> g_fnEffectBefore{nullptr};
std::atomic<zfnLuaEffectAfter> g_fnEffectAfter{nullptr};
}  // namespace

void zSetLuaEffectGate(zfnLuaEffectBefore before, zfnLuaEffectAfter after)
{
    g_fnEffectAfter = after;
    g_fnEffectBefore = before;
}

namespace {
bool DerivesFrom(const zsType* type, const char* base)
{
    for (; type; type = type->pBase)
        if (type->sName == base)
            return true;
    return false;
}
}  // namespace

zsLuaEffectCall zLuaEffectOf(lua_State* L, zeLuaEffect effect, const char* name, int objectIdx, int valueIdx,
                             int targetIdx)
{
    zsLuaEffectCall call;
    call.eEffect = effect;
    call.pName = name ? name : "";
    call.L = L;
    call.nValueIndex = valueIdx;
    call.nObjectIndex = objectIdx;
    const zsBox* box = objectIdx > 0 ? ToBoxOrInstance(L, objectIdx) : nullptr;
    const zsType* type = box ? box->pType : nullptr;
    if (box) {
        call.pObject = box->p;
        if (OwnerOf(box) && box->pInside->pOwnerType) {
            call.pObject = box->pInside->pOwner;
            type = box->pInside->pOwnerType;
        }
        call.pType = type->sName.c_str();
    }
    if (effect == zLUA_EFFECT_OF_MEMBER) {
        // A tagged member's vector changes as assigning the member would; an untagged one's
        // keeps the operation's name.
        const zsInside* in = box ? box->pInside : nullptr;
        if (in && in->pMember && in->nMemberEffect != zLUA_EFFECT_OF_MEMBER) {
            call.pName = in->pMember;
            call.eEffect = static_cast<zeLuaEffect>(in->nMemberEffect);
        }
        if (call.eEffect == zLUA_EFFECT_OF_MEMBER)
            call.eEffect = DerivesFrom(type, "zcNode") ? zLUA_EFFECT_ENTRY : zLUA_EFFECT_SETTINGS;
    }
    const zsBox* target = targetIdx > 0 ? ToBoxOrInstance(L, targetIdx) : nullptr;
    if (target && !target->bDead && DerivesFrom(target->pType, "zcNode")) {
        call.pTarget = target->p;
        call.bTargetOwnedByLua = target->bOwned && effect != zLUA_EFFECT_FREE;
    }
    return call;
}

zcLuaEffectScope::zcLuaEffectScope(zsLuaFailure& failure, const zsLuaEffectCall& call) : m_Call(call)
{
    const zfnLuaEffectBefore before = g_fnEffectBefore.load();
    std::string refusal;
    if (call.bTargetOwnedByLua) {
        m_bAllowed = false;
        refusal = std::string(call.pName ? call.pName : "") +
                  ": a node made with new_local joins no tree (its collector would free it there); make it with new";
    } else if (!before) {
        // No gate: what the script made itself is its own; anything else may be a document's.
        m_bAllowed = call.L && call.nObjectIndex > 0 && zLuaIsScratchObject(call.L, call.nObjectIndex);
        if (!m_bAllowed)
            refusal = std::string(call.pName ? call.pName : "") + ": not available in this version";
    } else
        m_bAllowed = before(m_Call, refusal);
    if (!m_bAllowed)
        zLuaFailText(failure, refusal.empty() ? std::string(call.pName ? call.pName : "") + ": refused" : refusal);
}

zcLuaEffectScope::~zcLuaEffectScope()
{
    if (!m_bAllowed)
        return;
    if (const zfnLuaEffectAfter after = g_fnEffectAfter.load())
        after(m_Call);
}
