// The F5 panel's typed-script node action on a dictionary shared on an SQLite file through ODBC
// while a second editor holds one of the matched entries. ZD_SHARED_ROLE names the run; the files
// of ZD_SHARED_WORK pass the turns between the two editors (nodeaction-shared.sh starts them):
//   "setup": the sample from the command line gets the accounts Admin and Bob and is written to
//            the data source ZD_SHARED_SOURCE;
//   "bob":   opened as Bob; checks out the second entry of the first section that has an example,
//            as an edit does, says "bob: holds <id>" and keeps it until the file "done" is there;
//   "admin": opened as Admin; "[Advanced] Run a selected (gCurrentEntry and gCurrentNode) Lua
//            script (using dialog)" over "Element: Example", answered by a click on Yes, the
//            script typed into the real dialog and OK: every other entry's examples end in
//            " (checked)", the one Bob holds (ZD_SHARED_HELD) is unchanged and the message names
//            it; File > Save writes the rest;
//   "reopened": opened as Admin again: the saved examples are there, the held entry is as it was.
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "editor/database/odbc.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filtertool.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionfilters.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// The node action's place in the registry (the F5 panel's "Advanced" menu sends it).
constexpr unsigned kRunTypedScript = 6;
const char* const kScript =
    "function main() local n = gCurrentNode n:SetAttributeSByID(1, n:GetAttributeSByID(1) .. ' (checked)') end";
const wchar_t* const kSuffix = L" (checked)";

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

zcLanguage* FirstSection()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    return dict && dict->GetNumSections() > 0 ? dict->GetLanguage(0) : nullptr;
}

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

/// Loads every entry of the section from the database (the filter reads them all too).
void LoadAll(zcLanguage* section)
{
    for (int i = 0; i < section->GetNumEntries(); ++i)
        zRequestLoadSafe(section->GetEntry(i));
}

/// The entries with examples: how many, and whether every one but `held` ends checked while
/// `held` has examples none of which does.
bool OthersCheckedHeldNot(zcLanguage* section, uint32_t held, int& others, bool& heldSeen)
{
    others = 0;
    heldSeen = false;
    bool ok = true;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        const std::vector<zcNode*> examples = Examples(entry);
        if (examples.empty())
            continue;
        if (entry->GetID() == held) {
            heldSeen = true;
            for (zcNode* e : examples)
                ok = ok && !EndsChecked(e);
            continue;
        }
        ++others;
        for (zcNode* e : examples)
            ok = ok && EndsChecked(e);
    }
    return ok && heldSeen && others > 0;
}

bool OpenedAs(const wchar_t* name)
{
    auto* odbc = dynamic_cast<zcODBC*>(zApp()->GetCurrentIO());
    const zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    return Check(odbc && zIsDatabaseDocument(g_pDoc, odbc) && user && user->GetName() == name,
                 "the database document is open as " + zToUTF8(name));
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

void Setup()
{
    zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
    if (!Check(users != nullptr, "the sample is open"))
        return;
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    Check(users->AddUser(L"Bob", L"secret", L"Bob", L"An editor") != nullptr, "the account Bob is added");
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(g_pDoc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_SHARED_SOURCE"))) == 1, "the dictionary is written to the database");
    g_pDoc->ClearDirty();
}

void Bob()
{
    zcLanguage* section = FirstSection();
    if (!OpenedAs(L"Bob") || !Check(section, "a section"))
        return;
    LoadAll(section);
    zcEntry* held = nullptr;
    for (int i = 0, seen = 0; i < section->GetNumEntries() && !held; ++i)
        if (!Examples(section->GetEntry(i)).empty() && ++seen == 2)
            held = section->GetEntry(i);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!Check(held && zRequestModify(held, status, true), "Bob checks out the second entry with an example"))
        return;
    Say("bob: holds " + std::to_string(held->GetID()));
    // Held until the other editor is done (a bound, not a clock: the other editor's whole run).
    const fs::path done = fs::path(Env("ZD_SHARED_WORK")) / "done";
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!fs::exists(done) && std::chrono::steady_clock::now() < until)
        Settle(10);
    Check(fs::exists(done), "the other editor finished while Bob held the entry");
}

void Admin(CFrameWindow* frame)
{
    zcLanguage* section = FirstSection();
    CSection* s = SectionShowing(0);
    if (!OpenedAs(L"Admin") || !Check(section && s, "a section window"))
        return;
    const uint32_t held = static_cast<uint32_t>(std::stoul(Env("ZD_SHARED_HELD")));
    auto* heldEntry = dynamic_cast<zcEntry*>(g_pDoc->FindNodeByID(held));
    if (!Check(heldEntry, "the entry Bob holds is in the document"))
        return;
    const std::wstring headword = heldEntry->GetLemmaSignL();
    frame->Raise();
    Settle();

    zcFilterTool& tool = s->GetFilters()->GetFilterTool();
    tool.Clear();
    for (size_t i = 0; i < s->GetFilterCatalogue().GetNumConditions(); ++i)
        if (s->GetFilterCatalogue().GetFilter(i)->GetFilterString() == L"Element: Example")
            tool.SelectFilterConditionI(s->GetFilterCatalogue().GetFilter(i), true);
    if (!Check(tool.m_apFilterConditionsI.size() == 1, "\"Element: Example\" is ticked"))
        return;

    // Every box as a person answers it: the confirmation with Yes, the script dialog by typing and
    // a click on OK, the failure's message with OK.
    bool typed = false;
    DialogDriver driver([&typed](wxDialog* d) {
        if (auto* input = dynamic_cast<CDlgTextInput*>(d)) {
            wxTextCtrl* field = ScriptField(input);
            if (!field)
                return;
            if (!typed)
                typed = TypeInto(field, kScript);
            else if (field->GetValue().utf8_string() == kScript)
                ClickWindow(ButtonOf(d, wxID_OK));
            return;
        }
        ClickWindow(ButtonOf(d, ButtonOf(d, wxID_YES) ? wxID_YES : wxID_OK));
    });
    s->Do_Filter_Action(kRunTypedScript);
    SettleUntil([&] { return !TopModal(); }, 400);
    Check(typed, "the script was typed into the dialog");

    LoadAll(section);
    int others = 0;
    bool heldSeen = false;
    const bool changed = OthersCheckedHeldNot(section, held, others, heldSeen);
    Check(changed,
          "the examples of every other entry end in \" (checked)\" (" + std::to_string(others) +
              " entries), those of the entry Bob holds do not");
    Check(!heldEntry->HasChanged(), "the entry Bob holds is not marked changed");
    bool named = false;
    for (wxString text : driver.m_aTexts) {
        text.Replace("\n", " ");
        named = named || (text.Contains(wxString(L"\"" + headword + L"\"")) && text.Contains("could not be checked out"));
    }
    Check(named, "a message names the entry Bob holds: \"" + zToUTF8(headword) + "\"");
    Check(g_pDoc->IsDirty(), "the document is dirty");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Reopened()
{
    zcLanguage* section = FirstSection();
    if (!OpenedAs(L"Admin") || !Check(section, "a section"))
        return;
    LoadAll(section);
    int others = 0;
    bool heldSeen = false;
    const bool changed =
        OthersCheckedHeldNot(section, static_cast<uint32_t>(std::stoul(Env("ZD_SHARED_HELD"))), others, heldSeen);
    Check(changed,
          "reopened: the examples of every other entry end in \" (checked)\" (" + std::to_string(others) +
              " entries), those of the held entry do not");
}

class CSharedNodeActionApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string role = Env("ZD_SHARED_ROLE");
        if (role == "setup")
            return Setup();
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (role == "bob")
            Bob();
        else if (role == "admin")
            Admin(frame);
        else
            Reopened();
        Check(true, "the scenario ran to its end");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CSharedNodeActionApp)
