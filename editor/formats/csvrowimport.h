#pragma once
// What one row of a CSV import does to the target section: find or create the entries the row
// describes (by "{Entry ID}", by the lemma column, or new), walk or build the element paths the
// field list names, set values, collect cross-reference targets for the end of the run, and keep
// the values of columns no field takes ("rescue") in attributes or child elements whose names
// start with "CSVValue".
//
// Contract: window-free, exception-free, never asserts on input. Row warnings (overwritten
// values, unresolved field names, dropped values, refused check-outs) are logged and collected in
// the run's CSVImportWarnings for one summary at the end; nothing here shows a window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/formats/csvsettings.h"

class zcDTD;
class zcDocument;
class zcElement;
class zcAttribute;
class zcEntry;
class zcLanguage;
class zcNode;

/// State of one run carried from row to row.
struct CSVImportState
{
    /// Rows seen so far, empty ones included.
    uint64_t nLineCount = 0;
    /// The header row's values (set once, when the first row is a header).
    std::vector<std::wstring> asHeaderNames;
};

/// Cross-reference targets given to reference nodes, per node in the order nodes were first met.
class CSVCrossRefList
{
public:
    void Add(zcNode* node, const std::wstring& target);
    const std::vector<std::pair<zcNode*, std::vector<std::wstring>>>& Items() const { return m_aItems; }
    bool empty() const { return m_aItems.empty(); }

private:
    std::vector<std::pair<zcNode*, std::vector<std::wstring>>> m_aItems;
    std::unordered_map<zcNode*, size_t> m_mapIndex;
};

/// Warnings of a run: each logged as it comes, all counted, the first kKept kept for the summary.
class CSVImportWarnings
{
public:
    static constexpr size_t kKept = 20;
    void Add(const std::wstring& text);
    size_t GetCount() const { return m_nCount; }
    const std::vector<std::wstring>& GetKept() const { return m_asKept; }
    /// The text for the summary: empty without warnings, else the count, the kept warnings and how
    /// many more the log holds.
    std::wstring SummaryText() const;

private:
    size_t m_nCount = 0;
    std::vector<std::wstring> m_asKept;
};

/// The entries a run creates, appended to the section and put in their sorted places once after
/// the last row (zcLanguage::PlaceAppendedEntries) instead of one insert per row, each of which
/// shifts the section. Lookups by lemma sign see them in the order the section will give them.
/// Off, it inserts each entry at once. Used only when no row can change the sort key of an entry
/// (csvCanPlaceNewEntriesAtTheEnd): then the section ends as with one insert per row.
class CSVNewEntries
{
public:
    void Enable(bool b) { m_bEnabled = b; }
    /// Entries of the section whose lemma sign equals the text, in section order.
    void Find(zcLanguage* lang, const std::wstring& lemma, std::vector<zcEntry*>& out) const;
    /// Adds a new entry to the section (appended while enabled).
    void Insert(zcLanguage* lang, zcEntry* entry);
    /// Puts the appended entries in place: the section is in order again. Call after the last row
    /// (also when the run stops early).
    void Place(zcLanguage* lang);

private:
    bool m_bEnabled = false;
    int m_nFirst = -1;  ///< entries before the first appended one; -1 while none is appended
    std::unordered_map<std::wstring, std::vector<zcEntry*>> m_mapAppended;  ///< by lemma sign, in the order appended
};

/// Everything a row needs besides its values, and what rows add up.
struct CSVRowContext
{
    zcLanguage* pLanguage = nullptr;
    const CSVImportSettings* pSettings = nullptr;
    /// Column whose field is the entry's lemma sign, or -1 (csvFindLemmaColumn).
    int nLemmaColumn = -1;
    /// Entries a row was applied to (created or updated), and headwords made in word-list mode.
    int nEntryCounter = 0;
    /// Entries skipped because their check-out was refused.
    int nRefusedEntries = 0;
    CSVCrossRefList CrossRefs;
    CSVImportWarnings Warnings;
    /// Asks to modify an existing entry; null: the current driver's check-out.
    std::function<bool(zcEntry*)> Checkout;
    /// Entries rows created or changed, for the homonym repair after the last row.
    std::vector<zcEntry*> apTouched;
    /// Field names already reported as unresolvable (each is reported once per run).
    std::set<std::wstring> asReportedFields;
    /// The entries rows create.
    CSVNewEntries NewEntries;
};

/// Resolves a field name against the structure: the element path from the entry element, and the
/// attribute (null for a cross-reference element). False, with the reason in `problem`, for a
/// name of fewer than two parts, an element the structure lacks ("Element not found") or a final
/// element that is neither an attribute's holder nor of class 6 ("Element not correct type").
bool csvGEAA(zcDTD* dtd, const std::wstring& name, std::vector<zcElement*>& path, zcAttribute*& attr,
             std::wstring* problem = nullptr);

/// The first column whose field is the lemma sign (attribute 1 of the entry element, named with
/// one "::"), or -1; always -1 when the settings always create entries.
int csvFindLemmaColumn(zcDTD* dtd, const CSVImportSettings& settings);

/// True when no row of a run with these settings can change the lemma sign or homonym number of
/// an entry after it was found or made (no "{Entry ID}" rows, no column but the lemma column
/// writing either): the run may then place its new entries once at the end (CSVNewEntries).
bool csvCanPlaceNewEntriesAtTheEnd(zcDTD* dtd, const CSVImportSettings& settings, int lemmaColumn);

/// Applies one row (line number K, values in column order) to the context's section.
void csvProcessLine(CSVImportState& state, uint64_t K, const std::vector<std::wstring>& values, CSVRowContext& ctx);

/// Links the collected cross-reference targets after the last row: a target is tried as a
/// headword of the section, then with its leading words as the reference type's name ("see also
/// foo" → type "see also", headword "foo"); targets found nowhere are appended to the node's red
/// "Error" attribute. Returns the number of unresolved targets.
int csvResolveCrossRefs(zcDocument* doc, zcLanguage* section, const CSVCrossRefList& refs);
