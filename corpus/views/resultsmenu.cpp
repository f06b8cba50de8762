/*
 * Turns concordance lines and collocate cells into sentences, queries and menu terms, keeping
 * nothing between calls. For export, each line is matched by file name to its text under the
 * corpus lock, cut down to the sentence around the match and handed to the interchange writer. For
 * collocates, a grid column becomes a signed position, negative before the match, from which the
 * pair query and its preview are built in step.
 */
#include "corpus/views/resultsmenu.h"

#include <algorithm>
#include <filesystem>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/text.h"
#include "quendle/text/bidi.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

std::vector<zsConcordanceLine> zConcordanceLinesAtRows(const CCorpusSearch* search, std::vector<size_t> rows)
{
    std::vector<zsConcordanceLine> lines;
    if (!search || rows.empty())
        return lines;
    // std::unique drops only neighbouring duplicates, so the rows are sorted first: {7, 3, 7}
    // becomes {3, 7}. The vector is a copy, so the caller's order is untouched.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const zsCorpusResult& r : search->GetResults(rows))
        lines.push_back({r.GetLeft(), r.GetMatch(), r.GetRight(), r.GetSource()});
    return lines;
}

std::wstring zCutConcordanceSentence(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                                     const std::wstring& language)
{
    std::wstring head = left;
    // The left context is searched from its end for the break nearest the match, which is left
    // out, while the break ending the right context is kept. With full stops as breaks, "It ended.
    // Then the ", "cat" and " sat. It" give "Then the cat sat." A side without a break is kept
    // whole.
    const int last = zFindSentenceBreakCharacterFromEnd(left, language);
    if (last >= 0)
        head = left.substr(static_cast<size_t>(last) + 1);
    // Only the outer ends are trimmed; the spaces beside the match separate it from its
    // neighbours.
    zStrTrimL(head);
    std::wstring tail = right;
    const int first = zFindSentenceBreakCharacter(right, language);
    if (first >= 0)
        tail = right.substr(0, static_cast<size_t>(first) + 1);
    zStrTrimR(tail);
    return head + match + tail;
}

namespace {

// The first text with the file name, looked up with the corpus lock held by the caller.
const CText* TextOfFile(const std::wstring& file, const CCorpus& corpus)
{
    // A linear scan that skips null texts; callers must copy what they need before they release
    // the lock.
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
        if (const CText* t = corpus.GetText(i); t && t->GetFilename() == file)
            return t;
    return nullptr;
}

}  // namespace

std::wstring zConcordanceLineLanguage(const std::wstring& file, const CCorpus* corpus)
{
    if (!corpus)
        return std::wstring();
    zcCorpusLocker lock(*corpus);
    const CText* text = TextOfFile(file, *corpus);
    return text ? text->GetLanguage() : std::wstring();
}

zsCorpusSentence zConcordanceSentence(const zsConcordanceLine& line, const CCorpus* corpus)
{
    std::wstring language, source;
    if (corpus) {
        // The language and source are copied out inside this block, so the cutting below runs
        // without the lock. Without a corpus or a matching text both stay empty and the line is
        // still cut.
        zcCorpusLocker lock(*corpus);
        if (const CText* text = TextOfFile(line.sFile, *corpus)) {
            language = text->GetLanguage();
            source = std::filesystem::path(text->GetFilename()).stem().wstring();
        }
    }
    zsCorpusSentence out;
    out.sExample = zCutConcordanceSentence(line.sLeft, line.sMatch, line.sRight, language);
    out.sSource = source;
    return out;
}

std::wstring zBuildCorpusLineXML(const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus)
{
    std::vector<zsCorpusSentence> sentences;
    sentences.reserve(lines.size());
    // Each line takes the lock and scans the texts anew, so the cost grows with lines times texts.
    for (const zsConcordanceLine& line : lines)
        sentences.push_back(zConcordanceSentence(line, corpus));
    return zWriteCorpusInterchange(sentences);
}

int zCollocateColumnPosition(int column, bool rightToLeft)
{
    // Must agree with zResultsCollocatePlace, of which this is the inverse: mirrored, column 0
    // gives 3, and position 3 is placed in column 0. Gaps give 0 either way.
    static constexpr int kLeftToRight[] = {-3, -3, 0, -2, -2, 0, -1, -1, 0, 1, 1, 0, 2, 2, 0, 3, 3};
    static_assert(std::size(kLeftToRight) == 17);
    if (column < 0 || column >= static_cast<int>(std::size(kLeftToRight)))
        return 0;
    return rightToLeft ? -kLeftToRight[column] : kLeftToRight[column];
}

std::wstring zCollocateQuery(const std::wstring& collocate)
{
    // The # is replaced after the escaping, which would otherwise act on the replacement's own
    // backslash and braces.
    return zStrReplace(zRegexLiteral(collocate), L"#", L"\\x{23}");
}

namespace {

// The pair's two ends in text order: (first, last).
std::pair<std::wstring, std::wstring> PairEnds(const std::wstring& collocate, int position, const std::wstring& query)
{
    return position < 0 ? std::make_pair(collocate, query) : std::make_pair(query, collocate);
}

}  // namespace

std::wstring zCollocatePairQuery(const std::wstring& collocate, int position, const std::wstring& query)
{
    if (collocate.empty() || position == 0)
        return std::wstring();
    // Only the collocate is made literal; the query goes in as the pattern it already is.
    const auto [first, last] = PairEnds(zCollocateQuery(collocate), position, query);
    const std::wstring gap = L"([[:punct:]\\h]+)";
    std::wstring out = first;
    // One any-word per step beyond the first: position 2 gives query, gap, word, gap, collocate,
    // and position -1 gives collocate, gap, query.
    for (int i = 1; i < std::abs(position); ++i)
        out += gap + L"\\w+";
    return out + gap + last;
}

std::wstring zCollocatePairPreview(const std::wstring& collocate, int position, const std::wstring& query)
{
    if (collocate.empty() || position == 0)
        return std::wstring();
    // The collocate stays unescaped here, as this text is for reading: "cat" at -3 from "dog"
    // gives "cat (word) (word) dog".
    const auto [first, last] = PairEnds(collocate, position, query);
    std::wstring out = first;
    for (int i = 1; i < std::abs(position); ++i)
        out += L" (word)";
    return out + L" " + last;
}

std::vector<std::wstring> zResultsMenuTerms(const std::vector<zsConcordanceLine>& lines, const std::wstring& language,
                                            const std::wstring& hoveredWord)
{
    std::vector<std::wstring> terms;
    // Terms keep the order they are offered in; a stripped form equal to its original is dropped
    // here, so callers need not compare. At most five terms result.
    auto offer = [&terms](const std::wstring& term) {
        if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end())
            terms.push_back(term);
    };
    auto unpointed = [](std::wstring term) {
        zStripHebrewPoints(term);
        return term;
    };
    if (!lines.empty()) {
        // Only the first line supplies terms, however many are passed.
        const zsConcordanceLine& line = lines.front();
        offer(line.sMatch);
        offer(unpointed(line.sMatch));
        offer(unpointed(zCutConcordanceSentence(line.sLeft, line.sMatch, line.sRight, language)));
    }
    // Punctuation is trimmed from the ends only, so "(don't)," gives "don't". A word of nothing
    // but punctuation ends with start equal to end, and offer drops the empty result.
    size_t start = 0, end = hoveredWord.size();
    while (start < end && zIsPunctuation(hoveredWord[start]))
        ++start;
    while (end > start && zIsPunctuation(hoveredWord[end - 1]))
        --end;
    const std::wstring word = hoveredWord.substr(start, end - start);
    offer(word);
    offer(unpointed(word));
    return terms;
}
