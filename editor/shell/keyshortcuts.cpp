/*
 * Finds the Lua script bound to a key press and runs it with a given entry and node. The caller
 * passes the found text on, already without its marker.
 */
#include "editor/shell/keyshortcuts.h"

#include "Shared/editing/scriptruns.h"
#include "Shared/fonts/uiconfig.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"

std::optional<std::wstring> zFindLuaShortcut(const std::vector<SKeyboardShortcut>& shortcuts, int keyCode,
                                             bool ctrl, bool alt, bool shift)
{
    static const std::wstring prefix = L"$LUA$:";
    for (const SKeyboardShortcut& s : shortcuts) {
        if (s.nKeyCode != keyCode || s.bCtrl != ctrl || s.bAlt != alt || s.bShift != shift)
            continue;
        if (s.sText.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The marker's own colon is the first one, so "$LUA$:a:b()" gives "a:b()". A text that is
        // only the marker gives an empty script and still ends the search.
        return s.sText.substr(s.sText.find(L':') + 1);
    }
    return std::nullopt;
}

void zRunLuaShortcut(const std::wstring& script, zcEntry* entry, zcNode* node)
{
    zcLog::LogStr("$LUA$ Script");
    if (script.empty())
        return;
    zcDebugInfo scope("LuaKey");
    zsScriptRun run;
    run.sName = L"Shortcut script";
    run.pNode = node;
    run.pEntry = entry;
    std::wstring error;
    zRunScriptText(run, script, error);
}
