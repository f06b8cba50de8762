/*
 * Runs user Lua scripts from menu commands and reports the outcome in one message box. Each
 * command obtains a script path, sets up a collector for check-out refusals, lets the window-free
 * runner do the work, and hands the tallied run and the refusals to a shared reporting step. The
 * collector has to exist before the scripts start and stay alive until that report is built.
 * Commands that work on entries also need an open document and a frame, whose entry lists decide
 * which entries count.
 */
#include "editor/tools/luatools_ui.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/luatools.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"

namespace
{
const wchar_t* const kScriptFilter = L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*";

void Show(const zsLuaToolRun& run, const zcCheckoutRefusals& refusals)
{
    // Refusals are added before the emptiness test, so a run without any result text of its own
    // can still produce a message.
    const std::wstring text = refusals.AppendTo(zLuaToolMessage(run));
    if (text.empty())
        return;
    // One failed run among many is enough for the log line and the warning style. The text goes
    // through "%ls" because script output may contain percent signs.
    if (run.nFailed)
        moLog(L"%ls", text.c_str());
    zMessageBox(text, zTranslate(run.nFailed ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_INFO"),
                wxOK | wxCENTRE | (run.nFailed ? wxICON_WARNING : wxICON_INFORMATION),
                wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}
// Whether the frame's entry list of a section shows an entry.
zLuaEntryShown ShownInFrame(CFrameWindow* frame)
{
    // The frame is captured as a plain pointer, so the returned function must not outlive it.
    return [frame](zcLanguage* section, const zcEntry* entry) {
        // A null or differently typed window makes the cast null, so the entry counts as not
        // shown.
        auto* window = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(section));
        return window && window->GetTagging() && window->GetTagging()->IsEntryVisible(entry);
    };
}
} // namespace

void Tools_Lua()
{
    zLogUsage("func,Tools_Lua");
    const std::wstring path = zDlgFileOpen(kScriptFilter);
    if (path.empty())
        return;
    zcCheckoutRefusals refusals;  // named in the closing message, not a box per held entry
    const zsLuaToolRun run = zLuaRunScriptFile(path);
    Show(run, refusals);
}

void Tools_LuaEntry()
{
    zLogUsage("func,Tools_LuaEntry");
    moLog("Tools_LuaEntry");
    const std::wstring path = zDlgFileOpen(kScriptFilter);
    zcDocument* doc = zApp()->GetCurrentDoc();
    CFrameWindow* frame = zGetFrame();
    if (path.empty() || !doc || !frame)
        return;
    zcCheckoutRefusals refusals;  // named in the closing message, not a box per held entry
    const zsLuaToolRun run = zLuaRunScriptOverEntries(doc->GetDictionary(), ShownInFrame(frame), path);
    Show(run, refusals);
}

void zLuaTests()
{
    zLogUsage("func,zLuaTests");
    moLog("zLuaTests");
    const std::wstring path = zLuaTestScriptPath(zGetOptions()->GetString(L"/Tools/Lua", L"TestScript", L"Test.lua"),
                                                 GetDefaultAppDocumentsFolderStd());
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!zFileExists(path)) {
        zMessageBox(L"The Lua test script " + path +
                        L" does not exist; nothing was run. The setting \"/Tools/Lua\" \"TestScript\" names it.",
                    L"[TEST] LUA", wxOK | wxICON_WARNING, parent);
        return;
    }
    zcDocument* doc = zApp()->GetCurrentDoc();
    CFrameWindow* frame = zGetFrame();
    if (!doc || !frame)
        return;
    const int flags = wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_REMAINING_TIME |
                      wxPD_CAN_SKIP;
    zsLuaToolRun run;
    zcCheckoutRefusals refusals;  // named in the closing message, not a box per held entry and run
    {
        // The dialog lives in its own block so that it is destroyed before the closing message box
        // opens.
        zcProgressDialog progress(parent, zTranslate("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), flags);
        progress.Init(L"", L"", kLuaTestRepeats, flags);
        // With 3 shown entries, the full count means 30000 script runs. A cancel takes effect
        // between passes, not within one.
        run = zLuaRepeatRuns(kLuaTestRepeats, &progress,
                             [&] { return zLuaRunScriptOverEntries(doc->GetDictionary(), ShownInFrame(frame), path); });
        progress.Done();
    }
    // Also reached after a cancel, reporting the passes that did run.
    Show(run, refusals);
}
