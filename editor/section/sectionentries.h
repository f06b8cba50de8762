#pragma once
// The entry side of a section window without its windows: the entry-list rows, the selected
// entry and node, the recent entries, the set of entries the check-out controller reported as
// modified, the reactions to the document's events and the sequence that follows every edit.
// The window (CSection) shows this state through zcSectionEntriesView; a test drives it
// through a recording view, with real documents and real events.
//
// Programmatic moves of the list selection raise the selection-suppress counter so that the
// list's own selection event (OnListSelection) does not select a second time. GUI thread only,
// except OnDocumentSaved.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor/entry/parsematches.h"
#include "editor/section/entrylistmodel.h"

class zcEntryMarks;
class zcAttribute;
class zcAutoSortManager;
class zcDocument;
class zcEntry;
class zcEvent;
class zcFilter;
class zcFilterParser;
class zcLanguage;
class zcNode;

/// What the section window does for the entry side.
class zcSectionEntriesView
{
public:
    virtual ~zcSectionEntriesView() = default;
    /// The list's item count became `count`.
    virtual void SetRowCount(size_t count) = 0;
    /// Rows first..last need painting again (nothing when last < first).
    virtual void RefreshRows(long first, long last) = 0;
    /// The first selected list row; -1 for none.
    virtual long GetSelectedRow() const = 0;
    /// Gives the row the focused and selected states and scrolls it into view with context
    /// (-1: clears the list selection).
    virtual void SelectRow(long row) = 0;
    /// The recent entries changed.
    virtual void RecentChanged() {}
    /// The selected entry or node changed: tree, attribute panels, linked view, buttons follow.
    /// `fireEvent` asks for the selected-node event.
    virtual void SelectionChanged(bool fireEvent) { (void)fireEvent; }
    /// The preview needs building again (deferred).
    virtual void RequestPreviewRefresh() {}
    /// The tree and linked view are recreated (RC(1,1,0,1)-style refreshes).
    virtual void RefreshControls(bool tree, bool linked, bool attributes, bool preview)
    {
        (void)tree, (void)linked, (void)attributes, (void)preview;
    }
    /// The labels of the selected entry's tree are made again (its nodes are unchanged).
    virtual void RefreshTreeLabels() {}
    /// Progress of a rebuild, after every 1000 entries.
    virtual void ShowProgress(int done, int total, int milliseconds) { (void)done, (void)total, (void)milliseconds; }
    /// Moves the keyboard focus to the control of `node` (and of its attribute when `attributeID`
    /// is not 0 and `focusAttribute`); with `scrollOnly` the control is only scrolled into view.
    virtual void FocusNode(zcNode* node, unsigned attributeID, bool focusAttribute, bool scrollOnly)
    {
        (void)node, (void)attributeID, (void)focusAttribute, (void)scrollOnly;
    }
    /// The document is locked for writing (a load or save runs): `entry` is selected again by
    /// the idle pass after the lock ends.
    virtual void ReselectAfterLock(zcEntry* entry) { (void)entry; }
    /// The list was indexed by another attribute and rebuilt.
    virtual void IndexByChanged() {}
    /// The quick search found its row in an on-demand data source: select it once typing pauses.
    virtual void StartSearchTimer() {}
    /// `entry` is checked out for the first time since the document was loaded or last saved:
    /// its "before" picture is taken.
    virtual void EntryAboutToBeModified(zcEntry* entry) { (void)entry; }
    /// A cross-reference container was added to an entry: its editor opens (modal). `before`:
    /// the entry's marks from before the add (see CSection::EditCrossReferences).
    virtual void EditReferences(zcNode* refs, const zcEntryMarks* before) { (void)refs, (void)before; }
    /// A modal message (none in an unattended run): an error box when `error`, else information.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, bool error)
    {
        (void)text, (void)caption, (void)error;
    }
};

/// The most recent entries kept.
constexpr size_t kMaxRecentEntries = 96;

class zcSectionEntries
{
public:
    /// `owner` is the section window (the sender of its own events); `sectionIndex` -1 when the
    /// window keeps no record in the application context (the record is found by the section).
    zcSectionEntries(zcDocument* doc, zcNode* section, void* owner, zcSectionEntriesView* view, int sectionIndex = -1);
    ~zcSectionEntries();
    zcSectionEntries(const zcSectionEntries&) = delete;
    zcSectionEntries& operator=(const zcSectionEntries&) = delete;

    // ---- events: subscribes to the document events and the check-out controller
    void RegisterEventHandlers();
    void UnregisterEventHandlers();
    /// Subscribes to the document's check-out controller when it has one and this section is not
    /// subscribed yet (a controller may appear after the window).
    void SubscribeCheckoutController();
    /// The dispatcher for the events the entry side follows; true when it handled the event.
    /// Evt_IndexBy carries the newly chosen attribute (null: one row per entry).
    bool OnEvent(zcEvent* evt, void* a, void* b);
    void OnNodeInserted(zcNode* node);
    void OnNodeRemoved(zcNode* parent, zcNode* node);
    void OnAttributeModified(zcNode* node);
    void OnNodeDeleteFromDoc(zcNode* node);
    void OnEntryChanged(void* sender, zcEntry* entry);
    void OnEntryPreDelete(void* sender, zcEntry* entry);
    void OnLemmaInserted(void* sender, zcEntry* entry);
    void OnIndexBy(zcAttribute* indexBy);
    void OnEntryModified(zcEntry* entry);
    /// Removes every row of the entry; `indexes` gets their former indexes, ascending. Within a
    /// removal run the rows are only marked (`indexes` stays empty) and a selected entry is let go.
    void LC_EntryPreDelete(zcEntry* entry, std::vector<int>& indexes);
    /// A run of entry deletions (the batch deletion of tagged entries): the rows of the deleted
    /// entries leave the list together when the run ends, so that each deletion costs what it
    /// changes and not the whole list. The row that moved into the place of a selected entry
    /// deleted during the run is selected at the end.
    void BeginRemovalRun();
    void EndRemovalRun();
    bool InRemovalRun() const { return m_bRemovalRun; }

    // ---- the list
    /// Rebuilds all rows for the section and the sort-by attribute; clears the selection.
    /// `keepGoing` (after every 1000 entries of a language section) may stop the rebuild: the
    /// list then holds the rows so far and the answer is false.
    bool RebuildLemmaList(const std::function<bool(int done, int total)>& keepGoing = {});
    /// Inserts the entry's rows at their sorted places; the first new row's index.
    int AddEntryToLemmaList(zcEntry* entry);
    void EnsureEntryInLemmaList(zcEntry* entry);
    void UpdateLemmaListOnEntryChange(zcEntry* entry);
    /// Swaps the single rows of two entries; an entry with several rows or none falls back to
    /// UpdateLemmaListOnEntryChange for both.
    void SwapLemmasInList(zcEntry* a, zcEntry* b);
    void CheckIfEntryListSortByAttrChanged(zcEntry* entry, zcNode* node, zcAttribute* attribute);
    /// After a node's value was edited: moves it among its siblings of the same element by the
    /// section's automatic-sort comparers (nothing with "/EditOptions" DisableAutoSortElements,
    /// without a manager or without comparers for its element). Equal siblings never swap.
    void CheckIfShouldAutoSortElement(zcNode* node);
    /// The automatic-sort configurations to use in place of the document's own
    /// (zDocumentAutoSortManager); null: the document's.
    void SetAutoSortManager(zcAutoSortManager* manager) { m_pAutoSort = manager; }
    /// Re-sorts the section after a lemma-sign edit and follows in the list.
    void LemmaSignHasChanged(zcEntry* entry);
    void OnLemmaSignHasChanged(zcEntry* entry, const std::vector<zcEntry*>& changed, bool resortAll);
    void GetLBCurrentIndexes(const zcEntry* entry, std::vector<int>& out) const { m_Model.GetRowsOfEntry(entry, out); }
    int GetCurrentEntryListIndex() const;
    /// The entries of the list's rows after the selected entry's row, in list order (its filter
    /// and sort), each once and without the selected entry; at most `max`. Empty without a
    /// selected entry in the list.
    std::vector<zcEntry*> GetFollowingEntries(size_t max) const;
    const zcEntryListModel& GetModel() const { return m_Model; }
    zcAttribute* GetSortByAttr() const { return m_pSortBy; }
    void SetSortByAttr(zcAttribute* attribute) { m_pSortBy = attribute; }
    void SetFilter(zcFilter* filter) { m_pFilter = filter; }
    /// The language whose segments a TMX document's rows show (the main toolbar's choice).
    void SetIndexByLanguage(const std::wstring& language) { m_sIndexByLanguage = language; }
    /// Where every rebuild reads that language from (the main toolbar); none: the value set.
    void SetIndexByLanguageSource(std::function<std::wstring()> source) { m_fnIndexByLanguage = std::move(source); }
    zcFilter* GetFilter() const;
    int GetEntriesPassed() const { return m_nPassed; }
    int GetFilterMatches() const { return m_nMatches; }
    int GetAddedSinceFilter() const { return m_nAddedSince; }

    // ---- selection and navigation
    void UpdateSelectedEntry(long row, bool force);
    void SetSelectedEntry(unsigned id, bool force);
    void SetSelectedNode(zcNode* node, bool fireEvent);
    /// Selects `entry` and `node` inside it and moves the focus to its control; false when the
    /// entry or node vanished on the way (deleted remotely while the entry was selected).
    bool SetNodeSelection(zcEntry* entry, zcNode* node, unsigned attributeID, bool focusAttribute, bool scrollOnly);
    /// The next match of `filter` after the selected node: in the selected entry first, then in
    /// the following rows, wrapping round once.
    void SelectNextFilterMatch(zcFilter* filter, bool scrollOnly);
    /// The list's own selection event.
    void OnListSelection(long row);
    void EntryFirst();
    void EntryLast();
    void EntryNext();
    void EntryPrevious();
    zcEntry* GetSelectedEntry() const { return m_pSelectedEntry; }
    zcNode* GetSelectedNode() const { return m_pSelectedNode; }
    zcNode* GetSelectedEntryOrNode() const;
    /// The selected entry's term: in a termbase the value of the index attribute in its first
    /// node of that element (empty without an index), elsewhere its lemma sign; empty without a
    /// selected entry.
    std::wstring GetSelectedEntryTerm() const;
    bool IsSelectionSuppressed() const { return m_nSuppressSelection > 0; }

    // ---- parse matches of the selected entry
    /// Where a selection finds the loaded parser rules (none: no analysis).
    void SetParserSource(std::function<zcFilterParser*()> source) { m_fnParser = std::move(source); }
    /// The analysis of the selected entry: filled on every selection of an entry, emptied on
    /// every other selection and on every change of a document.
    const zcParseMatchTable& GetParseMatches() const { return m_ParseMatches; }

    // ---- quick search and recent entries
    /// The quick-search text changed: the language's search script runs instead of the built-in
    /// search for a trusted document; for an untrusted one the built-in search runs and the log
    /// says once that the script was skipped. Nothing outside a language section.
    void OnQuickSearchChange(const std::wstring& text);
    /// Moves the list to the best row for `text` (the built-in headword search); returns the row.
    long SelectBySearchString(const std::wstring& text);
    /// The quick-search timer ran out: the selected list row becomes the selection.
    void OnSearchTimer();
    void AddEntryToMRU(zcEntry* entry);
    /// A recent-entries item was chosen.
    void OnMRU(long item);
    void RemoveFromMRU(const zcEntry* entry);
    const std::vector<zcEntry*>& GetRecentEntries() const { return m_apRecent; }
    /// Restores recent entries (oldest last), at most 96.
    void SetRecentEntries(const std::vector<zcEntry*>& entries);
    std::wstring GetEntryListLabel(const zcEntry* entry, bool changedMarker) const;

    // ---- modified entries
    const std::set<zcEntry*>& GetModifiedEntries() const { return m_setModified; }

    // ---- edit post-processing
    /// The post-edit sequence of an edit made without announcing it: the entry marked changed
    /// (stamped unless only its incomplete flag changed), the document dirty, then as
    /// OnAttributeWritten, with Evt_EntryChanged and the node announced.
    void OnAttributeEdited(zcEntry* entry, zcNode* node, zcAttribute* attribute);
    /// The rest of the post-edit sequence for a write that marked and announced the entry itself
    /// (the attribute panels' writes): the entry's rows and preview, the lemma-sign rule (re-sort
    /// and homonym renumbering), the translation-equivalent rule, the indexed list's row and the
    /// automatic element order. `attribute` null: the node's content was edited.
    void OnAttributeWritten(zcEntry* entry, zcNode* node, zcAttribute* attribute);
    void OnAttributeEdited_CheckIfLemmaSignEdited(zcNode* node, zcAttribute* attribute);
    /// When `attribute` of `node` is one of the section's translation-equivalent fields: the
    /// linked view is rebuilt. Nothing for null or outside a language section.
    void OnAttributeEdited_CheckIfTEEdited(zcNode* node, zcAttribute* attribute);
    bool DoEdit_SetAttributeI(zcEntry* entry, zcNode* node, zcAttribute* attribute, int value);
    bool DoEdit_SetMultiListItem(zcEntry* entry, zcNode* node, zcAttribute* attribute, int item, bool set);
    bool DoEdit_SetSingleListItem(zcEntry* entry, zcNode* node, zcAttribute* attribute, int item);
    /// A node was added to an entry (`before`: the entry's marks from before the add).
    void OnNodeAdded(zcNode* node, const zcEntryMarks* before = nullptr);
    /// After a refused check-out: an entry changed elsewhere (status 2) is selected again as the
    /// selected node when it is the selected entry, and its rows are updated.
    void UpdateSectionUIIfEntryChanged(zcEntry* entry, int status);
    /// A new entry was inserted into the section (in a generic XML document: a new element node).
    /// It is listed and, with `select`, selected. Without (one of a batch of inserts whose caller
    /// selects once at the end) the selected entry keeps its selection and its highlighted row.
    void OnInsertNewLemma(zcNode* node, bool select = true);
    /// Marks the selected entry changed and refreshes its row and the preview.
    void SelectedEntryHasChanged(bool stamp);
    /// Any thread: the document was saved; the next idle pass runs the UI handling.
    void OnDocumentSaved();
    /// True once after OnDocumentSaved (clears the pending save).
    bool TakeDocumentSaved();
    /// Idle pass: true when a save is pending (then runs DoUIHandlingForDocumentWasSaved).
    bool HandlePendingSave();
    void DoUIHandlingForDocumentWasSaved();

    zcLanguage* GetLanguage() const;
    bool IsLanguageSection() const { return m_bLanguageSection; }
    /// The section window: the sender of the window's own events.
    void* GetOwner() const { return m_pOwner; }

private:
    /// The entry's rows and preview, the lemma-sign and translation-equivalent rules; false when
    /// the entry or the node went meanwhile (the sequence ends).
    bool ApplyEditRules(zcEntry* entry, zcNode* node, zcAttribute* attribute);
    void SelectRowSuppressed(long row);
    std::vector<zcSortedEntry*> MakeDocumentRows();
    /// The other entries whose homonym numbers change when `entry` takes its place by its
    /// current lemma sign.
    std::vector<zcEntry*> HomonymsToRenumber(zcEntry* entry) const;
    /// The same as two groups: the entries that share its lemma sign now, and the numbered group
    /// it leaves (its numbered neighbours in the section, where it still stands).
    void HomonymGroupsToRenumber(zcEntry* entry, std::vector<zcEntry*>& joined, std::vector<zcEntry*>& left) const;
    void RefreshAll();
    void WriteRecord();
    void TouchRecentLabel(const zcEntry* entry);
    bool OnDemandSource() const;

    zcDocument* m_pDoc;
    zcNode* m_pSection;
    void* m_pOwner;
    zcSectionEntriesView* m_pView;
    int m_nSectionIndex;
    bool m_bLanguageSection = false;
    bool m_bXMLLike = false;
    zcEntryListModel m_Model;
    zcAttribute* m_pSortBy = nullptr;
    zcFilter* m_pFilter = nullptr;
    std::wstring m_sIndexByLanguage;
    zcAutoSortManager* m_pAutoSort = nullptr;
    std::function<std::wstring()> m_fnIndexByLanguage;
    bool m_bFilterSet = false;
    int m_nPassed = 0;
    int m_nMatches = 0;
    int m_nAddedSince = 0;
    zcEntry* m_pSelectedEntry = nullptr;
    zcNode* m_pSelectedNode = nullptr;
    std::function<zcFilterParser*()> m_fnParser;
    zcParseMatchTable m_ParseMatches;
    bool m_bForceRefresh = false;
    bool m_bRemovalRun = false;
    long m_nRunSelectedRow = -1;  ///< the row of the selected entry deleted during the run
    int m_nSuppressSelection = 0;
    std::vector<zcEntry*> m_apRecent;
    bool m_bNavigatingFromRecent = false;
    bool m_bScriptSkipLogged = false;
    std::set<zcEntry*> m_setModified;
    int m_nCheckoutToken = 0;
    /// Entry ID -> the save count at which its "before" picture was taken.
    std::map<unsigned, unsigned> m_mapOriginalTaken;
    unsigned m_nSaves = 0;  ///< guarded by m_Mutex
    void* m_pCheckoutController = nullptr;
    bool m_bRegistered = false;
    std::mutex m_Mutex;
    bool m_bDocumentWasSaved = false;
};
