/*
 * Connects the section window's entry-list logic, held in m_pEntries, with its controls. User
 * input arrives in the CSection handlers, which pass it to m_pEntries; the answers come back
 * through CSectionEntriesView, which holds no state beyond its window pointer and works directly
 * on that window's controls and members. A changed selection ends in OnEntriesSelectionChanged,
 * where the window copies the selected entry and node and brings tree, attribute panels, preview
 * and XML editor into line. Two listener functions at the top carry changes made elsewhere into
 * the first matching open window.
 */
#include "editor/section/sectionlist_ui.h"

#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/fields.h"
#include "Shared/localisation/translate.h"
#include "Shared/text/windowtext_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionevents.h"
#include "editor/section/sectionpanes_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/placeholders.h"
#include "Shared/stresstest/stresstests.h"
#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/model/document.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"

namespace
{
// Prefix of the configuration keys for this window's layout; the column widths are stored below
// it.
const wchar_t* const kLayoutPath = L"/UserInterface/Section";
/// The section window's first, previous, next and last entry commands, in this order; the
/// reader's frame numbers the same commands from 12395.
const int kEntryFirstCommand = 12400;
// The two ranges must not overlap, because OnEntryMove tells them apart by comparing with 12400.
// The reader's four commands end at 12398, so both sets fit.
const int kReaderEntryFirstCommand = 12395;
/// A lemma sign changed outside the window (scripts, imports, other windows): the first window
/// showing the entry's section follows in its list.
void FollowLemmaSignChange(zcEntry* entry, const std::vector<zcEntry*>& affected, bool flag)
{
    // With no entry, or an entry without a language, section stays null and the loop condition
    // ends the search before any window is looked at.
    zcNode* section = entry ? static_cast<zcNode*>(entry->GetLanguage()) : nullptr;
    for (unsigned i = 0; section && i < zGetNumWindows(); ++i)
        if (auto* window = dynamic_cast<CSection*>(zGetWindow(i)); window && window->GetSectionNode() == section) {
            // The list object gets the affected entries too, and the search stops here: a second
            // window on the same section is not told.
            window->GetEntries()->OnLemmaSignHasChanged(entry, affected, flag);
            return;
        }
}

// A node a field path added: the window showing its section selects it in its tree (the command
// that added it takes it as added once the document is unlocked).
void FollowFieldNodeAdded(zcNode* parent, zcNode* added)
{
    // The section is found from the parent, not from the new node; a null parent gives no section
    // and so no search.
    zcNode* section = parent ? static_cast<zcNode*>(zGetNodeSection(parent)) : nullptr;
    for (unsigned i = 0; section && added && i < zGetNumWindows(); ++i)
        if (auto* window = dynamic_cast<CSection*>(zGetWindow(i)); window && window->GetSectionNode() == section) {
            // The tree may not exist, or may have no item for the new node. Either way nothing is
            // selected, and the search still ends at this window.
            if (CLemmaTree* tree = window->GetTree())
                if (const wxTreeItemId item = tree->FindItemForNode(added); item.IsOk())
                    tree->SelectItem(item);
            return;
        }
}
} // namespace

void zFollowLemmaSignChanges()
{
    // Plain functions are registered instead of window methods. They look up the open windows at
    // each call, so a window that closes needs no unregistering.
    zSetLemmaSignChangedListener(&FollowLemmaSignChange);
    zSetFieldNodeAddedListener(&FollowFieldNodeAdded);
}

// ---- the view

void CSectionEntriesView::SetRowCount(size_t count)
{
    if (CZDListCtrl* list = m_pSection->m_pEntryList)
        list->SetItemCount(static_cast<long>(count));
}

// Redraws rows first to last, both included. A negative first or a reversed range is ignored.
void CSectionEntriesView::RefreshRows(long first, long last)
{
    CZDListCtrl* list = m_pSection->m_pEntryList;
    if (!list || last < first || first < 0)
        return;
    // Clamped to the rows the control has now, which may be fewer than the caller counted. With 10
    // rows, 5 to 20 becomes 5 to 9; with an empty list last becomes -1 and nothing is redrawn.
    last = std::min(last, static_cast<long>(list->GetItemCount()) - 1);
    if (last >= first)
        list->RefreshItems(first, last);
}

long CSectionEntriesView::GetSelectedRow() const
{
    CZDListCtrl* list = m_pSection->m_pEntryList;
    // Starting at -1 makes the search include row 0. The result is -1 when no row is selected, the
    // same as when there is no list.
    return list ? list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

// A row outside the list, such as -1, means "select nothing": the selected row, if there is one,
// loses selection and focus.
void CSectionEntriesView::SelectRow(long row)
{
    CZDListCtrl* list = m_pSection->m_pEntryList;
    if (!list)
        return;
    if (row < 0 || row >= list->GetItemCount()) {
        const long selected = GetSelectedRow();
        if (selected >= 0)
            list->SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        return;
    }
    // Changing the state can make the control send a selection event just as a click does;
    // OnListEntry drops such events while m_pEntries reports the selection as suppressed.
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    zEnsureListItemVisible(list, row);
}

void CSectionEntriesView::RecentChanged()
{
    m_pSection->RefreshMRUStrings();
}

void CSectionEntriesView::SelectionChanged(bool fireEvent)
{
    m_pSection->OnEntriesSelectionChanged(fireEvent);
}

void CSectionEntriesView::RequestPreviewRefresh()
{
    m_pSection->RefreshPreview();
}

void CSectionEntriesView::RefreshControls(bool tree, bool linked, bool attributes, bool preview)
{
    m_pSection->RefreshControls(tree, linked, attributes, preview);
}

void CSectionEntriesView::RefreshTreeLabels()
{
    if (CLemmaTree* tree = m_pSection->GetTree())
        tree->RefreshAllLabels();
}

// The text goes to the first status bar field, for example "Entry list: 200/1000 (35ms)". Without
// a frame or a status bar the progress is dropped.
void CSectionEntriesView::ShowProgress(int done, int total, int milliseconds)
{
    CFrameWindow* frame = zGetFrame();
    if (wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr)
        bar->SetStatusText(wxString::Format("Entry list: %d/%d (%dms)", done, total, milliseconds), 0);
}

void CSectionEntriesView::IndexByChanged()
{
    // The first section's window keeps the per-section settings of the new index.
    if (m_pSection->GetSectionIndex() == 0)
        m_pSection->SaveSelection();
}

void CSectionEntriesView::ReselectAfterLock(zcEntry* entry)
{
    // Nothing is selected here; the entry is only remembered in the window for later.
    m_pSection->m_pEntryToReselect = entry;
}

// Restarts the 500 ms wait on each call, so a burst of calls leads to one timer event: calls at 0,
// 200 and 400 ms fire once, at about 900 ms.
void CSectionEntriesView::StartSearchTimer()
{
    m_pSection->m_SelectTimer.Stop();
    m_pSection->m_SelectTimer.StartOnce(500);
}

// An attribute ID with focusAttribute false does nothing at all, and scrollOnly counts only when
// the ID is 0. Page 0 may be missing or of another type, in which case f1 is null and the call has
// no effect.
void CSectionEntriesView::FocusNode(zcNode* node, unsigned attributeID, bool focusAttribute, bool scrollOnly)
{
    if (!node)
        return;
    auto* f1 = dynamic_cast<CAttributes1*>(m_pSection->GetTabPage(0));
    if (attributeID != 0 && focusAttribute) {
        // The F1 page is shown with the keyboard in the attribute's control (the page's first
        // control when the attribute has none).
        if (f1) {
            // The tab is brought up before the row is shown, so the control that takes the
            // keyboard is on a visible page.
            m_pSection->SetSelectedTab(f1, true);
            if (!f1->ShowNodeRow(node, true, attributeID))
                f1->SetFocus();
        }
    } else if (attributeID == 0) {
        if (scrollOnly) {
            // Only brought into view: the shown tab and the keyboard focus stay (a click in the
            // tree or in the preview keeps typing there).
            if (f1)
                f1->ShowNodeRow(node, false);
        } else if (f1) {
            // The F1 page is shown and the node's control focused (the page itself without one).
            m_pSection->SetSelectedTab(f1, true);
            if (!f1->ShowNodeRow(node, true))
                f1->SetFocus();
        }
    }
}

void CSectionEntriesView::EntryAboutToBeModified(zcEntry* entry)
{
    m_pSection->CreateSnapshotOfEntry(entry);
}

void CSectionEntriesView::EditReferences(zcNode* refs, const zcEntryMarks* before)
{
    // The stress tester adds containers without anyone to answer the editor.
    if (!refs || !refs->IsKindOfClass(NODE_REFERENCES) || zStressTestsRunning())
        return;
    // The class check above is what makes this cast valid.
    m_pSection->EditCrossReferences(static_cast<zcReferences*>(refs), before);
}

void CSectionEntriesView::ShowMessage(const std::wstring& text, const std::wstring& caption, bool error)
{
    zcAppContext* app = zApp();
    // Without user interaction nobody could close a modal box and the program would wait on it, so
    // the text goes to the log instead.
    if (app && app->GetNoUserInteraction()) {
        moLog(L"%ls", text.c_str());
        return;
    }
    wxString title(caption);
    if (title.empty() && error)
        title = wxString(zTranslate("MESSAGETITLE_ERROR"));
    // A caption from the caller wins; an empty one becomes the translated error title for errors
    // and the wxWidgets default for the rest.
    wxMessageBox(wxString(text), title.empty() ? wxString(wxMessageBoxCaptionStr) : title,
                 wxOK | wxCENTRE | (error ? wxICON_ERROR : wxICON_INFORMATION), m_pSection);
}

// ---- the section window's ends

void CSection::OnEntriesSelectionChanged(bool fireEvent)
{
    // The old values are kept before being overwritten, since the comparisons below and
    // PreviewFocusSelectedNode need them.
    zcEntry* previousEntry = m_pSelectedEntry;
    zcNode* previousNode = m_pSelectedNode;
    m_pSelectedEntry = m_pEntries->GetSelectedEntry();
    m_pSelectedNode = m_pEntries->GetSelectedNode();
    // Drops the old count and asks for a new one, as it belonged to the previous selection.
    m_nWordCount = -1;
    m_bRecountWords = true;
    UpdateEntryButtons();
    // Another entry gets its tree; a node chosen in the tree keeps the tree as it is. The
    // attribute panels follow the selected node either way.
    if (m_pSelectedEntry != previousEntry)
        RecreateLemmaTree();
    if (m_pSelectedEntry != previousEntry || m_pSelectedNode != previousNode)
        RebuildAttributes(false);
    if (m_pSelectedEntry != previousEntry)
        RecreateBilingualRefs();
    // A page asked for is never kept as the entry's edit page.
    const bool refreshPending = m_bRefreshPreview || m_bShowingAskedPage;
    // Any selection, also of the same entry again, ends the hold of a page asked for.
    m_bShowingAskedPage = false;
    m_bRefreshPreview = true;
    PreviewFocusSelectedNode(previousEntry, refreshPending);
    // Fired after the window's own members and panels are updated, so listeners that query the
    // window find the new selection.
    if (fireEvent)
        Evt_CLang_SelectedNodeChanged.Trigger(this, m_pSelectedNode);
    // The XML editor tab shows the selected node.
    if (m_pXMLEditor)
        m_pXMLEditor->SetNode(m_pSelectedNode);
}

void CSection::EntryFirst()
{
    m_pEntries->EntryFirst();
}

void CSection::EntryLast()
{
    m_pEntries->EntryLast();
}

void CSection::EntryNext()
{
    m_pEntries->EntryNext();
}

void CSection::EntryPrevious()
{
    m_pEntries->EntryPrevious();
}

std::wstring CSection::GetSelectedEntryTerm() const
{
    return m_pEntries->GetSelectedEntryTerm();
}

void CSection::OnEntryMove(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Brings both ranges to 0 to 3: 12401 from this window and 12396 from the reader's frame both
    // give 1, the previous entry.
    switch (id >= kEntryFirstCommand ? id - kEntryFirstCommand : id - kReaderEntryFirstCommand) {
    case 0:
        zLogUsage("ui,CSection::OnEntryFirst");
        EntryFirst();
        break;
    case 1: EntryPrevious(); break;
    case 2: EntryNext(); break;
    case 3:
        zLogUsage("ui,CSection::OnEntryLast");
        EntryLast();
        break;
    default: break;
    }
}

void CSection::OnListEntry(wxListEvent& event)
{
    // Selection changes made by the program must not be taken for a click, or they would be logged
    // and handled as user choices.
    if (m_pEntries->IsSelectionSuppressed())
        return;
    zLogUsage("ui,EntryList");
    m_pEntries->OnListSelection(event.GetIndex());
}

void CSection::OnMRU(wxListEvent& event)
{
    zLogUsage("ui,CSection::OnMRU");
    m_pEntries->OnMRU(event.GetIndex());
}

// Rebuilds the recent list only when its entries or their order changed; otherwise just the labels
// that differ are rewritten, which avoids flicker and keeps the list's scroll position.
void CSection::RefreshMRUStrings()
{
    if (!m_pRecentList)
        return;
    const std::vector<zcEntry*>& recent = m_pEntries->GetRecentEntries();
    bool same = m_pRecentList->GetItemCount() == static_cast<int>(recent.size());
    // The stored item pointers are compared but not dereferenced, so an entry that has left the
    // recent list is not touched through them.
    for (size_t i = 0; same && i < recent.size(); ++i)
        same = reinterpret_cast<zcEntry*>(m_pRecentList->GetItemData(static_cast<long>(i))) == recent[i];
    if (same) {
        for (size_t i = 0; i < recent.size(); ++i) {
            const wxString label(m_pEntries->GetEntryListLabel(recent[i], true));
            if (m_pRecentList->GetItemText(static_cast<long>(i)) != label)
                m_pRecentList->SetItemText(static_cast<long>(i), label);
        }
        return;
    }
    m_pRecentList->Freeze();
    m_pRecentList->DeleteAllItems();
    for (size_t i = 0; i < recent.size(); ++i) {
        const long row = m_pRecentList->InsertItem(static_cast<long>(i), wxString(m_pEntries->GetEntryListLabel(recent[i], true)));
        // The entry pointer stored with the row is what the comparison above reads on the next
        // call.
        m_pRecentList->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(recent[i]));
    }
    m_pRecentList->Thaw();
}

void CSection::OnEntryListColumnUserResized(wxListEvent& event)
{
    moLog("CSection::OnEntryListColumnUserResized");
    const int column = event.GetColumn();
    if (g_pConfig && column >= 0) {
        // Gives keys such as /UserInterface/Section/EntryListWidthCol2. Column numbers are part of
        // the key, so reordering the columns would attach saved widths to the wrong ones.
        g_pConfig->Write(wxString::Format("%ls/EntryListWidthCol%d", kLayoutPath, column),
                         static_cast<long>(m_pEntryList->GetColumnWidth(column)));
        g_pConfig->Flush();
    }
    // Lets the event travel on to other handlers.
    event.Skip();
}

void CSection::OnQuickSearchChange(wxCommandEvent& event)
{
    m_pEntries->OnQuickSearchChange(event.GetString().ToStdWstring());
}

void CSection::SelectBySearchString(const std::wstring& text)
{
    // Keeps events from reaching this window's handlers until the function returns, so controls
    // changed by the search do not set off a second round of handling.
    wxEventBlocker blocker(this);
    m_pEntries->SelectBySearchString(text);
}

void CSection::OnSelectBySearchStringTimer(wxTimerEvent&)
{
    m_pEntries->OnSearchTimer();
}

void CSection::ClearQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->Clear();
}

std::wstring CSection::GetQuickSearchText() const
{
    return m_pQuickSearch ? m_pQuickSearch->GetValue().ToStdWstring() : std::wstring();
}

void CSection::SetFocusToQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->SetFocus();
}

void CSection::OnGotoQuickSearch(wxCommandEvent&)
{
    zLogUsage("ui,CSection::OnGotoQuickSearch");
    if (m_pQuickSearch) {
        m_pQuickSearch->SetFocus();
        // With the old text selected, the next key typed replaces it.
        m_pQuickSearch->SelectAll();
    }
}

void CSection::OnGotoLemmaList(wxCommandEvent&)
{
    zLogUsage("ui,CSection::OnGotoLemmaList");
    if (m_pEntryList)
        m_pEntryList->SetFocus();
}

// Escape goes to the quick search and Shift+Escape to the entry list. The result tells the caller
// whether the key was used.
bool CSection::OnEscapeKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE)
        return false;
    // An empty event serves here because both handlers ignore their argument.
    wxCommandEvent command;
    if (event.ShiftDown())
        OnGotoLemmaList(command);
    else
        OnGotoQuickSearch(command);
    return true;
}

void CSection::OnCharHook(wxKeyEvent& event)
{
    // Keys other than Escape must be skipped, or wxWidgets would treat them as handled and they
    // would not reach the focused control.
    if (!OnEscapeKey(event))
        event.Skip();
}
