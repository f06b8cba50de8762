/*
 * Collects the words its base parser reports and notes which one holds the cursor.
 */
#include "Shared/text/sentenceparser.h"

void CSentenceParser::GotWord(const std::wstring& word, size_t start, size_t length)
{
    if (m_nCursorPos >= 0) {
        const size_t cursor = static_cast<size_t>(m_nCursorPos);
        // A word at 0 of length 3 holds cursors 0 to 2.
        if (start <= cursor && cursor < start + length)
            m_nCurrentWord = static_cast<int>(m_asWords.size());
    }
    m_asWords.push_back(word);
}
