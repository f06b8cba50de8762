#pragma once
// What the concordance grid shows of search results, without windows: the text of each of its four
// cells (left context, match, right context, source; right-to-left texts mirrored), the sentence a
// result lies in, the text of copied rows, the columns' widths and the names of the sort keys.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Shared/corpus/searchresult.h"

class CCorpusSearch;

/// Columns of the grid.
constexpr int zCORPUS_GRID_COLUMNS = 4;

/// The cell text of a result: column 0 the left context, 1 the match, 2 the right context, 3 the
/// source. For a right-to-left text the contexts change places and the first three columns start
/// with U+202E (right-to-left override). "?" for any other column.
std::wstring zGetCorpusCellText(const zsCorpusResult& result, int column);

/// The cell text of row of a search; "" beyond the results found so far.
std::wstring zGetCorpusSearchCellText(const CCorpusSearch& search, size_t row, int column);

/// The match within its sentence: the left context after its last sentence-break character (all
/// of it without one) with leading white space trimmed, the match, and the right context up to and
/// including its first sentence-break character with trailing white space trimmed, joined as they
/// stand.
std::wstring zGetCorpusResultSentence(const zsCorpusResult& result);

/// The clipboard text of rows of a search: a line feed, then per row (in the order given) its four
/// cells separated by tabs and a line feed. Rows beyond the results give nothing; no rows give "".
std::wstring zCorpusCopyText(const CCorpusSearch& search, const std::vector<size_t>& rows);

/// The columns' widths for a grid whose usable width (less its row labels and scroll bar) is
/// width: the match 60, the source 80, each context half of the rest (never below 10).
std::array<int, zCORPUS_GRID_COLUMNS> zCorpusInitialColumnWidths(int width);

/// The columns' widths after the grid was resized to usable width (taken as at least 100): each
/// keeps its share of the current widths (each counted as at least 10), none below 10.
std::array<int, zCORPUS_GRID_COLUMNS> zCorpusResizedColumnWidths(const std::array<int, zCORPUS_GRID_COLUMNS>& current,
                                                                 int width);

/// The display name of a result sort key (0 to 9, see zCORPUS_SORT_KEYS); "?" for any other.
std::wstring zGetCorpusSortKeyName(unsigned key);
