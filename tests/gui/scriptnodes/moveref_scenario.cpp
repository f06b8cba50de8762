// The editor started for real with the sample (ZD_SCRIPTNODES_FILE, a copy the check owns) and its
// own script package. ZD_SCRIPTNODES_SCENARIO names the run:
//   "edit":     a script run on the selected entry (the run sequence of a user's script, the edit
//               gate) moves the example of its first sense to its second sense and adds a
//               cross-reference to it from an entry that has references; a reference to the entry
//               ID 4711 is refused. The tree and the preview show the moved example, the preview
//               of the referring entry the new reference (screenshots in ZD_SCRIPTNODES_SHOTS),
//               both entries are marked changed, File > Save leaves the document saved; then a
//               second script gives another entry, without cross-references, a reference to the
//               entry's first sense, and a third deletes that sense from the document and gives
//               the entry the other's headword: the reference and its emptied references node go
//               with the sense, the two are numbered as homonyms in the list, File > Save again;
//   "reopened": the saved file opened again holds the example under the second sense with its ID,
//               the reference, no sense and no reference to it, and the homonyms' numbers (the
//               IDs are kept in ZD_SCRIPTNODES_STATE between the runs).
#include <wx/app.h>

#include <lua.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include <set>
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

const char* const kScript = R"(function main()
  local e = gCurrentEntry
  local s1, s2 = e:GetNthChildOfElementType(5, 0), e:GetNthChildOfElementType(5, 1)
  local ex = s1:GetNthChildOfElementType(9, 0)
  ex:RemoveNode()
  s2:AddChildLast(ex)
  local refs = tolua.cast(referrer:GetNthChildOfElementType(6, 0), "zcReferences")
  local type = refs:GetRefType(0)
  refs:AddRefEntry(e, type)
  local ok, err = pcall(refs.AddRefEntry, refs, 4711, type)
  assert(not ok and err:find("AddRefEntry: no entry with ID 4711", 1, true), tostring(err))
end)";

const char* const kReferSense = R"(function main()
  local type = tolua.cast(referrer:GetNthChildOfElementType(6, 0), "zcReferences"):GetRefType(0)
  local refs = zApp():GetDoc():AllocateElementByID(6)
  other:AddChildLast(refs)
  tolua.cast(refs, "zcReferences"):AddRefSense(gCurrentEntry:GetID(), sense:GetID(), type)
end)";

const char* const kDeleteAndRename = R"(function main()
  zApp():GetDoc():DeleteTreeFromDoc(sense)
  zApp():GetDoc():DeleteTreeFromMem(sense)
  gCurrentEntry:SetLemmaSign(other:GetLemmaSign())
end)";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Narrow(const std::wstring& text)
{
    return zToUTF8(text);
}

/// An entry of the section with two senses, the first holding an example, and one with
/// cross-references.
bool Pick(zcLanguage* section, zcEntry*& moved, zcEntry*& referrer)
{
    moved = referrer = nullptr;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        zcNode* first = e->GetNthChildOfElementType(ELEMID_SENSE, 0);
        if (!moved && first && e->GetNthChildOfElementType(ELEMID_SENSE, 1) &&
            first->GetNthChildOfElementType(ELEMID_EXAMPLE, 0))
            moved = e;
        if (!referrer && e->GetNthChildOfElementType(ELEMID_REFERENCES, 0))
            referrer = e;
    }
    if (moved && referrer == moved)
        referrer = nullptr;
    return moved && referrer;
}

void Edit(CFrameWindow* frame)
{
    CSection* s = SectionShowing(0);
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    zcEntry* moved = nullptr;
    zcEntry* referrer = nullptr;
    if (!Check(s && section && Pick(section, moved, referrer), "an entry with two senses, an example in the first, and "
                                                               "one with cross-references"))
        return;
    zcNode* second = moved->GetNthChildOfElementType(ELEMID_SENSE, 1);  // where the example goes
    zcNode* example = moved->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetNthChildOfElementType(ELEMID_EXAMPLE, 0);
    const moID exampleID = example->GetID();
    const std::string exampleText = Narrow(example->GetAttributeSByID(1));
    auto* refs = static_cast<zcReferences*>(referrer->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    Check(!refs->HasRefEntry(moved->GetID()), "the referring entry does not refer to the moved one yet");
    s->SetSelectedEntry(moved, true);
    frame->Raise();
    Settle();

    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, referrer, "zcEntry");
        lua_setglobal(g_pLua, "referrer");
    }
    zsScriptRun run;
    run.sName = L"moveref.lua";
    run.bInteractive = false;
    run.pEntry = moved;
    run.pNode = moved;
    std::wstring error;
    Check(zRunScriptText(run, zFromUTF8(kScript), error) == zLUA_OK, "the script ran: " + Narrow(error));
    Check(example->GetParent() == second && example->GetID() == exampleID && g_pDoc->FindNodeByID(exampleID) == example,
          "the example is under the second sense with its ID");
    Check(refs->HasRefEntry(moved->GetID()), "the referring entry refers to the moved one");
    Check(moved->HasChanged() && referrer->HasChanged() && g_pDoc->IsDirty(),
          "both entries are marked changed and the document dirty");

    CLemmaTree* tree = s->GetTree();
    Check(tree && SettleUntil([&] {
              const wxTreeItemId item = tree->FindItemForNode(example);
              return item.IsOk() && tree->GetItemNode(tree->GetItemParent(item)) == second;
          }, 400),
          "the tree shows the example under the second sense");
    Check(exampleText.empty() || SettleUntil([&] { return s->GetPreviewPage().find(exampleText) != std::string::npos; }, 400),
          "the preview shows the example");
    Check(ShotOfDisplay(frame, wxString(Env("ZD_SCRIPTNODES_SHOTS")), "moved.png"), "screenshot of the moved example");

    s->SetSelectedEntry(referrer, true);
    const std::string headword = Narrow(moved->GetLemmaSignL());
    Check(SettleUntil([&] { return s->GetPreviewPage().find(headword) != std::string::npos; }, 400),
          "the referring entry's preview shows the reference to \"" + headword + "\"");
    Check(ShotOfDisplay(frame, wxString(Env("ZD_SCRIPTNODES_SHOTS")), "reference.png"), "screenshot of the reference");

    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved");

    // The first sense gets a reference, then goes from the document; the entry takes another
    // entry's headword.
    zcNode* sense = moved->GetNthChildOfElementType(ELEMID_SENSE, 0);
    zcEntry* other = nullptr;
    for (int i = 0; i < section->GetNumEntries() && !other; ++i)
        if (zcEntry* e = section->GetEntry(i); e != moved && e != referrer && e->GetLemmaSign() && *e->GetLemmaSign() &&
                                               !e->GetNthChildOfElementType(ELEMID_REFERENCES, 0))
            other = e;
    if (!Check(sense && other, "a first sense and another entry"))
        return;
    const moID senseID = sense->GetID();
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, sense, "zcNode");
        lua_setglobal(g_pLua, "sense");
        zLuaPushObject(g_pLua, other, "zcEntry");
        lua_setglobal(g_pLua, "other");
    }
    run.sName = L"refersense.lua";
    Check(zRunScriptText(run, zFromUTF8(kReferSense), error) == zLUA_OK, "the reference script ran: " + Narrow(error));
    auto* senseRefs = static_cast<zcReferences*>(other->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    Check(senseRefs && senseRefs->GetRefEntryIDFromSenseID(senseID) == moved->GetID(),
          "the other entry refers to the first sense");
    other->SetChanged(false, false);
    run.sName = L"deleterename.lua";
    Check(zRunScriptText(run, zFromUTF8(kDeleteAndRename), error) == zLUA_OK, "the delete script ran: " + Narrow(error));
    Check(!g_pDoc->FindNodeByID(senseID) && !moved->FindDescendantByID(senseID), "the sense left the document");
    Check(!other->GetNthChildOfElementType(ELEMID_REFERENCES, 0) && other->HasChanged(),
          "the reference to the deleted sense went with it, with its emptied references node, and the other entry "
          "is marked changed");
    const std::wstring lemma = other->GetLemmaSignL();
    std::set<int> numbers;
    for (zcEntry* e : section->FindEntries(lemma.c_str()))
        numbers.insert(e->GetHomNum());
    Check(moved->GetLemmaSignL() == lemma && numbers.size() == section->FindEntries(lemma.c_str()).size() &&
              !numbers.count(0) && numbers.size() >= 2,
          "the renamed entry and its namesake are numbered as homonyms");
    // The list shows both rows, each with its own text (the number tells them apart).
    CZDListCtrl* list = s->GetEntryList();
    const auto row = [&](zcEntry* e) { return s->GetEntries() ? s->GetEntries()->GetModel().FindFirstRow(e) : -1; };
    Check(list && SettleUntil([&] {
              const long a = row(moved), b = row(other);
              return a >= 0 && b >= 0 && a != b && list->OnGetItemText(a, 0) != list->OnGetItemText(b, 0);
          }, 400),
          "the list shows the two homonyms, told apart");
    Check(ShotOfDisplay(frame, wxString(Env("ZD_SCRIPTNODES_SHOTS")), "homonyms.png"), "screenshot of the homonyms");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "File > Save leaves the document saved again");
    std::ofstream(Env("ZD_SCRIPTNODES_STATE")) << exampleID << " " << second->GetID() << " " << referrer->GetID() << " "
                                               << moved->GetID() << " " << senseID << " " << other->GetID() << " "
                                               << moved->GetHomNum() << " " << other->GetHomNum() << "\n";
}

void Reopened()
{
    unsigned exampleID = 0, firstID = 0, referrerID = 0, movedID = 0, senseID = 0, otherID = 0;
    int movedNumber = -1, otherNumber = -1;
    std::ifstream(Env("ZD_SCRIPTNODES_STATE")) >> exampleID >> firstID >> referrerID >> movedID >> senseID >> otherID >>
        movedNumber >> otherNumber;
    if (!Check(exampleID && firstID && referrerID && movedID && senseID && otherID, "the first run's IDs"))
        return;
    zcNode* example = g_pDoc->FindNodeByID(exampleID);
    Check(example && example->GetParent() && example->GetParent()->GetID() == firstID,
          "reopened: the example is under the second sense with its ID");
    zcNode* referrer = g_pDoc->FindNodeByID(referrerID);
    auto* refs = referrer ? static_cast<zcReferences*>(referrer->GetNthChildOfElementType(ELEMID_REFERENCES, 0)) : nullptr;
    Check(refs && refs->HasRefEntry(movedID), "reopened: the reference is there");
    auto* moved = dynamic_cast<zcEntry*>(g_pDoc->FindNodeByID(movedID));
    auto* other = dynamic_cast<zcEntry*>(g_pDoc->FindNodeByID(otherID));
    std::vector<zcReferences*> toSense;
    g_pDoc->GetReferrers(senseID, toSense);
    Check(!g_pDoc->FindNodeByID(senseID) && toSense.empty() && other && !other->GetNthChildOfElementType(ELEMID_REFERENCES, 0),
          "reopened: neither the deleted sense nor a reference to it");
    Check(moved && other && moved->GetLemmaSignL() == other->GetLemmaSignL() && moved->GetHomNum() == movedNumber &&
              other->GetHomNum() == otherNumber && movedNumber != otherNumber && movedNumber > 0 && otherNumber > 0,
          "reopened: the homonyms keep their headword and numbers");
}

class CMoveRefApp : public CScenarioApp
{
    void Started() override
    {
        const std::string mode = Env("ZD_SCRIPTNODES_SCENARIO");
        const std::wstring path = zFromUTF8(Env("ZD_SCRIPTNODES_FILE"));
        if (mode.empty() || path.empty() || !GetFrame()) {
            Check(false, "ZD_SCRIPTNODES_SCENARIO and ZD_SCRIPTNODES_FILE are set and the frame exists");
            return;
        }
        CallAfter([this, mode, path] {
            CFrameWindow* frame = GetFrame();
            if (Check(frame->OpenDocument(path, false, false) && g_pDoc, "open the dictionary")) {
                Settle();
                if (mode == "edit")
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

ZD_SCENARIO_PROGRAM(CMoveRefApp)
