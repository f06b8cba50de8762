#pragma once
// The attribute-pattern and child-pattern tables of the element details page: for one element
// type, each combination of attributes with values and each sequence of child types (a run of
// equal neighbours once; text as ID 0 when counted) with the number of instances showing it and
// a filter link restricting the entry list to them. The counts come from GetAttrPatternCounts and
// GetChildPatternCounts (keyed by member IDs, so rows keep one order on every run).
// Appends UTF-8 HTML; names escaped, coloured by the current style set when there is one.
// GUI thread (catalogue, styles).
#include <string>

#include "Shared/editing/entryanalysis.h"

class zcDocument;
class zcElement;

/// The attribute-pattern table: pattern, count, "FILTER_ATTRIBUTE_PATTERN" link.
void statsOAPC(std::string& page, zcDocument* doc, zcElement* elem, const zPatternCounts& counts);
/// The child-pattern table: count, "FILTER_CHILD_PATTERN_MULTI" link, pattern. `withText` must be
/// the flag the counts were gathered with; it names text children in the heading.
void statsOCPC(std::string& page, zcDocument* doc, zcElement* elem, const zPatternCounts& counts, bool withText);
