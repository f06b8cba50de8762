#pragma once
// The marks Find and Replace leave in the preview (the process-wide g_SearchHighlights): the
// current match, every further match of the same entry, and after a Replace the replaced text
// and the next match of the same field in their own colours. Window-free; GUI thread.
#include <string>
#include <vector>

#include "quendle/filter/search.h"
#include "quendle/model/highlight.h"

/// Colours of the marks, six hex digits.
extern const wchar_t* const kCurrentMatchText;        // "3C331C" on
extern const wchar_t* const kCurrentMatchBackground;  // "FF9473", a dotted "FFFF00" line below
extern const wchar_t* const kCurrentMatchLine;
extern const wchar_t* const kFurtherMatchBox;         // "70B020", a dotted box round the text
extern const wchar_t* const kReplacedBackground;      // "73D69B"
extern const wchar_t* const kNextInFieldBackground;   // "FFFF00"

/// The marks of a match found: `results` are the entry's matches from the current one on, in
/// the order found; the first is the current match, each later one a further match. Results
/// without a node (a whole-entry match) are not marked.
std::vector<zsHighlight> zFindHighlights(const std::vector<zsSearchResult>& results);

/// After the current match (mark 0) was replaced and its field's text became `delta` characters
/// longer (shorter when negative): the later marks of that field move by `delta`, mark 0 covers
/// the replacement in the replaced colour, and the next mark, when it lies in the same field,
/// takes the next-in-field colour. True when it does. Nothing happens to an empty list.
bool zMarkReplacement(std::vector<zsHighlight>& marks, int delta);
