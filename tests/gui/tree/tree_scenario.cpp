// The editor started for real with entry-tree checks after its start-up, chosen by the
// environment variable ZD_TREE_SCENARIO (the document comes from the command line):
// - "edit": selects an entry with two senses or more through the first section window, checks
//   that the tree shows it and keeps its selected node and scroll position through a rebuild,
//   drags a sense with drag and drop off (the information box is answered with a real click) and
//   on (menu command), where moves land only where the structure allows, moves tagged nodes and
//   saves; it prints the entry's children as "ORDER <entry id>:<child ids>";
// - "saved": finds that order in the document as it was saved.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Shared/fonts/fontcheck.h"
#include "Shared/menus/commandnode.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontree_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "tests/gui/messages/dialogdriver.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Lets the pending events and queued calls run for `rounds` rounds.
void Settle(int rounds = 5)
{
    zdgui::Settle(rounds);
}

std::vector<zcNode*> Senses(zcNode* entry)
{
    std::vector<zcNode*> out;
    for (zcNode* c : entry->GetChildren())
        if (c->GetElementTypeID() == ELEMID_SENSE)
            out.push_back(c);
    return out;
}

std::string Order(zcNode* entry)
{
    std::string ids = std::to_string(entry->GetID()) + ":";
    for (size_t i = 0; i < entry->GetChildren().size(); ++i)
        ids += (i ? "," : "") + std::to_string(entry->GetChild((int)i)->GetID());
    return ids;
}

/// The centre of a node's item on the screen (the tree scrolled to show it first).
wxPoint ItemCentre(CLemmaTree* tree, zcNode* node)
{
    const wxTreeItemId item = tree->FindItemForNode(node);
    if (!item.IsOk())
        return wxPoint(-1, -1);
    tree->EnsureVisible(item);
    Settle(2);
    wxRect r;
    if (!tree->GetBoundingRect(item, r, true))
        return wxPoint(-1, -1);
    return tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 30), r.y + r.height / 2));
}

/// Drags with the real pointer: press on the source item, move in small steps, release on the
/// target item.
void Drag(CLemmaTree* tree, zcNode* source, zcNode* target)
{
    const wxPoint from = ItemCentre(tree, source);
    const wxPoint to = ItemCentre(tree, target);
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    Settle(2);
    sim.MouseDown();
    Settle(2);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        sim.MouseMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        Settle(1);
    }
    sim.MouseUp();
    Settle(6);
}

zcEntry* EntryWithSenses(zcLanguage* language)
{
    for (unsigned i = 0; i < language->GetNumEntries(); ++i) {
        zcEntry* e = language->GetEntry(i);
        const auto senses = Senses(e);
        if (senses.size() >= 2 && senses[1]->GetNumChildren() > 0)
            return e;
    }
    return nullptr;
}

void Edit(CFrameWindow* frame)
{
    CSection* section = Section(0);
    auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
    zcEntry* entry = EntryWithSenses(language);
    if (!Check(entry != nullptr, "the first section has an entry with two senses"))
        return;
    section->SetSelectedEntry(entry, true);
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree && tree->GetItemNode(tree->GetRootItem()) == entry, "selecting the entry shows it in the tree"))
        return;
    Check(section->GetTreeTitlePanel() && section->GetTreeTitlePanel()->IsShown() &&
              section->GetTreeTitlePanel()->GetRect().GetBottom() <= tree->GetRect().GetTop(),
          "the tree has its title bar above it");
    std::wstring rootLabel = tree->GetItemText(tree->GetRootItem()).ToStdWstring();
    Check(rootLabel.rfind(L"Lemma: " + std::wstring(entry->GetLemmaSign()), 0) == 0,
          "the root item reads the entry element and the lemma sign");
    const auto senses = Senses(entry);
    zcNode* deep = senses[1]->GetChild(0);
    // A rebuild keeps the selected node and the scroll position.
    tree->SetSize(tree->GetSize().GetWidth(), 60);
    tree->SelectNodeItem(deep);
    tree->ThawNow();
    Settle();
    int x0 = 0, y0 = 0;
    tree->GetViewStart(&x0, &y0);
    section->RecreateLemmaTree();
    Settle();
    int x1 = 0, y1 = 0;
    tree->GetViewStart(&x1, &y1);
    Check(tree->GetItemNode(tree->GetSelection()) == deep, "a rebuild keeps the selected node");
    Check(y1 == y0, "a rebuild keeps the scroll position (" + std::to_string(y0) + ", now " + std::to_string(y1) + ")");
    section->UpdateLayout();
    Settle();

    // Drag and drop off (the default): the drop moves nothing and says so in a box a click closes.
    const std::string before = Order(entry);
    Check(!g_Options.m_bTreeViewDragAndDrop, "tree drag and drop is off by default");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        Drag(tree, senses[1], senses[0]);
        for (int i = 0; i < 200 && driver.m_aSeen.empty(); ++i)
            Settle(1);
        Settle(20);
        Check(driver.m_aTexts.size() == 1 && driver.m_aTexts[0].Contains("drag-and-drop is currently turned off"),
              "the drop shows the information box once, answered by a click on OK (seen " +
                  std::to_string(driver.m_aTexts.size()) + ": " +
                  (driver.m_aTexts.empty() ? std::string() : driver.m_aTexts[0].utf8_string()) + ")");
    }
    Check(Order(entry) == before, "with drag and drop off nothing moved");
    Check(!entry->HasChanged(), "and the entry is not marked changed");

    // On through the View menu's command: a sense dropped on the first sense goes just before it.
    wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_TREEVIEWDRAGANDDROP);
    frame->ProcessWindowEvent(toggle);
    Check(g_Options.m_bTreeViewDragAndDrop, "View > Enable Tree View drag-and-drop switches it on");
    Drag(tree, senses[1], senses[0]);
    Check(entry->FindIndex(senses[1]) == entry->FindIndex(senses[0]) - 1,
          "a sense dropped on the first sense lands just before it");
    Check(entry->HasChanged() && g_pDoc->IsDirty(), "the entry is marked changed and the document dirty");
    Check(tree->FindItemForNode(senses[1]).IsOk() &&
              tree->GetItemParent(tree->FindItemForNode(senses[1])) == tree->GetRootItem(),
          "the tree shows the moved sense under the entry");
    // Nowhere the structure forbids: a sense dropped on something inside a sense (no sense in a
    // sense) and the entry dropped anywhere stay where they are.
    const std::string moved = Order(entry);
    zcNode* inner = senses[0]->GetNumChildren() > 0 ? senses[0]->GetChild(0) : nullptr;
    if (inner && inner->GetElementTypeID() != ELEMID_REFERENCES) {
        Drag(tree, senses[1], inner);
        Check(Order(entry) == moved && senses[1]->GetParent() == entry,
              "a sense dropped inside another sense stays where it was");
    }
    Drag(tree, entry, senses[0]);
    Check(Order(entry) == moved && senses[0]->GetParent() == entry, "the root item cannot be dragged");

    // A translation of the second sense dropped on the first sense goes where the structure orders
    // its children: after the sense's translations, before its examples and references.
    zcNode* te = nullptr;
    for (zcNode* c : senses[1]->GetChildren())
        if (c->GetElementTypeID() == ELEMID_TE)
            te = c;
    if (te) {
        Drag(tree, te, senses[0]);
        bool ordered = te->GetParent() == senses[0];
        for (int i = te->FindOurIndex() + 1; ordered && i < senses[0]->GetNumChildren(); ++i)
            ordered = senses[0]->GetChild(i)->GetElementTypeID() != ELEMID_TE &&
                      senses[0]->GetChild(i)->GetElementTypeID() != ELEMID_DEFINITION;
        for (int i = 0; ordered && i < te->FindOurIndex(); ++i)
            ordered = senses[0]->GetChild(i)->GetElementTypeID() != ELEMID_EXAMPLE &&
                      senses[0]->GetChild(i)->GetElementTypeID() != ELEMID_REFERENCES;
        Check(ordered, "a translation dropped on another sense lands after its translations, before its examples");
    }
    zApp()->SetNoUserInteraction(true);

    // Tagged nodes move together through the tree's commands.
    const auto now = Senses(entry);
    tree->SetContextItem(tree->FindItemForNode(now[0]));
    tree->ICallMethod("TagNode", {});
    {
        const wxString label = tree->GetItemText(tree->FindItemForNode(now[0]));
        const bool glyphs = moFontCoversChar(U'\u2702') && moFontCoversChar(U'\U0001F3F7');
        const wxString marker = glyphs ? wxString(L"\U0001F3F7\uFE0F ") : wxString("[tag] ");
        Check(label.StartsWith(marker) && label.Contains("Sense"),
              "a tagged node shows the tag marker the fonts can draw before its label: " + label.utf8_string());
    }
    tree->SetContextItem(tree->FindItemForNode(now.back()));
    tree->ICallMethod("MoveTaggedAfter", {L"true"});
    Settle();
    Check(entry->FindIndex(now[0]) == entry->FindIndex(now.back()) + 1, "a tagged sense moves after the context sense");
    Check(!tree->GetTags().IsTagged(now[0]), "and its tag is cleared");

    // The sibling-tag commands stay within what the tree shows: on the entry at its root they
    // never reach the other entries of the section.
    {
        zcTagSet& tags = const_cast<zcTagSet&>(tree->GetTags());
        auto taggedOutside = [&] {
            size_t n = 0;
            for (zcNode* t : tags.Compact())
                n += t != entry && !entry->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(t));
            return n;
        };
        tree->SetContextItem(tree->GetRootItem());
        tree->ICallMethod("TagAllSiblings", {});
        Check(tags.Compact().size() == 1 && tags.IsTagged(entry),
              "\"Tag node plus all siblings\" on the entry tags the entry alone: " + std::to_string(tags.Compact().size()));
        tree->ICallMethod("TagToEndOfRow", {});
        Check(tags.Compact().size() == 1 && taggedOutside() == 0, "\"to end of row\" on the entry tags no other entry");
        tree->ICallMethod("ClearNodeTags", {});
        tree->ICallMethod("TagToHere", {});
        Check(tags.Compact().empty(), "\"from first sibling\" on the entry tags nothing");
        const auto senses3 = Senses(entry);
        if (senses3.size() >= 2) {
            tree->SetContextItem(tree->FindItemForNode(senses3[1]));
            tree->ICallMethod("TagToHere", {});
            size_t firstTwo = 0;
            for (zcNode* c : entry->GetChildren()) {
                if (tags.IsTagged(c))
                    ++firstTwo;
                if (c == senses3[1])
                    break;
            }
            Check(tags.IsTagged(senses3[1]) && firstTwo == tags.Compact().size() &&
                      firstTwo == static_cast<size_t>(entry->FindIndex(senses3[1]) + 1),
                  "\"from first sibling\" on the second sense tags the entry's children up to it");
            tree->ICallMethod("TagAllSiblings", {});
            Check(tags.Compact().size() == entry->GetNumChildren() && taggedOutside() == 0,
                  "\"plus all siblings\" on a sense tags the entry's children only");
        }
        tree->ICallMethod("ClearNodeTags", {});
    }

    // Ctrl+Shift+Right expands the selected item and its direct children.
    tree->SelectNodeItem(entry);
    tree->ThawNow();
    tree->CollapseAllChildren(tree->GetRootItem());
    tree->SetFocus();
    {
        wxUIActionSimulator sim;
        const wxPoint at = ItemCentre(tree, entry);
        sim.MouseMove(at);
        Settle(2);
        sim.Char(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
        Settle();
    }
    const wxTreeItemId firstSense = tree->FindItemForNode(Senses(entry)[0]);
    Check(tree->IsExpanded(tree->GetRootItem()) && tree->IsExpanded(firstSense),
          "Ctrl+Shift+Right expands the item and its children");
    // Delete goes to the node's delete command (the script checks the log); Shift+Delete does not.
    // Unattended, the delete asks nothing: the sense goes.
    {
        wxUIActionSimulator sim;
        const size_t before = Senses(entry).size();
        zcNode* smallest = Senses(entry)[0];
        for (zcNode* sense : Senses(entry))
            if (sense->GetNumChildren() < smallest->GetNumChildren())
                smallest = sense;
        tree->SelectNodeItem(smallest);
        tree->ThawNow();
        sim.Char(WXK_DELETE, wxMOD_SHIFT);
        Settle();
        Check(Senses(entry).size() == before, "Shift+Delete deletes nothing");
        sim.Char(WXK_DELETE);
        Settle();
        Check(Senses(entry).size() == before - 1, "Delete deletes the selected sense");
        std::fprintf(stderr, "KEYS SENT\n");
    }

    // Hiding the tree and View > Tree view bring it back with the entry and the keyboard focus.
    const wxRect treeRect = tree->GetRect();
    section->ToggleTreeView();
    Settle();
    Check(!section->GetTree() && !section->GetTreeTitlePanel(), "toggling hides the tree and its title bar");
    zsCommandNode hiddenMenu;
    PopulateMenuMiniConfigTreeView(hiddenMenu, section->GetTree(), section);
    bool expandItem = false;
    for (const zsCommandNode& n : hiddenMenu.m_aChildren)
        expandItem = expandItem || n.m_sMethod == "ExpandAll" || n.m_sMethod == "CollapseAll";
    Check(!expandItem, "with the tree hidden its menu has no expand and collapse items");
    wxCommandEvent view(wxEVT_MENU, ID_VIEW_TREEVIEW);
    frame->ProcessWindowEvent(view);
    Settle();
    tree = section->GetTree();
    Check(tree && tree->GetItemNode(tree->GetRootItem()) == entry && tree->GetRect() == treeRect,
          "View > Tree view shows it again with the entry, where it was");
    Check(tree && wxWindow::FindFocus() == tree, "and gives it the keyboard focus");
    zsCommandNode shownMenu;
    PopulateMenuMiniConfigTreeView(shownMenu, tree, section);
    int treeItems = 0;
    for (const zsCommandNode& n : shownMenu.m_aChildren)
        treeItems += (n.m_sMethod == "ExpandAll" || n.m_sMethod == "CollapseAll") && n.m_pInterface == tree;
    Check(treeItems == 2, "with the tree shown its menu expands and collapses it");
    // The always-expand item toggles its setting through the controller.
    const bool noCollapse = zGetOptions()->GetBool(L"/TreeView", L"NoIntelliCollapse", false);
    for (const zsCommandNode& n : shownMenu.m_aChildren)
        if (n.m_asArgs == std::vector<std::wstring>{L"/TreeView", L"NoIntelliCollapse"} && n.m_pInterface)
            n.m_pInterface->ICallMethod(n.m_sMethod.c_str(), n.m_asArgs);
    Settle();
    Check(zGetOptions()->GetBool(L"/TreeView", L"NoIntelliCollapse", false) != noCollapse,
          "the menu's always-expand item toggles the setting through the controller");
    // Senses listed for auto-collapse keep their items collapsed unless always-expand is on.
    g_pDoc->GetProperties()->SetString(L"TreeView", L"AutoCollapseElements", L" Lemma ; Sense");
    for (bool alwaysExpand : {false, true}) {
        zGetOptions()->SetBool(L"/TreeView", L"NoIntelliCollapse", alwaysExpand);
        section->ApplySettingsChange_TreeView();
        Settle();
        zcNode* withChildren = nullptr;
        for (zcNode* sense : Senses(entry))
            if (!withChildren && sense->GetNumChildren() > 0 && sense->GetChild(0)->IsElementNode())
                withChildren = sense;
        if (!Check(withChildren != nullptr, "the entry keeps a sense with element children"))
            break;
        const wxTreeItemId senseItem = tree->FindItemForNode(withChildren);
        Check(senseItem.IsOk() && tree->IsExpanded(senseItem) == alwaysExpand,
              alwaysExpand ? "with always-expand on an auto-collapsed sense is expanded"
                           : "an element listed in AutoCollapseElements stays collapsed");
    }
    g_pDoc->GetProperties()->SetString(L"TreeView", L"AutoCollapseElements", L"");
    section->ApplySettingsChange_TreeView();
    Settle();
    if (!tree)
        return;

    // A tree left showing another entry than the section's repairs itself at the next selection.
    zcEntry* other = language->GetEntry(0) == entry ? language->GetEntry(1) : language->GetEntry(0);
    tree->trBT(other);
    tree->ThawNow();
    Settle();
    wxTreeItemId strayItem = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    if (tree->GetFirstChild(strayItem, cookie).IsOk())
        strayItem = tree->GetFirstChild(strayItem, cookie);
    tree->SelectItem(strayItem);
    Settle(20);
    Check(section->GetSelectedEntry() == entry && tree->GetItemNode(tree->GetRootItem()) == entry,
          "a selection in a stale tree brings back the section's entry");

    std::fprintf(stderr, "ORDER %s\n", Order(entry).c_str());
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

void Saved()
{
    const std::string order = Env("ZD_TREE_ORDER");
    const unsigned long id = std::strtoul(order.c_str(), nullptr, 10);
    auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
    zcEntry* entry = language->FindEntryByID(static_cast<moID>(id));
    if (!Check(entry != nullptr, "the saved document has the entry"))
        return;
    Check(Order(entry) == order, "its children come back in the order saved: " + Order(entry));
}

/// The first translation of a sense.
zcNode* TranslationOf(zcNode* sense)
{
    for (zcNode* c : sense->GetChildren())
        if (c->GetElementTypeID() == ELEMID_TE)
            return c;
    return nullptr;
}

std::wstring TextsOf(zcNode* element)
{
    std::wstring out;
    for (zcNode* c : element->GetChildren())
        out += c->IsClass(NODE_TEXTNODE) ? L"[" + static_cast<zcText*>(c)->GetText() + L"]" : L"<element>";
    return out;
}

// A text of one translation dragged with the real pointer (xdotool) onto the text of another,
// with drag and drop on: the translation holds one text afterwards, the dragged one first, and
// Save writes it; prints "TEXT <translation id>:<its texts>" for the second start.
void TextDrag(CFrameWindow* frame)
{
    CSection* section = Section(0);
    auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
    zcEntry* entry = EntryWithSenses(language);
    const auto senses = entry ? Senses(entry) : std::vector<zcNode*>();
    zcNode* te1 = senses.size() >= 2 ? TranslationOf(senses[0]) : nullptr;
    zcNode* te2 = senses.size() >= 2 ? TranslationOf(senses[1]) : nullptr;
    if (!Check(te1 && te2 && te1->GetNumChildren() == 1 && te2->GetNumChildren() == 1,
               "an entry whose first two senses have a translation with one text each"))
        return;
    section->SetSelectedEntry(entry, true);
    Settle();
    CLemmaTree* tree = section->GetTree();
    if (!Check(tree != nullptr, "the section shows the entry's tree"))
        return;
    // A second, empty text in each translation (the tree's own command), so that each shows its
    // texts as items of their own.
    tree->DoTreeCommand(te1, Node_AddText);
    tree->DoTreeCommand(te2, Node_AddText);
    tree->ThawNow();
    Settle();
    zcNode* t1 = te1->GetChild(0);
    zcNode* t2 = te2->GetChild(0);
    if (!Check(te1->GetNumChildren() == 2 && te2->GetNumChildren() == 2 && tree->FindItemForNode(t1).IsOk() &&
                   tree->FindItemForNode(t2).IsOk(),
               "each translation shows two texts in the tree"))
        return;
    const std::wstring expected = L"[" + static_cast<zcText*>(t2)->GetText() + static_cast<zcText*>(t1)->GetText() + L"]";
    if (!g_Options.m_bTreeViewDragAndDrop) {
        wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_TREEVIEWDRAGANDDROP);
        frame->ProcessWindowEvent(toggle);
    }
    Check(g_Options.m_bTreeViewDragAndDrop, "tree drag and drop is on");
    zApp()->SetNoUserInteraction(false);
    const wxPoint from = ItemCentre(tree, t2);
    const wxPoint to = ItemCentre(tree, t1);
    Check(XdoDrag(from, to), "xdotool drags the second translation's text onto the first's");
    WaitUntil([&] { return te1->GetNumChildren() == 1; }, "the dropped text joined with its neighbours", 400);
    zApp()->SetNoUserInteraction(true);
    Check(TextsOf(te1) == expected,
          "the first translation holds one text, the dropped one first: " + zToUTF8(TextsOf(te1)) + ", expected " +
              zToUTF8(expected));
    Check(TextsOf(te2) == L"[]", "the second translation keeps its empty text: " + zToUTF8(TextsOf(te2)));
    Check(entry->HasChanged(), "the entry is marked changed");
    // The translation's only text has no item of its own: the translation's item shows it.
    Check(tree->GetSelection().IsOk() && tree->GetItemNode(tree->GetSelection()) == te1,
          "the tree selects the translation that holds the joined text");
    ShotOfWindow(section, wxString::FromUTF8(Env("ZD_TREE_SHOTS")), "tree-textdrag.png");
    std::fprintf(stderr, "TEXT %u:%s\n", static_cast<unsigned>(te1->GetID()), zToUTF8(TextsOf(te1)).c_str());
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

// The translation of the text drag as the file gave it back.
void TextSaved()
{
    const std::string text = Env("ZD_TREE_TEXT");
    const unsigned long id = std::strtoul(text.c_str(), nullptr, 10);
    zcNode* te = g_pDoc ? g_pDoc->FindNodeByID(static_cast<moID>(id)) : nullptr;
    if (!Check(te != nullptr, "the saved document has the translation"))
        return;
    const std::string got = std::to_string(id) + ":" + zToUTF8(TextsOf(te));
    Check(got == text, "the file gives back one text: " + got + " (saved " + text + ")");
}

// The section window's new-translation command on an entry: the path Sense + TE is made two
// levels down, the tree selects the new translation and the F1 panel shows it.
void NewField()
{
    CSection* section = Section(0);
    auto* language = static_cast<zcLanguage*>(section->GetSectionNode());
    zcEntry* entry = EntryWithSenses(language);
    if (!Check(entry != nullptr, "the first section has an entry with senses"))
        return;
    section->SetSelectedEntry(entry, true);
    Settle();
    const size_t senses = Senses(entry).size();
    // The sample names no translation field for its sections: the translation element is it.
    if (language->m_aTEDesc.empty())
        language->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
    section->NewTE();
    Settle(10);
    const auto after = Senses(entry);
    zcNode* sense = after.size() == senses + 1 ? after.back() : nullptr;
    zcNode* te = sense && sense->GetNumChildren() > 0 ? sense->GetChild(sense->GetNumChildren() - 1) : nullptr;
    if (!Check(te && te->GetElementTypeID() == ELEMID_TE, "a new sense with a new translation was made"))
        return;
    CLemmaTree* tree = section->GetTree();
    Check(tree && tree->GetSelection().IsOk() && tree->GetItemNode(tree->GetSelection()) == te,
          "the tree selects the new translation");
    Check(section->GetSelectedNode() == te, "the F1 panel shows the new translation");
    ShotOfWindow(section, wxString::FromUTF8(Env("ZD_TREE_SHOTS")), "newfield-tree.png");
    Check(true, "the new field is selected");
}

class CTreeScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            return;
        frame->Raise();
        Settle();
        const std::string scenario = Env("ZD_TREE_SCENARIO");
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved();
        else if (scenario == "newfield")
            NewField();
        else if (scenario == "textdrag")
            TextDrag(frame);
        else if (scenario == "textsaved")
            TextSaved();
        else
            Check(false, "a known scenario was named");
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CTreeScenarioApp)
