#pragma once
// The section window: the frame's working surface for one section of the open document (one
// language side of a dictionary, or the whole of a document without sections). This version
// shows the section's name and its number of entries; it keeps the members that the frame and
// the document commands use (section node, document, selected entry, word count, the saved and
// refresh flags) so that they work the same when the full window replaces it.
#include <mutex>

#include "editor/shell/zdwindow_ui.h"

class zcDocument;
class zcEntry;
class zcNode;
class wxStaticText;

class CSection : public CZDWindow
{
public:
    /// `section` is a section node of `doc`, or its document root.
    CSection(wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section);

    int GetWindowKind() override { return 0; }
    /// Shows the section's name and entry count again.
    void RefreshControls() override;

    zcNode* GetSectionNode() const { return m_pSection; }
    zcDocument* GetDocument() const { return m_pDoc; }
    /// The section's index among its siblings; -1 without a section node.
    int GetSectionIndex() const;
    /// "<name> [<code>]" for a section, the document type for a document root.
    std::wstring GetSectionTitle() const;
    /// Entries of the section (children of the root for a document without sections).
    int GetNumEntries() const;

    zcEntry* GetSelectedEntry() const { return m_pSelectedEntry; }
    zcEntry* GetCurrentEntry() const { return m_pSelectedEntry; }
    /// Selects `entry` (null clears the selection); `refresh` shows it at once.
    void SetSelectedEntry(zcEntry* entry, bool refresh);
    /// Words of the selected entry; -1 while not counted.
    int GetSelectedEntryWordCount() const { return m_nSelectedEntryWords; }

    /// The document was saved: logs "EntriesSaved" and marks the entries saved (any thread).
    void OnDocumentSaved();
    /// True once after OnDocumentSaved (the idle pass takes the mark).
    bool TakeEntriesSaved();
    /// Requests a preview refresh on the next idle pass.
    void RefreshPreview() { m_bRefreshPreview = true; }
    bool IsPreviewRefreshPending() const { return m_bRefreshPreview; }

private:
    zcDocument* m_pDoc;
    zcNode* m_pSection;
    zcEntry* m_pSelectedEntry = nullptr;
    int m_nSelectedEntryWords = -1;
    wxStaticText* m_pTitle = nullptr;
    wxStaticText* m_pCount = nullptr;
    std::mutex m_Mutex;
    bool m_bEntriesSaved = false;
    bool m_bRefreshPreview = false;
};
