#pragma once
// The per-document controller: what the editor keeps per open document rather than per window.
// It registers the document's own properties after loading, upgrades an old dictionary's language
// element with "xml:lang", sets up search indexes and spelling checkers, and runs the
// document-level and node-level commands of the tree view's node menu and of Format > Styles.
// Most node commands end as a "zedra://" link to the section window that holds the node.
//
// The command controller creates one inside Evt_CreateDoc, calls Init, and calls Cleanup and
// deletes it inside Evt_DeleteDoc. Every operation that needs the frame or the document returns
// (after reporting) when it has none.
#include <string>
#include <vector>

#include "quendle/model/docinfo.h"
#include "quendle/runtime/variant.h"

class CDupFinderController;
class CSectionWindow;
class zcControllerFrame;
class zcDocument;
class zcElement;
class zcEntry;
class zcNode;
class zcHeldEntryAnnouncements;
class zcNodeCommandItem;
class zcProgress;

/// Signal kinds a per-document controller answers (menu command identifiers).
enum zeDocSignal
{
    DOCSIGNAL_STATS_DETAILS = 10285,
    DOCSIGNAL_STATS_SIBLING_PATTERNS = 10286,
    DOCSIGNAL_STATS_CHILD_VALUES = 10287,
    DOCSIGNAL_STATS_CHILD_VALUES_L = 10288,
    DOCSIGNAL_STATS_CHILD_VALUES_R = 10289,
    DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN = 10290,
    DOCSIGNAL_ELEMENT_FILTER = 10291,
    DOCSIGNAL_ZQUERY = 10292,
    DOCSIGNAL_VIEW_TREEVIEW = 26072,
    DOCSIGNAL_FORMAT_STYLES = 26101,
};

/// The process-wide spell-check switch (off at start-up; the frame's "Spellcheck" command flips it).
extern bool g_bSpellcheckOn;

/// Loads one spelling checker per language of the document; nothing without a document.
void zSetupCheckersForDocHelper(zcDocument* doc);

class CDocController
{
public:
    CDocController();
    virtual ~CDocController();
    CDocController(const CDocController&) = delete;
    CDocController& operator=(const CDocController&) = delete;

    /// Binds the controller to the frame and the document; a null one is reported and nothing is
    /// bound.
    void Init(zcControllerFrame* frame, zcDocument* doc);
    /// Unbinds frame and document.
    void Cleanup();
    zcDocument* GetDocument() const { return m_pDoc; }

    /// After a data source loaded the document: the "xml:lang" upgrade (editor only), the
    /// per-document properties, search indexes and spelling checkers. Nothing without a document.
    void OnDocumentLoaded();

    /// A node command of the tree view's node menu or the frame (zeDocSignal); other kinds do
    /// nothing. `node` may be null where the command needs none.
    void OnSignal(int kind, zcNode* node);
    /// Document command 6 selects the style set to preview (first argument, 0 without one); an
    /// index outside the document's style sets is refused and logged. Other numbers do nothing.
    /// True when the command was accepted.
    bool DoDocCommand(int command, const std::vector<zcVariant>& args);
    /// Runs a numbered node command of a tree item's edit object in the section window that holds
    /// its node (the registered runner, nodecommands.h); nothing without an item or a node; logs
    /// "Warning:DoNodeCommand:Section not found" when no section window holds the node.
    void DoNodeCommand(zcNodeCommandItem* item, int command);
    /// Filters section `sectionIndex` (every section when it equals the number of sections) by
    /// the child-parent pair of element types.
    void FilterChildParent(int sectionIndex, zcElement* first, zcElement* second);
    /// The styles dialog, opened at `element` (the entry element when null), when the user may
    /// edit the structure.
    void OpenStylesDialog(zcElement* element);
    /// Opens the duplicate finder with a fresh search (closing a finder window already open).
    void ToggleDuplicateFinder();
    /// The document's duplicate finder; null until first opened and after a structure change.
    CDupFinderController* GetDupFinder() const { return m_pDupFinder; }
    /// Closes and deletes the duplicate finder.
    void CloseDupFinder();
    /// The document's information (friendly names of its structure): built by OnDocumentLoaded,
    /// rebuilt after every change of the document's structure definition.
    const zcDocInfo& GetDocInfo() const { return m_DocInfo; }
    /// Rebuilds the document information (after its friendly names were edited).
    void RebuildDocInfo() { m_DocInfo.InitDocInfo(m_pDoc); }
    /// A change of structure definition `dtd` (null: the document's own): the document
    /// information is rebuilt and the duplicate finder closed. Another document's does nothing.
    void OnEvent_DTDChanged(void* dtd);

    // ---- promote, demote and paste as sub-entries (subentries.h). Each asks its questions
    // unless no-user-interaction mode is on, reports refusals as visible warnings, and changes
    // the document only under its write lock, never across a question or a check-out.

    /// Runs the node-menu command `id` (zeSubentryCommand) on the clicked node; false for an
    /// unknown id or when nothing was changed.
    bool DoSubentryCommand(int id, zcNode* node);
    /// Demotes the entry that holds `node` (the entry itself or any node in it) to a sub-entry
    /// of itself, by move.
    bool DemoteToSubentry(zcNode* node);
    /// Makes the tagged entries of the section window that holds `target` sub-entries of it.
    bool PasteTaggedEntriesAsSubentries(zcNode* target, bool copy);
    /// Makes `sources` sub-entries of `target` (an entry or sub-entry) after confirmation.
    bool PasteEntriesAsSubentries(zcNode* target, const std::vector<zcEntry*>& sources, bool copy);
    /// Demotes every tagged entry of the selected section window in place, after confirmation.
    bool DemoteTaggedEntriesToSubentries();
    /// The conversion itself, without the first confirmation; the number of sources converted.
    /// The entries it changes are announced once each when it ends (not once per source), also
    /// when it stops early. `progress` (may be null) counts the sources; its Cancel stops the run
    /// before the next source, so every source is converted wholly or not at all, and sets
    /// `cancelled` (may be null).
    int DoPasteEntriesAsSubentries(zcNode* target, const std::vector<zcEntry*>& sources, bool copy,
                                   zcProgress* progress = nullptr, bool* cancelled = nullptr);
    /// Promotes a sub-entry-like node to a main entry of its section after confirmation; the
    /// new entry, or null when nothing was made.
    zcEntry* PromoteToEntry(zcNode* node, bool copy);
    /// The promotion itself, without the confirmation.
    zcEntry* DoPromoteToEntry(zcNode* node, bool copy);
    static bool IsSubentryLikeNode(const zcNode* node);

    /// The styles dialog's size for a frame of that size (8/9 of it, at least 620 by 440).
    static void GetStylesDialogSize(int frameWidth, int frameHeight, int& width, int& height);

private:
    /// Sends a "zedra://" link to a section window's link dispatcher as a program-made link
    /// (sectionlinkhook.h); nothing without a window or when the window shows another document.
    void SendLink(const char* method, CSectionWindow* window, const std::wstring& link);
    void ZQueryPrompt(zcNode* node);
    void UpgradeXMLLang();
    void RegisterDocumentProperties();
    /// Asks before a conversion that would lose values; true to go on.
    bool ConfirmLosses(const std::vector<std::wstring>& lines);

    zcControllerFrame* m_pFrame = nullptr;
    zcDocument* m_pDoc = nullptr;
    CDupFinderController* m_pDupFinder = nullptr;
    zcDocInfo m_DocInfo;
    /// The announcements of the conversion run in progress (subentries.cpp); null between runs.
    zcHeldEntryAnnouncements* m_pHeld = nullptr;
};
