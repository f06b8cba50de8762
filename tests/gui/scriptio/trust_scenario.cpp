// The editor started for real with a copy of the sample (from the command line): a user script
// sets a property of the group "Format" and stores an "OnDocumentOpen" hook (which returns a text
// the editor shows) in the document's properties; File > Save; the document is closed and opened
// again with a user to ask. The changed scripts bring the trust question; ZD_TRUST_ANSWER says
// how it is answered: "no": the hook does not run (no box with its text); "yes": its text is
// shown. Either way the property set by the script was saved and reads back.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/messages/messagebox_ui.h"
#include "quendle/io/io.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

const char* const kHookText = "the stored hook ran";

/// The texts of a window's labels, one after another.
std::string Labels(wxWindow* window)
{
    std::string text;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* label = wxDynamicCast(child, wxStaticText))
            text += label->GetLabel().utf8_string() + "\n";
        text += Labels(child);
    }
    return text;
}

/// The message box that is up, or null.
zcMessageBox* Box()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<zcMessageBox*>(w); box && box->IsModal() && box->IsShownOnScreen())
            return box;
    return nullptr;
}

class CTrustScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        const char* answer = std::getenv("ZD_TRUST_ANSWER");
        if (!Check(frame && g_pDoc && answer, "the sample is open and ZD_TRUST_ANSWER is set"))
            return;
        const bool yes = std::string(answer) == "yes";
        const std::wstring path = zApp()->GetCurrentIO() ? zApp()->GetCurrentIO()->GetDatasource() : std::wstring();
        Settle();
        zsScriptRun run;
        run.eKind = zeScriptRunKind::Action;
        run.sName = L"store.lua";
        run.bInteractive = false;
        std::wstring error;
        const int rc = zRunScriptText(run, zFromUTF8(std::string("function main() local p = g_pDoc:GetProperties() "
                                                                 "p:SetString('Format', 'ScriptedFormat', 'kept') "
                                                                 "p:SetString('Lua', 'OnDocumentOpen', \"function main() return '") +
                                                     kHookText + "' end\") end"),
                                      error);
        if (!Check(rc == zLUA_OK && g_pDoc->IsDirty(), "the script changed the properties and the document: " + zToUTF8(error)))
            return;
        MenuCommand(frame, ID_FILE_SAVE);
        Settle();
        if (!Check(!g_pDoc->IsDirty() && frame->TryCloseCurrentDocument() && !g_pDoc, "saved and closed"))
            return;

        zApp()->SetNoUserInteraction(false);
        bool hookShown = false;
        // The question, then the box the run leaves: the hook's text, or the refusal to run it.
        const std::string after = yes ? kHookText : "OnDocumentOpen: not trusted";
        CStepDriver driver({
            [yes] {
                zcMessageBox* box = Box();
                if (!box || Labels(box).find("Run the scripts of this document?") == std::string::npos)
                    return false;
                ClickCentreNoWait(box->GetAnswerButton(yes ? wxYES : wxNO));
                return true;
            },
            [&] {
                zcMessageBox* box = Box();
                if (!box || Labels(box).find("Run the scripts of this document?") != std::string::npos)
                    return false;
                hookShown = Labels(box).find(kHookText) != std::string::npos;
                Check(Labels(box).find(after) != std::string::npos, "the box after the answer says \"" + after + "\"");
                ClickCentreNoWait(box->GetAnswerButton(wxOK));
                return true;
            },
        });
        const bool opened = frame->OpenDocument(path, false, false) && g_pDoc;
        SettleUntil([&] { return driver.Finished(); }, 400);
        Check(driver.Finished(), "the trust question came and was answered");
        zApp()->SetNoUserInteraction(true);
        if (!Check(opened, "the saved document opened again"))
            return;
        Check(hookShown == yes, yes ? "answered Yes, the stored hook ran" : "answered No, the stored hook did not run");
        Check(g_pDoc->GetProperties()->GetStringS(L"Format", L"ScriptedFormat", L"") == L"kept",
              "the property the script set was saved and reads back");
        Check(!g_pDoc->IsDirty(), "the reopened document is unchanged");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CTrustScenarioApp)
