#pragma once
// What a row of the entry list shows: its label (display text, homonym number, markers for a
// changed, tagged, checked-out or snapshotted entry, the not-loaded dot, right-to-left wrapping),
// a termbase's second column, and the label of an entry in the recent-entries list. The facts of
// a row are gathered once (zDescribeEntryListRow) and formatted without further data-source
// round trips (zFormatEntryListLabel). Window-free.
#include <functional>
#include <set>
#include <string>

class zcAttribute;
class zcDocument;
class zcEntry;
class zcIO;
class zcLanguage;
class zcSnapshots;
class zcSortedEntry;

/// The three markers, each beginning with one blank.
struct zsEntryListMarkers
{
    std::wstring sCheckedOut;
    std::wstring sTag;
    std::wstring sSnapshot;
};

/// With a colour emoji font the open lock, label and camera pictures; otherwise the check mark,
/// black diamond and place-of-interest sign, which common text fonts have.
zsEntryListMarkers zEntryListMarkers(bool colourEmoji);

/// Longest text a cell shows.
constexpr size_t kMaxEntryListCellText = 1500;

/// The facts of one row that its label shows.
struct zsEntryListRowFacts
{
    std::wstring sText;            ///< the row's display text
    bool bRightToLeft = false;     ///< the section's language is written right to left
    bool bHasEntry = false;
    bool bEntryClass = true;       ///< false: the row's entry is not an entry node
    std::wstring sElementName;     ///< of a row whose entry is not an entry node
    bool bHasHomNumAttribute = false;
    int nHomNum = 0;
    bool bChanged = false;
    bool bTagged = false;
    bool bCheckedOut = false;      ///< in the section's set of modified entries
    bool bSnapshot = false;
    bool bNotLoaded = false;       ///< a stored entry its data source has not loaded yet
    std::wstring sFirstTerm;       ///< termbase row listed under another term: the entry's first term
};

/// Column 0: the text cut to 1500 characters, " => " and the first term, two double quotes for
/// an empty text; then, for an entry, the homonym number (" [n]", left-to-right embedded in a
/// right-to-left section), three blanks once before the first of the markers "*" (changed),
/// tag, checked-out and snapshot, and " ·" for an entry not loaded; a right-to-left section's
/// label inside a right-to-left override. A row whose entry is not an entry node shows
/// "node <element name>" after its text.
std::wstring zFormatEntryListLabel(const zsEntryListRowFacts& facts, const zsEntryListMarkers& markers);

/// Where the facts of a section's rows come from.
struct zsEntryListContext
{
    zcDocument* pDoc = nullptr;
    zcLanguage* pLanguage = nullptr;         ///< null for a section node that is not a language
    bool bTermDocument = false;
    zcAttribute* pIndexBy = nullptr;         ///< the process-wide index-by attribute
    const std::set<zcEntry*>* pModified = nullptr;
    const zcSnapshots* pSnapshots = nullptr;
    std::function<bool(const zcEntry*)> isTagged;
    zcIO* pIO = nullptr;                     ///< the current data source (loaded test)
};

/// Bit 2 of the section's options attribute (ID 2).
bool zIsRightToLeftSection(const zcLanguage* language);

zsEntryListRowFacts zDescribeEntryListRow(zcSortedEntry* row, const zsEntryListContext& context);

/// Column 1 of a termbase: "[" the entry's term fields joined by ", " "]" (leaving out the field
/// the row is indexed by), "..." for an entry not loaded, empty without an entry or terms.
std::wstring zEntryListTermColumn(zcSortedEntry* row, const zsEntryListContext& context);

/// The label of an entry outside the list (recent entries): with an index-by attribute and a row
/// of the entry, the first value of that attribute in the entry ("-" when empty); otherwise the
/// lemma sign and " [n]" for a homonym number; " (*)" for a changed entry when asked; "(null)"
/// for none.
std::wstring zEntryListLabel(const zcEntry* entry, bool changedMarker, zcAttribute* indexBy, bool hasRow);
