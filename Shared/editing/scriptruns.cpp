/*
 * Runs a script body with the current node and entry set for it. The text and file forms wrap
 * their script in a body and go through zRunScript, which prefers the installed sequence and
 * otherwise sets the two globals itself.
 */
#include "Shared/editing/scriptruns.h"

#include <atomic>

#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"

namespace {
std::atomic<zScriptRunSequence> g_Sequence{nullptr};
}  // namespace

void zSetScriptRunSequence(zScriptRunSequence sequence)
{
    g_Sequence = sequence;
}

int zRunScript(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error)
{
    // Loaded once, so the pointer tested is the one called even if it is replaced meanwhile.
    if (const zScriptRunSequence sequence = g_Sequence.load())
        return sequence(run, body, error);
    // Kept locally so that a nested run gives the outer run its values back.
    zcNode* const node = gCurrentNode;
    zcEntry* const entry = gCurrentEntry;
    gCurrentNode = run.pNode;
    gCurrentEntry = run.pEntry;
    const int rc = body(error);
    gCurrentNode = node;
    gCurrentEntry = entry;
    return rc;
}

int zRunScriptText(const zsScriptRun& run, const std::wstring& script, std::wstring& error)
{
    return zRunScript(run, [&](std::wstring& e) { return zLuaExecuteScriptFromString(script, e, "main", 0); }, error);
}

int zRunScriptFile(const zsScriptRun& run, const std::wstring& path, std::wstring& error)
{
    return zRunScript(run, [&](std::wstring& e) { return zLuaExecuteScriptFromFile(path, e, "main", 0); }, error);
}
