/*
 * Keeps the row objects of an entry list in one ordered vector and beside it a hash index from
 * entry to rows. Building fills the vector in section order, sorts it where the order asks for it
 * and then indexes it; later sorted insertions find their place by binary search. The index stores
 * row pointers, not positions, so moving rows leaves it valid, and a position is found again
 * through the text a row was placed by. Row texts can change under the list; Resort then places
 * the row again, and until it does a lookup may cost a full scan.
 */
#include "editor/section/entrylistmodel.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "quendle/filter/entrylist.h"
#include "quendle/filter/entryrows.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sortplugin.h"

namespace
{
/// The key a row was placed by: the text cached when it was placed, else its display text.
std::wstring PlacedKey(const zcSortedEntry* row)
{
    // A cached text wins over the live one, because the row still stands where the old text put it
    // even if its value has changed since.
    if (!row->szCachedVal.empty())
        return row->szCachedVal;
    std::wstring text;
    const_cast<zcSortedEntry*>(row)->GetVal(text);
    return text;
}

std::wstring TextOf(zcSortedEntry* row)
{
    std::wstring text;
    row->GetVal(text);
    return text;
}

/// After a row was placed by its current text, that text becomes its placed key (rows whose
/// text comes from a value node only; the others show their cached text itself).
void RememberKey(zcSortedEntry* row)
{
    // Must run after the row is placed: from then on Locate searches by this text, even when the
    // value node is edited.
    if (row->pValNode && row->pValAttr)
        row->szCachedVal = TextOf(row);
}

int Sign(long long v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

zeEntryListOrder zEntryListOrderFor(const zcAttribute* sortBy)
{
    if (!sortBy)
        return zeEntryListOrder::Section;
    if (sortBy->GetType() == ATTR_NDATA && sortBy->GetDefaultType() != ATTRDEF_USERCREATED &&
        sortBy->GetDefaultType() != ATTRDEF_USERCHANGED)
        return zeEntryListOrder::Numeric;
    return zeEntryListOrder::Collation;
}

// Reads an optional sign and the digits after it, and stops at the first other character: "-12a"
// gives -12, "+7" gives 7, while "a12" and a lone "-" give 0. Leading spaces are not skipped, so "
// 5" gives 0.
long long zLeadingInteger(const std::wstring& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    // Digits are taken only while the value is below 2^58, so it stays below 10 * 2^58, about
    // 2.9e18. Even the difference of two such values with opposite signs, about 5.8e18, fits in 64
    // bits, which CompareTexts relies on.
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        // Saturate rather than overflow on absurdly long numbers.
        if (value < (1LL << 58))
            value = value * 10 + (text[i] - L'0');
    }
    if (!digits)
        return 0;
    return negative ? -value : value;
}

zcEntryListModel::~zcEntryListModel()
{
    Clear();
}

void zcEntryListModel::Clear()
{
    // The rows are owned here; the index and the marked set only refer to them. Language, sort
    // attribute and order stay as they are.
    for (zcSortedEntry* row : m_apRows)
        delete row;
    m_apRows.clear();
    m_Index.clear();
    m_Marked.clear();
}

int zcEntryListModel::CompareTexts(const std::wstring& a, const std::wstring& b) const
{
    switch (m_eOrder) {
    case zeEntryListOrder::Numeric: return Sign(zLeadingInteger(a) - zLeadingInteger(b));
    case zeEntryListOrder::Document: return 0;
    default: break;
    }
    if (m_pLanguage)
        return Sign(m_pLanguage->CmpLemmaSignsSS(a.c_str(), b.c_str()));
    return zCodePointCmp(a.c_str(), b.c_str());
}

int zcEntryListModel::CompareRows(zcSortedEntry* a, zcSortedEntry* b) const
{
    if (const int c = CompareTexts(TextOf(a), TextOf(b)))
        return c;
    // Only Section order has a second key for equal texts; in the other orders a tie stays a tie,
    // and an inserted row goes after its equals.
    if (m_eOrder != zeEntryListOrder::Section)
        return 0;
    // As the section orders homonyms: an entry without a number after the numbered ones.
    const int ha = a->GetEntry() && a->GetEntry()->GetHomNum() ? a->GetEntry()->GetHomNum() : INT_MAX;
    const int hb = b->GetEntry() && b->GetEntry()->GetHomNum() ? b->GetEntry()->GetHomNum() : INT_MAX;
    return ha < hb ? -1 : (ha > hb ? 1 : 0);
}

zcSortedEntry* zcEntryListModel::MakeRow(zcEntry* entry, zcNode* node, zcAttribute* attribute) const
{
    // The value is not cached here: a row's text is its value until it is placed again.
    auto* row = new zcSortedEntry(entry);
    row->pValNode = node;
    row->pValAttr = attribute;
    row->idValNode = node ? node->GetID() : 0;
    row->idValAttr = attribute ? attribute->GetID() : 0;
    return row;
}

void zcEntryListModel::AddSortByRows(zcEntry* entry, zcNode* node, std::vector<zcSortedEntry*>& rows) const
{
    // Each matching node gives a row, and the walk goes on below it, so nested matches count too.
    // Parents come before their children; an entry with three matching nodes yields three rows.
    if (node->GetElement() == m_pSortBy->GetOwnerElement())
        rows.push_back(MakeRow(entry, node, m_pSortBy));
    for (zcNode* child : node->GetChildren())
        AddSortByRows(entry, child, rows);
}

void zcEntryListModel::MakeEntryRows(zcEntry* entry, std::vector<zcSortedEntry*>& rows) const
{
    if (!m_pSortBy) {
        zcElement* element = entry->GetElement();
        // Without a sort attribute the entry itself is the value node and its lemma sign the
        // value.
        rows.push_back(MakeRow(entry, entry, element ? element->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr));
        return;
    }
    const size_t before = rows.size();
    AddSortByRows(entry, entry, rows);
    // The vector may already hold rows of other entries, so only growth since `before` shows that
    // this entry had a match. The placeholder keeps the entry in the list; in Numeric order its
    // text counts as 0.
    if (rows.size() == before)
        rows.push_back(new zcSortedEntry(entry, L"-"));
}

zsEntryListBuild zcEntryListModel::BuildSection(zcLanguage* language, zcAttribute* sortBy, const zFilterPass& pass,
                                                bool countMatches, const zProgress& progress)
{
    Clear();
    zsEntryListBuild result;
    m_pLanguage = language;
    m_pSortBy = sortBy;
    m_eOrder = zEntryListOrderFor(sortBy);
    if (!language)
        return result;
    const int count = language->GetNumEntries();
    m_apRows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Asked before the thousandth entry is handled: with 2500 entries the calls come at 1000
        // and 2000, and a stop at the first leaves the rows of at most 999 entries. The rows
        // gathered so far are still sorted and indexed below.
        if (progress && i % 1000 == 999 && !progress(i + 1, count)) {
            result.bStopped = true;
            break;
        }
        zcEntry* entry = language->GetEntry(i);
        if (!entry)
            continue;
        if (pass) {
            int matches = 0;
            if (!pass(entry, countMatches ? &matches : nullptr))
                continue;
            result.nMatches += matches;
        }
        ++result.nPassed;
        MakeEntryRows(entry, m_apRows);
    }
    // The number is worked out once per row instead of at each comparison; the stable sort leaves
    // equal numbers in section order.
    if (m_eOrder == zeEntryListOrder::Numeric) {
        std::vector<std::pair<long long, zcSortedEntry*>> keyed;
        keyed.reserve(m_apRows.size());
        for (zcSortedEntry* row : m_apRows)
            keyed.emplace_back(zLeadingInteger(PlacedKey(row)), row);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_apRows[i] = keyed[i].second;
    } else if (m_eOrder == zeEntryListOrder::Collation) {
        // The core's sort: sort keys once per row, ties by code point, then by position (stable).
        std::vector<std::wstring> texts;
        // The sort items point into these strings, so `texts` must be complete before the pointers
        // are taken and must outlive the sort.
        texts.reserve(m_apRows.size());
        for (zcSortedEntry* row : m_apRows)
            texts.push_back(PlacedKey(row));
        std::vector<zsSortItem> items(m_apRows.size());
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].pText = texts[i].c_str();
            items[i].nIndex = static_cast<uint32_t>(i);
        }
        // Each sorted item's index names the row's old position: indexes 2, 0, 1 put the third row
        // first. On a false result the rows keep the section's order.
        if (zSortItems(language->GetSectionSort(), items)) {
            std::vector<zcSortedEntry*> sorted(m_apRows.size());
            for (size_t i = 0; i < items.size(); ++i)
                sorted[i] = m_apRows[items[i].nIndex];
            m_apRows.swap(sorted);
        }
    }
    m_Index.reserve(m_apRows.size());
    for (zcSortedEntry* row : m_apRows)
        Index(row);
    return result;
}

void zcEntryListModel::SetDocumentRows(std::vector<zcSortedEntry*> rows)
{
    Clear();
    m_pSortBy = nullptr;
    m_eOrder = zeEntryListOrder::Document;
    m_apRows = std::move(rows);
    for (zcSortedEntry* row : m_apRows)
        Index(row);
}

void zcEntryListModel::Index(zcSortedEntry* row)
{
    if (row->GetEntry())
        m_Index.emplace(row->GetEntry(), row);
}

void zcEntryListModel::Unindex(const zcSortedEntry* row)
{
    // An entry may have several rows, so only the pair with this very row goes; erasing by key
    // would lose the others.
    auto [first, last] = m_Index.equal_range(row->GetEntry());
    for (auto it = first; it != last; ++it)
        if (it->second == row) {
            m_Index.erase(it);
            return;
        }
}

// Needs rows that are sorted by their current texts, as any binary search does. Among the texts a,
// b, b, c a new b lands at index 3, behind its equals.
int zcEntryListModel::PlaceOf(zcSortedEntry* row) const
{
    // After every row that sorts before or with it.
    const auto it = std::upper_bound(m_apRows.begin(), m_apRows.end(), row,
                                     [this](zcSortedEntry* a, zcSortedEntry* b) { return CompareRows(a, b) < 0; });
    return static_cast<int>(it - m_apRows.begin());
}

int zcEntryListModel::InsertSorted(zcSortedEntry* row)
{
    if (!row)
        return -1;
    if (m_eOrder == zeEntryListOrder::Document) {
        delete row;
        return -1;
    }
    const int index = PlaceOf(row);
    m_apRows.insert(m_apRows.begin() + index, row);
    RememberKey(row);
    Index(row);
    return index;
}

int zcEntryListModel::InsertAt(zcSortedEntry* row, long index)
{
    if (!row)
        return -1;
    index = std::clamp(index, 0L, static_cast<long>(m_apRows.size()));
    m_apRows.insert(m_apRows.begin() + index, row);
    Index(row);
    return static_cast<int>(index);
}

int zcEntryListModel::AddEntry(zcEntry* entry)
{
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY) || m_eOrder == zeEntryListOrder::Document)
        return -1;
    std::vector<zcSortedEntry*> rows;
    MakeEntryRows(entry, rows);
    int first = -1;
    for (zcSortedEntry* row : rows) {
        const int index = InsertSorted(row);
        // A later row inserted at or before the first one pushes that one down and becomes the
        // first itself: places 5 and then 2 give 2.
        if (first < 0 || index <= first)
            first = index;
    }
    return first;
}

int zcEntryListModel::Locate(const zcSortedEntry* row) const
{
    if (m_eOrder != zeEntryListOrder::Document) {
        // Rows stay where their placed key put them, among rows ordered by their texts.
        const std::wstring key = PlacedKey(row);
        // Finds the first row not below the key, then walks over the rows with an equal text until
        // the pointer matches, since several rows may share a text.
        auto it = std::lower_bound(m_apRows.begin(), m_apRows.end(), key,
                                   [this](zcSortedEntry* r, const std::wstring& k) { return CompareTexts(TextOf(r), k) < 0; });
        for (; it != m_apRows.end(); ++it) {
            if (*it == row)
                return static_cast<int>(it - m_apRows.begin());
            if (CompareTexts(TextOf(*it), key) != 0)
                break;
        }
    }
    // Reached in Document order, or when the search by text did not meet the row; the pointer scan
    // does not depend on texts.
    ++m_nFullScans;
    const auto it = std::find(m_apRows.begin(), m_apRows.end(), row);
    return it == m_apRows.end() ? -1 : static_cast<int>(it - m_apRows.begin());
}

void zcEntryListModel::GetRowsOfEntry(const zcEntry* entry, std::vector<int>& out) const
{
    const size_t start = out.size();
    auto [first, last] = m_Index.equal_range(entry);
    for (auto it = first; it != last; ++it)
        if (const int index = Locate(it->second); index >= 0)
            out.push_back(index);
    // The hash index yields rows in no useful order. Only the part appended by this call is
    // sorted, so what the caller already had in `out` stays put.
    std::sort(out.begin() + static_cast<long>(start), out.end());
}

int zcEntryListModel::FindFirstRow(const zcEntry* entry) const
{
    std::vector<int> rows;
    GetRowsOfEntry(entry, rows);
    return rows.empty() ? -1 : rows.front();
}

int zcEntryListModel::FindRow(const zcEntry* entry, const zcNode* node) const
{
    std::vector<int> rows;
    GetRowsOfEntry(entry, rows);
    for (int index : rows)
        if (m_apRows[static_cast<size_t>(index)]->pValNode == node)
            return index;
    return -1;
}

int zcEntryListModel::FindRowOfValueNode(const zcNode* node) const
{
    if (!node)
        return -1;
    for (size_t i = 0; i < m_apRows.size(); ++i)
        if (m_apRows[i]->pValNode == node)
            return static_cast<int>(i);
    return -1;
}

size_t zcEntryListModel::CountRowsOfEntry(const zcEntry* entry) const
{
    return m_Index.count(entry);
}

void zcEntryListModel::RemoveEntry(zcEntry* entry, std::vector<int>* removed)
{
    std::vector<int> rows;
    GetRowsOfEntry(entry, rows);
    // Goes from the highest index down, so that an erase does not shift the rows still to be
    // removed.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        zcSortedEntry* row = m_apRows[static_cast<size_t>(*it)];
        m_apRows.erase(m_apRows.begin() + *it);
        delete row;
    }
    m_Index.erase(entry);
    if (removed)
        removed->insert(removed->end(), rows.begin(), rows.end());
}

bool zcEntryListModel::RemoveAt(long index)
{
    zcSortedEntry* row = GetRow(index);
    if (!row)
        return false;
    Unindex(row);
    m_apRows.erase(m_apRows.begin() + index);
    delete row;
    return true;
}

void zcEntryListModel::MarkEntryRemoved(const zcEntry* entry)
{
    auto [first, last] = m_Index.equal_range(entry);
    // An entry added again before the final pass gets new, unmarked rows, so RemoveMarkedRows
    // takes only the old ones.
    for (auto it = first; it != last; ++it)
        m_Marked.insert(it->second);
    m_Index.erase(entry);
}

void zcEntryListModel::RemoveMarkedRows(std::vector<int>* removed)
{
    if (m_Marked.empty())
        return;
    size_t kept = 0;
    // Kept rows slide down over the removed ones in one pass. With rows 1 and 3 of five marked,
    // rows 0, 2 and 4 end at 0, 1 and 2, while `removed` gets the old indexes 1 and 3.
    for (size_t i = 0; i < m_apRows.size(); ++i) {
        zcSortedEntry* row = m_apRows[i];
        if (m_Marked.count(row)) {
            if (removed)
                removed->push_back(static_cast<int>(i));
            delete row;
        } else {
            m_apRows[kept++] = row;
        }
    }
    m_apRows.resize(kept);
    m_Marked.clear();
}

int zcEntryListModel::Resort(long index)
{
    zcSortedEntry* row = GetRow(index);
    if (!row)
        return -1;
    if (m_eOrder == zeEntryListOrder::Document)
        return static_cast<int>(index);
    // Taken out first, since a row with a changed text would break the order that the binary
    // search in PlaceOf needs. The index holds pointers and needs no update.
    m_apRows.erase(m_apRows.begin() + index);
    const int place = PlaceOf(row);
    m_apRows.insert(m_apRows.begin() + place, row);
    RememberKey(row);
    return place;
}

bool zcEntryListModel::Swap(long a, long b)
{
    if (!GetRow(a) || !GetRow(b))
        return false;
    std::swap(m_apRows[static_cast<size_t>(a)], m_apRows[static_cast<size_t>(b)]);
    return true;
}

zcSortedEntry* zcEntryListModel::GetRow(long index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_apRows.size() ? m_apRows[static_cast<size_t>(index)] : nullptr;
}

zcEntry* zcEntryListModel::GetEntry(long index) const
{
    zcSortedEntry* row = GetRow(index);
    return row ? row->GetEntry() : nullptr;
}

zcNode* zcEntryListModel::GetNode(long index) const
{
    zcSortedEntry* row = GetRow(index);
    if (!row)
        return nullptr;
    if (auto* unit = dynamic_cast<zcExperimentalRow*>(row))
        if (unit->GetUnitNode())
            return unit->GetUnitNode();
    return row->GetEntry();
}

std::wstring zcEntryListModel::GetText(long index) const
{
    zcSortedEntry* row = GetRow(index);
    return row ? TextOf(row) : std::wstring();
}

std::wstring zcEntryListModel::GetListText() const
{
    std::wstring text;
    for (size_t i = 0; i < m_apRows.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += TextOf(m_apRows[i]);
    }
    return text;
}

int zcEntryListModel::FindSearchTarget(const std::wstring& text) const
{
    if (m_apRows.empty() || m_eOrder == zeEntryListOrder::Document)
        return -1;
    const auto it = std::lower_bound(m_apRows.begin(), m_apRows.end(), text,
                                     [this](zcSortedEntry* r, const std::wstring& t) { return CompareTexts(TextOf(r), t) < 0; });
    // A text beyond all rows still selects something: with 10 rows the answer is 9.
    if (it == m_apRows.end())
        return static_cast<int>(m_apRows.size()) - 1;
    return static_cast<int>(it - m_apRows.begin());
}
