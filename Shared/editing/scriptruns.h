#pragma once
// How the program runs a script: every runner (the command line, node actions, Entry.lua, "$LUA$:"
// shortcuts, the Tools menu, the trusted document's hooks) hands its run to one sequence, which
// sets and restores gCurrentNode/gCurrentEntry, opens and closes the record of what the script
// changed, ends what the script left open and reports a failure with its line. The sequence lives
// in the scripting layer above the editor; the program's start-up installs it here.
#include <functional>
#include <string>

class zcNode;
class zcEntry;

/// What a run may do to documents.
enum class zeScriptRunKind {
    Action,        ///< started by the user: its changes go through the edit gate
    DocumentHook,  ///< a trusted document's hook or click script, run with no lock held
    ReadOnly,      ///< reads only: a change or free raises "documents cannot be changed while ..."
};

/// One run.
struct zsScriptRun
{
    zeScriptRunKind eKind = zeScriptRunKind::Action;
    std::wstring sName;        ///< how a report names the script ("Entry.lua", the file, the hook)
    std::string sOperation;    ///< read-only runs: what runs ("an event handler", "a sort")
    bool bInteractive = true;  ///< a failure: a message box (true) or a visible warning
    bool bReport = true;       ///< false: the caller reports a failure itself (the sequence logs it)
    /// Started from a window's own handler (Entry.lua, a filter node action, a click script): the
    /// window must outlive the run, so nothing in it may close or rebuild the section windows.
    bool bFromWindow = false;
    zcNode* pNode = nullptr;   ///< gCurrentNode during the run
    zcEntry* pEntry = nullptr; ///< gCurrentEntry during the run
};

/// The script itself: runs it in the core's state, returns a zeLuaResult and fills `error`.
using zScriptRunBody = std::function<int(std::wstring& error)>;
/// The program's sequence around a body; returns the body's result, or zLUA_ERROR_RUNTIME with
/// `error` set when the run was refused.
using zScriptRunSequence = int (*)(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error);

/// Installs (null: removes) the sequence.
void zSetScriptRunSequence(zScriptRunSequence sequence);

/// Runs `body` through the installed sequence. Without one only gCurrentNode/gCurrentEntry are set
/// and restored.
int zRunScript(const zsScriptRun& run, const zScriptRunBody& body, std::wstring& error);
/// The same for a script text or file: its global `main` is called (zLuaExecuteScriptFromString,
/// zLuaExecuteScriptFromFile).
int zRunScriptText(const zsScriptRun& run, const std::wstring& script, std::wstring& error);
int zRunScriptFile(const zsScriptRun& run, const std::wstring& path, std::wstring& error);
