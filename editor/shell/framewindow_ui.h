#pragma once
// The editor's main window: holds the open document's section windows, menus and toolbars.
//
// The frame's members are implemented in several files of this folder, one per concern; each
// block below names the concern it belongs to.
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/recent/recent.h"
#include "editor/control/controllerframe.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/powermode.h"
#include "quendle/base/stopwatch.h"
#include "quendle/text/guid.h"

class zcDocument;
class zcEvent;
class zcNode;
class zcElementDetailsTarget;
class zcTaggedEntriesSource;
class CSectionWindow;
class CTabs;
class CZDWindow;
class wxDC;
class wxStatusBar;
class zcIO;
class zcMenuHelper;
class zcMenuStates;
class CZDMainToolbar;
class wxMenu;
class wxMenuBar;

class CFrameWindow : public wxFrame, public zcControllerFrame
{
public:
    /// `startPage` false leaves the start page unbuilt (a document is about to open); it is built
    /// when it is first shown.
    CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size, bool startPage = true);

    // ---- construction, child windows, section layout, status bar and title, timers, interface
    ~CFrameWindow() override;

    /// Creates and registers one section window per section of `doc` (one for the document root
    /// when it has no sections or is a TMX or XLIFF document), selects the stored section and
    /// applies the tabbed view. Nothing for null.
    void CreateSectionWindows(zcDocument* doc);
    /// Closes, unregisters and destroys every window of the window list, and the tab strip; the
    /// entry counts leave the status bar with them.
    void DeleteSectionWindows();
    /// Status-bar field 0: each section window's title and number of entries ("" without windows).
    void ShowEntryCounts();
    /// The section windows' numbers of entries, in window-list order.
    std::vector<int> EntryCounts() const;
    /// Rebuilds every section window after the document's sections changed.
    void OnSectionsChanged();
    void CreateTabs(int selected);
    void DeleteTabs();
    void UpdateTabTitles();
    /// "<i+1>. <name> [<code>]" of section i of the open document; empty when there is none.
    std::wstring GetTabTitle(int index) const;
    /// Selects the tab of `window` (switching the windows) when the view is tabbed.
    void SetSelectedTabBySectionWindow(CSectionWindow* window);
    /// Inverts and stores the tabbed-view preference and applies it.
    void SetUseTabbedView();
    void SwitchFromSideBySideToTabbed();
    void SwitchFromTabbedViewToSideBySide();
    /// Shows only the focused section window, or all of them again.
    void ToggleExpandedView();
    /// Leaves the expanded view before an operation that needs every section window.
    void EnsureNotInExpandedView();
    /// Lays the child windows (or the start page) out in a client area of that size.
    void PositionWindows(int width, int height);
    void RepositionWindows();
    /// Remembers the focused section window as the selected section and draws the selection
    /// frame of two side-by-side windows; `dc` null draws on a client context.
    void UpdateSelectedWindow(bool force, wxDC* dc);
    bool IsTabbedMode() const { return m_bTabbedMode; }
    bool HasTabs() const override { return m_pTabs != nullptr; }
    /// The section tab strip; null unless the section windows are shown in tabs.
    CTabs* GetTabs() const { return m_pTabs; }
    /// The window of the window list that holds the keyboard focus, or null.
    CZDWindow* GetFocusedWindow() const;
    /// The section window of the application's selected section, or null.
    CSectionWindow* GetSelectedSectionWindow() const override;
    /// The section window whose section contains `node`, or null.
    CSectionWindow* FindSectionWindowForNode(zcNode* node) const override;
    /// The same, by the names scripts use: the section window of a node (or of a language), and
    /// the window holding the keyboard focus.
    CSectionWindow* GetSectionWindow(zcNode* node) const { return FindSectionWindowForNode(node); }
    CZDWindow* GetSelectedWindow() const { return GetFocusedWindow(); }
    /// The window's tagged entries when it keeps tags (subentries.h), else null.
    const zcTaggedEntriesSource* GetTaggedEntriesSource(CSectionWindow* window) const override;
    zcElementDetailsTarget* GetElementDetailsTarget(CSectionWindow* window) const override;
    /// The selected section window's section node, else the dictionary's first language, else null.
    zcNode* GetCurrentLanguage() const;
    /// The page shown while no document is open.
    void ShowStartPage();
    void HideStartPage();
    /// The start page panel (a CStartPage); null until first shown.
    wxWindow* GetStartPage() const { return m_pStartPage; }

    /// Sets a status-bar field; nothing without a status bar or for a field it does not have.
    void SetStatusFieldText(const wxString& text, int field);
    /// Rebuilds field 1 (the current user).
    void UpdateStatusBar1();
    /// Rebuilds field 2 (server, database cache, word count).
    void UpdateStatusBar2();
    /// Rebuilds the title; sets it only when it changed.
    void UpdateTitle();
    /// Shows a transient notice in the title and field 0 for `displayMs` milliseconds.
    void SetStatusNotice(const wxString& text, int displayMs);
    bool IsStatusBarShown() const { return m_bShowStatusBar; }

    /// Stops the frame timer (closing the window) and starts it again (a cancelled close).
    void StopFrameTimer();
    void StartFrameTimer();
    /// Restarts the three timers with the intervals of the current power mode.
    void ApplyTimerIntervals();
    /// The clock on which the automatic backup measures its interval (null: the monotonic
    /// clock); the interval starts again from now.
    void SetBackupClock(zfnMonotonicClock clock);

    /// Deletes the frame's open tool windows (not the start page).
    void CloseOpenDialogs();
    /// Forgets the compare window, which is closing itself.
    void ForgetCompareDialog();

    void OnWindowNext(wxCommandEvent& event);
    void OnWindowPrevious(wxCommandEvent& event);
    /// View > Wide tools window: flips and stores the option; the section windows lay out again.
    void OnViewWideToolsWindow(wxCommandEvent& event);
    void OnViewTreeViewDragAndDrop(wxCommandEvent& event);
    void OnWindowSwop(wxCommandEvent& event);
    void OnWindowTabbedView(wxCommandEvent& event);
    void ExpView(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    /// The View menu's web layout engine items: store the choice for the next start.
    void OnViewHtmlProvider(wxCommandEvent& event);

    // ---- what the command controller asks of the frame (see controllerframe.h)
    wxWindow* GetControllerParent() override { return this; }
    void GetControllerFrameSize(int& width, int& height) const override;
    std::vector<CSectionWindow*> GetSectionWindowList() const override;
    /// The section windows as the targets of changed settings, in window-list order.
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override;
    unsigned GetWindowListCount() const override;
    void PostMenuCommand(int id) override;
    void ApplyToolbarIconSizes(bool mainToolbar) override;
    void OpenBrowserWindow(const std::wstring& url) override;
    /// The browser window open on the address, or null.
    wxWindow* GetBrowserWindow(const std::wstring& url) const;
    /// Closes every browser window.
    void CloseBrowserWindows();
    void OnBrowserWindowDestroyed(wxWindowDestroyEvent& event);
    bool IsLowPowerMode() const override;
    void ToggleLowPowerMode() override;

    // ---- menus, toolbars and the command table
    /// Builds the menu bar and pushes the command handler; the constructor calls it once, after
    /// zGetFrame returns this frame.
    void InitMenus();
    /// Pops and deletes the command handler; the destructor calls it before the window goes.
    void DoneMenus();
    /// Builds the menu bar (and the main toolbar, when there is one) again with the current
    /// catalogue's texts, for a change of interface language; enable states are set again.
    void RebuildMenusAndToolbars();
    /// Enable states after the open document changed (`open`: a document is now open); ends with
    /// UpdateEntryMenuStates.
    void UpdateMenuStates(bool open);
    /// Enable states of the items that depend on the selected section window and entry.
    void UpdateEntryMenuStates();
    /// Enable states of the items that depend on the logged-on user's privileges.
    void UpdatePrivilegeMenuStates();
    /// Enable states of the items that depend on the number of windows.
    void UpdateWindowMenuStates();
    /// Creates the main toolbar for the open document (replacing an existing one).
    void TBCreate();
    /// Removes and deletes the main toolbar; nothing when there is none.
    void TBDestroy();
    CZDMainToolbar* GetMainToolbar() const { return m_pMainToolbar; }
    /// Whether the import source with this tag only merges into a document (flag 0x80); false for
    /// a tag no import item was made for.
    bool IsMergeOnlyImport(const std::wstring& tag) const;
    /// The command handler of the menus (named-interface items); null before InitMenus.
    zcMenuHelper* GetCommandHandler() const { return m_pCommandHandler; }
    /// Handler of commands whose action the program does not have yet: logs that the command is
    /// not available and leaves everything as it was (a check item keeps its mark).
    void OnCommandNotAvailable(wxCommandEvent& event);
    /// Entry > Delete tagged entries: the controller's tagged deletion with a progress dialog.
    void OnDeleteTaggedEntries(wxCommandEvent& event);
    /// The sub-entry commands (zeSubentryCommand) on the selected node of the selected section
    /// window, through its document's controller.
    void OnSubentryCommand(wxCommandEvent& event);
    /// Format > Preview selected only (stored) and Format > Show all (not stored): flip the
    /// setting, check the item and tell the previews (Evt_PreviewOptionChanged).
    void OnFormatPreviewSelectedOnly(wxCommandEvent& event);
    void OnFormatShowAll(wxCommandEvent& event);
    /// Format > Preview all style sets (stored).
    void OnFormatPreviewAllStyleSets(wxCommandEvent& event);
    /// Entry > First, Previous, Next and Last: the selected section window moves its list.
    void OnEntryMove(wxCommandEvent& event);
    /// Entry > Reverse, Web search and Image search on the selected section window.
    void OnEntryReverse(wxCommandEvent& event);
    void OnEntryWebSearch(wxCommandEvent& event);
    void OnEntryImageSearch(wxCommandEvent& event);
    /// View > Linked view: switches the linked-view mode.
    void OnViewToggleLinkedView(wxCommandEvent& event);
    /// Edit > Copy term: the selected section window's term of its selected entry as plain text.
    void OnEditCopyLemmaSign(wxCommandEvent& event);

    // ---- current document, opening, new documents, recent list, saving, closing
    // The current document (g_pDoc, editor/shell/currentdoc.h) and its driver (zApp()'s current
    // IO) are created and destroyed only through these five, document first, driver second.
    /// Makes an empty document of `type` current; returns it.
    zcDocument* Create_Doc(const std::wstring& type);
    /// Makes a driver of `guid` current and attaches g_pDoc; false (nothing changed) when there
    /// is no document, a driver already exists or the registry cannot make one.
    bool Create_IO(const zGUID& guid);
    /// Destroys the current driver (after Evt_DeleteIO); nothing without one.
    void Delete_IO();
    /// Destroys `doc` (the driver must be gone); null only shows the start page.
    void Delete_Doc(zcDocument* doc);
    void ClosePartialDoc(bool deleteIO, zcDocument* doc);

    /// File > Open through the source `guid`: the file dialog or the driver's selector.
    void DoFileOpen(const zGUID& guid);
    /// Opens a data-source string ([user[:password]?](path | TAG|datasource)); true when a
    /// document was opened (or merged) from it.
    bool OpenDocument(std::wstring datasource, bool quiet, bool updateRecent);
    /// Closes the current document and loads `datasource` with the driver `guid`; true when the
    /// new document is open.
    bool LoadDatasource(const std::wstring& datasource, const zGUID& guid, const wxString& user,
                        const wxString& password, bool updateRecent);

    /// The recent-documents list ("TAG|datasource", newest first).
    const CMRU& GetMRU() const { return m_MRU; }
    void MRUAdd(const zGUID& guid, const wchar_t* datasource);
    void MRURemove(const zGUID& guid, const wchar_t* datasource);
    void UpdateMRUMenu();
    bool LoadMRUItem(const std::wstring& entry);

    /// File > New: closes the current document (unless refused), then NewDocument.
    void DoFileNew();
    /// Asks for the new document's properties and builds it; true when one was made. While the
    /// stress tests run: NewStressTestDocument, no dialog.
    bool NewDocument();
    /// The stress tester's new dictionary (zStressTestSetupNewDictionary), logged on as its test
    /// account; destroyed again when that fails.
    bool NewStressTestDocument();

    /// Writes the document back to its source (or asks for a native file); true when saved
    /// without errors. A save that fails or reports errors leaves the document dirty.
    bool Save();
    /// Writes the document to a new source of type `guid` (a dialog when `path` is empty) and
    /// makes that source current; false when nothing was saved.
    bool SaveAs(const zGUID& guid, const std::wstring& path);
    /// SaveAs with the native file driver.
    bool DoSaveAs(const std::wstring& path);
    void ReportSaveErrors(int result, zcIO* io);
    void SaveLoadErrorReport(const wchar_t* name, zcIO* io);
    void UpdateDatasourceName();
    /// The current data source's text (never carries a password); empty when none or unsaved.
    const std::wstring& GetDatasourceName() const { return m_sDatasourceName; }

    /// True when the current document may be dropped: clean, saved, or (unattended) a recovery
    /// copy of it was written first.
    bool TakeCareOfDirtyDocument();
    /// True when no document is open any more.
    bool TryCloseCurrentDocument();
    /// Asks the frame to close; false while a full load runs.
    bool CloseApplication();
    void UpdateRestoreMenuState(bool enable);
    /// Registers the Lua names of this block and loads the recent list; the constructor calls it
    /// after the menus exist.
    void InitDocumentCommands();

    /// Save, Save As, backups: how many are under way (each refuses to start while it is >= 1).
    int m_nDocumentBusy = 0;
    /// From Create_Doc until the loaded-document reaction or Delete_Doc.
    bool m_bDocumentBeingCreated = false;
    /// While the loaded-document reaction runs: it makes the main toolbar last, so a structure
    /// change before that does not make one.
    bool m_bToolbarFollows = false;
    std::vector<int> m_anShownEntryCounts;  ///< the section windows' entry counts field 0 shows
    /// Set once the window starts closing.
    bool m_bClosing = false;
    /// True while LoadDatasource runs.
    bool m_bLoadingDatasource = false;

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export
    /// Accepts dropped files and registers this block's Lua names; the constructor calls it after
    /// the menus exist.
    void InitImportExportCommands();
    /// Merges a data source into the open document through a temporary driver of `guid`: 1
    /// merged, 0 refused or cancelled, < 0 the driver failed (reported, and the document marked
    /// dirty when the driver had started writing). `leaveRecent` keeps the recent list as it is.
    int MergeDatasource(const std::wstring& datasource, const zGUID& guid, bool leaveRecent);
    /// Finishes a document that was just created or loaded (type, properties, checks, toolbar).
    void OnDocumentLoaded();
    /// Builds the frame's windows for `doc`, or empties the frame for null.
    void OnDocumentChanged(zcDocument* doc);
    /// Runs before `doc` is destroyed: close script, remembered section and view.
    void OnDocumentClosing(zcDocument* doc);
    /// Writes the automatic backup of the open document and reports in the status bar.
    void AutoBackup();
    /// Writes a manual backup into a new dated sub-folder; `label` null asks for one (unless
    /// unattended). Returns the backup's path, empty when none was written.
    std::wstring MakeManualBackup(const wchar_t* label);
    /// Exports the open document through the exporter or storage driver `guid`; `target` names
    /// the output (empty: asked, or the default in no-user-interaction mode). True when written.
    bool DoExport(const zGUID& guid, const std::wstring& target = std::wstring());
    /// DoExport of the first registered source whose name (or tag) equals the text exactly.
    bool DoExportByIOName(const std::wstring& name, const std::wstring& target = std::wstring());
    bool DoExportByIOTag(const std::wstring& tag, const std::wstring& target = std::wstring());

    // ---- word counts, Tools and Help menus, interface language, watch folders
    /// Subscribes to the interface-language and plug-in events, lends the watch folders the
    /// frame's merge, save and confirmation, and fills the tool plug-in items; the constructor
    /// calls it after the menus exist.
    void InitToolsConcern();
    /// Deletes the About, help and word-processor windows.
    void CloseToolsWindows();
    /// Undoes InitToolsConcern (event subscriptions, watch-folder hooks); the destructor calls it.
    void DoneToolsConcern();
    /// One frame-timer tick for the watch folders (the timer's interval in milliseconds).
    void WatchFolderTick(int intervalMs);
    /// Counts the words of the tagged entries of every section window and shows the report.
    void DoWordCountToolTagged();
    /// Switches the word-processor integration panel on or off and remembers the choice.
    void ToggleWordIntegration();
    /// Opens the Word integration window at start-up when its preference is on.
    void StartWordIntegration();
    /// Rebuilds the Tools menu's tool plug-in items from the plug-in registry.
    void UpdateToolsPluginsMenu();
    /// Relabels the menus and the title in the current interface language.
    void UILangChanged();
    /// Sets the label and help text of the item `id` of `menu` or its submenus; nothing when absent.
    void SetMenuItemText(wxMenu* menu, int id, const wxString& label, const wxString& help);
    /// Opens the help window on a page (an HTML file or an http(s) address).
    void ShowHelp(const std::wstring& page) override;

    // ---- views and tools opened from the frame (frameviews_ui.cpp)
    /// Compare and merge with another dictionary (`formatted`: the report as formatted text).
    void DoFileCompare(bool formatted);
    /// The alphabet ruler tool, after a full load.
    void DoRulerTool();
    /// The error check of every section window, after a full load.
    void ErrorCheck();
    /// The statistics page of every section window.
    void ShowStatistics(bool full);
    /// Edit > Find (`replace` false) and Edit > Search and replace.
    void OpenFindDialog(bool replace);
    /// The Find dialog while it exists (shown or not), else null.
    wxWindow* GetFindDialog() const { return m_pFindDialog; }
    /// The localisation editor on a new catalogue (`newCatalogue`) or on the current one.
    void OpenLocalisationEditor(bool newCatalogue);
    /// The multi-document search window (`focus`: give it the keyboard focus).
    void OpenMultiDocumentManager(bool focus) override;
    bool MultiDocumentCommand(const std::wstring& command, const std::vector<std::wstring>& args) override;
    bool WordCommand(const std::string& sub, const std::vector<std::wstring>& args) override;
    /// Tells the user plainly that `what` is not available in this version (a message box; the
    /// log only when unattended).
    void SayNotAvailable(const wxString& what) override;
    void ShowTextCommandsMenu(const std::wstring& term) override;
    bool PreviewViewCommand(const std::string& command) override;
    bool SearchInSelectedSection(const std::wstring& text) override;
    bool CorpusSearchInSelectedSection(const std::wstring& text) override;
    bool NewEntryInSelectedSection(const std::wstring& text) override;
    void OpenCharacterTool(const std::wstring& text, int width, int height) override;
    void AddSectionSettingsSubmenus(std::vector<zsCommandNode>& menu) override;
    bool OpenSettingsDialog(zeSettingsGroup group) override;
    std::unique_ptr<zcProgress> NewProgressDisplay() override;
    /// View > Full screen is on (whatever the window manager made of it).
    bool IsFullScreenOn() const { return m_bFullscreen; }

private:
    // ---- construction, child windows, section layout, status bar and title, timers, interface
    void BindFrameEvents();
    void SubscribeFrameEvents();
    void UnsubscribeFrameEvents();
    void OnFrameEvent(zcEvent* evt, void* a, void* b);
    void CreateFrameStatusBar();
    void OnSelectedTabChanged(int oldIndex, int newIndex);
    /// Rebuilds the application context's per-section records for `doc`.
    void RebuildSectionRecords(zcDocument* doc);
    void CreateSectionWindow(zcDocument* doc, zcNode* section, int index, bool insert);
    void CloseChildWindow(CZDWindow* window);
    void StartTimers();
    void FrmTimer(wxTimerEvent& event);
    void UIdle(wxTimerEvent& event);
    void OnTimerQ(wxTimerEvent& event);
    void FrmIdle(wxIdleEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<zcInterfaceFrame> m_pInterface;
    bool m_bTabbedMode = true;
    bool m_bShowStatusBar = true;
    wxStatusBar* m_pStatusBar = nullptr;
    wxString m_sNotice;
    int m_nNoticeCountdownMs = -1;
    std::wstring m_sWordCountText;
    bool m_bWordCountDirty = true;
    zcStopWatch m_WordCountWatch;
    std::unique_ptr<zcPowerWatch> m_pPowerWatch;
    bool m_bPowerChecked = false;
    zcStopWatch m_IdleWatch;
    zcStopWatch m_oBackupWatch;
    wxStopWatch m_oDocumentWatch;
    wxTimer m_FrameTimer;
    wxTimer m_UserIdleTimer;
    wxTimer m_QueueTimer;
    CTabs* m_pTabs = nullptr;
    const void* m_pTabListener = nullptr;
    CZDWindow* m_pLastSelectedWindow = nullptr;
    wxWindow* m_pStartPage = nullptr;
    bool m_bFullscreen = false;
    // Tool windows the frame owns, each null until its command opens it.
    wxWindow* m_pMultiDocManager = nullptr;
    wxWindow* m_pCharacterTool = nullptr;
    wxWindow* m_pAdminDialog = nullptr;
    wxWindow* m_pLocalisationEditor = nullptr;
    wxWindow* m_pCompareWindow = nullptr;
    wxWindow* m_pRulerTool = nullptr;
    wxWindow* m_pFindDialog = nullptr;
    wxWindow* m_pXRefTypesWindow = nullptr;
    /// Browser windows by address (one per address); each clears its slot when it goes.
    std::map<std::wstring, wxWindow*> m_mBrowserWindows;

    // ---- menus, toolbars and the command table
    wxMenuBar* BuildMenuBar();
    void OnGenericCommand(wxCommandEvent& event);
    void ApplyMenuStates(const zcMenuStates& states);
    zcMenuHelper* m_pCommandHandler = nullptr;
    wxMenu* m_pFileMenu = nullptr;
    wxMenu* m_pRecentMenu = nullptr;
    wxMenu* m_pSaveCopyMenu = nullptr;
    wxMenu* m_pImportMenu = nullptr;
    wxMenu* m_pExportMenu = nullptr;
    wxMenu* m_pExportEntryMenu = nullptr;
    wxMenu* m_pEditMenu = nullptr;
    wxMenu* m_pViewMenu = nullptr;
    wxMenu* m_pEntryMenu = nullptr;
    wxMenu* m_pDatabaseMenu = nullptr;
    wxMenu* m_pFormatMenu = nullptr;
    wxMenu* m_pToolsMenu = nullptr;
    wxMenu* m_pWindowMenu = nullptr;
    wxMenu* m_pHelpMenu = nullptr;
    wxMenu* m_pLanguageMenu = nullptr;
    wxMenu* m_pHtmlProviderMenu = nullptr;
    wxMenu* m_pHighlightMenu = nullptr;
    std::vector<int> m_aOpenIDs;
    std::vector<int> m_aSaveAsIDs;
    std::vector<int> m_aImportIDs;
    std::vector<int> m_aExportIDs;  ///< Save a copy items first, then Export items
    size_t m_nSaveCopyItems = 0;    ///< how many of m_aExportIDs are Save a copy items
    std::vector<int> m_aExportEntryIDs;
    std::map<std::wstring, bool> m_mapMergeOnlyImport;
    CZDMainToolbar* m_pMainToolbar = nullptr;
    wxDECLARE_EVENT_TABLE();

    // ---- current document, opening, new documents, recent list, saving, closing
    void OnFileIO_Open(wxCommandEvent& event);
    void OnFileMRU(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileIO_SaveAs(wxCommandEvent& event);
    void OnFileClose(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    /// Writes the dirty current document into the backups folder before it is dropped
    /// unattended; false when that failed (the document is then kept).
    bool WriteRecoveryCopy();
    std::wstring m_sDatasourceName;
    CMRU m_MRU;
    int m_nMRUMenuItems = 12;

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export
    void OnFileIO_Import(wxCommandEvent& event);
    /// Bold, italics and underline of the toolbar: the selected section window's styling.
    void OnEditStyling(wxCommandEvent& event);
    /// The preview formatting commands (bold to subscript): the selected section window styles
    /// the selection of its editable preview.
    void OnPreviewStyling(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnFileBackup(wxCommandEvent& event);
    void OnFileIO_Export(wxCommandEvent& event);
    void OnFileIO_ExportEntry(wxCommandEvent& event);
    void OnDictionaryProperties(wxCommandEvent& event);
    void OnDictionaryCustomiseDTD(wxCommandEvent& event);
    void OnDictionaryRefTypes(wxCommandEvent& event);
    void OnDictionarySaveDTD(wxCommandEvent& event);
    void OnDictionaryLock(wxCommandEvent& event);
    void OnDictionarySaveRulerData(wxCommandEvent& event);
    void OnDictionaryFullReversal(wxCommandEvent& event);
    /// Dictionary-menu commands whose dialogs belong to areas not built yet, after their guards.
    void OnDictionaryDialogCommand(wxCommandEvent& event);
    void OnDictionaryConfigureSorting();
    void OnDictionaryUserManagement();
    void OnDictionaryUserStats();
    /// Shows a report in a message box, or logs it as a visible warning when unattended.
    void ShowDocumentMessage(const wxString& text, const wxString& titleKey, long icon);

    // ---- Edit, View, Entry, Format and compare commands of the frame (framehandlers_ui.cpp)
    void OnEditFind(wxCommandEvent& event);
    void OnEditReplace(wxCommandEvent& event);
    void OnEditCopyArticleHTML(wxCommandEvent& event);
    void OnNextTagged(wxCommandEvent& event);
    void OnViewToggleTree(wxCommandEvent& event);
    void OnViewToggleFullscreen(wxCommandEvent& event);
    void OnViewZoom(wxCommandEvent& event);
    void OnFormatShowWhitespace(wxCommandEvent& event);
    void OnFormatLoadColourScheme(wxCommandEvent& event);
    void OnFormatSaveColourScheme(wxCommandEvent& event);
    void OnFormatToggleStyleSet(wxCommandEvent& event);
    /// The setting toggles of the Edit, View and Format menus (one table, by command id).
    void OnSettingToggle(wxCommandEvent& event);
    void OnFileCompare(wxCommandEvent& event);
    void OnDictionaryStatistics(wxCommandEvent& event);
    void OnDictionaryRulerTool(wxCommandEvent& event);
    void OnDictionaryErrorCheck(wxCommandEvent& event);
    /// Help > Automatic updates: the item's check mark is the whole effect.
    void OnHelpAutoUpdate(wxCommandEvent& event);

    // ---- word counts, Tools and Help menus, interface language, watch folders
    void OnToolsWordCount(wxCommandEvent& event);
    void OnToolsAdministration(wxCommandEvent& event);
    void OnToolsCharacterInformation(wxCommandEvent& event);
    void OnToolsMSWordIntegration(wxCommandEvent& event);
    void OnToolsOptions(wxCommandEvent& event);
    void OnToolsPlugin(wxCommandEvent& event);
    void OnToolsShowRAYTHelp(wxCommandEvent& event);
    void OnToolsToggleRAYT(wxCommandEvent& event);
    void OnHelpAbout(wxCommandEvent& event);
    void OnHelpUserGuide(wxCommandEvent& event);
    void OnHelpFAQ(wxCommandEvent& event);
    void OnHelpVideos(wxCommandEvent& event);
    void OnHelpWeb(wxCommandEvent& event);
    void OnHelpSupport(wxCommandEvent& event);
    void OnHelpCheckForUpdates(wxCommandEvent& event);
    /// The reader's Language menu: switches to the catalogue of the item.
    void OnInterfaceLanguage(wxCommandEvent& event);
    /// Creates (or replaces) the help window, placed inside the frame, titled `title`.
    wxWindow* NewHelpWindow(const wxString& title);
    wxWindow* m_pAboutWindow = nullptr;
    wxWindow* m_pHelpWindow = nullptr;
    wxWindow* m_pWordPanel = nullptr;
    std::vector<int> m_aToolPluginIDs;
    bool m_bToolsConcernInit = false;
};

/// The log-on step of a document just opened or created: true when it may stay open. Without a
/// user name a stress run logs on as its own test account; otherwise the given account, then the
/// log-on dialog unless nobody is there to answer it. The name that logs on is remembered per
/// data source.
bool zDoDocumentAuthentication(zcDocument* doc, const wxString& user, const wxString& password);
