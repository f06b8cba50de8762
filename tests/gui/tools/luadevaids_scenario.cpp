// The Lua tools and the developer aids through the Tools menu of the real editor, file dialogs
// answered from outside (luadevaids.sh) with typed paths and the message boxes read here:
// - "Lua" with a script file: its result in the box; a failing script: its error in the box;
// - "Lua entry script" with a user filter hiding every entry of the second section: the script
//   runs once per entry the lists show, each run seeing its own entry in gCurrentEntry;
// - "List missing character glyphs": the report in the popup (screenshot);
// - "[Developer] Generate GUID" after the developer option (registered again as a restart
//   would): the box's text equals the clipboard read by xclip from outside;
// - "[Advanced] Create dynamic-ref-tree smartref elements" answered No, then Yes;
// - "[Experimental][UNSTABLE] Enable clickable xrefs ..." after the experimental option;
// - "Take screenshot": the file named in the box, checked from outside against the screen.
// Without ZD_LUA_WORK the program only starts (for the start option --tool).
#include <wx/menu.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Shared/messages/popup_ui.h"
#include "Shared/options/options.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/toolplugins_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/files.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace
{
using namespace zdgui;

const std::string kWork = std::getenv("ZD_LUA_WORK") ? std::getenv("ZD_LUA_WORK") : "";
const std::string kShots = std::getenv("ZD_LUA_SHOTS") ? std::getenv("ZD_LUA_SHOTS") : "";

std::string U(const wxString& s) { return std::string(s.utf8_str()); }

// Runs the tool as a user would: interactive, its file dialog answered with `answer`.
void RunTool(CFrameWindow* frame, const wxString& label, const std::string& answer = {})
{
    RunToolAnswered(frame, label, kWork, answer);
}

// Passes no entry.
struct zcHideAll : zcFilter
{
    const zGUID& GetGUID() const override
    {
        static const zGUID g = zStringToGUID(L"{6B1D0C2E-3A4F-4E5D-9C8B-7A6F5E4D3C2B}");
        return g;
    }
    bool Pass(zcNode*, std::vector<zsHighlight>*) override { return false; }
    std::wstring GetFilterString() override { return L"[hide all]"; }
    bool RequiresLoadedEntries() override { return false; }
};

class LuaDevAidsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        // The start-option run (luadevaids.sh) only runs its tool.
        if (kWork.empty())
            return;
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        if (!Check(frame && dict && dict->GetNumLanguages() == 2 && !kWork.empty(), "the sample is open with two sections"))
            return;
        CMessageHook hook;
        hook.Register();

        // One run: the result text, then a failing script's error.
        RunTool(frame, "Lua", kWork + "/hello.lua");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Strip(wxString::both) == "hello 42",
              "the script's result is shown: " + (hook.m_aMessages.empty() ? std::string("nothing") : U(hook.m_aMessages.back())));
        hook.m_aMessages.clear();
        RunTool(frame, "Lua", kWork + "/broken.lua");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("failed") &&
                  hook.m_aMessages.back().Contains("broken.lua:2") && hook.m_aMessages.back().Contains("deliberate"),
              "a failing script's error is shown: " +
                  (hook.m_aMessages.empty() ? std::string("nothing") : U(hook.m_aMessages.back())));

        // Per entry, the second section's entries hidden by a filter.
        CSection* second = Section(1);
        if (!Check(Section(0) && second, "both sections have windows"))
            return;
        second->AddTemporaryUserFilter(std::make_unique<zcHideAll>());
        SettleUntil([&] { return !second->GetTagging()->IsEntryVisible(dict->GetLanguage(1)->GetEntry(0)); });
        std::string expected;
        int visible = 0;
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
                if (zcEntry* e = dict->GetLanguage(s)->GetEntry(i); Section(s)->GetTagging()->IsEntryVisible(e)) {
                    ++visible;
                    expected += zToUTF8(e->GetLemmaSignL()) + "\n";
                }
        Check(visible > 1 && visible == dict->GetLanguage(0)->GetNumEntries(),
              "the first section's entries are all shown, none of the second's: " + std::to_string(visible));
        hook.m_aMessages.clear();
        RunTool(frame, "Lua entry script", kWork + "/count.lua");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Strip(wxString::both) == wxString::Format("runs %d", visible),
              "the script ran once per shown entry: " +
                  (hook.m_aMessages.empty() ? std::string("nothing") : U(hook.m_aMessages.back())));
        Check(ReadAll(kWork + "/lemmas.txt") == expected, "each run saw its own entry, in the lists' order");
        second->RemoveCurrentFilter();

        // The missing-glyph report in the popup: the header row and one row for a private-use
        // character that no font draws, put into a TE of the sample three times.
        std::vector<zcNode*> tes;
        dict->GetLanguage(0)->GetEntry(0)->FindDescendantsOfElementType(ELEMID_TE, tes);
        zcText* text = tes.empty() || !tes[0]->GetNumChildren() ? nullptr : dynamic_cast<zcText*>(tes[0]->GetChild(0));
        Check(text != nullptr, "the first entry has a TE with text");
        if (text)
            text->SetText((text->GetText() + L" \U0010FFFD\U0010FFFD\U0010FFFD").c_str());
        RunTool(frame, "List missing character glyphs");
        SettleUntil([&] { return g_pPopup && g_pPopup->GetTitle() == "Missing glyph report" && g_pPopupHtml; });
        const wxString headers = "String(document.querySelectorAll('tr').length > 0 && "
                                 "document.querySelector('tr').textContent)";
        wxString header;
        Check(g_pPopupHtml && WaitFor([&] { return (header = Script(g_pPopupHtml, headers)).StartsWith("Character"); }, 600),
              "the missing-glyph report shows its table: " + U(header));
        const wxString row = g_pPopupHtml ? Script(g_pPopupHtml, "String(document.querySelectorAll('tr')[1] && "
                                                                 "document.querySelectorAll('tr')[1].textContent)")
                                          : wxString();
        Check(row.Contains("10fffd (1114109)") && row.EndsWith("3"), "its row of the private-use character: " + U(row));
        if (g_pPopup && !kShots.empty())
            Check(ShotOfDisplay(g_pPopup, wxString::FromUTF8(kShots), "missing-glyphs.png"),
                  "screenshot missing-glyphs.png kept");
        zClosePopup();
        Settle();

        // The smart-reference set-up: No leaves the structure as it is, Yes adds the elements.
        const wxString smartrefs = "[Advanced] Create dynamic-ref-tree smartref elements";
        zcDTD* dtd = g_pDoc->GetDTD();
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_NO;
        RunTool(frame, smartrefs);
        Check(hook.m_aMessages.size() == 1 && hook.m_aMessages[0].Contains("smart-reference output") &&
                  !dtd->GetElementByID(7500) && !dtd->GetElementByID(7501),
              "the set-up answered No asks once and changes nothing");
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, smartrefs);
        Check(dtd->GetElementByID(7500) && dtd->GetElementByID(7501) && dtd->GetElementByID(7501)->GetNumAttributes() == 3 &&
                  g_pDoc->IsDirty(),
              "answered Yes it adds the reference group and reference elements and marks the document changed");
        hook.m_nAnswer = wxID_NO;

        // The GUID tool behind the developer option.
        Check(ToolCommand(frame, "[Developer] Generate GUID") < 0, "no GUID tool without the developer option");
        zGetOptions()->SetBool(L"/App", L"DeveloperTools", true);
        zUnregisterBuiltInTools();
        zRegisterBuiltInTools();
        frame->UpdateToolsPluginsMenu();
        hook.m_aMessages.clear();
        RunTool(frame, "[Developer] Generate GUID");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        const wxString said = hook.m_aMessages.empty() ? wxString() : hook.m_aMessages.back();
        Check(said.StartsWith("Copied to clipboard:"), "the GUID box: " + U(said));
        std::ofstream(kWork + "/guid.said") << U(said.AfterFirst(':').Strip(wxString::both)) << "\n";
        std::ofstream(kWork + "/copied") << "1";
        Check(WaitUntil([&] { return !ReadAll(kWork + "/clip.done").empty(); }, "the clipboard read by xclip"),
              "the clipboard was read from outside");
        zGetOptions()->SetBool(L"/App", L"DeveloperTools", false);

        // The experimental cross-references switch behind the experimental option.
        const wxString xrefs = "[Experimental][UNSTABLE] Enable clickable xrefs for old Folio-based DTDs";
        Check(ToolCommand(frame, xrefs) < 0, "no cross-references switch without the experimental option");
        zGetOptions()->SetBool(L"/App", L"Experimental", true);
        zUnregisterBuiltInTools();
        zRegisterBuiltInTools();
        frame->UpdateToolsPluginsMenu();
        hook.m_aMessages.clear();
        Check(!g_bEnableExperimentalXRefs, "the experimental cross-references start switched off");
        RunTool(frame, xrefs);
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(g_bEnableExperimentalXRefs && !hook.m_aMessages.empty() &&
                  hook.m_aMessages.back().Contains("Experimental XRefs enabled"),
              "the switch turns them on and says so");
        zGetOptions()->SetBool(L"/App", L"Experimental", false);

        // The screenshot: the box names the file; the driver compares it with the screen.
        hook.m_aMessages.clear();
        RunTool(frame, "Take screenshot");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        const wxString saved = hook.m_aMessages.empty() ? wxString() : hook.m_aMessages.back();
        Check(saved.StartsWith("Saved to: "), "the screenshot box: " + U(saved));
        std::ofstream(kWork + "/shot.path") << U(saved.Mid(10).Strip(wxString::both)) << "\n";
        Check(WaitUntil([&] { return !ReadAll(kWork + "/root.done").empty(); }, "the screen taken from outside"),
              "the screen was taken from outside");
        // A second shot in the same second keeps the first under its own name.
        hook.m_aMessages.clear();
        RunTool(frame, "Take screenshot");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        std::ofstream(kWork + "/shot2.path") << U(hook.m_aMessages.empty() ? wxString() : hook.m_aMessages.back().Mid(10).Strip(wxString::both)) << "\n";
        Check(true, "the Lua tools and the developer aids ran through the Tools menu");
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(LuaDevAidsApp)
