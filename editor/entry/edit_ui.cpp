/*
 * Connects entry nodes to the user interface: it picks the edit object for a node, turns menu
 * descriptions into wxWidgets menus and carries out the chosen commands. PrepareContextMenu
 * gathers the settings, has the items built and passes them to FillMenu. Default commands go from
 * DoDCCmd through zRunEditCommand to the document's controller. CEdit::HandleCmd sorts a command
 * by its ID range, sends some to controllers or the reference editor, runs the rest on the node
 * and then hands the outcome to the tree.
 */
#include "editor/entry/edit_ui.h"

#include <wx/menu.h>
#include <wx/settings.h>

#include <map>

#include "Shared/messages/messagebox.h"
#include "Shared/menus/menus_ui.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/entry/entrymarks.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/nodemenu.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"

namespace
{
/// The menu images, loaded once into the application's bitmap table.
int BitmapIndex(const std::wstring& name)
{
    static std::map<std::wstring, int> indexes;
    // Filled on the first call only. An unknown name gives 0, which FillMenu takes as no image.
    if (indexes.empty())
        for (const wchar_t* file : {L"Dustbin.png", L"Add.png", L"AddMulti.png", L"Cut.png", L"Copy.png", L"Paste.png",
                                    L"Up.png", L"Down.png", L"Styles.png"})
            indexes[file] = zAddBitmapFromFile(g_sDataPath + L"/Images/Menu/" + file);
    const auto it = indexes.find(name);
    return it == indexes.end() ? 0 : it->second;
}

// Adds the items in order and calls itself for submenus.
void FillMenu(wxMenu* menu, const std::vector<zsNodeMenuItem>& items, zcMenuHelper* dispatcher)
{
    for (const zsNodeMenuItem& item : items) {
        switch (item.eKind) {
        case zsNodeMenuItem::SEPARATOR:
            menu->AppendSeparator();
            break;
        case zsNodeMenuItem::COMMANDS:
            // Commands without a label go straight into this menu; with one they get a submenu,
            // filled either now or when it is opened.
            if (item.sLabel.empty())
                zCreateCommandMenuItems2(menu, item.aCommands, dispatcher);
            else if (item.bFillWhenOpened)
                zCreateCommandSubmenuWhenOpened(menu, item.sLabel, item.aCommands, dispatcher);
            else
                zCreateCommandSubmenu(menu, item.sLabel, item.aCommands, dispatcher);
            break;
        case zsNodeMenuItem::SUBMENU: {
            auto* sub = new wxMenu;
            FillMenu(sub, item.aChildren, dispatcher);
            // The submenu is filled before it is attached; from then on the parent menu owns it.
            // An ID of 0 becomes wxID_ANY.
            menu->Append(item.nID ? item.nID : wxID_ANY, item.sLabel, sub, item.sHelp);
            break;
        }
        case zsNodeMenuItem::ITEM: {
            wxMenuItem* made = nullptr;
            if (const int index = item.sBitmap.empty() ? 0 : BitmapIndex(item.sBitmap))
                made = zAppendMenuItemWithBitmapObject(menu, item.nID, item.sLabel, zGetBitmapByIndex(index));
            else
                made = menu->Append(item.nID, item.sLabel);
            if (!item.sHelp.empty())
                made->SetHelp(item.sHelp);
            made->Enable(item.bEnabled);
            break;
        }
        }
    }
}

} // namespace

CEdit::CEdit(zcDocument* doc, zcNode* node, unsigned flags, int defaultCmd)
    : CLemmaTreeItemData(node), m_pDoc(doc), m_nFlags(flags), m_nDefaultCmd(defaultCmd)
{
}

// The order of the tests matters: a node that fits several takes the first, so a
// translation-equivalent node gets CEditTE whatever its class. Null and error nodes give null,
// which callers must expect.
CEdit* zCreateEditForNode(zcDocument* doc, zcNode* node)
{
    if (!node || node->IsClass(NODE_ERROR))
        return nullptr;
    if (node->IsClass(NODE_TEXTNODE))
        return new CEditText(doc, node);
    if (node->IsClass(NODE_CDATA))
        return new CEditCDATA(doc, node);
    zcLanguage* section = zGetNodeSection(node);
    if (section && node->IsSpecialType(section->m_aTEDesc))
        return new CEditTE(doc, node, 1);
    if (node->IsKindOfClass(NODE_ENTRY))
        return new CEditEntry(doc, node);
    if (node->IsKindOfClass(NODE_REFERENCES))
        return new CEditRef(doc, node, 0, Ref_Edit);
    return new CEditElement(doc, node);
}

void PrepareContextMenu(CEdit* edit, wxMenu* menu, zcMenuHelper* dispatcher)
{
    if (!edit || !menu)
        return;
    zsNodeMenuSettings settings;
    // Fills the two overflow settings from the heights of the screen and a menu bar, before the
    // items are built with them.
    zNodeMenuOverflow(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y), wxSystemSettings::GetMetric(wxSYS_MENU_Y),
                      settings.nFirstOverflow, settings.nPageSize);
    if (edit->m_pTree) {
        settings.pTree = edit->m_pTree;
        edit->m_pTree->GenerateTreeMenuItems(settings.aTreeItems);
    }
    FillMenu(menu, zBuildNodeContextMenu(edit->GetDocument(), edit->GetNode(), settings), dispatcher);
}

// A negative default command means there is none. True says that the command was handed to a
// controller, not that it changed something.
bool DoDCCmd(CEdit* edit)
{
    return edit && edit->GetDefaultCmd() >= 0 && zRunEditCommand(edit, edit->GetDefaultCmd());
}

bool zRunEditCommand(CEdit* edit, int id)
{
    CController* controller = zGetController();
    // A null edit also ends here with no document controller, so the function returns false.
    CDocController* dc = controller && edit ? controller->GetDocController(edit->GetDocument()) : nullptr;
    if (!dc)
        return false;
    dc->DoNodeCommand(edit, id);
    return true;
}

void CEdit::HandleCmd(CLemmaTree* tree, int id, zcDocument* doc)
{
    zcNode* node = GetNode();
    if (!node)
        return;
    CController* controller = zGetController();
    // The range tests rely on the order of the command IDs; an ID added inside a range is routed
    // with it. The given doc takes precedence over the edit's own, and without a controller the
    // command is dropped.
    if (id >= Node_DemoteToSubentry && id <= Node_PromoteMove) {
        if (CDocController* dc = controller ? controller->GetDocController(doc ? doc : m_pDoc) : nullptr)
            dc->DoSubentryCommand(id, node);
        return;
    }
    // Editing a style is sent on as signal 26101, while the statistics and query commands keep
    // their own ID.
    if (id == Node_Element_Styles_EditStyle || (id >= Node_Element_Stats_Details && id <= Node_zQuery)) {
        if (controller)
            controller->DocSignal(doc ? doc : m_pDoc, id == Node_Element_Styles_EditStyle ? 26101 : id, node);
        return;
    }
    if (id == Ref_Edit) {
        if (tree)
            tree->EditReferences(node);
        return;
    }
    CLemmaTreeViews views(tree);
    // Read before the command runs, so that ApplyEditOutcome gets the clipboard as it stood
    // beforehand.
    zcNode* oldClip = m_pDoc ? m_pDoc->GetClipboard() : nullptr;
    const bool added = id >= Node_AddElement && id <= Node_AddElementLast;
    // An added references node opens its editor; closed unused, it goes and the entry is as now.
    const zcEntryMarks before(added ? node : nullptr);
    bool handled = false;
    const zsNodeEditOutcome out = zRunNodeCommand(node, id, &views, handled);
    if (!handled) {
        moLog("CEdit: Unhandled command ID %d", id);
        return;
    }
    // Without a tree the command has still been run; only the display steps are left out.
    if (!tree)
        return;
    // The tree takes in the change first, so that the reference editor below opens on a tree that
    // already reflects the new node.
    tree->ApplyEditOutcome(out, oldClip);
    // A cross-reference container is added to be filled: its editor opens on it.
    if (added && out.bChanged && out.pSelect && out.pSelect->IsKindOfClass(NODE_REFERENCES))
        tree->EditReferences(out.pSelect, &before);
}
