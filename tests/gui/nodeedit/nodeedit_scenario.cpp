// The editor (or, built with ZD_READER, the reader) started for real with node-editing checks
// after its start-up, chosen by the environment variable ZD_NODEEDIT_SCENARIO (the document comes
// from the command line):
// - "edit": cuts a sense of "always" and pastes it into "apple" through the tree's menu commands,
//   deletes nodes with the Delete key and the node menu answering the real question (No, Yes, Yes
//   with "Don't show this again", then no question), saves, and prints "STATE <sense>:<from>:<to>:
//   <deleted ids>";
// - "saved": finds that state in the document as it was saved;
// - "reader": the reader's node menu has no editing item, and its editing keys and node commands
//   leave the document clean.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/messages/dontshowagain_ui.h"
#include "Shared/options/options.h"
#include "editor/entry/edit_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/messages/dialogdriver.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Lets the pending events and queued calls run for `rounds` rounds.
void Settle(int rounds = 5)
{
    zdgui::Settle(rounds);
}

zcEntry* Lemma(CSection* section, const wchar_t* lemma)
{
    auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (std::wstring(language->GetEntry(i)->GetLemmaSign()) == lemma)
            return language->GetEntry(i);
    return nullptr;
}

zcNode* NthOfElement(zcNode* parent, moID elem, int n)
{
    return parent ? parent->GetNthChildOfElementType(elem, n) : nullptr;
}

/// Runs a numbered command of the node's context menu as its item does: the tree's menu handler
/// with the node's item as the context item.
void MenuCommand(CLemmaTree* tree, zcNode* node, int id)
{
    tree->SetContextItem(tree->FindItemForNode(node));
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(tree);
    tree->ProcessWindowEvent(event);
    Settle();
}

/// The node's context menu as the tree builds it: the ids of its numbered items, enabled or not.
std::map<int, bool> MenuItems(CLemmaTree* tree, zcNode* node)
{
    std::map<int, bool> out;
    auto* edit = dynamic_cast<CEdit*>(tree->GetItemData(tree->FindItemForNode(node)));
    if (!edit)
        return out;
    edit->m_pTree = tree;
    wxMenu menu;
    zcMenuHelper helper;
    PrepareContextMenu(edit, &menu, &helper);
    std::function<void(wxMenu*)> walk = [&](wxMenu* m) {
        for (wxMenuItem* item : m->GetMenuItems()) {
            if (item->GetSubMenu())
                walk(item->GetSubMenu());
            else if (item->GetId() >= Node_EditCommandFirst && item->GetId() <= Node_EditCommandLast)
                out[item->GetId()] = item->IsEnabled();
        }
    };
    walk(&menu);
    return out;
}

/// Presses Delete in the tree with the node selected (a real key of the display).
void PressDelete(CLemmaTree* tree, zcNode* node)
{
    tree->SelectNodeItem(node);
    tree->ThawNow();
    tree->SetFocus();
    Settle();
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    Settle();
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

/// Presses a key once the popup menu that a click opens is on screen (a timer of the GUI thread
/// runs inside the menu's own loop).
class CKeyLater : public wxTimer
{
public:
    explicit CKeyLater(int key) : m_nKey(key) { StartOnce(700); }
    void Notify() override
    {
        wxUIActionSimulator sim;
        sim.Char(m_nKey);
        m_bSent = true;
    }
    bool m_bSent = false;

private:
    int m_nKey;
};

bool Contains(zcNode* root, moID id)
{
    return root && (root->GetID() == id || root->FindDescendantByID(id));
}

#ifndef ZD_READER
void Edit(CFrameWindow* frame)
{
    CSection* section = Section(0);
    zcEntry* from = Lemma(section, L"always");
    zcEntry* to = Lemma(section, L"apple");
    if (!Check(from && to && NthOfElement(from, ELEMID_SENSE, 1), "the sample has \"always\" with two senses and \"apple\""))
        return;
    zcNode* sense = NthOfElement(from, ELEMID_SENSE, 1);
    const moID senseID = sense->GetID();
    section->SetSelectedEntry(from, true);
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree && tree->GetItemNode(tree->GetRootItem()) == from, "the tree shows \"always\""))
        return;

    // Cut through the node menu's item.
    auto items = MenuItems(tree, sense);
    Check(items.count(Node_Cut) && items[Node_Cut], "the sense's menu has an enabled Cut item");
    Check(items.count(Node_Delete) && items[Node_Delete], "and an enabled Delete item");
    MenuCommand(tree, sense, Node_Cut);
    Check(g_pDoc->GetClipboard() == sense, "Cut puts the sense on the document's clipboard");
    Check(!g_pDoc->IsDirty(), "cutting alone changes nothing");

    // Paste into the other entry through its menu.
    section->SetSelectedEntry(to, true);
    Settle();
    Check(tree->GetItemNode(tree->GetRootItem()) == to, "the tree shows \"apple\"");
    items = MenuItems(tree, to);
    Check(items.count(Node_Paste) && items[Node_Paste], "the entry's menu has an enabled Paste item");
    const int before = to->GetNumChildrenOfElementType(ELEMID_SENSE);
    MenuCommand(tree, to, Node_Paste);
    Check(sense->GetParent() == to && to->GetNumChildrenOfElementType(ELEMID_SENSE) == before + 1,
          "Paste moves the sense into \"apple\"");
    Check(!Contains(from, senseID), "and out of \"always\"");
    Check(from->HasChanged() && to->HasChanged() && g_pDoc->IsDirty(),
          "both entries are marked changed and the document dirty");
    Check(tree->FindItemForNode(sense).IsOk(), "the tree shows the pasted sense");

    // The real popup: a right click on the first sense opens its menu, whose first add item
    // (accelerator 1: its definition) is chosen with the key.
    {
        zcNode* target = NthOfElement(to, ELEMID_SENSE, 0);
        const int defs = target->GetNumChildrenOfElementType(ELEMID_DEFINITION);
        const wxTreeItemId item = tree->FindItemForNode(target);
        tree->EnsureVisible(item);
        Settle(2);
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        wxUIActionSimulator sim;
        sim.MouseMove(tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 30), r.y + r.height / 2)));
        Settle(2);
        CKeyLater key('1');
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        for (int i = 0; i < 200 && !key.m_bSent; ++i)
            Settle(1);
        Settle(10);
        Check(target->GetNumChildrenOfElementType(ELEMID_DEFINITION) == defs + 1,
              "the right-click menu's first add item, chosen by its key, adds a definition");
    }

    // Delete with the real question.
    zApp()->SetNoUserInteraction(false);
    zcOptions* options = zGetOptions();
    options->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
    zcNode* example = NthOfElement(NthOfElement(to, ELEMID_SENSE, 0), ELEMID_EXAMPLE, 0);
    if (!Check(example != nullptr, "\"apple\" has an example"))
        return;
    const moID exampleID = example->GetID();
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        PressDelete(tree, example);
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0].Contains("[No*]"),
              "Delete asks a Yes/No question with No as default (" +
                  (driver.m_aSeen.empty() ? std::string() : driver.m_aSeen[0].utf8_string()) + ")");
        Check(!driver.m_aTexts.empty() && driver.m_aTexts[0].Contains("Example"),
              "the question names the element");
    }
    Check(Contains(to, exampleID), "answered No, the example stays");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); });
        PressDelete(tree, example);
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, "Delete asks again");
    }
    Check(!Contains(to, exampleID), "answered Yes, the example is deleted");
    Check(!options->GetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false),
          "the question is still to be asked");

    // The menu's Delete item, answered Yes with "Don't show this again" ticked.
    zcNode* te = NthOfElement(sense, ELEMID_TE, 0);
    const moID teID = te ? te->GetID() : 0;
    {
        DialogDriver driver([](wxDialog* d) {
            auto* box = wxDynamicCast(d->FindWindow(CMessageBoxDontShowAgain::ID_DONT_SHOW_AGAIN), wxCheckBox);
            if (box && !box->IsChecked()) {
                ClickWindow(box, 8);
                SettleUntil([box] { return box->IsChecked(); }, 200);
            }
            if (box && box->IsChecked())
                ClickWindow(ButtonOf(d, wxID_YES));
        });
        MenuCommand(tree, te, Node_Delete);
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, "the menu's Delete asks the same question");
    }
    Check(teID && !Contains(to, teID), "answered Yes, the translation is deleted");
    Check(options->GetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false),
          "the ticked box is remembered");
    zcNode* second = NthOfElement(NthOfElement(to, ELEMID_SENSE, 1), ELEMID_TE, 0);
    const moID secondID = second ? second->GetID() : 0;
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        PressDelete(tree, second);
        Settle(30);
        Check(driver.m_aSeen.empty(), "once remembered, Delete asks nothing");
    }
    Check(secondID && !Contains(to, secondID), "and deletes");
    zApp()->SetNoUserInteraction(true);

    // Ctrl+Down on the first of two homonyms: they change places and numbers, in the tree's entry
    // and in the entry list.
    zcEntry* bank1 = nullptr;
    zcEntry* bank2 = nullptr;
    {
        auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
        for (int i = 0; i < language->GetNumEntries(); ++i)
            if (std::wstring(language->GetEntry(i)->GetLemmaSign()) == L"bank")
                (language->GetEntry(i)->GetHomNum() == 1 ? bank1 : bank2) = language->GetEntry(i);
    }
    if (Check(bank1 && bank2, "the sample has the homonyms bank 1 and bank 2")) {
        section->SetSelectedEntry(bank1, true);
        Settle();
        const auto row = [&](zcEntry* e) {
            std::vector<int> rows;
            section->GetEntries()->GetLBCurrentIndexes(e, rows);
            return rows.empty() ? -1 : rows[0];
        };
        Check(row(bank1) >= 0 && row(bank1) < row(bank2), "bank 1 is listed before bank 2");
        tree->SelectNodeItem(bank1);
        tree->ThawNow();
        tree->SetFocus();
        wxRect r;
        tree->GetBoundingRect(tree->GetRootItem(), r, true);
        wxUIActionSimulator sim;
        sim.MouseMove(tree->ClientToScreen(wxPoint(r.x + 10, r.y + r.height / 2)));
        Settle(2);
        sim.Char(WXK_DOWN, wxMOD_CONTROL);
        Settle(10);
        Check(bank1->GetHomNum() == 2 && bank2->GetHomNum() == 1, "Ctrl+Down exchanges the homonym numbers");
        Check(row(bank2) >= 0 && row(bank2) < row(bank1), "and the entry list shows them in their new order");
        Check(bank1->HasChanged() && bank2->HasChanged(), "both homonyms are marked changed");
    }

    std::fprintf(stderr, "HOMONYMS %u:%u\n", bank1 ? (unsigned)bank1->GetID() : 0u, bank2 ? (unsigned)bank2->GetID() : 0u);
    std::fprintf(stderr, "STATE %u:%u:%u:%u,%u,%u\n", (unsigned)senseID, (unsigned)from->GetID(), (unsigned)to->GetID(),
                 (unsigned)exampleID, (unsigned)teID, (unsigned)secondID);
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

void Saved()
{
    unsigned sense = 0, from = 0, to = 0, a = 0, b = 0, c = 0;
    if (!Check(std::sscanf(Env("ZD_NODEEDIT_STATE").c_str(), "%u:%u:%u:%u,%u,%u", &sense, &from, &to, &a, &b, &c) == 6,
               "the first run's state was passed on"))
        return;
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* fromEntry = language->FindEntryByID(from);
    zcEntry* toEntry = language->FindEntryByID(to);
    if (!Check(fromEntry && toEntry, "the saved document has both entries"))
        return;
    Check(Contains(toEntry, sense), "the sense is in its new entry");
    Check(!Contains(fromEntry, sense), "and not in its old one");
    unsigned h1 = 0, h2 = 0;
    if (std::sscanf(Env("ZD_NODEEDIT_HOMONYMS").c_str(), "%u:%u", &h1, &h2) == 2) {
        zcEntry* bank1 = language->FindEntryByID(h1);
        zcEntry* bank2 = language->FindEntryByID(h2);
        Check(bank1 && bank2 && bank1->GetHomNum() == 2 && bank2->GetHomNum() == 1 &&
                  language->FindLemmaIndex(bank2) < language->FindLemmaIndex(bank1),
              "the homonyms keep their exchanged numbers and places");
    } else {
        Check(false, "the first run's homonyms were passed on");
    }
    Check(!Contains(toEntry, a) && !Contains(toEntry, b) && !Contains(toEntry, c), "the deleted nodes stay deleted");
}
#else
void Reader()
{
    CSection* section = Section(0);
    zcEntry* entry = Lemma(section, L"always");
    zcEntry* other = Lemma(section, L"apple");
    if (!Check(entry && other, "the sample has \"always\" and \"apple\""))
        return;
    section->SetSelectedEntry(entry, true);
    Settle();
    // The reader starts without its tree; View > Tree view shows it.
    if (!section->GetTree())
        section->ToggleTreeView();
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree && tree->GetItemNode(tree->GetRootItem()) == entry, "the reader's tree shows \"always\""))
        return;
    const std::wstring before = entry->GenerateXML() + other->GenerateXML();
    zcNode* sense = NthOfElement(entry, ELEMID_SENSE, 1);
    const int editing[] = {Node_Delete, Node_DeleteThisOnly, Node_Cut, Node_Copy, Node_Paste, Node_PasteAfter,
                           Node_AddElement, Node_AddText, Node_InsertTextAfter, Node_MoveUp, Node_MoveDn,
                           Node_PromoteCopy, Node_PromoteMove, Node_DemoteToSubentry, TE_MakeSense};
    for (zcNode* node : {(zcNode*)entry, sense, NthOfElement(sense, ELEMID_TE, 0)}) {
        const auto items = MenuItems(tree, node);
        bool none = true;
        for (int id : editing)
            none = none && !items.count(id);
        Check(none, "the node menu of " + wxString(node->GetElementName()).utf8_string() +
                        " has no add, delete, cut, paste, move or promote item");
    }
    // The keys, typed in the tree.
    tree->SelectNodeItem(sense);
    tree->ThawNow();
    tree->SetFocus();
    Settle();
    wxUIActionSimulator sim;
    {
        // Keys go to the window under the pointer: the pointer rests on the tree, and a key the
        // reader's tree does answer (Ctrl+Shift+Right expands) shows that they arrive.
        wxRect r;
        tree->GetBoundingRect(tree->FindItemForNode(sense), r, true);
        sim.MouseMove(tree->ClientToScreen(wxPoint(r.x + 10, r.y + r.height / 2)));
        Settle(2);
        tree->Collapse(tree->FindItemForNode(sense));
        sim.Char(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
        Settle();
        Check(tree->IsExpanded(tree->FindItemForNode(sense)), "keys typed in the reader's tree reach it");
    }
    sim.Char(WXK_DELETE);
    Settle();
    sim.Char('X', wxMOD_CONTROL);
    Settle();
    section->SetSelectedEntry(other, true);
    Settle();
    tree->SelectNodeItem(other);
    tree->SetFocus();
    sim.Char('V', wxMOD_CONTROL);
    Settle();
    tree->SelectNodeItem(NthOfElement(other, ELEMID_SENSE, 1));
    sim.Char(WXK_UP, wxMOD_CONTROL);
    Settle();
    // The numbered commands sent as their items would be.
    MenuCommand(tree, NthOfElement(other, ELEMID_SENSE, 1), Node_Delete);
    MenuCommand(tree, NthOfElement(other, ELEMID_SENSE, 1), Node_MoveUp);
    MenuCommand(tree, NthOfElement(other, ELEMID_SENSE, 0), Node_Cut);
    Check(g_pDoc->GetClipboard() == nullptr, "nothing is cut");
    Check(entry->GenerateXML() + other->GenerateXML() == before, "the entries are as read");
    Check(!entry->HasChanged() && !other->HasChanged(), "no entry is marked changed");
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CNodeEditScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open"))
            return;
        frame->Raise();
        Settle();
        const std::string scenario = Env("ZD_NODEEDIT_SCENARIO");
#ifndef ZD_READER
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
        else
            Check(false, "a known scenario was named");
#else
        if (scenario == "reader")
            Reader();
        else
            Check(false, "a known scenario was named");
#endif
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CNodeEditScenarioApp)
