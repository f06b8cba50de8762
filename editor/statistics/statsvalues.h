#pragma once
// Value and character censuses: the values of one attribute of one element type over a document,
// or the characters of such an attribute or of every text node, each with its number of
// occurrences, for the value and character lists of the statistics pages.
//
// Contract: the censuses walk the whole document under its read lock, change nothing and never
// load entries (the caller asks for a full load first). They report to an optional progress
// display and return false when the user cancels; the list is then left as it was. A finished
// list is in display order (zStatsValueBefore). GUI thread (the value census of a large document
// also reads it on worker threads of its own while it holds the read lock, and reports and
// returns on the calling thread only); nothing here throws.
#include <string>
#include <vector>

class zcAttribute;
class zcDocument;
class zcElement;
class zcProgress;

/// One entry of a value or character list.
struct zsStatsValue
{
    std::wstring m_strValue;  ///< the value, or one character
    int m_nCount = 0;
};

/// Adds one occurrence of the text to a list kept in ascending text order: an equal entry's count
/// grows, otherwise the text goes in with count 1 at its sorted place. Returns its position.
/// For callers building small lists; the censuses below collect in a hash map instead.
size_t zStatsAddValue(std::vector<zsStatsValue>& list, const std::wstring& text);

/// Display order: the larger count first (counts compared as unsigned numbers); equal counts by
/// text in character order, a proper prefix first.
bool zStatsValueBefore(const zsStatsValue& a, const zsStatsValue& b);

/// The whole percentage part / whole * 100, rounded down (single precision); 0 when whole is 0.
unsigned zStatsPercent(unsigned part, unsigned whole);

/// Adds to `list` the display text (items joined by ",") of `attr` on every node of `elem` in the
/// document, an instance without a value under the empty text. `group` and `groups` place this
/// census in a series shown by one progress display (0 and 1 for a single census); `total` is
/// the expected number of instances, for the progress text.
bool statsGAV(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress);

/// Adds to `list` the characters of the display text of `attr` on every node of `elem`, or, with
/// both null, of every text node. A character is one code point; a surrogate pair written as two
/// units counts as the one character it encodes, a lone surrogate by itself. `total` is the
/// expected number of nodes, for the progress text.
bool statsGAC(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress);
