/*
 * Turns concordance lines into interchange text. zBuildCorpusLineXML passes each line through
 * zConcordanceSentence, which looks up the line's text in the corpus first, because the language
 * of that text decides where zCutConcordanceSentence cuts the contexts. The output keeps the input
 * order and has one sentence per line, duplicates included.
 */
#include "corpus/shell/linexml.h"

#include <filesystem>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/text/strings.h"

std::wstring zCutConcordanceSentence(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                                     const std::wstring& language)
{
    std::wstring head = left;
    // With full stops as breaks, "One. Two " + "cat" + " sat. Then" gives last 3 and first 4, and
    // so "Two cat sat."; the spaces next to the match stay.
    const int last = zFindSentenceBreakCharacterFromEnd(left, language);
    if (last >= 0)
        head = left.substr(static_cast<size_t>(last) + 1);
    zStrTrimL(head);
    std::wstring tail = right;
    const int first = zFindSentenceBreakCharacter(right, language);
    if (first >= 0)
        tail = right.substr(0, static_cast<size_t>(first) + 1);
    zStrTrimR(tail);
    return head + match + tail;
}

zsCorpusSentence zConcordanceSentence(const zsConcordanceLine& line, const CCorpus* corpus)
{
    const CText* text = nullptr;
    for (size_t i = 0; corpus && i < corpus->GetNumTexts() && !text; ++i)
        if (const CText* t = corpus->GetText(i); t && t->GetFilename() == line.sFile)
            text = t;
    zsCorpusSentence out;
    const std::wstring language = text ? text->GetLanguage() : std::wstring();
    out.sExample = zCutConcordanceSentence(line.sLeft, line.sMatch, line.sRight, language);
    if (text)
        out.sSource = std::filesystem::path(text->GetFilename()).stem().wstring();
    return out;
}

std::wstring zBuildCorpusLineXML(const std::vector<zsConcordanceLine>& lines, const CCorpus* corpus)
{
    std::vector<zsCorpusSentence> sentences;
    sentences.reserve(lines.size());
    for (const zsConcordanceLine& line : lines)
        sentences.push_back(zConcordanceSentence(line, corpus));
    return zWriteCorpusInterchange(sentences);
}
