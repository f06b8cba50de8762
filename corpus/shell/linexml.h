#pragma once
// What concordance lines become when they leave the corpus program as sentences: each line's
// sentence (the contexts cut at the sentence breaks of its text's language) and the interchange
// text of the lines (with the name of each line's text as its source).
#include <string>
#include <vector>

#include "Shared/corpus/interchange.h"
#include "corpus/base/concordanceline.h"

class CCorpus;

/// The sentence around a match: the left context after its last sentence break (white space at
/// its start removed), the match, and the right context through its first sentence break (white
/// space at its end removed); a context without a break is kept whole.
std::wstring zCutConcordanceSentence(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                                     const std::wstring& language);

/// A line's sentence and source: the first text of `corpus` (may be null) whose stored file name
/// equals the line's, exactly, gives the language for the cut and the source (its file name
/// without folder and extension); without one both are empty.
zsCorpusSentence zConcordanceSentence(const zsConcordanceLine& line, const CCorpus* corpus);

/// The interchange text of the lines, in their order.
std::wstring zBuildCorpusLineXML(const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus);
