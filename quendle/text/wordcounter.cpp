#include "quendle/text/wordcounter.h"

#include "quendle/text/strings.h"

void zcWordCounter::CountWords(std::wstring_view text, bool joined)
{
    size_t length = 0;
    for (size_t pos = zNextWord(text, 0, length, joined); pos != std::wstring_view::npos;
         pos = zNextWord(text, pos + length, length, joined)) {
        ++m_Counts[std::wstring(text.substr(pos, length))];
        ++m_nTotal;
    }
}

void zcWordCounter::Clear()
{
    m_Counts.clear();
    m_nTotal = 0;
}
