#pragma once
// Tagging in a section window: the window's set of tagged entries (a working selection the user
// builds entry by entry, by range, by inverting, or from search and filter results, and that
// other commands act on), the filter that passes exactly the tagged entries, the page that shows
// them all, and the collectors of a window's entries by scope (all, filtered, selected, tagged).
//
// The small interface other parts use (the link dispatcher, the search panel, the tag commands):
// Tag, Untag, IsTagged, ClearAllTags, GetNumTagged, GetTaggedEntries, and GetTaggedFilter for
// "filter by tagged". Tags are not stored in the document and live as long as the window; the
// list and preview refreshes after a change are the caller's. Window-free; GUI thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/entry/tagset.h"
#include "quendle/model/filter.h"

class zcDocument;
class zcEntry;
class zcLanguage;
class zcNode;
class zcProgress;
class zcSectionEntries;
class zcSectionTagging;
struct zsFormatSettings;

/// Passes exactly the entries its section window has tagged, also those tagged after the filter
/// was applied. Its label in filter lists is "[Tagged entries]"; it needs no loaded entries.
class zcFilterTagged : public zcFilter
{
public:
    explicit zcFilterTagged(const zcSectionTagging* owner = nullptr) : m_pOwner(owner) {}
    void SetOwner(const zcSectionTagging* owner) { m_pOwner = owner; }
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override { return L"[Tagged entries]"; }
    bool RequiresLoadedEntries() override { return false; }

private:
    const zcSectionTagging* m_pOwner;
};

class zcSectionTagging
{
public:
    /// `section` is the window's node (a language section or a document root); `entries` its
    /// entry-list side (rows, selection, current filter), which must outlive this object.
    /// Follows the document's entry deletions: a deleted entry of the section is untagged.
    zcSectionTagging(zcDocument* doc, zcNode* section, zcSectionEntries* entries);
    ~zcSectionTagging();
    zcSectionTagging(const zcSectionTagging&) = delete;
    zcSectionTagging& operator=(const zcSectionTagging&) = delete;

    /// Tags the node's ID (once); true when it was not tagged before. Null: false.
    bool Tag(const zcNode* node);
    /// Untags the node's ID; true when it was tagged.
    bool Untag(const zcNode* node);
    /// False for null; else whether the node's ID is tagged.
    bool IsTagged(const zcNode* node) const;
    /// Empties the set.
    void ClearAllTags() { m_Tags.Clear(); }
    size_t GetNumTagged() const { return m_Tags.GetCount(); }
    const zcEntryTagSet& GetTags() const { return m_Tags; }

    /// Toggles every entry of the window's language in one pass; IDs of entries no longer in the
    /// language keep their state. Nothing outside a language section.
    void InvertTagged();
    /// Tags the node of every entry-list row.
    void TagAllRows();
    /// Tags from the nearest tagged row above the selected row down to it (from the first row
    /// when none above is tagged). Nothing without a selected row, or when the selected row's
    /// entry is tagged already. True when it tagged anything.
    bool TagRangeToSelectedEntry();

    /// The tagged entries, ascending by ID, missing ones skipped (language sections only).
    void GetTaggedEntries(std::vector<zcEntry*>& out) const;
    /// Inserts every tagged ID into `ids` (language sections only).
    void AddTaggedIDsToSet(std::set<uint32_t>& ids) const;
    /// Whether any entry-list row shows the entry.
    bool IsEntryVisible(const zcEntry* entry) const;

    // The collectors append to `out` and do nothing outside a language section.
    void CollectAllEntries(std::vector<zcEntry*>& out) const;
    /// Loads each entry on demand first; appends those that pass the current filter (all
    /// without one).
    void CollectFilteredEntries(std::vector<zcEntry*>& out) const;
    void CollectSelectedEntry(std::vector<zcEntry*>& out) const;
    /// The tagged entries in language order.
    void CollectTaggedEntries(std::vector<zcEntry*>& out) const;

    /// The window's one tagged-entries filter.
    zcFilterTagged* GetTaggedFilter() { return &m_Filter; }

    /// The page of all tagged entries that still exist (empty when nothing is tagged): the page
    /// head, then per entry a small separator paragraph and the entry's HTML, in lemma order
    /// when the language is sorted, else by ID. Entries that cannot be loaded are left out.
    /// `progress` (may be null) shows "i/n"; a cancel ends the page after the entries so far.
    std::string BuildTaggedPage(const zsFormatSettings& format, bool showAll, zcProgress* progress) const;

private:
    zcLanguage* Language() const;

    zcDocument* m_pDoc;
    zcNode* m_pSection;
    zcSectionEntries* m_pEntries;
    zcEntryTagSet m_Tags;
    zcFilterTagged m_Filter;
};
