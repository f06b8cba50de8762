/*
 * Runs Lua script files for the Tools menu, once or over the shown entries of a dictionary, and
 * gathers the Lua code stored in a document as text. Both run functions return a zsLuaToolRun with
 * the number of runs and failures, a result text and an error text. zLuaRepeatRuns calls such a
 * function several times and adds the records up, and zLuaToolMessage turns a record into the text
 * for the user. The statistics part is separate: it reads style modifiers, script attributes and
 * document properties without running them.
 */
#include "editor/tools/luatools.h"

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/editing/structure.h"
#include "quendle/base/log.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {
/// A Tools-menu run of the script file on `entry` (gCurrentEntry and gCurrentNode); the tool
/// shows the outcome itself.
zsScriptRun ToolRun(const std::wstring& path, zcEntry* entry)
{
    zsScriptRun run;
    run.sName = path;
    run.bReport = false;
    run.pEntry = entry;
    run.pNode = entry;
    return run;
}
}  // namespace

zsLuaToolRun zLuaRunScriptFile(const std::wstring& path)
{
    zsLuaToolRun run;
    std::wstring text;
    moLog(L"LuaExec:%ls{", path.c_str());
    // Counted before the script starts, so a failing run is included and nFailed cannot exceed
    // nRuns.
    ++run.nRuns;
    // The user started it: it runs as the user's action, its changes going through the edit gate.
    if (zRunScriptFile(ToolRun(path, nullptr), path, text) != zLUA_OK) {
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
            // `shown` is called for each entry that exists, so the caller must pass a usable
            // filter; entries it rejects do not count as runs.
            if (!entry || !shown(section, entry))
                continue;
            // An entry that cannot be loaded is passed over and counts neither as a run nor as a
            // failure.
            if (!zRequestLoadSafe(entry))
                continue;
            std::wstring text;
            moLog(L"LuaEntryExec[%d]%ls{", i, path.c_str());
            ++run.nRuns;
            if (zRunScriptFile(ToolRun(path, entry), path, text) != zLUA_OK) {
                // The post-increment compares the old count, so the error of the first failure is
                // kept and later ones are just counted. sResult, by contrast, is overwritten and
                // ends as the text of the last successful run.
                if (run.nFailed++ == 0)
                    run.sError = text;
            } else {
                run.sResult = text;
            }
            moLog("}");
        }
    }
    return run;
}

std::wstring zLuaTestScriptPath(const std::wstring& setting, const std::wstring& documentsFolder)
{
    // With documents folder "/home/docs", an empty setting gives "Test.lua" in that folder,
    // "lua/a.lua" is taken relative to it, and "/opt/a.lua" is used unchanged.
    if (setting.empty())
        return zPathCombine(documentsFolder, L"Test.lua");
    if (setting.front() == L'/')
        return setting;
    return zPathCombine(documentsFolder, setting);
}

zsLuaToolRun zLuaRepeatRuns(int repeats, zcProgress* progress, const std::function<zsLuaToolRun()>& once)
{
    zsLuaToolRun total;
    for (int i = 0; i < repeats; ++i) {
        // Progress is updated before the run it announces, so the first of five shows "1/5". A
        // false return from Update ends the loop before that run starts, and the totals of the
        // finished runs are still returned. Without a progress object the loop cannot be
        // cancelled.
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(i, std::to_wstring(i + 1) + L"/" + std::to_wstring(repeats)))
            break;
        const zsLuaToolRun run = once();
        total.nRuns += run.nRuns;
        total.nFailed += run.nFailed;
        // More runs than failures means at least one succeeded, so its text replaces the total's.
        // A pass with 3 runs and 3 failures leaves the earlier result in place.
        if (run.nRuns > run.nFailed)
            total.sResult = run.sResult;
        if (total.sError.empty())
            total.sError = run.sError;
    }
    return total;
}

std::wstring zLuaToolMessage(const zsLuaToolRun& run)
{
    // This also covers a record without runs, where no entry was shown or loaded: the message is
    // then the empty sResult.
    if (run.nFailed == 0)
        return run.sResult;
    const std::wstring error = run.sError.empty() ? L"(no error text)" : run.sError;
    if (run.nRuns == 1)
        return L"The Lua script failed:\n\n" + error;
    // With 5 runs and 2 failures this reads "failed in 2 of 5 runs"; a result text from the 3 good
    // runs is not shown.
    return L"The Lua script failed in " + std::to_wstring(run.nFailed) + L" of " + std::to_wstring(run.nRuns) +
           L" runs. The first error:\n\n" + error;
}

// The text is built in a fixed order: style modifiers of each style set, then script attributes of
// the DTD, then the document's Lua properties. Without a document it is empty, and a missing DTD
// or property store just drops its own part.
std::string zLuaStatisticsText(zcDocument* doc)
{
    std::wstring out;
    if (!doc)
        return {};
    for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
        zcStyles* set = doc->GetStyleSet(s);
        for (unsigned i = 0; set && i < set->GetNumStyles(); ++i) {
            zcStyle* style = set->GetStyle(i);
            const std::wstring code = style ? style->GetLuaModifier() : std::wstring();
            if (code.empty())
                continue;
            // Names where the code sits: "element::attribute" for an attribute style, the element
            // name for an element style, and empty for a style of another kind or without its
            // links.
            std::wstring owner;
            if (auto* a = dynamic_cast<zcStyleAttribute*>(style))
                owner = (a->pElement ? a->pElement->GetName() : std::wstring()) + L"::" +
                        (a->pAttribute ? a->pAttribute->GetName() : std::wstring());
            else if (auto* e = dynamic_cast<zcStyleElement*>(style); e && e->pElement)
                owner = e->pElement->GetName();
            out += L"-- StylesName: " + std::wstring(set->GetName() ? set->GetName() : L"") + L"\n-- Owner: " + owner +
                   L"\n" + code + L"\n\n\n";
        }
    }
    moLog("STATS_LUA:Attributes");
    if (zcDTD* dtd = doc->GetDTD())
        for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
            zcElement* elem = dtd->GetElement(e);
            for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a) {
                zcAttribute* attr = elem->GetAttribute(a);
                if (!attr || attr->GetType() != ATTR_LUASCRIPT)
                    continue;
                // The owner and default type are listed for each script attribute, but the default
                // text just for a fixed one; for the other types the body stays blank.
                out += L"-- Owner: " + std::wstring(elem->GetName()) + L"::" + attr->GetName() + L"\n-- DefType: " +
                       zGetAttrDefaultTypeString(attr->GetDefaultType()) + L"\n" +
                       (attr->GetDefaultType() == ATTRDEF_FIXED ? std::wstring(attr->GetDefault()) : std::wstring()) +
                       L"\n\n\n";
            }
        }
    moLog("STATS_LUA:DocProperties");
    if (zcProperties* props = doc->GetProperties())
        for (const wchar_t* key : {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse", L"ExpandTilde"}) {
            if (!props->PropertyExists(L"Lua", key))
                continue;
            const std::wstring value = props->GetString(L"Lua", key, L"");
            if (!value.empty())
                out += L"-- Path: Lua Name: " + std::wstring(key) + L"\n\n" + value + L"\n\n\n";
        }
    moLog("STATS_LUA:Done");
    return zToUTF8(out);
}

bool zExportLuaStatistics_Text(zcDocument* doc, FILE* file)
{
    // A short write gives false, as does a null file. An empty text counts as written, because 0
    // of 0 bytes went out. The file is not closed here and stays with the caller.
    const std::string text = zLuaStatisticsText(doc);
    return file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
}
