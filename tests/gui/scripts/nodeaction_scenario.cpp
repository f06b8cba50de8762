// The editor started for real with the sample (ZD_SCRIPT_FILE, a copy the check owns); the node
// action "[Advanced] Run a selected (gCurrentEntry and gCurrentNode) Lua script (using dialog)" of
// the F5 panel runs over the matches of "Element: Example" with a script typed into the real
// dialog, which changes each matched example's text through the program's own binding of node
// values. ZD_SCRIPT_SCENARIO names the run:
//   "edit":     the confirmation is answered with Yes, the dialog by typing and a click; every
//               example of the section ends in " (checked)", its entry is marked changed, the
//               preview and the title show it, File > Save leaves the document saved;
//   "reopened": the saved file opened again holds the changed examples.
#include <wx/app.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filtertool.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionfilters.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

/// The node action's place in the registry (the F5 panel's "Advanced" menu sends it).
constexpr unsigned kRunTypedScript = 6;
const char* const kScript =
    "function main() local n = gCurrentNode n:SetAttributeSByID(1, n:GetAttributeSByID(1) .. ' (checked)') end";
const wchar_t* const kSuffix = L" (checked)";

std::vector<zcNode*> Examples(zcNode* root)
{
    std::vector<zcNode*> examples;
    root->FindDescendantsOfElementType(ELEMID_EXAMPLE, examples);
    return examples;
}

bool EndsChecked(zcNode* example)
{
    const std::wstring text = example->GetAttributeSByID(1);
    return text.size() >= wcslen(kSuffix) && text.compare(text.size() - wcslen(kSuffix), std::wstring::npos, kSuffix) == 0;
}

bool AllChecked(zcLanguage* section, size_t& count)
{
    count = 0;
    bool all = true;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        for (zcNode* e : Examples(section->GetEntry(i))) {
            ++count;
            all = all && EndsChecked(e);
        }
    return all && count > 0;
}

/// The dialog's one editable text field (its message is a read-only text control).
wxTextCtrl* ScriptField(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = wxDynamicCast(child, wxTextCtrl); text && text->IsEditable())
            return text;
        if (wxTextCtrl* inner = ScriptField(child))
            return inner;
    }
    return nullptr;
}

void Edit(CFrameWindow* frame)
{
    CSection* s = SectionShowing(0);
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    if (!Check(s && section, "a section window"))
        return;
    zcEntry* shown = nullptr;
    for (int i = 0; i < section->GetNumEntries() && !shown; ++i)
        if (!Examples(section->GetEntry(i)).empty())
            shown = section->GetEntry(i);
    if (!Check(shown, "an entry with an example"))
        return;
    s->SetSelectedEntry(shown, true);
    frame->Raise();
    Settle();

    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    tool.Clear();
    for (size_t i = 0; i < s->GetFilterCatalogue().GetNumConditions(); ++i)
        if (s->GetFilterCatalogue().GetFilter(i)->GetFilterString() == L"Element: Example")
            tool.SelectFilterConditionI(s->GetFilterCatalogue().GetFilter(i), true);
    if (!Check(tool.m_apFilterConditionsI.size() == 1, "\"Element: Example\" is ticked"))
        return;

    CStepDriver driver({
        // The confirmation names the action and the number of matches.
        [] {
            wxDialog* d = TopModal();
            if (!d || dynamic_cast<CDlgTextInput*>(d) || !d->IsShownOnScreen() || !d->FindWindow(wxID_YES))
                return false;
            ClickCentre(d->FindWindow(wxID_YES));
            return true;
        },
        On<CDlgTextInput>([](CDlgTextInput* d) {
            wxTextCtrl* field = ScriptField(d);
            return field && TypeInto(field, kScript);
        }),
        On<CDlgTextInput>([](CDlgTextInput* d) {
            wxTextCtrl* field = ScriptField(d);
            if (!field || field->GetValue().utf8_string() != kScript)
                return false;  // the keys are still arriving
            ClickCentre(d->FindWindow(wxID_OK));
            return true;
        }),
    });
    s->Do_Filter_Action(kRunTypedScript);
    SettleUntil([&] { return driver.Finished() && !TopModal(); }, 400);
    Check(driver.Finished(), "the script dialog and the confirmation were answered");

    size_t count = 0;
    const bool all = AllChecked(section, count);
    Check(all, "every example of the section ends in \" (checked)\" (" + std::to_string(count) + ")");
    bool marked = true;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (!Examples(section->GetEntry(i)).empty())
            marked = marked && section->GetEntry(i)->HasChanged();
    Check(marked && g_pDoc->IsDirty(), "their entries are marked changed and the document dirty");
    const std::string unsaved = zToUTF8(std::wstring(g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES")));
    Check(SettleUntil([&] { return frame->GetTitle().utf8_string().find(unsaved) != std::string::npos; }, 200),
          "the title says there are unsaved changes: " + frame->GetTitle().utf8_string());
    Check(SettleUntil([&] { return s->GetPreviewPage().find(" (checked)") != std::string::npos; }, 400),
          "the preview shows the changed example");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Reopened()
{
    size_t count = 0;
    const bool all = AllChecked(g_pDoc->GetDictionary()->GetLanguage(0), count);
    Check(all, "reopened: every example of the section ends in \" (checked)\" (" + std::to_string(count) + ")");
}

class CNodeActionApp : public CScenarioApp
{
    void Started() override
    {
        const char* mode = std::getenv("ZD_SCRIPT_SCENARIO");
        const char* file = std::getenv("ZD_SCRIPT_FILE");
        if (!mode || !file || !GetFrame()) {
            Check(false, "ZD_SCRIPT_SCENARIO and ZD_SCRIPT_FILE are set and the frame exists");
            return;
        }
        const std::string m = mode;
        const std::wstring path = zFromUTF8(file);
        CallAfter([this, m, path] {
            CFrameWindow* frame = GetFrame();
            if (Check(frame->OpenDocument(path, false, false) && g_pDoc, "open the dictionary")) {
                Settle();
                if (m == "edit")
                    Edit(frame);
                else
                    Reopened();
            }
            Check(true, "the scenario ran to its end");
            CloseFrame();
        });
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CNodeActionApp)
