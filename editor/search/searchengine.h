#pragma once
// The Find and Replace engine over a list of entries (a section's entries in the caller's order):
// the position of the current match, Find next from it (wrapping once past the last entry) and
// the replace of the match at the position in its node's text or attribute value. Window-free;
// the caller holds no lock (Replace takes the document's write lock for the change only).
// Besides field by field, an entry can be searched as XML, as the formatted text the preview
// shows, or by a comparison of two values; the search can be kept to entries that pass the
// section's filter, and to the nodes the filter or the style set's masks let through.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quendle/filter/search.h"

class zcAttribute;
class zcDocument;
class zcEntry;
class zcFilter;
class zcLanguage;
class zcNode;
class zcOperandCompare;
class zcStyles;

/// How an entry is searched; the stored setting and the dialog's choice use these values.
enum zeSearchMode
{
    SEARCHMODE_FIELDS = 0,     // text nodes and attribute values, each on its own
    SEARCHMODE_XML = 1,        // the entry's XML, always as a regular expression
    SEARCHMODE_FORMATTED = 2,  // the entry as the preview formats it, as plain text
    SEARCHMODE_COMPARE = 3     // a comparison of two values; the search text plays no part
};

/// The entries Find and the batch runs walk: every section's entries, section after section in
/// the document's order, each section's in its own order; for a document without sections the
/// children of `noSections` (the window's root) that are entries.
std::vector<zcEntry*> zSearchedEntries(zcDocument* doc, zcNode* noSections);

/// Reads every entry of `doc` that its storage driver has not read yet (a database driver reads
/// entries as they are opened; unread ones hold only their headword), so that a search over the
/// document sees each entry's content. 1 read (or nothing to read, or `doc` is not the current
/// driver's document), 0 the user cancelled the reading, -1 it failed. The caller holds no lock
/// and lists the entries afterwards (zSearchedEntries).
int zLoadEntriesForSearch(zcDocument* doc);

/// Texts compared in the section's collation (its sort method's comparison), as Compare mode
/// orders them; empty (code-point order) for a section without one or for none.
std::function<int(const std::wstring&, const std::wstring&)> zSectionCollation(const zcLanguage* section);

/// A stored "SearchMode": outside 0 to 3 it reads as 0.
int zClampSearchMode(long stored);
/// A stored "FilterMode": outside 0 to 3 it reads as 0 (2 keeps to the filter's nodes; 1 and 3
/// stay and act as entry level).
int zClampFilterMode(long stored);

/// What else than the text decides what a search finds: the mode and the restrictions. The
/// caller sets what applies; null pointers and empty functions mean "not available".
struct zsFindScope
{
    zeSearchMode eMode = SEARCHMODE_FIELDS;
    /// Mode 2: the entry as the preview formats it.
    std::function<std::wstring(zcEntry*)> formattedText;
    /// Mode 3: the comparison (compiled by the caller after each change).
    zcOperandCompare* pCompare = nullptr;
    bool bUseFilters = false;  // only entries the filter passes
    int nFilterMode = 0;       // 2: only the nodes the filter marks (field mode)
    bool bUseMasks = false;    // only nodes the style set's masks let through (field mode)
    zcFilter* pFilter = nullptr;        // the section's current filter, or null
    /// The current filter of the entry's section (null for none); when set, it is asked instead
    /// of pFilter, so that a walk over every section keeps each to its own filter.
    std::function<zcFilter*(zcEntry*)> sectionFilter;
    const zcStyles* pStyles = nullptr;  // the current style set, for the masks
    /// The compiled expression of XML mode, kept between entries.
    mutable std::unique_ptr<zsSearchContext> pXmlContext;
};

/// True exactly in field mode with filter mode 2 or masks on: matches must lie in nodes allowed
/// by the filter and/or the masks.
bool zIsNodeRestricted(const zsFindScope& scope);

/// Whether the entry takes part. At entry level (any mode): it passes without "use filters",
/// and with it when there is no filter or the filter passes it. Node-restricted: `allowed`
/// receives the nodes the masks let through and/or the filter marks (both: the nodes in both;
/// filter mode without a filter: none), and the entry passes when that set is not empty.
bool zDoFilterOrMaskCheck(const zsFindScope& scope, zcEntry* entry, std::set<zcNode*>& allowed);

/// Drops the results outside `allowed`: a result stays when it has no node, when its node is in
/// the set, or when it is a text or CDATA node whose element is (filters mark elements). The
/// order does not change.
void zKeepResultsInNodeSet(std::vector<zsSearchResult>& results, const std::set<zcNode*>& allowed);

/// Where the current match is: entry index in the list, node, attribute (null for a text or CDATA
/// node), wide-character offset and length. nEntry -1: nothing found yet; with a null pNode the
/// next Find starts at the top of entry nEntry.
struct zsFindPosition
{
    int nEntry = -1;
    zcEntry* pEntry = nullptr;  // entry nEntry of the list the match was found in; null before
    zcNode* pNode = nullptr;
    zcAttribute* pAttr = nullptr;
    int nPos = 0;
    int nLen = 0;
    /// The entry as a whole matched (XML and formatted modes): no place to mark or replace; the
    /// next Find starts at the following entry.
    bool bWholeEntry = false;

    bool HasMatch() const { return nEntry >= 0 && pNode; }
    bool HasEntryMatch() const { return nEntry >= 0 && (pNode || bWholeEntry); }
    /// Forgets the match (the document changed, a search failed, a check-out was refused).
    void Reset() { *this = zsFindPosition(); }
    /// The next Find starts at the top of entry `entry`.
    void StartAtEntry(int entry)
    {
        Reset();
        nEntry = entry;
    }
};

enum class zeFindResult
{
    Found,
    NotFound,
    Error  // the expression does not compile or the engine gave up: sError says why
};

struct zsFindOutcome
{
    zeFindResult eResult = zeFindResult::NotFound;
    bool bWrapped = false;  // found only after going past the last entry to the first
    std::wstring sError;
    /// Found with places: the entry's matches from the current one (the position) on, in order.
    std::vector<zsSearchResult> aMatches;
};

/// The next match of `text` after the position (after an empty match, one character further),
/// through the following entries and then from the first entry round to the one it started in.
/// Found: the position is the match. Not found or failed: the position is reset, so the next
/// Find starts at the top of the list. `ctx` keeps its switches and restrictions; its start
/// point is set here.
zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        zsFindPosition& pos);
/// The same in the scope's mode and restrictions: entries that fail zDoFilterOrMaskCheck are
/// passed over; a whole-entry match (XML, formatted, a comparison without a field) leaves the
/// position on its entry with bWholeEntry set.
zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        const zsFindScope& scope, zsFindPosition& pos);

/// Matches one entry in the scope's mode from the context's start point (field and compare
/// modes give every place from there on in `results`; XML and formatted modes none). In a node-restricted search
/// pass the set zDoFilterOrMaskCheck filled. Error (with `error`) when the expression does not
/// compile or the engine gave up.
zeFindResult zMatchEntry(const zsFindScope& scope, zcEntry* entry, const std::wstring& text, zsSearchContext& ctx,
                         const std::set<zcNode*>& allowed, std::vector<zsSearchResult>& results,
                         std::wstring& error);

/// The searched text at the position: the text node's text or the attribute's value as shown.
std::wstring zGetPositionText(const zsFindPosition& pos);

/// The text with the match at [pos, pos + len) replaced: the replacement as typed, or with a
/// regular expression its groups ("$1", "\1") filled in from that match. False with `error`
/// set when the text there no longer matches `findText` under the context's switches, or the
/// expression fails.
bool ReplaceInText(const std::wstring& text, int pos, int len, const std::wstring& findText,
                   const std::wstring& replaceText, zsSearchContext& ctx, std::wstring& out, int& replLen,
                   std::wstring& error);

/// Why a field refused a replaced value: a number field takes whole numbers, a list field the
/// texts of its items; names the field and the value.
std::wstring zRefusedValueReason(const zcAttribute* attr, const std::wstring& value);

/// What a replacement stamps on the entry besides marking it changed: its change date and its
/// "modified by" user (the dialog's "Update timestamps" and "Update 'modified by'"), and the
/// sender its Evt_EntryChanged names (the dialog, whose own position watch lets it pass).
struct zsReplaceStamps
{
    bool bTimestamps = true;
    bool bModifiedBy = true;
    void* pSender = nullptr;
};

enum class zeReplaceResult
{
    Replaced,
    NoMatch,  // nothing at the position matches (any more): find first
    Refused,  // the entry could not be checked out; the position is reset
    Failed    // the expression failed or the value was refused: `error` says why
};

/// Replaces the match at the position in entry `entries[pos.nEntry]`: checks the entry out
/// (zRequestModify), changes the text under the document's write lock, marks the entry changed
/// and announces it (a changed lemma sign re-sorts the entry), stamping what `stamps` asks; then,
/// with the lock released, Evt_EntryChanged once for the entry, so that its windows rebuild.
/// Replaced: the position covers the replacement, so the next Find continues after it.
/// A match on a value zIsReplaceableAttribute refuses (a fixed value, an automatic number, a
/// script) is left as it is: Failed, `error` says why; so is a replacement the field refuses
/// (no whole number for a number field), `error` naming the entry and the field.
zeReplaceResult ReplaceOne(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                           const std::wstring& replaceText, zsSearchContext& ctx, zsFindPosition& pos,
                           std::wstring& error, const zsReplaceStamps& stamps = {});
