#pragma once
// Edit in preview, without windows: the host-side controller of a preview page whose values the
// user edits in place. Start installs the page side (style sheets and an observer script); the page
// then calls the host object "wxWebKitHost" (scripthost.h) and the window hands each call to
// OnPageCall. The calls:
//   OnDOMCharacterDataModified(id, html)  a value element changed; html is its whole inner HTML
//   OnDOMNodeDeleted(id)                  an element with a page ID left the page
//   OnDomElementSelected(id)              the user clicked an element with a page ID: a value is
//                                         selected in the window (a list field offers its items),
//                                         an element shows its context menu
//   OnDomNewline(id)                      Enter in a value (cancelled in the page; no change)
// Activating a cross-reference opens the cross-reference editor once its entry is checked out.
// A paste into a value is rebuilt in the page from the clipboard's text and inline formatting
// only (parsed inert) and reaches the host like typing; Enter is cancelled in the page.
// Every ID is checked against its grammar and resolved through the document (pageids.h); a call
// with a malformed ID, wrong arguments, or an ID naming another section, another entry's node or
// nothing changes nothing. A value change goes through the edit right, the field's edit right,
// the entry's check-out (zRequestModify) and only then, under the document's write lock for the
// change alone, into the node; the entry is marked changed and the document dirty, and the window
// runs its post-edit sequence. A value whose page content cannot be turned back into markup, or
// that the page shows otherwise than stored, is not changed. A refused or failed change is
// reported to the window, which shows the entry again from the document. Element deletions from
// the page go through the node-delete logic and never delete an entry node. GUI thread only.
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/preview/pageids.h"

class zcDocument;
class zcEntry;
class zcNode;
class zcAttribute;

/// What the controller needs of the window around the page.
class zcPreviewEditHost
{
public:
    virtual ~zcPreviewEditHost() = default;
    /// Runs a script in the page, without waiting for it; `label` names it in logs.
    virtual void RunScript(const std::string& script, const char* label) = 0;
    /// Runs a query script in the page without waiting; `done` gets its answer (empty: none) once
    /// the page answered. The default answers nothing, at once.
    virtual void RunScriptWithResult(const std::string& script, const char* label,
                                     std::function<void(const std::wstring&)> done)
    {
        done(std::wstring());
    }
    /// The user activated a value or element: the window selects the entry, the node (the
    /// element of a text) and the attribute (0: none) in its list, tree and attribute panel.
    virtual void SelectNode(zcEntry* entry, zcNode* node, unsigned attributeID) {}
    /// A value was changed: the window's post-edit sequence (list row, lemma re-sort, tree label,
    /// attribute panel, events). `attr` is null for a text node (`node` is its parent).
    virtual void ValueEdited(zcEntry* entry, zcNode* node, zcAttribute* attr) {}
    /// A change was refused or failed: tell the user and show `entry` (when not null) again as the
    /// document has it.
    virtual void EditFailed(zcEntry* entry, const std::wstring& message) {}
    /// Nodes were deleted from the page (the node-delete logic already ran).
    virtual void NodesDeleted(zcNode* select) {}
    /// Nodes of `entry` were added, removed or split from the page (a styling element): the
    /// window shows the entry again everywhere (list row, tree, panels, page) and selects `select`.
    virtual void NodesChanged(zcEntry* entry, zcNode* select) {}
    /// A cross-reference was activated (its entry is checked out): the window opens the
    /// cross-reference editor on `refs`.
    virtual void EditReferences(zcEntry* entry, zcNode* refs) {}
    /// Deletes `node` through the program's node-delete logic (rights, the not-deletable rule,
    /// referrer clean-up, the question); true when the document changed, with `select` set to
    /// the node to select afterwards. The default deletes nothing.
    virtual bool DeleteNode(zcNode* node, zcNode*& select) { return false; }
    /// The window check-out questions are asked over (may be null).
    virtual void* GetParentWindow() { return nullptr; }
    /// An element was activated: the window shows the node's context menu (the tree's commands)
    /// at the mouse; the default shows none.
    virtual void ShowElementMenu(zcEntry* entry, zcNode* node) {}
    /// Shows the items of a list field as check items (`checked` marks the set ones) at the mouse
    /// and returns the index picked, or -1 (the default: no chooser).
    virtual int ChooseListItem(const std::vector<std::wstring>& labels, const std::vector<bool>& checked) { return -1; }
};

/// What a page call did.
enum zePreviewEditResult
{
    zPREVIEWEDIT_CHANGED,    ///< the document changed
    zPREVIEWEDIT_UNCHANGED,  ///< a valid call that changes nothing (same value, Enter, "ri" ids)
    zPREVIEWEDIT_IGNORED,    ///< not a valid call: bad ID, arguments, or nothing it names
    zPREVIEWEDIT_REFUSED     ///< refused or failed: reported to the window
};

class CPreviewEditController
{
public:
    /// `section`: the section whose entries the page shows (null: any section of `doc`).
    CPreviewEditController(zcDocument* doc, zcNode* section, zcPreviewEditHost* host);
    ~CPreviewEditController();
    CPreviewEditController(const CPreviewEditController&) = delete;
    CPreviewEditController& operator=(const CPreviewEditController&) = delete;

    /// Installs the page side (stops first when started); the window calls it for every loaded page.
    void Start();
    /// Removes the observer and handlers from the page; the style sheets stay.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    /// The page IDs the program wrote into the current page (zCollectPageIDs of its HTML). Once
    /// given, a page call or a page answer naming any other ID is refused and logged, so a forged
    /// message cannot reach an entry the page does not show as editable. The window gives the set
    /// of every page it builds.
    void SetPageIDs(std::set<std::wstring> ids);

    /// One call of the page, by its name and texts.
    zePreviewEditResult OnPageCall(const std::wstring& name, const std::vector<std::wstring>& args);
    zePreviewEditResult OnDOMCharacterDataModified(const std::wstring& id, const std::wstring& html);
    zePreviewEditResult OnDOMNodeDeleted(const std::wstring& id);
    zePreviewEditResult OnDomElementSelected(const std::wstring& id);

    /// Stores `markup` as the value the ID names (an attribute value or a text node).
    zePreviewEditResult SetValueFromPage(const std::wstring& id, const std::wstring& markup);
    /// A list field activated in the page: the window's chooser shows its items; a picked item
    /// becomes the value of a single list and is switched on or off in a multiple list. The value
    /// changes first, then the window's post-edit sequence runs (and the page shows the new label).
    zePreviewEditResult ChooseListValue(const zsPageTarget& target);

    /// True while a change made in the page is being applied: the window does not rebuild the page
    /// then (it already shows the change).
    bool BlockUpdates() const { return m_bBlockUpdates; }

    /// The focus highlight: on the element of `id`, and off it.
    void HighlightNode(const std::wstring& id);
    void RemoveHighlightFromNode(const std::wstring& id);
    /// Moves the focus highlight to the node (the tree's selection) and scrolls it into view; an
    /// entry node, a cross-reference node or a node outside any entry gets none. The page is only
    /// marked: the keyboard focus stays where it is.
    void SetFocusNode(zcNode* node);
    const std::wstring& GetFocusID() const { return m_sFocusID; }
    const std::set<std::wstring>& GetHighlighted() const { return m_setHighlighted; }
    /// The soft highlight: on the element of `id` (empty: none), off the previous one. The same ID
    /// again does nothing. A new page (Stop) forgets it.
    void SoftHighlightNode(const std::wstring& id);
    /// The soft highlight on the node (null: off); a node outside any entry changes nothing.
    void SetSoftFocusNode(zcNode* node);
    const std::wstring& GetSoftFocusID() const { return m_sSoftFocusID; }

    /// A styling command (stylingelements.h) on the page's selection. The page names every
    /// editable value the selection touches (stylingqueue.h); the values are queued and styled one
    /// by one, from the last selected to the first, each through one exchange with the page: the
    /// page selects the value's part again and answers as for StyleSelection. A field value, or a
    /// document whose structure has no element for the style, takes the inline markup in the page
    /// (reported like typing); a text takes styling element nodes. A value that is refused stops
    /// the rest of the queue, and the message says how many values were left unstyled; a command
    /// given while values are still queued adds its values behind them. False for an unknown
    /// command or a stopped controller.
    bool ApplyStyling(const std::string& command);
    /// The page's answer to the selection query of a styling command: "<page ID>:<start>-<end>:
    /// <selected text>", offsets in UTF-16 units of the value's text; empty when the selection is
    /// not inside one editable value. A text node of plain text is styled with element nodes
    /// (wrapped, or taken out of the style's element); a field value, or text holding inline
    /// markup, gets the markup in the page instead. The text must be the stored text at those
    /// offsets, the edit rights and the check-out must allow the change; the window then shows
    /// the entry again.
    zePreviewEditResult StyleSelection(const std::string& command, const std::wstring& answer);
    /// Values still queued for styling.
    size_t GetStylingQueueSize() const { return m_queue.size(); }

    /// The page side, for the window and tests.
    static std::string MakeStartScript();
    static std::string MakeStopScript();
    /// The script that names the selected values (stylingqueue.h).
    static std::string MakeSelectionScript();
    /// The script that selects part [start, end) of the value `id` again and answers what
    /// StyleSelection reads ("" when the page no longer shows that part).
    static std::string MakeRangeScript(const std::wstring& id, size_t start, size_t end);

private:
    zePreviewEditResult Fail(zcEntry* entry, const std::wstring& message);
    /// Whether the page may name `id` (see SetPageIDs); logs a refusal.
    bool WrittenOnPage(const std::wstring& id) const;
    /// Checks the entry out with the page's own updates held back; true when it may be changed.
    bool CheckOutQuietly(zcEntry* entry);
    zePreviewEditResult EditReferences(const zsPageTarget& target);
    /// Marks (or unmarks) the page's selection inside one value with the HTML tag.
    void StyleInPage(const char* tag);
    /// The styling queue: the page named the selected values (`answer`) for `command`.
    void QueueStyling(const std::string& command, const std::wstring& answer);
    /// Styles the next queued value (one exchange with the page); the window is told of changed
    /// nodes once the queue is worked through or stopped.
    void ApplyStylingToNextElement();
    /// The page answered the range of a queued value.
    void StyleQueuedElement(const std::string& command, const std::wstring& answer);
    void FinishStyling();

    zcDocument* m_pDoc;
    zcNode* m_pSection;
    zcPreviewEditHost* m_pHost;
    bool m_bStarted = false;
    bool m_bBlockUpdates = false;
    std::wstring m_sFocusID;
    std::wstring m_sSoftFocusID;
    std::set<std::wstring> m_setHighlighted;
    std::set<std::wstring> m_setPageIDs;
    bool m_bPageIDsGiven = false;
    /// Queued values with their command, front first; true while a value's exchange with the page
    /// is under way (the page's answer drives the queue on).
    struct zsQueued
    {
        std::string command;
        std::wstring item;
    };
    std::deque<zsQueued> m_queue;
    bool m_bStyling = false;
    /// Counts the exchanges: an answer that belongs to an abandoned one is dropped.
    unsigned m_nExchange = 0;
    /// Set while a queued value is styled: a refusal then names the values left unstyled.
    bool m_bInQueue = false;
    /// Entries whose nodes queued values changed, with the node to select, told to the window at
    /// the end (rebuilding the page in between would lose the values still queued).
    std::vector<std::pair<zcEntry*, zcNode*>> m_styledEntries;
    /// Cleared when the controller goes: a page answer that arrives later finds it gone.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
