// The section window's right-click menus: the entry list's (tagging, quick filters, snapshots,
// the selected entry's node commands, batch actions per scope, loading) and the notebook's (the
// clicked tab, attribute-window and tree settings). Both are built afresh on each click; their
// items are command nodes on the section's command interface, dispatched by a menu helper pushed
// on the window while the menu is open.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <map>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/textcommands/textcommands.h"
#include "Shared/textcommands/textcommands_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/commandmenus.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "editor/section/sectiontree_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
// Ids of the items appended directly, without a command node. The tab ids run upward from
// ID_TAB_FIRST, so the numbers after it belong to the following pages.
enum
{
    ID_TAG_SELECTED = 26034,
    ID_TAG_RANGE = 26041,
    ID_QUICKFILTER_CURRENT = 12268,
    ID_TAB_FIRST = 11809,
    ID_CANCEL = 5101,
};

// Builds the full path of an icon below the program's data folder; it does not check that the file
// exists.
std::wstring MenuIcon(const wchar_t* name)
{
    return zPathCombineW(zPathCombineW(g_sDataPath, L"Images/Menu"), name);
}

// Ties a menu label to a method name on the target interface. The name is a plain string, so the
// compiler does not notice when a method is renamed.
zsCommandNode Node(zcInterface* target, const char* method, const wchar_t* label, const wchar_t* icon = nullptr,
                   std::vector<std::wstring> args = {})
{
    zsCommandNode node(label, target, method, std::move(args));
    if (icon)
        node.SetIcon(MenuIcon(icon));
    return node;
}
} // namespace

// Asks for the right to modify the selected entry and reports the outcome in the frame. Returns
// false without a notice when no entry is selected.
bool CSection::CheckOutSelectedEntry()
{
    // A local copy keeps the notice on the entry the request was made for, even if the selection
    // moves meanwhile.
    zcEntry* entry = m_pSelectedEntry;
    if (!entry)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    const bool ok = zRequestModify(entry, status, false, this);
    const wxString lemma(entry->GetLemmaSignL());
    if (CFrameWindow* frame = zGetFrame())
        frame->SetStatusNotice(ok ? wxString::Format("Checked out: %s", lemma)
                                  : wxString::Format("%s could not be checked out", lemma),
                               3000);
    // The tree is refreshed after a refusal as well as after a success.
    RefreshControls(true, false, false, false);
    return ok;
}

// Returns true only when the load finished. Asking for one section in a window that shows no
// language section fails at once, without a notice.
bool CSection::LoadAllEntries(bool thisSectionOnly)
{
    // m_pLanguage may be cast to zcLanguage only when m_bLanguageSection is set; the same test
    // guards the entry count in the right-click menu.
    zcLanguage* language = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    if (thisSectionOnly && !language)
        return false;
    // A null language asks for the whole document. A positive result means loaded, 0 abandoned and
    // a negative one failed.
    const int result = zRequestLoadAll(thisSectionOnly ? language : nullptr, true, m_pSelectedEntry, nullptr);
    const wxString what = thisSectionOnly ? wxString("this section's entries") : wxString("the document's entries");
    const wxString text = result > 0    ? "Loaded " + what
                          : result == 0 ? "Loading " + what + " was abandoned"
                                        : "Loading " + what + " failed";
    if (CFrameWindow* frame = zGetFrame())
        frame->SetStatusNotice(text, 3000);
    moLog(L"%ls", text.wc_str());
    // Set whatever the result, since an abandoned or failed load may already have brought in some
    // entries.
    m_bRefreshListRows = true;
    return result > 0;
}

// Builds the whole menu, shows it and takes the helper off again in one call. The order matters:
// idle work first, then the current row, then the helper, which the command items need while they
// are created.
void CSection::OnEntryListRightClick(wxListEvent& event)
{
    (void)event;
    zcDebugInfo scope("CSection::OnEntryListRightClick");
    zcLog::Log(L"CSection::OnEntryListRightClick");
    zLogUsage("func,CSection::OnEntryListRightClick");
    {
        zcDebugInfo idle("OnEntryListRightClickOnIdle");
        wxIdleEvent idleEvent;
        // Idle work is run by hand so that the row and counts read below are up to date, rather
        // than waiting for the event loop to become idle.
        SectOnIdle(idleEvent);
    }
    const int index = m_pEntries->GetCurrentEntryListIndex();
    // The index can be negative or past the end of the filtered list; either way there is no
    // current row.
    const bool currentRow = index >= 0 && static_cast<size_t>(index) < m_pEntries->GetModel().GetCount();
    zcInterface* commands = GetSectionCommands();

    auto* helper = new zcMenuHelper;
    // From here to PopEventHandler the function must not return early, or the helper would stay on
    // the window's handler stack.
    PushEventHandler(helper);
    wxMenu menu;
    wxMenuItem* tag = zAppendMenuItem(&menu, ID_TAG_SELECTED, zTranslate("MENU_EDIT_TAG"), zTranslate("MENU_EDIT_TAG2"),
                                      MenuIcon(L"Tag.png"));
    wxMenuItem* range = zAppendMenuItem(&menu, ID_TAG_RANGE, zTranslate("MENU_EDIT_TAG_RANGE"),
                                        zTranslate("MENU_EDIT_TAG_RANGE2"), L"");
    // Both tagging items work from the current row, so they are greyed without one.
    tag->Enable(currentRow);
    range->Enable(currentRow);

    std::vector<zsCommandNode> first = {
        Node(commands, "TagRangeAndFilterTagged", L"Tag range (to selected entry), then quick-filter tagged entries"),
        Node(commands, "LoadTagset", L"Load entry-tag set from file"),
        Node(commands, "LoadSnapshots", L"Load HTML snapshots from file", L"Camera.png"),
        zsCommandNode(),
        Node(commands, "QuickFilterCheckedOutToSelf", L"Quick-filter: Show my recent checked-out entries in this session",
             L"CheckedOutSelf.png"),
        Node(commands, "QuickFilterNew", L"Quick-filter: Show unsaved newly-created entries"),
        Node(commands, "QuickFilterModified", L"Quick-filter: Show unsaved locally-modified entries"),
        Node(commands, "QuickFilterNewOrModified", L"Quick-filter: Show unsaved new or modified entries"),
        Node(commands, "QuickFilterTextDiffs",
             L"Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)"),
        Node(commands, "QuickFilterSnapshots", L"Quick-filter: Show entries with snapshots (waypoints)", L"Camera.png"),
        zsCommandNode(),
        Node(commands, "CheckoutSelectedEntry", L"Checkout selected entry", L"CheckedIn.png"),
        Node(commands, "CreateSnapshotNow", L"Create local entry snapshot now", L"Camera.png"),
    };
    // Applies to the snapshot command because it is last in the list; a command added after it
    // would get this description instead.
    first.back().SetDescription(
        L"Create local entry snapshot now (these are not saved, and are cleared on application exit)");
    zCreateCommandMenuItems2(&menu, first, helper);
    menu.AppendSeparator();
    menu.Append(ID_QUICKFILTER_CURRENT, "Quick-filter: Current entry",
                "Create a quick-filter from the currently selected entry, if any");
    menu.AppendSeparator();
    // Both tests are needed: the selected entry can be set while the list has no current row, for
    // example when a filter hides it. The separator is added inside so that two do not follow each
    // other.
    if (currentRow && m_pSelectedEntry) {
        std::vector<zsCommandNode> nodeCommands;
        zGenerateCommandsNode(m_pSelectedEntry, nodeCommands);
        zCreateCommandMenuItems2(&menu, nodeCommands, helper);
        menu.AppendSeparator();
    }

    // Batch actions: one list, a submenu per scope (only the last argument differs).
    struct SAction
    {
        const char* sMethod;
        const wchar_t* sFirst;
        const wchar_t* sSecond;
        const wchar_t* sLabel;
        const wchar_t* sIcon;
    };
    // The labels are not translated. Rows appear in this order in every scope's submenu.
    static const SAction kActions[] = {
        {"ApplyActionToEntries", L"LuaEntry", nullptr, L"[advanced] Run Entry Lua script(s) (gCurrentEntry script file(s) run on each entry)", L"Code.png"},
        {"ApplyActionToEntries", L"LuaEntryStr", nullptr, L"[advanced] Run Entry Lua script (gCurrentEntry script run on each entry) (using dialog box)", L"Code.png"},
        {"ApplyActionToEntries", L"XMLtoXMLMultipass", nullptr, L"[advanced] Run XML-to-XML multi-pass conversion script(s) (XSLT, RegEx Replacements, Lua); select script folder ...", nullptr},
        {"ApplyActionToEntries", L"ParserApplyActions", nullptr, L"[advanced][beta] Apply parser-match 'actions', if any, to matching nodes on parser rules", nullptr},
        {"ApplyActionToEntries", L"ReparseXML", nullptr, L"[advanced][testing] Re-parse entry's XML", nullptr},
        {"ApplyActionToEntries", L"XMLRegexReplace", nullptr, L"[advanced] Regular expression search and replace on entry as XML", nullptr},
        {"ApplyActionToEntries", L"ExportSnapshots", nullptr, L"Export snapshots (text)", nullptr},
        {"ApplyActionToEntries", L"ExportSnapshotsHTML", nullptr, L"Export snapshots (HTML)", nullptr},
        {"ApplyActionToEntries", L"CreateSnapshotNow", nullptr, L"Manually create temporary local 'original snapshot' of entry now", L"Camera.png"},
        {"ApplyActionToEntries", L"ClearSnapshot", nullptr, L"Clear local 'original snapshot' of entry, if present", L"Camera.png"},
        {"ApplyActionToEntries", L"TagHaveDifferencesTxt", nullptr, L"Tag entries where there are edits/differences with the temporary local 'original snapshot' (text compare)", nullptr},
        {"ExportSettings", nullptr, nullptr, L"Export settings for instant full snapshots", nullptr},
        {"ApplyActionToEntries", L"ExportInstaSnapshotsTxt", nullptr, L"Create instant full snapshot backup (text)", nullptr},
        {"ApplyActionToEntries", L"ExportInstaSnapshots", L"xml,text,html", L"Create instant full snapshot backup (text+html+xml)", nullptr},
        {"ApplyActionToEntries", L"ExportInstaSnapshots", L"text,html", L"Create instant full snapshot backup (text+html)", nullptr},
        {"ApplyActionToEntries", L"MoveToSection", nullptr, L"Move to other section", nullptr},
        {"ApplyActionToEntries", L"Tag", nullptr, L"Tag entry/entries", nullptr},
        {"ApplyActionToEntries", L"Untag", nullptr, L"Untag entry/entries", nullptr},
        {"ApplyActionToEntries", L"SaveTagset", nullptr, L"Save tagset to file", nullptr},
    };
    std::vector<zsCommandNode> actions;
    for (const SAction& a : kActions) {
        std::vector<std::wstring> args;
        if (a.sFirst)
            args.push_back(a.sFirst);
        if (a.sSecond)
            args.push_back(a.sSecond);
        // This placeholder is needed even when a row has no arguments, because the scope is
        // written to the last element. ExportSettings has just this one, so it receives the scope
        // alone.
        args.push_back(L"");  // the scope, set per submenu
        actions.push_back(Node(commands, a.sMethod, a.sLabel, a.sIcon, args));
    }
    // A section that is not a language has no entry count to ask for and shows 0.
    const int numLanguage = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage)->GetNumEntries() : 0;
    struct SScope
    {
        const wchar_t* sArg;
        wxString sTitle;
    };
    // The counts are only for the titles and are taken when the menu opens. The filtered scope
    // shows the rows now in the list, marked as approximate.
    std::vector<SScope> scopes = {
        {L"selected", wxString::Format("Apply action to selected entry(ies) (%d)", m_pSelectedEntry ? 1 : 0)},
        {L"tagged", wxString::Format("Apply action to tagged entries (%d)", static_cast<int>(m_pTagging->GetNumTagged()))},
        {L"filtered", wxString::Format("Apply action to filtered entries (~%d)", static_cast<int>(m_pEntries->GetModel().GetCount()))},
        {L"all", wxString::Format("Apply action to all entries (%d)", numLanguage)},
    };
    // With a single section this scope would repeat the one for all entries.
    if (m_pDoc->GetNumSections() > 1)
        scopes.push_back({L"allsections:all", "[All sections] Apply action to all entries"});
    for (const SScope& s : scopes) {
        for (zsCommandNode& node : actions)
            node.m_asArgs.back() = s.sArg;
        zCreateCommandSubmenu(&menu, s.sTitle, actions, helper);
    }
    menu.AppendSeparator();
    if (m_pSelectedEntry) {
        // One text-command submenu per term of the entry: its lemma sign, then attribute values.
        std::vector<std::wstring> terms, codes;
        // A null or empty lemma sign gives no submenu. Term and language code are added together
        // so that both vectors keep matching positions.
        if (const wchar_t* lemma = m_pSelectedEntry->GetLemmaSign(); lemma && *lemma) {
            terms.push_back(lemma);
            codes.push_back(zGetInheritedXMLLang(m_pSelectedEntry));
        }
        zCollectTextCommandTermsFromAttributes(m_pSelectedEntry, terms, codes);
        for (size_t i = 0; i < terms.size(); ++i) {
            // If there are fewer codes than terms, the remaining terms get an empty code instead
            // of reading past the end.
            const std::wstring code = i < codes.size() ? codes[i] : std::wstring();
            std::vector<zsCommandNode> list;
            zGenerateTextCommands(list, terms[i], code);
            zCreateTextCommandSubmenu(&menu, terms[i], code, list, helper);
        }
        // A separator was already added before the terms, so another is needed only if submenus
        // came between.
        if (!terms.empty())
            menu.AppendSeparator();
    }
    std::vector<zsCommandNode> load = {
        Node(commands, "LoadAll", L"Load all entries (all sections in document)"),
        Node(commands, "LoadAllForSection", L"Load all entries (this section only)"),
    };
    // The interface is looked up by name and may not be registered; the tagged-entries item is
    // then left out.
    if (zcInterface* frameCommands = zcInterfaceRegistry::FindNamedInterface("TmpWasFrm")) {
        zsCommandNode tagged = Node(frameCommands, "section/LoadTagged", L"Load tagged entries [beta]");
        tagged.SetDescription(L"Safely load tagged entries (i.e. without background network updates to entry list)");
        load.push_back(tagged);
    }
    zCreateCommandMenuItems2(&menu, load, helper);
    menu.AppendSeparator();
    menu.Append(ID_CANCEL, wxString(zTranslate("DIALOG_CANCEL")));
    PopupMenu(&menu);
    // Takes the helper off the window and deletes it, as true asks. It must come after PopupMenu,
    // which returns once the menu is closed.
    PopEventHandler(true);
}

// Opens the settings menu for a click on a tab's icon or label, or on the empty part of the tab
// strip. Only a click on a tab can add the item that selects it.
void CSection::OnNotebookRightClick(wxMouseEvent& event)
{
    zcDebugInfo scope("CSection::OnNotebookRightClick");
    if (!m_pNotebook)
        return;
    long flags = 0;
    // HitTest gives the page under the mouse, or a negative value, and sets flags for the part
    // that was hit.
    const int page = m_pNotebook->HitTest(event.GetPosition(), &flags);
    if (page >= 0 && static_cast<size_t>(page) < m_pNotebook->GetPageCount()) {
        // On a tab, but beside its icon and label: no menu.
        if (!(flags & wxBK_HITTEST_ONITEM))
            return;
    } else if (!(flags & wxBK_HITTEST_NOWHERE)) {
        // No tab was hit, and the click was not on empty strip space either, such as one inside
        // the page area.
        return;
    }
    auto* helper = new zcMenuHelper;
    PushEventHandler(helper);
    wxMenu menu;
    // The id carries the page number: page 0 gives 11809 and page 6 gives 11815. Later pages get
    // no such item, as their ids would leave this range.
    if (page >= 0 && page <= 6)
        menu.Append(ID_TAB_FIRST + page, "Select tab", "Select this tab");
    menu.AppendSeparator();
    // The helper is passed along so that the settings commands can be registered with it; it must
    // therefore be on the window already.
    PopulateAttributesMenu(&menu, helper, this);
    menu.AppendSeparator();
    menu.Append(ID_CANCEL, "Cancel");
    PopupMenu(&menu);
    // Removes and deletes the helper pushed above; the two early returns come before the push, so
    // they leave nothing behind.
    PopEventHandler(true);
}
