#pragma once
// What the cross-reference editor shows and does, without windows: the entries of the listed
// section, the senses of one entry, the rows of the current references with their types, and the
// changes (add an entry or a sense, remove, move, set the type). Every change is made under the
// document's write lock after the entry holding the references was checked out; each marks that
// entry changed and its own document dirty. The reader build refuses every change. GUI thread.
#include <string>
#include <vector>

#include "editor/entry/nodeedit.h"
#include "quendle/model/highlight.h"
#include "quendle/model/modeldefs.h"

class zcEntry;
class zcEntryMarks;
class zcLanguage;
class zcNode;
class zcReferences;

class zcRefEditModel
{
public:
    /// Edits `refs`; lists the entries of `section` (with AllowRefsToAllSections and at least one
    /// reference: the section of the first referenced entry).
    zcRefEditModel(zcReferences* refs, zcLanguage* section);

    /// One row of the references list: an entry (node: the entry), a sense (node: the sense, or
    /// null when it no longer exists) or a reference to a deleted entry (node null).
    struct RefRow
    {
        std::wstring m_sText;
        zcNode* m_pNode = nullptr;
        moID m_nEntryID = 0;
        int m_nSenseIndex = 0;
        bool m_bSenseRow = false;
    };
    /// One row of the senses list; a row without node is a heading (a subentry).
    struct SenseRow
    {
        std::wstring m_sText;
        zcNode* m_pNode = nullptr;
    };

    zcReferences* GetReferences() const { return m_pRefs; }
    bool AllowRefsToAllNodeTypes() const { return m_bAllNodeTypes; }
    bool AllowRefsToAllSections() const { return m_bAllSections; }
    zcLanguage* GetListedSection() const { return m_pSection; }
    void SetListedSection(zcLanguage* section) { m_pSection = section; }
    /// The sections of the document, for the section choice: "1.  Name".
    std::vector<std::wstring> SectionChoices() const;

    /// Type ids shown in the type choice: 0 ("-") first, then the document's types in order.
    const std::vector<moID>& GetTypeIDs() const { return m_aTypeIDs; }
    std::vector<std::wstring> GetTypeNames() const;
    /// The type new references get: the first type after "-", else 0.
    moID DefaultType() const { return m_aTypeIDs.size() > 1 ? m_aTypeIDs[1] : 0; }

    int GetNumListedEntries() const;
    zcEntry* GetListedEntry(int index) const;
    /// Lemma sign with " [n]" for a homonym number; "-" when empty.
    std::wstring EntryRowText(int index) const;
    /// The first listed entry not sorting before `typed` (the last one when all do); -1 for none.
    int FindLemma(const std::wstring& typed) const;
    /// Index of the first listed entry the references hold; -1 for none.
    int FirstReferencedListed() const;

    std::vector<SenseRow> SensesOf(zcEntry* entry) const;

    const std::vector<RefRow>& GetRows() const { return m_aRows; }
    void RebuildRefs();
    /// The type of the row's entry or sense; 0 for a row without node.
    moID RowType(int row) const;
    bool CanMoveUp(int row) const;
    bool CanMoveDown(int row) const;
    /// The row linked to `node`; -1 for none.
    int FindRow(const zcNode* node) const;

    /// Each returns true when the references changed. An already referenced entry or sense is not
    /// added again.
    bool AddEntry(zcEntry* entry);
    bool AddSense(zcNode* sense);
    bool Remove(int row);
    bool MoveUp(int row);
    bool MoveDown(int row);
    bool SetRowType(int row, moID type);

    /// Whether anything changed since the editor opened.
    bool ChangesMade() const { return m_bChanged; }

    static std::wstring FormatLBString(zcEntry* entry);
    std::wstring FormatRefsString(zcEntry* entry) const;
    std::wstring SenseString(zcNode* sense) const;

private:
    bool BeginChange();
    void EndChange();

    zcReferences* m_pRefs;
    zcLanguage* m_pSection;
    bool m_bAllNodeTypes = false;
    bool m_bAllSections = false;
    bool m_bChanged = false;
    std::vector<moID> m_aTypeIDs;
    std::vector<RefRow> m_aRows;
};

/// After the editor on `refs` closed (`changed`: whether it changed anything there). A references
/// node left without a reference leaves its entry through the one node delete, when the editor
/// emptied it or when it was added for this editor (`before`: the entry's marks from before that
/// add); an empty node the entry held already and the editor left alone stays. A node added for
/// the editor and left unused gives the entry its marks back when the add made nothing else (no
/// parent made for it): the add and the close together change nothing. The outcome is the delete's (bChanged false when the node stays; refs is freed
/// when true).
zsNodeEditOutcome zRefEditorClosed(zcReferences* refs, bool changed, const zcEntryMarks* before,
                                   zcNodeEditViews* views);

/// The editor preview's frames around the senses of `target` that `refs` names and that exist: a
/// green ("00A000") dotted one-pixel frame each. Empty for no senses (a reference to the whole
/// entry).
std::vector<zsHighlight> zRefEditorSenseFrames(zcReferences* refs, zcEntry* target);

/// "%d " position among siblings, element name, non-empty attributes as name="value", the text
/// of a first text child, then "    [children n]" and "[ID n]".
std::wstring HelperNodeDataString(zcNode* node);
