#pragma once
// What the frame and the document commands use of a section window, the frame's working surface
// for one section of the open document. The section window itself (CSection, editor/section)
// builds on the shell; it implements this interface and hands the frame its factory and its
// window moves through zSetSectionWindowHooks when the program loads it. A program without them
// gets no section windows. GUI thread only, except OnDocumentSaved.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "editor/control/settingsdialogs.h"
#include "editor/shell/zdwindow_ui.h"

class zcAttribute;
class zcDocument;
class zcEntry;
class zcNode;
struct zsCommandNode;

/// Also a target of the settings dialogs: each window applies a changed settings group.
class CSectionWindow : public CZDWindow, public zcSectionSettingsTarget
{
public:
    using CZDWindow::CZDWindow;

    int GetWindowKind() override { return 0; }
    virtual zcDocument* GetDocument() const = 0;
    virtual zcNode* GetSectionNode() const = 0;
    /// The section's index among the document's sections; -1 without a section node.
    virtual int GetSectionIndex() const = 0;
    /// "<name> [<code>]" for a section, the document type for a document root.
    virtual std::wstring GetSectionTitle() const = 0;
    /// Entries of the section (children of the root for a document without sections).
    virtual int GetNumEntries() const = 0;
    virtual zcEntry* GetSelectedEntry() const = 0;
    /// The node selected in the window's tree (the selected entry or a node inside it); null
    /// when none is.
    virtual zcNode* GetSelectedNode() const { return nullptr; }
    zcEntry* GetCurrentEntry() const { return GetSelectedEntry(); }
    /// Selects `entry` (null clears the selection); `refresh` requests the preview refresh.
    virtual void SetSelectedEntry(zcEntry* entry, bool refresh) = 0;
    /// Whether Edit > Restore has something to do for the selected entry; a window without the
    /// restore command has nothing.
    virtual bool CanRestoreSelectedEntry() const { return false; }
    /// Words of the selected entry; -1 while none is counted.
    virtual int GetSelectedEntryWordCount() const = 0;
    /// The document was saved; may be called from any thread (the idle pass follows up).
    virtual void OnDocumentSaved() = 0;
    /// True once after OnDocumentSaved.
    virtual bool TakeEntriesSaved() = 0;
    /// Requests a full preview refresh on the next idle pass.
    virtual void RefreshPreview() = 0;
    /// The Entry menu's moves through the entry list: its first, previous, next or last row
    /// (no wrapping) becomes the selected entry.
    virtual void EntryFirst() = 0;
    virtual void EntryPrevious() = 0;
    virtual void EntryNext() = 0;
    virtual void EntryLast() = 0;
    /// The selected entry's term (its lemma sign; in a termbase its indexed term); empty without
    /// a selected entry.
    virtual std::wstring GetSelectedEntryTerm() const = 0;
    /// The frame's commands for the current section window: by command kind (0 next filter
    /// match, 1 copy the entry list, 3 copy the entry's XML, 5 paste corpus examples) and by
    /// command id (the tree view, the preview's focus, the section's own menus). A window
    /// without them does nothing.
    virtual void DoCommand1(int kind) { (void)kind; }
    virtual void DoCommand2(unsigned id) { (void)id; }
    /// Entry > Reverse, Entry > Web search and Entry > Image search on the selected entry, the
    /// linked-view rebuild, and the corpus program's example text; a window without them does
    /// nothing.
    virtual void ReverseEntry() {}
    virtual void EntryWebSearch() {}
    virtual void EntryWebImageSearch() {}
    virtual void RecreateBilingualRefs() {}
    /// The document's properties were edited (names, quick links, scripts).
    virtual void OnPropertiesEdited() {}
    virtual void AddExampleFromXML(const std::wstring& text) { (void)text; }
    /// Bold, italics and underline markup around the selection of the focused text field, as
    /// Ctrl+B, Ctrl+I and Ctrl+U there would.
    virtual void DoBold() = 0;
    virtual void DoItalics() = 0;
    virtual void DoUnderline() = 0;
    /// A preview formatting command ("bold", "italic", "underline", "strikeThrough",
    /// "superscript", "subscript") on the selection of the window's editable preview; a window
    /// without one does nothing.
    virtual void DoPreviewStyling(const char* command) { (void)command; }
    /// Runs a program link ("zedra://...") as if it had been clicked in one of the window's pages
    /// (without the section's click script); true when handled. A window without a link
    /// dispatcher handles nothing.
    virtual bool OnLinkClicked(const std::wstring& url) { (void)url; return false; }

    // What the frame's Edit, View and Tools commands ask of the window; a window without them
    // does nothing and answers empty.
    /// Whether the window shows a language section (not a document root).
    virtual bool IsLanguageSection() const { return false; }
    /// The display settings the window's preview renders with.
    virtual zsFormatSettings GetFormatSettings() const { return zsFormatSettings(); }
    /// The attribute the window's entry list is sorted by; null when sorted by headword.
    virtual zcAttribute* GetSortByAttribute() const { return nullptr; }
    /// The entry as plain formatted text, the words the preview shows; empty for null. The
    /// caller holds the document's read lock.
    virtual std::wstring GetEntryAsText(zcEntry* entry) const
    {
        (void)entry;
        return std::wstring();
    }
    /// What the compare window's merge actions ask of the window of the section they change; a
    /// window without them does nothing (and deletes nothing).
    /// `entry` was just inserted into the window's section: homonyms renumbered, its rows listed
    /// and, with `select`, the entry selected and shown. A batch of inserts passes false and
    /// selects its last entry once at the end (SetSelectedEntry).
    virtual void TakeUpInsertedEntry(zcEntry* entry, bool select)
    {
        (void)entry;
        (void)select;
    }
    /// The content of `entry` was rewritten: the post-edit sequence of a content change, and the
    /// tree, linked view and attribute panels made again when it is the selected entry.
    virtual void EntryContentEdited(zcEntry* entry) { (void)entry; }
    /// Deletes `entry` with the section's own questions and checks; true when it was deleted.
    virtual bool DeleteEntryAsked(zcEntry* entry)
    {
        (void)entry;
        return false;
    }
    /// Tags the entries, then redraws the list rows and the preview.
    virtual void TagEntries(const std::vector<zcEntry*>& entries) { (void)entries; }
    /// Shows or hides the entry tree.
    virtual void ToggleTreeView() {}
    /// Selects the first tagged entry below the selected row of the entry list (from the top
    /// without a selection); false when there is none.
    virtual bool SelectNextTagged() { return false; }
    /// Adds the IDs of the window's tagged entries to `ids`.
    virtual void AddTaggedIDsToSet(std::set<uint32_t>& ids) const { (void)ids; }
    /// Shows the document's statistics page in the preview (`full`: every section's counts).
    virtual void ShowStatistics(bool full) { (void)full; }
    /// Checks the section's entries for errors and shows the report in the search tab.
    virtual void DoErrorCheck() {}
    /// Shows the preview's default page again (after the document was saved under a new name).
    virtual void ShowDefaultPreviewPage() {}
    /// The F3 search for `text`: the search tab comes to the front and the search runs.
    virtual void SearchFor(const std::wstring& text) { (void)text; }
    /// The F6 corpus search for `text`: the corpus tab comes to the front and the search runs;
    /// false when the window has no corpus panel.
    virtual bool CorpusSearchFor(const std::wstring& text)
    {
        (void)text;
        return false;
    }
    /// Entry > New with `text` offered as the new entry's text.
    virtual void NewEntryFromText(const std::wstring& text) { (void)text; }
    /// Appends the window's tree-view and attributes settings submenus (the quick-settings menu).
    virtual void AddSettingsSubmenus(std::vector<zsCommandNode>& menu) { (void)menu; }
    /// A command of the preview's view: "print", "copy" (its selection), "source" (the page's
    /// source) or "devtools" (the engine's inspector: told why not for a document the user has not
    /// trusted, nothing in an unattended run); false when the window's view cannot do it.
    virtual bool PreviewViewCommand(const std::string& command)
    {
        (void)command;
        return false;
    }
};

/// What the section windows give the frame.
struct zsSectionWindowHooks
{
    /// Builds the window of `section` (of `doc`); null when it cannot.
    CSectionWindow* (*pfnCreate)(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section) = nullptr;
    /// The frame has created the windows of a document with that many sections.
    void (*pfnWindowsCreated)(int numSections) = nullptr;
    /// Window > Next and Window > Previous.
    void (*pfnWindowNext)() = nullptr;
    void (*pfnWindowPrevious)() = nullptr;
};

void zSetSectionWindowHooks(const zsSectionWindowHooks& hooks);
const zsSectionWindowHooks& zGetSectionWindowHooks();
