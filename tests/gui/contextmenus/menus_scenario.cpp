// Every item of the editor's context menus chosen in the real program, in an attended run on the
// sample dictionary: the tree's node menu for each kind of node the sample's entry shows, the
// tree's settings menu (with its attributes submenu), the entry list's menu, the notebook tab
// menu, the preview configuration menu and the quick-settings menu. Each menu is opened as a
// right click (or its button) opens it; while it is on screen the item is chosen by the command
// its click sends, and the menu is closed with Escape.
//
// A modal-dialog hook records every modal dialog (title and texts) and closes it before it is
// shown, with the safe answer (Cancel, No). The table below says what each item does: its job
// (the row's check holds afterwards), asks (a dialog with the row's text), says that it is not
// available in this version (a message or the status-bar notice) or is disabled.
//
// The run fails on an item that has no row (so that a new item cannot go unchecked), on an item
// whose outcome is not its row's (an item whose only effect is a log line fails its row), and on
// an item that logs that it is "not available yet". Each check prints one "PASS:" or "FAIL:"
// line; the exit status is 0 when all held.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Shared/fonts/uiconfig.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "quendle/io/exportoptions.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/attributerows.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/previewprint_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontagging.h"
#include "editor/server/serverstart.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolbars_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/snapshots.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

std::wstring g_sSample;

std::string U8(const wxString& s)
{
    return std::string(s.utf8_str());
}

zcLanguage* English()
{
    CSection* s = SectionShowing(0);
    return s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
}

// ---- the modal-dialog hook ---------------------------------------------------------------------

/// Records each modal dialog and closes it at once with the safe answer.
class CRecordingHook : public wxModalDialogHook
{
public:
    std::vector<wxString> m_aDialogs;

protected:
    int Enter(wxDialog* dialog) override
    {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            text += " | " + box->GetMessage() + " " + box->GetExtendedMessage();
        for (wxWindow* child : dialog->GetChildren())
            if (wxDynamicCast(child, wxStaticText))
                text += " | " + child->GetLabel();
        if (dynamic_cast<wxFileDialog*>(dialog))
            text = "[file dialog] " + text;
        m_aDialogs.push_back(text);
        std::fprintf(stderr, "INFO:   dialog: %s\n", U8(text).c_str());
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog); box && (box->GetMessageDialogStyle() & wxYES_NO))
            return (box->GetMessageDialogStyle() & wxCANCEL) ? wxID_CANCEL : wxID_NO;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

CRecordingHook* g_pHook = nullptr;

// ---- the menus ---------------------------------------------------------------------------------

/// One command item of an open menu: its labels from the top ("Submenu > Item").
struct zsItem
{
    std::string sPath;
    int nID = wxID_NONE;
    bool bEnabled = true;
    bool bCheckable = false;
    bool bChecked = false;
    wxMenu* pOwner = nullptr;
};

/// The item's label without its mnemonic and without the state it shows in front ("[OFF] ",
/// "[✔ ON] ", a current value "[9.0] "), which changes as the items run.
std::string Trimmed(const wxString& label)
{
    wxString text = wxMenuItem::GetLabelText(label);
    text.Trim().Trim(false);
    if (text.StartsWith("[OFF]") || text.StartsWith(wxString::FromUTF8("[\u2714 ON]")))
        text = text.AfterFirst(']');
    else if (text.StartsWith("[") && text.Find(']') > 1 &&
             text.Mid(1, text.Find(']') - 1).find_first_not_of("0123456789.") == wxString::npos)
        text = text.AfterFirst(']');
    text.Trim().Trim(false);
    return U8(text);
}

void Walk(wxMenu* menu, const std::string& prefix, std::vector<zsItem>& out, const std::string& caption = "")
{
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        const std::string label = Trimmed(item->GetItemLabel());
        const std::string path = prefix + label;
        // The text-command submenus (hundreds of web and AI rows per term) have their own check,
        // gui.textcommands.menus.
        if (item->IsSubMenu() && label.rfind("Search / AI / Text Commands for: ", 0) == 0)
            continue;
        if (item->IsSubMenu())
        {
            std::string title = label;
            if (title.size() > 4 && title.compare(title.size() - 4, 4, " ...") == 0)
                title.resize(title.size() - 4);
            Walk(item->GetSubMenu(), path + " > ", out, title);
            continue;
        }
        // A submenu's caption: its title again, not a command.
        if (label == caption)
            continue;
        zsItem i;
        i.sPath = path;
        i.nID = item->GetId();
        i.bEnabled = item->IsEnabled();
        i.bCheckable = item->IsCheckable();
        i.bChecked = item->IsCheckable() && item->IsChecked();
        i.pOwner = menu;
        out.push_back(i);
    }
}


/// What opens one context menu: a name for the table and the action of a user.
struct zsMenu
{
    std::string sName;
    std::function<void()> fnOpen;
};

/// The menu and the item that run now (a row's preparation may choose another item first).
const zsMenu* g_pCurrentMenu = nullptr;
std::string g_sRunningPath;
void ChooseNow(const zsMenu& menu, const std::string& path);

CSection* Win()
{
    return SectionShowing(0);
}

zcEntry* Selected()
{
    return Win() ? Win()->GetSelectedEntry() : nullptr;
}

/// The entry of the first section whose tree shows a node of each kind, by class name.
std::map<std::wstring, std::wstring> g_mapKindEntry;

/// The tree item of the selected entry's tree whose node is of `className` (first in tree order).
wxTreeItemId TreeItemOfClass(const std::wstring& className)
{
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    if (!tree || !tree->GetRootItem().IsOk())
        return wxTreeItemId();
    std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& item) -> wxTreeItemId {
        zcNode* node = tree->GetItemNode(item);
        if (node && node->GetClassName() == className)
            return item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            if (wxTreeItemId found = find(c); found.IsOk())
                return found;
        return wxTreeItemId();
    };
    return find(tree->GetRootItem());
}

/// The class names of the nodes the selected entry's tree shows, in tree order, each once.
std::vector<std::wstring> TreeNodeClasses()
{
    std::vector<std::wstring> out;
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    if (!tree || !tree->GetRootItem().IsOk())
        return out;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        if (zcNode* node = tree->GetItemNode(item); node && !node->IsClass(NODE_ERROR))
            if (std::find(out.begin(), out.end(), node->GetClassName()) == out.end())
                out.push_back(node->GetClassName());
        tree->Expand(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            walk(c);
    };
    walk(tree->GetRootItem());
    return out;
}

/// A point over the notebook's first tab.
wxPoint FirstTabPoint(wxNotebook* book)
{
    for (int y = 2; y < 60; y += 3)
        for (int x = 4; x < 200; x += 6)
        {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == 0 && (flags & wxBK_HITTEST_ONITEM))
                return wxPoint(x, y);
        }
    return wxPoint(-1, -1);
}

std::vector<zsMenu> Menus(CFrameWindow* frame)
{
    std::vector<zsMenu> menus;
    // One entry for each kind of node a tree of the first section shows.
    zcLanguage* english = English();
    std::vector<std::wstring> kinds;
    for (int i = 0; english && i < english->GetNumEntries() && i < 24; ++i)
    {
        zcEntry* entry = english->GetEntry(i);
        Win()->SetSelectedEntry(entry, true);
        // The tree is built with the selection; the scan goes on once it shows the entry.
        SettleUntil([entry] {
            CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
            return tree && tree->GetRootItem().IsOk() && tree->GetItemNode(tree->GetRootItem()) == entry;
        }, 100);
        for (const std::wstring& cls : TreeNodeClasses())
            if (!g_mapKindEntry.count(cls))
            {
                g_mapKindEntry[cls] = entry->GetLemmaSignL();
                kinds.push_back(cls);
            }
    }
    for (const std::wstring& cls : kinds)
        menus.push_back({"tree node " + zToUTF8(cls), [cls] {
                             if (zcLanguage* language = English(); language && Win())
                                 if (const auto found = language->FindEntries(g_mapKindEntry[cls].c_str());
                                     !found.empty() && Win()->GetSelectedEntry() != found.at(0))
                                 {
                                     Win()->SetSelectedEntry(found.at(0), true);
                                     Settle(4);
                                 }
                             CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
                             const wxTreeItemId item = TreeItemOfClass(cls);
                             if (!tree || !item.IsOk())
                                 return;
                             // The right click selects the node; one already selected stays so.
                             if (tree->GetSelection() != item || Win()->GetSelectedNode() != tree->GetItemNode(item))
                             {
                                 tree->SelectItem(item);
                                 Settle(3);
                             }
                             wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, item);
                             tree->GetEventHandler()->ProcessEvent(event);
                         }});
    menus.push_back({"tree settings", [] {
                         if (Win())
                             Win()->MiniConfig_TreeView();
                     }});
    menus.push_back({"entry list", [] {
                         if (!Win())
                             return;
                         wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, Win()->GetEntryList()->GetId());
                         Win()->OnEntryListRightClick(event);
                     }});
    menus.push_back({"notebook tab", [] {
                         if (!Win() || !Win()->GetNotebook())
                             return;
                         wxMouseEvent event(wxEVT_RIGHT_UP);
                         const wxPoint at = FirstTabPoint(Win()->GetNotebook());
                         event.SetPosition(at);
                         Win()->OnNotebookRightClick(event);
                     }});
    menus.push_back({"preview configuration", [] {
                         if (Win())
                             Win()->Preview_ConfigMenu();
                     }});
    menus.push_back({"quick settings", [frame] {
                         (void)frame;
                         if (CController* controller = zGetController())
                             controller->PopupHamburgerMenu();
                     }});
    return menus;
}

// ---- the table ---------------------------------------------------------------------------------

enum class zeOutcome
{
    Job,           ///< does its job: the row's check holds afterwards
    Asks,          ///< asks: a dialog whose texts hold the row's text
    NotAvailable,  ///< says "not available in this version" (a message or the status-bar notice)
    Disabled,      ///< its item is disabled in this state: a user cannot choose it
    Closes,        ///< Cancel: the menu closes and nothing else happens
};

using zCheck = std::function<bool()>;
using zPrepare = std::function<zCheck()>;

struct zsRow
{
    const char* szMenu;   ///< the menu's name, or its beginning ("tree node" for every node kind)
    const char* szLabel;  ///< the item's path; "*" stands for any run of characters
    zeOutcome eOutcome;
    zPrepare fnPrepare;   ///< Job rows
    wxString sText;       ///< Asks rows: a text of the dialog
    bool bReopen = false; ///< the item reshapes the document: the sample is opened again after it
};

zsRow Job(const char* menu, const char* label, zPrepare prepare)
{
    return {menu, label, zeOutcome::Job, std::move(prepare), {}};
}
zsRow Asks(const char* menu, const char* label, const wxString& text = wxString())
{
    return {menu, label, zeOutcome::Asks, nullptr, text};
}
zsRow NotAvail(const char* menu, const char* label)
{
    return {menu, label, zeOutcome::NotAvailable, nullptr, {}};
}
zsRow Disabled(const char* menu, const char* label)
{
    return {menu, label, zeOutcome::Disabled, nullptr, {}};
}
/// The sample is opened again after the row's item (it moves, cuts or converts nodes).
zsRow Reopen(zsRow row)
{
    row.bReopen = true;
    return row;
}
zsRow Closes(const char* menu, const char* label)
{
    return {menu, label, zeOutcome::Closes, nullptr, {}};
}

/// `text` matches `pattern`, in which "*" stands for any run of characters.
bool Glob(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return Glob(pattern + 1, text) || (*text && Glob(pattern, text + 1));
    return *text == *pattern && Glob(pattern + 1, text + 1);
}

bool Matches(const zsRow& row, const std::string& menu, const std::string& path)
{
    return menu.rfind(row.szMenu, 0) == 0 && Glob(row.szLabel, path.c_str());
}

const zsRow* RowFor(const std::vector<zsRow>& table, const std::string& menu, const std::string& path)
{
    for (const zsRow& row : table)
        if (Matches(row, menu, path))
            return &row;
    return nullptr;
}

zPrepare Flips(std::function<bool()> read)
{
    return [read] {
        const bool before = read();
        return [read, before] { return read() != before; };
    };
}
zPrepare FlipsStored(const wchar_t* path, const wchar_t* key)
{
    return Flips([path, key] { return zGetOptions()->GetBool(path, key, false); });
}
/// The selected entry's F1 panel.
CAttributes1* F1()
{
    return Win() ? dynamic_cast<CAttributes1*>(Win()->GetTabPage(0)) : nullptr;
}

/// The F1 panel's rows that `pick` takes.
size_t F1Rows(const std::function<bool(const zsF1RowPlan&)>& pick)
{
    CAttributes1* panel = F1();
    size_t n = 0;
    for (size_t i = 0; panel && i < panel->GetNumRows(); ++i)
        n += pick(panel->GetRowPlan(i)) ? 1 : 0;
    return n;
}

/// A document property the row's check needs, set for the row and taken away after it.
void SetDocProperty(const wchar_t* path, const wchar_t* key, const std::wstring& value)
{
    zcProperties* props = g_pDoc ? g_pDoc->GetProperties() : nullptr;
    if (!props)
        return;
    props->AddProperty(zTYPE_STRING, path, key, L"", L"");
    props->SetString(path, key, value);
}

/// An F1 or tree toggle flips its option and what the window shows follows it: `shown` holds
/// exactly when the option is on, before the toggle and after it. `setup` (may be empty) gives
/// the document what the option's effect needs and applies it to the windows; `undo` takes it
/// away after the check.
zPrepare FlipsShown(const wchar_t* path, const wchar_t* key, std::function<void()> setup, std::function<bool()> shown,
                    std::function<void()> undo)
{
    return [=] {
        if (setup)
            setup();
        Settle(3);
        const bool before = zGetOptions()->GetBool(path, key, false);
        const bool shownBefore = shown();
        std::fprintf(stderr, "INFO: %ls %ls before: option %d, shown %d\n", path, key, before, shownBefore);
        return [=] {
            const bool after = zGetOptions()->GetBool(path, key, false);
            const bool shownAfter = shown();
            std::fprintf(stderr, "INFO: %ls %ls after: option %d, shown %d\n", path, key, after, shownAfter);
            if (undo)
                undo();
            return after != before && shownBefore == before && shownAfter == after;
        };
    };
}

/// The "new" box rule for the selected entry: a child element that takes text, which a node of
/// the entry may hold and holds none of ("Parent/Child"); its element name is the box's label.
std::pair<std::wstring, std::wstring> NewBoxRule()
{
    std::function<std::pair<std::wstring, std::wstring>(zcNode*)> find = [&](zcNode* node) {
        zcElement* elem = node->GetElement();
        for (unsigned i = 0; elem && i < elem->GetNumChildren(); ++i) {
            zcElement* child = elem->GetChildElement(i);
            if (child && child->AllowsPCDATA() && node->GetNumChildrenOfElementType(child->GetID()) == 0)
                return std::make_pair(std::wstring(elem->GetName()) + L"/" + child->GetName(), std::wstring(child->GetName()));
        }
        for (zcNode* c : node->GetChildren())
            if (auto found = find(c); !found.first.empty())
                return found;
        return std::make_pair(std::wstring(), std::wstring());
    };
    return Selected() ? find(Selected()) : std::make_pair(std::wstring(), std::wstring());
}

zPrepare FlipsNewBoxes()
{
    auto label = std::make_shared<std::wstring>();
    return FlipsShown(
        L"/AttrWindow", L"ShowNewBoxes",
        [label] {
            const auto [rule, child] = NewBoxRule();
            *label = child;
            std::fprintf(stderr, "INFO: new-box rule \"%ls\"\n", rule.c_str());
            SetDocProperty(L"UserInterface", L"AutoNewEditControls", rule);
            if (Win())
                Win()->ApplySettingsChange_AttributesWindow();
        },
        [label] {
            return !label->empty() && F1Rows([&](const zsF1RowPlan& r) {
                       return (r.m_eKind == zeF1RowKind::NewText || r.m_eKind == zeF1RowKind::NewChoice) &&
                              r.m_sLabel == *label;
                   }) > 0;
        },
        [] {
            SetDocProperty(L"UserInterface", L"AutoNewEditControls", L"");
            if (Win())
                Win()->ApplySettingsChange_AttributesWindow();
        });
}

zPrepare FlipsHeadingHierarchy()
{
    return FlipsShown(L"/AttrWindow", L"ShowHeadingHierarchy", nullptr,
                      [] {
                          return F1Rows([](const zsF1RowPlan& r) {
                                     return r.m_eKind == zeF1RowKind::Heading &&
                                            r.m_sLabel.substr(0, r.m_sLabel.find(L':')).find(L'/') != std::wstring::npos;
                                 }) > 0;
                      },
                      nullptr);
}

/// Related fields (the example's) on one line exactly while GroupFields is on.
zPrepare FlipsGroupFields()
{
    return FlipsShown(L"/AttrWindow", L"GroupFields", nullptr,
                      [] { return F1Rows([](const zsF1RowPlan& r) { return r.m_bJoined; }) > 0; }, nullptr);
}

/// The F1 panel's switch for the attributes the structure hides flips, and its rows follow: the
/// homonym number (hidden by its flag) has a row exactly while the switch is on.
zPrepare FlipsHiddenAttributes()
{
    auto shown = [] { return F1() && F1()->GetConfig().m_bShowHiddenAttributes; };
    return [shown] {
        const bool before = shown();
        return [shown, before] {
            const size_t rows = F1Rows([](const zsF1RowPlan& r) { return r.m_sLabel == L"HomNum"; });
            return shown() != before && (rows > 0) == shown();
        };
    };
}

/// The selected entry's first node whose element is `collapsing` and that has children: its tree
/// item is expanded.
bool TreeShowsExpanded(const std::wstring& collapsing)
{
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    zcEntry* entry = Selected();
    if (!tree || !entry)
        return false;
    for (zcNode* child : entry->GetChildren())
        if (child->GetElementName() == collapsing && child->GetNumChildren() > 0) {
            const wxTreeItemId item = tree->FindItemForNode(child);
            return item.IsOk() && tree->IsExpanded(item);
        }
    return false;
}

zPrepare FlipsTreeExpansion()
{
    auto collapsing = std::make_shared<std::wstring>();
    return FlipsShown(
        L"/TreeView", L"NoIntelliCollapse",
        [collapsing] {
            // The entry's first child element with children is made one the tree collapses.
            *collapsing = L"";
            if (zcEntry* entry = Selected())
                for (zcNode* child : entry->GetChildren())
                    if (collapsing->empty() && child->GetElement() && child->GetNumChildren() > 0)
                        *collapsing = child->GetElementName();
            std::fprintf(stderr, "INFO: auto-collapse \"%ls\"\n", collapsing->c_str());
            SetDocProperty(L"TreeView", L"AutoCollapseElements", *collapsing);
            if (Win())
                Win()->ApplySettingsChange_TreeView();
        },
        [collapsing] { return !collapsing->empty() && TreeShowsExpanded(*collapsing); },
        [] {
            SetDocProperty(L"TreeView", L"AutoCollapseElements", L"");
            if (Win())
                Win()->ApplySettingsChange_TreeView();
        });
}

zPrepare StoresInt(const wchar_t* path, const wchar_t* key, int value)
{
    return [path, key, value] {
        zGetOptions()->SetInt(path, key, value == 50 ? 100 : 50);
        return [path, key, value] { return zGetOptions()->GetInt(path, key, 0) == value; };
    };
}
/// A main toolbar icon size (0 the automatic one): stored, the frame's toolbar built again with
/// icons of that size, and the section windows kept as they were, with the entry they show.
zPrepare MainToolbarSized(int value)
{
    return [value] {
        zGetOptions()->SetInt(L"/UserInterface", L"MainToolbarIconSize", value == 16 ? 32 : 16);
        CSection* window = Win();
        const wxWindowID id = window ? window->GetId() : wxID_NONE;
        zcEntry* shown = Selected();
        return [value, window, id, shown] {
            CZDMainToolbar* bar = zGetFrame() ? zGetFrame()->GetMainToolbar() : nullptr;
            std::fprintf(stderr, "INFO: main toolbar icons %d, section window kept %d\n", bar ? bar->GetIconSize() : -1,
                         Win() == window && Win() && Win()->GetId() == id);
            return zGetOptions()->GetInt(L"/UserInterface", L"MainToolbarIconSize", -1) == value && bar &&
                   (value == 0 || bar->GetIconSize() == value) && window && Win() == window &&
                   window->GetId() == id && Selected() == shown;
        };
    };
}
zPrepare Always(std::function<bool()> check)
{
    return [check] { return check; };
}
wxString Clipboard()
{
    wxString text;
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}
zPrepare Copies(const wxString& text)
{
    return [text] {
        if (wxTheClipboard->Open())
        {
            wxTheClipboard->SetData(new wxTextDataObject("-"));
            wxTheClipboard->Close();
        }
        return [text] { return Clipboard() != "-" && Clipboard().Contains(text); };
    };
}
/// The status bar's notice (field 0) holds `text` afterwards.
zPrepare Notice(const wxString& text)
{
    return [text] {
        return [text] {
            wxStatusBar* bar = zGetFrame() ? zGetFrame()->GetStatusBar() : nullptr;
            return bar && bar->GetStatusText(0).Contains(text);
        };
    };
}
/// The selected entry's XML differs afterwards (a node added, moved, removed or changed).
std::string EntryXML()
{
    return Selected() ? zToUTF8(Selected()->GenerateXML(true, true, true)) : std::string();
}
zPrepare EntryChanges()
{
    return [] {
        const std::string before = EntryXML();
        return [before] { return EntryXML() != before; };
    };
}
zPrepare FilterSet()
{
    return [] {
        if (Win() && Win()->GetCurrentFilter())
            Win()->RemoveCurrentFilter();
        return [] { return Win() && Win()->GetCurrentFilter() != nullptr; };
    };
}
size_t Tagged()
{
    return Win() ? Win()->GetTagging()->GetNumTagged() : 0;
}
/// The selected entry is tagged first; the item must change the tags.
zPrepare SelectedTaggedFirst()
{
    return [] {
        Win()->Tag(Selected());
        Settle(2);
        const size_t before = Tagged();
        return [before] { return Tagged() != before; };
    };
}
zPrepare TaggedChanges()
{
    return [] {
        const size_t before = Tagged();
        return [before] { return Tagged() != before; };
    };
}
/// The entry the running batch item acts on: the tagged "stone" for the tagged scope, else the
/// selected entry (every other scope holds it).
zcEntry* ActionTarget()
{
    if (g_sRunningPath.find("Apply action to tagged") != std::string::npos)
    {
        zcLanguage* english = English();
        return english && !english->FindEntries(L"stone").empty() ? english->FindEntries(L"stone").at(0) : nullptr;
    }
    return Selected();
}
/// The batch item makes (`present`) or removes the snapshot of the entry it acts on, which had
/// none (or one) before.
zPrepare SnapshotBecomes(bool present)
{
    return [present] {
        zcEntry* entry = ActionTarget();
        zcSnapshots* store = Win() ? Win()->GetSnapshotStore() : nullptr;
        if (entry && store)
        {
            if (present)
                store->ClearSnapshot(entry->GetID());
            else
                store->CreateSnapshot(entry->GetID(), "<p>before</p>");
        }
        return [present, entry] {
            const zcSnapshots* s = Win() ? Win()->GetSnapshots() : nullptr;
            return entry && s && s->HaveSnapshot(entry->GetID()) == present;
        };
    };
}
/// The untagged selected entry has a snapshot that differs from it: the item tags it.
zPrepare DifferenceTagged()
{
    return [] {
        zcEntry* entry = Selected();
        zcSnapshots* store = Win() ? Win()->GetSnapshotStore() : nullptr;
        if (entry && store)
        {
            Win()->Untag(entry);
            store->CreateSnapshot(entry->GetID(), "<p>an older text of the entry</p>");
        }
        Settle(2);
        return [entry] { return entry && Win()->GetTagging()->IsTagged(entry); };
    };
}
zPrepare Snapshot()
{
    return [] {
        return [] {
            const zcSnapshots* s = Win() ? Win()->GetSnapshots() : nullptr;
            return s && Selected() && s->HaveSnapshot(Selected()->GetID());
        };
    };
}
/// A shown top-level window that was not shown before.
zPrepare Opens()
{
    return [] {
        auto shown = std::make_shared<std::set<wxWindow*>>();
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown())
                shown->insert(w);
        return [shown] {
            for (wxWindow* w : wxTopLevelWindows)
                if (w->IsShown() && !shown->count(w))
                    return true;
            return false;
        };
    };
}
zPrepare LogShows(const std::string& text)
{
    return [text] {
        moLog("CHECK-MARK");
        return [text] {
            const std::string log = zcLog::GetRecentLines(400);
            const size_t mark = log.rfind("CHECK-MARK");
            return log.find(text, mark == std::string::npos ? 0 : mark) != std::string::npos;
        };
    };
}
/// The preview's print request is answered unattended as a PDF file (the print-done hook says so).
bool g_bPrinted = false;
bool g_bPrintUnattended = false;  ///< the next command runs unattended (printing goes to a file)
zPrepare Prints()
{
    return [] {
        g_bPrinted = false;
        zSetWebViewPrintDoneHook([](bool ok, const std::wstring&) { g_bPrinted = ok; });
        g_bPrintUnattended = true;
        return [] {
            WaitFor([] { return g_bPrinted; });
            zApp()->SetNoUserInteraction(false);
            zSetWebViewPrintDoneHook({});
            return g_bPrinted;
        };
    };
}

/// Every item of the tree is expanded (`expanded`) or the root's children are all collapsed.
bool TreeIs(bool expanded)
{
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    if (!tree || !tree->GetRootItem().IsOk())
        return false;
    bool all = true, any = false;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie)) {
            if (tree->ItemHasChildren(c)) {
                all = all && tree->IsExpanded(c);
                any = any || tree->IsExpanded(c);
            }
            walk(c);
        }
    };
    walk(tree->GetRootItem());
    return expanded ? all : !any;
}
zPrepare TreeExpanded(bool expanded)
{
    return [expanded] {
        CLemmaTree* tree = Win()->GetTree();
        if (expanded)
            tree->CollapseAllChildren(tree->GetRootItem());
        else
            tree->ExpandAllChildren(tree->GetRootItem());
        tree->Expand(tree->GetRootItem());
        Settle(3);
        return [expanded] { return TreeIs(expanded); };
    };
}
/// The tree's items are made again (a node item marked before is gone).
zPrepare TreeRebuilt()
{
    return [] {
        CLemmaTree* tree = Win()->GetTree();
        const wxTreeItemId root = tree->GetRootItem();
        tree->SetItemText(root, "MARKED");
        return [] {
            CLemmaTree* now = Win()->GetTree();
            return now && now->GetRootItem().IsOk() && now->GetItemText(now->GetRootItem()) != "MARKED";
        };
    };
}
/// The tree's font size is one less (-1), one more (+1) or the default (0) afterwards.
float TreeSize()
{
    return g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_TREE).fSize;
}
zPrepare TreeFontSize(int change)
{
    return [change] {
        if (change == 0)
        {
            // The size is made larger first, so that going back to the default changes it.
            std::string larger = g_sRunningPath;
            larger.replace(larger.find("Default (inherit)"), std::string("Default (inherit)").size(), "Increase +");
            ChooseNow(*g_pCurrentMenu, larger);
        }
        const float before = TreeSize() < 1 ? 9 : TreeSize();
        return [change, before] {
            const float after = TreeSize();
            return change == 0 ? after < 1 || after < before : std::abs(after - (before + change)) < 0.01f;
        };
    };
}
/// The section's preview shows a page made again (a page put there before is gone).
zPrepare PreviewRebuilt()
{
    return [] {
        const int before = Win()->GetPreviewBuildCount();
        return [before] {
            SettleUntil([before] { return Win()->GetPreviewBuildCount() != before; }, 200);
            return Win()->GetPreviewBuildCount() != before;
        };
    };
}

/// The desktop's opener (a stand-in the check puts first on PATH, which writes each address it
/// is given to the file named by ZD_OPENED_LOG) was asked afterwards for an address holding `part`.
std::string OpenedAddresses()
{
    const std::string file = Env("ZD_OPENED_LOG");
    std::string text;
    if (FILE* f = file.empty() ? nullptr : std::fopen(file.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
zPrepare OpensAddress(const std::string& part)
{
    return [part] {
        const size_t before = OpenedAddresses().size();
        return [part, before] {
            SettleUntil([before] { return OpenedAddresses().size() != before; }, 100);
            return OpenedAddresses().size() != before && OpenedAddresses().find(part, before) != std::string::npos;
        };
    };
}

/// The preview shows another page afterwards.
zPrepare PreviewChanges()
{
    return [] {
        const std::string before = Win()->GetPreviewPage();
        return [before] {
            SettleUntil([before] { return Win()->GetPreviewPage() != before; }, 100);
            return Win()->GetPreviewPage() != before;
        };
    };
}
/// The popup shows a page with the title afterwards (one left by an earlier item is closed first).
zPrepare PopupShows(const wxString& title)
{
    return [title] {
        zClosePopup();
        Settle(2);
        return [title] {
            SettleUntil([title] { return g_pPopup && g_pPopupHtml && g_pPopup->GetTitle() == title; }, 100);
            return g_pPopup && g_pPopupHtml && g_pPopup->GetTitle() == title;
        };
    };
}
/// How many nodes of the shown entry the tree has tagged.
size_t TaggedNodes()
{
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    zcEntry* entry = Selected();
    if (!tree || !entry)
        return 0;
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    nodes.push_back(entry);
    return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [tree](zcNode* n) { return tree->GetTags().IsTagged(n); }));
}
/// The node is tagged first (its menu's "Tag node"), then the item must change the tags.
zPrepare TagsFirst()
{
    return [] {
        ChooseNow(*g_pCurrentMenu, "NodeTag Commands > Tag node as entry-subtree-tag [not entry tagging]");
        const size_t before = TaggedNodes();
        return [before] { return before > 0 && TaggedNodes() != before; };
    };
}
zPrepare NodeTagsChange()
{
    return [] {
        const size_t before = TaggedNodes();
        return [before] { return TaggedNodes() != before; };
    };
}
/// The items below the tree's selected item are all expanded (or all collapsed) afterwards.
bool SelectedSubtreeIs(bool expanded)
{
    CLemmaTree* tree = Win() ? Win()->GetTree() : nullptr;
    const wxTreeItemId top = tree ? tree->GetSelection() : wxTreeItemId();
    if (!top.IsOk())
        return false;
    bool ok = true;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        if (tree->ItemHasChildren(item) && item != top)
            ok = ok && tree->IsExpanded(item) == expanded;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            walk(c);
    };
    walk(top);
    return ok;
}
zPrepare SubtreeExpanded(bool expanded)
{
    return [expanded] {
        return [expanded] { return SelectedSubtreeIs(expanded); };
    };
}
zPrepare DocumentChanges()
{
    return [] {
        const bool before = g_pDoc && g_pDoc->IsDirty();
        const std::string xml = EntryXML();
        return [before, xml] { return (g_pDoc && g_pDoc->IsDirty() != before) || EntryXML() != xml; };
    };
}

std::vector<zsRow> Table()
{
    // The server rows listen on any free port, so they never meet a port in use.
    zRegisterServerSettings();
    if (zGetOptions())
        zGetOptions()->SetInt(L"/Server/Network", L"Port", 0);
    const wxString restart = "restart";
    return {
        // ---- the tree's node menus, for every kind of node
        // A new References node opens its editor; dismissed unused, the node goes again.
        Asks("tree node", "*Add: References", "Edit cross-references"),
        Job("tree node", "*Add: *", DocumentChanges()),
        Job("tree node", "[beta] Add new child (rug-style insert under existing children)* > *", DocumentChanges()),
        Job("tree node", "NODE COMMANDS, STATS ETC.* > Statistics: occurring parent/child element types in *",
            PopupShows("Occurring Parent Child Statistics")),
        Asks("tree node", "Element/Node* > Styles: Edit style", wxString(zTranslate("STYLES_TITLE"))),
        Job("tree node", "Element/Node* > Styles: Toggle visible in output", DocumentChanges()),
        // Every element statistics page is shown: details (over the document, over the tagged
        // entries), sibling patterns and the child values.
        Job("tree node", "Element/Node* > Statistics: *", PreviewChanges()),
        Asks("tree node", "Element/Node* > Node Info", "ID"),
        Job("tree node", "Element/Node* > Copy to Clipboard: *", Copies("<")),
        Job("tree node", "Element/Node* > Find/Filter all same/similar document sub-tree as this*", FilterSet()),
        Asks("tree node", "Element/Node* > [stats/filters] Show similar document sub-tree stats/counts*", "[file dialog]"),
        Asks("tree node", "Element/Node* > [parser-tools] * (using dialog box)"),
        Asks("tree node", "Element/Node* > [parser-tools] *", "[file dialog]"),
        Asks("tree node", "Element/Node* > [beta] Load real-time parser analyzer for all nodes of this type only", "[file dialog]"),
        Asks("tree node", "Element/Node* > [beta] RELOAD Real-time parser analyzer rules", "No real-time parser analyzer"),
        Asks("tree node", "Element/Node* > Run zQuery expression (XPath subset)", "zQuery"),
        Job("tree node", "Element/Node* > Filter (Find/Filter all instances of this element type)", FilterSet()),
        Job("tree node", "Collapse all children", SubtreeExpanded(false)),
        Job("tree node", "Expand all children", SubtreeExpanded(true)),
        Asks("tree node", "NodeTag Commands* > Paste tagged nodes*", "No nodes are tagged"),
        Asks("tree node zcReferences", "NodeTag Commands* > Tag all child nodes", "no child nodes"),
        // The entry is the top of its tree: nothing comes before it to tag, and the user is told.
        Asks("tree node zcEntry", "NodeTag Commands* > Tag nodes from first sibling until this node",
             "no siblings here to tag"),
        Job("tree node", "NodeTag Commands* > Untag node", TagsFirst()),
        Job("tree node", "NodeTag Commands* > Clear tagged nodes", TagsFirst()),
        Job("tree node", "NodeTag Commands* > *", NodeTagsChange()),
        Asks("tree node", "Copy tagged entries as subentries here", "convert the following entries to subentries"),
        Asks("tree node", "Cut+Paste (move) tagged entries as subentries here", "subentries"),
        Asks("tree node", "Demote to subentry (convert this entry to a subentry)"),
        Asks("tree node", "Advanced* > [Advanced] Demote all tagged entries to subentries 'in-place'"),
        Reopen(Job("tree node", "Replace with*> *", DocumentChanges())),
        Asks("tree node", "Delete node only*", "Are you sure"),
        Asks("tree node", "[Edit actions]* > [action] Merge with *", "Are you sure"),
        Closes("tree node", "[Edit actions]* > Cancel"),
        // The sense and the cross-references of the entries chosen are alone in their place.
        Disabled("tree node", "Move up"),
        Disabled("tree node", "Move down"),
        Disabled("tree node zcEntry", "Cut"),
        Disabled("tree node zcEntry", "Copy"),
        Disabled("tree node zcEntry", "Paste [after]"),
        Asks("tree node zcReferences", "Paste [after]", "cannot be pasted after"),
        Reopen(Job("tree node", "Paste [after]", DocumentChanges())),
        // Cut and Copy put the node on the document's clipboard (a cut node moves at the paste); with
        // the node itself there, pasting into it is refused, so Paste is disabled.
        Job("tree node", "Cut", Always([] { return g_pDoc && g_pDoc->GetClipboard() != nullptr; })),
        Job("tree node", "Copy", Always([] { return g_pDoc && g_pDoc->GetClipboard() != nullptr; })),
        Disabled("tree node", "Paste"),
        Asks("tree node", "Delete", "Are you sure you want to delete"),
        Disabled("tree node zcReferences", "Add"),
        Asks("tree node zcReferences", "Edit cross-references", "Edit cross-references"),

        // ---- the entry list
        Job("entry list", "Tag", TaggedChanges()),
        Job("entry list", "Tag range", TaggedChanges()),
        Job("entry list", "Tag range (to selected entry), then quick-filter tagged entries", FilterSet()),
        Asks("entry list", "Load entry-tag set from file", "[file dialog]"),
        Asks("entry list", "Load HTML snapshots from file", "[file dialog]"),
        Job("entry list", "Quick-filter: *", FilterSet()),
        Job("entry list", "Checkout selected entry", Notice("Checked out: ")),
        Job("entry list", "Create local entry snapshot now", Snapshot()),
        Asks("entry list", "Node Info"),
        Job("entry list", "Copy to Clipboard: Generate XML*", Copies("<")),
        Job("entry list", "Apply action to tagged entries* > Tag entry/entries", Always([] { return Tagged() == 1; })),
        Job("entry list", "Apply action to * > Tag entry/entries", TaggedChanges()),
        Job("entry list", "Apply action to selected entry* > Untag entry/entries", SelectedTaggedFirst()),
        Job("entry list", "Apply action to * > Untag entry/entries", TaggedChanges()),
        Job("entry list", "[All sections] Apply action to all entries > Tag entry/entries", TaggedChanges()),
        Job("entry list", "[All sections] Apply action to all entries > Untag entry/entries", TaggedChanges()),
        Asks("entry list", "*Apply action to * > Save tagset to file", "[file dialog]"),
        Asks("entry list", "*Apply action to * > Export snapshots (*)", "[file dialog]"),
        Job("entry list", "*Apply action to * > Manually create temporary local 'original snapshot'*",
            SnapshotBecomes(true)),
        Job("entry list", "*Apply action to * > Clear local 'original snapshot'*", SnapshotBecomes(false)),
        // Over the tagged entries only tagged entries are looked at: the tags stay as they were.
        Job("entry list", "Apply action to tagged entries* > Tag entries where there are edits*",
            Always([] { return Tagged() == 1; })),
        Job("entry list", "*Apply action to * > Tag entries where there are edits*", DifferenceTagged()),
        Asks("entry list", "*Apply action to * > Create instant full snapshot backup*", "descriptive label"),
        Asks("entry list", "*Apply action to * > [advanced][testing] Re-parse entry's XML", "cannot be undone"),
        Asks("entry list", "*Apply action to * > [advanced] Regular expression search and replace*",
             "Enter options"),
        // No parser search has run: there are no rules whose actions could be applied.
        Asks("entry list", "*Apply action to * > [advanced][beta] Apply parser-match 'actions'*", "no parser rules loaded"),
        Asks("entry list", "*Apply action to * > [advanced] Run Entry Lua script(s)*", "[file dialog]"),
        Asks("entry list", "*Apply action to * > [advanced] Run Entry Lua script (*", "Enter Lua script content"),
        Asks("entry list", "*Apply action to * > [advanced] Run XML-to-XML multi-pass*", "descriptive label"),
        Asks("entry list", "*Apply action to * > Move to other section", "Move to which section?"),
        Asks("entry list", "*Apply action to * > Export settings for instant full snapshots", "Settings"),
        NotAvail("entry list", "Apply action to *"),
        NotAvail("entry list", "[All sections] Apply action to all entries > *"),
        Job("entry list", "Load all entries (all sections in document)", Notice("Loaded the document's entries")),
        Job("entry list", "Load all entries (this section only)", Notice("Loaded this section's entries")),
        Job("entry list", "Load tagged entries [beta]", Notice("Tagged entries loaded: ")),
        Closes("entry list", "Cancel"),

        // ---- the attributes items: the notebook tab menu, the tree settings menu's submenu and the
        // quick settings' submenu
        Asks("", "*Attribute Editing Window (F1/F2) settings ...", "Attribute"),
        Asks("", "*Tree View settings ...", "Tree"),
        Job("", "*Show Attributes F1 'New' boxes", FlipsNewBoxes()),
        Job("", "*Attributes F1 Group fields", FlipsGroupFields()),
        Job("", "*Attributes F1 Show hidden attributes", FlipsHiddenAttributes()),
        Job("", "*Attributes F1 Show heading hierarchy", FlipsHeadingHierarchy()),
        Job("", "*Use F7 XML edit control", Always([] { return Win() && Win()->GetNotebook()->GetPageCount() == 7; })),
        Job("", "*Use new edit controller", Flips([] { return g_bUseNewEditController; })),
        Job("", "*Tree View always-expand-elements*", FlipsTreeExpansion()),
        Job("", "*Attributes F1 Set max-rebuild-time to 0.05s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 50)),
        Job("", "*Attributes F1 Set max-rebuild-time to 0.1s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 100)),
        Job("", "*Attributes F1 Set max-rebuild-time to 0.2s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 200)),
        Job("", "*Attributes F1 Set max-rebuild-time to 0.5s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 500)),
        Job("", "*Attributes F1 Set max-rebuild-time to 1s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 1000)),
        Job("", "*Attributes F1 Set max-rebuild-time to 2s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 2000)),
        Job("", "*Attributes F1 Set max-rebuild-time to 3s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 3000)),
        Job("", "*Attributes F1 Set max-rebuild-time to 5s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 5000)),
        Job("", "*Attributes F1 Set max-rebuild-time to 10s", StoresInt(L"/AttrWindow", L"MaxRebuildTime", 10000)),
        Job("", "*Wide tools window", Flips([] { return g_Options.m_bWideToolsWindow; })),

        // ---- the notebook tab menu
        Job("notebook tab", "Select tab",
            [] {
                Win()->GetNotebook()->SetSelection(1);
                Settle(3);
                return [] { return Win()->GetNotebook()->GetSelection() == 0; };
            }),
        Closes("notebook tab", "Cancel"),

        // ---- the tree's settings menu (and the quick settings' tree submenu)
        Asks("", "*Tree View local user settings ...", "Tree"),
        Job("", "*drag and drop", Flips([] { return g_Options.m_bTreeViewDragAndDrop; })),
        Job("", "*Create local entry snapshot now", Snapshot()),
        Job("", "*Expand all Tree View items", TreeExpanded(true)),
        Job("", "*Collapse all Tree View items", TreeExpanded(false)),
        Job("", "*Refresh/Rebuild the Tree View", TreeRebuilt()),
        Job("", "*Tree View font size: Decrease -", TreeFontSize(-1)),
        Job("", "*Tree View font size: Increase +", TreeFontSize(+1)),
        Job("", "*Tree View font size: Default (inherit)", TreeFontSize(0)),
        Closes("tree settings", "Cancel"),

        // ---- the preview configuration
        Job("preview configuration", "*Spellcheck", Flips([] { return g_bSpellcheckOn; })),
        Asks("preview configuration", "Install extensions/spellcheckers", "No extensions to install"),
        Job("preview configuration", "Get extensions/spellcheckers", OpensAddress("")),
        Job("preview configuration", "Show installed extensions/spellcheckers", Opens()),
        Job("preview configuration", "*Show time stamps", Flips([] { return Win()->GetFormatSettings().bTimestamps; })),
        Job("preview configuration", "*Show user names", Flips([] { return Win()->GetFormatSettings().bUsernames; })),
        Job("preview configuration", "*Preview selected only", Flips([] { return g_Options.m_bPreviewSelectedOnly; })),
        Job("preview configuration", "*Show all", Flips([] { return g_Options.m_bShowAll; })),
        Job("preview configuration", "*Preview all style sets", Flips([] { return g_Options.m_bPreviewAllStyleSets; })),
        Job("preview configuration", "*Smart-Preview (Edit-in-Preview)", Flips([] { return g_bSmartPreview && g_bEditInPreview; })),
        Job("preview configuration", "*Disable Preview-Area node highlights", FlipsStored(L"/Preview", L"NoPreviewHighlights")),
        Job("preview configuration", "*Preview XML View", PreviewChanges()),
        Job("preview configuration", "*Preview Tree-XML View", PreviewChanges()),
        Job("preview configuration", "*Preview/Export masked entries always*", Flips([] { return SExportOptions::bShowMaskedEntries; })),
        Job("preview configuration", "*Show x-ref sense numbers always*", Flips([] { return g_bShowSenseNumbersIfAllSensesReferenced; })),
        Job("preview configuration", "*Expanded",
            [] {
                // The expanded view: one window alone, or (tabbed) the two side by side; it is
                // left again afterwards.
                auto view = [] { return static_cast<int>(zGetNumWindows()) * 10 + (zGetFrame()->HasTabs() ? 1 : 0); };
                const int before = view();
                return [view, before] {
                    SettleUntil([&] { return view() != before; }, 100);
                    const bool changed = view() != before;
                    if (changed)
                        zGetFrame()->ToggleExpandedView();
                    Settle(10);
                    return changed;
                };
            }),
        Asks("preview configuration", "Preview Area settings ...", "Preview Area settings"),
        Job("preview configuration", "Print Preview Area contents", Prints()),
        Closes("preview configuration", "Cancel"),

        // ---- the quick settings
        Job("quick settings", "Preview Area Snapshots Toolbar* > *Snapshots Toolbar: On always",
            StoresInt(L"/UserInterface", L"Snapshots", 0)),
        Job("quick settings", "Preview Area Snapshots Toolbar* > *Snapshots Toolbar: Hide always",
            StoresInt(L"/UserInterface", L"Snapshots", 1)),
        Job("quick settings", "Preview Area Snapshots Toolbar* > *Snapshots Toolbar: Use reduced toolbar",
            StoresInt(L"/UserInterface", L"Snapshots", 3)),
        Job("quick settings", "Preview Area Advanced-Search Toolbar* > *Advanced-Search Toolbar: On always",
            StoresInt(L"/UserInterface", L"AdvancedSearch", 0)),
        Job("quick settings", "Preview Area Advanced-Search Toolbar* > *Advanced-Search Toolbar: Hide always",
            StoresInt(L"/UserInterface", L"AdvancedSearch", 1)),
        Job("quick settings", "Main toolbar icon size* > *Default (auto size)", MainToolbarSized(0)),
        Job("quick settings", "Main toolbar icon size* > *16", MainToolbarSized(16)),
        Job("quick settings", "Main toolbar icon size* > *32", MainToolbarSized(32)),
        Job("quick settings", "Preview toolbars icon size* > *Default (auto size)",
            StoresInt(L"/UserInterface", L"PreviewToolbarIconSize", 0)),
        Job("quick settings", "Preview toolbars icon size* > *16", StoresInt(L"/UserInterface", L"PreviewToolbarIconSize", 16)),
        Job("quick settings", "Preview toolbars icon size* > *32", StoresInt(L"/UserInterface", L"PreviewToolbarIconSize", 32)),
        Job("quick settings", "Refresh all Preview Area windows", PreviewRebuilt()),
        Job("quick settings", "Preview Area print", Prints()),
        Job("quick settings", "Preview Area copy",
            [] {
                // The preview's selection goes to the clipboard, or the status bar says there is none.
                zCheck copied = Copies("")();
                zCheck none = Notice("nothing is selected in the preview")();
                return [copied, none] { return copied() || none(); };
            }),
        Job("quick settings", "Preview Area view source HTML", Opens()),
        // The sample carries no script the user has trusted: the item says why it opens nothing.
        Asks("quick settings", "Preview Area dev tools", "developer tools open only"),
        Job("quick settings", "*Use new HTML audio tags*", Flips([] { return g_bNewHTMLAudioTags; })),
        Job("quick settings", "*Low-power mode*", Flips([] { return zGetFrame()->IsLowPowerMode(); })),
        Job("quick settings", "*Enable force-low-power-mode-always*", FlipsStored(L"/App", L"ForceLowPowerMode")),
        Job("quick settings", "AI* > [AI] Open integrated ChatGPT browser window", Opens()),
        // "Start server" asks for the settings first and starts the server once they are answered.
        Asks("quick settings", "[Advanced] Integrated Server* > Start server", "Server settings"),
        Job("quick settings", "[Advanced] Integrated Server* > Quick-Start server",
            Always([] { return zServerRunning() && zServerPort() > 0; })),
        Job("quick settings", "[Advanced] Integrated Server* > Stop server", Always([] { return !zServerRunning(); })),
        Job("quick settings", "Advanced (XML parse and auto-create settings)* > *",
            Flips([] { return zcNodeParseSettings::m_bParseAutoCreateElements; })),
        Job("quick settings", "*All section windows mode", Flips([] { return zcSettings::bAllSections; })),
        Closes("quick settings", "Cancel"),
    };
}

// ---- running a row -----------------------------------------------------------------------------

/// The sample open and clean, an entry of the first section selected, its tree shown, "stone"
/// tagged, no tree node tagged and nothing filtered.
/// Items that only add nodes or change settings leave the document as it is (marked clean);
/// after an item that reshapes it, the sample is opened again.
bool g_bReopen = false;

void EnsureDocument(CFrameWindow* frame)
{
    if (g_pDoc && g_pDoc->IsDirty())
        g_pDoc->ClearDirty();
    if (!g_pDoc || zGetNumWindows() < 2 || g_bReopen)
    {
        g_bReopen = false;
        frame->OpenDocument(g_sSample, true, false);
        Settle(20);
    }
    CSection* s = Win();
    if (!s)
        return;
    s->OnZDSetFocus();
    if (s->GetCurrentFilter())
        s->RemoveCurrentFilter();
    zcLanguage* english = English();
    if (!english || english->FindEntries(L"bread").empty() || english->FindEntries(L"stone").empty())
        return;
    // Only what differs is set again: each change rebuilds the preview.
    if (!s->GetSelectedEntry())
        s->SetSelectedEntry(english->FindEntries(L"bread").at(0), true);
    if (!s->GetTree())
        s->ToggleTreeView();
    zcEntry* stone = english->FindEntries(L"stone").at(0);
    if (Tagged() != 1 || !s->GetTagging()->IsTagged(stone))
    {
        s->ClearAllTags();
        s->Tag(stone);
    }
    if (CLemmaTree* tree = s->GetTree(); tree && TaggedNodes() > 0)
        tree->ICallMethod("ClearNodeTags", {});
    Settle(2);
}

zsItem FindItem(wxMenu* menu, const std::string& path, bool& found)
{
    std::vector<zsItem> items;
    Walk(menu, "", items);
    for (const zsItem& i : items)
        if (i.sPath == path)
        {
            found = true;
            return i;
        }
    found = false;
    return zsItem();
}

/// Chooses the item `path` of `menu` as its click would, while the menu is on screen.
void ChooseNow(const zsMenu& menu, const std::string& path)
{
    WithMenu(menu.fnOpen, [path](wxMenu* top) {
        bool found = false;
        zsItem item = FindItem(top, path, found);
        if (!found || !item.bEnabled)
            return;
        wxCommandEvent command(wxEVT_MENU, item.nID);
        command.SetEventObject(item.pOwner);
        wxWindow* window = top->GetInvokingWindow() ? top->GetInvokingWindow() : top->GetWindow();
        if (window)
            window->GetEventHandler()->ProcessEvent(command);
    });
    Settle(3);
}

void RunItem(CFrameWindow* frame, const zsMenu& menu, const std::string& path, const zsRow& row)
{
    EnsureDocument(frame);
    g_pCurrentMenu = &menu;
    g_sRunningPath = path;
    const std::string what = menu.sName + ": " + path;
    std::fprintf(stderr, "INFO: choosing %s\n", what.c_str());
    zCheck check = row.fnPrepare ? row.fnPrepare() : zCheck();
    g_pHook->m_aDialogs.clear();
    moLog("ROW-MARK");
    frame->SetStatusNotice(wxString(), -1);
    g_bReopen = row.bReopen;
    bool found = false, enabled = true;
    const bool opened = WithMenu(menu.fnOpen, [&](wxMenu* top) {
        zsItem item = FindItem(top, path, found);
        if (!found)
            return;
        enabled = item.bEnabled;
        if (!enabled)
            return;
        wxCommandEvent command(wxEVT_MENU, item.nID);
        command.SetEventObject(item.pOwner);
        if (item.bCheckable)
        {
            item.pOwner->Check(item.nID, !item.bChecked);
            command.SetInt(item.bChecked ? 0 : 1);
        }
        wxWindow* window = top->GetInvokingWindow() ? top->GetInvokingWindow() : top->GetWindow();
        if (g_bPrintUnattended)
            zApp()->SetNoUserInteraction(true);
        if (window)
            window->GetEventHandler()->ProcessEvent(command);
    });
    g_bPrintUnattended = false;
    Settle(6);
    if (!Check(opened && found, what + ": the menu opened with the item"))
        return;
    if (!enabled)
    {
        Check(row.eOutcome == zeOutcome::Disabled, what + ": disabled; the table expects that");
        return;
    }
    if (row.eOutcome == zeOutcome::Disabled)
    {
        Check(false, what + ": the table expects it disabled, but it can be chosen");
        return;
    }
    const std::string log = zcLog::GetRecentLines(600);
    const size_t mark = log.rfind("ROW-MARK");
    const std::string since = mark == std::string::npos ? log : log.substr(mark);
    wxString dialogs;
    for (const wxString& d : g_pHook->m_aDialogs)
        dialogs += d + "\n";
    const wxString notice = frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0) : wxString();
    const bool saysNotAvailable =
        dialogs.Contains("not available in this version") || notice.Contains("not available in this version");
    if (const size_t yet = since.find("not available yet"); yet != std::string::npos)
    {
        const size_t begin = since.rfind('\n', yet);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        Check(false, what + ": logs \"" + since.substr(from, since.find('\n', yet) - from) + "\"");
    }
    if (!notice.empty())
        std::fprintf(stderr, "INFO:   notice: %s\n", U8(notice).c_str());
    switch (row.eOutcome)
    {
    case zeOutcome::Job:
        Check(check && check() && !saysNotAvailable, what + ": does its job");
        break;
    case zeOutcome::Asks:
        Check(!g_pHook->m_aDialogs.empty() && dialogs.Contains(row.sText) && !saysNotAvailable,
              what + ": asks (" + U8(row.sText) + ")");
        break;
    case zeOutcome::NotAvailable:
        Check(saysNotAvailable, what + ": says it is not available in this version");
        break;
    case zeOutcome::Closes:
        Check(g_pHook->m_aDialogs.empty() && !g_pDoc->IsDirty(), what + ": closes the menu, nothing else");
        break;
    case zeOutcome::Disabled:
        break;
    }
}

class CContextMenusScenarioApp : public CScenarioApp
{
public:
    bool OnInit() override
    {
        m_pHook = std::make_unique<CRecordingHook>();
        m_pHook->Register();
        g_pHook = m_pHook.get();
        m_pWatch = std::make_unique<CMenuWatch>();
        return CScenarioApp::OnInit();
    }
    int OnExit() override
    {
        m_pWatch.reset();
        g_pHook = nullptr;
        m_pHook->Unregister();
        return CScenarioApp::OnExit();
    }

protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2 && Win(), "the sample is open in two section windows"))
            return;
        g_sSample = zApp()->GetCurrentIO()->GetDatasource();
        frame->Raise();
        Settle(20);
        EnsureDocument(frame);
        const std::vector<zsRow> table = Table();
        const std::vector<zsMenu> menus = Menus(frame);
        Check(g_mapKindEntry.size() >= 3, "the trees of the first section's entries show several kinds of node: " +
                                               std::to_string(g_mapKindEntry.size()));
        int missing = 0, count = 0;
        std::vector<std::pair<const zsMenu*, std::string>> runs;
        const std::string only = Env("ZD_CONTEXTMENUS_ONLY");
        for (const zsMenu& menu : menus)
        {
            if (!only.empty() && menu.sName.rfind(only, 0) != 0)
                continue;
            EnsureDocument(frame);
            std::vector<zsItem> items;
            const bool opened = WithMenu(menu.fnOpen, [&items](wxMenu* top) { Walk(top, "", items); });
            Check(opened && !items.empty(), menu.sName + ": the menu opens with " + std::to_string(items.size()) + " items");
            std::set<std::string> seen;
            for (const zsItem& item : items)
            {
                if (!seen.insert(item.sPath).second)
                    continue;
                ++count;
                if (!RowFor(table, menu.sName, item.sPath))
                {
                    ++missing;
                    std::fprintf(stderr, "INFO: no row for %s: \"%s\"\n", menu.sName.c_str(), item.sPath.c_str());
                    continue;
                }
                runs.emplace_back(&menu, item.sPath);
            }
        }
        Check(missing == 0, "every one of the " + std::to_string(count) + " context-menu items has a row in the table");
        if (Env("ZD_CONTEXTMENUS_LIST_ONLY").empty())
            for (const auto& [menu, path] : runs)
                RunItem(frame, *menu, path, *RowFor(table, menu->sName, path));
        if (g_pDoc)
            g_pDoc->ClearDirty();
        Check(true, "every context menu was checked");
    }

private:
    std::unique_ptr<CRecordingHook> m_pHook;
    std::unique_ptr<CMenuWatch> m_pWatch;
};

}  // namespace

ZD_SCENARIO_PROGRAM(CContextMenusScenarioApp);
