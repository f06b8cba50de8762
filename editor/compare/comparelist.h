#pragma once
// The compare dialog's result list without its window: which rows are listed and at which index
// (the dialog's list is virtual and asks by index), the selection in the order the user made it,
// the title and the button states, and the shortening of the column headings.
//
// - The listed rows are the engine's rows that the show boxes let through, in the engine's order.
//   A rebuild keeps the selection of the rows that are still listed (in list order, as the list
//   selects them again); a row listed again after being hidden comes back unselected.
// - The selection holds rows only while they exist: a row about to be released leaves the list
//   and the selection in the same step.
// - Button states ask the user's rights besides the shape of the selected rows.
// GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/compare/compareengine.h"
#include "editor/compare/comparesettings.h"

/// A column heading: a text longer than 50 characters becomes "..." and its last 47 characters
/// (counted in characters, never in bytes); a shorter one stands whole.
std::wstring zCompareColumnHeading(const std::wstring& text);

/// What the dialog's title is made of.
struct zsCompareTitleParts
{
    std::wstring sTitle;  ///< the dialog's name ("MERGE_TITLE")
    std::wstring sStats;  ///< the counts' text ("MERGE_STATS"): its five "%d" take the counts and their sum
    int nSame = 0;
    int nDifferent = 0;
    int nOnlyInCurrent = 0;
    int nOnlyInOther = 0;
    bool bBothDictionaries = false;  ///< both documents are there and have a dictionary
    int nLeft = 0;                   ///< entries of the compared section of the current document
    int nRight = 0;                  ///< entries of the compared section of the other document
    int nAdded = 0;
    int nSelected = 0;
    bool bCancelled = false;
    std::wstring sCancelled;  ///< the text saying the compare was cancelled
};

/// The title: the name; " - " and the counts when any count is not 0; " | Left: %d, Right: %d"
/// when both dictionaries are there; " | Added: %d" when entries were added; " | Selected: %d"
/// when rows are selected; " | " and the cancelled text after a cancelled compare. The counts'
/// text is filled by replacing its "%d" in turn (a catalogue text is never used as a format).
std::wstring zCompareTitle(const zsCompareTitleParts& parts);

/// What the user may do in the current document.
struct zsCompareRights
{
    bool bAdd = false;
    bool bEdit = false;
    bool bDelete = false;
};

struct zsCompareButtonStates
{
    bool bDelete = false;
    bool bAdd = false;
    bool bMerge = false;
    bool bReplace = false;
    bool operator==(const zsCompareButtonStates& o) const
    {
        return bDelete == o.bDelete && bAdd == o.bAdd && bMerge == o.bMerge && bReplace == o.bReplace;
    }
};

/// The buttons for the selected rows. Several rows: Add (with the add right) only. One row: Delete
/// for a current entry without a partner (with the delete right); Add for a row with an other
/// entry (with the add right); Merge and Replace for a differing pair (with the edit right).
/// No row: everything off.
zsCompareButtonStates zCompareButtonStates(const std::vector<zsCompareItem*>& selected, const zsCompareRights& rights);

/// The listed rows and the selection.
class zcCompareList
{
public:
    using zVisibleFunction = std::function<bool(const zsCompareItem&)>;

    /// Lists the rows of `items` that `visible` lets through, in their order. Selected rows still
    /// listed stay selected, in list order; the others leave the selection.
    void Rebuild(const std::vector<std::unique_ptr<zsCompareItem>>& items, const zVisibleFunction& visible);
    /// The same with the rows the settings' show boxes let through (IsItemVisible). With
    /// `rowsChanged` false the caller vouches that `items` and every row are as at the last
    /// rebuild and that RowsChanged was not called since (only the boxes changed): each row's
    /// kind is then taken as it was read then, and only differing pairs whose changed times
    /// decide are read again.
    void Rebuild(const std::vector<std::unique_ptr<zsCompareItem>>& items, const zcCompareSettings& settings,
                 bool rowsChanged = true);
    /// A row changed (its entries or its result), or rows came or went: the next rebuild reads
    /// every row again.
    void RowsChanged() { m_bKindsKnown = false; }
    /// Nothing listed, nothing selected.
    void Clear();

    long GetCount() const { return static_cast<long>(m_aRows.size()); }
    /// The row at a list index; null outside the list.
    zsCompareItem* RowAt(long index) const;
    /// The list index of a row; -1 when it is not listed.
    long IndexOf(const zsCompareItem* row) const;

    /// The user selected a listed row: it is appended to the selection. False when it was selected
    /// already or is not listed.
    bool Select(long index);
    /// The user deselected a row. False when it was not selected.
    bool Deselect(long index);
    /// Makes the selection what the list shows (`indices`, any order): rows no longer selected
    /// leave it, newly selected ones are appended in index order. True when it changed.
    bool SyncSelection(std::vector<long> indices);
    /// Every listed row selected: the rows not yet selected appended in list order.
    void SelectAll();
    bool IsSelected(long index) const;

    /// The selected rows in the order they were selected, and their list indices (parallel).
    const std::vector<zsCompareItem*>& SelectedRows() const { return m_aSelRows; }
    const std::vector<long>& SelectedIndices() const { return m_aSelIndices; }

    /// A row about to be released: it leaves the list (the rows below it move up one index) and
    /// the selection. False when it was not listed.
    bool RemoveRow(const zsCompareItem* row);

private:
    /// `fill(rows)` appends the listed rows to an empty vector; the selection follows.
    template <class Fill>
    void RebuildWith(const Fill& fill);
    void ClearRows();
    /// The index of each row, made at the first lookup after a rebuild (a rebuild only filters).
    void Reindex(size_t from) const;

    std::vector<zsCompareItem*> m_aRows;
    mutable std::unordered_map<const zsCompareItem*, long> m_IndexOfRow;
    mutable bool m_bIndexed = false;
    std::vector<zsCompareItem*> m_aSelRows;
    std::vector<long> m_aSelIndices;
    /// The kind of each of the items, parallel to them, as of the rebuild that read every row;
    /// a rebuild after a show box changed reads these instead of the rows.
    std::vector<zeCompareRowKind> m_aKinds;
    bool m_bKindsKnown = false;
};
