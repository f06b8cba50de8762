/*
 * Owns one Lua state and runs scripts in it, one thread at a time behind a recursive mutex. The
 * run calls gather their arguments and end in RunSafe and Run, which compile or reuse a chunk,
 * execute it and then call an optional entry function. Program scripts share the Lua globals;
 * document scripts get a restricted environment, an instruction-counting hook and a memory
 * ceiling, which nested runs can only tighten. Compiled chunks are cached together with their
 * environment. zLuaInit has to come first, as without a state the run calls return an error.
 */
#include "quendle/lua/luastate.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include <lua.hpp>

#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

lua_State* g_pLua = nullptr;

namespace {

// Recursive, because a function called by a running script may come back into these calls on the
// thread that already holds the lock.
std::recursive_mutex g_mutexLua;

// Memory accounting of the state; a non-zero limit makes allocations beyond it fail, which Lua
// turns into a memory error inside the running script.
struct zsAllocState
{
    size_t nUsed = 0;
    size_t nLimit = 0;
    // Set when a request is refused, which need not end the script: Lua collects garbage and tries
    // again. It is therefore looked at only after a failed run.
    bool bLimitHit = false;
};
zsAllocState g_alloc;

void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* a = static_cast<zsAllocState*>(ud);
    // For a new block Lua passes a type code in osize and not a size, so the old size counts as 0.
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        a->nUsed -= old;
        std::free(ptr);
        return nullptr;
    }
    // With 900 bytes used and a limit of 1000, growing a block from 100 to 250 would give 1050 and
    // is refused. Shrinking is let through even above the limit.
    if (a->nLimit && nsize > old && a->nUsed - old + nsize > a->nLimit) {
        a->bLimitHit = true;
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize);
    // The old block is still there after a failed realloc, so the count stays as it is.
    if (!p)
        return nullptr;
    a->nUsed = a->nUsed - old + nsize;
    return p;
}

// Instruction limit of document scripts, checked every kHookStep instructions.
constexpr int kHookStep = 1000;
long long g_nInstructionsLeft = 0;
std::atomic<int> g_nScriptsRunning{0};
bool g_bInstructionLimitHit = false;

// Number of document-script runs nested in one another; 0 means that none is active.
int g_nSandboxDepth = 0;

void CountHook(lua_State* L, lua_Debug*)
{
    if (g_nSandboxDepth == 0) {  // a coroutine made by a document script, resumed later
        // A new coroutine inherits its creator's hook, and clearing the main state's hook does not
        // reach it, so it is removed when it next fires.
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    if (!g_bInstructionLimitHit) {
        // With 2500 left, successive calls leave 1500, 500 and -500, so the script fails at the
        // third call, after about 3000 instructions.
        g_nInstructionsLeft -= kHookStep;
        if (g_nInstructionsLeft >= 0)
            return;
        g_bInstructionLimitHit = true;
        // From now on every instruction fails, so a script cannot catch the error with pcall
        // and go on: each enclosing level fails in turn until the run ends.
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "instruction limit exceeded");
}

// Compiled chunks by (environment kind, chunk name, text), held in the registry.
struct zsCachedChunk
{
    int nRef = LUA_NOREF;
};
// Each reference keeps its compiled function from being collected and belongs to the state's
// registry, so ClearChunks has to run before the state is closed.
std::unordered_map<std::string, zsCachedChunk> g_chunks;
constexpr size_t kMaxCachedChunks = 256;

void ClearChunks(lua_State* L)
{
    for (auto& [key, chunk] : g_chunks)
        if (L && chunk.nRef != LUA_NOREF)
            luaL_unref(L, LUA_REGISTRYINDEX, chunk.nRef);
    g_chunks.clear();
}

zLUA_TRUSTCALLBACK g_pfnTrust = nullptr;
zLUA_OBJECTPUSHER g_pfnPusher = nullptr;
zsLuaLimits g_limits;
std::set<std::string> g_setDenied;

// Field access that never runs metamethods (a script may give the globals a metatable whose
// handlers fail; they must not run outside a protected call).
int RawGetField(lua_State* L, int table, const char* name)
{
    // Made absolute before the push below, which would shift a negative index by one.
    table = lua_absindex(L, table);
    lua_pushstring(L, name);
    return lua_rawget(L, table);
}

int ProtectedToString(lua_State* L)
{
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// The value as text; a __tostring metamethod runs protected. False with the error text when
// it failed.
bool ToText(lua_State* L, int idx, std::wstring& text)
{
    text.clear();
    // Nil or no value gives empty text and counts as success, so a script that returns nothing has
    // an empty result.
    if (lua_isnoneornil(L, idx))
        return true;
    idx = lua_absindex(L, idx);
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        text = zFromUTF8(std::string_view(s, len));
        return true;
    }
    lua_pushcfunction(L, ProtectedToString);
    lua_pushvalue(L, idx);
    const bool ok = lua_pcall(L, 1, 1, 0) == LUA_OK;
    size_t len = 0;
    // After a failure the top of the stack is the error object; for one that is not a string or
    // number, such as a table, lua_tolstring gives null.
    const char* s = lua_tolstring(L, -1, &len);
    if (s)
        text = zFromUTF8(std::string_view(s, len));
    else if (!ok)
        text = L"error object is not a string";
    lua_pop(L, 1);
    return ok;
}

// ToText's verdict is ignored: when the error object's own __tostring fails, the text of that
// second failure is used.
std::wstring ErrorText(lua_State* L, int idx)
{
    std::wstring text;
    ToText(L, idx, text);
    return text;
}

// getmetatable for document scripts: hides the shared string metatable so that a script cannot
// change the string library other scripts use.
int SandboxGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // Nothing is pushed when the field is missing; the metatable itself is then on top and is
    // returned.
    luaL_getmetafield(L, 1, "__metatable");  // pushes the protecting value, if any
    return 1;
}

// setmetatable for document scripts: refuses metatables with a finalizer, which would run at a
// later collection, outside the script's limits.
int SandboxSetMetatable(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TTABLE) {
        // Tested at this moment because Lua marks an object for finalisation only if __gc is
        // present when the metatable is set.
        lua_pushstring(L, "__gc");
        const bool hasGC = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (hasGC)
            return luaL_error(L, "finalizers (__gc) are not allowed in document scripts");
    }
    // Upvalue 1 is the original setmetatable. The stack goes from (table, metatable) to (function,
    // table, metatable), so a count of 3 - 1 passes both arguments on.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

const char* const kSandboxGlobalsKey = "zd.sandbox.globals";

// The environment's own variables reach the globals' getters and setters.
int SandboxVariableGet(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    if (lua_getmetatable(L, -1) && RawGetField(L, -1, ".get") == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
            lua_call(L, 0, 1);
            return 1;
        }
    }
    // A name without a getter gives nil and is not looked up in the globals themselves, so a name
    // left out of the environment stays hidden.
    lua_pushnil(L);
    return 1;
}

int SandboxVariableSet(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = lua_gettop(L);
    if (lua_getmetatable(L, globals) && RawGetField(L, -1, ".set") == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
            lua_pushvalue(L, globals);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    // Without a setter the value goes into the script's own environment. The stack is cut back to
    // table, key and value, and the store is raw because an ordinary assignment would call this
    // handler again.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// The target index must be absolute, since the pushed value would shift a relative one.
void CopyFields(lua_State* L, int from, int to, const char* const* names)
{
    for (const char* const* n = names; *n; ++n) {
        RawGetField(L, from, *n);
        lua_setfield(L, to, *n);
    }
}

// Pushes a shallow copy of the global library table `name`, or nothing changes when absent.
void CopyLibrary(lua_State* L, int globals, int env, const char* name)
{
    if (RawGetField(L, globals, name) != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    const int lib = lua_gettop(L);
    // Because each environment gets its own table, a script that replaces string.format, say, does
    // so for itself only. The stack ends as it began.
    lua_newtable(L);
    const int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, lib)) {
        // lua_next needs the key left behind, so it is doubled: key, value becomes key, key,
        // value, and lua_settable takes the top two.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, copy);
    }
    lua_setfield(L, env, name);
    lua_pop(L, 1);
}

// Pushes a fresh restricted environment for one document-script run.
void PushSandbox(lua_State* L)
{
    static const char* const kBase[] = {"assert", "error", "ipairs", "next", "pairs", "pcall",
                                        "rawequal", "rawget", "rawlen", "rawset", "select",
                                        "setmetatable", "tonumber", "tostring", "type",
                                        "xpcall", "_VERSION", nullptr};
    static const char* const kLibs[] = {"string", "table", "math", "utf8", "coroutine", nullptr};
    // Applies to names the program registered. os, _G and getmetatable are listed because the
    // environment gets versions of its own further down.
    static const char* const kAlwaysDenied[] = {
        "io", "os", "package", "require", "debug", "dofile", "loadfile", "load", "loadstring",
        "collectgarbage", "zcFetch", "_G", "print", "getmetatable", nullptr};

    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = lua_gettop(L);
    lua_newtable(L);
    const int env = lua_gettop(L);

    // What the program registered for document scripts, except the denied names.
    lua_getfield(L, LUA_REGISTRYINDEX, kSandboxGlobalsKey);
    const int registered = lua_gettop(L);
    if (lua_istable(L, registered)) {
        lua_pushnil(L);
        while (lua_next(L, registered)) {
            // The type is tested first because lua_tostring would turn a numeric key into a string
            // in place and confuse lua_next.
            const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : nullptr;
            bool skip = !name;
            for (const char* const* d = kAlwaysDenied; *d && !skip; ++d)
                skip = std::strcmp(name, *d) == 0;
            skip = skip || g_setDenied.count(name) != 0;
            if (skip) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_settable(L, env);
        }
    }
    lua_pop(L, 1);
    // The globals' variables with getters and setters.
    if (lua_getmetatable(L, globals)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, SandboxVariableGet);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, SandboxVariableSet);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, env);
    }
    // Comes after the registered names, so a registered "pairs" or "string" gives way to the
    // standard one.
    CopyFields(L, globals, env, kBase);
    for (const char* const* n = kLibs; *n; ++n)
        CopyLibrary(L, globals, env, *n);

    lua_newtable(L);  // os: time, clock and date only
    if (RawGetField(L, globals, "os") == LUA_TTABLE) {
        static const char* const kOs[] = {"time", "clock", "date", nullptr};
        CopyFields(L, lua_gettop(L), lua_gettop(L) - 1, kOs);
    }
    lua_pop(L, 1);
    lua_setfield(L, env, "os");

    lua_pushcfunction(L, SandboxGetMetatable);
    lua_setfield(L, env, "getmetatable");
    // Takes the place of the plain setmetatable copied with kBase; the original lives on as the
    // wrapper's upvalue.
    RawGetField(L, globals, "setmetatable");
    lua_pushcclosure(L, SandboxSetMetatable, 1);
    lua_setfield(L, env, "setmetatable");
    lua_pushvalue(L, env);
    lua_setfield(L, env, "_G");

    lua_remove(L, globals);
}

// Calls the program's pusher inside a protected call: (object, type name) as light userdata.
int PusherTrampoline(lua_State* L)
{
    void* object = lua_touserdata(L, 1);
    const char* type = static_cast<const char*>(lua_touserdata(L, 2));
    lua_settop(L, 0);
    bool ok = false;
    // C++ exceptions are stopped here so that they do not pass through Lua's own frames.
    try {
        ok = g_pfnPusher && g_pfnPusher(L, type, object);
    } catch (...) {
        ok = false;
    }
    // The pusher must leave exactly one value; after a refusal or any other count the script gets
    // nil.
    if (!ok || lua_gettop(L) != 1) {
        lua_settop(L, 0);
        lua_pushnil(L);
    }
    return 1;
}

// Pushes exactly one value for the argument (nil when it cannot be passed).
void PushArg(lua_State* L, const zsLuaArg& arg)
{
    if (arg.sType == "string") {
        const std::string s = zToUTF8(arg.sText);
        lua_pushlstring(L, s.data(), s.size());
        return;
    }
    if (!g_pfnPusher || !arg.pObject) {
        lua_pushnil(L);
        return;
    }
    // These three pushes allocate nothing, so the part that can fail, the pusher, runs inside the
    // protected call. The type text belongs to arg, which outlives the call.
    lua_pushcfunction(L, PusherTrampoline);
    lua_pushlightuserdata(L, arg.pObject);
    lua_pushlightuserdata(L, const_cast<char*>(arg.sType.c_str()));
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

struct zsRunOptions
{
    bool bSandbox = false;
    std::string sChunkName;
    size_t nMemoryLimit = 0;  ///< allocation limit while script code runs; 0 = none
};

// Runs a protected call with the run's memory limit in force (only script code is limited, so
// the bookkeeping around it cannot fail outside a protected call).
int LimitedPCall(lua_State* L, int nargs, const zsRunOptions& opt)
{
    // With no limit of its own a run keeps the one already in force, so a program script started
    // from inside a document script stays under that script's ceiling.
    const size_t saved = g_alloc.nLimit;
    if (opt.nMemoryLimit)
        g_alloc.nLimit = opt.nMemoryLimit;
    const int rc = lua_pcall(L, nargs, 1, 0);
    g_alloc.nLimit = saved;
    return rc;
}

// The common run: compile (or reuse) the chunk, run it, then call `fn`. A chunk's environment
// is fixed when it is compiled (the globals, or for document scripts a restricted table of its
// own), so functions a script defines keep seeing the environment they were made in.
int Run(const std::string& script, std::wstring& result, const char* fn,
        const std::vector<zsLuaArg>& args, const zsRunOptions& opt)
{
    result.clear();
    lua_State* L = g_pLua;
    if (!L) {
        result = L"Lua is not initialised";
        return zLUA_ERROR_NOSTATE;
    }
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 16)) {
        result = L"Lua stack overflow";
        return zLUA_ERROR_ARGUMENT;
    }
    const int top = lua_gettop(L);

    // The first letter keeps restricted and shared chunks apart, and the zero byte separates name
    // and text: name "a" with text "bc" and name "ab" with text "c" get different keys.
    std::string key(1, opt.bSandbox ? 'S' : 'U');
    key += opt.sChunkName;
    key.push_back('\0');
    key += script;
    auto it = g_chunks.find(key);
    if (it != g_chunks.end()) {
        // A reused chunk comes with the environment it was compiled with, so globals set by its
        // earlier runs are still there.
        lua_rawgeti(L, LUA_REGISTRYINDEX, it->second.nRef);
    } else {
        // Mode "t" accepts source text only; a precompiled binary chunk is refused as a load
        // error.
        const int rc =
            luaL_loadbufferx(L, script.data(), script.size(), opt.sChunkName.c_str(), "t");
        if (rc != LUA_OK) {
            result = ErrorText(L, -1);
            lua_settop(L, top);
            return rc == LUA_ERRMEM ? zLUA_ERROR_MEMORY : zLUA_ERROR_SYNTAX;
        }
        if (opt.bSandbox) {
            PushSandbox(L);
            // The first upvalue of a loaded chunk is _ENV, so this sends the script's global
            // accesses to the sandbox. When there is no such upvalue nothing is popped, hence the
            // lua_pop.
            if (!lua_setupvalue(L, -2, 1))
                lua_pop(L, 1);
        }
        // The 257th chunk empties the whole cache first. Chunks being run survive, because each
        // run keeps its own on the stack.
        if (g_chunks.size() >= kMaxCachedChunks)
            ClearChunks(L);
        lua_pushvalue(L, -1);
        zsCachedChunk c;
        c.nRef = luaL_ref(L, LUA_REGISTRYINDEX);
        g_chunks.emplace(key, c);
    }
    const int chunk = lua_gettop(L);
    if (!lua_getupvalue(L, chunk, 1))
        lua_pushnil(L);
    const int env = lua_gettop(L);
    if (!lua_istable(L, env)) {
        result = L"Lua: the script has no environment";
        lua_settop(L, top);
        return zLUA_ERROR_RUNTIME;
    }

    // The entry function must be one the script defined in this run, never one an earlier
    // script left in the shared environment.
    const bool hasFn = fn && *fn;
    if (hasFn)
        RawGetField(L, env, fn);
    else
        lua_pushnil(L);
    const int before = lua_gettop(L);

    lua_pushvalue(L, chunk);
    int rc = LimitedPCall(L, 0, opt);
    int status = zLUA_OK;
    bool callFn = false;
    if (rc == LUA_OK && hasFn) {
        // Called only if the value changed: running "function f() end" makes a new closure, while
        // a script that leaves an old f alone yields the chunk's own return value instead.
        callFn = RawGetField(L, env, fn) == LUA_TFUNCTION && !lua_rawequal(L, -1, before);
        if (!callFn)
            lua_pop(L, 1);
    }
    if (rc != LUA_OK) {
        result = ErrorText(L, -1);
        status = rc == LUA_ERRMEM ? zLUA_ERROR_MEMORY : zLUA_ERROR_RUNTIME;
    } else if (callFn) {
        lua_remove(L, -2);  // the chunk's own result
        for (const zsLuaArg& a : args)
            PushArg(L, a);
        rc = LimitedPCall(L, static_cast<int>(args.size()), opt);
        if (rc != LUA_OK) {
            result = ErrorText(L, -1);
            status = rc == LUA_ERRMEM ? zLUA_ERROR_MEMORY : zLUA_ERROR_RUNTIME;
        } else if (!ToText(L, -1, result)) {
            status = zLUA_ERROR_RUNTIME;
        }
    } else if (!ToText(L, -1, result)) {
        status = zLUA_ERROR_RUNTIME;
    }
    lua_settop(L, top);
    return status;
}

int RunSafe(const std::string& script, std::wstring& result, const char* fn,
            const std::vector<zsLuaArg>& args, const zsRunOptions& opt)
{
    // The destructor lowers the count on each way out, exceptions included.
    struct Depth {
        Depth() { ++g_nScriptsRunning; }
        ~Depth() { --g_nScriptsRunning; }
    } depth;
    try {
        return Run(script, result, fn, args, opt);
    } catch (...) {
        result = L"Lua: unexpected failure";
        return zLUA_ERROR_RUNTIME;
    }
}

std::string ChunkName(const char* fn)
{
    return std::string("=") + (fn && *fn ? fn : "script");
}

// Reads nArgs pairs: a type name, then a const wchar_t* for "string" or an object pointer for
// other types. The compiler cannot check this, so callers must pass matching pointers and the
// right count.
bool CollectArgs(int nArgs, va_list ap, std::vector<zsLuaArg>& args, std::wstring& result)
{
    if (nArgs < 0 || nArgs > 64) {
        result = L"invalid number of arguments";
        return false;
    }
    for (int i = 0; i < nArgs; ++i) {
        const char* type = va_arg(ap, const char*);
        if (!type) {
            result = L"argument " + std::to_wstring(i + 1) + L" has no type name";
            return false;
        }
        if (std::strcmp(type, "string") == 0) {
            const wchar_t* text = va_arg(ap, const wchar_t*);
            args.push_back(zsLuaArg::String(text ? text : L""));
        } else {
            void* obj = va_arg(ap, void*);
            args.push_back(zsLuaArg::Object(type, obj));
        }
    }
    return true;
}

}  // namespace

bool zLuaInit()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    if (g_pLua)
        return true;
    // Reset first, because lua_newstate already allocates through g_alloc.
    g_alloc = zsAllocState{};
    lua_State* L = lua_newstate(LuaAlloc, &g_alloc);
    if (!L) {
        moLogError("zLuaInit: cannot create the Lua state");
        return false;
    }
    luaL_openlibs(L);
    lua_setwarnf(L, nullptr, nullptr);
    g_pLua = L;
    moLog("zLuaInit: %s", LUA_RELEASE);
    return true;
}

void zLuaDone()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    if (!g_pLua)
        return;
    ClearChunks(g_pLua);
    lua_close(g_pLua);
    g_pLua = nullptr;
}

// Runs in the shared globals, so names the script defines remain for later program scripts.
int zLuaExecuteScript(const std::wstring& script, std::wstring& result, const char* fn,
                      const std::vector<zsLuaArg>& args)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    zsRunOptions opt;
    opt.sChunkName = ChunkName(fn);
    return RunSafe(zToUTF8(script), result, fn, args, opt);
}

int zLuaExecuteScriptFromString(const std::wstring& script, std::wstring& result, const char* fn,
                                int nArgs, ...)
{
    std::vector<zsLuaArg> args;
    va_list ap;
    va_start(ap, nArgs);
    const bool ok = CollectArgs(nArgs, ap, args, result);
    va_end(ap);
    if (!ok)
        return zLUA_ERROR_ARGUMENT;
    return zLuaExecuteScript(script, result, fn, args);
}

int zLuaExecuteScriptFromFile(const std::wstring& path, std::wstring& error, const char* fn,
                              int nArgs, ...)
{
    std::vector<zsLuaArg> args;
    va_list ap;
    va_start(ap, nArgs);
    const bool ok = CollectArgs(nArgs, ap, args, error);
    va_end(ap);
    if (!ok)
        return zLUA_ERROR_ARGUMENT;
    std::string bytes;
    if (!zReadFileBytes(path, bytes)) {
        error = L"cannot read the script file \"" + path + L"\"";
        return zLUA_ERROR_FILE;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (!bytes.empty() && bytes[0] == '#') {  // a "#!" line; keep the line numbers
        const size_t nl = bytes.find('\n');
        bytes.erase(0, nl == std::string::npos ? bytes.size() : nl);
    }
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    zsRunOptions opt;
    opt.sChunkName = "@" + zToUTF8(path);
    return RunSafe(bytes, error, fn, args, opt);
}

void zSetDocumentTrustCallback(zLUA_TRUSTCALLBACK callback)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    g_pfnTrust = callback;
}

bool zIsDocumentTrusted(zcDocument* doc)
{
    zLUA_TRUSTCALLBACK cb;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
        // The pointer is copied under the lock and called after its release, so a slow callback
        // does not by itself keep other threads from Lua.
        cb = g_pfnTrust;
    }
    // Without a callback no document counts as trusted, and neither does one whose callback
    // throws.
    if (!cb)
        return false;
    try {
        return cb(doc);
    } catch (...) {
        return false;
    }
}

void zSetDocumentScriptLimits(const zsLuaLimits& limits)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    g_limits = limits;
}

zsLuaLimits zGetDocumentScriptLimits()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    return g_limits;
}

// Read when a sandbox is built, so document chunks already cached keep the name until the cache is
// emptied.
void zLuaAddSandboxDeniedGlobal(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    g_setDenied.insert(name);
}

int zLuaRunDocumentScript(zcDocument* doc, const std::wstring& script, std::wstring& result,
                          const char* fn, const std::vector<zsLuaArg>& args)
{
    if (!zIsDocumentTrusted(doc)) {
        result = L"not trusted";
        moLog("zLuaRunDocumentScript: the document is not trusted; script not run");
        return zLUA_ERROR_NOTTRUSTED;
    }
    return zLuaRunTrustedDocumentScript(script, result, fn, args);
}

// Does not ask for trust itself; the caller must have settled that, as zLuaRunDocumentScript does.
int zLuaRunTrustedDocumentScript(const std::wstring& script, std::wstring& result, const char* fn,
                                 const std::vector<zsLuaArg>& args)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    lua_State* L = g_pLua;
    if (!L) {
        result = L"Lua is not initialised";
        return zLUA_ERROR_NOSTATE;
    }
    // Limits: a nested document script never loosens the limits of the one running it.
    const size_t savedLimit = g_alloc.nLimit;
    const bool savedLimitHit = g_alloc.bLimitHit;
    const long long savedLeft = g_nInstructionsLeft;
    const bool savedInstrHit = g_bInstructionLimitHit;
    // The count covers the whole state, so the allowance goes on top of it: with 10 MB in use and
    // 4 MB allowed the ceiling is 14 MB. A run nested under a ceiling of 12 MB keeps 12.
    size_t limit = g_alloc.nUsed + g_limits.nMaxMemoryBytes;
    if (savedLimit && savedLimit < limit)
        limit = savedLimit;
    long long left = g_limits.nMaxInstructions;
    if (g_nSandboxDepth > 0 && savedLeft < left)
        left = savedLeft;
    g_alloc.nLimit = 0;  // compiling and bookkeeping are not limited; the script code is
    g_alloc.bLimitHit = false;
    g_nInstructionsLeft = left;
    g_bInstructionLimitHit = false;
    ++g_nSandboxDepth;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);

    zsRunOptions opt;
    opt.bSandbox = true;
    opt.sChunkName = ChunkName(fn);
    opt.nMemoryLimit = limit;
    int rc = RunSafe(zToUTF8(script), result, fn, args, opt);
    // The flags only refine a failure; a script that succeeded after a refused allocation still
    // returns zLUA_OK. The instruction limit goes first when both were hit.
    if (rc != zLUA_OK && g_bInstructionLimitHit)
        rc = zLUA_ERROR_LIMIT;
    else if (rc != zLUA_OK && g_alloc.bLimitHit)
        rc = zLUA_ERROR_MEMORY;

    --g_nSandboxDepth;
    const long long used = left - g_nInstructionsLeft;
    g_alloc.nLimit = savedLimit;
    g_alloc.bLimitHit = savedLimitHit;
    // A nested run is charged to the outer one: with 5000 left outside and 4000 allowed inside,
    // using 3000 leaves the outer script 2000. At the outermost level the old value simply
    // returns.
    g_nInstructionsLeft = savedLeft - (g_nSandboxDepth > 0 ? used : 0);
    g_bInstructionLimitHit = savedInstrHit;
    // A nested run may have left the hook firing at each instruction, so the outer script gets its
    // normal step back.
    if (g_nSandboxDepth == 0)
        lua_sethook(L, nullptr, 0, 0);
    else
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);
    if (rc != zLUA_OK)
        moLog(L"zLuaRunDocumentScript: %ls", result.c_str());
    return rc;
}

int zLuaRunDocumentScriptFromString(zcDocument* doc, const std::wstring& script,
                                    std::wstring& result, const char* fn, int nArgs, ...)
{
    std::vector<zsLuaArg> args;
    va_list ap;
    va_start(ap, nArgs);
    const bool ok = CollectArgs(nArgs, ap, args, result);
    va_end(ap);
    if (!ok)
        return zLUA_ERROR_ARGUMENT;
    return zLuaRunDocumentScript(doc, script, result, fn, args);
}

void zSetLuaObjectPusher(zLUA_OBJECTPUSHER pusher)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    g_pfnPusher = pusher;
}

// Takes the value on top of the stack and removes it. It is copied into sandboxes built from then
// on; environments of cached chunks do not change.
void zLuaSetSandboxGlobal(lua_State* L, const char* name)
{
    if (!L || !name || !*name)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    if (lua_getfield(L, LUA_REGISTRYINDEX, kSandboxGlobalsKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kSandboxGlobalsKey);
    }
    lua_insert(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

bool zLuaInDocumentScript()
{
    return g_nSandboxDepth > 0;
}


// Holding one keeps other threads out over several calls, while the same thread can still use the
// run functions because the mutex is recursive.
zcLuaLock::zcLuaLock()
{
    g_mutexLua.lock();
}

zcLuaLock::~zcLuaLock()
{
    g_mutexLua.unlock();
}

int zcLua::GetStackSize()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    return g_pLua ? lua_gettop(g_pLua) : 0;
}

void zcLua::CollectGarbage()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    if (g_pLua)
        lua_gc(g_pLua, LUA_GCCOLLECT);
}

// The next run of each script compiles it again, and a document script then starts with a new
// environment.
void zcLua::ClearChunkCache()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutexLua);
    ClearChunks(g_pLua);
}

// Reads an atomic count and takes no lock, so it answers at once even while a script holds the
// mutex.
bool zLuaScriptRunning()
{
    return g_nScriptsRunning.load() > 0;
}
