/*
 * Gives scripts a few actions on the running editor: one export command, JavaScript in the
 * preview, a spell of event processing and programmed stress-test actions. The two functions that
 * process events call CheckEventsMayRun first, which throws for scripts stored in documents and
 * during read-only operations. The others skip that check. Without a frame or a preview, the calls
 * that need one return false or an empty string.
 */
#include "scripting/app/appfunctions_ui.h"

#include <chrono>
#include <memory>
#include <stdexcept>

#include <wx/app.h>
#include <wx/utils.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menus_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/text/path.h"
#include "scripting/core/scriptgate.h"

namespace {
// Refuses what would process events where the document could go away under the script.
void CheckEventsMayRun()
{
    if (zLuaInDocumentScript())
        throw std::runtime_error("not available to scripts stored in documents");
    const std::string operation = zScriptReadOnlyOperation();
    if (!operation.empty())
        throw std::runtime_error("events cannot be processed while " + operation + " runs");
}
}  // namespace

bool zScriptDoCommand(const std::wstring& command)
{
#ifdef ZD_READER
    (void)command;
    return false;
#else
    CFrameWindow* frame = zGetFrame();
    if (!frame || command != L"export_entry.treexml")
        return false;
    frame->DoExportByIOTag(L"xml_tree_entry");
    return true;
#endif
}

std::wstring zScriptExecJavascript(const std::wstring& script)
{
    // Comes before any window is looked up, because the wait below processes events.
    CheckEventsMayRun();
    CFrameWindow* frame = zGetFrame();
    CSectionWindow* section = frame ? frame->GetSelectedSectionWindow() : nullptr;
    // dynamic_cast yields null for a null section as well as for one of another type, so a single
    // test of preview covers every missing step.
    auto* view = dynamic_cast<CSection*>(section);
    CHtmlProvider* preview = view ? view->GetPreviewView() : nullptr;
    if (!preview)
        return std::wstring();
    // The answer arrives through the event loop; the state outlives a time-out, so a late answer
    // finds it and is dropped.
    struct Answer
    {
        bool bDone = false;
        std::wstring sText;
    };
    auto answer = std::make_shared<Answer>();
    preview->RunScriptWithResult(wxString(script), [answer](bool ok, const wxString& result) {
        answer->sText = ok ? result.ToStdWstring() : std::wstring();
        answer->bDone = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits until the answer is there, five seconds have passed or the frame is no longer the same
    // one. The steady clock keeps the limit unaffected by changes to the system time.
    while (!answer->bDone && std::chrono::steady_clock::now() < until && zGetFrame() == frame) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxSafeYield(nullptr, true);
        // The short sleep keeps the wait from using a full processor core, and is skipped once the
        // answer has arrived.
        if (!answer->bDone)
            wxMilliSleep(5);
    }
    // A failed script and a time-out both give an empty string, so the caller cannot tell them
    // from an empty result.
    return answer->bDone ? answer->sText : std::wstring();
}

void zScriptFakeIdleProcessMessageLoop(unsigned ms)
{
    CheckEventsMayRun();
    zFakeIdleProcessMessageLoop(ms);
}

void zScriptStressTestsAddProgrammedAction(unsigned tick, const std::wstring& action, const std::wstring& parameter)
{
    zStressTests_AddProgrammedAction(tick, action, parameter);
}
