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

#include "quendle/runtime/variant.h"

class CEdit;
class CSectionWindow;
class zcControllerFrame;
class zcDocument;
class zcElement;
class zcNode;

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
    /// A command of a tree item's edit object.
    void DoNodeCommand(CEdit* item, int command);
    /// Filters section `sectionIndex` (every section when it equals the number of sections) by
    /// the child-parent pair of element types.
    void FilterChildParent(int sectionIndex, zcElement* first, zcElement* second);
    /// The styles dialog, opened at `element` (the entry element when null), when the user may
    /// edit the structure.
    void OpenStylesDialog(zcElement* element);
    /// Opens the duplicate finder with a fresh search.
    void ToggleDuplicateFinder();

    /// The styles dialog's size for a frame of that size (8/9 of it, at least 620 by 440).
    static void GetStylesDialogSize(int frameWidth, int frameHeight, int& width, int& height);

private:
    /// Sends a "zedra://" link to a section window's link dispatcher.
    void SendLink(const char* method, CSectionWindow* window, const std::wstring& link);
    void ZQueryPrompt(zcNode* node);
    void UpgradeXMLLang();
    void RegisterDocumentProperties();

    zcControllerFrame* m_pFrame = nullptr;
    zcDocument* m_pDoc = nullptr;
};
