// The editor started for real with the sample (from the command line, a copy the check owns): a
// user script adds two Lua handlers on Evt_EntryChanged, one raising an error and one appending
// the event's name and its entry's type to the file named by ZD_HANDLER_FILE; it also finds a
// trigger with a number refused, "require" refused as a handler and a suppressor it deletes
// giving delivery back. Then a key typed into the pronunciation row of "always" in F1 changes the
// entry: the file gets the line, the failing handler leaves its warning and the edit stands.
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

zcEntry* Lemma(zcLanguage* section, const wchar_t* lemma)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == lemma)
            return section->GetEntry(i);
    return nullptr;
}

bool RunUserScript(const std::string& body, std::wstring& error)
{
    zsScriptRun run;
    run.eKind = zeScriptRunKind::Action;
    run.sName = L"handlers.lua";
    run.bInteractive = false;
    return zRunScriptText(run, zFromUTF8("function main() " + body + " end"), error) == zLUA_OK;
}

class CHandlerScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        const char* file = std::getenv("ZD_HANDLER_FILE");
        if (!Check(frame && g_pDoc && file, "the sample is open and ZD_HANDLER_FILE is set"))
            return;
        Settle();
        const std::string path = file;
        std::wstring error;
        const bool added = RunUserScript(
            "function broken(name, a, b) error('broken on purpose') end "
            "function record(name, a, b) local f = assert(io.open('" + path + "', 'a')) "
            "  f:write(name, ' ', tolua.type(b), '\\n') f:close() end "
            "assert(not pcall(Evt_EntryChanged.Trigger, Evt_EntryChanged, nil, 5), 'Trigger(nil, 5) must be refused') "
            "assert(not pcall(Evt_EntryChanged.AddLuaHandler, Evt_EntryChanged, g_pDoc, 'require'), 'require refused') "
            "local s = zcEventSuppressor:new(Evt_EntryChanged) "
            "assert(Evt_EntryChanged:IsSuppressed(), 'the suppressor suppresses') "
            "s:delete() "
            "assert(not Evt_EntryChanged:IsSuppressed(), 'its delete gives delivery back') "
            "Evt_EntryChanged:AddLuaHandler(g_pDoc, 'broken') "
            "Evt_EntryChanged:AddLuaHandler(g_pDoc, 'record')",
            error);
        if (!Check(added, "the user script added its handlers: " + zToUTF8(error)))
            return;

        CSection* s = SectionShowing(0);
        zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
        zcEntry* always = Lemma(section, L"always");
        if (!Check(s && always, "the sample shows \"always\""))
            return;
        s->SetSelectedEntry(always, true);
        s->SetSelectedTab(s->GetTabPage(0), false);
        Settle();
        auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
        zcElement* lemma = g_pDoc->GetDTD()->FindElementByName(L"Lemma");
        const moID pron = lemma->FindAttributeByName(L"Pronunciation")->GetID();
        f1->ShowNodeRow(always, false, pron);
        Settle();
        const int row = f1->FindRow(always, zeF1RowKind::Text, pron);
        auto* field = row >= 0 ? dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
        if (!Check(field, "the pronunciation has its F1 text row"))
            return;
        FocusByClick(field, wxPoint(field->GetSize().x / 2, field->GetSize().y / 2));
        Check(SettleUntil([&] { return wxWindow::FindFocus() == field; }, 200), "the field has the focus");
        wxUIActionSimulator().Text("q");
        Check(WaitFor([&] { return Read(path).find("Evt_EntryChanged zcEntry\n") != std::string::npos; }),
              "the handler wrote the change of the entry: \"" + Read(path) + "\"");
        Check(std::wstring(always->GetAttributeSByID(pron)).find(L"q") != std::wstring::npos && always->HasChanged(),
              "the typed key changed the entry, after the failing handler too");
        Evt_EntryChanged.RemoveLuaHandler(g_pDoc);
        MenuCommand(frame, ID_FILE_SAVE);
        Settle();
        Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CHandlerScenarioApp)
