#include "quendle/text/wordcounter.h"

#include "quendle/text/strings.h"

void zcWordCounter::CountWords(std::wstring_view text, bool joined)
{
    size_t length = 0;
    for (size_t pos = zNextWord(text, 0, length, joined); pos != std::wstring_view::npos;
         pos = zNextWord(text, pos + length, length, joined)) {
        const std::wstring_view word = text.substr(pos, length);
        auto it = m_Counts.find(word);
        if (it == m_Counts.end())
            m_Counts.emplace(std::wstring(word), 1u);
        else
            ++it->second;
        ++m_nTotal;
    }
}

void zcWordCounter::Clear()
{
    m_Counts.clear();
    m_nTotal = 0;
}
