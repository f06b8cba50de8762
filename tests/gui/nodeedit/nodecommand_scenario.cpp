// The editor (or, built with ZD_READER, the reader) started for real with checks of the node
// commands that reach an entry through the document controller rather than the tree's own menu
// handler, chosen by the environment variable ZD_NODECOMMAND_SCENARIO (the document comes from
// the command line):
// - "edit": an edit object handed to the controller (as a script would hand one) adds a text
//   child, the preview's element menu adds a field, and a tree item's edit object deletes an
//   example in the open section window, with the tree following; a real double-click on a cross-reference item opens the cross-reference editor
//   through the controller; the node menu's output-order toggle hides an element (the preview is
//   rebuilt); the administration items appear with their switch and give a node a new ID after
//   the real question; then saves and prints "STATE ...";
// - "saved": finds that state in the document as it was saved;
// - "reader": the same commands handed to the reader's controller change nothing, and its node
//   menu has neither the toggle nor the administration items.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menuhelper_ui.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/entry/edit_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/xrefeditor_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/outputorder.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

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

bool Contains(zcNode* root, moID id)
{
    return root && (root->GetID() == id || root->FindDescendantByID(id));
}

CDocController* DocController()
{
    CController* controller = zGetController();
    return controller ? controller->GetDocController(g_pDoc) : nullptr;
}

/// The visible flags ("1" shown, "0" hidden) of every item of the current output order that
/// names the element, in the order's order.
std::string OrderFlags(zcDocument* doc, zcElement* elem)
{
    std::string flags;
    zcOrder* order = doc ? doc->GetCurrentOrder() : nullptr;
    for (unsigned i = 0; order && i < order->GetNumElements(); ++i) {
        zcElementOrderItems* items = order->GetOrderElementByIndex(i);
        for (unsigned k = 0; items && k < items->GetNumOrderItems(); ++k) {
            zcOrderItem* item = items->GetOrderItem(k);
            if (item->GetType() == ORDER_ELEMENT && static_cast<zcOrderElement*>(item)->GetElement() == elem)
                flags += item->IsVisible() ? '1' : '0';
        }
    }
    return flags;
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

/// Runs a numbered command of the node's context menu as its item does.
void MenuCommand(CLemmaTree* tree, zcNode* node, int id)
{
    tree->SetContextItem(tree->FindItemForNode(node));
    CommandFrom(tree, id);
    Settle();
}

/// Presses a key once the popup menu that is about to open is on screen (a timer of the GUI
/// thread runs inside the menu's own loop).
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

/// Waits until the driver saw a dialog and it has gone again.
void WaitForAnswer(DialogDriver& driver)
{
    SettleUntil([&driver] { return !driver.m_aSeen.empty(); }, 300);
    SettleUntil([] { return ModalOfType<wxDialog>() == nullptr; }, 300);
    Settle(5);
}

/// Shows the section's tree with `entry` (the reader starts without its tree).
CLemmaTree* ShowEntry(CSection* section, zcEntry* entry)
{
    section->SetSelectedEntry(entry, true);
    Settle();
    if (!section->GetTree())
        section->ToggleTreeView();
    Settle();
    CLemmaTree* tree = section->GetTree();
    return tree && tree->GetItemNode(tree->GetRootItem()) == entry ? tree : nullptr;
}

#ifndef ZD_READER
void Edit(CFrameWindow* frame)
{
    CSection* section = Section(0);
    zcEntry* apple = Lemma(section, L"apple");
    CDocController* dc = DocController();
    if (!Check(apple && dc, "the sample has \"apple\" and the document its controller"))
        return;
    CLemmaTree* tree = ShowEntry(section, apple);
    if (!Check(tree != nullptr, "the tree shows \"apple\""))
        return;
    zcNode* sense = NthOfElement(apple, ELEMID_SENSE, 0);
    zcNode* te = NthOfElement(sense, ELEMID_TE, 0);
    zcNode* example = NthOfElement(sense, ELEMID_EXAMPLE, 0);
    if (!Check(te && example, "its first sense has a translation and an example"))
        return;

    // An edit object made for the node outside the tree, handed to the controller.
    const int texts = te->GetNumChildren();
    {
        std::unique_ptr<CEdit> edit(zCreateEditForNode(g_pDoc, te));
        dc->DoNodeCommand(edit.get(), Node_AddText);
        Settle();
    }
    zcNode* added = te->GetNumChildren() == texts + 1 ? te->GetChild(texts) : nullptr;
    Check(added && added->IsClass(NODE_TEXTNODE), "the controller's add-text command adds a text child");
    Check(apple->HasChanged() && g_pDoc->IsDirty(), "the entry is marked changed and the document dirty");
    Check(added && tree->FindItemForNode(added).IsOk() && tree->GetItemNode(tree->GetSelection()) == added,
          "the section window's tree shows the new text and selects it");

    // The output-order toggle of the example's element submenu hides examples in the preview.
    zcElement* exampleElem = example->GetElement();
    const std::string flags = OrderFlags(g_pDoc, exampleElem);
    std::string toggled;
    if (Check(!flags.empty() && flags.find('1') != std::string::npos, "the output order shows examples")) {
        const auto items = MenuItems(tree, example);
        Check(items.count(Node_Element_Styles_ToggleVisible) && items.at(Node_Element_Styles_ToggleVisible),
              "the example's menu has an enabled output-order toggle");
        apple->SetChanged(false, false);
        SettleUntil([section] { return !section->IsPreviewRefreshPending(); }, 200);
        const int builds = section->GetPreviewBuildCount();
        MenuCommand(tree, example, Node_Element_Styles_ToggleVisible);
        toggled = OrderFlags(g_pDoc, exampleElem);
        std::string inverted = flags;
        for (char& c : inverted)
            c = c == '1' ? '0' : '1';
        Check(toggled == inverted,
              "the toggle flips every output-order item of the example (" + flags + " -> " + toggled + ")");
        Check(!apple->HasChanged() && g_pDoc->IsDirty(), "no entry is marked changed, the document is dirty");
        SettleUntil([section, builds] { return section->GetPreviewBuildCount() != builds; }, 200);
        Check(section->GetPreviewBuildCount() > builds, "the preview is built again");
    }

    // The preview's element menu: the node's menu popped up over the preview, its first add item
    // chosen by its key (its commands go through the controller too).
    if (CHtmlProvider* preview = section->GetPreviewView(); preview && preview->GetWindow()) {
        zcNode* second = NthOfElement(apple, ELEMID_SENSE, 1);
        const auto fields = zNodeAddFieldsList(g_pDoc, second);
        if (Check(second && !fields.empty(), "the second sense has fields to add")) {
            const int children = second->GetNumChildren();
            zcElement* first = fields[0].aFields[1].pElement;
            const int ofFirst = second->GetNumChildrenOfElementType(first->GetID());
            const wxRect r = preview->GetWindow()->GetScreenRect();
            wxUIActionSimulator sim;
            sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            Settle(2);
            CKeyLater key('1');
            section->PreviewEditElementMenu(second);
            SettleUntil([&key] { return key.m_bSent; }, 200);
            Settle(10);
            Check(second->GetNumChildren() == children + 1 &&
                      second->GetNumChildrenOfElementType(first->GetID()) == ofFirst + 1,
                  "the preview's element menu adds its first field");
            zcNode* made = second->GetNthChildOfElementType(first->GetID(), ofFirst);
            Check(made && tree->FindItemForNode(made).IsOk(), "and the tree shows the new node");
        }
    } else {
        Check(false, "the section window has its preview");
    }

    // A tree item's own edit object: delete (no question without user interaction).
    const moID exampleID = example->GetID();
    dc->DoNodeCommand(dynamic_cast<CEdit*>(tree->GetItemData(tree->FindItemForNode(example))), Node_Delete);
    Settle();
    Check(!Contains(apple, exampleID), "the controller's delete command removes the example");
    Check(!tree->FindItemForNode(example).IsOk(), "and its item leaves the tree");

    // A real double-click on the cross-reference item: its double-click command reaches the
    // controller, which opens the cross-reference editor in this window.
    zcNode* refs = apple->GetNthChildOfClassType(NODE_REFERENCES, 0);
    if (Check(refs != nullptr, "\"apple\" has cross-references")) {
        const std::wstring before = apple->GenerateXML();
        const wxTreeItemId item = tree->FindItemForNode(refs);
        tree->EnsureVisible(item);
        tree->ThawNow();
        Settle(2);
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        DialogDriver driver([](wxDialog* d) {
            if (dynamic_cast<CDlgRefEdit*>(d))
                ClickWindow(ButtonOf(d, CDlgRefEdit::ID_CLOSE));
        });
        wxUIActionSimulator sim;
        sim.MouseMove(tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 20), r.y + r.height / 2)));
        Settle(2);
        sim.MouseDblClick();
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, "a double-click on the references item opens the cross-reference editor");
        Check(apple->GenerateXML() == before, "closed unchanged, the references are as they were");
    }

    // The administration items: absent while the switch is off; with it, a new ID after the
    // real question.
    Check(!MenuItems(tree, sense).count(Node_AssignNewID), "without the administration switch no new-ID item");
    zSetAdvancedAdministration(true);
    const auto admin = MenuItems(tree, sense);
    Check(admin.count(Node_AssignNewID) && admin.at(Node_AssignNewID) && admin.count(Node_FixDuplicateIDsWithinEntry),
          "with it the node menu offers the administration items");
    const moID oldID = sense->GetID();
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); });
        MenuCommand(tree, sense, Node_AssignNewID);
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, "the new-ID command asks its warning question");
    }
    zApp()->SetNoUserInteraction(true);
    zSetAdvancedAdministration(false);
    const moID newID = sense->GetID();
    Check(newID != oldID, "answered Yes, the sense has a new ID");

    std::fprintf(stderr, "STATE %u:%u:%u:%u:%u:%s\n", (unsigned)apple->GetID(), (unsigned)te->GetID(),
                 (unsigned)te->GetNumChildren(), (unsigned)exampleID, (unsigned)newID,
                 toggled.empty() ? "-" : toggled.c_str());
    std::fprintf(stderr, "OLDID %u\n", (unsigned)oldID);
    zdgui::MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

void Saved()
{
    unsigned apple = 0, te = 0, texts = 0, example = 0, newID = 0;
    char flags[64] = {0};
    if (!Check(std::sscanf(Env("ZD_NODECOMMAND_STATE").c_str(), "%u:%u:%u:%u:%u:%63s", &apple, &te, &texts, &example,
                           &newID, flags) == 6,
               "the first run's state was passed on"))
        return;
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* entry = language->FindEntryByID(apple);
    if (!Check(entry != nullptr, "the saved document has \"apple\""))
        return;
    zcNode* teNode = entry->FindDescendantByID(te);
    Check(teNode && (unsigned)teNode->GetNumChildren() == texts, "the translation keeps its added text child");
    Check(!Contains(entry, example), "the deleted example stays deleted");
    const unsigned oldID = (unsigned)std::strtoul(Env("ZD_NODECOMMAND_OLDID").c_str(), nullptr, 10);
    Check(Contains(entry, newID) && !Contains(entry, oldID), "the sense keeps its new ID");
    Check(OrderFlags(g_pDoc, g_pDoc->GetDTD()->GetElementByID(ELEMID_EXAMPLE)) == flags,
          "the output order keeps the toggled examples");
}
#else
void Reader()
{
    CSection* section = Section(0);
    zcEntry* apple = Lemma(section, L"apple");
    CDocController* dc = DocController();
    if (!Check(apple && dc, "the sample has \"apple\" and the document its controller"))
        return;
    // The reader's controller does run commands: the double-click command of the references
    // opens the (read-only) cross-reference editor, also while the window shows no tree.
    section->SetSelectedEntry(apple, true);
    Settle();
    const bool treeHidden = section->GetTree() == nullptr;
    if (zcNode* refs = apple->GetNthChildOfClassType(NODE_REFERENCES, 0)) {
        DialogDriver driver([](wxDialog* d) {
            if (dynamic_cast<CDlgRefEdit*>(d))
                ClickWindow(ButtonOf(d, CDlgRefEdit::ID_CLOSE));
        });
        std::unique_ptr<CEdit> made(zCreateEditForNode(g_pDoc, refs));
        dc->DoNodeCommand(made.get(), made->GetDefaultCmd());
        WaitForAnswer(driver);
        Check(driver.m_aSeen.size() == 1, std::string("the reader's controller runs the references' command") +
                                              (treeHidden ? " with the tree hidden" : "") + ": the editor opens");
    } else {
        Check(false, "\"apple\" has cross-references");
    }
    CLemmaTree* tree = ShowEntry(section, apple);
    if (!Check(tree != nullptr, "the reader's tree shows \"apple\""))
        return;
    zcNode* sense = NthOfElement(apple, ELEMID_SENSE, 0);
    zcNode* te = NthOfElement(sense, ELEMID_TE, 0);
    zcNode* example = NthOfElement(sense, ELEMID_EXAMPLE, 0);
    if (!Check(te && example, "its first sense has a translation and an example"))
        return;
    const std::wstring before = apple->GenerateXML();
    zcElement* exampleElem = example->GetElement();
    const std::string flags = OrderFlags(g_pDoc, exampleElem);
    const moID id = sense->GetID();
    zSetAdvancedAdministration(true);
    for (zcNode* node : {te, example, sense}) {
        const auto items = MenuItems(tree, node);
        Check(!items.count(Node_Element_Styles_ToggleVisible) && !items.count(Node_AssignNewID) &&
                  !items.count(Node_FixDuplicateIDsWithinEntry),
              "the reader's menu of " + wxString(node->GetElementName()).utf8_string() +
                  " has neither the output-order toggle nor administration items");
    }
    // The commands handed to the reader's controller, by edit objects of the tree and made anew.
    const int commands[] = {Node_AddText, Node_Delete, Node_Element_Styles_ToggleVisible, Node_AssignNewID,
                            Node_MoveUp, Node_InsertTextAfter};
    for (int command : commands)
        for (zcNode* node : {te, example, sense}) {
            std::unique_ptr<CEdit> made(zCreateEditForNode(g_pDoc, node));
            dc->DoNodeCommand(made.get(), command);
            if (auto* own = dynamic_cast<CEdit*>(tree->GetItemData(tree->FindItemForNode(node))))
                dc->DoNodeCommand(own, command);
            Settle(1);
        }
    zSetAdvancedAdministration(false);
    Check(apple->GenerateXML() == before && sense->GetID() == id, "the entry is as read");
    Check(OrderFlags(g_pDoc, exampleElem) == flags, "the output order is as read");
    Check(!apple->HasChanged(), "no entry is marked changed");
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CNodeCommandScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        // The steps wait for calls the windows queue for after the current event.
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open"))
            return;
        frame->Raise();
        Settle();
        const std::string scenario = Env("ZD_NODECOMMAND_SCENARIO");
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

ZD_SCENARIO_PROGRAM(CNodeCommandScenarioApp);
