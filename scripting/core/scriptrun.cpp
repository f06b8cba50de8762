/*
 * Runs a script body inside one fixed sequence: thread check, swap of the current node and entry,
 * opening of the record, snapshot, body, clean-up, closing of the record, restore, failure report.
 * Snapshot and clean-up belong to the outermost run, so a nested run leaves its open suppressions
 * to the run around it. Lua event handlers pass through the same sequence as read-only runs that
 * keep the context of the moment. The installer hooks up both the sequence and the handler caller
 * and has to run before either is reached through those hooks. The failure reporter sits in an
 * atomic pointer because read-only runs can also fail on other threads.
 */
#include "scripting/core/scriptrun.h"

#include <lua.hpp>

#include <atomic>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "scripting/core/contextchecks.h"
#include "scripting/core/eventbindings.h"
#include "scripting/core/runrecord.h"
#include "scripting/core/scriptgate.h"
#include "scripting/runtime/binding.h"
#include "quendle/text/utf.h"

namespace {

std::atomic<zScriptFailureReporter> g_Reporter{nullptr};

/// What a script may leave open, as it was before the run.
struct OpenState
{
    // Both vectors run parallel to zGetLuaBoundEvents(): index i here belongs to event i there, so
    // the order of that list must not change between Take() and EndWhatWasLeft().
    std::vector<bool> aSuppressed, aFrozen;
    bool bBackground = true;
    bool bNoUserInteraction = false;

    void Take()
    {
        for (zcEvent* e : zGetLuaBoundEvents()) {
            aSuppressed.push_back(e->IsSuppressed());
            aFrozen.push_back(e->IsFrozen());
        }
        bBackground = zApp()->CanBackgroundProcess();
        bNoUserInteraction = zApp()->GetNoUserInteraction();
    }

    /// Ends what the script opened and left open (bounded: a count can be only so deep).
    void EndWhatWasLeft(const std::wstring& name) const
    {
        const std::vector<zcEvent*>& events = zGetLuaBoundEvents();
        // The second bound leaves out events bound during the run: with 5 recorded and 7 bound
        // now, the last two have no earlier state to compare with.
        for (size_t i = 0; i < events.size() && i < aSuppressed.size(); ++i) {
            zcEvent* e = events[i];
            // An event that was suppressed before the run is left alone, even if the script added
            // further levels.
            if (!aSuppressed[i] && e->IsSuppressed()) {
                for (int n = 0; n < 10000 && e->IsSuppressed(); ++n)
                    e->Allow();
                moLog(L"%ls: the script left %ls suppressed; it was allowed again", name.c_str(), e->GetName().c_str());
            }
            if (!aFrozen[i] && e->IsFrozen()) {
                for (int n = 0; n < 10000 && e->IsFrozen(); ++n)
                    e->Thaw();
                moLog(L"%ls: the script left %ls frozen; it was thawed", name.c_str(), e->GetName().c_str());
            }
        }
        if (bBackground && !zApp()->CanBackgroundProcess()) {
            for (int n = 0; n < 10000 && !zApp()->CanBackgroundProcess(); ++n)
                zApp()->AllowBackgroundProcess();
            moLog(L"%ls: the script left background processing prevented; it was allowed again", name.c_str());
        }
        // The switch is a value and not a count, so it is put back in either direction.
        if (zApp()->GetNoUserInteraction() != bNoUserInteraction) {
            zApp()->SetNoUserInteraction(bNoUserInteraction);
            moLog(L"%ls: the script left the no-user-interaction switch changed; it was set back", name.c_str());
        }
    }
};

void Report(const zsScriptRun& run, const std::wstring& error)
{
    std::wstring text = error;
    // Adds the name unless the error starts with it: "a.lua" with "a.lua:3: x" stays as it is,
    // with "bad call" it becomes "a.lua: bad call".
    if (!run.sName.empty() && error.compare(0, run.sName.size(), run.sName) != 0)
        text = run.sName + L": " + error;
    moLog(L"Lua error: %ls", text.c_str());
    if (!run.bReport)
        return;
    // Loaded once, so that the test and the call use the same pointer even if the reporter is
    // replaced in between.
    const zScriptFailureReporter reporter = g_Reporter.load();
    if (run.bInteractive && reporter && !zApp()->GetNoUserInteraction())
        reporter(text);
    else
        moLogVisibleWarningStr(text);
}

/// A Lua handler of an event: the global function `fn` called as fn(eventName, a, b), the payload
/// as the event's typed values; a read-only run.
void CallLuaHandler(zcEvent* evt, const std::wstring& fn, void* a, void* b)
{
    zsScriptRun run;
    run.eKind = zeScriptRunKind::ReadOnly;
    run.sName = fn + L" (handler of " + evt->GetName() + L")";
    run.sOperation = "an event handler";
    run.bInteractive = false;
    // The sequence overwrites both globals with the run's values, so the present ones are handed
    // on for the handler to see.
    run.pNode = gCurrentNode;
    run.pEntry = gCurrentEntry;
    std::wstring error;
    zRunScriptSequence(run, [&](std::wstring& e) {
        zcLuaLock lock;
        lua_State* L = g_pLua;
        if (!L)
            return static_cast<int>(zLUA_ERROR_NOSTATE);
        const int top = lua_gettop(L);
        // The name may have been rebound since the handler was added: only a function a script
        // defined is called, so a trigger never loads a file or runs a program.
        std::string reason;
        if (!zIsScriptHandlerName(L, zToUTF8(fn), reason)) {
            e = L"not called: " + zFromUTF8(reason);
            return static_cast<int>(zLUA_ERROR_RUNTIME);
        }
        lua_getglobal(L, zToUTF8(fn).c_str());
        zLuaPushWide(L, evt->GetName());
        const char* types[2] = {evt->GetPayloadTypeA(), evt->GetPayloadTypeB()};
        void* values[2] = {a, b};
        // A missing type or value becomes nil, so the handler gets three arguments for whichever
        // event fired, the count lua_pcall is told.
        for (int i = 0; i < 2; ++i) {
            if (types[i] && values[i])
                zLuaPushObject(L, values[i], types[i]);
            else
                lua_pushnil(L);
        }
        const int rc = lua_pcall(L, 3, 0, 0);
        if (rc != LUA_OK) {
            const char* text = lua_tostring(L, -1);
            e = text ? zFromUTF8(text) : L"the event handler failed";
        }
        // Comes after the message was converted, since the pointer from lua_tostring need not
        // outlive its value on the stack.
        lua_settop(L, top);
        return static_cast<int>(rc == LUA_OK ? zLUA_OK : zLUA_ERROR_RUNTIME);
    }, error);
}

}  // namespace

int zRunScriptSequence(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error)
{
    // Refused before a global or the record is touched, so nothing has to be undone on this way
    // out.
    if (run.eKind != zeScriptRunKind::ReadOnly && !zcThreads::IsMainThread()) {
        error = (run.sName.empty() ? std::wstring(L"script") : run.sName) +
                L": a script that may change documents runs on the program's main thread only; it was not run";
        moLogVisibleWarningStr(error);
        return zLUA_ERROR_RUNTIME;
    }
    zcNode* const node = gCurrentNode;
    zcEntry* const entry = gCurrentEntry;
    gCurrentNode = run.pNode;
    gCurrentEntry = run.pEntry;
    const bool outermost = zScriptRecordOpen(run);
    OpenState before;
    if (outermost)
        before.Take();
    // Remains the result when the body throws, so an exception counts as a failed run.
    int rc = zLUA_ERROR_RUNTIME;
    try {
        rc = body(error);
    } catch (const std::exception& e) {
        error = L"unexpected failure";
        moLog("zRunScriptSequence: %s", e.what());
    }
    // Has to precede the closing of the record: that announces the script's changes, and an event
    // still suppressed could swallow the announcement.
    if (outermost)
        before.EndWhatWasLeft(run.sName.empty() ? L"script" : run.sName);
    zScriptRecordClose();
    gCurrentNode = node;
    gCurrentEntry = entry;
    if (rc != zLUA_OK)
        Report(run, error);
    return rc;
}

void zSetScriptFailureReporter(zScriptFailureReporter reporter)
{
    g_Reporter = reporter;
}

void zInstallScriptRuns()
{
    zInstallScriptGate();
    zSetScriptRunSequence(&zRunScriptSequence);
    zSetEventLuaCaller(&CallLuaHandler);
    // The application's context never points into a subtree that left the document (its entries
    // are freed by the next save) or is being freed.
    static bool s_bContextWatched = false;
    // A second installation adds no second pair of handlers; both are registered under the flag's
    // address.
    if (!s_bContextWatched) {
        s_bContextWatched = true;
        const moPROC_EVENTHANDLER forget = [](zcEvent*, void*, void*, void* root) { zForgetContextPointersInto(root); };
        Evt_NodeDeleteFromDoc.AddHandler(&s_bContextWatched, forget);
        Evt_NodeDeleteFromMem.AddHandler(&s_bContextWatched, forget);
    }
}
