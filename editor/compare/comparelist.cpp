/*
 * Decides which compare rows the virtual list shows and at which index, and keeps the user's
 * selection in step with it. Both rebuilds filter the engine's rows through a shared helper, which
 * refills the list and then restores the selection of the rows still listed. The row-to-index map
 * is built only when a lookup needs it, and the kinds read in one filtered rebuild can serve the
 * next. The list holds plain pointers to rows the engine owns, so a row has to be taken out with
 * RemoveRow before it is released. Free functions build the title, the column headings and the
 * button states.
 */
#include "editor/compare/comparelist.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "quendle/text/strings.h"

std::wstring zCompareColumnHeading(const std::wstring& text)
{
    // The three dots and the 47 kept characters make exactly 50, so a 51-character text loses its
    // first four characters and still fits the limit.
    constexpr size_t kLongest = 50, kKept = 47;
    if (text.size() <= kLongest)
        return text;
    return L"..." + text.substr(text.size() - kKept);
}

std::wstring zCompareTitle(const zsCompareTitleParts& parts)
{
    std::wstring title = parts.sTitle;
    if (parts.nSame || parts.nDifferent || parts.nOnlyInCurrent || parts.nOnlyInOther) {
        std::wstring stats = parts.sStats;
        // The order must match the order of the placeholders in the text, because each pass fills
        // the next "%d". Counts 3, 1, 0 and 2 are followed by their sum, 6.
        const int values[] = {parts.nSame, parts.nDifferent, parts.nOnlyInCurrent, parts.nOnlyInOther,
                              parts.nSame + parts.nDifferent + parts.nOnlyInCurrent + parts.nOnlyInOther};
        for (int value : values)
            zStrReplaceW(stats, L"%d", std::to_wstring(value), false);
        title += L" - " + stats;
    }
    if (parts.bBothDictionaries)
        title += L" | Left: " + std::to_wstring(parts.nLeft) + L", Right: " + std::to_wstring(parts.nRight);
    if (parts.nAdded > 0)
        title += L" | Added: " + std::to_wstring(parts.nAdded);
    if (parts.nSelected > 0)
        title += L" | Selected: " + std::to_wstring(parts.nSelected);
    if (parts.bCancelled)
        title += L" | " + parts.sCancelled;
    return title;
}

zsCompareButtonStates zCompareButtonStates(const std::vector<zsCompareItem*>& selected, const zsCompareRights& rights)
{
    zsCompareButtonStates states;
    // An empty selection also ends here: its size is not 1 and Add stays off, so front() below is
    // reached only with exactly one row.
    if (selected.size() != 1) {
        states.bAdd = !selected.empty() && rights.bAdd;
        return states;
    }
    const zsCompareItem* row = selected.front();
    states.bDelete = rights.bDelete && row->pNode && !row->pNodeOther;
    if (!row->pNodeOther)
        return states;
    states.bAdd = rights.bAdd;
    if (row->pNode) {
        // A row with a single entry also has a non-zero result, so the result means "different"
        // only once both entries are known to be there.
        states.bMerge = rights.bEdit && row->nResult != 0;
        states.bReplace = states.bMerge;
    }
    return states;
}

// Leaves the row kinds alone: a rebuild calls this and then reads or fills them inside its fill
// step, so clearing them here would leave that step indexing an empty vector.
void zcCompareList::ClearRows()
{
    m_aRows.clear();
    m_IndexOfRow.clear();
    m_bIndexed = false;
    m_aSelRows.clear();
    m_aSelIndices.clear();
}

void zcCompareList::Clear()
{
    ClearRows();
    m_aKinds.clear();
    m_bKindsKnown = false;
}

template <class Fill>
void zcCompareList::RebuildWith(const Fill& fill)
{
    // Copied before ClearRows empties the selection. These pointers are only compared by address,
    // never followed.
    std::vector<const zsCompareItem*> kept(m_aSelRows.begin(), m_aSelRows.end());
    // Filled in a local vector (the list's buffer, taken over): the loops then keep their end in
    // a register instead of storing it in the list at each row.
    std::vector<zsCompareItem*> rows;
    rows.swap(m_aRows);
    ClearRows();
    rows.clear();
    fill(rows);
    m_aRows.swap(rows);
    if (kept.empty())
        return;
    const auto keep = [this](long i) {
        m_aSelRows.push_back(m_aRows[static_cast<size_t>(i)]);
        m_aSelIndices.push_back(i);
    };
    // Every listed row is asked whether it was selected. A few selected rows (the usual case) are
    // looked for in a sorted vector behind a test of its address range, which most rows fail at
    // once; many in a hash set.
    constexpr size_t kFew = 64;
    if (kept.size() > kFew) {
        const std::unordered_set<const zsCompareItem*> set(kept.begin(), kept.end());
        for (long i = 0; i < GetCount(); ++i)
            if (set.count(m_aRows[static_cast<size_t>(i)]))
                keep(i);
        return;
    }
    // std::less orders any two pointers, while a plain < between separately allocated rows has no
    // guaranteed result. The sort, the range test and the binary search must all use this same
    // order.
    const std::less<const zsCompareItem*> before;
    std::sort(kept.begin(), kept.end(), before);
    const zsCompareItem* first = kept.front();
    const zsCompareItem* last = kept.back();
    zsCompareItem* const* listed = m_aRows.data();
    const size_t count = m_aRows.size();
    for (size_t i = 0; i < count; ++i) {
        const zsCompareItem* row = listed[i];
        if (!before(row, first) && !before(last, row) && std::binary_search(kept.begin(), kept.end(), row, before))
            keep(static_cast<long>(i));
    }
}

void zcCompareList::Rebuild(const std::vector<std::unique_ptr<zsCompareItem>>& items, const zVisibleFunction& visible)
{
    m_bKindsKnown = false;
    RebuildWith([&](std::vector<zsCompareItem*>& rows) {
        rows.reserve(items.size());
        for (const std::unique_ptr<zsCompareItem>& item : items)
            if (!visible || visible(*item))
                rows.push_back(item.get());
    });
}

void zcCompareList::Rebuild(const std::vector<std::unique_ptr<zsCompareItem>>& items, const zcCompareSettings& settings,
                            bool rowsChanged)
{
    // A different size proves that the kinds no longer run parallel to the items. Rows exchanged
    // at equal size go unnoticed here, so the caller has to report those.
    if (rowsChanged || m_aKinds.size() != items.size())
        m_bKindsKnown = false;
    const zeCompareRowKind kinds[] = {zeCompareRowKind::OnlyInCurrent, zeCompareRowKind::OnlyInOther,
                                      zeCompareRowKind::Same, zeCompareRowKind::Different};
    // Indexed by the numeric value of the kind, so a further kind would need a larger array here
    // and an entry in the list above.
    zeCompareListed listed[4];
    bool all = true;
    for (zeCompareRowKind kind : kinds) {
        listed[static_cast<int>(kind)] = settings.IsKindListed(kind);
        all = all && listed[static_cast<int>(kind)] == zeCompareListed::Yes;
    }
    // With every class listed no row needs to be read.
    if (all) {
        // The stored kinds are neither used nor refreshed here. If they were known they stay valid
        // for the next filtered rebuild; if not, that rebuild reads the rows.
        RebuildWith([&](std::vector<zsCompareItem*>& rows) {
            rows.resize(items.size());
            for (size_t i = 0; i < items.size(); ++i)
                rows[i] = items[i].get();
        });
        return;
    }
    const auto add = [&](std::vector<zsCompareItem*>& rows, size_t i, zeCompareRowKind kind) {
        const zeCompareListed how = listed[static_cast<int>(kind)];
        if (how == zeCompareListed::Yes ||
            (how == zeCompareListed::ByChangedTimes && settings.IsItemVisible(*items[i])))
            rows.push_back(items[i].get());
    };
    if (m_bKindsKnown) {
        RebuildWith([&](std::vector<zsCompareItem*>& rows) {
            rows.reserve(items.size());
            const zeCompareRowKind* kind = m_aKinds.data();
            for (size_t i = 0; i < items.size(); ++i)
                add(rows, i, kind[i]);
        });
        return;
    }
    m_aKinds.resize(items.size());
    RebuildWith([&](std::vector<zsCompareItem*>& rows) {
        rows.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const zeCompareRowKind kind = zGetCompareRowKind(*items[i]);
            m_aKinds[i] = kind;
            add(rows, i, kind);
        }
    });
    // Set only after the fill has stored a kind for every item, hidden ones included, so that a
    // later rebuild can list rows that were filtered out this time.
    m_bKindsKnown = true;
}

// Renumbers the rows from `from` to the end. From 0 the map is started afresh; from a later index
// the entries before it are trusted, so the map must already be complete for them.
void zcCompareList::Reindex(size_t from) const
{
    if (from == 0) {
        m_IndexOfRow.clear();
        m_IndexOfRow.reserve(m_aRows.size());
    }
    for (size_t i = from; i < m_aRows.size(); ++i)
        m_IndexOfRow[m_aRows[i]] = static_cast<long>(i);
    m_bIndexed = true;
}

zsCompareItem* zcCompareList::RowAt(long index) const
{
    return index >= 0 && index < GetCount() ? m_aRows[static_cast<size_t>(index)] : nullptr;
}

long zcCompareList::IndexOf(const zsCompareItem* row) const
{
    if (!m_bIndexed)
        Reindex(0);
    auto it = m_IndexOfRow.find(row);
    return it == m_IndexOfRow.end() ? -1 : it->second;
}

bool zcCompareList::IsSelected(long index) const
{
    return std::find(m_aSelIndices.begin(), m_aSelIndices.end(), index) != m_aSelIndices.end();
}

bool zcCompareList::Select(long index)
{
    zsCompareItem* row = RowAt(index);
    if (!row || IsSelected(index))
        return false;
    m_aSelRows.push_back(row);
    m_aSelIndices.push_back(index);
    return true;
}

bool zcCompareList::Deselect(long index)
{
    auto it = std::find(m_aSelIndices.begin(), m_aSelIndices.end(), index);
    if (it == m_aSelIndices.end())
        return false;
    // The row goes first because its position is computed from `it`, which the erase on the next
    // line invalidates.
    m_aSelRows.erase(m_aSelRows.begin() + (it - m_aSelIndices.begin()));
    m_aSelIndices.erase(it);
    return true;
}

// With six rows listed, a selection of 5, 2 and the indices 2, 3, 9 give 2, 3: 9 is outside the
// list, 5 leaves, and 3 is appended after the surviving 2.
bool zcCompareList::SyncSelection(std::vector<long> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.erase(std::remove_if(indices.begin(), indices.end(), [this](long i) { return !RowAt(i); }), indices.end());
    bool changed = false;
    // Runs backwards so that an erase moves only entries already checked.
    for (size_t k = m_aSelIndices.size(); k-- > 0;)
        if (!std::binary_search(indices.begin(), indices.end(), m_aSelIndices[k])) {
            m_aSelIndices.erase(m_aSelIndices.begin() + static_cast<long>(k));
            m_aSelRows.erase(m_aSelRows.begin() + static_cast<long>(k));
            changed = true;
        }
    // What is left of the selection is a subset of the indices, without duplicates on either side,
    // so equal sizes mean equal sets and nothing needs appending.
    if (m_aSelIndices.size() == indices.size())
        return changed;
    const std::unordered_set<long> already(m_aSelIndices.begin(), m_aSelIndices.end());
    for (long i : indices)
        if (!already.count(i)) {
            m_aSelRows.push_back(m_aRows[static_cast<size_t>(i)]);
            m_aSelIndices.push_back(i);
            changed = true;
        }
    return changed;
}

void zcCompareList::SelectAll()
{
    std::vector<long> all(m_aRows.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<long>(i);
    // Rows already selected keep their place at the front of the selection order.
    SyncSelection(std::move(all));
}

bool zcCompareList::RemoveRow(const zsCompareItem* row)
{
    // Dropped even when the row turns out to be hidden: the kinds cover every item, listed or not,
    // and would be off by one after its release.
    m_bKindsKnown = false;
    for (size_t k = 0; k < m_aSelRows.size();)
        if (m_aSelRows[k] == row) {
            m_aSelRows.erase(m_aSelRows.begin() + static_cast<long>(k));
            m_aSelIndices.erase(m_aSelIndices.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    // Looked up while the row is still in the list, since this call may be the one that builds the
    // map.
    const long index = IndexOf(row);
    if (index < 0)
        return false;
    m_IndexOfRow.erase(row);
    m_aRows.erase(m_aRows.begin() + index);
    // With rows A, B, C, D, removing B at 1 renumbers C to 1 and D to 2, while A keeps its entry.
    Reindex(static_cast<size_t>(index));
    // The removed row has already left the selection, so no index here equals `index`. Removing
    // row 2 turns selected indices 1, 4 into 1, 3.
    for (long& i : m_aSelIndices)
        if (i > index)
            --i;
    return true;
}
