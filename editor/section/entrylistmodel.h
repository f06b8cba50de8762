#pragma once
// The rows of a section window's entry list: the core's row objects (zcSortedEntry and its
// non-dictionary kinds) in display order, owned here, with an entry -> rows index so that one
// entry's rows are found, removed and re-inserted without touching the others. One comparison
// (zcEntryListModel::CompareTexts) orders the rows, places inserted rows and drives the quick
// search, so a binary search always agrees with what the list shows.
//
// Orders:
// - Section: the rows keep the section's own order (lemma sign by the section's sort method,
//   then homonym number); the list is one row per entry.
// - Collation: rows sorted by their display text with the section's sort method, stably (equal
//   texts keep the order of the section).
// - Numeric: rows sorted by the integer of their text's leading digits (after an optional sign;
//   0 for any other text), stably.
// - Document: rows in document order (generic XML, TMX, XLIFF); nothing is sorted or searched.
// Window-free; GUI thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class zcAttribute;
class zcEntry;
class zcLanguage;
class zcNode;
class zcSortedEntry;

enum class zeEntryListOrder
{
    Section,
    Collation,
    Numeric,
    Document,
};

/// The order a sort-by attribute gives: Numeric for a number attribute (ATTR_NDATA) whose
/// default type is neither user-created nor user-changed, Collation for any other attribute,
/// Section without one.
zeEntryListOrder zEntryListOrderFor(const zcAttribute* sortBy);

/// The integer of a text's leading decimal digits after an optional sign; 0 when it has none.
long long zLeadingInteger(const std::wstring& text);

/// What one rebuild of a dictionary section's rows did.
struct zsEntryListBuild
{
    int nPassed = 0;    ///< entries that passed the filter (all without a filter)
    int nMatches = 0;   ///< filter matches counted (0 when not counted)
    bool bStopped = false;  ///< the progress callback stopped the build
};

class zcEntryListModel
{
public:
    /// Passes an entry through the section's filter: true when it passes; adds its matches to
    /// `matches` when that is not null.
    using zFilterPass = std::function<bool(zcEntry* entry, int* matches)>;
    /// Told after every 1000 entries (index + 1, entry count).
    /// Called after every 1000 entries; false stops the build (the rows so far stay).
    using zProgress = std::function<bool(int done, int total)>;

    zcEntryListModel() = default;
    ~zcEntryListModel();
    zcEntryListModel(const zcEntryListModel&) = delete;
    zcEntryListModel& operator=(const zcEntryListModel&) = delete;

    /// Destroys every row.
    void Clear();

    /// Rows of a dictionary section: one per entry in the section's order without `sortBy`; with
    /// it, one per node of the attribute's element in the entry and its descendants (the node's
    /// display value), or one row "-" for an entry without such a node, sorted by the attribute's
    /// order. Entries `pass` refuses get no row; `countMatches` asks `pass` for the matches.
    zsEntryListBuild BuildSection(zcLanguage* language, zcAttribute* sortBy, const zFilterPass& pass = {},
                                  bool countMatches = false, const zProgress& progress = {});
    /// Takes ownership of rows already in document order (generic XML, TMX, XLIFF).
    void SetDocumentRows(std::vector<zcSortedEntry*> rows);

    /// The rows `BuildSection` would make for one entry, inserted at their sorted places; the
    /// index of the first inserted row (-1 for no entry or a document-order list).
    int AddEntry(zcEntry* entry);
    /// Takes ownership of `row` and inserts it after every row that sorts before or with it;
    /// returns its index (-1 for a null row or a document-order list, the row then destroyed).
    int InsertSorted(zcSortedEntry* row);
    /// Takes ownership of `row` and inserts it at `index` (clamped); for document-order lists.
    int InsertAt(zcSortedEntry* row, long index);
    /// Destroys every row of `entry`; `removed` (when given) gets their former indexes,
    /// ascending.
    void RemoveEntry(zcEntry* entry, std::vector<int>* removed = nullptr);
    /// Destroys the row at `index`; false when out of range.
    bool RemoveAt(long index);
    /// For a run of removals: the rows of `entry` leave the index at once (the entry has no rows
    /// any more) but stay in place, counted, until RemoveMarkedRows takes them all in one pass.
    void MarkEntryRemoved(const zcEntry* entry);
    /// Destroys the marked rows; `removed` (when given) gets their former indexes, ascending.
    void RemoveMarkedRows(std::vector<int>* removed = nullptr);
    bool HasMarkedRows() const { return !m_Marked.empty(); }
    /// Moves the row at `index` to its sorted place by its current text; its new index (-1 when
    /// out of range).
    int Resort(long index);
    /// Exchanges the rows at two indexes; false when either is out of range.
    bool Swap(long a, long b);

    size_t GetCount() const { return m_apRows.size(); }
    /// Null when out of range.
    zcSortedEntry* GetRow(long index) const;
    /// The row's entry; null when out of range or the row has none.
    zcEntry* GetEntry(long index) const;
    /// The row's unit node when it has one, else its entry; null when out of range.
    zcNode* GetNode(long index) const;
    /// The row's display text; empty when out of range.
    std::wstring GetText(long index) const;
    /// Every row's display text in row order, joined by "\r\n" (none after the last): the list as
    /// the clipboard gets it.
    std::wstring GetListText() const;
    const std::vector<zcSortedEntry*>& GetRows() const { return m_apRows; }

    /// Appends the indexes of the rows of `entry`, ascending.
    void GetRowsOfEntry(const zcEntry* entry, std::vector<int>& out) const;
    /// The first row of `entry`; -1 when it has none.
    int FindFirstRow(const zcEntry* entry) const;
    /// The first row of `entry` whose value node is `node`; -1 when none.
    int FindRow(const zcEntry* entry, const zcNode* node) const;
    /// The first row whose value node is `node` (a scan); -1 when none.
    int FindRowOfValueNode(const zcNode* node) const;
    /// How many rows `entry` has.
    size_t CountRowsOfEntry(const zcEntry* entry) const;

    /// The quick search: the first row whose text sorts at or after `text`, the last row when
    /// every row sorts before it; -1 for an empty or document-order list.
    int FindSearchTarget(const std::wstring& text) const;

    /// The comparison of two display texts under the list's order (negative, zero, positive).
    int CompareTexts(const std::wstring& a, const std::wstring& b) const;
    /// Rows: their texts, then (Section order only) the entries' homonym numbers.
    int CompareRows(zcSortedEntry* a, zcSortedEntry* b) const;

    zeEntryListOrder GetOrder() const { return m_eOrder; }
    zcAttribute* GetSortBy() const { return m_pSortBy; }
    zcLanguage* GetLanguage() const { return m_pLanguage; }
    /// How often a row had to be looked for by a full scan (its text had changed since it was
    /// placed); for checks and benchmarks.
    size_t GetFullScans() const { return m_nFullScans; }

private:
    zcSortedEntry* MakeRow(zcEntry* entry, zcNode* node, zcAttribute* attribute) const;
    void AddSortByRows(zcEntry* entry, zcNode* node, std::vector<zcSortedEntry*>& rows) const;
    void MakeEntryRows(zcEntry* entry, std::vector<zcSortedEntry*>& rows) const;
    int PlaceOf(zcSortedEntry* row) const;
    int Locate(const zcSortedEntry* row) const;
    void Index(zcSortedEntry* row);
    void Unindex(const zcSortedEntry* row);

    zcLanguage* m_pLanguage = nullptr;
    zcAttribute* m_pSortBy = nullptr;
    zeEntryListOrder m_eOrder = zeEntryListOrder::Section;
    std::vector<zcSortedEntry*> m_apRows;
    std::unordered_multimap<const zcEntry*, zcSortedEntry*> m_Index;
    std::unordered_set<const zcSortedEntry*> m_Marked;
    mutable size_t m_nFullScans = 0;
};
