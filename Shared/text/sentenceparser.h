#pragma once
// CSentenceParser: cuts a sentence read from the word processor into words and finds the word that
// holds the cursor. Set m_nCursorPos, parse the sentence (zcWordParser's Start/Next/End or
// ParseWords), then read m_asWords and m_nCurrentWord.
#include <string>
#include <vector>

#include "quendle/text/wordparser.h"

class CSentenceParser : public zcWordParser
{
public:
    /// Cursor offset inside the parsed text (characters), set before parsing.
    int m_nCursorPos = -1;
    /// The words in the order the parser reports them.
    std::vector<std::wstring> m_asWords;
    /// Index in m_asWords of the word whose span [start, start + length) holds the cursor; when
    /// several do, the last one; -1 when none (the cursor on a blank or punctuation).
    int m_nCurrentWord = -1;

    void GotWord(const std::wstring& word, size_t start, size_t length) override;
};
