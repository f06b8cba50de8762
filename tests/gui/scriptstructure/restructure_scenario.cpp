// The editor started for real with the sample (ZD_SCRIPTSTRUCTURE_FILE, a copy the check owns).
// ZD_SCRIPTSTRUCTURE_SCENARIO names the run:
//   "restructure": a user's script gives every sense directly under an entry a group of its own
//                  (zInsertParentBetweenEach); the tree shows the selected entry's senses under
//                  their groups (screenshot in ZD_SCRIPTSTRUCTURE_SHOTS), the entry list marks
//                  the entry changed and the title the document; File > Save leaves it saved;
//   "structure":   a user's script adds "Etymology" under "Sense" (zero or more) with a list
//                  attribute "lang" on a new three-item list and gives the selected entry's first
//                  sense one, "Greek"; Dictionary > Structure (DTD) lists the element (screenshot),
//                  every sense may hold one, the preview shows it; File > Save;
//   "noright":     logged on as a user without the structure right, the same scripts are refused
//                  and the document stays as it was and clean;
//   "reopened":    the saved file opened again holds the groups, or the element with its value.
#include <wx/app.h>
#include <wx/listctrl.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

// The assert turns a result of zero insertions into a Lua error, so RunScript reports it as text.
// NoRight runs the same script and expects a refusal. The raw string ends at the first closing
// parenthesis directly followed by a double quote, so the Lua text must not contain that pair.
const char* const kRestructure = R"(function main()
  assert(zInsertParentBetweenEach(g_pDoc, "Lemma", "SenseGroup", "Sense") > 0)
end)";

// Each step builds on the one before: the relation and the attribute need the element type, the
// change to ATTR_LIST needs the list "Languages", and the node is allocated once its type has the
// attribute. The value is set by its display text, so "Greek" has to be one of the three items
// added above it.
const char* const kStructure = R"(function main()
  local e = zCreateElementType(g_pDoc, "Etymology")
  assert(zSetChildRelation(g_pDoc, "Sense", "Etymology", "*") == 1)
  local l = zEnsureListExists(g_pDoc:GetDTD(), "Languages")
  for _, t in ipairs({"Latin", "Greek", "Hebrew"}) do l:AddListItem(g_pDoc:GetDTD():AssignListID(), t) end
  assert(zCreateAttribute2(g_pDoc, "Etymology", "lang") > 0)
  local ety = g_pDoc:GetDTD():FindElementByName("Etymology")
  assert(zChangeAttributeType(g_pDoc, ety, ety:FindAttributeByName("lang"), ATTR_LIST, "Languages"))
  local n = g_pDoc:AllocateElement(ety)
  n:SetAttributeDisplayByString(ety:FindAttributeByName("lang"), "Greek", false)
  gCurrentEntry:GetNthChildOfElementType(5, 0):AddChildOrdered(n)
end)";

std::string Env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to callers, which test with empty().
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Narrow(const std::wstring& text)
{
    return zToUTF8(text);
}

/// Runs a user's script on the selected entry; "" or the error.
std::string RunScript(zcEntry* entry, const char* script)
{
    // The run carries the same entry as its entry and as its node. The script comes as text, so
    // sName is a label and no file of that name is needed.
    zsScriptRun run;
    run.sName = L"structure.lua";
    run.bInteractive = false;
    run.pEntry = entry;
    run.pNode = entry;
    std::wstring error;
    // The status code is folded into the returned text: callers take an empty string as success
    // and print anything else in their check lines.
    return zRunScriptText(run, zFromUTF8(script), error) == zLUA_OK ? std::string() : Narrow(error);
}

/// The first entry of the first section with two senses directly under it.
zcEntry* TwoSenses()
{
    // A null section ends the loop before its first pass and gives nullptr. Two senses are asked
    // for because Restructure compares two groups of the same entry.
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetNumChildrenOfElementType(ELEMID_SENSE) >= 2)
            return section->GetEntry(i);
    return nullptr;
}

// Compares the text of the first column exactly and gives the first matching row, or -1 when there
// is none.
long RowOf(wxListCtrl* list, const wxString& text)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text)
            return i;
    return -1;
}

// Picks the entry and hands the section window back through `s`. On nullptr the failed check has
// already been printed, so callers just return.
zcEntry* Select(CSection*& s)
{
    s = SectionShowing(0);
    zcEntry* entry = TwoSenses();
    if (!Check(s && entry, "an entry with two senses"))
        return nullptr;
    s->SetSelectedEntry(entry, true);
    // Lets the selection reach the tree and the preview before a script changes the entry.
    Settle();
    return entry;
}

void Restructure(CFrameWindow* frame)
{
    CSection* s = nullptr;
    zcEntry* entry = Select(s);
    if (!entry)
        return;
    // Taken before the script runs, because the later title check looks for a difference from this
    // text and not for a particular mark.
    const wxString titleBefore = frame->GetTitle();
    const std::string error = RunScript(entry, kRestructure);
    Check(error.empty(), "the script ran: " + error);
    const zcElement* group = g_pDoc->GetDTD()->FindElementByName(L"SenseGroup");
    // Without the type there is no ID to look the groups up by, so the remaining checks are
    // skipped.
    if (!Check(group, "the element type SenseGroup exists"))
        return;
    std::vector<zcNode*> senses;
    g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    bool direct = false;
    // A sense nested under another sense or under a group is fine; one whose parent is the entry
    // itself sets the flag. The loop covers the whole document, not just the selected entry.
    for (zcNode* n : senses)
        direct = direct || (n->GetParent() && n->GetParent()->IsClass(NODE_ENTRY));
    Check(!direct, "no sense is directly under an entry any more");
    CLemmaTree* tree = s->GetTree();
    // The entry had at least two senses directly under it, so one group per sense gives groups at
    // index 0 and 1.
    zcNode* first = entry->GetNthChildOfElementType(group->GetID(), 0);
    zcNode* second = entry->GetNthChildOfElementType(group->GetID(), 1);
    // The null tests come first because the lambda dereferences all three pointers. Each poll
    // looks the items up again, since the tree may be rebuilt while waiting. A group passes when
    // the tree item of its first child sits under the item that stands for the group.
    Check(first && second && tree && SettleUntil([&] {
              for (zcNode* g : {first, second}) {
                  const wxTreeItemId item = tree->FindItemForNode(g->GetChild(0));
                  if (!item.IsOk() || tree->GetItemNode(tree->GetItemParent(item)) != g)
                      return false;
              }
              return true;
          }, 400),
          "the tree shows each sense of the entry under a group of its own");
    Check(entry->HasChanged() && g_pDoc->IsDirty(), "the entry is marked changed and the document dirty");
    // If the cast fails, the loop is skipped, `marked` stays false and the check below fails. A
    // row without a look of its own gives a null attribute, so one non-null result is enough;
    // which row it belongs to is not tested.
    auto* list = dynamic_cast<CZDListCtrl*>(s->GetEntryList());
    bool marked = false;
    for (long i = 0; list && i < list->GetItemCount(); ++i)
        marked = marked || list->OnGetItemAttr(i) != nullptr;
    Check(marked, "the entry list marks changed entries");
    Check(SettleUntil([&] { return frame->GetTitle() != titleBefore; }, 200), "the title shows the document changed");
    Check(ShotOfDisplay(frame, wxString(Env("ZD_SCRIPTSTRUCTURE_SHOTS")), "sensegroups.png"), "screenshot of the tree");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void Structure(CFrameWindow* frame)
{
    CSection* s = nullptr;
    zcEntry* entry = Select(s);
    if (!entry)
        return;
    const std::string error = RunScript(entry, kStructure);
    Check(error.empty(), "the script ran: " + error);
    const zcElement* ety = g_pDoc->GetDTD()->FindElementByName(L"Etymology");
    if (!Check(ety, "the element type Etymology exists"))
        return;
    std::vector<zcNode*> senses;
    g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    // Starts false when there are no senses, so an empty result cannot pass as "every sense".
    bool all = !senses.empty();
    // The first sense of the selected entry already holds one Etymology from the script. It still
    // has to accept another, which a relation of at most one would refuse.
    for (zcNode* n : senses)
        all = all && zMayAddMoreChildren(n, ety->GetID());
    Check(all, "every sense may hold an Etymology");
    Check(SettleUntil([&] { return s->GetPreviewPage().find("Greek") != std::string::npos; }, 400),
          "the preview shows the sense's etymology");
    Check(ShotOfDisplay(frame, wxString(Env("ZD_SCRIPTSTRUCTURE_SHOTS")), "etymology-preview.png"),
          "screenshot of the preview");
    // Set up before the menu command, because the modal dialog holds that command until it is
    // closed. The callback does its checks while the dialog is open and must end by closing it, or
    // the command would not return.
    CInsideModal<CDlgDTD> inside([](CDlgDTD* dlg) {
        Check(RowOf(dlg->GetElementList(), L"Etymology") >= 0, "the structure dialog lists Etymology");
        // Repaints what is pending at once, so the screenshot shows the current contents.
        dlg->Update();
        Check(ShotOfDisplay(dlg, wxString(Env("ZD_SCRIPTSTRUCTURE_SHOTS")), "structure-dialog.png"),
              "screenshot of the structure dialog");
        ClickWindow(dlg->FindWindow(wxID_OK));  // its one button, Close
    });
    // The warning before the structure dialog is answered Yes as a person would.
    DialogDriver warning([](wxDialog* d) {
        // The structure dialog belongs to `inside`; a click on its OK from here could close it
        // before the checks in it have run.
        if (dynamic_cast<CDlgDTD*>(d))
            return;
        // A box without a Yes button is answered with OK instead.
        wxWindow* yes = d->FindWindow(wxID_YES);
        ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
    });
    MenuCommand(frame, ID_DICT_DTD);
    Settle();
    // Had the dialog not come up, the checks inside it would have printed nothing, so this line is
    // what reports that case.
    Check(inside.m_bDone, "the structure dialog opened");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");
}

void NoRight(CFrameWindow* frame)
{
    CSection* s = nullptr;
    zcEntry* entry = Select(s);
    if (!entry)
        return;
    zcUserManager* users = g_pDoc->GetUserManager();
    users->SetHashIterations(1);
    zcUser* user = users->AddUser(L"editor", L"pw", L"", L"");
    // The right is taken away before the user is logged on, so both scripts run entirely without
    // it.
    user->RemovePrivilege(PRIVILEGE_EDITDTD);
    users->SetEnabled(true);
    users->ForceLogon(user);
    // Setting up the user may itself mark the document changed. Clearing the mark here makes the
    // last check measure the scripts alone.
    g_pDoc->ClearDirty();
    const unsigned elements = g_pDoc->GetDTD()->GetNumElements();
    for (const char* script : {kRestructure, kStructure}) {
        const std::string error = RunScript(entry, script);
        // Searches within the error, since Lua may put a script name and line in front of the
        // message. A script that ran gives an empty error and fails here too.
        Check(error.find("you may not change the structure of this document; nothing was changed") != std::string::npos,
              "refused: " + error);
    }
    users->Logoff(false);
    Check(g_pDoc->GetDTD()->GetNumElements() == elements && !entry->HasChanged() && !g_pDoc->IsDirty(),
          "the structure and the entry are as they were and the document clean");
}

void Reopened()
{
    zcDTD* dtd = g_pDoc->GetDTD();
    // What the file holds decides which checks apply, not the mode: SenseGroup means the
    // restructure run saved it, otherwise Etymology is expected.
    if (const zcElement* group = dtd->FindElementByName(L"SenseGroup")) {
        std::vector<zcNode*> senses;
        g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ELEMID_SENSE, senses);
        bool direct = false;
        for (zcNode* n : senses)
            direct = direct || (n->GetParent() && n->GetParent()->IsClass(NODE_ENTRY));
        // The test for an empty list comes before senses[0] is read. The parent's element is
        // compared by pointer with the type found in this document's DTD.
        Check(!direct && !senses.empty() && senses[0]->GetParent()->GetElement() == group,
              "reopened: every sense under an entry is in a group");
        return;
    }
    zcElement* ety = dtd->FindElementByName(L"Etymology");
    if (!Check(ety && ety->FindAttributeByName(L"lang"), "reopened: Etymology with its attribute lang"))
        return;
    std::vector<zcNode*> found;
    g_pDoc->GetDocumentRoot()->FindDescendantsOfElementType(ety->GetID(), found);
    // The script added one node to one sense, so exactly one is expected in the whole document.
    // The size test also guards found[0].
    Check(found.size() == 1 && found[0]->GetAttributeDisplayAsString(ety->FindAttributeByName(L"lang")) == L"Greek",
          "reopened: one etymology, Greek");
}

class CScriptStructureApp : public CScenarioApp
{
    void Started() override
    {
        const std::string mode = Env("ZD_SCRIPTSTRUCTURE_SCENARIO");
        const std::wstring path = zFromUTF8(Env("ZD_SCRIPTSTRUCTURE_FILE"));
        if (mode.empty() || path.empty() || !GetFrame()) {
            Check(false, "ZD_SCRIPTSTRUCTURE_SCENARIO and ZD_SCRIPTSTRUCTURE_FILE are set and the frame exists");
            return;
        }
        // The steps run later from the event loop, after Started has returned, so `mode` and
        // `path` are captured by copy.
        CallAfter([this, mode, path] {
            CFrameWindow* frame = GetFrame();
            if (Check(frame->OpenDocument(path, false, false) && g_pDoc, "open the dictionary")) {
                Settle();
                if (mode == "restructure")
                    Restructure(frame);
                else if (mode == "structure")
                    Structure(frame);
                else if (mode == "noright")
                    NoRight(frame);
                else
                    Reopened();
            }
            // Printed even when the document did not open; its absence from the output shows that
            // the run broke off.
            Check(true, "the scenario ran to its end");
            CloseFrame();
        });
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CScriptStructureApp)
