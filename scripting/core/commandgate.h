#pragma once
// The edit gate around a whole program command a script runs through a route (the section
// window's entry commands, the frame's document commands): the command asks, checks out and
// announces itself, so the gate only decides whether it may run in the present script run. A
// refusal is thrown as std::runtime_error with the gate's reason; the wrapper raises it as
// "<name>: <reason>". GUI thread, under the Lua state's lock.
#include <optional>
#include <string>

#include "scripting/runtime/binding.h"

class zcDocument;

/// Asks the gate when made (a call of `effect`, zLUA_EFFECT_COMMAND or zLUA_EFFECT_DOCUMENT_LIFE,
/// named `name`, on `doc`; null: no document is open) and ends the call's span when destroyed.
class zcCommandGate
{
public:
    zcCommandGate(const char* name, zeLuaEffect effect, zcDocument* doc);
    zcCommandGate(const zcCommandGate&) = delete;
    zcCommandGate& operator=(const zcCommandGate&) = delete;

private:
    zsLuaFailure m_Failure;
    std::optional<zcLuaEffectScope> m_Scope;
};

/// For a command that closes or rebuilds the section windows: throws while a run started from a
/// window's handler is open (the window running the script would be freed under it) and in a
/// read-only run; nothing otherwise.
void zRefuseClosingWindowsNow();
