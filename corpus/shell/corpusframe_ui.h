#pragma once
// The corpus program's main window: the menus, a notebook of tool panels, the corpus file
// commands and the recent-files list. One frame for the program's life.
#include <wx/frame.h>
#include <wx/bookctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Shared/recent/recent.h"
#include "quendle/base/signal.h"

class CCorpus;
class CText;
class CController;
class CDlgAbout;
class CTool;
class CToolbar;
class wxNotebook;
class wxDropFilesEvent;
class wxMouseEvent;
class wxContextMenuEvent;

class CCorpusFrame : public wxFrame
{
public:
    /// `corpus` is the controller's (not owned, never null); `controller` may be null (then the
    /// commands that need it say they are not available).
    CCorpusFrame(const wxString& title, CCorpus* corpus, CController* controller);
    ~CCorpusFrame() override;

    void UpdateTitle();
    /// Asks the window to close (a close that cannot be refused); true.
    bool CloseApplication();

    // ---- corpus files
    /// Adds the corpus file's texts to the corpus; false (the user told why) when it could not be
    /// read. A cancelled load leaves an empty untitled corpus and gives true.
    bool DoOpen(const std::wstring& path);
    /// Writes the corpus file; an empty path asks for one. False (the user told why) when it
    /// failed or was cancelled: the corpus stays dirty, the file name as it was.
    bool DoSave(const std::wstring& path);
    bool DoSaveAs();
    /// Closes every panel and empties the corpus; with `currentDocumentChange` the file name is
    /// cleared and the dirty mark too.
    bool DoClose(bool currentDocumentChange);
    /// Adds a new configuration panel.
    void DoNew();
    /// True when the caller may go on: the corpus is clean, the user saved it or said No. An
    /// unattended run saves a dirty corpus to its autosave file first.
    bool TakeCareOfDirtyDocument();
    void SetDocumentFilename(const std::wstring& path);
    const std::wstring& GetDocumentFilename() const { return m_sFilename; }
    /// Opens the file from the command line, else the one open when the program last ended.
    void OpenInitialDocument(const std::wstring& path);
    /// Opens a recent file (after the unsaved-changes question); one that cannot be opened leaves
    /// the list.
    void LoadMRUItem(const std::wstring& path);
    void MRUAdd(const std::wstring& path);
    void MRURemove(const std::wstring& path);
    void UpdateMenuFromMRU();
    const CMRU& GetMRU() const { return m_MRU; }

    /// Adds a panel (already constructed on the notebook) as a page: Init, the page with its
    /// name and image, selected when asked.
    void AddToolPanel(CTool* tool, bool select, int image);
    /// Removes the panel's page (Done first), tells g_sigWindowDeleted and renews every label;
    /// nothing for a null panel or one that is not a page.
    void ClosePanel(CTool* tool);
    /// Tab command 0 closes the panel; any other is logged as unknown.
    void DoTabCommand(CTool* tool, int command);
    /// Opens a word list tab counting `texts` (null: every text of the corpus); a corpus without
    /// texts tells the user instead. The new panel, or null.
    CTool* OpenWordlistTool(const std::vector<CText*>* texts);
    /// Starts one search per "#"-separated part of `text` and adds a results tab for each; the
    /// id of the last search started, 0 when none. Parts left out by the held-searches cap are
    /// named in the status bar.
    int DoSearch(const std::wstring& text);
    /// The label of the tab at `index` for `tool` ("?" for none).
    std::wstring GetPanelDisplayTextHelper(CTool* tool, size_t index) const;
    void UpdatePageText(size_t index);
    void UpdateAllPageTexts();
    /// The panel of page `index`, null out of range.
    CTool* GetPanel(size_t index) const;
    CTool* GetCurrentPanel() const;
    size_t GetNumPanels() const;
    size_t CountPanelsOfType(const std::wstring& typeName) const;
    /// Rebuilds the Tools menu's plug-in items from the plug-in registry.
    void UpdateToolsPluginsMenu();
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    /// The longest run of the window's 100 ms timer so far, in milliseconds (it must stay short:
    /// the window answers nothing meanwhile).
    double GetLongestTimerTickMs() const { return m_fLongestTickMs; }
    CToolbar* GetCorpusToolbar() const { return m_pToolbar; }
    CDlgAbout* GetAboutDialog() const { return m_pAbout; }

private:
    void CreateMenus();
    void OnClearSearch(int searchId);
    void OnSearchStateChanged(CTool* panel, int a, int b);
    void OnPanelStatusChanged(CTool* panel, int status);
    int FindPage(CTool* tool) const;
    void OnWindowClose(wxCommandEvent& event);
    void OnWindowCloseAllSearches(wxCommandEvent& event);
    void OnTabCommand(wxCommandEvent& event);
    void OnNotebookLeftDown(wxMouseEvent& event);
    void OnNotebookDoubleClick(wxMouseEvent& event);
    void OnNotebookRightClick(wxContextMenuEvent& event);
    void OnToolsOptions(wxCommandEvent& event);
    void OnToolsPlugin(wxCommandEvent& event);
    void OnSaveWordList(wxCommandEvent& event);
    void OnWordlist(wxCommandEvent& event);
    void CloseAndRenew();
    bool WriteAutosave();
    void ShowFileError(const std::wstring& path, const std::wstring& reason);
    void NotAvailable(const wxString& command);

    void OnOpen(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnNotAvailable(wxCommandEvent& event);
    /// Tools > Web Crawler: opens a crawler tab on the current corpus.
    void OnCmdSpider(wxCommandEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnToolsCharacter(wxCommandEvent& event);
    void OnFileMRU(wxCommandEvent& event);
    void OnSelectTab(wxCommandEvent& event);
    void OnHelpUserGuide(wxCommandEvent& event);
    void OnHelpWebsite(wxCommandEvent& event);
    void OnHelpSupport(wxCommandEvent& event);
    void OnHelpCheckForUpdates(wxCommandEvent& event);
    void OnHelpAbout(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    /// Polls the linked editor at most every kLinkedPollMs while the link is up.
    void PollLinkedMode();
    void OnDropFiles(wxDropFilesEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    zcSignalHandle m_hDirty = 0;
    std::wstring m_sFilename;
    std::wstring m_sLastFilename;
    wxMenu* m_pRecentMenu = nullptr;
    CMRU m_MRU;
    wxTimer m_Timer;
    wxMenu* m_pFileMenu = nullptr;
    wxMenu* m_pViewMenu = nullptr;
    wxMenu* m_pToolsMenu = nullptr;
    wxMenu* m_pWindowMenu = nullptr;
    wxMenu* m_pHelpMenu = nullptr;
    CCorpus* m_pCorpus;
    CController* m_pController;
    CDlgAbout* m_pAbout = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CToolbar* m_pToolbar = nullptr;
    zcSignalHandle m_hSearchRemoved = 0;
    zcSignalHandle m_hDoSearch = 0;
    int32_t m_nContextTabHandle = 0;
    std::vector<int> m_aPluginItemIds;
    static constexpr int kLinkedPollMs = 500;
    std::chrono::steady_clock::time_point m_LastPoll{};
    bool m_bPolling = false;
    /// A tab or a search went: once no cleared search is left to delete, the memory their word
    /// lists, results and counts held is handed back to the system (the allocator keeps it).
    bool m_bReleaseMemory = false;
    double m_fLongestTickMs = 0;

    wxDECLARE_EVENT_TABLE();
};

/// Reads the tab mouse settings ("/Tabs" "OnIconClick", "OnDoubleClick": 0 closes the tab,
/// anything else does nothing), registering them first; called once by the frame.
void zInitTabOptions();

/// The main frame; null before it is built and after it is gone.
CCorpusFrame* zGetFrame();
/// Queues the menu command `id` to the frame (run later from the event loop); nothing without one.
void zPostMenuCommand(int id);
/// Keeps the frame alive during a long operation: see zFakeIdleProcessMessageLoopFor.
void zFakeIdleProcessMessageLoop(unsigned milliseconds);
