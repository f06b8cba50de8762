#pragma once
// The section window: the editor's working surface for one section of the open document (one
// language side of a dictionary, one language of a termbase, or the whole of a document without
// sections). From left to right it holds the side panel (entry buttons, the linked-view list of a
// two-section document, the quick-search box, the entry list and the recent entries), the tree of
// the selected entry, the notebook of the panels F1 to F7 and the preview. It lays these out
// itself from stored sizes, does its expensive refreshes once per idle pass however often they
// were requested, follows the layout options, fonts, interface language and privileges, and keeps
// its selection and recent entries per data source and section. The reader build has only the
// side panel (without entry buttons) and the preview. GUI thread only, except OnDocumentSaved.
#include <wx/timer.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shared/corpus/searchpanel.h"
#include "Shared/fieldlist/fieldlist.h"
#include "Shared/options/options.h"
#include "editor/filtering/filterpanel_ui.h"
#include "editor/control/subentries.h"
#include "editor/control/subtreeforms.h"
#include "editor/control/tagcommands.h"
#include "editor/filtering/errorcheck.h"
#include "editor/preview/fanoutcache.h"
#include "editor/section/sectionsearch.h"
#include "quendle/model/filter.h"
#include "quendle/model/modeldefs.h"
enum zePreviewCheckout : int;
#include "editor/entry/lemmatree_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "platform/progressdialog_ui.h"

class zcEntryMarks;
class zcDocument;
class zcEntry;
class zcEvent;
class zcFilter;
class zcInterface;
struct zsFormatSettings;
class zcNode;
class zcAttribute;
class zcReferences;
class zcSortedEntry;
class zcSnapshots;
struct zsFormatSettings;
class wxButton;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxStaticText;
class wxSashEvent;
class wxSashWindow;
class wxBookCtrlEvent;
class CZDListCtrl;
class CLemmaTree;
class CAttributes1;
class CAttributes2;
class CSearch;
class CFormat;
class CFilter;
class CDlgCorpSearch;
class CCorpus;
class zcCorpusManager;
class CHtmlProvider;
class CPreviewAreaController;
class CStatisticsView;
class CSectionPreviewHost;
class CTextCtrl;
class CSectionEntriesView;
class wxListEvent;
class wxMouseEvent;
class zcSectionEntries;
class zcSectionTagging;
struct zsFormatSettings;
class zcSectionFilters;
class zcFilter;
class ZDXMLEditor;
struct zsFormatSettings;

class CSection : public CSectionWindow, public zcLemmaTreeHost, public zcTagCommandTarget, public zcSectionFilterTarget,
                 public zcTaggedEntriesSource, public zcErrorCheckWindow, public zcFilterPanelHost
#ifndef ZD_READER
    , public zcElementDetailsTarget, public zcCorpusExampleTarget
#endif
{
public:
    /// Builds the section window of `section` (a section node of `doc`, or its document root)
    /// with the given window id; null, after logging why, when `doc` is null.
    static CSection* Create(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section);
    ~CSection() override;

    int GetWindowType() const { return 0; }
    /// Recreates tree and linked view and requests the preview and entry-list row refreshes.
    void RefreshControls() override { RefreshWindow(); }
    void RefreshWindow();
    /// Saves the selection and the recent entries.
    void OnWindowClosing() override;
    /// Makes this window's section the application's selected section.
    void OnZDSetFocus() override;

    zcDocument* GetDocument() const override { return m_pDoc; }
    zcNode* GetLanguage() const { return m_pLanguage; }
    /// True when the window shows a language section (not a generic document's root).
    bool IsLanguageSection() const override { return m_bLanguageSection; }
    zcNode* GetSectionNode() const override { return m_pLanguage; }
    int GetSectionIndex() const override;
    std::wstring GetSectionTitle() const override;
    int GetNumEntries() const override;

    zcEntry* GetSelectedEntry() const override { return m_pSelectedEntry; }
    bool CanRestoreSelectedEntry() const override;
    zcNode* GetSelectedNode() const { return m_pSelectedNode; }
    void SetSelectedEntry(zcEntry* entry, bool refresh) override;
    /// Builds the F1 rows and F2 columns of the selected node again.
    void RebuildAttributes(bool keepScrollPosition);
    /// After an edit in the F1 or F2 panel (attribute attrID of the node, 0: its content): the
    /// rest of the post-edit sequence (zcSectionEntries::OnAttributeWritten), the list rows and
    /// the preview follow.
    void OnAttributeEdited(zcNode* node, moID attrID);
    /// Opens the cross-reference editor on `refs` (the tree's edit command, a new references
    /// node); when it changed anything the views follow. A node left without a reference goes
    /// when the editor emptied it or when it was added for it (`before`: the entry's marks from
    /// before that add, which it then gets back when the editor changed nothing).
    void EditCrossReferences(zcReferences* refs, const zcEntryMarks* before = nullptr);
    void DoBold() override;
    void DoItalics() override;
    void DoUnderline() override;
    void DoPreviewStyling(const char* command) override { PreviewEditStyling(command); }
    int GetSelectedEntryWordCount() const override { return m_nWordCount; }
    void OnDocumentSaved() override;
    bool TakeEntriesSaved() override;

    // ---- refresh requests, done by the next idle pass
    /// Runs the cheap refreshes whose flags are set and requests the entry-list row redraw
    /// (always) and the full preview refresh (when `refreshPreview`).
    void RefreshControls(bool recreateTree, bool recreateLinkedView, bool rebuildAttributes, bool refreshPreview);
    void RefreshPreview() override { m_bRefreshPreview = true; }
    bool IsPreviewRefreshPending() const { return m_bRefreshPreview; }
    /// Clears the selection and rebuilds the entry list and the reference cache.
    void RefreshEverything();
    /// After a check-out request reported that `entry` was changed elsewhere (status 2): the
    /// window shows the entry as the data source now has it. Any other status changes nothing.
    void UpdateSectionUIIfEntryChanged(zcEntry* entry, int status);
    /// How many full preview pages this window has built (one per idle pass at most).
    int GetPreviewBuildCount() const { return m_nPreviewBuilds; }

    // ---- preview (sectionpreview_ui.cpp)
    /// Builds the preview page of the current state (the document information page when
    /// `statistics` is set or no entry is selected).
    std::string CreatePreviewHtml(bool statistics);
    /// Shows a page asked for (a report, the tagged entries, a script's page) in the preview. It
    /// stays until the selection changes: refreshes requested meanwhile are dropped.
    void DisplayHTML(const std::string& page) override;
    /// True while a page shown with DisplayHTML holds the preview.
    bool IsShowingAskedPage() const { return m_bShowingAskedPage; }
    /// The preview command interface: true when the method is one of the preview's.
    bool ICallMethod_Preview(const std::string& method, const std::vector<std::string>& args);
    /// Prints the preview (web view only; otherwise a visible warning).
    void Preview_Print();
    /// The preview's configuration menu at the mouse position (nothing without user interaction).
    void Preview_ConfigMenu();
    /// Terminology display: synonyms after the first as cross-references, and the columns mode.
    void Preview_TerminologySynonymsAsXRefs();
    void Preview_TerminologyToggleColumnsMode();
    /// After the preview engine's settings changed: the page objects are dropped and the page
    /// built again.
    void ReinitializePreviewArea();
    /// Builds the page for the current selection now and shows it.
    void ShowDefaultPreviewPage() override;
    bool PreviewViewCommand(const std::string& command) override;
    void AddSettingsSubmenus(std::vector<zsCommandNode>& menu) override;
    void SearchFor(const std::wstring& text) override;
#ifndef ZD_READER
    /// The F6 corpus search: the corpus tab to the front, the search of text started.
    bool CorpusSearchFor(const std::wstring& text) override;
    /// Corpus search of the selected entry's lemma.
    void DoCorpusSearch();
    CCorpus* GetCorpus() const { return m_pCorpus.get(); }
    zcCorpusManager* GetCorpusManager() const { return m_pCorpusManager.get(); }
    CDlgCorpSearch* GetCorpusPanel() const { return m_pCorpusSearch; }
    // The corpus panel's usage examples (zcCorpusExampleTarget).
    zcNode* AddCorpusExample(const std::wstring& sentence, const std::wstring& source) override
    {
        return AddExample(sentence, source);
    }
    void SelectCorpusExample(zcNode* node) override;
#endif
    void NewEntryFromText(const std::wstring& text) override { EntryNew(text); }
    /// The preview switches and snapshot walks of the section command interface
    /// ("TogglePreviewXML", "ToggleNoPreviewHighlights", "ToggleShowSnapshots",
    /// "TogglePauseSnapshots", "FirstSnapshot", "NextSnapshot"); false for other methods.
    bool PreviewSectionCommand(const std::string& method);
    /// The preview's display settings and whether its XML view is shown.
    const zsFormatSettings& PreviewFormat() const;
    bool PreviewXMLViewShown() const;
    /// Shows the document information page in the preview.
    void ShowDocumentInfo();
    /// The preview's link handling: quick links, entry links and the page's checked call links.
    /// True when the link was handled (refused command links count as handled: they do nothing).
    bool OnPreviewLinkClicked(const std::wstring& url);
    CHtmlProvider* GetPreviewView() const { return m_pPreview; }
    CPreviewAreaController* GetPreviewAreaController() const { return m_pPreviewArea; }
    /// The page last handed to the view.
    const std::string& GetPreviewPage() const { return m_sPreviewPage; }

    // ---- edit in preview (sectionpreviewedit_ui.cpp)
    /// Gives the preview area its edit controller with this window as its host; a node's text
    /// field taking the keyboard then soft-highlights the node in the page.
    void EnablePreviewEditing();
    /// Whether the next page is built for editing ("EditPreview" on, web view, edit right).
    bool WantsPreviewEditPage() const;
    /// The window's side of the page's edits and activations.
    void PreviewEditValueEdited(zcEntry* entry, zcNode* node, zcAttribute* attr);
    void PreviewEditSelectNode(zcEntry* entry, zcNode* node, unsigned attributeID);
    void PreviewEditFailed(zcEntry* entry, const std::wstring& message);
    void PreviewEditNodesDeleted(zcNode* select);
    /// Nodes of `entry` were added or split from the page: the entry is shown again everywhere
    /// and `select` (when given) selected.
    void PreviewEditNodesChanged(zcEntry* entry, zcNode* select);
    /// The selected node changed (the entry was `previousEntry`): with edit in preview the page
    /// marks the node without taking the keyboard focus, and an edit page of the same entry is
    /// kept rather than built again (unless a refresh was asked for already, `refreshPending`).
    void PreviewFocusSelectedNode(zcEntry* previousEntry, bool refreshPending);
    /// The soft highlight of the preview on `node`; a null node, or "/Preview"
    /// "NoPreviewHighlights" on, takes it off.
    void SoftHighlightNode(zcNode* node);
    /// The context menu of an element activated in the preview, at the mouse.
    void PreviewEditElementMenu(zcNode* node);
    /// A styling command ("bold", "italic", ...) on the preview's selection while the keyboard
    /// is in an editable preview; false when it is not.
    bool PreviewEditStyling(const char* command);

    // ---- layout
    void UpdateLayout();
    /// Stores the side panel width (20 at least) in "/UserInterface/Section" "SidePanelWidth".
    void SetSidePanelWidth(unsigned width);
    bool IsPreviewBeside() const { return m_bPreviewBeside; }
    unsigned GetSidePanelWidth() const { return m_nSidePanelWidth; }
    double GetPreviewWidthFraction() const { return m_dPreviewWidth; }
    double GetEditPanelsHeightFraction() const { return m_dEditPanelsHeight; }

    // ---- reactions to settings
    void ApplySettingsChange_AttributesWindow() override;
    void ApplySettingsChange_Preview() override;
    void ApplySettingsChange_TreeView() override;
    void RefreshWholeWindow() override { RefreshControls(true, true, true, true); }
    void OnFontsChanged();
    void OnInterfaceLanguageChanged();
    /// A property of the options store changed; only the layout keys of "/UserInterface/Section"
    /// count.
    void OnOptionChanged(const zcProperty& property, const std::wstring& value);
    void OnPrivilegesChanged();
    /// Enables the entry buttons by the selection and the user's privileges.
    void UpdateEntryButtons();
    /// The structure definition changed: the filter conditions are built again.
    void OnDTDChanged();
    /// The document properties were edited: tree, linked view, preview and rows follow.
    void OnPropertiesEdited() override;

    // ---- notebook
    /// Selects the notebook page whose window is `page` (nothing when none is); `focus` then
    /// gives the notebook the keyboard focus. Without `focus` the keyboard stays where it was
    /// (the toolkit's notebook focuses the page it switches to: the earlier focus is restored).
    void SetSelectedTab(wxWindow* page, bool focus);
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    /// The page window of tab 0..6 (F1..F7); null where there is none. The F4 and F5 pages get
    /// their controls when first shown or asked for (GetFormatPanel, GetFilterPanel).
    wxWindow* GetTabPage(int index) const;
    /// Whether the window wants the F7 XML editor tab: always.
    bool ShouldEnableXML_F7() const { return true; }
    /// Creates the F7 tab when it is wanted and missing, in front when `bringToFront` (and removes
    /// it when it is not wanted).
    void SetupXMLEditControl(bool bringToFront = true);

    // ---- per-section settings
    /// Writes "Selected" and "MRU" to the section's group.
    void SaveSelection();
    /// Restores the recent entries and the selected entry from the section's group.
    void LoadSelection();
    /// The document's data source is about to be deleted: saves the selection.
    void OnIODelete();

    // ---- entry list, selection, quick search and recent entries (the entry side lives in
    // zcSectionEntries; these are the window's ends of it)
    zcSectionEntries* GetEntries() const { return m_pEntries.get(); }
    CZDListCtrl* GetEntryList() const { return m_pEntryList; }
    CTextCtrl* GetQuickSearch() const { return m_pQuickSearch; }
    /// Moves the list selection: first, last, next or previous row (no wrapping).
    void EntryFirst() override;
    void EntryLast() override;
    void EntryNext() override;
    void EntryPrevious() override;
    std::wstring GetSelectedEntryTerm() const override;
    void SelectBySearchString(const std::wstring& text);
    void ClearQuickSearch();
    std::wstring GetQuickSearchText() const;
    void SetFocusToQuickSearch();
    /// The recent-entries list shows the entries of zcSectionEntries again; labels that did not
    /// change are left alone.
    void RefreshMRUStrings();
    /// The entry side changed the selection: the window follows (buttons, preview, event).
    void OnEntriesSelectionChanged(bool fireEvent);
    /// Escape: Shift focuses the entry list, otherwise the quick-search box with its text selected.
    bool OnEscapeKey(wxKeyEvent& event);

    // The areas, for the layout and its checks.
    wxSashWindow* GetSidePanelSash() const { return m_pSashSidePanel; }
    wxSashWindow* GetPreviewSash() const { return m_pSashPreview; }
    wxSashWindow* GetEditPanelsSash() const { return m_pSashEditPanels; }
    CLemmaTree* GetTree() const { return m_pTree; }
    wxListCtrl* GetRecentList() const { return m_pRecentList; }
    wxListCtrl* GetLinkedList() const { return m_pLinkedList; }
    wxWindow* GetSideControl(const char* name) const;

    // ---- the entry tree and its title bar
    /// Creates the tree (showing nothing yet) and its title bar.
    void TreeCreate();
    void TreeDestroy();
    /// Shows or hides the tree; a shown tree shows the selected entry.
    void ToggleTreeView() override;
    /// Builds the tree again for the selection, keeping its selected node and scroll position.
    void RecreateLemmaTree();
    /// Pops up the tree-view configuration menu at the mouse.
    void MiniConfig_TreeView();
    wxPanel* GetTreeTitlePanel() const { return m_pTreeTitlePanel; }
    /// The command interface the section's tree menus call: the section command interface.
    zcInterface* GetTreeCommands();

    // ---- command dispatchers
    /// The frame's commands by kind: 0 next filter match, 1 copy the entry list, 3 copy the
    /// selected entry's XML, 5 paste corpus examples.
    void DoCommand1(int kind) override;
    /// Commands by id: the section's menus (12265..12285, 12405..12418), View > Tree view (26072)
    /// and View > Focus preview (26073).
    void DoCommand2(unsigned id) override;

    // ---- tagging (sectiontagging_ui.cpp; the logic is zcSectionTagging)
    zcSectionTagging* GetTagging() const { return m_pTagging.get(); }
    bool Tag(zcNode* node);
    bool Untag(zcNode* node);
    bool IsTagged(const zcNode* node) const override;
    void ClearAllTags() override;
    void InvertTagged() override;
    void TagAllRows() override;
    bool TagRangeToSelectedEntry() override;
    /// Applies the window's tagged-entries filter.
    void FilterTagged() override;
    /// Shows all tagged entries as one page in the preview, with progress and Cancel.
    void ViewTagged();
    /// Tags the selected entry, or untags it when it is tagged (Edit > Tag).
    void ToggleTagSelectedEntry();
    void GetTaggedEntries(std::vector<zcEntry*>& out) const;
    std::vector<zcEntry*> GetTaggedEntries() const override;
    zcDocument* GetTagDocument() const override { return m_pDoc; }
    std::vector<zcNode*> GetTagRowNodes() const override;
    bool HasSelectedEntryForTags() const override { return m_pSelectedEntry != nullptr; }
    void RequestTagRefresh(bool preview) override;
    bool DeleteEntryInBatch(zcEntry* entry) override;
    void BeginDeletionRun() override;
    void EndDeletionRun() override;

    // ---- what the frame's commands ask of the window (sectionframe_ui.cpp)
    /// The display settings the preview renders with (a copy of PreviewFormat).
    zsFormatSettings GetFormatSettings() const override;
    zcAttribute* GetSortByAttribute() const override;
    bool SelectNextTagged() override;
    void AddTaggedIDsToSet(std::set<uint32_t>& ids) const override;
    // ---- statistics (sectionstatistics_ui.cpp)
    /// After every entry was loaded, counts the window's section (extended for the `full` page)
    /// and shows the element or full statistics page in the preview; the reader shows the
    /// document information page. A count running longer than a second shows a progress dialog;
    /// Cancel keeps the page shown before.
    void ShowStatistics(bool full) override;
#ifndef ZD_READER
    /// "STATS_SAVE": counts every section, asks for a file and writes the element and attribute
    /// counts (aside, then renamed); a failed write is reported and changes nothing.
    void SaveStatistics();
    /// The sort flag of the statistics pages (the "STATS:n" links set it; 1: by total count).
    void SetStatisticsSortByCount(int sort);
    /// The statistics link handler, offered every link that may run before the window's own
    /// commands: true when the link is a statistics command (also one with unreadable arguments,
    /// which does nothing), false for any other link.
    bool HandleStatisticsLink(const std::wstring& url);
    /// "SHOW_DETAILS:id": after every entry was loaded, the element details page of the type
    /// (every type for an ID naming none) over the document and each section.
    void ShowElementDetailsPage(int elemID);
    /// The child-values pages ("SHOW_CHILD_VALUES...", "FILTERED_SHOW_CHILD_VALUES:id") and the
    /// sibling-pattern page ("SHOW_SIBLING_PATTERNS:id"), after every entry was loaded; false
    /// for a link that is none of these. A cancelled child-values census shows nothing.
    bool ShowChildValuesOrSiblingsPage(const std::wstring& link);
    /// "CopyPatternDefinition": puts the pattern definition with the index on the clipboard,
    /// taken from the child-values page built last; an index out of range does nothing.
    void CopyPatternDefinition(const std::wstring& index);
    /// The element details page of `elem` over the entries (after every entry was loaded).
    void ShowElemDetails(zcElement* elem, const std::vector<zcEntry*>& entries) override;
    /// The statistics context: the counts of the last page; null without a preview.
    CStatisticsView* GetStatisticsView() const { return m_pStatistics.get(); }
    /// The statistics part of the information page (the preview page builder's fnStatistics):
    /// the element or full page while ShowStatistics builds it, else the command bar.
    void AppendStatistics(std::string& page, bool statistics, const std::string& token) const;
#endif

    // ---- the error check (sectionerrorcheck_ui.cpp)
    /// Runs the check of the window's language section (every entry loaded first) with a
    /// progress dialog and shows the report in the search tab.
    void DoErrorCheck() override;
    zcDocument* GetErrorCheckDocument() const override { return m_pDoc; }
    zcNode* GetErrorCheckNode() const override { return m_pLanguage; }
    bool LoadAllForErrorCheck() override;
    zcProgress* BeginErrorCheck() override;
    void EndErrorCheck() override;
    zsFormatSettings GetErrorReportFormat() const override { return GetFormatSettings(); }
    bool GetErrorReportClickToSelect() const override;
    bool MayFixStructureFromReport() const override;
    bool ShowErrorReport(const std::string& page) override;
    /// The "[FIX]" / "[FIX ALL]" links: repairs the redundant whitespace of one entry (its node
    /// ID) or of every entry ("ALL"), each checked out first and marked changed; entries the user
    /// may not change stay as they are and are counted to the user.
    void FixRedundantWhitespace(const std::wstring& which);

    // ---- the section's filters (sectionfilters_ui.cpp; the logic is zcSectionFilters)
    /// Makes a catalogue condition the whole selection and applies it; null: nothing.
    void ApplySpecialFilter(zcFilter* filter);
    /// The catalogue adopts the filter under "User filters:" (also in the F5 views) and it is
    /// applied; a filter the catalogue refuses is deleted and nothing changes.
    void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) override;
    /// Applies the ticked conditions: busy cursor, and a progress dialog with Cancel once the
    /// work takes long (Cancel keeps the previous filter); the selected entry stays selected
    /// when it passes.
    void ApplyFilter() override;
    /// No current filter; the list is rebuilt, the selected entry selected again, the window
    /// takes the focus. The ticks stay.
    void RemoveCurrentFilter() override;
    zcFilter* GetCurrentFilter() const override;
    /// Creates the filter logic (after the tagging: its filter is the first condition).
    void CreateFilters();
    /// Runs an apply (`work` gets the stop callback) with the busy cursor and, once it takes
    /// long, a progress dialog with Cancel; then the selection, the panel and the status bar
    /// follow. False when nothing was applied.
    bool RunFilterWork(const std::function<bool(const std::function<bool(int, int)>&)>& work);
    /// Drops the current filter and the ticks and rebuilds the catalogue and the F5 views.
    void RecreateFilter() override;
    /// The catalogue is built again and the F5 views refilled (the ticks must be empty).
    void RebuildAllFilters();
    void Filter_Goto() override;
    void DoResetFilter() override;
    bool GetRealtimeFilterCheck() const override;
    void SetRealtimeFilterCheck(bool on, bool fromControl) override;
    const zcFilterCatalogue& GetFilterCatalogue() const override;
    void ReportNotAvailable(const char* method) override;
    zcSectionFilters* GetFilters() const { return m_pFilters.get(); }

    // ---- quick filters, tagging by filter, node actions (sectionquickfilters_ui.cpp)
    zcDocument* GetFilterDocument() const override;
    /// Quick filter 0..3 replaces the current filter and the ticks; 4 shows the visualization
    /// page; other numbers and filters that do not apply change nothing.
    void DoQuickFilter(int number) override;
    /// The page of the ticked conditions' combination in the shared pop-up.
    void DoFilterGraph();
    /// Applies search quick-set `index` as a filter keeping the matches (the F3 panel's fields).
    void DoQuickFilter_SearchQuickset(int index) override;
    void FillInSearchQuicksets(wxMenu* menu, int firstID) override;
    /// The entry-set quick filters by command name; false for other names.
    bool QuickFilterCommand(const std::string& m);
    /// Tags (untags) every entry the ticked conditions pass, with a progress dialog and Cancel.
    void Filter_Tag(bool untag) override;
    /// Runs a filter node action: privilege and data-source checks, matching, confirmation, the
    /// action, the statistics page.
    void Do_Filter_Action(unsigned index) override;
    /// The F5 panel with its controls (made now when the tab was never shown); null in the reader.
    CFilter* GetFilterPanel();

    // ---- entry creation, deletion and restore (sectionentrycmds_ui.cpp)
    /// Asks for the text of new entries (the text-input dialog; `text` is its initial value, and
    /// the text used as it is in an unattended run) and creates one entry per line, in a termbase
    /// with the columns as terms of the toolbar's language first.
    void EntryNew(const std::wstring& text = std::wstring());
    /// Deletes `entry` (asking first unless `noConfirmation`); true when it was deleted.
    bool EntryDelete(zcEntry* entry, bool noConfirmation = false);
    // The compare window's merge actions on this section.
    void TakeUpInsertedEntry(zcEntry* entry, bool select) override;
    void EntryContentEdited(zcEntry* entry) override;
    bool DeleteEntryAsked(zcEntry* entry) override { return EntryDelete(entry, false); }
    void TagEntries(const std::vector<zcEntry*>& entries) override;
    /// Deletes the selected entry, asking first.
    void EntryDeleteSelected();
    bool EntryDeleteInternal(zcEntry* entry, bool noConfirmation);
    /// Restores the selected entry to the state its data source holds, asking first.
    void LemmaRestore();
    /// A copy of the selected entry (its whole tree, with new node IDs) as a new entry.
    void EntryDuplicate();
    /// Sets the selected entry's incomplete flag to the opposite of what it is (checked out
    /// first) and the F1 panel's box follows.
    void LemmaToggleIncomplete();
    /// Adds a definition (element 10, attribute 1), or a translation-equivalent field of the
    /// section, where it fits the selected entry best, and moves the focus to it.
    void NewDefinition();
    void NewTE();
    /// The entry as formatted plain text (the window's format settings).
    std::wstring GetEntryAsText(zcEntry* entry) const override;
    /// Puts the selected entry's text on the clipboard.
    void CopySelectedArticleToClipboard();
    /// Keeps the entry's rendering as its "Original" snapshot (nothing while snapshots are
    /// paused); the preview and the entry list show it.
    void CreateSnapshotOfEntry(zcNode* node);
    /// The window's snapshots by entry ID; null without a preview area.
    const zcSnapshots* GetSnapshots() const;
    /// The check-out status the preview's status cell shows for an entry (none off a network source).
    zePreviewCheckout PreviewCheckoutStatus(zcEntry* entry) const;
    /// The frame's entry commands by menu id (Entry > New, Duplicate, Delete, New definition,
    /// New translation equivalent, Toggle incomplete; Edit > Restore, Copy entry text); false when
    /// the id is not one of them.
    bool DoEntryCommand(unsigned id);

    // ---- reversal and linked view (sectionreverse_ui.cpp)
#ifndef ZD_READER
    /// Reverses the selected entry into the other section through the reversal dialog.
    void ReverseEntry() override;
#endif
    /// Rebuilds the linked-view list and, while a linked-view mode is on, the other window's page.
    void RecreateBilingualRefs() override;
    /// A linked-view mode was switched.
    void OnLinkedViewModeChanged();

    // ---- what scripts ask of the window beyond its commands (sectionscripting_ui.cpp)
    /// Moves the keyboard focus to the F1 control of `node` (`scrollOnly`: only scrolls it into
    /// view); nothing for null.
    void SetFocusToAttributesWindow(zcNode* node, bool scrollOnly = false);
    /// Moves the focus to the F1 control of that attribute of `node`; nothing for null.
    void SetFocusToAttribute(zcNode* node, zcAttribute* attribute);
    /// The preview is built again when it shows `entry` (the selected entry).
    void PreviewRefreshEntry(zcEntry* entry);
    /// The entry rendered as the preview renders it (UTF-8 HTML); `bare`: without the links and
    /// the incomplete marker, and without leading and trailing line breaks. Empty for null.
    std::string GetEntryHTML(zcEntry* entry, bool bare = false);
    /// The entry-list rows: their count, a row's entry (null outside 0..count-1), its row object
    /// (null at count or beyond) and its sort value (the row must lie inside the list).
    int GetNumLemmaListEntries() const;
    zcEntry* GetLemmaListEntry(int row) const;
    zcSortedEntry* GetSortedEntry(unsigned row) const;
    std::wstring GetEntryVal(int row) const;
    /// The display settings the preview renders with.
    const zsFormatSettings& GetFormat() const { return PreviewFormat(); }

    // ---- corpus examples and web searches (sectionexamples_ui.cpp)
    /// Adds a usage example under the selected node (or entry); null, after an error box, when
    /// nothing was added.
    zcNode* AddExample(const std::wstring& example, const std::wstring& source);
#ifndef ZD_READER
    /// Adds the sentences of the corpus program's interchange text as usage examples (at most
    /// zMAX_CORPUS_SENTENCES_PER_CALL per call).
    void AddExampleFromXML(const std::wstring& text) override;
    /// Edit > Paste corpus examples: the clipboard's interchange text.
    void PasteCorpusExamples();
#endif
    void EntryWebSearch() override;
    void EntryWebImageSearch() override;

    // The tree's requests.
    zcEntry* TreeHostSelectedEntry() const override { return m_pSelectedEntry; }
    void TreeHostSetSelectedNode(zcNode* node) override;
    void TreeHostReselectEntry() override;
    /// Marks the selected entry changed (stamped), the document dirty, and requests the entry's
    /// row and preview refreshes.
    void TreeHostSelectedEntryHasChanged() override;
    void TreeHostEntryRefused(zeChangedStatus status) override;
    void TreeHostEditReferences(zcNode* refs, const zcEntryMarks* before = nullptr) override;
    void TreeHostEntriesSwapped(zcEntry* moved, zcEntry* other) override;
    void TreeHostEntryChanged(zcEntry* entry) override;
    const zcParseMatchTable* TreeHostParseMatches() const override;

    // ---- link dispatcher and filters from links (sectionlinks_ui.cpp)
    /// Runs a link of one of the window's pages; true when handled (the view must not follow it).
    /// Privileged commands need the token of a page the window shows; see sectionlinks.h.
    bool OnLinkClicked(const std::wstring& url) override;
    /// Runs a link the program's own code wrote (controllers; never a page): privileged commands
    /// run without a page token. True when handled.
    bool RunProgramLink(const std::wstring& url);
    /// A click in the preview or the results page: the section's click script first (trusted
    /// documents only), then OnLinkClicked.
    bool SectionLinkClick(const std::wstring& url);

    // ---- F3 search and its results page (searchpanel_ui.cpp)
    /// Searches the section (the entry list's rows with "UseFilters", else every entry) and shows
    /// the results page; `breakdown` also counts matches per field.
    void DoSearch(const std::wstring& text, bool breakdown);
    /// Tags (or untags) every entry the F3 panel's text matches.
    void DoSearchTag(bool tag);
    /// A filter showing (`reveal`) or hiding the entries the search matches.
    void ApplySearchFilter(const std::wstring& text, const zsSectionSearchOptions& options,
                           const zsSearchFields& fields, bool reveal);
    void RefreshSearchResultsHTML();
    zsSectionSearchOptions& GetSearchOptions() { return m_SearchOptions; }
    const zsSectionSearchResults& GetSearchResults() const { return m_SearchResults; }
    int GetResultsStart() const { return nMatchesStart; }
    CSearch* GetSearchPanel() const { return m_pSearchPanel; }
    /// The results page last handed to the F3 view.
    const std::string& GetResultsPage() const { return m_sResultsPage; }

    // ---- F4 format panel (formatpanel_ui.cpp)
    /// The F4 panel with its controls (made now when the tab was never shown); null in the reader.
    CFormat* GetFormatPanel();
    /// Sorts the entry list by "element::attribute" (anything else clears the sorting).
    void OnSortBy(const std::wstring& field);
    /// The section's display settings the preview and the results page render with.
    zsFormatSettings* EditFormatSettings();
    /// After a display setting changed: toolbar, saved settings, refreshes (`tildes`: preview only).
    void OnFormatSettingsChanged(bool tildes);
    /// Whether the preview shows the selected entry's references block (the F4 "references" box).
    bool GetShowReferences() const { return m_bShowReferences; }
    void SetShowReferences(bool show) { m_bShowReferences = show; }

    // ---- context menus (sectionmenus_ui.cpp)
    void OnEntryListRightClick(wxListEvent& event);
    void OnNotebookRightClick(wxMouseEvent& event);
    // ---- section command interface and batch actions (sectioninterface_ui.cpp)
    /// The section command interface (zcInterfaceSection) the section's menus, tree menus,
    /// buttons and checked page links call. One object per window.
    zcInterface* GetSectionCommands();
    /// Runs a named section command; false only for a name it does not know (the caller tells
    /// the user). A command this version (or the reader) lacks tells the user so.
    bool SectionCommand(const std::string& method, const std::vector<std::wstring>& args);
    /// "ApplyActionToEntries": arguments are the action name, for "ExportInstaSnapshots" a
    /// comma-separated format list ("xml,text,html"), and last the scope ("selected", "tagged",
    /// "filtered", "all", optionally after "allsections:"). Each section builds, configures (its
    /// dialogs) and runs its own action over its entries with a progress dialog and Cancel.
    /// Returns the number of entries the action was run on; -1 for a refused scope (logged,
    /// nothing runs); -2 when the label prompt of "XMLtoXMLMultipass" was cancelled (no further
    /// section is visited). An unknown action name runs nothing (logged).
    int ApplyActionToEntries(const std::vector<std::wstring>& args);
    /// The same for an action without formats.
    int ApplyActionToEntries(const std::wstring& action, const std::wstring& scope);
    /// The section's entries of a scope (zeActionScope as int), in list order.
    std::vector<zcEntry*> CollectEntries(int scope) const;
    /// Tags the entries listed in a tag-set file the user picks (nothing is untagged).
    void LoadTagset();
    /// Loads snapshots from a file of "ID TAB HTML" lines the user picks (made inert).
    void LoadSnapshots();
    /// The selected entry beside its snapshot in the difference popup.
    void DiffOriginal();
    /// The snapshot settings ("/Snapshots") in the settings dialog, then the cached
    /// punctuation switch of the differences read again; no dialog in an unattended run.
    void SnapshotSettings();
    /// Declares the conversion-script folder setting and shows it in the settings dialog; in a
    /// stress-test or script run only the setting is declared.
    void XSLTConfigure();
    /// The export actions' settings ("/Exporters/Options") in the settings dialog; nothing in an
    /// unattended run.
    void ExportSettings();
    /// Shows or hides in F1 the attributes the structure hides, and rebuilds the panel.
    void ToggleShowHiddenAttributes();
    /// "COMMAND/layout/<method>": true for a layout command it knows ("toggle_columns_mode").
    bool GenericCommandExperimentDo_Layout(const std::wstring& method);
    /// The window's snapshot store, for changes; null without a preview area.
    zcSnapshots* GetSnapshotStore();
    /// The entry as the preview renders it (UTF-8 HTML).
    std::string GenerateNodeHTML(zcNode* node);
    /// Asks the next idle pass to redraw every entry-list row.
    void RequestRowsRedraw();
    /// Checks out the selected entry and says in the status bar whether it was; false without a
    /// selected entry or when the check-out was refused.
    bool CheckOutSelectedEntry();
    /// Loads every entry of the document (or of this section) through the data source and says
    /// in the status bar how it went; true when everything is loaded.
    bool LoadAllEntries(bool thisSectionOnly);
    /// Tells the user that `what` is not available in this version (the frame's message).
    void NotInThisVersion(const wxString& what) const;
    void QuickFilterEntrySet(const char* name, std::unique_ptr<zcFilter> filter);

private:
    /// AddExample without the views following: the node, or null after the refusal's message.
    zcNode* InsertExample(const std::wstring& example, const std::wstring& source);
    /// The views follow the entries that took examples.
    void AnnounceExamples(const std::vector<zcEntry*>& entries);

    CSection(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section);

    /// The link dispatcher; `programMade` for links the program's code wrote.
    bool DispatchLink(const std::wstring& url, bool programMade);
    void CreateSidePanel();
    void CreateTagging();
    void CreateEditNotebook();
    void CreatePreviewArea();
    void SetupAccelerators();
    void Subscribe();
    void Unsubscribe();
    void OnEvent(zcEvent* evt, void* b);

    void OnSize(wxSizeEvent& event);
    void OnSashEvent(wxSashEvent& event);
    void SectOnIdle(wxIdleEvent& event);
    void OnNotebookPage(wxCommandEvent& event);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    void OnEntryButton(wxCommandEvent& event);
    /// The side panel's new and delete buttons; false for another button.
    bool OnEntryCommandButton(int id);
    void OnNotAvailableCommand(wxCommandEvent& event);
    void OnListEntry(wxListEvent& event);
    void OnMRU(wxListEvent& event);
    void OnEntryListColumnUserResized(wxListEvent& event);
    void OnQuickSearchChange(wxCommandEvent& event);
    void OnSelectBySearchStringTimer(wxTimerEvent& event);
    void OnEntryMove(wxCommandEvent& event);
    void OnGotoQuickSearch(wxCommandEvent& event);
    void OnGotoLemmaList(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnBilingualRefs(wxListEvent& event);
    void OnReverseLemma(wxCommandEvent& event);
    void SubscribeLinkedView();
    void UnsubscribeLinkedView();
    void OnCommand(wxCommandEvent& event);
    void BindCommands();
    /// Binds the window's entry keys (new definition, new translation equivalent, the entry
    /// script) to their commands.
    void BindEntryCommands();
    /// Runs the program's own "Entry.lua" on the selected entry (the window's Ctrl+Alt+F8).
    void OnEntryLua(wxCommandEvent& event);
    /// The window's new-definition and new-equivalent keys.
    void OnInsertField(wxCommandEvent& event);
    /// Logs "<method>: not available yet" for an operation of a part not built yet.
    void NotAvailable(const char* method) const;
    void BuildPreviewPage();
    /// Hands the section's own preview page to the HTML view; ends the hold of an asked page.
    void ShowPreviewPage(const std::string& page);
    /// After the user changed what the preview shows: the section's own page is built again,
    /// also in place of an asked page.
    void RefreshOwnPreview()
    {
        m_bShowingAskedPage = false;
        m_bRefreshPreview = true;
    }
    void DestroyPreviewArea();
    void OnPreviewEvent(zcEvent* evt, void* a, void* b);
    void PreviewOnIdle(wxIdleEvent& event);

    zcDocument* m_pDoc;
    zcNode* m_pLanguage;
    int m_nSectionRecord = -1;  ///< the section's place in the application context's table when built (-1: none)
    bool m_bLanguageSection = true;
    bool m_bTermDocument = false;
    bool m_bShowReferences = true;
    zcEntry* m_pSelectedEntry = nullptr;
    zcNode* m_pSelectedNode = nullptr;
    zcEntry* m_pEntryToReselect = nullptr;

    wxSashWindow* m_pSashSidePanel = nullptr;
    unsigned m_nSidePanelWidth = 140;
    wxPanel* m_pSidePanel = nullptr;
    wxButton* m_pNewButton = nullptr;
    wxButton* m_pDeleteButton = nullptr;
    wxButton* m_pReverseButton = nullptr;
    CZDListCtrl* m_pEntryList = nullptr;
    CTextCtrl* m_pQuickSearch = nullptr;
    wxTimer m_SelectTimer;
    wxListCtrl* m_pLinkedList = nullptr;
    wxListCtrl* m_pRecentList = nullptr;

    CLemmaTree* m_pTree = nullptr;
    wxPanel* m_pTreeTitlePanel = nullptr;
    wxStaticText* m_pTreeTitle = nullptr;

    wxSashWindow* m_pSashEditPanels = nullptr;
    double m_dEditPanelsHeight = 0.5;
    wxNotebook* m_pNotebook = nullptr;
    std::array<wxWindow*, 7> m_apTabPages{};
    CAttributes1* m_pAttributes1 = nullptr;
    CAttributes2* m_pAttributes2 = nullptr;
    CSearch* m_pSearchPanel = nullptr;
    CFormat* m_pFormatPanel = nullptr;
    CFilter* m_pFilterPanel = nullptr;
    CDlgCorpSearch* m_pCorpusSearch = nullptr;
    /// Gives the page of tab `index` its controls when it has none yet.
    void BuildTabPage(int index);
    /// The F5 panel when its controls exist, else null: what it would show is made with them.
    CFilter* BuiltFilterPanel() const;
#ifndef ZD_READER
    std::unique_ptr<CCorpus> m_pCorpus;  ///< the section's corpus, read from the document's block
    /// Gives the corpus's documents (pages, PDF, office files) their plain-text copies.
    std::unique_ptr<zcCorpusManager> m_pCorpusManager;
    bool m_bCorpusCopiesArrived = false;  ///< a document became readable since the last idle pass
    zcEntry* m_pCorpusReportedEntry = nullptr;  ///< the entry last reported to the corpus panel
#endif
    std::unique_ptr<zcProgressDialog> m_pErrorCheckProgress;  ///< while an error check runs
    ZDXMLEditor* m_pXMLEditor = nullptr;

    wxSashWindow* m_pSashPreview = nullptr;
    double m_dPreviewWidth = 0.55;
    bool m_bPreviewBeside = true;
    bool m_bLayoutDone = false;
    CHtmlProvider* m_pPreview = nullptr;
    CPreviewAreaController* m_pPreviewArea = nullptr;  ///< owned; deleted by DestroyPreviewArea
    CSectionPreviewHost* m_pPreviewHost = nullptr;     ///< owned; deleted by DestroyPreviewArea
    zcFanoutCache m_FanoutCache;                       ///< the fan-outs of the pages shown, while unchanged
#ifndef ZD_READER
    std::unique_ptr<CStatisticsView> m_pStatistics;   ///< made with the preview, gone with it
    int m_nStatisticsPage = -1;  ///< while a statistics page is built: 0 element, 1 full
    std::vector<std::wstring> m_aPatternDefinitions;  ///< the copy links' texts of the last child-values page
#endif
    std::string m_sPreviewPage;
    bool m_bShowingAskedPage = false;
    bool m_bRedrawPreviewWidgets = false;

    bool m_bRefreshPreview = false;
    bool m_bRefreshListRows = false;
    bool m_bResizeCorpusGrid = false;
    bool m_bRecountWords = true;
    int m_nWordCount = -1;
    bool m_bAsyncRebuildAttributes = false;
    wxTimer m_FocusTimer;
    int m_nDebugInOnIdle = 0;
    int m_nPreviewBuilds = 0;

    std::shared_ptr<zOptionsChangeFunction> m_hOptionsHook;

    // Links, search, format and menus.
    zsSectionSearchOptions m_SearchOptions;
    zsSectionSearchResults m_SearchResults;
    int nMatchesStart = 0;
    std::string m_sResultsPage;
    std::unique_ptr<zcInterface> m_pSectionCommands;
    bool m_bClickScriptSkipLogged = false;

    friend class CSectionEntriesView;
    std::unique_ptr<CSectionEntriesView> m_pEntriesView;
    std::unique_ptr<zcSectionEntries> m_pEntries;  ///< destroyed before the view it reports to
    std::unique_ptr<zcSectionTagging> m_pTagging;  ///< destroyed before the entries it reads
    std::unique_ptr<zcSectionFilters> m_pFilters;
    /// Structure or user changes came: the next idle pass rebuilds the catalogue once.
    bool m_bRecreateFilterPending = false;
    /// A filter is being applied (its progress dialog may run the idle pass).
    bool m_bFilterWorkRunning = false;

    wxDECLARE_EVENT_TABLE();
};

/// "Use F7 XML edit control": every section window gets its F7 tab when it lacks it, in the
/// order of the frame's windows.
void zToggleXMLEditControl();
