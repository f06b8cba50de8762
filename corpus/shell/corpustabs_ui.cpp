// The frame's notebook: adding, labelling and closing tool panels, the tab mouse commands, the
// searches that open results tabs, and the Window and Tools commands that act on them.
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

#include "Shared/ai/aisettings.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/wordlist.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/tool_ui.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "corpus/shell/searchtabs.h"
#include "corpus/views/wordlistpanel_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "corpus/webmedia/panelspider_ui.h"
#include "quendle/base/log.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/runtime/properties.h"

namespace {

// The tab commands of the mouse settings; 0 closes the tab.
int g_nTabOnIconClick = -1;
// The starting value -1 matches no tab command, so the mouse closes nothing until zInitTabOptions
// has read a 0.
int g_nTabOnDoubleClick = -1;

// Also the offset of the context menu's Close item: OnTabCommand subtracts ID_CORPUS_TAB_FIRST
// from the menu id, which gives 0 for the first id.
constexpr int kTabCommandClose = 0;

// The tab image of a word list that counts; it takes the next one (status 1) when finished.
constexpr int kWordlistBusyImage = 4;

// A hit anywhere on a tab: the toolkit tells its icon, its label and the rest of it apart.
constexpr long kOnTab = wxBK_HITTEST_ONICON | wxBK_HITTEST_ONLABEL | wxBK_HITTEST_ONITEM;

// The Tools menu's plug-ins in listing order: those not left out of the menu, at most 32.
std::vector<zsPlugin> ListedPlugins()
{
    // UpdateToolsPluginsMenu numbers its items by position in this list and OnToolsPlugin looks
    // the position up again, so both must get the same order. Rebuild the menu whenever the
    // registry's content changes.
    std::vector<zsPlugin> listed;
    if (!g_pPluginRegistry)
        return listed;
    // The limit counts listed plug-ins, not examined ones, so an excluded plug-in takes up no
    // place in the menu.
    for (int i = 0; i < g_pPluginRegistry->GetNumPlugins() && int(listed.size()) < kMaxToolsMenuPlugins; ++i) {
        zsPlugin plugin;
        if (g_pPluginRegistry->GetPlugin(i, plugin) && !plugin.bExcludeFromToolsMenu)
            listed.push_back(plugin);
    }
    return listed;
}

} // namespace

void zInitTabOptions()
{
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_INTEGER, L"/Tabs", L"OnIconClick", L"-1",
                         L"Set this to '0' to enable close-tab-on-clicking-tab-icon. Requires application restart.");
    options->AddProperty(zTYPE_INTEGER, L"/Tabs", L"OnDoubleClick", L"-1",
                         L"Set this to '0' to enable close-tab-on-double-clicking-tab. Requires application restart.");
    // The values are copied once into the globals and the mouse handlers look only at those, which
    // is why a changed setting needs a restart.
    g_nTabOnIconClick = options->GetInt(L"/Tabs", L"OnIconClick", -1);
    g_nTabOnDoubleClick = options->GetInt(L"/Tabs", L"OnDoubleClick", -1);
}

void CCorpusFrame::AddToolPanel(CTool* tool, bool select, int image)
{
    if (!tool)
        return;
    tool->Init();
    // The page is appended, so the current page count is the index it will get: with three tabs
    // open the new one is labelled for index 3.
    const std::wstring label = GetPanelDisplayTextHelper(tool, m_pNotebook->GetPageCount());
    m_pNotebook->AddPage(tool, label, select, image < 0 ? 0 : image);
    // Connected last, when the panel has its page, because OnPanelStatusChanged ignores a panel it
    // cannot find in the notebook.
    tool->sigStatusChanged.Connect([this](CTool* panel, int32_t status) { OnPanelStatusChanged(panel, status); });
}

int CCorpusFrame::FindPage(CTool* tool) const
{
    if (!tool || !m_pNotebook)
        return -1;
    // The toolkit answers wxNOT_FOUND, which is -1, for a window that is not a page, so callers
    // need only test for a negative result.
    return m_pNotebook->FindPage(tool);
}

void CCorpusFrame::OnCmdSpider(wxCommandEvent&)
{
    if (!m_pNotebook)
        return;
    // The idle image (5) until the tab reports downloads running.
    AddToolPanel(new CPanelSpider(m_pCorpus, m_pNotebook), true, 5);
}

void CCorpusFrame::ClosePanel(CTool* tool)
{
    // The index is taken first because it is needed twice later, to delete the page and to tell
    // the listeners, when `tool` no longer exists.
    const int page = FindPage(tool);
    if (page < 0)
        return;
    // Done has to come before DeletePage, which destroys the panel window.
    tool->Done();
    m_pNotebook->DeletePage(size_t(page));
    m_bReleaseMemory = true;
    // Listeners get the index the page had; by now the pages after it have moved down by one.
    g_sigWindowDeleted.Emit(page);
    // A label depends on the tab's position, so the tabs behind the closed one need new text.
    UpdateAllPageTexts();
}

void CCorpusFrame::DoTabCommand(CTool* tool, int command)
{
    if (!tool)
        return;
    if (command == kTabCommandClose) {
        // A results tab goes with its search: the corpus clears it and OnClearSearch removes the
        // page, so no tab outlives its search nor a search its tab.
        if (tool->GetTypeName() == L"CSearchResults")
            m_pCorpus->ClearSearch(static_cast<CSearchResults*>(tool)->GetSearchId());
        // After a cleared search the panel is normally destroyed already. FindPage only compares
        // the pointer with the notebook's pages, so this test does not touch the panel; a results
        // tab that is still there is closed like any other.
        if (FindPage(tool) >= 0)
            ClosePanel(tool);
    } else {
        moLogError("Unknown tabcommand %d", command);
    }
}

std::wstring CCorpusFrame::GetPanelDisplayTextHelper(CTool* tool, size_t index) const
{
    if (!tool)
        return L"?";
    return zSearchTabLabel(tool->GetToolName(), index);
}

void CCorpusFrame::UpdatePageText(size_t index)
{
    if (index >= m_pNotebook->GetPageCount())
        return;
    const wxString label = GetPanelDisplayTextHelper(GetPanel(index), index);
    // The text is set only when it differs, which spares the unchanged tabs when
    // UpdateAllPageTexts runs over the whole notebook.
    if (m_pNotebook->GetPageText(index) != label)
        m_pNotebook->SetPageText(index, label);
}

void CCorpusFrame::UpdateAllPageTexts()
{
    for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
        UpdatePageText(i);
}

CTool* CCorpusFrame::GetPanel(size_t index) const
{
    if (!m_pNotebook || index >= m_pNotebook->GetPageCount())
        return nullptr;
    // A page that is not a CTool gives null too, so callers must test the result even for an index
    // in range.
    return dynamic_cast<CTool*>(m_pNotebook->GetPage(index));
}

CTool* CCorpusFrame::GetCurrentPanel() const
{
    const int page = m_pNotebook ? m_pNotebook->GetSelection() : wxNOT_FOUND;
    return page == wxNOT_FOUND ? nullptr : GetPanel(size_t(page));
}

size_t CCorpusFrame::GetNumPanels() const
{
    return m_pNotebook ? m_pNotebook->GetPageCount() : 0;
}

size_t CCorpusFrame::CountPanelsOfType(const std::wstring& typeName) const
{
    size_t count = 0;
    // The type name must match exactly; a page that is no tool is passed over.
    for (size_t i = 0; i < GetNumPanels(); ++i)
        if (CTool* tool = GetPanel(i); tool && tool->GetTypeName() == typeName)
            ++count;
    return count;
}

int CCorpusFrame::DoSearch(const std::wstring& text)
{
    moLog(L"CCorpusFrame::DoSearch %ls", text.substr(0, kMaxSearchTextChars).c_str());
    if (text.empty() || m_pCorpus->GetNumTexts() == 0)
        return 0;
    // The split is told how many searches are held already, so the cap covers old and new
    // together; parts beyond it come back in leftOut and are not searched.
    const zsSearchSplit split = zSplitSearchText(text, m_pCorpus->GetNumSearches());
    int last = 0;
    CSearchResults* lastPanel = nullptr;
    moLog("{");
    size_t number = 0;
    // The tabs of a batch go in unselected and the last is brought to the front once: a tab
    // brought to the front is laid out and drawn, which for hundreds of queries took seconds.
    m_pNotebook->Freeze();
    for (const std::wstring& query : split.queries) {
        // Counted before the search is tried, so the number in the log stays in step with the
        // query even when an earlier one started nothing.
        ++number;
        moLog(L"DOSEARCH[%d/%d]: %ls", int(number), int(split.partCount), query.c_str());
        const int id = m_pCorpus->Search(query);
        // Id 0 means no search was started, so the query gets no tab and the loop goes on with the
        // next.
        if (id == 0)
            continue;
        auto* panel = new CSearchResults(m_pCorpus, m_pNotebook, query, id);
        AddToolPanel(panel, false, CSearchResults::StateRunning);
        // This signal belongs to results panels alone, so it is connected here and not in
        // AddToolPanel, which handles the status signal common to all tools.
        panel->sigSearchStateChanged.Connect(
            [this](CSearchResults* p, int a, int b) { OnSearchStateChanged(p, a, b); });
        last = id;
        lastPanel = panel;
        moLog(L"DOSEARCH[%d/%d]: %ls: DONE", int(number), int(split.partCount), query.c_str());
    }
    m_pNotebook->Thaw();
    // When no search was started lastPanel is still null, FindPage gives -1 and the selection
    // stays where it was.
    if (const int page = FindPage(lastPanel); page >= 0)
        m_pNotebook->SetSelection(size_t(page));
    moLog("}");
    if (!split.leftOut.empty()) {
        std::wstring names;
        // Each name is quoted and all but the first get a comma in front: x and y become "x", "y".
        for (const std::wstring& part : split.leftOut)
            names += (names.empty() ? L"\"" : L", \"") + part + L"\"";
        const std::wstring message = L"Not searched (the corpus already holds " +
                                     std::to_wstring(kMaxHeldSearches) + L" searches; close some first): " + names;
        moLog(L"%ls", message.c_str());
        if (GetStatusBar())
            SetStatusText(message);
    }
    return last;
}

void CCorpusFrame::OnClearSearch(int searchId)
{
    moLog("OnClearSearch: %d", searchId);
    m_bReleaseMemory = true;  // the search's results go once it is deleted
    // The corpus tells before it lets go of the search: two equal queries share one search under
    // two ids, and every tab of that search goes (as does any whose search is already gone).
    const CCorpusSearch* gone = m_pCorpus->GetSearchByID(searchId);
    bool removed = false;
    // Runs from the last page to the first, because deleting a page shifts only those after it,
    // which have been visited already. With three pages the order is 2, 1, 0.
    for (size_t i = m_pNotebook->GetPageCount(); i-- > 0;) {
        auto* results = dynamic_cast<CSearchResults*>(GetPanel(i));
        if (!results)
            continue;
        const CCorpusSearch* shown = m_pCorpus->GetSearchByID(results->GetSearchId());
        // A tab stays only if its id differs, its search still exists and that search is not the
        // one going. Say ids 7 and 9 share one search and 12 has its own: clearing 7 removes the
        // tabs of 7 and 9 and keeps that of 12.
        if (results->GetSearchId() != searchId && shown && shown != gone)
            continue;
        // Copied now, since the log line after DeletePage needs the name when the panel is gone.
        const std::wstring name = results->GetToolName();
        moLog(L"Frm[%ls]Done", name.c_str());
        results->Done();
        m_pNotebook->DeletePage(i);
        moLog(L"Frm[%ls]Done:DeletePage-Done", name.c_str());
        removed = true;
    }
    // Labels are renewed once after the loop, when the remaining tabs have their final positions.
    if (removed)
        UpdateAllPageTexts();
}

void CCorpusFrame::OnSearchStateChanged(CTool* panel, int a, int b)
{
    auto* results = dynamic_cast<CSearchResults*>(panel);
    const int page = FindPage(panel);
    if (!results || page < 0)
        return;
    // The panel's own pause flag is asked first and overrides the search state, so a paused tab
    // keeps the paused image whatever state its search reports.
    if (results->IsPaused()) {
        if (a != b)
            m_pNotebook->SetPageImage(size_t(page), CSearchResults::StatePaused);
        UpdatePageText(size_t(page));
        return;
    }
    // The state constants double as indexes into the notebook's tab images, here and in DoSearch,
    // so the two orders must be kept the same. The image is set only when `a` and `b` differ.
    switch (results->GetSearchState()) {
    case CSearchResults::StateRunning:
        if (a != b)
            m_pNotebook->SetPageImage(size_t(page), CSearchResults::StateRunning);
        UpdatePageText(size_t(page));
        break;
    case CSearchResults::StatePaused:
        if (a != b)
            m_pNotebook->SetPageImage(size_t(page), CSearchResults::StatePaused);
        break;
    case CSearchResults::StateFinished:
        if (a != b)
            m_pNotebook->SetPageImage(size_t(page), CSearchResults::StateFinished);
        UpdatePageText(size_t(page));
        break;
    default:
        break;
    }
}

void CCorpusFrame::OnPanelStatusChanged(CTool* panel, int status)
{
    const int page = FindPage(panel);
    if (page < 0)
        return;
    const std::wstring type = panel->GetTypeName();
    // Status 0 gives image 4 and status 1 gives image 5, the same numbers the word list and
    // crawler tabs are opened with. A negative status, or another type of panel, leaves the image
    // alone and renews only the label.
    if (status >= 0 && (type == L"CPanelWordlist" || type == L"CPanelSpider"))
        m_pNotebook->SetPageImage(size_t(page), status + 4);
    UpdatePageText(size_t(page));
}

void CCorpusFrame::OnWindowClose(wxCommandEvent&)
{
    CTool* tool = GetCurrentPanel();
    if (!tool)
        return;
    // Results tabs are closed through the corpus, so other tabs showing the same search go as
    // well. A configuration panel is left open by this command. `tool` must not be used after
    // either call, as its page may be destroyed.
    const std::wstring type = tool->GetTypeName();
    if (type == L"CSearchResults")
        m_pCorpus->ClearSearch(static_cast<CSearchResults*>(tool)->GetSearchId());
    else if (type != L"CCorpusConfigure")
        ClosePanel(tool);
}

void CCorpusFrame::OnWindowCloseAllSearches(wxCommandEvent&)
{
    // Only the corpus is told; this handler removes no page itself.
    m_pCorpus->ClearSearches();
}

void CCorpusFrame::OnTabCommand(wxCommandEvent& event)
{
    if (m_nContextTabHandle == 0)
        return;
    // The tab is remembered by handle and not by pointer, so one closed since the right click is
    // simply not found. The handle is reset after use, and a later command cannot reach the same
    // tab by accident.
    if (CTool* tool = CToolManager::FindToolByHandle(m_nContextTabHandle)) {
        DoTabCommand(tool, event.GetId() - ID_CORPUS_TAB_FIRST);
        m_nContextTabHandle = 0;
    }
}

void CCorpusFrame::OnNotebookLeftDown(wxMouseEvent& event)
{
    long flags = 0;
    const int page = m_pNotebook->HitTest(event.GetPosition(), &flags);
    // Page 0 cannot be closed with the mouse, and the test for 1 or more also rejects a miss,
    // which is -1. Returning without Skip keeps the notebook from going on to handle a click on a
    // tab that has just been removed.
    if (g_nTabOnIconClick == kTabCommandClose && page >= 1 && (flags & wxBK_HITTEST_ONICON)) {
        DoTabCommand(GetPanel(size_t(page)), kTabCommandClose);
        return;
    }
    // Skip passes the click on to the notebook, which needs it to select the tab.
    event.Skip();
}

void CCorpusFrame::OnNotebookDoubleClick(wxMouseEvent& event)
{
    long flags = 0;
    const int page = m_pNotebook->HitTest(event.GetPosition(), &flags);
    // Unlike the single click, which must hit the icon, a double click counts anywhere on the tab;
    // page 0 is again left out.
    if (g_nTabOnDoubleClick == kTabCommandClose && page >= 1 && (flags & kOnTab))
        DoTabCommand(GetPanel(size_t(page)), kTabCommandClose);
}

void CCorpusFrame::OnNotebookRightClick(wxContextMenuEvent& event)
{
    // Reset first, so that a click that misses the tabs leaves no earlier tab for OnTabCommand to
    // act on.
    m_nContextTabHandle = 0;
    long flags = 0;
    const wxPoint at = m_pNotebook->ScreenToClient(event.GetPosition());
    // A context menu asked for from the keyboard carries wxDefaultPosition instead of a point, so
    // it picks no tab and no menu is shown.
    const int page = event.GetPosition() == wxDefaultPosition ? wxNOT_FOUND : m_pNotebook->HitTest(at, &flags);
    CTool* tool = page >= 1 ? GetPanel(size_t(page)) : nullptr;
    if (!tool || !(flags & kOnTab))
        return;
    m_nContextTabHandle = tool->GetToolHandle();
    wxMenu menu;
    menu.Append(ID_CORPUS_TAB_FIRST, "&Close");
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, "Cancel\tEsc");
    // The frame shows the menu, so the point is converted to the frame's coordinates, not the
    // notebook's as for the hit test. The call returns once the menu is closed, so the local menu
    // object lives long enough.
    PopupMenu(&menu, ScreenToClient(event.GetPosition()));
}

void CCorpusFrame::OnToolsOptions(wxCommandEvent&)
{
    // The menu label serves as the dialog title once its codes are removed: "&Options\tF2" would
    // become "Options".
    wxString title = wxStripMenuCodes(zTranslate("MENU_TOOLS_OPTIONS"), wxStrip_All);
    CDlgProperties dialog(this, zGetOptions(), title.ToStdWstring(), L"", L"", L"");
    dialog.ShowModal();
    // The key lives in its private file, never in the settings: read it afresh from there.
    zLoadOpenAIAPIKey(zGetOptions());
}

void CCorpusFrame::UpdateToolsPluginsMenu()
{
    if (!m_pToolsMenu)
        return;
    for (int id : m_aPluginItemIds)
        m_pToolsMenu->Destroy(id);
    // Recorded ids mean that a separator was inserted along with them. With the plug-in items
    // destroyed it is the item at position 3, after the three fixed items; the ids are therefore
    // cleared only after this test.
    if (!m_aPluginItemIds.empty() && m_pToolsMenu->GetMenuItemCount() > 3)
        m_pToolsMenu->Destroy(m_pToolsMenu->FindItemByPosition(3));
    m_aPluginItemIds.clear();
    const std::vector<zsPlugin> listed = ListedPlugins();
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto label = zToolsPluginLabel(listed[i].sName, int(i));
        const int id = ID_CORPUS_PLUGIN_FIRST + int(i);
        m_pToolsMenu->Insert(3 + i, id, *label, listed[i].sName);
        m_aPluginItemIds.push_back(id);
    }
    // Inserted last, the separator pushes the plug-ins down: two of them go in at positions 3 and
    // 4 and end up at 5 and 4's neighbours, 4 and 5, below it.
    if (!listed.empty())
        m_pToolsMenu->InsertSeparator(3);
}

void CCorpusFrame::OnToolsPlugin(wxCommandEvent& event)
{
    const std::vector<zsPlugin> listed = ListedPlugins();
    // An id below the first plug-in id wraps round to a huge unsigned number, so the one range
    // test below catches both ends.
    const size_t index = size_t(event.GetId() - ID_CORPUS_PLUGIN_FIRST);
    if (index >= listed.size())
        return;
    moLog(L"OnToolsPlugin: Invoking plugin %ls", listed[index].sName.c_str());
    // An index within the list also proves that the registry exists, since ListedPlugins returns
    // nothing without one.
    g_pPluginRegistry->InvokePlugin(listed[index]);
}

void CCorpusFrame::OnSaveWordList(wxCommandEvent&)
{
    if (!m_pCorpus || m_pCorpus->GetNumTexts() == 0)
        return;
    zWordlist list;
    {
        // The inner block destroys the progress dialog before the file dialog opens.
        zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), L"", 0);
        // The list is counted before a file name is asked for; a false result ends the command
        // here with no message and nothing written.
        if (!zGenerateWordlist(m_pCorpus, list, 1, &progress))
            return;
    }
    const std::wstring filter = zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") +
                                L" (*.*)|*.*";
    const std::wstring path =
        zDlgFileSave(filter, L"", L"zdCorpus Wordlist.txt", zTranslate("DLG_FILE_SELECTOUTPUTFILE"), this);
    if (path.empty())
        return;
    if (zSaveWordlist(list, path))
        zShellExecuteW(path);
    else
        zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}

CTool* CCorpusFrame::OpenWordlistTool(const std::vector<CText*>* texts)
{
    // A list of texts that is given but empty is treated like an empty corpus; only a null pointer
    // stands for all texts.
    if (!m_pCorpus || m_pCorpus->GetNumTexts() == 0 || (texts && texts->empty())) {
        zMessageBox(L"Wordlist: there are no texts to count; add texts to the corpus first.", wxString(),
                    wxOK | wxICON_INFORMATION, this);
        return nullptr;
    }
    auto* panel = new CPanelWordlist(m_pNotebook, m_pCorpus, texts);
    AddToolPanel(panel, true, kWordlistBusyImage);
    // The notebook owns the panel, so the pointer returned is good only until the tab is closed.
    return panel;
}

void CCorpusFrame::OnWordlist(wxCommandEvent&)
{
    OpenWordlistTool(nullptr);
}
