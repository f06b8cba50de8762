// The editor started for real with node-action checks on the sample's "bank" [1], chosen by the
// environment variable ZD_NODEACTION_SCENARIO:
// - "edit": adds a second text under the first translation, cuts it with Ctrl+X and pastes it with
//   Ctrl+V onto the translation "edorva"; replaces the third sense through the node menu's
//   "Replace with" item; merges the first sense with the next through its "[Edit actions]" item,
//   answering the real question No and then Yes. After each step the tree's items, its selection
//   and the node the fields show are live nodes of the entry. Saves and writes the entry's native
//   XML to the file ZD_NODEACTION_XML, and prints "ENTRY <id>";
//   After the merge the attribute panel shows the merged sense as it now is (no row of a node
//   that left the entry, a row for the translation that came over);
// - "saved": the entry of that ID, read back from the saved file, has the same native XML;
// - "refescape": on "bird", tree menu "Add: References" opens the cross-reference editor and
//   Escape closes it: the new node goes again and the entry is not marked changed. Once more with
//   a reference added and removed in the editor, then Escape: the node goes, the entry is changed,
//   and Save writes it; prints "ENTRY <id>";
// - "refsaved": the saved file holds no References element without a reference, none in "bird".
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/options/options.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/edit_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

zcEntry* Bank1(CSection* section)
{
    auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (std::wstring(language->GetEntry(i)->GetLemmaSign()) == L"bank" && language->GetEntry(i)->GetHomNum() == 1)
            return language->GetEntry(i);
    return nullptr;
}

/// The text of the node's text children.
std::wstring TextOf(const zcNode* node)
{
    std::wstring text;
    for (zcNode* child : node->GetChildren())
        if (child->IsClass(NODE_TEXTNODE))
            text += static_cast<zcText*>(child)->GetText();
    return text;
}

bool Live(zcEntry* entry, const zcNode* node)
{
    return node && (node == entry || entry->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(node)));
}

/// Every item of the tree shows a live node of the entry, the selected item `select`, and the
/// fields show it too.
void CheckViews(CSection* section, zcEntry* entry, zcNode* select, const std::string& step)
{
    CLemmaTree* tree = section->GetTree();
    bool live = true;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        if (!item.IsOk())
            return;
        live = live && Live(entry, tree->GetItemNode(item));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            walk(c);
    };
    walk(tree->GetRootItem());
    Check(live, step + ": every tree item shows a live node of the entry");
    Check(tree->GetItemNode(tree->GetSelection()) == select, step + ": the tree selects the node");
    Check(section->GetSelectedNode() == select, step + ": the fields show the same node");
}

/// Puts the pointer on the node's tree item, selects it and types the key there.
void KeyOnNode(CLemmaTree* tree, zcNode* node, int key, int modifiers)
{
    tree->SelectNodeItem(node);
    tree->ThawNow();
    tree->SetFocus();
    Settle();
    wxRect r;
    tree->GetBoundingRect(tree->FindItemForNode(node), r, true);
    wxUIActionSimulator sim;
    sim.MouseMove(tree->ClientToScreen(wxPoint(r.x + 10, r.y + r.height / 2)));
    Settle(2);
    sim.Char(key, modifiers);
    Settle(10);
}

/// Chooses the item whose label starts with `label` in the submenu titled `submenu` (no submenu:
/// an item anywhere whose label ends with `label`) of the node's context menu, as the menu does
/// when the item is clicked: the menu's command handler sits on the tree while the item's event
/// goes through it.
bool ChooseMenuItem(CLemmaTree* tree, zcNode* node, const wxString& submenu, const wxString& label)
{
    const wxTreeItemId item = tree->FindItemForNode(node);
    auto* edit = dynamic_cast<CEdit*>(tree->GetItemData(item));
    if (!edit)
        return false;
    tree->SelectNodeItem(node);
    tree->SetContextItem(item);
    edit->m_pTree = tree;
    wxMenu menu;
    auto* helper = new zcMenuHelper;
    tree->PushEventHandler(helper);
    PrepareContextMenu(edit, &menu, helper);
    int id = wxID_NONE;
    std::function<void(wxMenu*, bool)> walk = [&](wxMenu* m, bool inside) {
        for (wxMenuItem* i : m->GetMenuItems()) {
            if (i->GetSubMenu())
                walk(i->GetSubMenu(), inside || i->GetItemLabelText().StartsWith(submenu));
            else if (inside && id == wxID_NONE && i->GetItemLabelText().StartsWith(label))
                id = i->GetId();
        }
    };
    if (submenu.empty()) {
        std::function<void(wxMenu*)> any = [&](wxMenu* m) {
            for (wxMenuItem* i : m->GetMenuItems()) {
                if (i->GetSubMenu())
                    any(i->GetSubMenu());
                else if (id == wxID_NONE && i->GetItemLabelText().EndsWith(label))
                    id = i->GetId();
            }
        };
        any(&menu);
    } else {
        walk(&menu, false);
    }
    if (id != wxID_NONE) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(tree);
        tree->ProcessWindowEvent(event);
    }
    tree->PopEventHandler(true);
    Settle(10);
    return id != wxID_NONE;
}

/// Waits until the driver saw a dialog and it has gone again.
void WaitForAnswer(DialogDriver& driver)
{
    for (int i = 0; i < 300 && driver.m_aSeen.empty(); ++i)
        Settle(1);
    for (int i = 0; i < 300; ++i) {
        bool open = false;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal())
                open = true;
        if (!open)
            break;
        Settle(1);
    }
    Settle(5);
}

std::string NativeXML(zcEntry* entry)
{
    return zToUTF8(entry->GenerateXML(true, true));
}

void Edit(CFrameWindow* frame)
{
    CSection* section = Section(0);
    zcEntry* bank = Bank1(section);
    if (!Check(bank, "the sample has \"bank\" [1]"))
        return;
    section->SetSelectedEntry(bank, true);
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree && tree->GetItemNode(tree->GetRootItem()) == bank, "the tree shows \"bank\" [1]"))
        return;
    zcNode* sense1 = bank->GetNthChildOfElementType(ELEMID_SENSE, 0);
    zcNode* sense2 = bank->GetNthChildOfElementType(ELEMID_SENSE, 1);
    zcNode* sense3 = bank->GetNthChildOfElementType(ELEMID_SENSE, 2);
    zcNode* te1 = sense1 ? sense1->GetNthChildOfElementType(ELEMID_TE, 0) : nullptr;
    zcNode* edorva = sense2 ? sense2->GetNthChildOfElementType(ELEMID_TE, 0) : nullptr;
    if (!Check(te1 && edorva && sense3 && TextOf(edorva) == L"edorva",
               "bank [1] has three senses, the second with the translation \"edorva\""))
        return;

    // A second text under the first translation, cut with Ctrl+X and pasted onto "edorva" with
    // Ctrl+V: the text joins the translation's own text, which stays the node shown.
    tree->SetContextItem(tree->FindItemForNode(te1));
    wxCommandEvent add(wxEVT_MENU, Node_AddText);
    add.SetEventObject(tree);
    tree->ProcessWindowEvent(add);
    Settle();
    zcNode* added = te1->GetChild(te1->GetNumChildren() - 1);
    if (!Check(te1->GetNumChildren() == 2 && added && added->IsClass(NODE_TEXTNODE),
               "Add text puts a second text under the first translation"))
        return;
    static_cast<zcText*>(added)->SetText(L" bis");
    KeyOnNode(tree, added, 'X', wxMOD_CONTROL);
    Check(g_pDoc->GetClipboard() == added, "Ctrl+X cuts the added text");
    KeyOnNode(tree, edorva, 'V', wxMOD_CONTROL);
    Check(Live(bank, edorva) && edorva->GetNumChildren() == 1 && TextOf(edorva) == L"edorva bis",
          "Ctrl+V on \"edorva\" joins the text into its own");
    Check(te1->GetNumChildren() == 1, "and the first translation has its one text again");
    CheckViews(section, bank, edorva, "paste");
    Check(!g_pDoc->GetClipboard() || Live(bank, g_pDoc->GetClipboard()), "the clipboard names no freed node");

    // Replace the third sense through the node menu's "Replace with" item.
    const moID sense3ID = sense3->GetID();
    zcElement* target = nullptr;
    for (zcElement* candidate : {g_pDoc->GetDTD()->GetElementByID(ELEMID_SUBENTRY), g_pDoc->GetDTD()->GetElementByID(ELEMID_DEFINITION)})
        if (!target && candidate && bank->GetElement()->GetChildIndexByID(candidate->GetID()) >= 0)
            target = candidate;
    if (!Check(target != nullptr, "the entry may hold another element in a sense's place"))
        return;
    Check(ChooseMenuItem(tree, sense3, "Replace with", target->GetName()), "the sense's menu offers Replace with " +
                                                                                 zToUTF8(target->GetName()));
    zcNode* made = nullptr;
    for (zcNode* child : bank->GetChildren())
        if (child->GetElement() == target && !made)
            made = child;
    Check(made && !bank->FindDescendantByID(sense3ID), "the sense is replaced by a new " + zToUTF8(target->GetName()));
    if (!made)
        return;
    CheckViews(section, bank, made, "replace with");
    bool kinds = true;
    for (unsigned i = 0; i < target->GetNumAttributes(); ++i) {
        zcAttribute* attr = target->GetAttribute(i);
        const std::wstring value = made->GetAttributeRawAsString(attr, L",");
        if (!value.empty() && !attr->IsListType() && !sense1->GetElement()->FindAttributeByName(attr->GetName()))
            kinds = false;
    }
    Check(kinds, "no list value of the sense went into an attribute of another kind");

    // Merge the first sense with the next: the real question, No and then Yes. The attribute
    // panel is on show meanwhile.
    section->SetSelectedTab(section->GetTabPage(0), false);
    Settle();
    zApp()->SetNoUserInteraction(false);
    zcOptions* options = zGetOptions();
    options->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
    const moID sense2ID = sense2->GetID();
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        Check(ChooseMenuItem(tree, sense1, "[Edit actions]", "[action] Merge with next"),
              "the sense's menu offers Merge with next");
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0].Contains("[No*]"),
              "Merge with next asks a Yes/No question with No as default");
    }
    Check(bank->FindDescendantByID(sense2ID) != nullptr, "answered No, the next sense stays");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); });
        ChooseMenuItem(tree, sense1, "[Edit actions]", "[action] Merge with next");
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, "Merge with next asks again");
    }
    Check(!bank->FindDescendantByID(sense2ID) && Live(bank, edorva) && edorva->GetParent() == sense1,
          "answered Yes, the next sense's translation is in the first sense and the next sense is gone");
    CheckViews(section, bank, sense1, "merge with next");
    Settle(10);
    auto* f1 = dynamic_cast<CAttributes1*>(section->GetTabPage(0));
    bool rowsLive = f1 != nullptr;
    for (size_t i = 0; f1 && i < f1->GetNumRows(); ++i)
        if (zcNode* shown = f1->GetRowPlan(i).m_pNode; shown && !Live(bank, shown))
            rowsLive = false;
    Check(rowsLive, "merge with next: every row of the attribute panel edits a node of the entry");
    Check(f1 && f1->FindRow(edorva, zeF1RowKind::Xml) >= 0,
          "merge with next: the attribute panel shows the translation that came over, in the first sense");
    zApp()->SetNoUserInteraction(true);
    Check(bank->HasChanged() && g_pDoc->IsDirty(), "the entry is marked changed and the document dirty");

    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
    std::ofstream(Env("ZD_NODEACTION_XML"), std::ios::binary) << NativeXML(bank);
    std::fprintf(stderr, "ENTRY %u\n", (unsigned)bank->GetID());
}

void Saved()
{
    unsigned id = 0;
    if (!Check(std::sscanf(Env("ZD_NODEACTION_ENTRY").c_str(), "%u", &id) == 1, "the first run's entry was passed on"))
        return;
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* bank = language->FindEntryByID(id);
    if (!Check(bank != nullptr, "the saved document has the entry"))
        return;
    std::ifstream in(Env("ZD_NODEACTION_XML"), std::ios::binary);
    std::stringstream before;
    before << in.rdbuf();
    const std::string after = NativeXML(bank);
    Check(!before.str().empty() && before.str() == after,
          "the entry read back has the native XML it had when saved\n  saved: " + before.str() + "\n  read:  " + after);
}

zcEntry* Bird()
{
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (std::wstring(language->GetEntry(i)->GetLemmaSign()) == L"bird")
            return language->GetEntry(i);
    return nullptr;
}

void FocusCentre(wxWindow* window)
{
    FocusByClick(window, wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
}

/// Tree menu "Add: References" on the entry; `drive` runs in the cross-reference editor, which
/// Escape then closes. False when the item or the editor was missing.
bool AddReferencesThenEscape(CLemmaTree* tree, zcEntry* entry, const std::function<void(CDlgRefEdit*)>& drive)
{
    bool opened = false;
    DialogDriver driver([&](wxDialog* d) {
        auto* editor = dynamic_cast<CDlgRefEdit*>(d);
        if (!editor)
            return;
        opened = true;
        if (drive)
            drive(editor);
        FocusCentre(editor->GetSearchBox());
        Key(WXK_ESCAPE);
    });
    const bool item = ChooseMenuItem(tree, entry, "", "Add: References");
    WaitForAnswer(driver);
    return item && opened;
}

bool HoldsReferences(zcNode* node)
{
    return node->GetNthChildOfClassType(NODE_REFERENCES, 0) != nullptr;
}

void RefEscape(CFrameWindow* frame)
{
    CSection* section = Section(0);
    zcEntry* bird = Bird();
    if (!Check(bird && !HoldsReferences(bird), "the sample has \"bird\" without cross-references"))
        return;
    section->SetSelectedEntry(bird, true);
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree && tree->GetItemNode(tree->GetRootItem()) == bird, "the tree shows \"bird\""))
        return;
    {
        zcDocumentWriteLock lock(g_pDoc);
        bird->SetChanged(false, false);
    }
    g_pDoc->ClearDirty();

    Check(AddReferencesThenEscape(tree, bird, nullptr), "Add: References opens the cross-reference editor");
    Check(!HoldsReferences(bird), "Escape takes the new References node away again");
    Check(!bird->HasChanged() && !g_pDoc->IsDirty(), "bird is not marked changed, the document not dirty");
    CheckViews(section, bird, bird, "add references, Escape");

    // A reference added and removed in the editor is a change of the user's: the emptied node goes
    // all the same, and the entry is changed.
    zcEntry* always = nullptr;
    bool added = false, removed = false;
    Check(AddReferencesThenEscape(tree, bird,
                                  [&](CDlgRefEdit* editor) {
                                      if (added)
                                          return;
                                      FocusCentre(editor->GetSearchBox());
                                      wxUIActionSimulator().Text("always");
                                      Settle();
                                      always = editor->GetModel().GetListedEntry(editor->GetSelectedLemma());
                                      ClickCentre(editor->FindWindow(CDlgRefEdit::ID_ADD));
                                      added = editor->GetRefList()->GetItemCount() == 1;
                                      ClickCentre(editor->FindWindow(CDlgRefEdit::ID_REMOVE));
                                      removed = editor->GetRefList()->GetItemCount() == 0;
                                  }),
          "Add: References opens the editor again");
    Check(always && added && removed, "in the editor a reference is added and removed again");
    Check(!HoldsReferences(bird), "Escape takes the emptied References node away");
    Check(bird->HasChanged() && g_pDoc->IsDirty(), "bird is marked changed, the document dirty");
    CheckViews(section, bird, bird, "add and remove a reference, Escape");

    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
    std::fprintf(stderr, "ENTRY %u\n", (unsigned)bird->GetID());
}

void RefSaved()
{
    zcEntry* bird = Bird();
    if (!Check(bird != nullptr, "the saved document has \"bird\""))
        return;
    Check(!HoldsReferences(bird), "\"bird\" has no References element in the saved file");
    int empty = 0;
    for (int s = 0; s < g_pDoc->GetNumSections(); ++s) {
        std::vector<zcNode*> all;
        if (zcLanguage* language = g_pDoc->GetSection(static_cast<unsigned>(s)))
            language->FindDescendantsOfClassType(NODE_REFERENCES, all);
        for (zcNode* refs : all)
            if (static_cast<zcReferences*>(refs)->GetNumRefEntries() == 0)
                ++empty;
    }
    Check(empty == 0, "the saved file holds no References element without a reference (" + std::to_string(empty) + ")");
}

class CNodeActionScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open"))
            return;
        frame->Raise();
        Settle();
        const std::string scenario = Env("ZD_NODEACTION_SCENARIO");
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
        else if (scenario == "refescape")
            RefEscape(frame);
        else if (scenario == "refsaved")
            RefSaved();
        else
            Check(false, "a known scenario was named");
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CNodeActionScenarioApp)
