/*
 * Creates, fills and removes the entry tree of a section window, answers the calls the tree makes
 * to its host, and builds the configuration menus. TreeCreate makes the controls and
 * RecreateLemmaTree fills them from the selected entry or node; a null m_pTree means the tree is
 * hidden, and code that uses it has to allow for that. Edits made in the tree come back through
 * the TreeHost methods, which bring the entry list, the preview and the document's changed state
 * up to date. The menus are lists of command nodes, mostly a target interface, a method name and
 * arguments, so the popup, the settings submenus and the toolkit menu share the same builders.
 */
#include "editor/section/sectiontree_ui.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "Shared/fonts/uiconfig.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/commandnode.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/settingsdialogs_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/frameaccess_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "Shared/editing/editgate.h"
#include "editor/shell/placeholders.h"
#include "Shared/stresstest/stresstests.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"

namespace
{
const wchar_t* const kTreeTitle = L"Tree View: Entry Structure (Right-click to Edit): (Focus: Ctrl+1)";

zcInterface* Controller()
{
    return zcInterfaceRegistry::FindNamedInterface("controller");
}

zcControllerFrame* ControllerFrame()
{
    return zGetController() ? zGetController()->GetFrame() : nullptr;
}

std::wstring ImagePath(const wchar_t* folder, const wchar_t* file)
{
    return zPathCombine(zPathCombine(g_sDataPath, folder), file);
}

wxColour BackgroundColour(zcDocument* doc)
{
    const zcRGB rgb = HexToColour(zGetColourB(doc ? doc->GetCurrentStyles() : nullptr));
    return wxColour(rgb.r, rgb.g, rgb.b);
}
}  // namespace

// Sets up the controls only. The caller then fills the tree with RecreateLemmaTree and lays out
// the window, as ToggleTreeView does. The reader build has no title panel, so m_pTreeTitlePanel
// and m_pTreeTitle are not set there.
void CSection::TreeCreate()
{
    m_pTree = new CLemmaTree(this, this, m_pLanguage);
    m_pTree->SetBackgroundColour(BackgroundColour(m_pDoc));
#ifndef ZD_READER
    m_pTreeTitlePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Without the program's own image the button shows the toolkit's settings image.
    wxBitmap bitmap;
    const wxString image = ImagePath(L"Images/Toolbar", L"MiniConfig.png");
    // LoadFile would log an error for a missing file, hence the test first. The IsOk check below
    // then covers both a missing image and one that could not be read.
    if (wxFileExists(image))
        bitmap.LoadFile(image, wxBITMAP_TYPE_PNG);
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_HELP_SETTINGS, wxART_BUTTON, wxSize(16, 16));
    auto* button = new wxBitmapButton(m_pTreeTitlePanel, wxID_ANY, bitmap);
    button->SetName("treeview_button_miniconfig");
    button->SetToolTip("Change local user Tree-View-related settings");
    sizer->Add(button, 0, wxALL, 0);
    // The command object is fetched at the click, not when the button is made, and the method is
    // called by its name, so the string must match the name the command object knows.
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetTreeCommands()->ICallMethod("MiniConfig_TreeView", {}); });
    m_pTreeTitle = new wxStaticText(m_pTreeTitlePanel, wxID_ANY, kTreeTitle);
    const SUIConfigItem ui = g_Options.GetUIConfig(UI_ID_DEFAULT);
    m_pTreeTitle->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ui.sFont));
    m_pTreeTitle->SetName("title_treeview");
    m_pTreeTitle->SetToolTip("The Tree View is where most editing of an entry's structure takes place (e.g. "
                             "add/remove/re-order elements). Right-click on nodes for editing options.");
    sizer->Add(m_pTreeTitle, 1, wxEXPAND | wxLEFT | wxRIGHT, 0);
    m_pTreeTitlePanel->SetSizer(sizer);
#endif
}

// Can be called when the tree is already gone. Destroying the panel also destroys its child
// windows, the button and the title text, so m_pTreeTitle is only cleared and must not be
// destroyed separately. The pointers are nulled because ToggleTreeView and RecreateLemmaTree take
// them as the sign of whether a tree exists.
void CSection::TreeDestroy()
{
    if (m_pTree)
        m_pTree->Destroy();
    m_pTree = nullptr;
    if (m_pTreeTitlePanel)
        m_pTreeTitlePanel->Destroy();
    m_pTreeTitlePanel = nullptr;
    m_pTreeTitle = nullptr;
}

void CSection::ToggleTreeView()
{
    if (m_pTree)
        TreeDestroy();
    else
    {
        TreeCreate();
        RecreateLemmaTree();
    }
    // Needed in both cases, since child windows have either been added or removed.
    UpdateLayout();
}

// Rebuilds the tree from the present selection and does nothing while the tree is hidden. The
// background colour is read again each time, so a change of the document's styles shows after the
// next rebuild.
void CSection::RecreateLemmaTree()
{
    zcStopWatch watch;
    if (!m_pTree)
        return;
    {
        // The tree freezes its own painting for the build.
        m_pTree->SetBackgroundColour(BackgroundColour(m_pDoc));
        // Documents of these kinds are shown from the selected node, which need not be an entry;
        // trBT gets null when no node is selected. Other documents are shown from the selected
        // entry, which may itself be null.
        if (zIsTMXOrXLIFFOrXMLDocument(m_pDoc))
        {
            if (m_pSelectedNode)
                m_pTree->trRT(m_pSelectedNode);
            else
                m_pTree->trBT(nullptr);
        }
        else
            m_pTree->trRT(m_pSelectedEntry);
    }
    if (g_bShowBenchmarkInfo)
        moLogVisibleWarning("RecreateLemmaTree:BuildTree Took %dms", (int)watch.GetTime());
    // The root item is selected only when the entry itself is the selected node; a selected node
    // deeper in the entry is not replaced by the root. IsOk covers a tree that has no root after
    // the build.
    if (m_pSelectedEntry && m_pSelectedNode == m_pSelectedEntry && m_pTree->GetRootItem().IsOk())
        m_pTree->SelectItemQuietly(m_pTree->GetRootItem());
    // The watch is not restarted, so this figure includes the build: 40 ms for the build and 5 ms
    // for the selection are logged as 40 and then 45.
    if (g_bShowBenchmarkInfo)
        moLogVisibleWarning("RecreateLemmaTree:Total Took %dms", (int)watch.GetTime());
}

void CSection::TreeHostSetSelectedNode(zcNode* node)
{
    // Through the entry side, which keeps the application's record and tells the window.
    m_pEntries->SetSelectedNode(node, true);
}

void CSection::TreeHostReselectEntry()
{
    SetSelectedEntry(m_pSelectedEntry, true);
    RefreshControls(true, true, true, true);
}

// The status is not looked at: whatever the reason for the refusal, the controls are refreshed in
// the same way.
void CSection::TreeHostEntryRefused(zeChangedStatus)
{
    // The entry as the data source has it now.
    RefreshControls(true, true, true, true);
}

void CSection::TreeHostEditReferences(zcNode* refs, const zcEntryMarks* before)
{
    // The class check is also what makes the static_cast to zcReferences at the end valid, so it
    // has to stay ahead of it.
    if (!refs || !refs->IsKindOfClass(NODE_REFERENCES) || zStressTestsRunning())
        return;
#ifndef ZD_READER
    // The entry is checked out before the editor opens: a refusal opens nothing. (The reader
    // changes no document: its editor only shows the references, without a check-out.)
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    zcEntry* entry = zGetNodeEntry(refs);
    // The check-out is asked for the entry that holds the references, or for the references node
    // itself when zGetNodeEntry finds no entry. The cast to zcNode gives both branches of the
    // conditional a common type.
    if (!zRequestModify(entry ? static_cast<zcNode*>(entry) : refs, status, false, this)) {
        moLogVisibleWarning("The entry could not be checked out: its cross-references cannot be edited now.");
        TreeHostEntryRefused(status);
        return;
    }
#endif
    EditCrossReferences(static_cast<zcReferences*>(refs), before);
}

void CSection::TreeHostEntriesSwapped(zcEntry* moved, zcEntry* other)
{
    if (!moved || !other)
        return;
    // The other entry may not have a place in the list yet, so this comes before the swap.
    m_pEntries->EnsureEntryInLemmaList(other);
    m_pEntries->SwapLemmasInList(moved, other);
}

// The table belongs to m_pEntries: the pointer must not be kept beyond it, and is null while there
// is no entry list.
const zcParseMatchTable* CSection::TreeHostParseMatches() const
{
    return m_pEntries ? &m_pEntries->GetParseMatches() : nullptr;
}

// Serves an entry that need not be the selected one, so the steps SelectedEntryHasChanged does for
// the selection are done one by one here. The entry is marked changed before the list is updated,
// so that the update finds the new state.
void CSection::TreeHostEntryChanged(zcEntry* entry)
{
    if (!entry)
        return;
    entry->SetChanged(true, true);
    if (m_pDoc)
        m_pDoc->SetDirty();
    m_pEntries->UpdateLemmaListOnEntryChange(entry);
    // The preview may show it beside the selected entry (tagged or filtered pages).
    RefreshPreview();
}

void CSection::TreeHostSelectedEntryHasChanged()
{
    if (!m_pSelectedEntry)
        return;
    // Marks it changed, refreshes its rows and the preview and marks the document dirty.
    m_pEntries->SelectedEntryHasChanged(true);
    // Only a flag: the words are not counted here.
    m_bRecountWords = true;
}

void CSection::MiniConfig_TreeView()
{
    moLog("CSection::MiniConfig_TreeView");
    zsCommandNode root;
    PopulateMenuMiniConfigTreeView(root, m_pTree, this);
#ifndef ZD_READER
    root.AddChild();
    AddAttributesMenuItems(root.AddChild(L"Attributes and Tools Menu"), this);
    root.AddChild();
    root.AddChild(L"Cancel").m_sMethod = "nil";
#endif
    zcMenuHelper::PopupMenuHelper(this, root.m_aChildren, wxEmptyString);
}

// Uses the same builders as the popup, so an item added to one of them appears in both places.
// With the tree hidden m_pTree is null and the expand and collapse items drop out. Each finished
// node is moved into the menu, which avoids copying its children.
void CSection::AddSettingsSubmenus(std::vector<zsCommandNode>& menu)
{
    zsCommandNode tree;
    tree.m_sLabel = L"Tree View";
    PopulateMenuMiniConfigTreeView(tree, m_pTree, this);
    menu.push_back(std::move(tree));
#ifndef ZD_READER
    zsCommandNode attributes;
    attributes.m_sLabel = L"Attributes and Tools";
    AddAttributesMenuItems(attributes, this);
    menu.push_back(std::move(attributes));
#endif
}

void PopulateMenuMiniConfigTreeView(zsCommandNode& menu, zcInterface* tree, CSection* section)
{
    moLog("PopulateMenuMiniConfigTreeView");
    zcInterface* controller = Controller();
    zcOptions* o = zGetOptions();
    // Each reference from emplace_back is finished with before the next item is appended. Keep to
    // that order: a growing vector may move its elements and leave an older reference dangling.
    zsCommandNode& settings = menu.m_aChildren.emplace_back(controller, "TreeViewSettingsDialog",
                                                            L" Tree View local user settings ...");
    settings.SetIcon(ImagePath(L"Images/Menu", L"Options.png"));
    zsCommandNode& drag = menu.m_aChildren.emplace_back(controller, "PostUICommand",
                                                        zTranslate("MENU_VIEW_TREEVIEWDRAGANDDROP"));
    // String arguments are all that m_asArgs takes, so the command ID travels as text.
    drag.m_asArgs = {std::to_wstring(ID_VIEW_TREEVIEWDRAGANDDROP)};
    drag.SetChecked(g_Options.m_bTreeViewDragAndDrop);
    zsCommandNode& expand = menu.m_aChildren.emplace_back(
        controller, "ToggleUserSetting",
        L" Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)");
    // The path and key sent with the command must be the pair the check mark reads below, or the
    // mark would show a different setting from the one toggled.
    expand.m_asArgs = {L"/TreeView", L"NoIntelliCollapse"};
    expand.SetChecked(o && o->GetBool(L"/TreeView", L"NoIntelliCollapse", false));
    if (section)
    {
        menu.AddChild();
        menu.m_aChildren.emplace_back(section->GetTreeCommands(), "CreateSnapshotNow", L"Create local entry snapshot now")
            .SetIcon(ImagePath(L"Images/Menu", L"Camera.png"));
    }
#ifndef ZD_READER
    menu.AddChild();
    // These two commands are addressed to the tree itself, so they need one to exist.
    if (tree)
    {
        menu.m_aChildren.emplace_back(tree, "ExpandAll", L"Expand all Tree View items");
        menu.m_aChildren.emplace_back(tree, "CollapseAll", L"Collapse all Tree View items");
    }
#endif
    if (section)
    {
        menu.AddChild();
        menu.m_aChildren.emplace_back(section->GetTreeCommands(), "RebuildTree", L"Refresh/Rebuild the Tree View");
    }
    menu.AddChild();
    // A configured size below 1 is replaced by 9 as the starting point. With 0 stored the labels
    // begin with "[9.0] " and the items set 8 and 10. Decreasing stops at 1: from 1.5 the result
    // would be 0.5 and is raised to 1.0.
    float size = g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_TREE).fSize;
    if (size < 1)
        size = 9;
    const std::wstring prefix = wxString::Format("[%.1f] ", size).ToStdWstring();
    const zcVariant guid(zGUIDToString(UI_ID_SECTIONWINDOW_TREE));
    // Passes the size as a number in m_aVariantArgs, not as text in m_asArgs, with the GUID of the
    // tree's font configuration second. m_bVariantCall is set along with it, so the two belong
    // together.
    auto fontItem = [&](const wchar_t* label, zcVariant value) {
        zsCommandNode& item = menu.m_aChildren.emplace_back(controller, "OptionsSetFontSize", prefix + label);
        item.m_aVariantArgs = {value, guid};
        item.m_bVariantCall = true;
    };
    fontItem(L"Tree View font size: Decrease -", zcVariant(static_cast<double>(std::max(size - 1.0f, 1.0f))));
    fontItem(L"Tree View font size: Increase +", zcVariant(static_cast<double>(size + 1.0f)));
    fontItem(L"Tree View font size: Default (inherit)", zcVariant(-1.0));
}

// In the reader build the menu is left untouched; the void casts only keep the compiler from
// warning about unused parameters.
void AddAttributesMenuItems(zsCommandNode& menu, CSection* section)
{
#ifdef ZD_READER
    (void)menu;
    (void)section;
#else
    zcInterface* controller = Controller();
    zcOptions* o = zGetOptions();
    auto flag = [&](const wchar_t* path, const wchar_t* key) { return o && o->GetBool(path, key, false); };
    // Takes the path and key once, for both the command and the check mark, so the two cannot
    // differ. It reads a missing setting as false, which is why GroupFields, with its default of
    // true, is written out separately below.
    auto toggle = [&](const wchar_t* label, const wchar_t* path, const wchar_t* key) {
        zsCommandNode& item = menu.m_aChildren.emplace_back(controller, "ToggleUserSetting", label);
        item.m_asArgs = {path, key};
        item.SetChecked(flag(path, key));
    };
    // The frame is looked up when the item is chosen, not when the menu is built; ControllerFrame
    // gives null if there is no controller then.
    menu.m_aChildren.emplace_back(L"Attribute Editing Window (F1/F2) settings ...",
                                  [] { zAttributesWindowSettingsDialog(ControllerFrame()); },
                                  ImagePath(L"Images", L"F1Config.png"));
    menu.m_aChildren.emplace_back(L"Tree View settings ...", [] { zTreeViewSettingsDialog(ControllerFrame()); },
                                  ImagePath(L"Images", L"TreeConfig.png"));
    toggle(L" Show Attributes F1 'New' boxes", L"/AttrWindow", L"ShowNewBoxes");
    {
        // On unless set off (its registered default).
        zsCommandNode& item = menu.m_aChildren.emplace_back(controller, "ToggleUserSetting", L" Attributes F1 Group fields");
        item.m_asArgs = {L"/AttrWindow", L"GroupFields"};
        item.SetChecked(o && o->GetBool(L"/AttrWindow", L"GroupFields", true));
    }
    if (section)
        menu.m_aChildren.emplace_back(section->GetTreeCommands(), "ShowHiddenAttributes",
                                      L"Attributes F1 Show hidden attributes");
    toggle(L"Attributes F1 Show heading hierarchy", L"/AttrWindow", L"ShowHeadingHierarchy");
    menu.AddChild(L"Use F7 XML edit control", [] { zToggleXMLEditControl(); });
    zsCommandNode& editController = menu.m_aChildren.emplace_back(controller, "ToggleNewEditController",
                                                                  L"Use new edit controller");
    editController.SetChecked(g_bUseNewEditController);
    toggle(L"Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)", L"/TreeView",
           L"NoIntelliCollapse");
    menu.AddChild();
    const int maxRebuild = o ? o->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0) : 0;
    const struct
    {
        const wchar_t* text;
        const wchar_t* ms;
    } times[] = {{L"0.05s", L"50"}, {L"0.1s", L"100"}, {L"0.2s", L"200"}, {L"0.5s", L"500"}, {L"1s", L"1000"},
                 {L"2s", L"2000"},  {L"3s", L"3000"},  {L"5s", L"5000"},  {L"10s", L"10000"}};
    // The bracketed number is the stored setting and is the same in each label, while the end of
    // the label names the new value. With 200 stored, the first item reads "[200] Attributes F1
    // Set max-rebuild-time to 0.05s" and sends 50.
    for (const auto& t : times)
    {
        zsCommandNode& item = menu.m_aChildren.emplace_back(
            controller, "ChangeUserSettingInt",
            L"[" + std::to_wstring(maxRebuild) + L"] Attributes F1 Set max-rebuild-time to " + t.text);
        item.m_asArgs = {L"/AttrWindow", L"MaxRebuildTime", t.ms};
    }
    menu.AddChild();
    zsCommandNode& wide = menu.m_aChildren.emplace_back(zTranslate("MENU_VIEW_WIDETOOLSWINDOW"),
                                                        [] { zPostMenuCommand(ID_VIEW_WIDETOOLSWINDOW); }, L"");
    // Leaves the item with no icon property at all, as opposed to an empty one.
    wide.m_Properties.erase(L"icon");
    wide.SetChecked(g_Options.m_bWideToolsWindow);
    wide.SetDescription(zTranslate("MENU_VIEW_WIDETOOLSWINDOW2"));
#endif
}

void PopulateAttributesMenu(wxMenu* menu, zcMenuHelper* helper, CSection* section)
{
    moLog("PopulateAttributesMenu");
    zsCommandNode root;
    AddAttributesMenuItems(root, section);
    zCreateCommandMenuItems2(menu, root.m_aChildren, helper);
}

// Walks the direct children in order and counts them. With children A, B and C, B gives 1, while a
// child of B gives -1 because the walk does not descend. An invalid item also gives -1, as the
// loop ends at the first invalid child without comparing it.
int GetTreeItemChildIndex(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxTreeItemId& item)
{
    if (!tree || !parent.IsOk())
        return -1;
    wxTreeItemIdValue cookie;
    int i = 0;
    // The cookie filled by GetFirstChild carries the position of the walk, so the same variable
    // must go to each GetNextChild call.
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk(); child = tree->GetNextChild(parent, cookie), ++i)
        if (child == item)
            return i;
    return -1;
}
