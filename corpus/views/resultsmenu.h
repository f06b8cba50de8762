#pragma once
// The rules behind the concordance panel's context menus: the lines the selected rows are, what a
// line becomes as a sentence and the example-sentence text of lines (with the name of each line's
// text as its source), the collocate searches, and the terms offered text commands. Window-free;
// the menus themselves are in resultsmenu_ui.h.
#include <string>
#include <vector>

#include "Shared/corpus/interchange.h"
#include "corpus/base/concordanceline.h"

class CCorpus;
class CCorpusSearch;

/// The lines at the selected rows, in ascending row order, each row once, copied under one hold of
/// the search's results lock; a row at or beyond the results held then is skipped. No rows or no
/// search: no lines.
std::vector<zsConcordanceLine> zConcordanceLinesAtRows(const CCorpusSearch* search, std::vector<size_t> rows);

/// The sentence around a match: the left context after its last sentence break (white space at
/// its start removed), the match, and the right context through its first sentence break (white
/// space at its end removed); a context without a break is kept whole.
std::wstring zCutConcordanceSentence(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                                     const std::wstring& language);

/// The language of the first text of `corpus` (may be null) whose stored file name equals `file`
/// exactly, read under the corpus lock; "" when none has it.
std::wstring zConcordanceLineLanguage(const std::wstring& file, const CCorpus* corpus);

/// A line's sentence and source: the first text of `corpus` (may be null) whose stored file name
/// equals the line's, exactly, gives the language for the cut and the source (its file name
/// without folder and extension); without one both are empty.
zsCorpusSentence zConcordanceSentence(const zsConcordanceLine& line, const CCorpus* corpus);

/// The interchange text of the lines, in their order.
std::wstring zBuildCorpusLineXML(const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus);

/// The word position (-3..-1 before the match, 1..3 after it) of a collocates-grid column; 0 for
/// the gap columns and a column outside the grid. Right to left mirrors the columns.
int zCollocateColumnPosition(int column, bool rightToLeft);

/// The query of "Search for this collocate": the collocate as a literal (its expression
/// characters escaped, and "#", which would split the search, written as a code).
std::wstring zCollocateQuery(const std::wstring& collocate);

/// The pair query of a collocate at `position` with the panel's query (kept as typed): the two in
/// text order (the collocate first for a position before the match), with |position| - 1 words
/// between them, each run between two words being punctuation or horizontal space. "" for an
/// empty collocate or position 0.
std::wstring zCollocatePairQuery(const std::wstring& collocate, int position, const std::wstring& query);
/// The same as a menu shows it: the two in text order with " (word)" for each word between them,
/// separated by spaces, nothing escaped.
std::wstring zCollocatePairPreview(const std::wstring& collocate, int position, const std::wstring& query);

/// The terms the results menu offers text commands for, in order, none empty and each once: the
/// first line's match, the same without Hebrew points, the first line's sentence (cut for
/// `language`) without them; then the hovered word without punctuation at either end, and the
/// same without Hebrew points.
std::vector<std::wstring> zResultsMenuTerms(const std::vector<zsConcordanceLine>& lines, const std::wstring& language,
                                            const std::wstring& hoveredWord);
