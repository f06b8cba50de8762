// The section window's quick filters (the F5 quick-filters menu, the entry list and the section
// commands), the filter-visualization page, tagging by the ticked conditions and the filter node
// actions on every node they match.
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/userprefs.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/filtering/nodeactions.h"
#include "editor/filtering/quickfilters.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectionfilters.h"
#include "editor/section/sectionsearch.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/snapshots.h"
#include "quendle/io/io.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace
{
// Read at each point that could open a message box or an input dialog. When it is true, refusals
// go to the log as visible warnings, confirmations are skipped and scripts run as non-interactive.
bool NoUserInteraction()
{
    return zApp()->GetNoUserInteraction();
}

/// A node action's run on one node: the user's action, a failure shown to the user.
zsScriptRun NodeRun(const std::wstring& name, zcNode* node, zcEntry* entry)
{
    zsScriptRun run;
    run.sName = name;
    run.bFromWindow = true;
    // Follows the application's no-interaction state at the moment of the run, so an unattended
    // run passes false here although bFromWindow stays true.
    run.bInteractive = !NoUserInteraction();
    run.pNode = node;
    run.pEntry = entry;
    return run;
}

/// The window's side of the node actions.
class CSectionNodeActionHost : public zcFilterNodeActionHost
{
public:
    explicit CSectionNodeActionHost(wxWindow* window) : m_pWindow(window) {}
    bool RequestModify(zcDocument* doc, zcEntry* entry) override
    {
        // The user's right to edit is tested first. Without it the && stops there and the document
        // never receives a modify request for the entry.
        return zUserCanEditEntries(doc) && doc->RequestModify3(entry, true, nullptr);
    }
    void EntryChanged(zcEntry* entry) override { Evt_EntryChanged.Trigger(nullptr, entry); }
    std::wstring AskScriptFile() override
    {
        return zDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", {}, {}, {},
                            true, m_pWindow);
    }
    bool RunScriptOnNode(const std::wstring& path, zcNode* node, zcEntry* entry, std::wstring& error) override
    {
        // The runner returns 0 for success; any other result becomes false here, and the runner
        // gets the caller's error string to fill.
        return zRunScriptFile(NodeRun(path, node, entry), path, error) == 0;
    }
    std::wstring AskScriptText() override
    {
        // An empty string stands for "no script": it is returned when nobody can answer the
        // dialog, when the dialog is dismissed and when the field is left empty, so the caller
        // cannot tell these apart.
        if (NoUserInteraction())
            return std::wstring();
        std::vector<zsTextInputField> fields{zsTextInputField(L"Script", L"", false, true)};
        if (!zGetTextInputValuesFromUser(m_pWindow, fields, L"Enter data", L"Enter Lua script content"))
            return std::wstring();
        return fields[0].m_strResult;
    }
    bool RunScriptTextOnNode(const std::wstring& script, zcNode* node, zcEntry* entry, std::wstring& error) override
    {
        return zRunScriptText(NodeRun(L"Node script", node, entry), script, error) == 0;
    }
    // Answers in two steps: first the holder known to the checkout controllers, then, if that
    // settles nothing, the checkout state reported by the document's storage. A missing document
    // or entry, or a new entry, counts as not held.
    bool HeldElsewhere(zcDocument* doc, zcEntry* entry) override
    {
        if (!doc || !entry || entry->IsNew())
            return false;
        // Stays null when the document has no user manager or no current user; the test below then
        // takes any recorded holder for somebody else.
        const zcUser* me = doc->GetUserManager() ? doc->GetUserManager()->GetCurrentUser() : nullptr;
        const uint32_t holder = g_CheckoutControllers.OutsideHolderOf(doc, entry->GetID());
        // Holder 0 means that no one is recorded. With current user 3, holder 7 returns true at
        // once, while holder 3 falls through to the storage check, as holder 0 does.
        if (holder != 0 && (!me || holder != me->GetID()))
            return true;
        zcIO* io = zApp()->GetDocIO(doc);
        if (!io)
            return false;
        zcCheckout checkout;
        io->GetCheckoutStatus(entry, &checkout);
        // Only this one state counts as held elsewhere; any other state the storage reports gives
        // false.
        return checkout.state == CHECKOUT_CHECKEDOUT;
    }
    void ShowPage(const std::wstring& title, const std::wstring& html) override
    {
        zShowPopupHTML(nullptr, title, html, 400, 800);
    }
    void Warn(const std::wstring& text) override { moLogVisibleWarningStr(text); }

private:
    // Not owned. It is the parent of the script file and script text dialogs, so it has to outlive
    // the host; Do_Filter_Action passes the section itself and keeps the host as a local.
    wxWindow* m_pWindow;
};
} // namespace

zcDocument* CSection::GetFilterDocument() const
{
    return m_pDoc;
}

void CSection::FillInSearchQuicksets(wxMenu* menu, int firstID)
{
    FillInSearchQuicksetsMenu(menu, firstID);
}

void CSection::DoQuickFilter(int number)
{
    zLogUsage("func,CSection::DoQuickFilter");
    moLogN("FILTER:");
    moLog("QuickFilter(%d)", number);
    // Number 4 is no filter but the visualization page, so it leaves before the filters in force
    // are touched.
    if (number == 4) {
        DoFilterGraph();
        return;
    }
    // The new filter is made before the old ones are removed: a number that yields none returns
    // below and leaves the current filtering as it was.
    std::unique_ptr<zcFilter> filter = zNewQuickFilter(number, m_pDoc, m_pSelectedEntry);
    if (!filter)
        return;
    RemoveCurrentFilter();
    DoResetFilter();
    // Ownership passes to the section here; the local pointer is empty afterwards.
    AddTemporaryUserFilter(std::move(filter));
}

void CSection::DoFilterGraph()
{
    moLog("DoFilterGraph");
    std::wstring script;
    zLoadFileIntoString(zPathCombineW(g_sDataPath, L"FilterGraph/htree.js"), script);
    std::string page;
    {
        wxBusyCursor busy;
        // Collects the filters BuildFilterTree creates for the combined tree. They belong to this
        // function and have to be handed to zDeleteBuiltFilters once the tree is no longer needed.
        std::vector<zcFilter*> created;
        zcFilter* combined = BuildFilterTree(m_pFilters->GetFilterTool(), created);
        page = zBuildFilterGraphPage(combined, zToUTF8(script));
        // The page is a finished string by now, so the tree can go before the popup opens. The
        // block also ends the busy cursor before the window is shown.
        zDeleteBuiltFilters(created);
    }
    moLog("DoFilterGraph:Show");
    zShowPopupHTML(nullptr, "Filter visualization", zFromUTF8(page), -1, -1, 900, 600);
}

void CSection::DoQuickFilter_SearchQuickset(int index)
{
    zLogUsage("func,CSection::DoQuickFilter_SearchQuickset");
    moLogN("FILTER:");
    moLog("QuickFilter_SearchQuickset(%d)", index);
    std::wstring text;
    zsSectionSearchOptions options;
    // A false result leaves the current search and filters alone, since nothing has been applied
    // yet.
    if (!zSearchQuicksetFilterSettings(index, text, options))
        return;
    // The search fields come from the search panel when it exists, otherwise from a
    // default-constructed set; the quickset itself supplies only the text and the options.
    const zsSearchFields fields = m_pSearchPanel ? m_pSearchPanel->GetFields() : zsSearchFields();
    ApplySearchFilter(text, options, fields, true);
}

// Shared last step of the QuickFilterCommand branches. Unlike DoQuickFilter it does not call
// RemoveCurrentFilter or DoResetFilter first, and a null filter is logged but not added.
void CSection::QuickFilterEntrySet(const char* name, std::unique_ptr<zcFilter> filter)
{
    moLog("CSection::%s", name);
    if (filter)
        AddTemporaryUserFilter(std::move(filter));
}

// The result tells whether the command name was recognised, not whether a filter was added: a
// section-bound command outside a language section does nothing and still returns true.
bool CSection::QuickFilterCommand(const std::string& m)
{
    // Null unless the window shows a language section. The cast relies on m_bLanguageSection, so
    // the flag has to be tested before m_pLanguage is treated as a zcLanguage.
    auto* section = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    if (m == "QuickFilterCheckedOutToSelf") {
        // The filter gets its own set of pointers, copied from the modified entries as they are
        // now; entries modified later do not join it.
        const std::set<zcEntry*>& mine = m_pEntries->GetModifiedEntries();
        QuickFilterEntrySet("QuickFilterCheckedOutToSelf",
                            std::make_unique<zcFilterEntrySet>(std::set<zcNode*>(mine.begin(), mine.end())));
    } else if (m == "QuickFilterModified" || m == "QuickFilterNew" || m == "QuickFilterNewOrModified") {
        if (section)
            QuickFilterEntrySet(m.c_str(), zNewEntryFlagsFilter(section, m == "QuickFilterModified" ? zeEntryFlagsFilter::Modified
                                                                   : m == "QuickFilterNew"    ? zeEntryFlagsFilter::New
                                                                                               : zeEntryFlagsFilter::NewOrModified));
    } else if (m == "QuickFilterSnapshots") {
        // Without a snapshot store the filter is an empty ID set rather than no filter at all, so
        // the command still takes effect and matches no entry.
        if (section)
            QuickFilterEntrySet("QuickFilterSnapshots",
                                GetSnapshots() ? zNewSnapshotsFilter(*GetSnapshots())
                                               : std::make_unique<zcFilterEntrySetID>(std::set<moID>()));
    } else if (m == "QuickFilterTextDiffs") {
        // Without a snapshot store no entry differs from its snapshot: the filter shows none.
        if (section) {
            wxBusyCursor busy;
            QuickFilterEntrySet("QuickFilterTextDiffs",
                                GetSnapshots() ? zNewTextDiffsFilter(section, *GetSnapshots(),
                                                                     [this](zcEntry* e) { return GenerateNodeHTML(e); },
                                                                     g_bDiffStripPunctation)
                                               : std::make_unique<zcFilterEntrySetID>(std::set<moID>()));
        }
    } else {
        return false;
    }
    return true;
}

void CSection::Filter_Tag(bool untag)
{
    moLog(untag ? "CSection::Filter_Untag" : "CSection::Filter_Tag");
    if (!m_bLanguageSection)
        return;
    auto* section = static_cast<zcLanguage*>(m_pLanguage);
    // The whole section must be loaded before it is tagged. This check stands before
    // BuildFilterTree, so returning here leaves no built filters to delete.
    if (zRequestLoadAll(section, true, nullptr, nullptr) < 1)
        return;
    std::vector<zcFilter*> created;
    zcFilter* filter = BuildFilterTree(m_pFilters->GetFilterTool(), created);
    const int n = section->GetNumEntries();
    const int flags =
        wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_REMAINING_TIME;
    const std::wstring title = zTranslate("GENERIC_PLEASEWAIT");
    // The padding keeps the first message about as wide as the later ones, which carry a second
    // pair of numbers. With 500 entries, "[0/500]" plus 42 spaces is 49 characters, and "[0/500]
    // 0/500" plus 37 is 50.
    const std::wstring pad42(42, L' '), pad37(37, L' ');
    int done = 0;
    {
        zcProgressDialog progress(this, title, L"[0/" + std::to_wstring(n) + L"]" + pad42, flags);
        progress.Init(title, L"[0/" + std::to_wstring(n) + L"]" + pad42, n, flags);
        // One pass serves both directions: the first callback tags or untags a node depending on
        // untag, the second reports progress. When no update is due, the second returns true
        // without formatting any text.
        done = zTagByFilter(
            section, filter, [&](zcNode* e) { return untag ? Untag(e) : Tag(e); },
            [&](int i, int total, int t) {
                if (!progress.ShouldUpdate())
                    return true;
                return progress.Update(i, wxString::Format(L"[%d/%d] %d/%d", i, total, t, total).ToStdWstring() + pad37);
            });
    }
    // The preview and the list rows are refreshed only if the pass reports at least one change.
    // The progress dialog is already gone, as its block has ended.
    if (done > 0) {
        RefreshPreview();
        m_bRefreshListRows = true;
    }
    zDeleteBuiltFilters(created);
}

// Runs one registered action on the nodes matched by the ticked conditions. Privilege and storage
// checks come first, then loading and matching. Per-entry actions run inside the matching loop;
// whole-list actions wait until all matches are collected and confirmed.
void CSection::Do_Filter_Action(unsigned index)
{
    const auto& registry = zGetFilterNodeActions();
    if (index >= registry.size())
        return;
    const zsFilterNodeAction& action = registry[index];
    moLog("CSection::Do_Filter_Action");
    moLogN("FILTER:");
    moLog(L"Filter action: %ls", action.sName.c_str());
    // A privilege of 0 marks an action open to everyone, and the edit gate is not consulted for it
    // either. Any other value needs both the privilege and an open gate.
    if (action.nPrivilege != 0 && (!zUserHasPrivilege(action.nPrivilege, m_pDoc) || zIsEditGateClosed())) {
        const wchar_t* text = L"Sorry, you do not have the required privileges to perform this action";
        if (NoUserInteraction())
            moLogVisibleWarning(L"%ls", text);
        else
            zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (action.bNotNetworkReady && zIsNetworkIO(zApp()->GetCurrentIO())) {
        const wchar_t* text = L"This action is not available for documents kept on a database or server";
        if (NoUserInteraction())
            moLogVisibleWarning(L"%ls", text);
        else
            zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    moLogN("FILTER:");
    moLog(L"Init action: %ls", action.sName.c_str());
    // One object is passed to every run of the action, so figures gathered entry by entry are
    // together when the result page is built at the end.
    zsFilterNodeStats stats;
    CSectionNodeActionHost host(this);
    if (!m_bLanguageSection)
        return;
    auto* section = static_cast<zcLanguage*>(m_pLanguage);
    if (zRequestLoadAll(section, true, nullptr, nullptr) < 1)
        return;
    std::vector<zcFilter*> created;
    zcFilter* filter = BuildFilterTree(m_pFilters->GetFilterTool(), created);
    std::vector<zcNode*> nodes;
    // The entries other users hold are named once at the end, not in a box each.
    zcCheckoutRefusals refusals;
    const auto tellRefusals = [&] {
        if (!refusals.Empty())
            host.Warn(action.sName + L":\n\n" + refusals.Summary());
    };
    {
        wxBusyCursor busy;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i);
            if (!entry || !zRequestLoadSafe(entry))
                continue;
            // The collector has to stay on the left of the &&, because it must fill nodes for
            // whole-list actions too. If three entries match 2, 0 and 1 nodes, a whole-list action
            // later receives all 3 at once, while a per-entry action gets the 2 and the 1 in
            // separate runs.
            if (zCollectFilterMatches(filter, entry, nodes) && !action.bWholeList) {
                zRunFilterNodeAction(action.eAction, m_pDoc, nodes, host, stats);
                // Emptied after each run, otherwise the next entry's run would process these nodes
                // again.
                nodes.clear();
            }
        }
    }
    // From here on only the collected document nodes are needed, so the filter tree is released
    // before the returns below.
    zDeleteBuiltFilters(created);
    if (action.bWholeList) {
        if (nodes.empty()) {
            if (!NoUserInteraction())
                zMessageBox(L"No matching elements", zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        // An unattended run skips the question and applies the action straight away. For a user
        // the preselected button is No, and any answer but Yes leaves the document unchanged.
        if (!NoUserInteraction()) {
            const wxString text = wxString::Format(
                L"CAUTION! Are you sure you want to apply the following action to ALL matching elements in the "
                L"document:\r\n\r\n* %ls\r\n\r\nNumber of matching elements: %d",
                action.sName.c_str(), static_cast<int>(nodes.size()));
            if (zMessageBox(text, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION,
                            this) != wxYES)
                return;
        }
        moLogN("FILTER:");
        moLog(L"Apply action: %ls", action.sName.c_str());
        // The selected entry's nodes may go: the window lets go of them first.
        zcEntry* selected = m_pSelectedEntry;
        SetSelectedEntry(nullptr, false);
        zRunFilterNodeAction(action.eAction, m_pDoc, nodes, host, stats);
        if (selected)
            SetSelectedEntry(selected, true);
        RecreateLemmaTree();
        m_bRefreshListRows = true;
        RefreshPreview();
    }
    tellRefusals();
    moLogN("FILTER:");
    moLog(L"Cleanup action: %ls", action.sName.c_str());
    // Only these two actions produce a result page; the others finish with the log lines above and
    // the refusal summary, if there is one.
    if (action.eAction == zeFilterNodeAction::ListChildValues)
        host.ShowPage(L"Filter results", zChildValuesPage(stats));
    else if (action.eAction == zeFilterNodeAction::NodeTypeCounts)
        host.ShowPage(L"Matching node statistics for filter condition(s)", zNodeTypeCountsPage(stats));
}
