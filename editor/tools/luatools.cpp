#include "editor/tools/luatools.h"

#include "Shared/editing/editgate.h"
#include "quendle/base/log.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"

zsLuaToolRun zLuaRunScriptFile(const std::wstring& path)
{
    zsLuaToolRun run;
    std::wstring text;
    moLog(L"LuaExec:%ls{", path.c_str());
    ++run.nRuns;
    if (zLuaExecuteScriptFromFile(path, text, "main") != zLUA_OK) {
        ++run.nFailed;
        run.sError = text;
    } else {
        run.sResult = text;
    }
    moLog("}");
    return run;
}

zsLuaToolRun zLuaRunScriptOverEntries(zcDictionary* dict, const zLuaEntryShown& shown, const std::wstring& path)
{
    zsLuaToolRun run;
    if (!dict || path.empty())
        return run;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        if (!section)
            continue;
        // The count is read each time: a script may add or delete entries.
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i);
            if (!entry || !shown(section, entry))
                continue;
            gCurrentEntry = entry;
            gCurrentNode = entry;
            if (!zRequestLoadSafe(entry))
                continue;
            std::wstring text;
            moLog(L"LuaEntryExec[%d]%ls{", i, path.c_str());
            ++run.nRuns;
            if (zLuaExecuteScriptFromFile(path, text, "main") != zLUA_OK) {
                if (run.nFailed++ == 0)
                    run.sError = text;
            } else {
                run.sResult = text;
            }
            moLog("}");
        }
    }
    gCurrentEntry = nullptr;
    gCurrentNode = nullptr;
    return run;
}

std::wstring zLuaToolMessage(const zsLuaToolRun& run)
{
    if (run.nFailed == 0)
        return run.sResult;
    const std::wstring error = run.sError.empty() ? L"(no error text)" : run.sError;
    if (run.nRuns == 1)
        return L"The Lua script failed:\n\n" + error;
    return L"The Lua script failed in " + std::to_wstring(run.nFailed) + L" of " + std::to_wstring(run.nRuns) +
           L" runs. The first error:\n\n" + error;
}
