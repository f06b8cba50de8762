#pragma once
// The section search: which entries are searched with which options and fields, how matches are
// counted and kept, and the HTML page that shows them a page at a time with the actions on the
// matches as program links. Window-free: the section window supplies the entries, a progress
// callback and the tag state, and shows the page.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Shared/fieldlist/fieldlist.h"
#include "quendle/filter/search.h"

class zcAttribute;
class zcDTD;
class zcElement;
class zcEntry;
class zcLanguage;
class zcNode;
struct zsFormatSettings;
struct zsHighlight;

/// One place a search found: the node, its attribute (null: the node's own text) and the
/// character range.
struct zsSearchPlace
{
    zcNode* pNode = nullptr;
    zcAttribute* pAttribute = nullptr;
    int nPos = 0;
    int nLength = 0;
};

/// A section search's results: the matching entries in search order with their places, the
/// counts, and with a breakdown the matches per attribute, per element text and without attribute.
struct zsSectionSearchResults
{
    std::vector<std::pair<unsigned, std::vector<zsSearchPlace>>> aItems;  ///< entry ID, places
    int nMatchedEntries = 0;
    int nMatches = 0;
    std::map<zcAttribute*, int> mapAttributeCounts;
    std::map<zcElement*, int> mapElementTextCounts;
    int nTextMatches = 0;
    std::wstring sSearchText;

    void Clear() { *this = zsSectionSearchResults(); }
};

/// The section's four search options (saved per section).
struct zsSectionSearchOptions
{
    bool bCaseSensitive = false;
    bool bWholeWord = false;
    bool bSearchLists = true;
    bool bRegEx = false;
};

/// The text and options of search quick-set `index` as a filter uses them: each switch on exactly
/// when the quick-set's value for it is positive (negative off, 0 no preference: off), lists
/// searched. False (nothing set) when the quick-set gives nothing to search for ("Clear
/// settings", an index out of range).
bool zSearchQuicksetFilterSettings(int index, std::wstring& text, zsSectionSearchOptions& options);

/// Which fields a search looks at, read from the search-field list.
struct zsSearchFields
{
    std::set<zcAttribute*> excludedAttributes;
    bool bTextNodes = true;
    std::set<zcElement*> textElements;
};

/// Reads the field list's rows: unticked attribute rows are excluded; the general text row's tick
/// decides whether text nodes are searched; ticked text rows of elements are added to the text
/// elements, but only while some element text row is unticked (all ticked means all text).
zsSearchFields zFieldsFromFieldRows(const std::vector<zsFieldListItem>& rows);

/// Most matching entries listed, and most whose match ranges are kept; the counts stay exact.
inline constexpr int zSEARCH_MAX_LISTED = 100000;
inline constexpr int zSEARCH_MAX_WITH_RANGES = 50000;

enum zeSectionSearchOutcome
{
    SECTIONSEARCH_DONE,
    SECTIONSEARCH_CANCELLED,
    SECTIONSEARCH_BAD_EXPRESSION,  ///< nothing searched; the error text says why
    SECTIONSEARCH_NOTHING,         ///< empty text: nothing searched
};

/// The entries to visit: `count` of them, the i-th from `entryAt` (null entries are skipped).
/// An entry met twice (an entry list sorted by an attribute has a row per value) is searched once.
/// `progress(done, total)` returning false cancels.
struct zsSearchSource
{
    size_t nCount = 0;
    std::function<zcEntry*(size_t)> entryAt;
    std::function<bool(size_t, size_t)> progress;
};

/// Checks an expression as the search would compile it; false with `error` set when invalid.
bool zCheckSearchExpression(const std::wstring& text, const zsSectionSearchOptions& options, std::wstring& error);

/// Calls `onMatch(entry, places)` for each entry the text matches (`allMatches`: every place,
/// else the first). An invalid regular expression searches nothing and reports the error.
zeSectionSearchOutcome zForEachSearchMatch(const std::wstring& text, const zsSectionSearchOptions& options,
                                           const zsSearchFields& fields, bool allMatches, const zsSearchSource& source,
                                           const std::function<void(zcEntry*, std::vector<zsSearchResult>&)>& onMatch,
                                           std::wstring& error);

/// The search of the F3 panel: empties `out`, records the text, counts entries and matches, keeps
/// the listed entries and their ranges, and with `breakdown` counts matches per attribute (every
/// attribute of the structure definition except the two special elements' starts at 0), per
/// element text and without attribute.
zeSectionSearchOutcome zRunSectionSearch(const std::wstring& text, const zsSectionSearchOptions& options,
                                         const zsSearchFields& fields, bool breakdown, zcDTD* dtd,
                                         const zsSearchSource& source, zsSectionSearchResults& out, std::wstring& error);

/// "ResultsPerPage" clamped to 1..50000.
int zClampResultsPerPage(int stored);

/// The first result shown after a page link: `start`, or 0 when it is not below `matching`.
int zResultsStartFromLink(int start, int matching);

/// Appends the navigation bar (UTF-8) for `matching` entries from `start`, `perPage` a page:
/// nothing when all fit on one page. Icons come from `dataFolder`'s "Images/Menu".
void zAppendResultsPageNav(std::string& out, int start, int perPage, int matching, const std::wstring& dataFolder);

/// The mark of one search place on the results page, drawn by the formatted walk: the place's
/// node, attribute and range, text "3C331C" on "73D69B", kind 2 with the marker colour "FFFF00"
/// (drawn as a dotted line 1 wide under the match).
zsHighlight zMakeSearchMatchHighlight(const zsSearchPlace& place);

/// What the results page is built from.
struct zsResultsPageInput
{
    const zsSectionSearchResults* pHits = nullptr;
    int nStart = 0;
    int nPerPage = 200;
    bool bFilterOn = false;  ///< "UseFilters" is on and the section has a current filter
    zcLanguage* pLanguage = nullptr;
    std::function<bool(zcEntry*)> isTagged;
    const zsFormatSettings* pFormat = nullptr;
    bool bClickToSelect = false;
    bool bShowAll = false;
    bool bArialUnicode = false;  ///< the font "Arial Unicode MS" is installed
    std::wstring sDataFolder;
};

/// The whole results page (UTF-8).
std::string zBuildSearchResultsPage(const zsResultsPageInput& input);
