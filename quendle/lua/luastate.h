#pragma once
// The library's one Lua state and the functions that run scripts in it.
//
// Every use of the state is serialised by one recursive lock (zcLuaLock): scripts run on the
// calling thread, a second thread waits until the first is done, and a script may run another
// one from inside a bound function. Nothing here throws.
//
// Scripts carried inside a document (hooks, click and search scripts, smart-style modifiers, Lua
// sorts, script attributes, ...) go through zLuaRunDocumentScript: they run only when the
// program's trust callback says the document is trusted, in a restricted environment with an
// instruction limit and a memory cap. User-started scripts use zLuaExecuteScriptFromString.
#include <cstddef>
#include <string>
#include <vector>

#include "quendle/base/objectlife.h"

struct lua_State;
class zcDocument;

/// The state; null before zLuaInit and after zLuaDone. Touch it only under a zcLuaLock.
extern lua_State* g_pLua;

/// Creates the state with the standard libraries (true when it exists afterwards).
bool zLuaInit();
/// Closes the state.
void zLuaDone();

/// Results of the run functions: 0 success, anything else failure (the text says why).
enum zeLuaResult : int {
    zLUA_OK = 0,
    zLUA_ERROR_SYNTAX = 1,      ///< the script does not compile
    zLUA_ERROR_RUNTIME = 2,     ///< the script raised an error
    zLUA_ERROR_MEMORY = 3,      ///< out of memory or over the memory cap
    zLUA_ERROR_FILE = 4,        ///< the script file cannot be read
    zLUA_ERROR_NOSTATE = 5,     ///< zLuaInit has not run
    zLUA_ERROR_NOTTRUSTED = 6,  ///< a document script of an untrusted document; not run
    zLUA_ERROR_LIMIT = 7,       ///< a document script ran over its instruction limit
    zLUA_ERROR_ARGUMENT = 8,    ///< an argument could not be passed
};

/// One typed argument. "string" takes `text`; other type names ("zcDocument", "zcEntry",
/// "zcNode", "CSection", ...) take `object`, pushed by the program's object pusher (nil without).
struct zsLuaArg
{
    std::string sType;
    void* pObject = nullptr;
    std::wstring sText;

    static zsLuaArg String(const std::wstring& text) { return {"string", nullptr, text}; }
    static zsLuaArg Object(const char* type, void* object) { return {type ? type : "", object, {}}; }
};

/// Runs a script: the chunk runs first (it usually defines functions); then, when the chunk
/// defined a global function named `fn`, that function is called with the arguments (an `fn`
/// left by an earlier script is never called). On success `result` is the
/// first value returned (by the function, else by the chunk) as text, empty for none or nil; on
/// failure it is the error message (a syntax error carries the chunk name and line number).
/// Compiled chunks are cached by their text.
int zLuaExecuteScript(const std::wstring& script, std::wstring& result, const char* fn,
                      const std::vector<zsLuaArg>& args);
/// The same with nArgs (type name, value) pairs after nArgs: `const char*` type name, then
/// `const wchar_t*` for "string" or a pointer to the object for other types.
int zLuaExecuteScriptFromString(const std::wstring& script, std::wstring& result,
                                const char* fn = "main", int nArgs = 0, ...);
/// Reads a UTF-8 script file and runs it as zLuaExecuteScriptFromString does; the chunk is
/// named after the file.
int zLuaExecuteScriptFromFile(const std::wstring& path, std::wstring& error,
                              const char* fn = "main", int nArgs = 0, ...);

/// True while a script runs (on any thread): commands it calls know they were not chosen by a
/// person at the keyboard.
bool zLuaScriptRunning();

// ---- document scripts ---------------------------------------------------------------------
/// The program's answer to "does the user trust this document's scripts?". Without a callback
/// no document is trusted.
typedef bool (*zLUA_TRUSTCALLBACK)(zcDocument* doc);
void zSetDocumentTrustCallback(zLUA_TRUSTCALLBACK callback);
bool zIsDocumentTrusted(zcDocument* doc);

/// Limits of one document-script run.
struct zsLuaLimits
{
    long long nMaxInstructions = 50'000'000;  ///< VM instructions (counted in steps of 1000)
    size_t nMaxMemoryBytes = 64u << 20;       ///< extra memory the run may allocate
};
void zSetDocumentScriptLimits(const zsLuaLimits& limits);
zsLuaLimits zGetDocumentScriptLimits();

/// Globals of the full environment that document scripts must not see (shell, file writing,
/// network bindings of the program). io, os (except time, clock, date), package, require,
/// debug, dofile, loadfile, load, loadstring, collectgarbage and zcFetch are always withheld.
void zLuaAddSandboxDeniedGlobal(const std::string& name);

/// What scripts stored in documents see of the program, besides the standard libraries listed
/// above: the value on top of `L` (popped) under `name`. The binding run time registers its
/// functions, read-only views of its class tables and its constants here; a global a user script
/// left behind is never seen. Global variables with getters and setters (the ".get" and ".set"
/// tables of the globals' metatable) are reached through them.
void zLuaSetSandboxGlobal(lua_State* L, const char* name);

/// Runs a document script as zLuaExecuteScript does, but only when zIsDocumentTrusted(doc): in
/// a restricted environment of its own (one per script text, made when the script is first
/// compiled; it never reaches the globals of user scripts), text chunks only, the limits above. Untrusted: nothing
/// runs, result "not trusted", zLUA_ERROR_NOTTRUSTED.
int zLuaRunDocumentScript(zcDocument* doc, const std::wstring& script, std::wstring& result,
                          const char* fn, const std::vector<zsLuaArg>& args);
int zLuaRunDocumentScriptFromString(zcDocument* doc, const std::wstring& script,
                                    std::wstring& result, const char* fn = "main",
                                    int nArgs = 0, ...);
/// Runs a document script as zLuaRunDocumentScript does, without asking the trust callback: for
/// a caller that took the decision itself (zIsDocumentTrusted true) once before a series of runs,
/// such as the comparisons of one sort, since the callback may ask the user or read the
/// document's scripts and must not run inside each of them.
int zLuaRunTrustedDocumentScript(const std::wstring& script, std::wstring& result, const char* fn,
                                 const std::vector<zsLuaArg>& args);

// ---- hooks for the program's binding run time ---------------------------------------------
/// Pushes one typed object onto the stack (exactly one value); false when the type is unknown.
typedef bool (*zLUA_OBJECTPUSHER)(lua_State* L, const char* typeName, void* object);
void zSetLuaObjectPusher(zLUA_OBJECTPUSHER pusher);
/// True while a script stored in a document runs (on the state's thread).
bool zLuaInDocumentScript();

/// Holds the state's lock for its lifetime (recursive; any thread).
class zcLuaLock
{
public:
    zcLuaLock();
    ~zcLuaLock();
    zcLuaLock(const zcLuaLock&) = delete;
    zcLuaLock& operator=(const zcLuaLock&) = delete;
};

/// Small services on the state.
class zcLua
{
public:
    /// Number of values on the state's stack (0 without state).
    static int GetStackSize();
    /// A full garbage collection.
    static void CollectGarbage();
    /// Forgets the compiled-chunk cache.
    static void ClearChunkCache();
};
